/*
 * Lays out the mine-model window's "Mine Model" page over the data module's MMT dataset: a grid,
 * navigator and notes memo for the models, an exclusive set of mining-method buttons, and
 * read-only cost fields with a progress bar and a Calculate button. bind() builds everything once
 * and must run before pressMethodButton or showCosts, which use the widgets it creates. Every
 * button only forwards its click as a signal, except "Large Note Window", which opens its own memo
 * dialog over the same field.
 */
#include "app/MineModelPage.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CalcErrorForm.h"
#include "app/ModalWindow.h"
#include "data/MineModelMethods.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/MineModelCost.h"
#include "platform/NumberFormat.h"
#include "widgets/DataGrid.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"

namespace quarnel {

TMineModelPage::TMineModelPage(QWidget* parent) : QWidget(parent) {}

// models_ is set before anything is built, so a second call returns at once and never lays out the
// page twice.
void TMineModelPage::bind(TQuarnelDataForm& m) {
  if (models_) return;
  models_ = &m.MMT;
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  MMTGrid = fittedGrid(&m.MMT, this);
  MMTGrid->setObjectName(QStringLiteral("MMTGrid"));
  MMTGrid->setShownFields({db::MineModel::ModelName, db::MineModel::Date, db::MineModel::MMID});
  left->addWidget(MMTGrid, 3);
  MMNavigator = navigatorOver(&m.MMT, this);
  auto* navRow = new QHBoxLayout;
  navRow->addWidget(MMNavigator);
  auto* dateBtn = new QPushButton(QStringLiteral("Date..."), this);
  dateBtn->setToolTip(QStringLiteral("Pick the model's date"));
  connect(dateBtn, &QPushButton::clicked, this, &TMineModelPage::dateClicked);
  navRow->addWidget(dateBtn);
  navRow->addStretch(1);
  left->addLayout(navRow);
  left->addWidget(new QLabel(QStringLiteral("Mine Model Notes:"), this));
  MMMemo = new DbMemo(this);
  MMMemo->setDataField(&m.MMT, db::MineModel::MMMemo);
  left->addWidget(MMMemo, 1);
  auto* noteButtons = new QHBoxLayout;
  auto* largeNote = new QPushButton(QStringLiteral("Large Note Window"), this);
  // The dialog's memo is bound to the same MMMemo field as the page's memo. After the modal run it
  // commits the text and is then detached from the dataset before the dialog, a stack object, is
  // destroyed at the end of the lambda.
  connect(largeNote, &QPushButton::clicked, this, [this] {
    QDialog dialog(window());
    dialog.setWindowTitle(QStringLiteral("Memo Form for Mine Model"));
    auto* l = new QVBoxLayout(&dialog);
    auto* memo = new DbMemo(&dialog);
    memo->setDataField(models_, db::MineModel::MMMemo);
    l->addWidget(memo);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    l->addWidget(ok);
    dialog.resize(640, 480);
    execModal(dialog);
    memo->commit();
    memo->setDataField(nullptr, {});
  });
  auto* mineDataBtn = new QPushButton(QStringLiteral("Mine Data"), this);
  connect(mineDataBtn, &QPushButton::clicked, this, &TMineModelPage::mineDataClicked);
  noteButtons->addWidget(largeNote);
  noteButtons->addWidget(mineDataBtn);
  noteButtons->addStretch(1);
  left->addLayout(noteButtons);
  layout->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  auto* methods = new QGroupBox(QStringLiteral("Mining Methods:"), this);
  auto* methodGrid = new QGridLayout(methods);
  // Each button's id in the group is its mine type, so pressMethodButton can find a button by type
  // through button(mineType).
  methodGroup_ = new QButtonGroup(this);
  methodGroup_->setExclusive(true);
  int i = 0;
  for (const MiningMethod& method : MiningMethods()) {
    auto* b = new QPushButton(QString::fromLatin1(method.caption), methods);
    b->setCheckable(true);
    b->setProperty("mineType", method.mineType);
    methodGroup_->addButton(b, method.mineType);
    // Three buttons to a row, in the order MiningMethods() yields them: the fourth method (i = 3)
    // lands in row 1, column 0.
    methodGrid->addWidget(b, i / 3, i % 3);
    MethodButtons.push_back(b);
    connect(b, &QPushButton::clicked, this,
            [this, type = method.mineType] { emit methodClicked(type); });
    ++i;
  }
  // front() needs MiningMethods() to have yielded at least one method.
  MethodButtons.front()->setChecked(true);
  right->addWidget(methods);

  auto* calc = new QGroupBox(QStringLiteral("Calculate Mining Cash Costs:"), this);
  auto* calcGrid = new QGridLayout(calc);
  const char* const captions[4] = {"D && I in Car, Raw", "D && I in Car, Washed",
                                   "Cost in Car, Raw", "Cost in Car, Washed"};
  for (int r = 0; r < 4; ++r) {
    auto* caption = new QLabel(
        QString::fromLatin1(captions[r]).replace(QStringLiteral("&&"), QStringLiteral("&")), calc);
    calcGrid->addWidget(caption, r, 0);
    for (int c = 0; c < 2; ++c) {
      auto* e = new QLineEdit(calc);
      e->setReadOnly(true);
      e->setAlignment(Qt::AlignRight);
      e->setMinimumWidth(130);
      // Row r holds the total at column 1 and its per-ton value at column 3, stored at index r * 2
      // + c. For example, "Cost in Car, Raw" per ton (r = 2, c = 1) is CostFields[5], which
      // matches the order of the values in showCosts.
      CostFields[r * 2 + c] = e;
      if (c == 1) calcGrid->addWidget(new QLabel(QStringLiteral("Cost/Ton:"), calc), r, 2);
      calcGrid->addWidget(e, r, c == 0 ? 1 : 3);
    }
  }
  ProgressBar = new QProgressBar(calc);
  ProgressBar->setRange(0, 100);
  calcGrid->addWidget(ProgressBar, 4, 0, 1, 4);
  CalCostBtn = new QPushButton(QStringLiteral("Calculate"), calc);
  CalCostBtn->setObjectName(QStringLiteral("CalCostBtn"));
  calcGrid->addWidget(CalCostBtn, 5, 0, 1, 4);
  connect(CalCostBtn, &QPushButton::clicked, this, &TMineModelPage::calculateClicked);
  calcErrorIndicators().registerButton(CalCostBtn, QStringLiteral("Calculation Errors"));
  right->addWidget(calc);
  right->addStretch(1);
  layout->addLayout(right, 2);
}

// Returns silently before bind(). A type with a button checks it, and the exclusive group unchecks
// the others; a type without one clears the pressed button.
void TMineModelPage::pressMethodButton(int mineType) {
  if (!methodGroup_) return;
  if (QAbstractButton* b = methodGroup_->button(mineType)) {
    b->setChecked(true);
  } else if (QAbstractButton* pressed = methodGroup_->checkedButton()) {
    // No section (no model): no method shows as pressed.
    methodGroup_->setExclusive(false);
    pressed->setChecked(false);
    methodGroup_->setExclusive(true);
  }
}

// values[] follows the CostFields layout: even indices are totals written with "%0.0m", odd ones
// are per-ton values written with "%0.2m". progress must fall in the bar's range of 0 to 100.
void TMineModelPage::showCosts(const TModelCostResults& r, int progress) {
  const double values[8] = {r.DIInCarRaw,          r.DIInCarRawPerTon,     r.DIInCarWashed,
                            r.DIInCarWashedPerTon, r.CostInCarRaw,         r.CostInCarRawPerTon,
                            r.CostInCarWashed,     r.CostInCarWashedPerTon};
  for (int i = 0; i < 8; ++i)
    CostFields[i]->setText(formatReportNumber(
        i % 2 == 0 ? QStringLiteral("%0.0m") : QStringLiteral("%0.2m"), values[i]));
  ProgressBar->setValue(progress);
}

}  // namespace quarnel
