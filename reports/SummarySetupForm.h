#pragma once
// "Recoverable Tons Coal Summary Setup": the cost summaries (SummaryT) and the price ranges of
// the current one (SummaryRangesT) of the project data module, edited in two grids, and the
// range generator "Create Ranges" (CreateRanges of the summary engine, whose boxes go through
// prompts()).
//
// Whatever the user typed into a summary or a range is posted whenever the focus enters or
// leaves either panel and when the window closes, so that a range never waits for a summary
// key that was only typed in. Closing is never refused.
//
// The window's placement is restored when it is shown and saved when it closes, under the
// settings sub-key kSummarySetupFormPlacementKey. The help button and F1 show help context 420,
// Help > About the About box.
#include <QMainWindow>
#include <QString>

#include "platform/Dataset.h"
#include "platform/Notification.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace quarnel {

inline constexpr char kSummarySetupFormPlacementKey[] = "1/SummarySetupForm";

class DataGrid;
class DatasetNavigator;
class TProjectDataForm;

class TSummarySetupForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 420;

  // The module must outlive the window. Nothing is opened here; showing the window opens the
  // two datasets when they are closed.
  explicit TSummarySetupForm(TProjectDataForm& data, QWidget* parent = nullptr);
  ~TSummarySetupForm() override;

  // Create Ranges from the three entry fields (an empty field counts as 0).
  void Button1Click();
  // Posts pending edits; always allows the close. A post the dataset refuses is shown and
  // that change is dropped, so the shared datasets are not left in edit mode.
  void FormCloseQuery(bool& canClose);
  void Panel1Enter();
  void Panel1Exit();
  void Panel2Enter();
  void Panel2Exit();
  void Close1Click();
  void Close2Click();
  void About2Click();
  void SpeedButton1Click();
  // Posts the range being edited, then the summary being edited, each only when in insert or
  // edit mode, after writing what the grids' open editors hold. A refusal is shown and the
  // change stays for the user to mend. Returns whether nothing was refused.
  bool PostPendingSummaryEdits();

  // Components.
  QGroupBox* Panel1 = nullptr;
  QGroupBox* Panel2 = nullptr;
  DataGrid* DBGrid1 = nullptr;  // summaries
  DataGrid* DBGrid2 = nullptr;  // ranges of the current summary
  DatasetNavigator* DBNavigator1 = nullptr;
  DatasetNavigator* DBNavigator2 = nullptr;
  QToolButton* BookmarkBtn1 = nullptr;
  QToolButton* GotoBookmarkBtn1 = nullptr;
  QToolButton* BookmarkBtn2 = nullptr;
  QToolButton* GotoBookmarkBtn2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* StartValueEdit = nullptr;
  QLineEdit* EndValueEdit = nullptr;
  QLineEdit* IncrementEdit = nullptr;
  QPushButton* Button1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QAction* Close1 = nullptr;  // the frame's File > Close (not on this window's menu)
  QAction* Close2 = nullptr;  // "&Files" > "&Close"
  QAction* About2 = nullptr;  // "&Help" > "&About"

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* buildPanel1();
  QWidget* buildPanel2();
  QWidget* buildGenerator();
  QToolButton* bookmarkButton(const QString& name, const QString& text, const QString& hint);
  void setBookmark(Dataset& ds, Bookmark& mark);
  void gotoBookmark(Dataset& ds, const Bookmark& mark);
  // Follows the focus within the window and runs the panels' enter and exit handlers.
  void trackPanelFocus();
  int panelOf(QWidget* w) const;

  TProjectDataForm& data_;
  Dataset& summary_;
  Dataset& ranges_;
  Bookmark summaryMark_;
  Bookmark rangeMark_;
  int focusPanel_ = 0;  // 1 or 2 while the focus is in a panel, 0 otherwise
  // Closes the window as the database it shows closes.
  Attachment databaseClosing_;
};

}  // namespace quarnel
