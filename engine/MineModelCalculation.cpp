// The steps of the mine-model engine. They compute on the records a run has read
// (TMineModelInputs) and on the engine's own results, never on a dataset: the order of the run
// and the reading are in MineModelRun.cpp.
#include "engine/MineModelCalculation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "data/CostIndexing.h"
#include "data/Messages.h"
#include "data/MineTypes.h"
#include "platform/Rounding.h"

namespace quarnel {

namespace {

using ext = long double;

const QString kManHourError =
    QStringLiteral("Error in procedure-- SetTonsPerManHour.  Report Error!");
const QString kPrepPlantMissing = QStringLiteral("Could not find Prep Plant Program Costs!");
const QString kTotalLine = QStringLiteral("Total Line");

// The Setup window's default preparation-plant cost is typed by the user; a text that is no
// number ends the run with this error rather than costing the coal at 0.
class DefaultPrepPlantCostError : public std::runtime_error {
 public:
  explicit DefaultPrepPlantCostError(const QString& text)
      : std::runtime_error(
            QStringLiteral("The default Prep Plant cost per ton in Setup is not a number: \"%1\"")
                .arg(text)
                .toStdString()) {}
};

// Linear search of a short literal list.
bool oneOf(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

using namespace MineType;

// Every division of the engine yields 0 for a zero divisor.
double safeDiv(ext a, ext b) { return b == 0 ? 0.0 : static_cast<double>(a / b); }

// The SectionInputs rows LoadSection computes; every other row is the section's MineData value.
bool computedRow(int row) {
  // The rows listed here are computed by computeSection; every other row is copied from the
  // section's Assumptions.
  return oneOf(row, {SI::TotalThickness, SI::StripRatio, SI::RoyaltyPerTon, SI::SMCRAFeePerTon,
                     SI::ExplorationCostPerTon, SI::OverheadCost, SI::HaulCost,
                     SI::PrepPlantCostPerTon, SI::WashRecovery, SI::PrepPlantApplies});
}

// Useful-life class of a life in whole years, or -1 for none.
int lifeClass(std::int32_t years) {
  // Example: 4 years gives class 1, 15 gives class 4, 0 or 31 give -1, which CalculateEquipment
  // leaves out of the by-life capital.
  if (years < 1 || years > 30) return -1;
  if (years <= 3) return 0;
  if (years <= 5) return 1;
  if (years <= 7) return 2;
  if (years <= 10) return 3;
  if (years <= 20) return 4;
  return 5;
}

}  // namespace

// --- initialisation and sections ----------------------------------------------------------------

std::uint8_t TMineModelCalculation::sectionClassOf(int firstSectionType) {
  // Class 1 computes two sections and class 2 three, because calculatedSections is SectionClass +
  // 1; every other first type computes one.
  return firstSectionType == Longwall ? 1 : (firstSectionType == TSDragline ? 2 : 0);
}

int TMineModelCalculation::calculatedSections() const { return SectionClass + 1; }

void TMineModelCalculation::InitializeCalculation() {
  // Every result table is zeroed, because later steps add into several of them with += rather than
  // assigning.
  for (auto& row : SectionInputs) row.fill(0);
  for (auto& row : SectionTons) row.fill(0);
  for (auto& line : CostLines) line.fill(TCostCell{});
  for (PerSection* p :
       {&HourlyPayroll, &SalariedPayroll, &OverheadSalaries, &AnnualRepairMaint, &AnnualFuelLube,
        &AnnualHourlyDepreciation, &AnnualStraightLineDepreciation, &TotalEquipmentCost,
        &TangibleEquipmentCost, &DevelopmentAmortization, &RealPropertyEquipmentCost})
    p->fill(0);
  MechanicCount.fill(0);
  CompanyCarCount.fill(0);
  for (auto& row : CapitalByLife) row.fill(0);
  for (auto& row : TangibleCapitalByLife) row.fill(0);

  // The per-section line and group counts read in the loop below are used after this call.
  CountModelRecords();

  ClearHourlyLine();
  ClearSalariedLine();
  ClearEquipmentLines();

  const int sections = calculatedSections();
  int equipmentRows = 0, salariedLines = 0, hourlyLines = 0, hourlyRows = 0;
  for (int i = 0; i < sections; ++i) {
    // Each equipment group adds two total rows after its lines, daily and annual: 5 lines in 2
    // groups need 5 + 4 = 9 rows.
    equipmentRows = std::max(equipmentRows, EquipLineCount[i] + 2 * EquipGroupCount[i]);
    salariedLines = std::max(salariedLines, SalariedLineCount[i]);
    hourlyLines = std::max(hourlyLines, HourlyLineCount[i]);
    hourlyRows = std::max(hourlyRows, HourlyLineCount[i] + HourlyGroupCount[i]);
  }

  // Each early return leaves CalcReady unset and the matrices not yet reached at their earlier
  // size.
  if (equipmentRows == 0) {
    AddError(QString::fromLatin1(kMM16));
    return;
  }
  EquipmentOperatingLines = TLineMatrix<TEquipmentOperatingLine>(equipmentRows, sections);
  EquipmentCapitalLines = TLineMatrix<TEquipmentCapitalLine>(equipmentRows, sections);

  if (salariedLines == 0) {
    AddError(QString::fromLatin1(kMM18));
    return;
  }
  SalariedLines = TLineMatrix<TSalariedLine>(3 * salariedLines, sections);

  // Each hourly group adds one total row; the matrix takes the larger of three rows per line and
  // lines plus groups: 4 lines in 2 groups give max(12, 6) = 12.
  HourlyLines = TLineMatrix<THourlyLine>(std::max(3 * hourlyLines, hourlyRows), sections);
  if (hourlyLines == 0) {
    AddError(QString::fromLatin1(kMM19));
    return;
  }

  // These totals are reset here because CalculateEquipment adds to them across all sections of the
  // run.
  TotalTangibleCapital = 0;
  TotalRealPropertyCapital = 0;
  CalcReady = true;
}

bool TMineModelCalculation::computeSection(int s) {
  // at() throws std::out_of_range when the run read fewer sections than s + 1.
  const TMineSectionInputs& section = in_.Sections.at(static_cast<size_t>(s));
  const auto& a = section.Assumptions;
  auto& si = SectionInputs;
  // The type must be set before the strip ratio, tons and tax helpers below, which all read
  // sectionType_.
  sectionType_ = section.MineTypeID;

  for (int row = 0; row < SI::Count; ++row)
    if (!computedRow(row)) si[row][s] = a[row];
  // Example: 60 inches of coal, 6 of parting and 4 of dilution give a total thickness of 70.
  si[SI::TotalThickness][s] =
      static_cast<double>(ext(si[SI::AveInSeamC][s]) + si[SI::AveInSeamP][s] + si[SI::OutSeamD][s]);
  // The stored ratio is passed in so that types without overburden keep it unchanged.
  si[SI::StripRatio][s] =
      UpdateStripRatio(a[SI::StripRatio], si[SI::PSpreadShift][s], si[SI::OSpreadShift][s]);
  si[SI::RoyaltyPerTon][s] = GetRoyaltyPerTon();
  si[SI::SMCRAFeePerTon][s] = GetSMCRAFeePerTon();

  // This sets PrepPlantApplies and UseCalculatorCost, which prepPlantCostPerTon reads further
  // down.
  choosePrepPlantSource(s);

  // The salaried step must run first: it fills OverheadSalaries, which the overhead row copies
  // below.
  CalculateSalariedPayroll(s);
  CalculateHourlyPayroll(s);
  CalculateEquipment(s);

  // Overhead is a mine cost: with several sections each carries the average, so the combined
  // column (their sum) is the whole overhead.
  si[SI::OverheadCost][s] = OverheadSalaries[s];
  // With several sections, the last one averages the overhead over all of them: 300 and 100 become
  // 200 each, whose sum is still 400.
  const bool lastOfSeveral = (SectionClass == 1 && s == 1) || (SectionClass == 2 && s == 2);
  if (lastOfSeveral) {
    const int n = s + 1;
    ext sum = 0;
    for (int i = 0; i < n; ++i) sum += si[SI::OverheadCost][i];
    for (int i = 0; i < n; ++i) si[SI::OverheadCost][i] = static_cast<double>(sum / n);
  }

  // The first section's preparation-plant choice holds for every section.
  si[SI::PrepPlantApplies][s] = si[SI::PrepPlantApplies][0];

  const THaulCostFigures& haul = in_.Haul;
  // Without haul figures the haul cost is 0 rather than an error.
  si[SI::HaulCost][s] = haul.Found ? haulCost(haul.Distance, haul.VarCost, haul.FixedCost) : 0.0;
  si[SI::WashRecovery][s] = CalculateWashRecovery(s);
  si[SI::PrepPlantCostPerTon][s] = prepPlantCostPerTon(s);

  // The tons must be in place before the checks below read the annual run-of-mine and washed tons.
  CalculateSectionTons(s);

  const double rom = AnnualROMTons(s);
  const double washed = AnnualWashedTons(s);
  // A single section fails on its own zero tons, checking washed tons first. With several sections
  // romTotal_ and washedTotal_ add up over the calls and are checked only at the last, so one
  // empty section is accepted when the others have tons.
  if (SectionClass == 0) {
    if (washed == 0) {
      AddError(QString::fromLatin1(kMM34));
      return false;
    }
    if (rom == 0) {
      AddError(QString::fromLatin1(kMM33));
      return false;
    }
  } else {
    romTotal_ += rom;
    washedTotal_ += washed;
    if (lastOfSeveral) {
      if (washedTotal_ == 0) {
        AddError(QString::fromLatin1(kMM34));
        return false;
      }
      if (romTotal_ == 0) {
        AddError(QString::fromLatin1(kMM33));
        return false;
      }
    }
  }

  // Example: an exploration cost of 50000 over 1000 run-of-mine tons gives 50000 / 1000 / 10 = 5;
  // no tons give 0.
  si[SI::ExplorationCostPerTon][s] =
      rom > 0 ? static_cast<double>(ext(si[SI::CISExploreResCost][s]) / rom / 10) : 0.0;
  return true;
}

// --- tons ---------------------------------------------------------------------------------------

double TMineModelCalculation::UpdateStripRatio(double storedRatio, double pSpreadShift,
                                               double oSpreadShift) {
  // Overburden types replace the stored ratio by overburden over production per spread shift:
  // 12000 / 1000 = 12, or 0 when the production figure is 0.
  if (!Overburden.contains(sectionType_)) return storedRatio;
  return safeDiv(oSpreadShift, pSpreadShift);
}

namespace {

struct Weights {
  ext coal = 0, parting = 0, dilution = 0;
  ext total() const { return coal + parting + dilution; }
};

}  // namespace

// Tons per acre of one foot of coal, parting and dilution at the section's densities.
static Weights sectionWeights(const std::array<PerColumn, SI::Count>& si, int s) {
  // Inches are turned into feet and multiplied by density; dilution takes the parting density.
  // Example: 48 inches of coal at 1800 weigh 4 x 1800 = 7200.
  Weights w;
  w.coal = ext(si[SI::AveInSeamC][s]) / 12 * si[SI::CoalDensity][s];
  w.parting = ext(si[SI::AveInSeamP][s]) / 12 * si[SI::PartDensity][s];
  w.dilution = ext(si[SI::OutSeamD][s]) / 12 * si[SI::PartDensity][s];
  return w;
}

// Annual raw production of the section before the split by weight.
static ext baseTons(const std::array<PerColumn, SI::Count>& si, int s, int mineType) {
  // Days worked per year times spreads times shifts per day: 250 x 2 x 2 = 1000 production shifts.
  const ext days = ext(si[SI::DWYP][s]) * si[SI::NumSpreadsUints][s] * si[SI::ShiftsDayProduc][s];
  const ext ratio = si[SI::StripRatio][s];
  // These types divide the production per shift by the strip ratio, TruckShovel divides the
  // overburden per shift by it, and both give 0 for a zero ratio.
  if (TonsOverStripRatio.contains(mineType))
    return ratio == 0 ? 0 : ext(si[SI::PSpreadShift][s]) * days / ratio;
  if (mineType == TruckShovel) return ratio == 0 ? 0 : ext(si[SI::OSpreadShift][s]) * days / ratio;
  return ext(si[SI::PSpreadShift][s]) * days;
}

double TMineModelCalculation::CalculateCoalTons(int s) const {
  const Weights w = sectionWeights(SectionInputs, s);
  // A zero weight or zero production per shift gives 0 instead of a division by zero.
  if (w.total() == 0 || SectionInputs[SI::PSpreadShift][s] == 0) return 0;
  // 1 - (parting + dilution) / total is the coal's share by weight: weights 7200, 600 and 200 give
  // 0.9, so base tons of 100000 yield 90000.
  return static_cast<double>((1 - (w.parting + w.dilution) / w.total()) *
                             baseTons(SectionInputs, s, sectionType_));
}

double TMineModelCalculation::CalculatePartingTons(int s) const {
  const Weights w = sectionWeights(SectionInputs, s);
  if (w.total() == 0 || SectionInputs[SI::PSpreadShift][s] == 0) return 0;
  return static_cast<double>((1 - (w.coal + w.dilution) / w.total()) *
                             baseTons(SectionInputs, s, sectionType_));
}

double TMineModelCalculation::CalculateDilutionTons(int s) const {
  const Weights w = sectionWeights(SectionInputs, s);
  if (w.total() == 0 || SectionInputs[SI::PSpreadShift][s] == 0) return 0;
  return static_cast<double>((1 - (w.coal + w.parting) / w.total()) *
                             baseTons(SectionInputs, s, sectionType_));
}

void TMineModelCalculation::CalculateSectionTons(int s) {
  auto& t = SectionTons;
  const auto& si = SectionInputs;
  t[ST::Coal][s] = CalculateCoalTons(s);
  t[ST::Parting][s] = CalculatePartingTons(s);
  t[ST::Dilution][s] = CalculateDilutionTons(s);
  t[ST::RunOfMineTotal][s] =
      static_cast<double>(ext(t[ST::Coal][s]) + t[ST::Parting][s] + t[ST::Dilution][s]);
  // Without coal tons every washed figure is 0, even when parting or dilution has tons.
  if (t[ST::Coal][s] != 0) {
    t[ST::WashedCoal][s] =
        static_cast<double>(ext(t[ST::Coal][s]) * si[SI::CoalRecoverWash][s] / 100);
    // Dilution washes like parting.
    t[ST::WashedParting][s] =
        static_cast<double>(ext(t[ST::Parting][s]) * si[SI::PartingRecoverWash][s] / 100);
    t[ST::WashedDilution][s] =
        static_cast<double>(ext(t[ST::Dilution][s]) * si[SI::PartingRecoverWash][s] / 100);
  } else {
    t[ST::WashedCoal][s] = t[ST::WashedParting][s] = t[ST::WashedDilution][s] = 0;
  }
  t[ST::WashedTotal][s] = static_cast<double>(ext(t[ST::WashedCoal][s]) + t[ST::WashedParting][s] +
                                              t[ST::WashedDilution][s]);
  // The annual rows repeat the totals just computed.
  t[ST::AnnualROMTons][s] = t[ST::RunOfMineTotal][s];
  t[ST::AnnualWashedTons][s] = t[ST::WashedTotal][s];
}

double TMineModelCalculation::CalculateWashRecovery(int s) const {
  const auto& si = SectionInputs;
  // Recovery weighted by weight: coal 100 at 90% and the rest 50 at 20% give (9000 + 1000) / 150 =
  // 66.67; no weight gives 0.
  const ext coal = ext(si[SI::AveInSeamC][s]) * si[SI::CoalDensity][s];
  const ext rest = (ext(si[SI::AveInSeamP][s]) + si[SI::OutSeamD][s]) * si[SI::PartDensity][s];
  return safeDiv(coal * si[SI::CoalRecoverWash][s] + rest * si[SI::PartingRecoverWash][s],
                 coal + rest);
}

// Sections beyond kSectionCount are ignored, whatever count is passed.
void TMineModelCalculation::SumSectionTons(int sections) {
  for (auto& row : SectionTons) {
    ext sum = 0;
    for (int i = 0; i < sections && i < kSectionCount; ++i) sum += row[i];
    row[kMineColumn] = static_cast<double>(sum);
  }
}

double TMineModelCalculation::GetExplosiveQuantity(int s) const {
  const auto& si = SectionInputs;
  const ext days = ext(si[SI::DWYP][s]) * si[SI::NumSpreadsUints][s] * si[SI::ShiftsDayProduc][s];
  // Overburden types measure explosives by overburden per shift, the others by production per
  // shift, over the same shifts per year.
  if (Overburden.contains(sectionType_)) return static_cast<double>(si[SI::OSpreadShift][s] * days);
  return static_cast<double>(si[SI::PSpreadShift][s] * days);
}

// --- crews --------------------------------------------------------------------------------------

void TMineModelCalculation::ClearHourlyLine() { HourlyLineBuffer = THourlyLine{}; }
void TMineModelCalculation::ClearSalariedLine() { SalariedLineBuffer = TSalariedLine{}; }
void TMineModelCalculation::ClearEquipmentLines() {
  EquipmentOperatingBuffer = TEquipmentOperatingLine{};
  EquipmentCapitalBuffer = TEquipmentCapitalLine{};
}

void TMineModelCalculation::CalculateSalariedPayroll(int s) {
  ext payroll = 0, overhead = 0;
  CompanyCarCount[s] = 0;
  int row = -1;
  for (const TSalariedGroupInput& group : in_.Sections.at(static_cast<size_t>(s)).SalariedGroups) {
    for (const TSalariedMemberInput& member : group.Members) {
      // The row counter runs across all groups, so every member of the section has its own row in
      // the section's column.
      ++row;
      TSalariedLine& b = SalariedLineBuffer;
      b = member.Line;
      b.GroupName = group.Name;
      const double hours = member.SHoursWorked;
      SectionManHours[s][MH::Salaried] += hours;
      SalariedManHours += hours;
      // Salaries of overhead groups go to OverheadSalaries, which becomes the Overhead cost line,
      // rather than into payroll.
      if (group.Overhead)
        overhead += b.TSalaryYear;
      else
        payroll += b.TSalaryYear;
      // One company car is counted for each member on each of the four shifts.
      if (member.AutoRental) CompanyCarCount[s] += b.Shift1 + b.Shift2 + b.Shift3 + b.Shift4;
      SalariedLines.Store(row, s, b);
    }
  }
  SalariedPayroll[s] = static_cast<double>(payroll);
  OverheadSalaries[s] = static_cast<double>(overhead);
}

void TMineModelCalculation::CalculateHourlyPayroll(int s) {
  const TMineSectionInputs& section = in_.Sections.at(static_cast<size_t>(s));
  MechanicCount[s] = 0;
  ext payroll = 0;
  ClearHourlyLine();
  int row = -1;
  // Overtime factors of the shifts; the fourth shift takes the first shift's.
  const ext f1 = 1 + ext(section.Assumptions[SI::FHP]) / 100;
  const ext f2 = 1 + ext(section.Assumptions[SI::FHP2nd]) / 100;
  const ext f3 = 1 + ext(section.Assumptions[SI::FHP3rd]) / 100;
  // Production days for the production section, auxiliary days for the others.
  const ext days = s == 0 ? SectionInputs[SI::DWYP][s] : SectionInputs[SI::DWYA][s];
  for (const THourlyGroupInput& group : section.HourlyGroups) {
    ext g[4] = {0, 0, 0, 0};
    for (const THourlyMemberInput& member : group.Members) {
      ++row;
      THourlyLine& b = HourlyLineBuffer;
      b = member.Line;
      b.GroupName = group.Name;
      const std::int32_t shifts[4] = {b.Shift1, b.Shift2, b.Shift3, b.Shift4};
      const double rates[4] = {b.AdShift1, b.AdShift2, b.AdShift3, b.AdShift4};
      // Daily pay of each shift is hours x members x rate: 8 x 3 x 20 = 480.
      for (int k = 0; k < 4; ++k) g[k] += ext(b.HoursPerShift) * shifts[k] * rates[k];
      if (member.Mechanic) MechanicCount[s] += b.Shift1 + b.Shift2 + b.Shift3 + b.Shift4;
      const double hours = member.HoursWorked;
      if (group.Production) {
        SectionManHours[s][MH::Production] += hours;
        ProductionManHours += hours;
      } else {
        SectionManHours[s][MH::Auxiliary] += hours;
        AuxiliaryManHours += hours;
      }
      HourlyLines.Store(row, s, b);
    }
    const ext dailyPay = g[0] + g[1] + g[2] + g[3];
    // The fourth shift takes the first shift's factor. Example: 480 on the first shift at a 50
    // percent premium gives 720 a day, and 250 days give 180000.
    const ext withOvertime = f1 * g[0] + f2 * g[1] + f3 * g[2] + f1 * g[3];
    payroll += days * withOvertime;

    // Each group's total line goes in the row after its last member.
    ClearHourlyLine();
    THourlyLine& total = HourlyLineBuffer;
    total.GroupName = kTotalLine;
    total.Rate = static_cast<double>(withOvertime);
    total.AdShift1 = static_cast<double>(g[0]);
    total.AdShift2 = static_cast<double>(g[1]);
    total.AdShift3 = static_cast<double>(g[2]);
    total.AdShift4 = static_cast<double>(g[3]);
    total.PayrollDay = static_cast<double>(dailyPay);
    ++row;
    HourlyLines.Store(row, s, total);
  }
  HourlyPayroll[s] = static_cast<double>(payroll);
}

void TMineModelCalculation::SetTonsPerManHour() {
  try {
    const auto factor = [this](int s) {
      // Each section's man-hours are scaled by its DWWP times its first-shift overtime factor.
      return ext(SectionInputs[SI::DWWP][s]) * (1 + ext(SectionInputs[SI::FHP][s]) / 100);
    };
    if (SectionClass == 0) {
      const ext f = factor(0);
      ProductionManHours = static_cast<double>(ProductionManHours * f);
      AuxiliaryManHours = static_cast<double>(AuxiliaryManHours * f);
      SalariedManHours = static_cast<double>(SalariedManHours * f);
    } else {
      ext totals[MH::Count] = {0, 0, 0};
      for (int s = 0; s < calculatedSections(); ++s) {
        const ext f = factor(s);
        for (int k = 0; k < MH::Count; ++k) {
          SectionManHours[s][k] = static_cast<double>(SectionManHours[s][k] * f);
          totals[k] += SectionManHours[s][k];
        }
      }
      ProductionManHours = static_cast<double>(totals[MH::Production]);
      AuxiliaryManHours = static_cast<double>(totals[MH::Auxiliary]);
      SalariedManHours = static_cast<double>(totals[MH::Salaried]);
    }
  } catch (const std::exception&) {
    // Any standard exception during the scaling is logged and the computation goes on with the
    // hours as they stand.
    AddError(kManHourError);
  }
  const ext total = ext(ProductionManHours) + AuxiliaryManHours + SalariedManHours;
  // With several sections the mine column's tons are used: 500000 tons over 100000 hours give 5;
  // zero hours give 0.
  TonsPerManHour = safeDiv(AnnualROMTons(MultiSection ? kMineColumn : 0), total);
}

// --- equipment ----------------------------------------------------------------------------------

void TMineModelCalculation::CalculateEquipment(int s) {
  ext repair = 0, fuel = 0, hourlyDep = 0, straightLine = 0, capital = 0, amortization = 0;
  ext tangible = 0, realProperty = 0;
  ClearEquipmentLines();
  int operatingRow = -1, capitalRow = -1;
  // Daily costs are annualised with the production days for every group.
  const ext days = SectionInputs[SI::DWYP][s];
  for (const TEquipmentGroupInput& group :
       in_.Sections.at(static_cast<size_t>(s)).EquipmentGroups) {
    ext rm = 0, fl = 0, dep = 0, sl = 0, cap = 0, am = 0;
    for (const TEquipmentLineInput& line : group.Lines) {
      ++operatingRow;
      ++capitalRow;
      TEquipmentOperatingLine& op = EquipmentOperatingBuffer;
      op = line.Operating;
      op.GroupName = group.Name;
      rm += op.TRMDay;
      fl += op.TFLDay;
      dep += op.TDepDay;

      TEquipmentCapitalLine& cl = EquipmentCapitalBuffer;
      cl = line.Capital;
      cl.GroupName = group.Name;

      const QString& propType = line.PropType;
      // The useful life is rounded to whole years before it is classed.
      const int life = lifeClass(roundHalfEvenInt32(cl.UseLife));
      const bool tangibleType = propType == QLatin1String("Tang");
      // Only "Tang" and "None" property with a life of 1 to 30 years enters the capital by life;
      // tangible property also enters the tangible table.
      if ((tangibleType || propType == QLatin1String("None")) && life >= 0) {
        CapitalByLife[life][s] += cl.TotalEquipCost;
        if (tangibleType) TangibleCapitalByLife[life][s] += cl.TotalEquipCost;
      }
      // The MineLifeCapital row holds the section's running real-property total after each such
      // line.
      if (propType == QLatin1String("Real")) {
        // Real property is depreciated over the mine life, not by class.
        cl.RealProp = QStringLiteral("Yes");
        realProperty += cl.TotalEquipCost;
        TotalRealPropertyCapital += cl.TotalEquipCost;
        RealPropertyEquipmentCost[s] = static_cast<double>(realProperty);
        CapitalByLife[MineLifeCapital][s] = RealPropertyEquipmentCost[s];
      } else {
        cl.RealProp = QStringLiteral("No");
        if (tangibleType) {
          tangible += cl.TotalEquipCost;
          TotalTangibleCapital += cl.TotalEquipCost;
          TangibleEquipmentCost[s] = static_cast<double>(tangible);
        }
      }
      // Straight-line depreciation, capital and amortization are summed for every property type,
      // real property included.
      sl += cl.AStrLineDep;
      cap += cl.TotalEquipCost;
      am += cl.DevelAmort;

      EquipmentOperatingLines.Store(operatingRow, s, op);
      EquipmentCapitalLines.Store(capitalRow, s, cl);
    }

    // The group's daily totals, then its annual totals.
    ClearEquipmentLines();
    EquipmentOperatingBuffer.GroupName = kTotalLine;
    EquipmentCapitalBuffer.GroupName = kTotalLine;
    EquipmentOperatingBuffer.TRMDay = static_cast<double>(rm);
    EquipmentOperatingBuffer.TFLDay = static_cast<double>(fl);
    EquipmentOperatingBuffer.TDepDay = static_cast<double>(dep);
    EquipmentCapitalBuffer.AStrLineDep = static_cast<double>(sl);
    EquipmentCapitalBuffer.TotalEquipCost = static_cast<double>(cap);
    EquipmentCapitalBuffer.DevelAmort = static_cast<double>(am);
    EquipmentOperatingLines.Store(++operatingRow, s, EquipmentOperatingBuffer);
    EquipmentCapitalLines.Store(++capitalRow, s, EquipmentCapitalBuffer);

    // Annual costs are the production days times the group's daily sums.
    repair += days * rm;
    fuel += days * fl;
    hourlyDep += days * dep;
    straightLine += sl;
    capital += cap;
    amortization += am;

    ClearEquipmentLines();
    EquipmentOperatingBuffer.GroupName = kTotalLine;
    EquipmentOperatingBuffer.TRMDay = static_cast<double>(days * rm);
    EquipmentOperatingBuffer.TFLDay = static_cast<double>(days * fl);
    EquipmentOperatingBuffer.TDepDay = static_cast<double>(days * dep);
    EquipmentOperatingLines.Store(++operatingRow, s, EquipmentOperatingBuffer);
  }
  AnnualRepairMaint[s] = static_cast<double>(repair);
  AnnualFuelLube[s] = static_cast<double>(fuel);
  AnnualHourlyDepreciation[s] = static_cast<double>(hourlyDep);
  AnnualStraightLineDepreciation[s] = static_cast<double>(straightLine);
  TotalEquipmentCost[s] = static_cast<double>(capital);
  DevelopmentAmortization[s] = static_cast<double>(amortization);
  TangibleEquipmentCost[s] = static_cast<double>(tangible);
  RealPropertyEquipmentCost[s] = static_cast<double>(realProperty);
}

// --- preparation plant --------------------------------------------------------------------------

bool TMineModelCalculation::usesCalculatorCost(const TMineSectionInputs& section) const {
  // The calculator's cost applies only when the run enables the calculator and the section uses
  // the plant.
  return in_.PrepPlantCalculator && section.UsePrepPlant;
}

void TMineModelCalculation::choosePrepPlantSource(int s) {
  const TMineSectionInputs& section = in_.Sections.at(static_cast<size_t>(s));
  UseCalculatorCost = false;
  // 1 means the plant cost applies (user or calculator); 0 means the default cost per clean ton is
  // used.
  double applies = section.AllowUserPrepPlantCost ? 1.0 : 0.0;
  if (usesCalculatorCost(section)) {
    applies = 1.0;
    UseCalculatorCost = true;
  }
  SectionInputs[SI::PrepPlantApplies][s] = applies;
}

double TMineModelCalculation::defaultPrepPlantCost() const {
  // Typed with '.' as the decimal separator, whatever the user's locale.
  const QString& typed = in_.DefaultPrepPlantCostText;
  bool ok = false;
  const double value = typed.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) throw DefaultPrepPlantCostError(typed);
  return value;
}

double TMineModelCalculation::prepPlantCostPerTon(int s) {
  const auto& si = SectionInputs;
  if (si[SI::PrepPlantApplies][s] == 1.0) {
    // Later sections take section 0's cost, so section 0 must be computed first.
    if (s > 0) return si[SI::PrepPlantCostPerTon][0];
    return UseCalculatorCost ? CalculatePrepPlantCost() : in_.Sections.at(0).CISPrepPlantCost;
  }
  // The default cost per ton of clean coal, carried by the raw tons: default x 100 / recovery.
  const ext q = ext(si[SI::CoalRecoverWash][s]) * si[SI::PSpreadShift][s] / 100;
  if (q == 0) return 0;
  return static_cast<double>(defaultPrepPlantCost() * ext(si[SI::PSpreadShift][s]) / q);
}

double TMineModelCalculation::CalculatePrepPlantCost() {
  const TPrepPlantFigures& p = in_.PrepPlant;
  if (!p.Found) {
    AddError(kPrepPlantMissing);
    return 0;
  }
  // The price index is given in percent and is used as a fraction.
  const ext x = ext(p.SurfaceFacilitiesPpi) / 100;
  const ext iipe = p.IIPE, cmp = p.CMP, hccp = p.HCCPTons, doh = p.DOH, aod = p.AOD,
            eippi = p.EIPPI, ale = p.ALE, airbm = p.AIRBM, spmoe = p.SPMOE, hoandmc = p.HOandMC;
  const ext operatingHours = aod * doh;
  // Cost-indexed investment, working capital, then the annualised parts per operating hour;
  // a part whose divisor is 0 drops out and the others still count.
  const ext i = iipe + iipe * x;
  const ext w = cmp * hccp * doh * aod / 4;
  const ext a =
      (ale == 0 || operatingHours == 0) ? 0 : i * (1 + eippi / 100) / ale / operatingHours;
  const ext b = hoandmc + hoandmc * x;
  const ext c = operatingHours == 0 ? 0 : (i / 2 + w) * airbm / 100 / operatingHours;
  const ext d = operatingHours == 0 ? 0 : spmoe / operatingHours;
  // The hourly parts are spread over the clean tons per hour; zero tons give 0.
  return safeDiv(a + b + c + d, hccp);
}

// --- cost statement -----------------------------------------------------------------------------

double TMineModelCalculation::perRom(int s, ext annual) const {
  return safeDiv(annual, AnnualROMTons(s));
}

double TMineModelCalculation::perWashed(int s, ext annual) const {
  return safeDiv(annual, AnnualWashedTons(s));
}

// Values computed in long double are narrowed to double only when stored.
void TMineModelCalculation::setCell(int line, int s, const char* name, ext annual, ext perTon) {
  TCostCell& c = CostLines[line][s];
  c.Name = QString::fromLatin1(name);
  c.Annual = static_cast<double>(annual);
  c.PerTon = static_cast<double>(perTon);
}

void TMineModelCalculation::CalculateDirectCosts(int s) {
  const auto& si = SectionInputs;
  const auto L = [&](int line) -> ext { return CostLines[line][s].Annual; };
  const auto cell = [&](int line, const char* name, ext annual) {
    setCell(line, s, name, annual, perRom(s, annual));
  };
  cell(1, "Payroll", ext(SalariedPayroll[s]) + HourlyPayroll[s]);
  // Example: a payroll of 1000000 at a burden rate of 30 gives 300000.
  cell(2, "Burden", L(1) * si[SI::BurdenRate][s] / 100);
  cell(3, "Fuel and Lubes", AnnualFuelLube[s]);
  // Overburden types pay the overburden rate on overburden and also the coal rate on the coal
  // tons; other types pay the coal rate on production.
  const ext explosives = Overburden.contains(sectionType_)
                             ? ext(GetExplosiveQuantity(s)) * si[SI::CISExplosivesOver][s] +
                                   ext(SectionTons[ST::Coal][s]) * si[SI::CISExplosives][s]
                             : ext(GetExplosiveQuantity(s)) * si[SI::CISExplosives][s];
  cell(4, "Explosives", explosives);  // not a schema name
  cell(5, "Operating Supplies",
       ext(si[SI::DWYA][s]) * si[SI::NumSpreadsUints][s] * si[SI::ShiftsDayProduc][s] *
           si[SI::CISOpSupplies][s]);
  cell(6, "Repair Parts/Maintenance Supply", AnnualRepairMaint[s]);
  cell(7, "Utilities", ext(si[SI::CISGenUtilMonth][s]) * 12);
  cell(8, "All Rentals",
       ext(si[SI::NumSpreadsUints][s]) * si[SI::CISEquipRentSY][s] * 12 +
           ext(CompanyCarCount[s]) * 12 * si[SI::CISAutoRent][s] +
           ext(MechanicCount[s]) * 12 * si[SI::CISTruckRent][s]);
  cell(9, "Professional Service", ext(si[SI::CISProfessService][s]) * AnnualROMTons(s));
  cell(10, "Reclamation Provision", ext(si[SI::ReclamationPro][s]) * AnnualROMTons(s));
  cell(11, "General Expenses",
       ext(si[SI::DWYP][s]) * si[SI::NumSpreadsUints][s] * si[SI::ShiftsDayProduc][s] *
           si[SI::CISGenExpenseSpread][s]);
  cell(12, "Hoisting Cost",
       ext(si[SI::DWYP][s]) * si[SI::ShiftsDayProduc][s] * si[SI::CISHoistCostHour][s]);
  ext direct = 0;
  for (int line = 1; line <= 12; ++line) direct += L(line);
  cell(13, "Direct Cost, Raw", direct);
  CalculateIndirectCosts(s);
}

void TMineModelCalculation::CalculateIndirectCosts(int s) {
  const auto& si = SectionInputs;
  const auto L = [&](int line) -> ext { return CostLines[line][s].Annual; };
  const auto cell = [&](int line, const char* name, ext annual) {
    setCell(line, s, name, annual, perRom(s, annual));
  };
  cell(14, "Depreciation", AnnualStraightLineDepreciation[s]);
  // A washed area pays acquisition on its clean tons.
  const double acquisitionTons = Washed ? AnnualWashedTons(s) : AnnualROMTons(s);
  const ext acquisition = ext(si[SI::ExplorationCostPerTon][s]) * acquisitionTons;
  setCell(15, s, "Aquisiton/Depletion", acquisition, safeDiv(acquisition, acquisitionTons));
  cell(16, "Amortization", DevelopmentAmortization[s]);
  cell(17, "Overhead", si[SI::OverheadCost][s]);
  // The insurance rate is a percent of the whole equipment cost.
  cell(18, "Propery Insurance", ext(si[SI::CISPropInsurance][s]) * TotalEquipmentCost[s] / 100);
  // Purchases are fuel, explosives, supplies, repair parts, rentals and general expenses; the
  // county sales tax in CalculateOtherTax uses the same set.
  const ext purchases = L(3) + L(4) + L(5) + L(6) + L(8) + L(11);
  cell(19, "State Sales Tax", ext(in_.Tax.StateSales) * purchases / 100);
  // Two percent-like factors, hence 10000: 2 x 50 / 10000 x 1000000 gives 10000.
  cell(20, "Real Property Tax",
       ext(in_.Tax.PropRealPer100) * in_.Tax.PropReal / 10000 * RealPropertyEquipmentCost[s]);
  cell(21, "Tangible Property Tax",
       ext(in_.Tax.PropTan) * in_.Tax.TangValueRate / 10000 * TangibleEquipmentCost[s]);
  ext indirect = 0;
  for (int line = 14; line <= 21; ++line) indirect += L(line);
  cell(22, "Total Indirect Cost", indirect);
  CalculateOtherCosts(s);
}

void TMineModelCalculation::CalculateOtherCosts(int s) {
  const auto& si = SectionInputs;
  const auto L = [&](int line) -> ext { return CostLines[line][s].Annual; };
  const auto P = [&](int line) -> ext { return CostLines[line][s].PerTon; };
  const double rom = AnnualROMTons(s);
  setCell(23, s, "Wash Plant Cost, Washed", ext(si[SI::PrepPlantCostPerTon][s]) * rom,
          perRom(s, ext(si[SI::PrepPlantCostPerTon][s]) * rom));
  setCell(24, s, "Loadout Cost, Sold", ext(si[SI::CISRailLoadOutCost][s]) * rom,
          perRom(s, ext(si[SI::CISRailLoadOutCost][s]) * rom));
  // The per-ton figure is the sum of the three lines' per-ton figures, all per run-of-mine ton.
  setCell(25, s, "D & I in Car, Raw", L(22) + L(13) + L(24), P(22) + P(13) + P(24));
  // Delivered cost with washing, per washed ton.
  setCell(26, s, "D & I in Car, Washed", L(25) + L(23), perWashed(s, L(25) + L(23)));
  setCell(27, s, "Coal Haulage Cost, Raw", ext(si[SI::HaulCost][s]) * rom,
          perRom(s, ext(si[SI::HaulCost][s]) * rom));
  CalculateTaxes(s);
}

void TMineModelCalculation::CalculateTaxes(int s) {
  const auto& si = SectionInputs;
  const auto L = [&](int line) -> ext { return CostLines[line][s].Annual; };
  const auto P = [&](int line) -> ext { return CostLines[line][s].PerTon; };
  const ext wt = AnnualWashedTons(s);
  // Tax lines are per washed ton, not per run-of-mine ton.
  const auto cell = [&](int line, const char* name, ext annual) {
    setCell(line, s, name, annual, perWashed(s, annual));
  };
  cell(28, "Private, State, Acquisition", ext(si[SI::RoyaltyPerTon][s]) * wt);
  cell(29, "Royalty Federal Lands", ext(GetFederalRoyaltyPerTon()) * wt);
  // The tons are counted in thousands before the rates are applied.
  cell(30, "State Mineral Tax",
       ext(in_.Tax.StateMineral) * (wt / 1000) / 100 * in_.Tax.ValueIn2Years * in_.Tax.PropReal);
  cell(31, "Black Lung Tax", CalculateBlackLungTax(static_cast<double>(wt)));
  // No washed tons give 0 directly.
  cell(32, "Servance Tax", wt == 0 ? 0 : ext(in_.Tax.StateServance) / 100 * in_.Tax.MarketTon * wt);
  cell(33, "Other Tax", CalculateOtherTax(s));
  cell(34, "SMRCA Tax", ext(GetSMCRATaxPerTon()) * wt);
  ext taxes = 0;
  for (int line = 28; line <= 34; ++line) taxes += L(line);
  cell(35, "Total Tax", taxes);
  // The per-ton figure adds the three lines' own per-ton figures rather than dividing the annual
  // sum.
  setCell(36, s, "Cost in Car, Raw", L(35) + L(25) + L(27), P(35) + P(25) + P(27));
  cell(37, "Cost in Car, Washed", L(36) + L(23));
}

// --- tax-table helpers --------------------------------------------------------------------------

double TMineModelCalculation::GetRoyaltyPerTon() const {
  const int t = sectionType_;
  const ext market = in_.Tax.MarketTon;
  // State and lease rates in percent of the market price, plus the acquisition per ton: 5 and 3 at
  // a price of 40 give 3.2 plus acquisition.
  if (Underground.contains(t))
    return static_cast<double>((ext(in_.Tax.StateRoyalU) + in_.Tax.RoyalU24) / 100 * market +
                               in_.Tax.Acquistion);
  if (Surface.contains(t))
    return static_cast<double>((ext(in_.Tax.StateRoyalS) + in_.Tax.RoyalS36) / 100 * market +
                               in_.Tax.Acquistion);
  // A type that is neither underground nor surface pays no royalty or fee.
  return 0;
}

double TMineModelCalculation::GetSMCRAFeePerTon() const {
  const int t = sectionType_;
  if (Underground.contains(t)) return in_.Tax.SMCRAU;
  if (Surface.contains(t)) return in_.Tax.SMCRAS;
  return 0;
}

double TMineModelCalculation::GetFederalRoyaltyPerTon() const {
  // Unlike GetRoyaltyPerTon, every non-surface type, including types that are neither, takes the
  // underground rate.
  const double rate = Surface.contains(sectionType_) ? in_.Tax.FedRoyalS : in_.Tax.FedRoyalU;
  return static_cast<double>(ext(rate) / 100 * in_.Tax.MarketTon);
}

double TMineModelCalculation::CalculateBlackLungTax(double tons) const {
  const bool surface = Surface.contains(sectionType_);
  const ext rate = surface ? in_.Tax.BlackLungS : in_.Tax.BlackLungU;
  const ext cap = surface ? in_.Tax.MaxBlackLungS : in_.Tax.MaxBlackLungU;
  const ext byPrice = ext(tons) * in_.Tax.MarketTon * rate / 100;
  // The tax is the smaller of the price-based amount and the cap per ton: 100000 tons at 40 and
  // 4.4 percent give 176000, capped at 1.10 x 100000 = 110000.
  return static_cast<double>(std::min(byPrice, cap * tons));
}

double TMineModelCalculation::CalculateOtherTax(int s) const {
  const auto L = [&](int line) -> ext { return CostLines[line][s].Annual; };
  const ext purchases = L(3) + L(4) + L(5) + L(6) + L(8) + L(11);
  // Ad valorem percent plus a flat rate per washed ton's market value, plus county sales tax on
  // the purchases.
  return static_cast<double>(ext(in_.Tax.MarketTon) * AnnualWashedTons(s) *
                                 (ext(in_.Tax.StateAdVel) / 100 + in_.Tax.StateFlat) +
                             ext(in_.Tax.CountySales) / 100 * purchases);
}

double TMineModelCalculation::GetSMCRATaxPerTon() const {
  return Surface.contains(sectionType_) ? in_.Tax.SMCRAS : in_.Tax.SMCRAU;
}

// --- the combined mine --------------------------------------------------------------------------

void TMineModelCalculation::CombineSections(int lastSection) {
  auto& si = SectionInputs;
  // Tons are summed first because every share below divides by the mine column's run-of-mine tons.
  SumSectionTons(lastSection + 1);
  const ext cr = AnnualROMTons(kMineColumn);
  // Example: sections with 300 and 100 tons have shares 0.75 and 0.25; no mine tons give 0.
  const auto share = [&](int i) -> ext { return cr == 0 ? 0 : ext(AnnualROMTons(i)) / cr; };

  // Tonnage-weighted averages of the recovery and the thicknesses; sums of the rest.
  for (int i = 0; i <= lastSection; ++i) {
    // The mine column starts from InitializeCalculation's zeros and is added to here, so this
    // combination runs once per run.
    for (int row = SI::MineableRR; row <= SI::TotalThickness; ++row)
      si[row][kMineColumn] = static_cast<double>(si[row][kMineColumn] + si[row][i] * share(i));
    for (int row :
         {SI::PSpreadShift, SI::OSpreadShift, SI::NumSpreadsUints, SI::ShiftsDayProduc,
          SI::CISExplosives, SI::CISExplosivesOver, SI::CISOpSupplies, SI::CISEquipRentSY,
          SI::CISGenUtilMonth, SI::CISAutoRent, SI::CISTruckRent, SI::CISGenExpenseSpread})
      si[row][kMineColumn] += si[row][i];
  }
  // Mine-wide values are the first section's.
  for (int row :
       {SI::DWYP, SI::DWYA, SI::DWWP, SI::DWWA, SI::BurdenRate, SI::BurdenRateHourly,
        SI::CISPropInsurance, SI::CISProfessService, SI::RoyaltyPerTon, SI::SMCRAFeePerTon,
        SI::HaulCost, SI::CISRailLoadOutCost, SI::PrepPlantCostPerTon, SI::PartingRecoverWash,
        SI::CoalRecoverWash, SI::CISHoistCostHour, SI::CISExploreResCost})
    si[row][kMineColumn] = si[row][0];

  // The mine's strip ratio comes from the summed overburden and production of the first three
  // sections, 0 when there is no production.
  const ext overburden =
      ext(si[SI::OSpreadShift][0]) + si[SI::OSpreadShift][1] + si[SI::OSpreadShift][2];
  const ext coal = ext(si[SI::PSpreadShift][0]) + si[SI::PSpreadShift][1] + si[SI::PSpreadShift][2];
  si[SI::StripRatio][kMineColumn] = safeDiv(overburden, coal);

  // Exploration is a mine cost spread over all the sections' tons.
  si[SI::ExplorationCostPerTon][kMineColumn] =
      cr == 0 ? 0.0 : static_cast<double>(ext(si[SI::CISExploreResCost][0]) / cr / 10);
  for (int i = 0; i < kSectionCount; ++i)
    si[SI::ExplorationCostPerTon][i] = si[SI::ExplorationCostPerTon][kMineColumn];

  // Section 0's densities and overtime premiums are copied into every other column, the mine
  // column included.
  for (int row : {SI::CoalDensity, SI::PartDensity, SI::FHP, SI::FHP2nd, SI::FHP3rd})
    for (int c = 1; c < kColumnCount; ++c) si[row][c] = si[row][0];

  // Because computeSection gave each section the average overhead, their sum is the whole
  // overhead.
  si[SI::OverheadCost][kMineColumn] = static_cast<double>(
      ext(si[SI::OverheadCost][0]) + si[SI::OverheadCost][1] + si[SI::OverheadCost][2]);

  // These two rows are weighted by each section's share of the run-of-mine tons.
  for (int row : {SI::ReclamationPro, SI::WashRecovery}) {
    ext weighted = 0;
    for (int i = 0; i < kSectionCount; ++i) weighted += si[row][i] * share(i);
    si[row][kMineColumn] = static_cast<double>(weighted);
  }
}

namespace {

// The first three columns are the sections; the mine column is not included.
ext sumOfSections(const TCostLine& line) {
  return ext(line[0].Annual) + line[1].Annual + line[2].Annual;
}

}  // namespace

void TMineModelCalculation::CombineDirectCosts() {
  const ext cr = AnnualROMTons(kMineColumn);
  for (int line = 1; line <= 13; ++line) {
    const ext annual = sumOfSections(CostLines[line]);
    CostLines[line][kMineColumn].Annual = static_cast<double>(annual);
    // Per-ton figures of the mine column are recomputed from the summed annual figures, not summed
    // from the sections.
    CostLines[line][kMineColumn].PerTon = safeDiv(annual, cr);
  }
  CombineIndirectCosts();
}

void TMineModelCalculation::CombineIndirectCosts() {
  const ext cr = AnnualROMTons(kMineColumn);
  for (int line = 14; line <= 22; ++line) {
    const ext annual = sumOfSections(CostLines[line]);
    CostLines[line][kMineColumn].Annual = static_cast<double>(annual);
    CostLines[line][kMineColumn].PerTon = safeDiv(annual, cr);
  }
  // setCell named only the section columns, so the mine column's line gets its name here.
  CostLines[17][kMineColumn].Name = QStringLiteral("Overhead");
  CombineOtherCosts();
}

void TMineModelCalculation::CombineOtherCosts() {
  const ext cr = AnnualROMTons(kMineColumn);
  const ext cw = AnnualWashedTons(kMineColumn);
  auto& c = CostLines;
  for (int line = 23; line <= 27; ++line)
    c[line][kMineColumn].Annual = static_cast<double>(sumOfSections(c[line]));
  for (int line : {23, 24, 27})
    c[line][kMineColumn].PerTon = safeDiv(c[line][kMineColumn].Annual, cr);
  // As for each section, the line's per-ton figure is the sum of the three lines' per-ton figures.
  c[25][kMineColumn].PerTon = static_cast<double>(
      ext(c[22][kMineColumn].PerTon) + c[13][kMineColumn].PerTon + c[24][kMineColumn].PerTon);
  c[26][kMineColumn].PerTon = safeDiv(c[26][kMineColumn].Annual, cw);
  CombineTaxes();
}

void TMineModelCalculation::CombineTaxes() {
  const ext cw = AnnualWashedTons(kMineColumn);
  auto& c = CostLines;
  for (int line = 28; line <= 37; ++line)
    c[line][kMineColumn].Annual = static_cast<double>(sumOfSections(c[line]));
  for (int line = 28; line <= 37; ++line)
    if (line != 36) c[line][kMineColumn].PerTon = safeDiv(c[line][kMineColumn].Annual, cw);
  c[36][kMineColumn].PerTon = static_cast<double>(
      ext(c[35][kMineColumn].PerTon) + c[25][kMineColumn].PerTon + c[27][kMineColumn].PerTon);
}

void TMineModelCalculation::CopyCostSummary() {
  // A single section reports column 0; several report the combined mine column.
  const int column = SectionClass == 0 ? 0 : kMineColumn;
  DIInCarRaw = CostLines[25][column].Annual;
  DIInCarRawPerTon = CostLines[25][column].PerTon;
  DIInCarWashed = CostLines[26][column].Annual;
  DIInCarWashedPerTon = CostLines[26][column].PerTon;
  CostInCarRaw = CostLines[36][column].Annual;
  CostInCarRawPerTon = CostLines[36][column].PerTon;
  CostInCarWashed = CostLines[37][column].Annual;
  CostInCarWashedPerTon = CostLines[37][column].PerTon;
}

}  // namespace quarnel
