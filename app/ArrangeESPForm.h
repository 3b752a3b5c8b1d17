#pragma once
// "Arrange Order": the user puts a list in order by moving its entries up and down, and "Ok"
// stores that order as SortingCode 0, 5, 10, ... It serves four lists, chosen by ArrangeMode
// before showing: the members of the current salaried or hourly employee group, the lines of
// the current equipment group, and the areas of the current seam. A base-form window (its
// Reports menu disabled) created for one use, shown modally (exec) and freed by its caller.
#include <QStringList>

#include "app/BaseForm.h"
#include "platform/FieldName.h"

class QListWidget;
class QPushButton;

namespace quarnel {

class Dataset;
class TProjectDataForm;
class TQuarnelDataForm;

class TArrangeESPForm : public TForm2 {
  Q_OBJECT

 public:
  enum Mode : unsigned char {
    SalariedEmployees = 0,
    HourlyEmployees = 1,
    Equipment = 2,
    Areas = 3
  };

  TArrangeESPForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                  QWidget* parent = nullptr);
  ~TArrangeESPForm() override;

  unsigned char ArrangeMode = SalariedEmployees;

  // Shows the window modally; QDialog::Accepted once "Ok" stored the order, else Rejected.
  int exec();
  int result() const { return result_; }
  // Closes the window with that result.
  void done(int result);

  // Activation: lists the mode's rows in their stored order (moves not confirmed are dropped);
  // an empty list closes the dialog.
  void FormActivate();
  void UpBtnClick();
  void DownBtnClick();
  // Writes SortingCode 5 x position into each listed row found, then closes.
  void OkBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  // Help > "&Introduction": the introduction, then this window's topic.
  void IntroductionClick();

  QListWidget* ItemsLB = nullptr;
  QStringList ParentKeys;  // entry for entry with ItemsLB
  QStringList OwnKeys;
  enum Panel : int { ListPanel };  // of StatusBar1: the list being ordered
  QPushButton* UpBtn = nullptr;
  QPushButton* DownBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct ModeInfo {
    Dataset* query;
    Dataset* table;  // the linked table of the same rows, written through its rules
    FieldName shown;
    FieldName parentKey;
    FieldName ownKey;
    FieldName sorting;  // the table's
    const char* status;
  };
  ModeInfo mode() const;
  void move(int from, int to);
  void closeQueries();

  TQuarnelDataForm& mineData_;
  TProjectDataForm& projects_;
  int result_ = 0;  // QDialog::Rejected
};

}  // namespace quarnel
