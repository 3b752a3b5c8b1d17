/*
 * Builds a horizontal bar of tool buttons, one per entry of allButtons, and sends every click
 * through doAction. doAction checks that the dataset is active, asks beforeAction, confirms a
 * deletion, writes or drops changes pending in bound controls, and only then has runAction call
 * the dataset, with any error shown. updateButtons recomputes which buttons are enabled from the
 * dataset's state and position. It runs on construction, on setDataset, when the dataset goes, on
 * every dataset change, and after the bookmark and dialog actions. The saved bookmark is cleared
 * whenever the dataset is replaced or goes.
 */
#include "widgets/DatasetNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/Errors.h"
#include "platform/Prompt.h"
#include "widgets/DatasetTableView.h"
#include "widgets/DbControl.h"
#include "widgets/FieldSearchDialog.h"
#include "widgets/PendingEdits.h"
#include "widgets/PropertySheet.h"

namespace quarnel {

namespace {

// One button's object name, text and tooltip; the name lets code and tests find the button by
// object name.
struct ButtonLook {
  const char* name;
  const char* glyph;
  const char* hint;
};

// The empty look at the end is reached only for a value outside the enum.
ButtonLook look(DatasetNavigator::Button b) {
  using N = DatasetNavigator;
  switch (b) {
    case N::First: return {"nbFirst", "\u21E4", "First record"};
    case N::PriorPage: return {"nbPriorPage", "\u00AB", "Move backward 10 records"};
    case N::Prior: return {"nbPrior", "\u25C0", "Prior record"};
    case N::Next: return {"nbNext", "\u25B6", "Next record"};
    case N::NextPage: return {"nbNextPage", "\u00BB", "Move forward 10 records"};
    case N::Last: return {"nbLast", "\u21E5", "Last record"};
    case N::Insert: return {"nbInsert", "+", "Insert record"};
    case N::Delete: return {"nbDelete", "\u2212", "Delete record"};
    case N::Edit: return {"nbEdit", "\u25B2", "Edit record"};
    case N::Post: return {"nbPost", "\u2714", "Post edit"};
    case N::Cancel: return {"nbCancel", "\u2716", "Cancel edit"};
    case N::Refresh: return {"nbRefresh", "\u21BB", "Refresh data"};
    case N::SetBookmark: return {"nbSetBookmark", "\u2691", "Save bookmark"};
    case N::GotoBookmark: return {"nbGotoBookmark", "\u21AA", "Go to bookmark"};
    case N::FilterDialog: return {"nbFilter", "\u25BD", "Filter records"};
    case N::LocateDialog: return {"nbLocate", "\u2315", "Locate a record"};
  }
  return {"", "", ""};
}

}  // namespace

DatasetNavigator::Buttons DatasetNavigator::standardButtons() {
  return First | Prior | Next | Last | Insert | Delete | Edit | Post | Cancel | Refresh;
}

DatasetNavigator::Buttons DatasetNavigator::moveButtons() { return First | Prior | Next | Last; }

DatasetNavigator::Buttons DatasetNavigator::searchButtons() {
  return SetBookmark | GotoBookmark | FilterDialog | LocateDialog;
}

// Built once on first call; its order is the left-to-right order of the bar.
const std::vector<DatasetNavigator::Button>& DatasetNavigator::allButtons() {
  static const std::vector<Button> all{
      First, PriorPage, Prior,  Next,    NextPage,    Last,         Insert,       Delete,
      Edit,  Post,      Cancel, Refresh, SetBookmark, GotoBookmark, FilterDialog, LocateDialog};
  return all;
}

DatasetNavigator::DatasetNavigator(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // One button per entry, so buttons_ holds a key for every Button and the at() calls below and in
  // updateButtons always find one.
  for (Button b : allButtons()) {
    const ButtonLook l = look(b);
    auto* btn = new QToolButton(this);
    btn->setObjectName(QLatin1String(l.name));
    btn->setText(QString::fromUtf8(l.glyph));
    btn->setToolTip(QString::fromUtf8(l.hint));
    btn->setAutoRaise(false);
    // Like any tool button it takes no focus, so a field being edited keeps it.
    connect(btn, &QToolButton::clicked, this, [this, b] { doAction(b); });
    row->addWidget(btn);
    buttons_[b] = btn;
  }
  row->addStretch(1);
  // The filter button shows whether a filter is in use.
  buttons_.at(FilterDialog)->setCheckable(true);
  // The default runner; a window or test may replace it after construction.
  execDialog = [](QDialog& d) { return d.exec(); };
  setVisibleButtons(standardButtons());
  // With no dataset yet, active is false, so every button starts disabled and the filter button
  // unchecked.
  updateButtons();
}

DatasetNavigator::~DatasetNavigator() = default;

void DatasetNavigator::setDataset(Dataset* ds) {
  ds_.observe(ds);
  // A bookmark belongs to the dataset it was taken from, so it is dropped with it.
  bookmark_ = {};
  updateButtons();
}

void DatasetNavigator::datasetGone() {
  bookmark_ = {};
  updateButtons();
}

void DatasetNavigator::setVisibleButtons(Buttons buttons) {
  visible_ = buttons;
  // Hiding changes only visibility; doAction still runs a hidden button's action.
  for (auto& [b, btn] : buttons_) btn->setVisible(buttons.testFlag(b));
}

QToolButton* DatasetNavigator::button(Button b) const {
  const auto it = buttons_.find(b);
  return it == buttons_.end() ? nullptr : it->second;
}

void DatasetNavigator::datasetChanged(Dataset&, DatasetChange) { updateButtons(); }

void DatasetNavigator::updateButtons() {
  const bool active = ds_ && ds_->active();
  const DatasetState st = active ? ds_->state() : DatasetState::Inactive;
  const bool editing = st == DatasetState::Edit || st == DatasetState::Insert;
  const bool canModify = active && datasetWritable(*ds_);
  bool up = false;
  bool down = false;
  if (editing) {
    // Moving posts the record first, and where it lands then is not known yet.
    up = down = true;
  } else if (active) {
    // For example, with 3 records on record 1, First and Prior are disabled and Next and Last
    // enabled; on record 3 the reverse.
    up = ds_->recNo() > 1;
    down = ds_->recNo() < ds_->recordCount();
  }
  // A record being inserted counts even when recordCount is 0, so Delete stays available for it in
  // an empty dataset.
  const bool hasRecord = active && (ds_->recordCount() > 0 || st == DatasetState::Insert);
  const std::map<Button, bool> enabled{
      {First, up},
      {PriorPage, up},
      {Prior, up},
      {Next, down},
      {NextPage, down},
      {Last, down},
      {Insert, canModify},
      {Delete, canModify && hasRecord},
      {Edit, canModify && !editing},
      {Post, canModify && editing},
      {Cancel, canModify && editing},
      {Refresh, active},
      {SetBookmark, active && !editing && ds_->recordCount() > 0},
      {GotoBookmark, active && bookmark_.valid},
      {FilterDialog, active},
      {LocateDialog, active},
  };
  for (const auto& [b, on] : enabled) buttons_.at(b)->setEnabled(on);
  // Checked only while filtering is on and the filter text is not empty.
  buttons_.at(FilterDialog)->setChecked(active && ds_->filtered() && !ds_->filter().isEmpty());
}

bool DatasetNavigator::doAction(Button b) {
  if (!ds_ || !ds_->active()) return false;
  bool proceed = true;
  // An exception from beforeAction is shown and skips the action; a plain false skips it silently.
  if (beforeAction && !runShowingErrors([&] { proceed = beforeAction(b); })) return false;
  if (!proceed) return false;
  if (b == Delete && confirmDelete_ &&
      !prompts().okCancel(QStringLiteral("Delete record?"), PromptKind::Confirmation))
    return false;
  // Cancel and Delete would throw the typed changes away anyway, so they are dropped unwritten;
  // every other action needs them written first.
  if (b == Cancel || b == Delete) {
    discardPendingEdits(*ds_);
  } else if (!commitPendingEdits(*ds_)) {
    return false;  // the refused value was shown; the action would lose or post around it
  }
  // clicked is emitted only when the dataset call succeeded.
  if (!runShowingErrors([&] { runAction(b); })) return false;
  if (b == Insert) focusNewRecord();
  emit clicked(b);
  return true;
}

void DatasetNavigator::focusNewRecord() {
  QWidget* focus = window()->focusWidget();
  QAbstractItemView* chosen = nullptr;
  // Candidates are views over this dataset that are visible, enabled and editable. The one holding
  // the focus, or containing it, wins; otherwise the first found in findChildren order.
  for (QAbstractItemView* v : window()->findChildren<QAbstractItemView*>()) {
    auto* table = qobject_cast<DatasetTableView*>(v);
    auto* sheet = qobject_cast<PropertySheet*>(v);
    // A view that is neither kind yields nullptr, which never equals the active dataset here.
    const Dataset* ds = table ? table->dataset() : sheet ? sheet->dataset() : nullptr;
    if (ds != ds_.get() || !v->isVisible() || !v->isEnabled() ||
        v->editTriggers() == QAbstractItemView::NoEditTriggers)
      continue;
    if (focus && (focus == v || v->isAncestorOf(focus))) {
      chosen = v;
      break;
    }
    if (!chosen) chosen = v;
  }
  if (auto* table = qobject_cast<DatasetTableView*>(chosen)) table->focusFirstEditableCell();
  if (auto* sheet = qobject_cast<PropertySheet*>(chosen)) sheet->focusFirstEditableCell();
}

void DatasetNavigator::runAction(Button b) {
  switch (b) {
    case First: ds_->first(); break;
    // kPageRows is 10, so this asks for moveBy(-10).
    case PriorPage: ds_->moveBy(-kPageRows); break;
    case Prior: ds_->prior(); break;
    case Next: ds_->next(); break;
    case NextPage: ds_->moveBy(kPageRows); break;
    case Last: ds_->last(); break;
    case Insert: ds_->insert(); break;
    case Delete: ds_->remove(); break;
    case Edit: ds_->edit(); break;
    case Post: ds_->post(); break;
    case Cancel: ds_->cancel(); break;
    case Refresh: ds_->refresh(); break;
    case SetBookmark:
      bookmark_ = ds_->bookmark();
      // Taking a bookmark does not change the dataset, so no change notice would enable
      // GotoBookmark; the buttons are refreshed here.
      updateButtons();
      break;
    case GotoBookmark:
      // A row deleted or filtered out since is not shown: say so rather than move elsewhere.
      if (!ds_->bookmarkValid(bookmark_))
        throw DatasetError(QStringLiteral("The bookmarked record is not shown any more."));
      ds_->gotoBookmark(bookmark_);
      break;
    case FilterDialog:
    case LocateDialog: {
      FieldSearchDialog dialog(
          *ds_, b == FilterDialog ? FieldSearchDialog::Filter : FieldSearchDialog::Locate,
          searchField_, this);
      // The dialog changes the dataset only when accepted. The refresh follows either way, since
      // the filter button's checked state may have changed.
      if (execDialog(dialog) == QDialog::Accepted) dialog.apply();
      updateButtons();
      break;
    }
  }
}

DatasetNavigator* navigatorOver(Dataset* ds, QWidget* parent, DatasetNavigator::Buttons buttons) {
  auto* nav = new DatasetNavigator(parent);
  nav->setDataset(ds);
  // Replaces the standard set chosen in the constructor.
  nav->setVisibleButtons(buttons);
  return nav;
}

DatasetNavigator* moveNavigator(Dataset* ds, QWidget* parent) {
  return navigatorOver(ds, parent, DatasetNavigator::moveButtons() | DatasetNavigator::Refresh);
}

}  // namespace quarnel
