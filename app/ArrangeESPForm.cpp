/*
 * Builds a dialog that lets the user reorder one of four lists and stores that order as sorting
 * codes. mode() maps ArrangeMode to the query that lists the rows, the table that is written, and
 * the field names that are read and written. FormActivate runs on every window activation: it
 * refills the visible list and the two key lists, ParentKeys and OwnKeys, from the query. The Up
 * and Down buttons move entries while keeping those three lists aligned. Ok finds each row in the
 * table by its two keys and writes its new position.
 */
#include "app/ArrangeESPForm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "widgets/DbControl.h"
#include "widgets/StatusPanels.h"

namespace quarnel {

namespace {
// Help topic opened both by the Help button and by F1.
constexpr int kHelpContext = 9;
}

TArrangeESPForm::TArrangeESPForm(TQuarnelDataForm& mineData, TProjectDataForm& projects,
                                 QWidget* parent)
    : QDialog(parent), mineData_(mineData), projects_(projects) {
  setObjectName(QStringLiteral("ArrangeESPForm"));
  setWindowTitle(QStringLiteral("Arrange Order"));
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  ItemsLB = new QListWidget(this);
  ItemsLB->setToolTip(
      QStringLiteral("Select an item by clicking on it, then use the buttons on the right to "
                     "move the item up or down."));
  row->addWidget(ItemsLB, 1);
  auto* buttons = new QVBoxLayout;
  UpBtn = new QPushButton(QStringLiteral("Up"), this);
  UpBtn->setToolTip(QStringLiteral("Move selected item up one position."));
  DownBtn = new QPushButton(QStringLiteral("Down"), this);
  DownBtn->setToolTip(QStringLiteral("Move selected item down one position."));
  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {UpBtn, DownBtn}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  row->addLayout(buttons);
  outer->addLayout(row, 1);
  StatusBar = new StatusPanels(this);
  StatusBar->addPanel();
  StatusBar->setSizeGripEnabled(false);
  outer->addWidget(StatusBar);
  resize(420, 460);

  connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

// Closing the queries here as well means none stays open when the window is destroyed without
// done() or a close.
TArrangeESPForm::~TArrangeESPForm() { closeQueries(); }

// Any ArrangeMode other than 1, 2 or 3 falls to the default branch, so a value of 7 orders
// salaried employees.
TArrangeESPForm::ModeInfo TArrangeESPForm::mode() const {
  switch (ArrangeMode) {
    case HourlyEmployees:
      return {&mineData_.PEmLOGrpQ,
              &mineData_.PEmLOGrpT,
              db::PEmployLOGrp::PEmployeeName,
              db::PEmployLOGrp::PEmployLOID,
              db::PEmployLOGrp::PELOGrpID,
              db::PEmployLOGrp::SortingCode,
              "Hourly Employees"};
    case Equipment:
      return {&mineData_.EquipLOQ,
              &mineData_.EquipLOT,
              db::EquipmentLO::EquipName,
              db::EquipmentLO::EquipGrpID,
              db::EquipmentLO::EquipLOID,
              db::EquipmentLO::SortingCode,
              "Equipment"};  // not a schema name
    case Areas:
      return {&projects_.AreaSortQ,
              &projects_.AreaT,
              db::Area::AreaName,
              db::Area::SeamID,
              db::Area::AreaID,
              db::Area::SortingCode,
              "Area"};  // not a schema name
    default:
      return {&mineData_.SEmLOGrpQ,
              &mineData_.SEmLOGrpT,
              db::SEmployLOGrp::SEmployeeName,
              db::SEmployLOGrp::SEmployLOID,
              db::SEmployLOGrp::SELOGrpID,
              db::SEmployLOGrp::SortingCode,
              "Salaried Employees"};
  }
}

void TArrangeESPForm::FormActivate() {
  // All three lists are cleared first; without this, a second activation would append a duplicate
  // of every row.
  ItemsLB->clear();
  ParentKeys.clear();
  OwnKeys.clear();
  const ModeInfo m = mode();
  // runShowingErrors gives false when the walk throws; the dialog is then rejected instead of
  // offering a partial list.
  const bool listed = runShowingErrors([&] {
    if (!m.query->active()) m.query->open();
    ControlsOff quiet(*m.query);
    for (m.query->first(); !m.query->eof(); m.query->next()) {
      ItemsLB->addItem(text(*m.query, m.shown));
      ParentKeys << text(*m.query, m.parentKey);
      OwnKeys << text(*m.query, m.ownKey);
    }
  });
  StatusBar->setText(ListPanel, QString::fromLatin1(m.status));
  // An empty or failed listing rejects at once, because there is nothing to order.
  if (!listed || ItemsLB->count() == 0) {
    reject();
    return;
  }
  ItemsLB->setCurrentRow(0);
}

// The item and both keys move by the same indices, so entry i of ItemsLB still matches
// ParentKeys[i] and OwnKeys[i]; for example, from 2 to 1 swaps entries 1 and 2 in all three lists.
void TArrangeESPForm::move(int from, int to) {
  ItemsLB->insertItem(to, ItemsLB->takeItem(from));
  ParentKeys.move(from, to);
  OwnKeys.move(from, to);
  ItemsLB->setCurrentRow(to);
}

void TArrangeESPForm::UpBtnClick() {
  const int at = ItemsLB->currentRow();
  // currentRow is -1 with no selection, so this test also excludes that case as well as the top
  // row.
  if (at > 0) move(at, at - 1);
}

void TArrangeESPForm::DownBtnClick() {
  const int at = ItemsLB->currentRow();
  // With 4 entries, a row at 3 is already last and stays put; -1, meaning no selection, is
  // excluded too.
  if (at >= 0 && at < ItemsLB->count() - 1) move(at, at + 1);
}

void TArrangeESPForm::OkBtnClick() {
  const ModeInfo m = mode();
  Dataset& t = *m.table;
  runShowingErrors([&] {
    // A pending edit of the table is posted before the loop moves its cursor.
    if (editing(t)) t.post();
    ControlsOff quiet(t);
    CursorRestore keep(t, CursorRestore::Position | CursorRestore::CancelEdit);
    // A two-field locate key, "parent;own", matched against both numbers of entry i.
    const QString keys = m.parentKey + u';' + m.ownKey;
    for (int i = 0; i < OwnKeys.size(); ++i) {
      // Keys are compared as numbers: the list holds them as decimal text.
      if (!t.locate(keys, {ParentKeys[i].toLongLong(), OwnKeys[i].toLongLong()})) continue;
      t.edit();
      // Positions 0, 1 and 2 get codes 0, 5 and 10.
      setInteger(t, m.sorting, 5 * i);
      t.post();
    }
  });
  // accept() reaches the overridden done(), which closes the queries.
  accept();
}

void TArrangeESPForm::CancelBtnClick() { reject(); }

void TArrangeESPForm::HelpBtnClick() { helpService().showContext(kHelpContext); }

bool TArrangeESPForm::event(QEvent* e) {
  // Because of this, moves not yet confirmed with Ok are lost when the user leaves the window and
  // comes back.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  if (e->type() == QEvent::KeyPress) {
    // F1: help on the window.
    if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
      HelpBtnClick();
      return true;
    }
  }
  return QDialog::event(e);
}

void TArrangeESPForm::closeEvent(QCloseEvent* e) {
  closeQueries();
  QDialog::closeEvent(e);
}

void TArrangeESPForm::done(int result) {
  closeQueries();
  QDialog::done(result);
}

// All four queries are closed whatever the mode, so the one that mode() opened is always among
// them.
void TArrangeESPForm::closeQueries() {
  for (Dataset* q :
       {static_cast<Dataset*>(&mineData_.EquipLOQ), static_cast<Dataset*>(&mineData_.PEmLOGrpQ),
        static_cast<Dataset*>(&mineData_.SEmLOGrpQ), static_cast<Dataset*>(&projects_.AreaSortQ)})
    q->close();
}

}  // namespace quarnel
