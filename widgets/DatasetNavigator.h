#pragma once
// A bar of buttons that move through a dataset and edit it: first, prior page, prior, next,
// next page, last, insert, delete, edit, post, cancel and refresh, and the search buttons:
// save bookmark, go to bookmark, the filter dialog and the locate dialog (widgets/
// FieldSearchDialog). The page buttons move kPageRows rows. Buttons are enabled by the dataset's
// state; a deletion is confirmed with "Delete record?" unless switched off; an error an action
// raises is shown through prompts().error and goes no further. Changes the user has typed into
// bound controls and not yet written are written before an action (and dropped before Cancel and
// Delete). Either the dataset or the navigator may go first.
#include <QFlags>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "platform/Dataset.h"

class QDialog;
class QToolButton;

namespace quarnel {

class DatasetNavigator : public QWidget, public DatasetObserver {
  Q_OBJECT

 public:
  enum Button : unsigned {
    First = 0x001,
    PriorPage = 0x002,
    Prior = 0x004,
    Next = 0x008,
    NextPage = 0x010,
    Last = 0x020,
    Insert = 0x040,
    Delete = 0x080,
    Edit = 0x100,
    Post = 0x200,
    Cancel = 0x400,
    Refresh = 0x800,
    SetBookmark = 0x1000,
    GotoBookmark = 0x2000,
    FilterDialog = 0x4000,
    LocateDialog = 0x8000,
  };
  Q_DECLARE_FLAGS(Buttons, Button)

  static constexpr int kPageRows = 10;
  // First, prior, next, last, insert, delete, edit, post, cancel and refresh: the default.
  static Buttons standardButtons();
  // First, prior, next and last.
  static Buttons moveButtons();
  // Save bookmark, go to bookmark, filter dialog and locate dialog.
  static Buttons searchButtons();
  // Every button, in the order the bar shows them.
  static const std::vector<Button>& allButtons();

  explicit DatasetNavigator(QWidget* parent = nullptr);
  ~DatasetNavigator() override;

  void setDataset(Dataset* ds);
  Dataset* dataset() const { return ds_.get(); }

  void setVisibleButtons(Buttons buttons);
  Buttons visibleButtons() const { return visible_; }
  QToolButton* button(Button b) const;

  // On (the default): Delete asks "Delete record?" (OK/Cancel) first.
  void setConfirmDelete(bool on) { confirmDelete_ = on; }
  bool confirmDelete() const { return confirmDelete_; }

  // Runs a button's action as its click does. Returns whether the action ran: false when
  // there is no active dataset, beforeAction said no, the deletion was not confirmed, or the
  // dataset refused (its error was shown).
  bool doAction(Button b);
  // Asked before every action; returning false skips it (a window handles the button itself).
  std::function<bool(Button)> beforeAction;
  // Runs the filter and locate dialogs modally and returns their result code: QDialog::exec
  // unless a window routes them through its own runner (so tests can answer them).
  std::function<int(QDialog&)> execDialog;
  // The field the filter and locate dialogs start on.
  void setSearchField(const QString& field) { searchField_ = field; }
  const QString& searchField() const { return searchField_; }
  // The row the bookmark buttons keep; invalid until one is saved.
  const Bookmark& savedBookmark() const { return bookmark_; }

  void datasetChanged(Dataset& ds, DatasetChange change) override;
  void datasetGone() override;

 signals:
  // After an action ran.
  void clicked(DatasetNavigator::Button button);

 private:
  void updateButtons();
  void runAction(Button b);
  // After an insertion: the keyboard focus to the new record's first editable cell in a view
  // of the dataset in this window, the one that has the focus if it is one.
  void focusNewRecord();

  ObservedDataset ds_{*this};
  Buttons visible_;
  bool confirmDelete_ = true;
  std::map<Button, QToolButton*> buttons_;
  Bookmark bookmark_;
  QString searchField_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DatasetNavigator::Buttons)

// A navigator of the buttons over ds.
DatasetNavigator* navigatorOver(
    Dataset* ds, QWidget* parent,
    DatasetNavigator::Buttons buttons = DatasetNavigator::standardButtons());
// A navigator of the moving buttons and Refresh over ds.
DatasetNavigator* moveNavigator(Dataset* ds, QWidget* parent);

}  // namespace quarnel
