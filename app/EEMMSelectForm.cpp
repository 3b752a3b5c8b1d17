/*
 * Shows one of three read-only source grids (salaried employees, hourly employees, equipment) in a
 * non-modal window, and starts a drag carrying the current row's key when a grid is pressed. The
 * payload is the Latin-1 text "kind key" under kMineItemMimeType; ReadMineItem parses it. Drop
 * filters made by EEMMSelectDropFilter sit on other widgets, accept only their own kind and hand
 * the key to DropMineItem, which appends it to the matching group table. BindDataModule must run
 * before ShowDragDropSource or a drag can do anything, and closing the window clears the source
 * filters and refreshes the group tables.
 */
#include "app/EEMMSelectForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppInstances.h"
#include "app/Placement.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/FieldValues.h"
#include "platform/HelpService.h"
#include "platform/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbControl.h"
#include "widgets/HelpKey.h"

namespace quarnel {

namespace {

// Shared by the help key and the Help button.
constexpr int kHelpContext = 10;

constexpr char kNothingToDrag[] = "Can NOT drag and drop. There is no data in table to drag!";
// Both arrays are indexed by kind: 0 salaried, 1 hourly, 2 equipment. kKeys names the field read
// for the drag payload and written into the dropped row.
const char* const kCaptions[3] = {"Drag and Drop Salaried Employees",
                                  "Drag and Drop Hourly Employees", "Drag and Drop Equipment"};
const QString kKeys[3] = {db::SalariedEmp::SEmployeeID, db::ProductionEmp::PEmployeeID,
                          db::Equipment::EquipID};

// An out-of-range kind gives null, which DragData reports as nothing to drag.
Dataset* sourceOf(TQuarnelDataForm& m, int kind) {
  Dataset* sources[3] = {&m.SEmployeeT, &m.PEmployeeT, &m.EquipT};
  return kind >= 0 && kind < 3 ? sources[kind] : nullptr;
}

class DropFilter : public QObject {
 public:
  DropFilter(int kind, QObject* owner) : QObject(owner), kind_(kind) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    int kind = -1, key = 0;
    switch (e->type()) {
      // Accepting on both enter and move lets Qt allow the drop here. A foreign payload returns
      // false, so the widget handles the event normally.
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        if (ReadMineItem(d->mimeData(), &kind, &key) && kind == kind_) {
          d->acceptProposedAction();
          return true;
        }
        return false;
      }
      // The drop is accepted even when no data form exists, in which case nothing is appended.
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!ReadMineItem(d->mimeData(), &kind, &key) || kind != kind_) return false;
        TQuarnelDataForm* m = instances().quarnelDataForm();
        if (m) runShowingErrors([&] { DropMineItem(*m, kind, key); });
        d->acceptProposedAction();
        return true;
      }
      default: return QObject::eventFilter(watched, e);
    }
  }

 private:
  int kind_;
};

}  // namespace

// If setting the key or posting throws, the pending insert is cancelled before rethrowing, so the
// group table is not left in insert state. A kind outside 0..2 appends nothing.
void DropMineItem(TQuarnelDataForm& m, int kind, int key) {
  Dataset* members[3] = {&m.SEmLOGrpT, &m.PEmLOGrpT, &m.EquipLOT};
  if (kind < 0 || kind > 2) return;
  Dataset& target = *members[kind];
  target.append();
  try {
    setInteger(target, kKeys[kind], key);
    target.post();
  } catch (...) {
    if (editing(target)) target.cancel();
    throw;
  }
}

// "2 17" gives kind 2 and key 17. Anything other than exactly two space-separated integers returns
// false, though the outputs may already have been overwritten: "1 x" sets kind 1 and key 0.
bool ReadMineItem(const QMimeData* data, int* kind, int* key) {
  if (!data || !data->hasFormat(QLatin1String(kMineItemMimeType))) return false;
  const QStringList parts =
      QString::fromLatin1(data->data(QLatin1String(kMineItemMimeType))).split(QLatin1Char(' '));
  if (parts.size() != 2) return false;
  bool okKind = false, okKey = false;
  *kind = parts[0].toInt(&okKind);
  *key = parts[1].toInt(&okKey);
  return okKind && okKey;
}

// The filter is parented to owner and is deleted with it.
QObject* EEMMSelectDropFilter(int kind, QObject* owner) { return new DropFilter(kind, owner); }

// The size and position are stored under this key, restored in showEvent and saved in closeEvent.
TEEMMSelectForm::TEEMMSelectForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EEMMSelectForm"));
  setWindowTitle(QStringLiteral("Drag Drop Employees or Equipment"));
  setModal(false);
  resize(760, 420);
  Placement = new TFormSizeStorage1(this);
  Placement->setKeyLocation(QStringLiteral("Software\\Velmora\\Quarnel\\1"));
  Placement->Active = true;
  addHelpKey(*this, [] { helpService().showContext(kHelpContext); });
}

TEEMMSelectForm::~TEEMMSelectForm() = default;

// Builds the layout on the first call only; later calls are ignored. The grids start hidden until
// ShowDragDropSource picks one. Their viewports are filtered by this window, so presses start
// drags instead of normal grid handling.
void TEEMMSelectForm::BindDataModule(TQuarnelDataForm& mineData) {
  if (mineData_) return;
  mineData_ = &mineData;
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Sort by:"), this));
  SortBy = new QComboBox(this);
  top->addWidget(SortBy);
  top->addStretch(1);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  connect(help, &QPushButton::clicked, this, [] { helpService().showContext(kHelpContext); });
  top->addWidget(help);
  layout->addLayout(top);
  // One column list per kind, in the same order as kCaptions.
  static const QStringList kColumns[3] = {
      {db::SalariedEmp::SEmployeeID, db::ProductionEmp::Rate, db::SalariedEmp::SEmployeeName,
       db::Equipment::UpDateDate},
      {db::ProductionEmp::PEmployeeID, db::ProductionEmp::GradeName,
       db::ProductionEmp::PEmployeeName, db::ProductionEmp::Rate, db::ProductionEmp::Reference,
       db::Equipment::UpDateDate},
      {db::Equipment::EquipID, db::Equipment::UnitCost, db::Equipment::DepTerm,
       db::Equipment::EquipName, db::Equipment::RandM, db::Equipment::FandL,
       db::Equipment::UsableLife, db::Equipment::UpDateDate}};
  const char* const hints[3] = {
      "Select Employee, then drag and drop on the employee grid.",
      "Select Employee, then drag and drop on the employee grid.",
      "Select Equipment, then drag and drop on the \"Equipment Name and Use\" panel."};
  for (int kind = 0; kind < 3; ++kind) {
    auto* grid = new DataGrid(this);
    grid->setDataset(sourceOf(mineData, kind));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setToolTip(QString::fromLatin1(hints[kind]));
    grid->setKeepColumnsFitted(true);
    grid->viewport()->installEventFilter(this);
    grid->hide();
    grid->setShownFields(kColumns[kind]);
    Tables[kind] = grid;
    layout->addWidget(grid, 1);
  }
  Navigator = new DatasetNavigator(this);
  Navigator->setVisibleButtons(DatasetNavigator::moveButtons() | DatasetNavigator::PriorPage |
                               DatasetNavigator::NextPage | DatasetNavigator::Refresh);
  layout->addWidget(Navigator);
}

// Does nothing while hidden or unbound. An invalid kind hides every grid and sets shown_ to -1, so
// eventFilter ignores presses.
void TEEMMSelectForm::ShowDragDropSource(int kind) {
  if (!isVisible() || !mineData_) return;
  for (DataGrid* g : Tables) g->hide();
  if (kind < 0 || kind > 2) {
    shown_ = -1;
    return;
  }
  shown_ = kind;
  Tables[kind]->show();
  Navigator->setDataset(sourceOf(*mineData_, kind));
  setWindowTitle(QString::fromLatin1(kCaptions[kind]));
}

// Kind 1 with PEmployeeID 42 on the current row gives "1 42". The caller takes the returned
// object. An inactive or empty source shows the error and returns null.
QMimeData* TEEMMSelectForm::DragData(int kind) {
  Dataset* source = mineData_ ? sourceOf(*mineData_, kind) : nullptr;
  if (!source || !source->active() || source->isEmpty()) {
    prompts().error(QString::fromLatin1(kNothingToDrag));
    return nullptr;
  }
  auto* mime = new QMimeData;
  mime->setData(QLatin1String(kMineItemMimeType),
                QStringLiteral("%1 %2").arg(kind).arg(integer(*source, kKeys[kind])).toLatin1());
  return mime;
}

// The clicked row becomes current first, so the payload carries the clicked row's key, not the
// previous one.
bool TEEMMSelectForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && shown_ >= 0 &&
      watched == Tables[shown_]->viewport()) {
    auto* me = static_cast<QMouseEvent*>(e);
    DataGrid* grid = Tables[shown_];
    const QModelIndex at = grid->indexAt(me->position().toPoint());
    if (at.isValid()) grid->setCurrentIndex(at);
    QMimeData* mime = DragData(shown_);
    // The error has already been shown; the press is consumed.
    if (!mime) return true;
    // Only a left press drags; other presses drop the payload and reach the grid.
    if (me->button() != Qt::LeftButton) {
      delete mime;
      return false;
    }
    auto* drag = new QDrag(grid);
    drag->setMimeData(mime);
    // Blocks until the drag ends. The press is then consumed so the grid does not also act on it.
    drag->exec(Qt::CopyAction);
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TEEMMSelectForm::showEvent(QShowEvent* e) {
  Placement->RestorePlacement();
  QDialog::showEvent(e);
}

// Clears the filters on the three source tables. Group tables in Browse state with no refused
// value held are refreshed, so rows added by drops are re-read.
void TEEMMSelectForm::closeEvent(QCloseEvent* e) {
  if (mineData_) {
    TQuarnelDataForm& m = *mineData_;
    for (Dataset* ds : {static_cast<Dataset*>(&m.EquipT), static_cast<Dataset*>(&m.PEmployeeT),
                        static_cast<Dataset*>(&m.SEmployeeT)})
      ds->setFiltered(false);
    for (Dataset* ds : {static_cast<Dataset*>(&m.EquipLOT), static_cast<Dataset*>(&m.SEmLOGrpT),
                        static_cast<Dataset*>(&m.PEmLOGrpT)})
      if (ds->state() == DatasetState::Browse && ds->refusedValueHeld().isEmpty())
        runShowingErrors([ds] { ds->refresh(); });
  }
  Placement->SavePlacement();
  QDialog::closeEvent(e);
}

}  // namespace quarnel
