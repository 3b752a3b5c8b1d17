#include "engine/DCFCalculation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "data/AppState.h"
#include "data/CalcErrorList.h"
#include "data/Messages.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "engine/DCFReportLog.h"
#include "engine/FinancialHelpers.h"
#include "engine/MineModelCalculation.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// Yearly depreciation factors of the classes 3 to 30 years, as the program has always used
// them (users compare results with earlier runs): not exact fractions, and the 30-year class
// differs between full and partial years in its last digits.
constexpr double kFullYearFactor[6] = {0.33333333334, 0.2, 0.142857142, 0.1, 0.05, 0.0333333334};
constexpr double kPartialYearFactor[6] = {0.33333333334, 0.2,  0.142857142,
                                          0.1,           0.05, 0.03333333334};

// Yearly decrease of the tangible shares (classes 3, 5, 7, 10) and the floor below which a
// share starts again at 1.
constexpr long double kTangibleStep[4] = {0.3333333L, 0.2L, 0.142857143L, 0.1L};
constexpr long double kTangibleFloor[4] = {0.1L, 0.1L, 0.05L, 0.05L};

// Threshold search: first trial price and the steps of its five phases.
constexpr double kFirstTrialPrice = 12.0;
constexpr long double kSearchSteps[5] = {1.0L, 0.1L, 0.01L, 0.001L, 0.0001L};

const char kMaterial[4] = {'C', 'P', 'D', 'T'};
const char kUnitLetter[4] = {'L', 'C', 'S', 'T'};

// a / b, or 0 when b is 0 or the quotient is not a finite number.
double divOrZero(double a, double b) {
  if (b == 0) return 0;
  const double q = a / b;
  return std::isfinite(q) ? q : 0;
}

double nonNegative(double v) { return v < 0 ? 0 : v; }

// Coal, parting or dilution in place for run-of-mine tons at a mining recovery in percent.
double inPlace(double tons, double mineableRR) {
  return mineableRR != 0 ? tons / (mineableRR / 100) : 0;
}

bool isSurfaceRoyaltyType(int t) {
  return t == 1 || t == 2 || t == 3 || t == 4 || t == 7 || t == 9 || t == 10 || t == 11 || t == 12;
}
bool isUndergroundRoyaltyType(int t) { return t == 5 || t == 6 || t == 8; }
bool isExtraYearColumn(const QString& name) {
  return name == QLatin1String("Exploration") || name == QLatin1String("AcqCost") ||
         name == QLatin1String("AcqCostPreDev") || name == QLatin1String("DevelopCarried");
}

bool isSurfaceBlackLungType(int t) { return (t >= 1 && t <= 4) || t == 7 || (t >= 9 && t <= 12); }

QString dcfCal1Name(int material, int unit, const char* suffix) {
  const QString s = QString::fromLatin1(suffix);
  // Two names are spelt differently in every database and report template.
  if (material == 3 && unit == 0 && s == QLatin1String("Recovered2"))
    return QStringLiteral("TLRevcovered2");
  if (material == 1 && unit == 3 && s == QLatin1String("OutOfWP"))
    return QStringLiteral("PTOutofWP");
  return QString(QLatin1Char(kMaterial[material])) + QLatin1Char(kUnitLetter[unit]) + s;
}

double num(const Dataset& ds, const char* name) {
  const Field* f = ds.findField(QString::fromLatin1(name));
  return f ? f->asFloat() : 0;
}

}  // namespace

// --- inputs from the mine-model engine and the data modules ----------------------------------

TDCFMineModelResult DCFInputsFromMineModel(const TMineModelCalculation& m) {
  TDCFMineModelResult r;
  r.SectionClass = m.SectionClass;
  r.MultiSection = m.MultiSection;
  r.MineTypeID = m.MineTypeID;
  for (int c = 0; c < kColumnCount; ++c) {
    auto row = [&m, c](int i) {
      return m.SectionInputs[static_cast<size_t>(i)][static_cast<size_t>(c)];
    };
    r.SectionInputs[static_cast<size_t>(c)] = {
        row(SI::MineableRR),          row(SI::OutSeamD),           row(SI::DWYP),
        row(SI::SMCRAFeePerTon),      row(SI::HaulCost),           row(SI::CISRailLoadOutCost),
        row(SI::PrepPlantCostPerTon), row(SI::PartingRecoverWash), row(SI::CoalRecoverWash),
        row(SI::CISHoistCostHour),    row(SI::CISExploreResCost),  row(SI::CoalDensity),
        row(SI::PartDensity)};
  }
  for (int s = 0; s < kSectionCount; ++s) {
    const auto su = static_cast<size_t>(s);
    r.AnnualROMTons[su] = m.AnnualROMTons(s);
    auto line = [&m, s](int l) { return m.Cost(l, s).Annual; };
    r.AnnualCosts[su] = {line(3),  line(4),  line(5),  line(6), line(8),
                         line(11), line(13), line(17), line(18)};
    for (size_t k = 0; k < 7; ++k) r.CapitalByLife[su][k] = m.CapitalByLife[k][su];
    for (size_t k = 0; k < 4; ++k) r.TangibleCapitalByLife[su][k] = m.TangibleCapitalByLife[k][su];
  }
  r.TotalRealPropertyCapital = m.TotalRealPropertyCapital;
  r.ProductionManHours = m.ProductionManHours;
  r.AuxiliaryManHours = m.AuxiliaryManHours;
  return r;
}

TDCFTables DCFTablesOf(TQuarnelDataForm& mineData, TProjectDataForm& projectData) {
  TDCFTables t;
  t.Area = &projectData.AreaT;
  t.Seam = &projectData.SeamT;
  t.DCFCal1 = &projectData.DCFCal1T;
  t.DCFYears = &projectData.DCFYearsT;
  t.ProjectPrefs = &projectData.ProjectPrefsT;
  t.Taxes = &mineData.TaxesT;
  t.MineDataMM = &mineData.MineDataMMT;
  t.Debug = &mineData.DebugT;
  t.FindTaxTable = [&mineData](int id) { return mineData.FindTaxTable(id); };
  t.FindHaulCostTable = [&mineData](int id) { return mineData.FindHaulCostTable(id); };
  return t;
}

// --- debug figures -----------------------------------------------------------------------------

void ApplyDebugCapital(TDCFMineModelResult& mm, const TDCFDebugFigures& d) {
  // Unit 1's capital comes from the CM figures, unit 2's from the LW figures.
  mm.CapitalByLife[0][0] = d.Y3CM;
  mm.CapitalByLife[0][1] = d.Y5CM;
  mm.CapitalByLife[0][2] = d.Y7CM;
  mm.CapitalByLife[0][3] = d.Y10CM;
  mm.CapitalByLife[0][kMineLifeCapital] = d.YMLCM;
  mm.CapitalByLife[1][0] = d.Y3LW;
  mm.CapitalByLife[1][1] = d.Y5LW;
  mm.CapitalByLife[1][2] = d.Y7LW;
  mm.CapitalByLife[1][3] = d.Y10LW;
  mm.CapitalByLife[1][kMineLifeCapital] = d.YMLLW;
  mm.TotalRealPropertyCapital = d.TotRealProp;
}

// --- area tons and logical production units ---------------------------------------------------

TDCFAreaTons ComputeAreaTons(const TDCFAreaInputs& a, const TDCFMineModelResult& mm,
                             const TDCFDebugFigures* debug) {
  TDCFAreaTons r;
  const int units = mm.SectionClass + 1;
  const auto& s0 = mm.SectionInputs[0];

  // Average thicknesses: coal in feet, parting in inches.
  r.AveThickCoal = divOrZero(divOrZero(a.OrgTonsCoal, a.Area), s0.CoalDensity);
  r.AveThickParting = divOrZero(divOrZero(a.Partings, a.Area), s0.PartDensity) * 12;
  const double dilution = mm.SectionClass == 1 ? mm.SectionInputs[3].OutSeamD : s0.OutSeamD;
  r.MineHieght = r.AveThickCoal * 12 + r.AveThickParting + dilution;

  if (a.MMID >= 1) {
    r.UnitsWritten = true;
    for (int u = 0; u < units; ++u) {
      const auto& s = mm.SectionInputs[static_cast<size_t>(u)];
      // Run-of-mine tons per acre, then the acres mined per year.
      const double romFact = r.AveThickCoal * s.CoalDensity + s.OutSeamD / 12 * s.PartDensity +
                             r.AveThickParting / 12 * s.PartDensity;
      const double acres = romFact != 0 ? mm.AnnualROMTons[static_cast<size_t>(u)] / romFact : 0;
      r.ROMFact[u] = romFact;
      r.UnitTons[u][kCoal] = r.AveThickCoal * acres * s.CoalDensity;
      r.UnitTons[u][kParting] = acres * r.AveThickParting / 12 * s.PartDensity;
      r.UnitTons[u][kDilution] = acres * s.OutSeamD / 12 * s.PartDensity;
    }
    r.IsLongWall = mm.MultiSection;
  } else {
    r.UnitTons = a.StoredUnitTons;
  }

  // Yearly tons of the existing units, and of all three units' area fields.
  for (int u = 0; u < units; ++u) {
    for (int m = 0; m < 3; ++m) r.UnitTonsPerYear[u][m] = r.UnitTons[u][m];
    r.UnitTonsPerYear[u][kTotal] = r.UnitTons[u][0] + r.UnitTons[u][1] + r.UnitTons[u][2];
  }
  for (int m = 0; m < 3; ++m)
    r.AllUnitsTonsPerYear[m] = r.UnitTons[0][m] + r.UnitTons[1][m] + r.UnitTons[2][m];
  r.AllUnitsTonsPerYear[kTotal] =
      r.AllUnitsTonsPerYear[0] + r.AllUnitsTonsPerYear[1] + r.AllUnitsTonsPerYear[2];

  // In place per year, per unit and material.
  double place[3][4] = {}, placeTotal[4] = {};
  for (int u = 0; u < 3; ++u) {
    const double rr = mm.SectionInputs[static_cast<size_t>(u)].MineableRR;
    for (int m = 0; m < 3; ++m) {
      place[u][m] = inPlace(r.UnitTonsPerYear[u][m], rr);
      place[u][kTotal] += place[u][m];
      placeTotal[m] += place[u][m];
    }
  }
  placeTotal[kTotal] = placeTotal[0] + placeTotal[1] + placeTotal[2];
  r.InPlacePerYear = placeTotal[kCoal];

  if (r.InPlacePerYear == 0) {
    r.LMUCount = 0;
    r.Notices.push_back(TDCFAreaTons::Notice::NoCoalInPlace);
    r.LMUOkWritten = true;
    r.LMUOk = false;
  } else {
    const double m = std::nearbyint(a.MineLife);  // halves to even
    if (m < 1) r.Notices.push_back(TDCFAreaTons::Notice::MineLifeZero);
    const double perLife = m * r.InPlacePerYear;
    r.LMUQuotient = perLife != 0 ? a.OrgTonsCoal / perLife : 0;
    if (!a.UseFractionalLMU) {
      r.LMUCount = std::trunc(r.LMUQuotient);
      r.MineLifeLPU = m;
      r.FractionalQuotient = r.LMUQuotient;
      r.LMUOk = true;
    } else {
      // Coal in place of the fraction of an LPU.
      const double f = (r.LMUQuotient - std::trunc(r.LMUQuotient)) * m * r.InPlacePerYear;
      if (r.InPlacePerYear > f) {
        r.FractionTons = f;
        r.Notices.push_back(TDCFAreaTons::Notice::FractionTooSmall);
        r.LMUOk = false;
      } else {
        const double years = std::trunc(f / r.InPlacePerYear);
        r.MineLifeLPU = r.LMUQuotient < 1 ? years : m + years;
        const double perLpu = r.InPlacePerYear * r.MineLifeLPU;
        r.FractionalQuotient = perLpu != 0 ? a.OrgTonsCoal / perLpu : 0;
        r.LMUCount = std::trunc(r.FractionalQuotient);
        r.LMUOk = true;
      }
    }
    // Life-of-mine acres and tons of one LPU.
    const double L = r.MineLifeLPU;
    const double coalPerAcre = r.AveThickCoal * s0.CoalDensity;
    const double coal = r.UnitTons[0][0] + r.UnitTons[1][0] + r.UnitTons[2][0];
    const double parting = r.UnitTons[0][1] + r.UnitTons[1][1] + r.UnitTons[2][1];
    const double dil = r.UnitTons[0][2] + r.UnitTons[1][2] + r.UnitTons[2][2];
    r.LOMWritten = true;
    r.LOMAcres = coalPerAcre != 0 ? coal / coalPerAcre * L : 0;
    r.CoalPtDilLMU = (coal + parting + dil) * L;
    r.LOMCoalTons = coal * L;
    r.LOMPartingTons = parting * L;
    r.LOMDilutionTons = dil * L;
    r.LMUOkWritten = true;
  }

  // LPU totals in place and out of the wash plant.
  const double n = r.LMUCount, L = r.MineLifeLPU;
  double lpuPlace[4] = {}, lpuOut[4] = {};
  for (int m = 0; m < 3; ++m) lpuPlace[m] = placeTotal[m] * L * n;
  lpuPlace[kTotal] = lpuPlace[0] + lpuPlace[1] + lpuPlace[2];
  lpuOut[kCoal] = r.AllUnitsTonsPerYear[kCoal] * L * n * s0.CoalRecoverWash / 100;
  lpuOut[kParting] = r.AllUnitsTonsPerYear[kParting] * L * n * s0.PartingRecoverWash / 100;
  lpuOut[kDilution] = r.AllUnitsTonsPerYear[kDilution] * L * n * s0.PartingRecoverWash / 100;
  lpuOut[kTotal] = lpuOut[0] + lpuOut[1] + lpuOut[2];

  // Coal left over after the whole LPUs, shared over the units and materials.
  const double left = a.OrgTonsCoal - r.InPlacePerYear * L * n;
  double co[4][4] = {}, rec2[4][4] = {}, owp[4][4] = {};
  for (int u = 0; u < 3; ++u) {
    const auto& s = mm.SectionInputs[static_cast<size_t>(u)];
    for (int m = 0; m < 3; ++m) {
      co[u][m] = r.InPlacePerYear != 0 ? place[u][m] / r.InPlacePerYear * left : 0;
      rec2[u][m] = s.MineableRR / 100 * co[u][m];
      owp[u][m] = (m == kCoal ? s.CoalRecoverWash : s.PartingRecoverWash) / 100 * rec2[u][m];
    }
  }
  for (auto* t : {co, rec2, owp}) {
    for (int u = 0; u < 3; ++u) t[u][kTotal] = t[u][0] + t[u][1] + t[u][2];
    for (int m = 0; m < 4; ++m) t[3][m] = t[0][m] + t[1][m] + t[2][m];
  }

  for (int u = 0; u < 3; ++u) {
    const auto& c = mm.AnnualCosts[static_cast<size_t>(u)];
    const double om = c.DirectCostRaw + c.Overhead + c.PropertyInsurance;
    const double tons = r.UnitTonsPerYear[u][kTotal];
    r.UnitOMPerTon[u] = tons != 0 ? om / tons : om;
    r.UnitSalesTaxBase[u] = c.FuelAndLubes + c.Explosives + c.OperatingSupplies + c.RepairParts +
                            c.AllRentals + c.GeneralExpenses;
  }
  r.TonsToMarketPerLMU = n != 0 ? lpuOut[kTotal] / n : 0;

  // The DCF result record. Every unit's fields are written, absent units as 0, so a model with
  // fewer units leaves nothing of an earlier run with more.
  auto& out = r.DCFCal1;
  auto put = [&out](const QString& name, double v) { out.emplace_back(name, v); };
  for (int u = 0; u < 4; ++u)
    for (int m = 0; m < 4; ++m)
      put(dcfCal1Name(m, u, "Recovered"),
          u < 3 ? r.UnitTonsPerYear[u][m] : r.AllUnitsTonsPerYear[m]);
  for (int u = 0; u < 4; ++u)
    for (int m = 0; m < 4; ++m)
      put(dcfCal1Name(m, u, "Place"), u < 3 ? place[u][m] : placeTotal[m]);
  for (int m = 0; m < 4; ++m) {
    put(QString(QLatin1Char(kMaterial[m])) + QStringLiteral("InP"), lpuPlace[m]);
    put(QString(QLatin1Char(kMaterial[m])) + QStringLiteral("OutWP"), lpuOut[m]);
  }
  for (int u = 0; u < 4; ++u) {
    for (int m = 0; m < 4; ++m) {
      put(dcfCal1Name(m, u, "CO"), co[u][m]);
      put(dcfCal1Name(m, u, "Recovered2"), rec2[u][m]);
      put(dcfCal1Name(m, u, "OutOfWP"), owp[u][m]);
    }
  }
  put(QStringLiteral("RccTotal"), r.TonsToMarketPerLMU);
  put(QStringLiteral("RccCoal"), n != 0 ? lpuOut[kCoal] / n : owp[3][kCoal]);
  put(QStringLiteral("RccParting"), n != 0 ? lpuOut[kParting] / n : owp[3][kParting]);
  put(QStringLiteral("RccDilution"), n != 0 ? lpuOut[kDilution] / n : owp[3][kDilution]);
  r.StoredOM = r.UnitOMPerTon;
  r.StoredSalesTaxItem = r.UnitSalesTaxBase;
  if (debug) {
    r.StoredOM[0] = debug->EOMLW;
    r.StoredOM[1] = debug->EOMCM;
    r.StoredSalesTaxItem[0] = debug->STLW;
    r.StoredSalesTaxItem[1] = debug->STCM;
  }
  put(QStringLiteral("OMLW"), r.StoredOM[0]);
  put(QStringLiteral("OMCM"), r.StoredOM[1]);
  put(QStringLiteral("OMTSD"), r.StoredOM[2]);
  put(QStringLiteral("SalesTaxItemLW"), r.StoredSalesTaxItem[0]);
  put(QStringLiteral("SalesTaxItemCM"), r.StoredSalesTaxItem[1]);
  put(QStringLiteral("SalesTaxItemTSD"), r.StoredSalesTaxItem[2]);
  put(QStringLiteral("NumLMU"), r.LMUQuotient);
  put(QStringLiteral("NumLMUFrac"), r.FractionalQuotient);
  put(QStringLiteral("MineLifeFrac"), r.MineLifeLPU);
  put(QStringLiteral("TonsToMarketLMU"), r.TonsToMarketPerLMU);
  return r;
}

// --- yearly table ------------------------------------------------------------------------------

TUnitSchedule MakeUnitSchedule(double yearsStartProd, int firstYearProdPercent,
                               double mineLifeLPU) {
  TUnitSchedule s;
  s.StartYear = static_cast<int>(std::trunc(yearsStartProd));
  s.FirstYearPercent = firstYearProdPercent;
  const double fraction = firstYearProdPercent / 100.0;
  s.FirstYearFraction = fraction == 1 ? 0 : fraction;
  s.UnitYears = s.StartYear + static_cast<int>(std::trunc(mineLifeLPU));
  s.EndYear = s.UnitYears;
  if (firstYearProdPercent < 100) {
    // A partial first year: the unit produces one more, partial, year at the end.
    ++s.UnitYears;
    ++s.EndYear;
  }
  s.RealPropertyShare = s.EndYear - s.StartYear > 0 ? 1.0 / (s.EndYear - s.StartYear) : 0;
  return s;
}

double TDCFYear::TotalMarket() const {
  return CMkt[0] + PMkt[0] + DMkt[0] + CMkt[1] + PMkt[1] + DMkt[1] + CMkt[2] + PMkt[2] + DMkt[2];
}

const std::vector<TDCFYearColumn>& DCFYearColumns() {
  static const std::vector<TDCFYearColumn> columns = [] {
    std::vector<TDCFYearColumn> c;
    using Unit = double(TDCFYear::*)[3];
    const std::pair<const char*, Unit> perUnit[] = {
        {"CROM", &TDCFYear::CROM},
        {"PROM", &TDCFYear::PROM},
        {"DROM", &TDCFYear::DROM},
        {"CMkt", &TDCFYear::CMkt},
        {"PMkt", &TDCFYear::PMkt},
        {"DMkt", &TDCFYear::DMkt},
        {"OMROM", &TDCFYear::OMROM},
        {"SalesTax", &TDCFYear::SalesTax},
        {"DepreciateRealProp", &TDCFYear::DepreciateRealProp},
        {"CapRealProp", &TDCFYear::CapRealProp}};
    for (const auto& [name, member] : perUnit)
      for (int u = 0; u < 3; ++u)
        c.push_back({QString::fromLatin1(name) + QString::number(u + 1),
                     [member, u](const TDCFYear& y) { return (y.*member)[u]; }});
    for (int k = 0; k < 6; ++k) {
      for (int u = 0; u < 3; ++u) {
        const QString cls =
            QString::number(kClassYears[k]) + QStringLiteral("Year") + QString::number(u + 1);
        c.push_back(
            {QStringLiteral("Cap") + cls, [k, u](const TDCFYear& y) { return y.Cap[k][u]; }});
        c.push_back(
            {QStringLiteral("Dep") + cls, [k, u](const TDCFYear& y) { return y.Dep[k][u]; }});
      }
    }
    using Scalar = double TDCFYear::*;
    const std::pair<const char*, Scalar> year[] = {
        {"TaxRes", &TDCFYear::TaxRes},
        {"TaxInSitu", &TDCFYear::TaxInSitu},
        {"CumInSitu", &TDCFYear::CumInSitu},
        {"MinPropTax", &TDCFYear::MinPropTax},
        {"AATaxIncome", &TDCFYear::AATaxIncome},
        {"NetWorth", &TDCFYear::NetWorth},
        {"CapStock", &TDCFYear::CapStock},
        {"CapStockTax", &TDCFYear::CapStockTax},
        {"TangPropTax", &TDCFYear::TangPropTax},
        {"RealPropTax", &TDCFYear::RealPropTax},
        {"PrepPlant", &TDCFYear::PrepPlant},
        {"RailLoadout", &TDCFYear::RailLoadout},
        {"Hoist", &TDCFYear::Hoist},
        {"Haulage", &TDCFYear::Haulage},
        {"Royalty", &TDCFYear::Royalty},
        {"SMCRA", &TDCFYear::SMCRA},
        {"AdValoremTax", &TDCFYear::AdValoremTax},
        {"OtherTax", &TDCFYear::OtherTax},
        {"TaxPrice", &TDCFYear::TaxPrice},
        {"Exploration", &TDCFYear::Exploration},
        {"AcqCost", &TDCFYear::AcqCost},
        {"DevelopCarried", &TDCFYear::DevelopCarried},
        {"TaxesCarried", &TDCFYear::TaxesCarried},
        {"TotalDeprec", &TDCFYear::TotalDeprec},
        {"PriceMinusPBased", &TDCFYear::PriceMinusPBased},
        {"AcqCostPreDev", &TDCFYear::AcqCostPreDev},
        {"MineralTaxCarried", &TDCFYear::MineralTaxCarried},
        {"CapOutLay", &TDCFYear::CapOutLay},
        {"TotalOperatingCost", &TDCFYear::TotalOperatingCost},
        {"OperatingCost", &TDCFYear::OperatingCost},
        {"PercentDepletion", &TDCFYear::PercentDepletion},
        {"TaxIncome", &TDCFYear::TaxIncome},
        {"PerDepDeduc", &TDCFYear::PerDepDeduc},
        {"Basis", &TDCFYear::Basis},
        {"Excess", &TDCFYear::Excess},
        {"PerDepDucRed", &TDCFYear::PerDepDucRed},
        {"NetDepCredit", &TDCFYear::NetDepCredit},
        {"TaxIncomeBasis", &TDCFYear::TaxIncomeBasis},
        {"StateIncomeTax", &TDCFYear::StateIncomeTax},
        {"FedTaxIncome", &TDCFYear::FedTaxIncome},
        {"FedTax", &TDCFYear::FedTax},
        {"AfterTaxIncome", &TDCFYear::AfterTaxIncome},
        {"SeveranceTax", &TDCFYear::SeveranceTax},
        {"BlackLungTax", &TDCFYear::BlackLungTax}};
    for (const auto& [name, member] : year)
      c.push_back({QString::fromLatin1(name), [member](const TDCFYear& y) { return y.*member; }});
    return c;
  }();
  return columns;
}

double Get5YearAvgIncome(const std::array<double, 101>& byYear, int n) {
  if (n <= 0) return 0;
  double sum = 0;
  if (n > 4) {
    for (int y = n - 4; y <= n; ++y) sum += byYear[static_cast<size_t>(y)];
    return sum / 5;
  }
  for (int y = 1; y <= n; ++y) sum += byYear[static_cast<size_t>(y)];
  return sum / n;
}

double NextTangibleShare(int classIndex, double share) {
  // Extended precision, as the shares have always been stepped: the 10-year share must start
  // again after its tenth year, not its ninth.
  long double v = static_cast<long double>(share) - kTangibleStep[classIndex];
  if (v < kTangibleFloor[classIndex]) v = 1;
  return static_cast<double>(v);
}

TDCFIncomeTaxes ComputeIncomeTaxes(double percentDepletion, double taxIncome, double basis,
                                   double stateIncomePercent, double fedTaxPercent) {
  TDCFIncomeTaxes t;
  // Percentage depletion is limited to half the taxable income.
  const double limited = std::min(percentDepletion, taxIncome * 0.5);
  t.PerDepDeduc = limited > 0 ? limited : 0;
  // Depletion above the cost basis is reduced by a fifth of the excess.
  t.Excess = nonNegative(t.PerDepDeduc - basis);
  t.PerDepDucRed = t.PerDepDeduc - t.Excess * 0.2;
  t.NetDepCredit = nonNegative(t.PerDepDucRed);
  t.TaxIncomeBasis = nonNegative(taxIncome - t.NetDepCredit);
  t.StateIncomeTax = stateIncomePercent * t.TaxIncomeBasis / 100;
  t.FedTaxIncome = t.TaxIncomeBasis - t.StateIncomeTax;
  t.FedTax = t.FedTaxIncome * fedTaxPercent / 100;
  return t;
}

TDCFYearlyTable BuildYearlyTable(const TDCFYearlyInputs& in, double salesPrice, double carryRate,
                                 TSalvageByClass& salvage) {
  const int units = in.UnitCode + 1;
  const int numYears = in.NumYears;
  const auto& mm = in.MineModel;
  const auto& tax = in.Tax;
  TDCFYearlyTable out;
  out.Years.resize(static_cast<size_t>(std::max(numYears, 0)));

  // Run-of-mine coal per unit and year; one spare year so that "this year and the next" can
  // always be read.
  std::array<std::array<double, 102>, 3> unitRom{};
  int productionYearCount[3] = {}, partialStart[3] = {};
  const double salesTaxPercent = tax.StateSales + tax.CountySales;

  auto fullYear = [&](TDCFYear& r, int u) {
    const auto& tons = in.UnitTonsPerYear[static_cast<size_t>(u)];
    const auto& s = mm.SectionInputs[static_cast<size_t>(u)];
    r.CROM[u] = tons[kCoal];
    r.PROM[u] = tons[kParting];
    r.DROM[u] = tons[kDilution];
    r.CMkt[u] = tons[kCoal] * s.CoalRecoverWash / 100;
    r.PMkt[u] = tons[kParting] * s.PartingRecoverWash / 100;
    // Dilution leaves the wash plant at the parting recovery.
    r.DMkt[u] = tons[kDilution] * s.PartingRecoverWash / 100;
    const double om = in.UnitOM[static_cast<size_t>(u)];
    r.OMROM[u] = tons[kTotal] != 0 ? om * tons[kTotal] : om;
    r.SalesTax[u] = in.UnitSalesTaxItem[static_cast<size_t>(u)] * salesTaxPercent / 100;
    for (int k = 0; k < 6; ++k)
      r.Dep[k][u] =
          kFullYearFactor[k] * mm.CapitalByLife[static_cast<size_t>(u)][static_cast<size_t>(k)];
  };
  auto partialYear = [&](TDCFYear& r, int u, double p) {
    const auto& tons = in.UnitTonsPerYear[static_cast<size_t>(u)];
    const auto& s = mm.SectionInputs[static_cast<size_t>(u)];
    r.CROM[u] = tons[kCoal] * p / 100;
    r.PROM[u] = tons[kParting] * p / 100;
    r.DROM[u] = tons[kDilution] * p / 100;
    r.CMkt[u] = tons[kCoal] * s.CoalRecoverWash * p / 10000;
    r.PMkt[u] = tons[kParting] * s.PartingRecoverWash * p / 10000;
    r.DMkt[u] = tons[kDilution] * s.PartingRecoverWash * p / 10000;
    const double om = in.UnitOM[static_cast<size_t>(u)];
    r.OMROM[u] = tons[kTotal] != 0 ? om * tons[kTotal] * p / 100 : om * p / 100;
    r.SalesTax[u] = in.UnitSalesTaxItem[static_cast<size_t>(u)] * (salesTaxPercent / 100 * p) / 100;
    for (int k = 0; k < 6; ++k)
      r.Dep[k][u] = kPartialYearFactor[k] *
                    mm.CapitalByLife[static_cast<size_t>(u)][static_cast<size_t>(k)] * p / 100;
  };

  // Production schedule: pre-production, partial, full and finished years of each unit.
  for (int y = 1; y <= numYears; ++y) {
    TDCFYear& r = out.Years[static_cast<size_t>(y - 1)];
    r.Year = y;
    for (int u = 0; u < units; ++u) {
      const TUnitSchedule& s = in.Schedules[static_cast<size_t>(u)];
      if (s.StartYear < y && y <= s.EndYear)
        r.DepreciateRealProp[u] =
            mm.CapitalByLife[static_cast<size_t>(u)][kMineLifeCapital] * s.RealPropertyShare;
      if (y <= s.StartYear) continue;  // no mining: the unit's columns stay 0
      const int c = ++productionYearCount[u];
      const double last = partialStart[u] + in.MineLifeLPU;
      if (c == 1) {
        if (s.FirstYearPercent < 100) {
          partialStart[u] = 1;
          partialYear(r, u, s.FirstYearPercent);
        } else {
          fullYear(r, u);
        }
      } else if (c == last) {
        if (s.FirstYearPercent < 100)
          partialYear(r, u, 100 - s.FirstYearPercent);
        else
          fullYear(r, u);
      } else if (c < last) {
        fullYear(r, u);
      }
    }
  }
  // Coal in place mined so far, and each unit's run-of-mine coal for the mineral-property tax.
  double cumInSitu = 0;
  for (int y = 1; y <= numYears; ++y) {
    TDCFYear& r = out.Years[static_cast<size_t>(y - 1)];
    double year = 0;
    for (int u = 0; u < units; ++u)
      year += inPlace(r.CROM[u], mm.SectionInputs[static_cast<size_t>(u)].MineableRR);
    cumInSitu += year;
    r.CumInSitu = cumInSitu;
    for (int u = 0; u < units; ++u)
      unitRom[static_cast<size_t>(u)][static_cast<size_t>(y)] = r.CROM[u];
  }

  // Costs, taxes, capital and cash flow, year by year.
  const auto& cost = in.UnitCode == 0 ? mm.SectionInputs[0] : mm.SectionInputs[3];
  const double tangibleRate = tax.PropTan * (tax.TangValueRate / 100);
  double share[3][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  double carriedHalf[4] = {};
  double realPropRemaining = 1;
  const double realPropDecrement = in.MineLifeLPU != 0 ? 1 / in.MineLifeLPU : 0;
  double prevTaxIncome = 0;
  double capOutLayYear1 = 0, taxesCarriedYear1 = 0, acqCostPreDevYear1 = 0, explorationYear1 = 0;
  const double lpuInPlace = in.InPlacePerYear * in.MineLifeLPU;

  auto tangibleOf = [&](int u, double divisor) {
    const auto& t = mm.TangibleCapitalByLife[static_cast<size_t>(u)];
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += t[static_cast<size_t>(k)] / 100 * share[u][k] / divisor;
    return sum;
  };
  auto stepShares = [&](int u) {
    for (int k = 0; k < 4; ++k) share[u][k] = NextTangibleShare(k, share[u][k]);
  };
  auto producing = [&](int u, int y) {
    const TUnitSchedule& s = in.Schedules[static_cast<size_t>(u)];
    return s.StartYear < y && y <= s.EndYear;
  };

  for (int y = 1; y <= numYears; ++y) {
    TDCFYear& r = out.Years[static_cast<size_t>(y - 1)];
    const double totalMarket = r.TotalMarket();

    // Resources still unmined and coal in place mined this year and the next.
    r.TaxRes = nonNegative(lpuInPlace - r.CumInSitu);
    for (int u = 0; u < units; ++u) {
      const double rr = mm.SectionInputs[static_cast<size_t>(u)].MineableRR;
      if (rr != 0)
        r.TaxInSitu += (unitRom[static_cast<size_t>(u)][static_cast<size_t>(y)] +
                        unitRom[static_cast<size_t>(u)][static_cast<size_t>(y + 1)]) /
                       (rr / 100);
    }
    r.MinPropTax =
        nonNegative(r.TaxInSitu * (tax.RealMined - tax.RealUnmined) + r.TaxRes * tax.RealUnmined);
    if (y > 1) {
      const double avg = Get5YearAvgIncome(out.AfterTaxIncomeByYear, y - 1);
      r.AATaxIncome = avg > 0 ? avg : 0;
    }
    r.NetWorth = nonNegative(r.TaxInSitu * (tax.Value2Years - tax.ValueIn2Years) +
                             r.TaxRes * tax.ValueIn2Years);
    r.CapStock = nonNegative(((r.NetWorth * 0.75 + r.AATaxIncome / 0.095) * 0.5) - 125000);
    r.CapStockTax = nonNegative(r.CapStock * tax.CapStock / 100);

    // Tangible property tax in each unit's production years. With several units, unit 1's
    // tax is spread over two years.
    if (producing(0, y)) {
      if (in.UnitCode == 0) {
        r.TangPropTax = tangibleOf(0, 1) * tangibleRate;
      } else {
        r.TangPropTax = tangibleOf(0, 2) * tangibleRate + carriedHalf[0] + carriedHalf[1] +
                        carriedHalf[2] + carriedHalf[3];
        for (int k = 0; k < 4; ++k)
          carriedHalf[k] = mm.TangibleCapitalByLife[0][static_cast<size_t>(k)] * share[0][k] / 100 *
                           tangibleRate / 2;
      }
      stepShares(0);
    }
    for (int u = 1; u < units; ++u) {
      if (!producing(u, y)) continue;
      r.TangPropTax += tangibleOf(u, 1) * tangibleRate;
      stepShares(u);
    }

    // Real-property tax falls in equal steps over the LPU's life from year 2.
    if (y >= 2 && realPropRemaining > 0) {
      r.RealPropTax = tax.PropRealPer100 * (tax.PropReal / 100 * mm.TotalRealPropertyCapital) *
                      realPropRemaining / 100;
      realPropRemaining -= realPropDecrement;
    }

    r.PrepPlant = std::trunc(totalMarket) * cost.PrepPlantCostPerTon;
    r.RailLoadout = totalMarket * cost.CISRailLoadOutCost;
    double yearRomTons = 0;
    for (int u = 0; u < 3; ++u) yearRomTons += r.CROM[u] + r.PROM[u] + r.DROM[u];
    r.Hoist = yearRomTons != 0 ? cost.CISHoistCostHour * cost.DWYP * 24 : 0;
    r.Haulage = yearRomTons * cost.HaulCost;
    // The royalty is charged on run-of-mine tons.
    if (isSurfaceRoyaltyType(mm.MineTypeID))
      r.Royalty = (tax.FedRoyalS + tax.StateRoyalS + tax.RoyalS36) / 100 * salesPrice * yearRomTons;
    else if (isUndergroundRoyaltyType(mm.MineTypeID))
      r.Royalty = (tax.FedRoyalU + tax.StateRoyalU + tax.RoyalU24) / 100 * salesPrice * yearRomTons;
    r.SMCRA = totalMarket * cost.SMCRAFeePerTon;
    const double severance = tax.StateServance * totalMarket / 100;
    r.SeveranceTax = severance * salesPrice;
    const double adValorem = tax.StateAdVel * totalMarket / 100;
    r.AdValoremTax = adValorem * salesPrice;
    const double rate = in.SurfaceBlackLung ? tax.BlackLungS : tax.BlackLungU;
    const double cap = in.SurfaceBlackLung ? tax.MaxBlackLungS : tax.MaxBlackLungU;
    const double capTotal = totalMarket * cap;
    const double byRate = totalMarket * (rate * salesPrice / 100);
    double cappedBlackLung = 0, blackLungTons = 0;
    if (byRate > capTotal) {
      // A capped tax is a cost per ton, not a tax on the price.
      r.BlackLungTax = capTotal;
      cappedBlackLung = capTotal;
    } else {
      r.BlackLungTax = byRate;
      blackLungTons = totalMarket * rate / 100;
    }
    r.TaxPrice = blackLungTons + severance + adValorem;
    r.OtherTax = tax.StateFlat * totalMarket;
    r.Basis = tax.ValueIn2Years * r.TaxRes;

    // Year 1's costs are kept to be carried into year 2.
    if (y == 1) {
      double coalInPlace = 0;
      for (int u = 0; u < units; ++u) {
        r.Exploration += mm.SectionInputs[static_cast<size_t>(u)].CISExploreResCost;
        const double rr = mm.SectionInputs[static_cast<size_t>(u)].MineableRR;
        if (rr != 0)
          coalInPlace +=
              in.UnitTonsPerYear[static_cast<size_t>(u)][kCoal] * in.MineLifeLPU / (rr / 100);
      }
      r.AcqCost = tax.Acquistion * coalInPlace;
      r.DevelopCarried = r.Exploration;
      explorationYear1 = r.Exploration;
      r.TaxesCarried = r.CapStockTax + r.MinPropTax;
      taxesCarriedYear1 = r.TaxesCarried;
      r.AcqCostPreDev = r.AcqCost + r.Exploration;
      acqCostPreDevYear1 = r.AcqCostPreDev;
      r.MineralTaxCarried = r.TaxesCarried;
      for (int u = 0; u < units; ++u) {
        if (in.Schedules[static_cast<size_t>(u)].StartYear != 1) continue;
        for (double c : mm.CapitalByLife[static_cast<size_t>(u)]) r.CapOutLay += c;
      }
      capOutLayYear1 = r.CapOutLay;
    } else if (y == 2) {
      r.CapOutLay = (1 + carryRate) * capOutLayYear1;
      r.TaxesCarried = taxesCarriedYear1;
      r.AcqCostPreDev = (1 + carryRate) * (1 + carryRate) * acqCostPreDevYear1;
      r.MineralTaxCarried = (1 + carryRate) * taxesCarriedYear1;
      r.DevelopCarried = explorationYear1;
    }

    // Equipment bought again at the end of each class life, and its salvage when the LPU ends
    // while it is still in use.
    for (int u = 0; u < units; ++u) {
      const TUnitSchedule& s = in.Schedules[static_cast<size_t>(u)];
      const double lpuEnd = s.StartYear + in.MineLifeLPU;
      const double remaining = lpuEnd - y;
      for (int k = 0; k < 6; ++k) {
        const int n = kClassYears[k];
        if ((y - s.StartYear) % n != 0 || !(y < lpuEnd)) continue;
        const double c = mm.CapitalByLife[static_cast<size_t>(u)][static_cast<size_t>(k)];
        r.Cap[k][u] = c;
        if (n - remaining < 0) continue;
        double v;
        if (u > 0)
          v = (n - remaining - s.FirstYearFraction) / n * c;
        else if (mm.MultiSection)
          v = std::trunc(n - remaining - s.FirstYearFraction + 1) / n * c;
        else
          v = std::trunc(n - remaining - s.FirstYearFraction) / n * c;
        salvage[static_cast<size_t>(u)][static_cast<size_t>(k)] = nonNegative(v);
      }
      if (y == s.StartYear && y < lpuEnd)
        r.CapRealProp[u] = mm.CapitalByLife[static_cast<size_t>(u)][kMineLifeCapital];
    }
    for (int u = 0; u < 3; ++u) {
      for (int k = 0; k < 6; ++k) r.TotalDeprec += r.Dep[k][u];
      r.TotalDeprec += r.DepreciateRealProp[u];
    }

    // Income and after-tax cash flow; year 1 has none.
    if (y == 1) continue;
    r.OperatingCost = r.OMROM[0] + r.SalesTax[0] + r.OMROM[1] + r.SalesTax[1] + r.OMROM[2] +
                      r.SalesTax[2] + r.MinPropTax + r.CapStockTax + r.TangPropTax + r.RealPropTax +
                      r.PrepPlant + r.RailLoadout + r.Hoist + r.Haulage + cappedBlackLung +
                      r.Royalty + r.SMCRA + r.OtherTax;
    double capital = 0;
    for (int u = 2; u >= 0; --u) {
      for (int k = 0; k < 6; ++k) capital += r.Cap[k][u];
      capital += r.CapRealProp[u];
    }
    r.TotalOperatingCost =
        r.OperatingCost + capital + r.AcqCostPreDev + r.MineralTaxCarried + r.CapOutLay;
    double market = 0;
    for (int u = 0; u < 3; ++u) market += r.CMkt[u] + r.DMkt[u] + r.PMkt[u];
    r.PriceMinusPBased = (market - r.TaxPrice) * salesPrice;
    double minedInPlace = 0;
    for (int u = 0; u < units; ++u)
      minedInPlace += inPlace(r.CROM[u], mm.SectionInputs[static_cast<size_t>(u)].MineableRR);
    r.PercentDepletion =
        (salesPrice * market - tax.ValueIn2Years * minedInPlace) * tax.DepletionCoal / 100;
    const double base = r.PriceMinusPBased - r.OperatingCost - r.TotalDeprec - r.DevelopCarried;
    if (y == 2)
      r.TaxIncome = base - r.TaxesCarried;
    else if (prevTaxIncome < 0)  // a loss is carried forward until it is used up
      r.TaxIncome = base - r.TaxesCarried + prevTaxIncome;
    else
      r.TaxIncome = base;
    prevTaxIncome = r.TaxIncome;
    const TDCFIncomeTaxes t =
        ComputeIncomeTaxes(r.PercentDepletion, r.TaxIncome, r.Basis, tax.StateIncome, tax.FedTax);
    r.PerDepDeduc = t.PerDepDeduc;
    r.Excess = t.Excess;
    r.PerDepDucRed = t.PerDepDucRed;
    r.NetDepCredit = t.NetDepCredit;
    r.TaxIncomeBasis = t.TaxIncomeBasis;
    r.StateIncomeTax = t.StateIncomeTax;
    r.FedTaxIncome = t.FedTaxIncome;
    r.FedTax = t.FedTax;
    r.AfterTaxIncome = r.PriceMinusPBased - r.TotalOperatingCost - r.StateIncomeTax - r.FedTax;
    out.AfterTaxIncomeByYear[static_cast<size_t>(y)] = r.AfterTaxIncome;
  }
  return out;
}

double SalvageTotal(const TSalvageByClass& salvage) {
  double sum = 0;
  for (const auto& unit : salvage)
    for (double v : unit) sum += v;
  return sum;
}

std::array<double, 100> CashFlowOf(const TDCFYearlyTable& table, double salvage) {
  std::array<double, 100> flow{};
  size_t k = 0;
  for (size_t i = 1; i < table.Years.size() && k < flow.size(); ++i)
    flow[k++] = table.Years[i].AfterTaxIncome;
  if (k < flow.size()) flow[k] = salvage;
  return flow;
}

// --- threshold search --------------------------------------------------------------------------

TThresholdSearch SearchThresholdPrice(const std::function<double(double)>& npvAt, int trialLimit) {
  TThresholdSearch s;
  double trial = kFirstTrialPrice;
  double lastPrice = kFirstTrialPrice;
  double npv = npvAt(trial);
  s.trials = 1;
  double prevNpv = npv;
  s.price = trial;
  if (npv >= -1 && npv <= 1) return s;

  for (long double step : kSearchSteps) {
    const bool down = npv > 0;  // the price is too high
    int count = 0;
    bool crossed = false;
    do {
      // Stepped in extended precision and kept as a double, like the stored price.
      trial = static_cast<double>(down ? trial - step : trial + step);
      npv = npvAt(trial);
      ++s.trials;
      crossed = down ? npv < 0 : npv > 0;
      // The search has always stepped back to the price before the crossing when the
      // crossing NPV is the nearer one to 0; kept so that results match earlier runs.
      if (crossed && std::fabs(npv) < std::fabs(prevNpv)) trial = lastPrice;
      if (!crossed) lastPrice = trial;
      prevNpv = npv;
      if (++count > trialLimit) {
        s.outcome = TThresholdSearch::Outcome::TrialLimit;
        s.price = trial;
        return s;
      }
    } while (!crossed);
  }
  s.outcome = TThresholdSearch::Outcome::Searched;
  s.price = trial;
  return s;
}

// --- the engine --------------------------------------------------------------------------------

struct TDCFCalculation::AreaResult {
  std::optional<double> IRR, HurdleRate, ThresholdPrice, MarketPrice;
  std::optional<bool> Calculated, LMUOk;
};

TDCFCalculation::TDCFCalculation(const TDCFTables& tables, const TDCFMineModelResult& mineModel,
                                 TDCFReportLog& reportLog, int haulId, int taxId, int mineTypeId)
    : t_(tables),
      mm_(mineModel),
      log_(reportLog),
      unitCode_(mineModel.SectionClass),
      taxId_(taxId),
      haulId_(haulId),
      mineTypeId_(mineTypeId) {
  const Dataset& a = *t_.Area;
  areaId_ = a.fieldByName(QStringLiteral("AreaID")).asInteger();
  mmid_ = a.fieldByName(QStringLiteral("MMID")).asInteger();
  areaName_ = a.fieldByName(QStringLiteral("AreaName")).asString();
  if (const Field* f = a.findField(QStringLiteral("ModelName"))) modelName_ = f->asString();
  geoLocation_ = a.fieldByName(QStringLiteral("Geo_Location")).asString();
  acres_ = a.fieldByName(QStringLiteral("Area")).asFloat();

  if (t_.FindTaxTable && !t_.FindTaxTable(taxId_)) {
    Report(QStringLiteral("Can NOT find the tax table you wanted to use"),
           QStringLiteral("Can NOT find the tax table you wanted to use\r"
                          "Using the default tax table NONE"),
           false);
    t_.FindTaxTable(1);
  }
  if (t_.FindHaulCostTable && !t_.FindHaulCostTable(haulId_)) {
    Report(QStringLiteral("Can NOT find the Haul table you wanted to use"),
           QStringLiteral("Can NOT find the Haul table you wanted to use\r"
                          "Using the default Haul Cost table NONE"),
           false);
    t_.FindHaulCostTable(1);
  }
}

void TDCFCalculation::LogAreaLine(const QString& message, const QString& lmuText,
                                  const QString& tonsText) {
  log_.AddLogLine(areaId_, mmid_, areaName_, message, lmuText, tonsText, modelName_, geoLocation_,
                  acres_);
}

void TDCFCalculation::Report(const QString& logText, const QString& boxText, bool errorBox,
                             const QString& lmuText, const QString& tonsText) {
  if (log_.BatchLogging())
    LogAreaLine(logText, lmuText, tonsText);
  else
    prompts().ask(errorBox ? PromptKind::Error : PromptKind::Warning, PromptButtons::Ok, boxText,
                  {});
}

void TDCFCalculation::LogMineLifeZero(bool withArea) {
  const QString text = QString::fromLatin1(kMineLifeZero);
  const QString blank = QStringLiteral(" ");
  if (withArea)
    log_.AddLogLine(areaId_, mmid_, areaName_, text, blank, blank, modelName_, blank, 0);
  else
    log_.AddLogLine(0, 0, blank, text, blank, blank, blank, blank, 0);
}

void TDCFCalculation::ReadInputs() {
  const Dataset& a = *t_.Area;
  areaInputs_.MMID = mmid_;
  areaInputs_.Area = acres_;
  areaInputs_.OrgTonsCoal = num(a, "OrgTonsCoal");
  areaInputs_.Partings = num(a, "Partings");
  areaInputs_.MineLife = num(a, "MineLife");
  areaInputs_.UseFractionalLMU = a.fieldByName(QStringLiteral("UseFractionalLMU")).asBoolean();
  const char* stored[3][3] = {{"PureCoalTons1", "PartingsTons1", "DilutionsTons1"},
                              {"PureCoalTons2", "PartingsTons2", "DilutionsTons2"},
                              {"PureCoalTons3", "PartingsTons3", "DilutionsTons3"}};
  for (int u = 0; u < 3; ++u)
    for (int m = 0; m < 3; ++m) areaInputs_.StoredUnitTons[u][m] = num(a, stored[u][m]);
  storedIrr_ = num(a, "IRR");

  hurdleRate_ = num(*t_.Seam, "HurdleRate");
  thresholdMode_ = t_.Seam->fieldByName(QStringLiteral("NPVNotIRR")).asBoolean();

  const Dataset& x = *t_.Taxes;
  TDCFTaxRates& tax = yearly_.Tax;
  tax.MarketTon = num(x, "MarketTon");
  tax.FedRoyalU = num(x, "FedRoyalU");
  tax.FedRoyalS = num(x, "FedRoyalS");
  tax.StateRoyalU = num(x, "StateRoyalU");
  tax.StateRoyalS = num(x, "StateRoyalS");
  tax.RoyalU24 = num(x, "RoyalU24");
  tax.RoyalS36 = num(x, "RoyalS36");
  tax.Acquistion = num(x, "Acquistion");
  tax.StateSales = num(x, "StateSales");
  tax.CountySales = num(x, "CountySales");
  tax.StateServance = num(x, "StateServance");
  tax.StateAdVel = num(x, "StateAdVel");
  tax.StateFlat = num(x, "StateFlat");
  tax.BlackLungU = num(x, "BlackLungU");
  tax.BlackLungS = num(x, "BlackLungS");
  tax.MaxBlackLungU = num(x, "MaxBlackLungU");
  tax.MaxBlackLungS = num(x, "MaxBlackLungS");
  tax.PropReal = num(x, "PropReal");
  tax.PropRealPer100 = num(x, "PropRealPer100");
  tax.PropTan = num(x, "PropTan");
  tax.TangValueRate = num(x, "TangValueRate");
  tax.ValueIn2Years = num(x, "ValueIn2Years");
  tax.Value2Years = num(x, "Value2Years");
  tax.CapStock = num(x, "CapStock");
  tax.DepletionCoal = num(x, "DepletionCoal");
  tax.StateIncome = num(x, "StateIncome");
  tax.FedTax = num(x, "FedTax");
  tax.RealUnmined = num(x, "RealUnmined");
  tax.RealMined = num(x, "RealMined");

  int sectionType = 0;
  if (t_.MineDataMM && t_.MineDataMM->active() && !t_.MineDataMM->isEmpty())
    sectionType = t_.MineDataMM->fieldByName(QStringLiteral("MineTypeID")).asInteger();
  yearly_.SurfaceBlackLung = isSurfaceBlackLungType(sectionType);

  debugOn_ = appState().debugData && t_.Debug && t_.Debug->active() && !t_.Debug->isEmpty();
  if (debugOn_) {
    const Dataset& d = *t_.Debug;
    debug_ = {num(d, "Y3CM"),  num(d, "Y5CM"),  num(d, "Y7CM"),        num(d, "Y10CM"),
              num(d, "YMLCM"), num(d, "Y3LW"),  num(d, "Y5LW"),        num(d, "Y7LW"),
              num(d, "Y10LW"), num(d, "YMLLW"), num(d, "TotRealProp"), num(d, "STCM"),
              num(d, "EOMCM"), num(d, "STLW"),  num(d, "EOMLW")};
  }
}

void TDCFCalculation::SetNumDataBaseRecords() {
  auto scheduleFor = [this](int mineType) {
    double start = 0;
    int percent = 0;
    // Every mine type has its row; a type without one (not a valid code) has no ramp.
    if (t_.ProjectPrefs->locate(QStringLiteral("MineTypeID"), {mineType})) {
      start = num(*t_.ProjectPrefs, "YearsStartProd");
      percent = t_.ProjectPrefs->fieldByName(QStringLiteral("FirstYearProdPercent")).asInteger();
    }
    return MakeUnitSchedule(start, percent, tons_.MineLifeLPU);
  };
  auto& s = yearly_.Schedules;
  s = {};
  if (unitCode_ == 0) {
    s[0] = scheduleFor(mineTypeId_);
    yearly_.NumYears = s[0].UnitYears;
  } else if (unitCode_ == 1) {
    if (mineTypeId_ == 6) mineTypeId_ = 8;
    s[1] = scheduleFor(8);
    mineTypeId_ = 6;
    s[0] = scheduleFor(6);
    yearly_.NumYears = std::max(s[0].UnitYears, s[1].UnitYears);
  } else {
    mineTypeId_ = 10;
    s[1] = scheduleFor(10);
    mineTypeId_ = 12;
    s[2] = scheduleFor(12);
    mineTypeId_ = 9;
    s[0] = scheduleFor(9);
    yearly_.NumYears = std::max({s[0].UnitYears, s[1].UnitYears, s[2].UnitYears});
  }
}

bool TDCFCalculation::FillYearlyTable(double salesPrice, double carryRate) {
  if (tons_.MineLifeLPU == 0) LogMineLifeZero(true);
  // The schedules do not depend on the price: read the ramps once per run.
  if (!schedulesRead_) {
    SetNumDataBaseRecords();
    schedulesRead_ = true;
  }
  if (yearly_.NumYears >= 100) {
    const QString text =
        QStringLiteral("ERROR -- Fractional LPU could not be calculated.  Needed ") +
        QString::number(yearly_.NumYears) + QStringLiteral(" years to mine all coal");
    Report(text, text + QStringLiteral(" for this area"), false);
    return false;
  }
  table_ = BuildYearlyTable(yearly_, salesPrice, carryRate, salvage_);
  tableBuilt_ = true;
  ++trials_;
  // A value too large for a double is an arithmetic error of the run, never a stored result.
  for (const TDCFYear& y : table_.Years)
    if (!std::isfinite(y.AfterTaxIncome)) throw EOverflow();
  if (!std::isfinite(SalvageTotal(salvage_))) throw EOverflow();
  return true;
}

double TDCFCalculation::CalculateNPV() {
  cashFlow_ = CashFlowOf(table_, SalvageTotal(salvage_));
  try {
    // The entries after the salvage are 0 and add exactly 0, so the search discounts only the
    // table's own entries, unless the discount factor of entry 100 could leave the range of
    // the arithmetic (an absurd hurdle rate), where the routine must fail as on all 100.
    const long double factor = std::fabs(1 + static_cast<long double>(hurdleRate_) / 100);
    const size_t used = factor > 1e-30L && factor < 1e30L
                            ? std::min(table_.Years.size(), cashFlow_.size())
                            : cashFlow_.size();
    return static_cast<double>(
        NpvOfValues(hurdleRate_ / 100, std::span<const double>(cashFlow_.data(), used)));
  } catch (const std::exception&) {
    // The search may try many prices; one message per run is enough.
    if (!npvErrorReported_) {
      npvErrorReported_ = true;
      Report(QStringLiteral("Error in Calculating NPV"), QStringLiteral("Error in Calculating NPV"),
             true);
    }
    return kDCFFailure;
  }
}

double TDCFCalculation::CalculateIRR() {
  cashFlow_ = CashFlowOf(table_, SalvageTotal(salvage_));
  try {
    return static_cast<double>(IrrOfValues(std::span<const double>(cashFlow_), 0) * 100);
  } catch (const std::exception&) {
    Report(QStringLiteral("Error in Calculating IRR"), QStringLiteral("Error in Calculating IRR"),
           true);
    return kDCFFailure;
  }
}

void TDCFCalculation::AddExtraYearLineToYearlyReport() {
  // A new year 1 takes the exploration and acquisition costs of the former year 1.
  for (TDCFYear& y : table_.Years) ++y.Year;
  TDCFYear first;
  first.Year = 1;
  if (!table_.Years.empty()) {
    TDCFYear& old = table_.Years.front();
    std::swap(first.Exploration, old.Exploration);
    std::swap(first.AcqCost, old.AcqCost);
    std::swap(first.AcqCostPreDev, old.AcqCostPreDev);
    std::swap(first.DevelopCarried, old.DevelopCarried);
  }
  table_.Years.insert(table_.Years.begin(), first);
  extraYear_ = true;
}

void TDCFCalculation::Write(const AreaResult& result, bool writeYears, bool writeSalvage) {
  Dataset& area = *t_.Area;
  Dataset& cal = *t_.DCFCal1;
  Transaction tx(*area.database());

  auto setF = [](Dataset& ds, const QString& name, double v) {
    if (!std::isfinite(v)) throw EOverflow();
    ds.fieldByName(name).setAsFloat(v);
  };
  area.edit();
  setF(area, QStringLiteral("AveThickCoal"), tons_.AveThickCoal);
  setF(area, QStringLiteral("AveThickParting"), tons_.AveThickParting);
  setF(area, QStringLiteral("MineHieght"), tons_.MineHieght);
  if (tons_.UnitsWritten) {
    for (int u = 0; u < 3; ++u) {
      const QString n = QString::number(u + 1);
      setF(area, QStringLiteral("ROMFact") + n, tons_.ROMFact[u]);
      setF(area, QStringLiteral("PureCoalTons") + n, tons_.UnitTons[u][kCoal]);
      setF(area, QStringLiteral("PartingsTons") + n, tons_.UnitTons[u][kParting]);
      setF(area, QStringLiteral("DilutionsTons") + n, tons_.UnitTons[u][kDilution]);
    }
    area.fieldByName(QStringLiteral("IsLongWall")).setAsBoolean(tons_.IsLongWall);
  }
  if (tons_.LOMWritten) {
    setF(area, QStringLiteral("LOMAcres"), tons_.LOMAcres);
    setF(area, QStringLiteral("CoalPtDilLMU"), tons_.CoalPtDilLMU);
    setF(area, QStringLiteral("LOMCoalTons"), tons_.LOMCoalTons);
    setF(area, QStringLiteral("LOMPartingTons"), tons_.LOMPartingTons);
    setF(area, QStringLiteral("LOMDilutionTons"), tons_.LOMDilutionTons);
  }
  if (tons_.LMUOkWritten) area.fieldByName(QStringLiteral("LMUOk")).setAsBoolean(tons_.LMUOk);
  if (result.IRR) setF(area, QStringLiteral("IRR"), *result.IRR);
  if (result.HurdleRate) setF(area, QStringLiteral("HurdleRate"), *result.HurdleRate);
  if (result.ThresholdPrice) setF(area, QStringLiteral("ThresholdPrice"), *result.ThresholdPrice);
  if (result.MarketPrice) setF(area, QStringLiteral("MarketPrice"), *result.MarketPrice);
  if (result.Calculated)
    area.fieldByName(QStringLiteral("Calculated")).setAsBoolean(*result.Calculated);
  if (result.LMUOk) area.fieldByName(QStringLiteral("LMUOk")).setAsBoolean(*result.LMUOk);
  area.post();

  cal.edit();  // inserts the area's record when it has none
  for (const auto& [name, value] : tons_.DCFCal1) setF(cal, name, value);
  setF(cal, QStringLiteral("YearlyHoursWorked"), mm_.ProductionManHours + mm_.AuxiliaryManHours);
  if (writeSalvage) setF(cal, QStringLiteral("Salvage"), SalvageTotal(salvage_));
  cal.post();

  if (writeYears) WriteYears();
  tx.commit();
}

void TDCFCalculation::WriteYears() {
  Dataset& years = *t_.DCFYears;
  years.checkBrowseMode();
  Table* table = dynamic_cast<Table*>(&years);
  const auto& columns = DCFYearColumns();
  if (!table) {
    // Any other dataset: record by record through its own events.
    years.first();
    while (!years.isEmpty()) years.remove();
    for (size_t i = 0; i < table_.Years.size(); ++i) {
      const TDCFYear& y = table_.Years[i];
      years.append();
      years.fieldByName(QStringLiteral("Year")).setAsInteger(y.Year);
      for (const auto& c : columns)
        if (!(extraYear_ && i == 0) || isExtraYearColumn(c.name))
          years.fieldByName(c.name).setAsFloat(c.value(y));
      years.post();
    }
    years.first();
    return;
  }
  // The yearly records carry no rules of their own, so the table is rewritten with one
  // prepared statement instead of a cursor insert per record: the threshold search stores
  // its last table in a fraction of the time. The cursor is refreshed afterwards.
  SqlConnection& conn = table->database()->connection();
  const Dataset& area = *t_.Area;
  const QVariant seamId = area.fieldByName(QStringLiteral("SeamID")).value();
  const QVariant resId = area.fieldByName(QStringLiteral("AreaID")).value();
  const QString name = quoteIdent(table->tableName());
  conn.execute(QStringLiteral("DELETE FROM %1 WHERE SeamID = ? AND ResID = ?").arg(name),
               {seamId, resId});
  QStringList cols = {QStringLiteral("SeamID"), QStringLiteral("ResID"), QStringLiteral("Year")};
  for (const auto& c : columns) cols << quoteIdent(c.name);
  SqlStatement insert(
      conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(name, cols.join(QStringLiteral(", ")),
                     QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
  for (size_t i = 0; i < table_.Years.size(); ++i) {
    const TDCFYear& y = table_.Years[i];
    insert.bind(1, seamId);
    insert.bind(2, resId);
    insert.bind(3, y.Year);
    const bool extra = extraYear_ && i == 0;
    for (size_t c = 0; c < columns.size(); ++c) {
      // The extra first year holds only the costs moved into it; its other fields stay empty.
      if (extra && !isExtraYearColumn(columns[c].name)) continue;
      const double v = columns[c].value(y);
      if (!std::isfinite(v)) throw EOverflow();
      insert.bind(static_cast<int>(c) + 4, v);
    }
    insert.step();
    insert.reset();
  }
  years.refresh();
  years.first();
}

TDCFCalculation::AreaResult TDCFCalculation::Failed(bool thresholdMode) {
  AreaResult r;
  r.IRR = thresholdMode ? 0 : kDCFFailure;
  r.ThresholdPrice = thresholdMode ? kDCFFailure : 0;
  r.Calculated = false;
  return r;
}

void TDCFCalculation::MarkFailed(bool thresholdMode) {
  Dataset& area = *t_.Area;
  const AreaResult r = Failed(thresholdMode);
  area.cancel();
  Transaction tx(*area.database());
  area.edit();
  area.fieldByName(QStringLiteral("IRR")).setAsFloat(*r.IRR);
  area.fieldByName(QStringLiteral("ThresholdPrice")).setAsFloat(*r.ThresholdPrice);
  area.fieldByName(QStringLiteral("Calculated")).setAsBoolean(*r.Calculated);
  area.post();
  tx.commit();
}

void TDCFCalculation::CalculateDCF() {
  salvage_ = {};
  schedulesRead_ = false;
  tableBuilt_ = false;
  extraYear_ = false;
  trials_ = 0;
  npvErrorReported_ = false;
  trialPrice_ = 0;
  try {
    ReadInputs();
    if (debugOn_) ApplyDebugCapital(mm_, debug_);
    tons_ = ComputeAreaTons(areaInputs_, mm_, debugOn_ ? &debug_ : nullptr);
    for (TDCFAreaTons::Notice n : tons_.Notices) {
      switch (n) {
        case TDCFAreaTons::Notice::NoCoalInPlace: {
          const QString text =
              QStringLiteral("Error: Number of LMU\"s is < 1.  Your Total in place coal is 0 tons");
          Report(text, text, true);
          break;
        }
        case TDCFAreaTons::Notice::MineLifeZero:
          LogMineLifeZero(false);
          calcErrors().add(QStringLiteral("Area: ") + areaName_ + QStringLiteral(" -- ") +
                           QString::fromLatin1(kMineLifeZero));
          break;
        case TDCFAreaTons::Notice::FractionTooSmall: {
          const QString text =
              QStringLiteral("Not enough coal to be mined in fractional part of LPU.");
          Report(text, text, false, FormatThousands(tons_.LMUQuotient, 10, 2),
                 FormatThousands(tons_.FractionTons, 20, 0));
          break;
        }
      }
    }

    yearly_.UnitCode = unitCode_;
    yearly_.ThresholdMode = thresholdMode_;
    yearly_.MineModel = mm_;
    yearly_.MineLifeLPU = tons_.MineLifeLPU;
    yearly_.InPlacePerYear = tons_.InPlacePerYear;
    yearly_.UnitTonsPerYear = tons_.UnitTonsPerYear;
    yearly_.UnitOM = tons_.StoredOM;
    yearly_.UnitSalesTaxItem = tons_.StoredSalesTaxItem;

    AreaResult result;
    if (!thresholdMode_) {
      // Rate of return. The first pass carries year 1 at the area's stored rate; a stored
      // failure (or any rate at or below -100%) would make that carry absurd, so it starts
      // from 0 instead.
      const double seed = storedIrr_ <= -100 ? 0 : storedIrr_ / 100;
      if (!FillYearlyTable(yearly_.Tax.MarketTon, seed)) {
        Write(Failed(false), false, false);
        return;
      }
      const double irr = CalculateIRR();
      result.IRR = irr;
      if (tons_.LMUCount < 1 || irr == kDCFFailure) {
        result.Calculated = false;
      } else {
        if (!FillYearlyTable(yearly_.Tax.MarketTon, irr / 100)) {
          Write(Failed(false), true, false);
          return;
        }
        const double second = CalculateIRR();
        result.HurdleRate = 0;
        result.ThresholdPrice = 0;
        result.IRR = second;
        result.Calculated = second != kDCFFailure;
        result.MarketPrice = yearly_.Tax.MarketTon;
      }
    } else if (tons_.LMUCount == 0) {
      result.HurdleRate = 0;
      result.ThresholdPrice = 0;
      result.IRR = 0;
      result.MarketPrice = 0;
      result.Calculated = true;
      result.LMUOk = false;
    } else {
      struct TooManyYears {};
      const double carry = hurdleRate_ / 100;
      TThresholdSearch search;
      try {
        search = SearchThresholdPrice([&](double price) {
          trialPrice_ = price;
          if (!FillYearlyTable(price, carry)) throw TooManyYears{};
          return CalculateNPV();
        });
      } catch (const TooManyYears&) {
        Write(Failed(true), false, false);
        return;
      }
      trialPrice_ = search.price;
      if (search.outcome == TThresholdSearch::Outcome::TrialLimit) {
        Report(QString::fromLatin1(kREP27), QString::fromLatin1(kREP27), true);
        Write(Failed(true), true, false);
        return;
      }
      result.HurdleRate = hurdleRate_;
      result.ThresholdPrice = trialPrice_;
      result.IRR = 0;
      result.MarketPrice = 0;
      result.Calculated = true;
      if (search.outcome == TThresholdSearch::Outcome::Searched) AddExtraYearLineToYearlyReport();
    }
    Write(result, tableBuilt_, true);
  } catch (...) {
    // The area must not keep an earlier result; the caller records the error itself.
    const std::exception_ptr error = std::current_exception();
    QString what = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(error);
    } catch (const DatasetError& e) {
      what = e.message();
    } catch (const std::exception& e) {
      what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    try {
      MarkFailed(thresholdMode_);
      const QString text = QStringLiteral("Error in calculating the DCF: ") + what;
      Report(text, text, true);
    } catch (...) {
    }
    std::rethrow_exception(error);
  }
}

}  // namespace quarnel
