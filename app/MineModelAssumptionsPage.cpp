/*
 * Builds the scrollable assumptions page once, in bind(), as three parts stacked top to bottom: a
 * header grid with the lookups, date, method, strip ratio and cost-view switch; the assumption
 * field grid; and the preparation plant group. Each data control and its caption is filed in
 * controls_ and captions_ under the lower-cased field name, so control() and caption() find it
 * whatever case the caller uses. Twin controls from CisColumns() sit hidden in the same grid cell
 * as their base field. showFieldsForMineType() picks which of each pair shows from the radio
 * buttons, then placeFields() packs the visible slots.
 */
#include "app/MineModelAssumptionsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/MineDataForm.h"
#include "data/AppState.h"
#include "data/MineModelMethods.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "data/SchemaNames.h"
#include "engine/CISCosts.h"
#include "platform/FieldValues.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "widgets/DatasetNavigator.h"
#include "widgets/DbFields.h"

namespace quarnel {

namespace {

// The assumption fields in page order, with captions for the fields the schema leaves bare.
struct AssumptionField {
  // MineData field the slot binds to; it is also the lookup name in controls_ and captions_ and
  // the name passed to AssumptionFieldVisible().
  QString field;
  const char* caption;  // nullptr: the field's display label
};
// Array order is grid order: placeFields() fills three label/control pairs to a row in this
// sequence, skipping fields the mine type hides.
const AssumptionField kAssumptionFields[] = {
    {db::MineData::MineableRR, nullptr},
    {db::MineData::AveInSeamC, nullptr},
    {db::MineData::AveInSeamP, "Ave. inches in-seam parting"},
    {db::MineData::OutSeamD, nullptr},
    {db::MineData::CoalDensity, nullptr},
    {db::MineData::PartDensity, "Parting Density"},
    {db::MineData::PSpreadShift, nullptr},
    {db::MineData::OSpreadShift, nullptr},
    {db::MineData::StripRatio, nullptr},
    {db::MineData::RawTonsUnitShift, nullptr},
    {db::MineData::NumSpreadsUints, "Number of Spreads/Units"},
    {db::MineData::NumSpreadsUnits1, nullptr},
    {db::MineData::ShiftsDayProduc, nullptr},
    {db::MineData::ShiftsPerDay, nullptr},
    {db::MineData::DWYP, nullptr},
    {db::MineData::DWYA, nullptr},
    {db::MineData::DWWP, nullptr},
    {db::MineData::DWWA, nullptr},
    {db::MineData::CoalLostDueMining, nullptr},
    {db::MineData::FHP, nullptr},
    {db::MineData::FHP2nd, "Factor for Hourly Payroll 2nd shift"},
    {db::MineData::FHP3rd, "Factor for Hourly Payroll 3rd shift"},
    {db::MineData::BurdenRate, nullptr},
    {db::MineData::BurdenRateHourly, nullptr},
    {db::MineData::EquipRentSY, nullptr},
    {db::MineData::GenUtilMonth, nullptr},
    {db::MineData::ProfessService, nullptr},
    {db::MineData::GenExpenseSpread, nullptr},
    {db::MineData::OpSupplies, nullptr},
    {db::MineData::RailLoadOutCost, nullptr},
    {db::MineData::HoistCostHour, nullptr},
    {db::MineData::Explosives, nullptr},
    {db::MineData::ExplosivesOver, nullptr},
    {db::MineData::AutoRent, nullptr},
    {db::MineData::TruckRent, nullptr},
    {db::MineData::ExploreResCost, nullptr},
    {db::MineData::PropInsurance, nullptr},
    {db::MineData::ReclamationPro, nullptr},
    {db::MineData::PartingRecoverWash, nullptr},
    {db::MineData::CoalRecoverWash, nullptr},
};

// Lower-casing makes every lookup case-insensitive, so "CISPrepPlantCost" and "cisprepplantcost"
// reach the same entry; showFieldsForMineType() also relies on stored keys being lower-case when
// it tests for the "cis" prefix.
QString key(const QString& field) { return field.toLower(); }

}  // namespace

// Creates an empty scroll area; no child widgets exist until bind() runs.
TAssumptionsPage::TAssumptionsPage(QWidget* parent) : QScrollArea(parent) {}

void TAssumptionsPage::bind(TQuarnelDataForm& m) {
  // A second bind() returns at once, so widgets and map entries are never created twice and the
  // first data form bound stays in use.
  if (mineData_) return;
  mineData_ = &m;
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  setWidget(page);
  auto* outer = new QVBoxLayout(page);
  // buildTop() runs after mineData_ is set because it dereferences it; buildFields() must run
  // before fieldGrid_ is added, since it is the call that creates that layout.
  outer->addLayout(buildTop(page));
  buildFields(page);
  outer->addLayout(fieldGrid_);
  outer->addWidget(buildPrepPlant(page));
  outer->addStretch(1);
  // textEdited fires only when the user types, not on programmatic changes, so the estimate
  // follows the user's typing in the washed-coal recovery field; with no QLineEdit under that
  // name, nothing is connected.
  if (auto* washed = qobject_cast<QLineEdit*>(control(db::MineData::CoalRecoverWash)))
    connect(washed, &QLineEdit::textEdited, this, [this] { showPrepPlantEstimate(); });
}

// Mode, tables, date, method, key, stripping ratio and the view switch.
QGridLayout* TAssumptionsPage::buildTop(QWidget* page) {
  // Grid rows: 0 is the edit-mode label and navigator, 1 and 2 the lookup rows, 3 date and method,
  // 4 strip ratio and cost view; column 4 holds the "..." buttons.
  TQuarnelDataForm& m = *mineData_;
  Dataset& md = m.MineDataTT;
  auto* top = new QGridLayout;
  MineDataLabel = new QLabel(QStringLiteral("Browse"), page);
  MineDataLabel->setObjectName(QStringLiteral("MineDataLabel"));
  top->addWidget(MineDataLabel, 0, 0);
  top->addWidget(
      navigatorOver(&md, page,
                    DatasetNavigator::Delete | DatasetNavigator::Edit | DatasetNavigator::Post |
                        DatasetNavigator::Cancel | DatasetNavigator::Refresh),
      0, 1, 1, 2);
  // keyField of the assumptions holds listKey of the list.
  auto addLookup = [&](int row, const QString& caption, const QString& lookupField, Dataset& list,
                       FieldName keyField, FieldName listKey, FieldName display,
                       const QString& idCaption, QPushButton*& gotoBtn, const QString& hint,
                       int gotoPage) {
    // Combo and number edit are bound to the same keyField, so picking a name or typing an ID
    // edits one value. The combo is filed under lookupField (for example TaxName) and the edit
    // under keyField (for example TaxID).
    auto* label = new QLabel(caption, page);
    auto* combo = new DbLookupCombo(page);
    combo->setDataField(&md, keyField);
    combo->setLookup(&list, listKey, display);
    auto* idLabel = new QLabel(idCaption, page);
    auto* id = new DbNumberEdit(page);
    id->setDataField(&md, keyField);
    // The "..." button emits gotoTableClicked with gotoPage, a page index of the mine-data window;
    // the window connected to this signal does the jump.
    gotoBtn = new QPushButton(QStringLiteral("..."), page);
    gotoBtn->setToolTip(hint);
    connect(gotoBtn, &QPushButton::clicked, this,
            [this, gotoPage] { emit gotoTableClicked(gotoPage); });
    top->addWidget(label, row, 0);
    top->addWidget(combo, row, 1);
    top->addWidget(idLabel, row, 2);
    top->addWidget(id, row, 3);
    top->addWidget(gotoBtn, row, 4);
    controls_[key(lookupField)] = combo;
    captions_[key(lookupField)] = label;
    controls_[key(keyField)] = id;
    captions_[key(keyField)] = idLabel;
  };
  // Row 1: tax table lookup, filled from TaxesT by Taxes::TaxID and shown by Taxes::TaxName.
  addLookup(1, QStringLiteral("Tax Table:"), db::MineData::TaxName, m.TaxesT, db::MineData::TaxID,
            db::Taxes::TaxID, db::Taxes::TaxName, QStringLiteral("Tax Table ID:"), GotoTaxBtn,
            QStringLiteral("Goto Tax table"), TMineDataForm::kTaxesEntry);
  // Row 2: haul cost table lookup, filled from HaulCostT by HaulCost::HaulID and shown by
  // HaulCost::HaulName.
  addLookup(2, QStringLiteral("Haul Cost Table:"), db::MineData::HaulName, m.HaulCostT,
            db::MineData::HaulID, db::HaulCost::HaulID, db::HaulCost::HaulName,
            QStringLiteral("Haul Cost Table ID:"), GotoHaulBtn,
            QStringLiteral("Goto Haul Cost table"), TMineDataForm::kHaulCostEntry);

  top->addWidget(new QLabel(QStringLiteral("Date of Information:"), page), 3, 0);
  // Date is not put into controls_, so control() cannot find it and showFieldsForMineType() never
  // hides it.
  auto* date = new DbEdit(page);
  date->setDataField(&md, db::MineData::DateOfInfo);
  top->addWidget(date, 3, 1);
  // "Mining Method:" with the section's type name and key, read-only.
  top->addWidget(new QLabel(QStringLiteral("Mining Method:"), page), 3, 2);
  auto* methodRow = new QHBoxLayout;
  auto* mineType = new DbEdit(page);
  // Type name comes from the section dataset MineDataMMT and the key from MineDataTT; both are
  // read-only because the method is changed through the model page's method buttons.
  mineType->setDataField(&m.MineDataMMT, db::MineDataMM::MineTypeName);
  mineType->setReadOnly(true);
  auto* sectionKey = new DbEdit(page);
  sectionKey->setDataField(&md, db::MineData::MineDataMMID);
  sectionKey->setReadOnly(true);
  sectionKey->setMaximumWidth(80);
  methodRow->addWidget(mineType, 1);
  methodRow->addWidget(sectionKey);
  top->addLayout(methodRow, 3, 3, 1, 2);

  auto* stripCaption = new QLabel(QStringLiteral("Effective stripping Ratio"), page);
  // Starts at "0". The window writes the value here. It is filed under its own object name, not a
  // field name, so control() can reach it and the visibility rules see it too.
  TSDStripRatioField = new QLabel(QStringLiteral("0"), page);
  TSDStripRatioField->setObjectName(QStringLiteral("TSDStripRatioField"));
  top->addWidget(stripCaption, 4, 0);
  top->addWidget(TSDStripRatioField, 4, 1);
  controls_[key(QStringLiteral("TSDStripRatioField"))] = TSDStripRatioField;
  captions_[key(QStringLiteral("TSDStripRatioField"))] = stripCaption;

  // The view switch.
  top->addWidget(new QLabel(QStringLiteral("Select Cost to View: "), page), 4, 2);
  auto* viewRow = new QHBoxLayout;
  BaseCostsRadio = new QRadioButton(QStringLiteral("Base Costs"), page);
  CISCostsRadio = new QRadioButton(QStringLiteral("CIS Costs"), page);
  // Base is checked first, so the first showFieldsForMineType() shows base fields and hides twins.
  // Both radios share the parent page, so Qt keeps them mutually exclusive.
  BaseCostsRadio->setChecked(true);
  viewRow->addWidget(BaseCostsRadio);
  viewRow->addWidget(CISCostsRadio);
  viewRow->addStretch(1);
  // Only user clicks are forwarded; the window handles the view change because it may have to
  // recompute CIS costs first.
  connect(BaseCostsRadio, &QRadioButton::clicked, this, &TAssumptionsPage::costViewClicked);
  connect(CISCostsRadio, &QRadioButton::clicked, this, &TAssumptionsPage::costViewClicked);
  top->addLayout(viewRow, 4, 3, 1, 2);
  return top;
}

// The assumption fields, three pairs to a row; a twin shares its base field's place.
void TAssumptionsPage::buildFields(QWidget* page) {
  // Every control here binds to MineDataTT, the current section's assumption row.
  Dataset& md = mineData_->MineDataTT;
  fieldGrid_ = new QGridLayout;
  for (const AssumptionField& a : kAssumptionFields) {
    const QString& name = a.field;
    // Stored fields read their labels from the schema, not from the database.
    const SchemaTable* table = Schema::builtIn().projectTable(db::MineData::table);
    const FieldDef* f = table ? table->structure.field(name) : nullptr;
    // Caption priority: the array's own caption, else a non-empty schema display label, else the
    // field name; the grid label adds a colon.
    const QString caption = a.caption ? QString::fromLatin1(a.caption)
                                      : (f && !f->displayLabel.isEmpty() ? f->displayLabel : name);
    auto* label = new QLabel(caption + QLatin1Char(':'), page);
    QWidget* control = nullptr;
    // Only Boolean schema fields get a check box; every other field, including one the schema
    // lacks, gets a number edit.
    if (f && f->type == FieldType::Boolean) {
      auto* box = new DbCheckBox(QString(), page);
      box->setDataField(&md, name);
      control = box;
    } else {
      auto* edit = new DbNumberEdit(page);
      edit->setDataField(&md, name);
      edit->setMinimumWidth(104);
      control = edit;
    }
    controls_[key(name)] = control;
    captions_[key(name)] = label;
    QWidget* twinControl = nullptr;
    // Each CIS column whose base matches this field (ignoring case) gets a read-only hidden edit
    // on its twin field. If more than one matched, all are registered but the slot keeps the last.
    for (const CisColumn& c : CisColumns()) {
      if (name.compare(c.base, Qt::CaseInsensitive) != 0) continue;
      auto* twin = new DbNumberEdit(page);
      twin->setDataField(&md, c.twin);
      twin->setReadOnly(true);
      twin->hide();
      controls_[key(c.twin)] = twin;
      twinControl = twin;
    }
    // Twins get no caption entry, so a base/twin pair shares the base field's label in both cost
    // views.
    slots_.push_back({name, label, control, twinControl});
  }
  // First packing uses mine type 0; showFieldsForMineType() re-packs once the real type is known.
  placeFields(0);
}

QGroupBox* TAssumptionsPage::buildPrepPlant(QWidget* page) {
  TQuarnelDataForm& m = *mineData_;
  Dataset& md = m.MineDataTT;
  auto* prep = new QGroupBox(QStringLiteral("Preparation Plant"), page);
  auto* pl = new QGridLayout(prep);
  // This check box carries its own text, so it gets no captions_ entry.
  auto* allow = new DbCheckBox(QStringLiteral("Use user entered Prep Plant Cost:"), prep);
  allow->setDataField(&md, db::MineData::AllowUserPrepPlantCost);
  auto* costLabel = new QLabel(QStringLiteral("User Entered Prep Plant Cost:"), prep);
  auto* cost = new DbNumberEdit(prep);
  cost->setDataField(&md, db::MineData::PrepPlantCost);
  // The CIS twin of the user cost is read-only, hidden, and shares cell (0,2) with the user cost;
  // showFieldsForMineType() pairs them because "CIS"+"prepplantcost" is a registered key.
  auto* cisCost = new DbNumberEdit(prep);
  cisCost->setDataField(&md, db::MineData::CISPrepPlantCost);
  cisCost->setReadOnly(true);
  cisCost->hide();
  auto* usePlant = new DbCheckBox(QStringLiteral("Use Prep Plant Program's Costs"), prep);
  usePlant->setDataField(&md, db::MineData::UsePrepPlant);
  auto* plantLabel = new QLabel(QStringLiteral("Prep Plant Model:"), prep);
  // Bound to PrepPlantID but filed under PrepPlantName, the name enablePrepPlantControls() and the
  // visibility rules use for it.
  auto* plant = new DbLookupCombo(prep);
  plant->setDataField(&md, db::MineData::PrepPlantID);
  plant->setLookup(&m.PrepPlantModelT, db::PrepPlantModel::PrepPlantID,
                   db::PrepPlantModel::PrepPlantName);
  PrepPlantEstimateLabel = new QLabel(prep);
  PrepPlantEstimateLabel->setObjectName(QStringLiteral("PrepPlantEstimateLabel"));
  pl->addWidget(allow, 0, 0);
  pl->addWidget(costLabel, 0, 1);
  pl->addWidget(cost, 0, 2);
  pl->addWidget(cisCost, 0, 2);
  pl->addWidget(usePlant, 1, 0);
  pl->addWidget(plantLabel, 1, 1);
  pl->addWidget(plant, 1, 2);
  // The estimate spans all three columns of the group's third row.
  pl->addWidget(PrepPlantEstimateLabel, 2, 0, 1, 3);
  controls_[key(db::MineData::AllowUserPrepPlantCost)] = allow;
  controls_[key(db::MineData::PrepPlantCost)] = cost;
  captions_[key(db::MineData::PrepPlantCost)] = costLabel;
  controls_[key(db::MineData::CISPrepPlantCost)] = cisCost;
  controls_[key(db::MineData::UsePrepPlant)] = usePlant;
  controls_[key(db::MineData::PrepPlantName)] = plant;
  captions_[key(db::MineData::PrepPlantName)] = plantLabel;
  return prep;
}

// Returns nullptr for a name never registered; callers test the result before use.
QWidget* TAssumptionsPage::control(const QString& field) const {
  const auto it = controls_.find(key(field));
  return it == controls_.end() ? nullptr : it->second;
}

// Returns nullptr for twins and for controls built without a caption.
QLabel* TAssumptionsPage::caption(const QString& field) const {
  const auto it = captions_.find(key(field));
  return it == captions_.end() ? nullptr : it->second;
}

void TAssumptionsPage::showFieldsForMineType(int t) {
  // The cost view is read once; each pair then shows either its base or its twin, never both.
  const bool cis = CISCostsRadio->isChecked();
  for (const auto& [name, control] : controls_) {
    // AssumptionFieldVisible() decides from the lower-case key and the mine type alone; the cost
    // view only narrows that result.
    bool shown = AssumptionFieldVisible(name, t);
    // Twins are recognised by the "cis" prefix of the lower-case key, for example
    // "cisprepplantcost".
    const bool twin = name.startsWith(QLatin1String("cis"));
    // A base has a twin when "CIS"+name is registered: "prepplantcost" gives "CISprepplantcost",
    // which key() lower-cases and finds.
    const bool hasTwin = !twin && this->control(QStringLiteral("CIS") + name) != nullptr;
    // CIS view: a twin shows only if the type allows it, and its base hides (next line); the base
    // view reverses this. Fields with no twin ignore the view.
    if (twin) shown = shown && cis;
    if (hasTwin) shown = shown && !cis;
    control->setVisible(shown);
    // Captions follow the mine type only, so a shared label stays shown whichever of its pair is
    // visible.
    if (QLabel* label = caption(name)) label->setVisible(AssumptionFieldVisible(name, t));
  }
  // Packing comes after visibility so placeFields() sees the final set of slots.
  placeFields(t);
  const bool secondary = IsSecondarySection(t);
  // In a secondary section, the ID edits and goto buttons are disabled; the lookup combos are not
  // in this list.
  for (const QString& f : {db::MineData::TaxID, db::MineData::HaulID})
    if (QWidget* w = control(f)) w->setEnabled(!secondary);
  GotoTaxBtn->setEnabled(!secondary);
  GotoHaulBtn->setEnabled(!secondary);
  if (auto* strip = qobject_cast<QLineEdit*>(control(db::MineData::StripRatio))) {
    const bool derived = StripRatioDerived(t);
    // When the type derives the stripping ratio, the field turns read-only and silver; otherwise
    // the style sheet is cleared back to default.
    strip->setReadOnly(derived);
    strip->setStyleSheet(derived ? QStringLiteral("background: silver;") : QString());
  }
}

// The shown fields close up, so a mine type with few fields leaves no holes.
void TAssumptionsPage::placeFields(int mineType) {
  // Every slot widget is removed first so repeated calls leave nothing in a stale cell;
  // removeWidget() neither hides nor deletes the widget.
  for (const Slot& slot : slots_)
    for (QWidget* w : {static_cast<QWidget*>(slot.label), slot.control, slot.twin})
      if (w) fieldGrid_->removeWidget(w);
  int n = 0;
  for (const Slot& slot : slots_) {
    if (!AssumptionFieldVisible(slot.field, mineType)) continue;
    // n counts only placed slots: the fifth visible field (n = 4) lands at row 1, label in column
    // 2, control in column 3.
    const int row = n / 3, col = (n % 3) * 2;
    fieldGrid_->addWidget(slot.label, row, col);
    fieldGrid_->addWidget(slot.control, row, col + 1);
    // A twin takes its base's cell; showFieldsForMineType() keeps at most one of the two visible.
    if (slot.twin) fieldGrid_->addWidget(slot.twin, row, col + 1);
    ++n;
  }
}

void TAssumptionsPage::showEditMode(DatasetState mode) {
  // Any state other than Insert or Edit shows "Browse".
  MineDataLabel->setText(mode == DatasetState::Insert ? QStringLiteral("Insert")
                         : mode == DatasetState::Edit ? QStringLiteral("Edit")
                                                      : QStringLiteral("Browse"));
}

void TAssumptionsPage::enablePrepPlantControls() {
  const AppState& s = appState();
  QWidget* use = control(db::MineData::UsePrepPlant);
  QWidget* plant = control(db::MineData::PrepPlantName);
  // Defaults when the calculator is off or its costs are not allowed: user cost controls enabled,
  // plant check box and combo disabled.
  bool userCosts = true;
  bool usePlantOn = false;
  bool plantOn = false;
  if (s.prepPlantCalculatorEnabled && s.allowPrepPlantCosts) {
    const Dataset& md = mineData_->MineDataTT;
    // No active row or no rows counts as not using the plant. With both settings on and
    // UsePrepPlant set, user costs are disabled and the plant combo enabled.
    const bool usesPlant = md.active() && !md.isEmpty() && flag(md, db::MineData::UsePrepPlant);
    usePlantOn = true;
    userCosts = !usesPlant;
    plantOn = usesPlant;
  }
  // Names with no registered control are skipped.
  for (const QString& f : {db::MineData::AllowUserPrepPlantCost, db::MineData::CISPrepPlantCost,
                           db::MineData::PrepPlantCost})
    if (QWidget* w = control(f)) w->setEnabled(userCosts);
  if (use) use->setEnabled(usePlantOn);
  if (plant) plant->setEnabled(plantOn);
}

void TAssumptionsPage::showPrepPlantEstimate() {
  // An untouched edit reads the stored field; a user-modified edit is parsed with the current
  // locale, which yields 0 for text that does not parse; a non-QLineEdit gives 0.
  auto number = [this](const QString& field) {
    auto* e = qobject_cast<QLineEdit*>(control(field));
    if (!e) return 0.0;
    const Dataset& md = mineData_->MineDataTT;
    if (!e->isModified() && md.active() && !md.isEmpty()) return num(md, field);
    return QLocale().toDouble(e->text());
  };
  const double p = number(db::MineData::PSpreadShift);
  const double r = number(db::MineData::CoalRecoverWash);
  bool ok = false;
  // The default cost text is parsed without locale; if it does not parse, an error is shown and
  // the label keeps its old text.
  const double d = appState().defaultPrepPlantCostText.trimmed().toDouble(&ok);
  if (!ok) {
    prompts().error(QStringLiteral("'%1' is not a valid floating point value")
                        .arg(appState().defaultPrepPlantCostText));
    return;
  }
  // This equals 100*d/r for nonzero p: d = 2, p = 1000, r = 80 gives 2*1000/(1000*80/100) = 2.5. A
  // zero p or r gives 0 instead of dividing by zero.
  const double cost = p * r != 0 ? d * p / (p * r / 100) : 0;
  PrepPlantEstimateLabel->setText(QStringLiteral("Program Calculated Prep Plant Cost: ") +
                                  formatReportNumber(QStringLiteral("%0.2m"), cost));
}

}  // namespace quarnel
