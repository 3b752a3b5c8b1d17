#include "engine/DCFCore.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "data/MineTypes.h"
#include "data/SchemaNames.h"
#include "platform/Rounding.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUARNEL_CLEARS_UPPER_VECTOR_HALVES 1
#endif

namespace quarnel {

namespace {

#ifdef QUARNEL_CLEARS_UPPER_VECTOR_HALVES
__attribute__((target("avx"))) void zeroUpperHalves() { _mm256_zeroupper(); }
#endif

// Qt 6.4's string hash, on processors with VAES and AVX-512, returns with the upper halves of the
// vector registers in use, and every field looked up by name hashes its name. Until something
// clears them, each SSE instruction of a table's arithmetic has to keep the upper half of its
// register and waits for it: a table built after a field look-up takes twice its time.
void clearUpperVectorHalves() {
#ifdef QUARNEL_CLEARS_UPPER_VECTOR_HALVES
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) zeroUpperHalves();
#endif
}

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

QString dcfCal1Name(int material, int unit, const char* suffix) {
  const QString s = QString::fromLatin1(suffix);
  // Two names are spelt differently in every database and report template.
  if (material == 3 && unit == 0 && s == QLatin1String("Recovered2"))
    return db::DCFCal1::TLRevcovered2;
  if (material == 1 && unit == 3 && s == QLatin1String("OutOfWP")) return db::DCFCal1::PTOutofWP;
  return QString(QLatin1Char(kMaterial[material])) + QLatin1Char(kUnitLetter[unit]) + s;
}

// The result record's per-unit field names, made once: every area writes all of them.
struct DCFCal1Names {
  QString recovered[4][4], place[4][4], co[4][4], recovered2[4][4], outOfWP[4][4];  // [m][u]
  QString inP[4], outWP[4];
  DCFCal1Names() {
    for (int m = 0; m < 4; ++m) {
      for (int u = 0; u < 4; ++u) {
        recovered[m][u] = dcfCal1Name(m, u, "Recovered");
        place[m][u] = dcfCal1Name(m, u, "Place");
        co[m][u] = dcfCal1Name(m, u, "CO");
        recovered2[m][u] = dcfCal1Name(m, u, "Recovered2");
        outOfWP[m][u] = dcfCal1Name(m, u, "OutOfWP");
      }
      inP[m] = QString(QLatin1Char(kMaterial[m])) + QStringLiteral("InP");
      outWP[m] = QString(QLatin1Char(kMaterial[m])) + QStringLiteral("OutWP");
    }
  }
};

const DCFCal1Names& dcfCal1Names() {
  static const DCFCal1Names names;
  return names;
}

}  // namespace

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
    const double m = roundHalfEven(a.MineLife);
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
  out.reserve(128);
  auto put = [&out](const QString& name, double v) { out.emplace_back(name, v); };
  const DCFCal1Names& names = dcfCal1Names();
  for (int u = 0; u < 4; ++u)
    for (int m = 0; m < 4; ++m)
      put(names.recovered[m][u], u < 3 ? r.UnitTonsPerYear[u][m] : r.AllUnitsTonsPerYear[m]);
  for (int u = 0; u < 4; ++u)
    for (int m = 0; m < 4; ++m) put(names.place[m][u], u < 3 ? place[u][m] : placeTotal[m]);
  for (int m = 0; m < 4; ++m) {
    put(names.inP[m], lpuPlace[m]);
    put(names.outWP[m], lpuOut[m]);
  }
  for (int u = 0; u < 4; ++u) {
    for (int m = 0; m < 4; ++m) {
      put(names.co[m][u], co[u][m]);
      put(names.recovered2[m][u], rec2[u][m]);
      put(names.outOfWP[m][u], owp[u][m]);
    }
  }
  put(db::DCFCal1::RccTotal, r.TonsToMarketPerLMU);
  put(db::DCFCal1::RccCoal, n != 0 ? lpuOut[kCoal] / n : owp[3][kCoal]);
  put(db::DCFCal1::RccParting, n != 0 ? lpuOut[kParting] / n : owp[3][kParting]);
  put(db::DCFCal1::RccDilution, n != 0 ? lpuOut[kDilution] / n : owp[3][kDilution]);
  r.StoredOM = r.UnitOMPerTon;
  r.StoredSalesTaxItem = r.UnitSalesTaxBase;
  if (debug) {
    r.StoredOM[0] = debug->EOMLW;
    r.StoredOM[1] = debug->EOMCM;
    r.StoredSalesTaxItem[0] = debug->STLW;
    r.StoredSalesTaxItem[1] = debug->STCM;
  }
  put(db::DCFCal1::OMLW, r.StoredOM[0]);
  put(db::DCFCal1::OMCM, r.StoredOM[1]);
  put(db::DCFCal1::OMTSD, r.StoredOM[2]);
  put(db::DCFCal1::SalesTaxItemLW, r.StoredSalesTaxItem[0]);
  put(db::DCFCal1::SalesTaxItemCM, r.StoredSalesTaxItem[1]);
  put(db::DCFCal1::SalesTaxItemTSD, r.StoredSalesTaxItem[2]);
  put(db::DCFCal1::NumLMU, r.LMUQuotient);
  put(db::DCFCal1::NumLMUFrac, r.FractionalQuotient);
  put(db::DCFCal1::MineLifeFrac, r.MineLifeLPU);
  put(db::DCFCal1::TonsToMarketLMU, r.TonsToMarketPerLMU);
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
                     [member = member, u](const TDCFYear& y) { return (y.*member)[u]; }});
    for (int k = 0; k < 6; ++k) {
      for (int u = 0; u < 3; ++u) {
        const QString cls = QString::number(kClassYears[k]) +
                            QStringLiteral("Year")  // not a schema name
                            + QString::number(u + 1);
        c.push_back(
            {QStringLiteral("Cap") + cls, [k, u](const TDCFYear& y) { return y.Cap[k][u]; }});
        c.push_back(
            {QStringLiteral("Dep") + cls, [k, u](const TDCFYear& y) { return y.Dep[k][u]; }});
      }
    }
    using Scalar = double TDCFYear::*;
    const std::pair<QString, Scalar> year[] = {
        {db::DCFYears::TaxRes, &TDCFYear::TaxRes},
        {db::DCFYears::TaxInSitu, &TDCFYear::TaxInSitu},
        {db::DCFYears::CumInSitu, &TDCFYear::CumInSitu},
        {db::DCFYears::MinPropTax, &TDCFYear::MinPropTax},
        {db::DCFYears::AATaxIncome, &TDCFYear::AATaxIncome},
        {db::DCFYears::NetWorth, &TDCFYear::NetWorth},
        {db::DCFYears::CapStock, &TDCFYear::CapStock},
        {db::DCFYears::CapStockTax, &TDCFYear::CapStockTax},
        {db::DCFYears::TangPropTax, &TDCFYear::TangPropTax},
        {db::DCFYears::RealPropTax, &TDCFYear::RealPropTax},
        {db::DCFYears::PrepPlant, &TDCFYear::PrepPlant},
        {db::DCFYears::RailLoadout, &TDCFYear::RailLoadout},
        {db::DCFYears::Hoist, &TDCFYear::Hoist},
        {db::DCFYears::Haulage, &TDCFYear::Haulage},
        {db::DCFYears::Royalty, &TDCFYear::Royalty},
        {db::DCFYears::SMCRA, &TDCFYear::SMCRA},
        {db::DCFYears::AdValoremTax, &TDCFYear::AdValoremTax},
        {db::DCFYears::OtherTax, &TDCFYear::OtherTax},
        {db::DCFYears::TaxPrice, &TDCFYear::TaxPrice},
        {db::DCFYears::Exploration, &TDCFYear::Exploration},
        {db::DCFYears::AcqCost, &TDCFYear::AcqCost},
        {db::DCFYears::DevelopCarried, &TDCFYear::DevelopCarried},
        {db::DCFYears::TaxesCarried, &TDCFYear::TaxesCarried},
        {db::DCFYears::TotalDeprec, &TDCFYear::TotalDeprec},
        {db::DCFYears::PriceMinusPBased, &TDCFYear::PriceMinusPBased},
        {db::DCFYears::AcqCostPreDev, &TDCFYear::AcqCostPreDev},
        {db::DCFYears::MineralTaxCarried, &TDCFYear::MineralTaxCarried},
        {db::DCFYears::CapOutLay, &TDCFYear::CapOutLay},
        {db::DCFYears::TotalOperatingCost, &TDCFYear::TotalOperatingCost},
        {db::DCFYears::OperatingCost, &TDCFYear::OperatingCost},
        {db::DCFYears::PercentDepletion, &TDCFYear::PercentDepletion},
        {db::DCFYears::TaxIncome, &TDCFYear::TaxIncome},
        {db::DCFYears::PerDepDeduc, &TDCFYear::PerDepDeduc},
        {db::DCFYears::Basis, &TDCFYear::Basis},
        {db::DCFYears::Excess, &TDCFYear::Excess},
        {db::DCFYears::PerDepDucRed, &TDCFYear::PerDepDucRed},
        {db::DCFYears::NetDepCredit, &TDCFYear::NetDepCredit},
        {db::DCFYears::TaxIncomeBasis, &TDCFYear::TaxIncomeBasis},
        {db::DCFYears::StateIncomeTax, &TDCFYear::StateIncomeTax},
        {db::DCFYears::FedTaxIncome, &TDCFYear::FedTaxIncome},
        {db::DCFYears::FedTax, &TDCFYear::FedTax},
        {db::DCFYears::AfterTaxIncome, &TDCFYear::AfterTaxIncome},
        {db::DCFYears::SeveranceTax, &TDCFYear::SeveranceTax},
        {db::DCFYears::BlackLungTax, &TDCFYear::BlackLungTax}};
    for (const auto& [name, member] : year)
      c.push_back({name, [member = member](const TDCFYear& y) { return y.*member; }});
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

// --- the yearly table, phase by phase ------------------------------------------------------

namespace {

// Run-of-mine coal per unit and year; one spare year so that "this year and the next" can
// always be read.
using UnitRom = std::array<std::array<double, 102>, 3>;

// The table being built and what stays fixed while it is.
struct TableBuild {
  const TDCFYearlyInputs& in;
  const TDCFMineModelResult& mm;
  const TDCFTaxRates& tax;
  int units;
  double salesPrice;
  TDCFYearlyTable& out;
  UnitRom unitRom{};
};

// What one year hands on to the next.
struct YearCarry {
  double share[3][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};  // tangible, per class
  double carriedHalf[4] = {};  // unit 1's tangible tax of the year before, with several units
  double realPropRemaining = 1;
  double prevTaxIncome = 0;
  double capOutLayYear1 = 0, taxesCarriedYear1 = 0, acqCostPreDevYear1 = 0, explorationYear1 = 0;
};

bool producing(const TableBuild& b, int u, int y) {
  const TUnitSchedule& s = b.in.Schedules[static_cast<size_t>(u)];
  return s.StartYear < y && y <= s.EndYear;
}

// Production schedule: pre-production, partial, full and finished years of each unit; then
// the coal in place mined so far, and each unit's run-of-mine coal for the mineral-property
// tax.
void scheduleProduction(TableBuild& b) {
  const double salesTaxPercent = b.tax.StateSales + b.tax.CountySales;
  // A unit mining all year.
  auto fullYear = [&](TDCFYear& r, int u) {
    const auto& tons = b.in.UnitTonsPerYear[static_cast<size_t>(u)];
    const auto& s = b.mm.SectionInputs[static_cast<size_t>(u)];
    r.CROM[u] = tons[kCoal];
    r.PROM[u] = tons[kParting];
    r.DROM[u] = tons[kDilution];
    r.CMkt[u] = tons[kCoal] * s.CoalRecoverWash / 100;
    r.PMkt[u] = tons[kParting] * s.PartingRecoverWash / 100;
    // Dilution leaves the wash plant at the parting recovery.
    r.DMkt[u] = tons[kDilution] * s.PartingRecoverWash / 100;
    const double om = b.in.UnitOM[static_cast<size_t>(u)];
    r.OMROM[u] = tons[kTotal] != 0 ? om * tons[kTotal] : om;
    r.SalesTax[u] = b.in.UnitSalesTaxItem[static_cast<size_t>(u)] * salesTaxPercent / 100;
    for (int k = 0; k < 6; ++k)
      r.Dep[k][u] =
          kFullYearFactor[k] * b.mm.CapitalByLife[static_cast<size_t>(u)][static_cast<size_t>(k)];
  };
  // A unit mining p percent of a year.
  auto partialYear = [&](TDCFYear& r, int u, double p) {
    const auto& tons = b.in.UnitTonsPerYear[static_cast<size_t>(u)];
    const auto& s = b.mm.SectionInputs[static_cast<size_t>(u)];
    r.CROM[u] = tons[kCoal] * p / 100;
    r.PROM[u] = tons[kParting] * p / 100;
    r.DROM[u] = tons[kDilution] * p / 100;
    r.CMkt[u] = tons[kCoal] * s.CoalRecoverWash * p / 10000;
    r.PMkt[u] = tons[kParting] * s.PartingRecoverWash * p / 10000;
    r.DMkt[u] = tons[kDilution] * s.PartingRecoverWash * p / 10000;
    const double om = b.in.UnitOM[static_cast<size_t>(u)];
    r.OMROM[u] = tons[kTotal] != 0 ? om * tons[kTotal] * p / 100 : om * p / 100;
    r.SalesTax[u] =
        b.in.UnitSalesTaxItem[static_cast<size_t>(u)] * (salesTaxPercent / 100 * p) / 100;
    for (int k = 0; k < 6; ++k)
      r.Dep[k][u] = kPartialYearFactor[k] *
                    b.mm.CapitalByLife[static_cast<size_t>(u)][static_cast<size_t>(k)] * p / 100;
  };

  int productionYearCount[3] = {}, partialStart[3] = {};
  const int numYears = b.in.NumYears;
  for (int y = 1; y <= numYears; ++y) {
    TDCFYear& r = b.out.Years[static_cast<size_t>(y - 1)];
    r.Year = y;
    for (int u = 0; u < b.units; ++u) {
      const TUnitSchedule& s = b.in.Schedules[static_cast<size_t>(u)];
      if (s.StartYear < y && y <= s.EndYear)
        r.DepreciateRealProp[u] =
            b.mm.CapitalByLife[static_cast<size_t>(u)][kMineLifeCapital] * s.RealPropertyShare;
      if (y <= s.StartYear) continue;  // no mining: the unit's columns stay 0
      const int c = ++productionYearCount[u];
      const double last = partialStart[u] + b.in.MineLifeLPU;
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
  double cumInSitu = 0;
  for (int y = 1; y <= numYears; ++y) {
    TDCFYear& r = b.out.Years[static_cast<size_t>(y - 1)];
    double year = 0;
    for (int u = 0; u < b.units; ++u)
      year += inPlace(r.CROM[u], b.mm.SectionInputs[static_cast<size_t>(u)].MineableRR);
    cumInSitu += year;
    r.CumInSitu = cumInSitu;
    for (int u = 0; u < b.units; ++u)
      b.unitRom[static_cast<size_t>(u)][static_cast<size_t>(y)] = r.CROM[u];
  }
}

// Resources still unmined, coal in place mined this year and the next, and the taxes on them
// and on the company's worth.
void resourceTaxes(const TableBuild& b, TDCFYear& r, int y) {
  const auto& tax = b.tax;
  r.TaxRes = nonNegative(b.in.InPlacePerYear * b.in.MineLifeLPU - r.CumInSitu);
  for (int u = 0; u < b.units; ++u) {
    const double rr = b.mm.SectionInputs[static_cast<size_t>(u)].MineableRR;
    if (rr != 0)
      r.TaxInSitu += (b.unitRom[static_cast<size_t>(u)][static_cast<size_t>(y)] +
                      b.unitRom[static_cast<size_t>(u)][static_cast<size_t>(y + 1)]) /
                     (rr / 100);
  }
  r.MinPropTax =
      nonNegative(r.TaxInSitu * (tax.RealMined - tax.RealUnmined) + r.TaxRes * tax.RealUnmined);
  if (y > 1) {
    const double avg = Get5YearAvgIncome(b.out.AfterTaxIncomeByYear, y - 1);
    r.AATaxIncome = avg > 0 ? avg : 0;
  }
  r.NetWorth = nonNegative(r.TaxInSitu * (tax.Value2Years - tax.ValueIn2Years) +
                           r.TaxRes * tax.ValueIn2Years);
  r.CapStock = nonNegative(((r.NetWorth * 0.75 + r.AATaxIncome / 0.095) * 0.5) - 125000);
  r.CapStockTax = nonNegative(r.CapStock * tax.CapStock / 100);
}

// Tangible property tax in each unit's production years (with several units, unit 1's tax is
// spread over two years), and the real-property tax, falling in equal steps over the LPU's
// life from year 2.
void propertyTaxes(const TableBuild& b, YearCarry& c, TDCFYear& r, int y) {
  const auto& tax = b.tax;
  const auto& mm = b.mm;
  const double tangibleRate = tax.PropTan * (tax.TangValueRate / 100);
  auto tangibleOf = [&](int u, double divisor) {
    const auto& t = mm.TangibleCapitalByLife[static_cast<size_t>(u)];
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += t[static_cast<size_t>(k)] / 100 * c.share[u][k] / divisor;
    return sum;
  };
  auto stepShares = [&](int u) {
    for (int k = 0; k < 4; ++k) c.share[u][k] = NextTangibleShare(k, c.share[u][k]);
  };
  if (producing(b, 0, y)) {
    if (b.in.UnitCode == 0) {
      r.TangPropTax = tangibleOf(0, 1) * tangibleRate;
    } else {
      r.TangPropTax = tangibleOf(0, 2) * tangibleRate + c.carriedHalf[0] + c.carriedHalf[1] +
                      c.carriedHalf[2] + c.carriedHalf[3];
      for (int k = 0; k < 4; ++k)
        c.carriedHalf[k] = mm.TangibleCapitalByLife[0][static_cast<size_t>(k)] * c.share[0][k] /
                           100 * tangibleRate / 2;
    }
    stepShares(0);
  }
  for (int u = 1; u < b.units; ++u) {
    if (!producing(b, u, y)) continue;
    r.TangPropTax += tangibleOf(u, 1) * tangibleRate;
    stepShares(u);
  }

  if (y >= 2 && c.realPropRemaining > 0) {
    r.RealPropTax = tax.PropRealPer100 * (tax.PropReal / 100 * mm.TotalRealPropertyCapital) *
                    c.realPropRemaining / 100;
    c.realPropRemaining -= b.in.MineLifeLPU != 0 ? 1 / b.in.MineLifeLPU : 0;
  }
}

// Costs and taxes per ton sold or mined. Returns the black-lung tax when its cap applies: a
// capped tax is a cost per ton, not a tax on the price.
double tonnageCosts(const TableBuild& b, TDCFYear& r) {
  const auto& tax = b.tax;
  const auto& mm = b.mm;
  const auto& cost = b.in.UnitCode == 0 ? mm.SectionInputs[0] : mm.SectionInputs[3];
  const double salesPrice = b.salesPrice;
  const double totalMarket = r.TotalMarket();
  r.PrepPlant = std::trunc(totalMarket) * cost.PrepPlantCostPerTon;
  r.RailLoadout = totalMarket * cost.CISRailLoadOutCost;
  double yearRomTons = 0;
  for (int u = 0; u < 3; ++u) yearRomTons += r.CROM[u] + r.PROM[u] + r.DROM[u];
  r.Hoist = yearRomTons != 0 ? cost.CISHoistCostHour * cost.DWYP * 24 : 0;
  r.Haulage = yearRomTons * cost.HaulCost;
  // The royalty is charged on run-of-mine tons.
  if (MineType::Surface.contains(mm.MineTypeID))
    r.Royalty = (tax.FedRoyalS + tax.StateRoyalS + tax.RoyalS36) / 100 * salesPrice * yearRomTons;
  else if (MineType::Underground.contains(mm.MineTypeID))
    r.Royalty = (tax.FedRoyalU + tax.StateRoyalU + tax.RoyalU24) / 100 * salesPrice * yearRomTons;
  r.SMCRA = totalMarket * cost.SMCRAFeePerTon;
  const double severance = tax.StateServance * totalMarket / 100;
  r.SeveranceTax = severance * salesPrice;
  const double adValorem = tax.StateAdVel * totalMarket / 100;
  r.AdValoremTax = adValorem * salesPrice;
  const double rate = b.in.SurfaceBlackLung ? tax.BlackLungS : tax.BlackLungU;
  const double cap = b.in.SurfaceBlackLung ? tax.MaxBlackLungS : tax.MaxBlackLungU;
  const double capTotal = totalMarket * cap;
  const double byRate = totalMarket * (rate * salesPrice / 100);
  double cappedBlackLung = 0, blackLungTons = 0;
  if (byRate > capTotal) {
    r.BlackLungTax = capTotal;
    cappedBlackLung = capTotal;
  } else {
    r.BlackLungTax = byRate;
    blackLungTons = totalMarket * rate / 100;
  }
  r.TaxPrice = blackLungTons + severance + adValorem;
  r.OtherTax = tax.StateFlat * totalMarket;
  r.Basis = tax.ValueIn2Years * r.TaxRes;
  return cappedBlackLung;
}

// Year 1's exploration, acquisition, taxes and capital outlay, carried into year 2 at the
// carry rate.
void carriedCosts(const TableBuild& b, YearCarry& c, TDCFYear& r, int y, double carryRate) {
  const auto& mm = b.mm;
  if (y == 1) {
    double coalInPlace = 0;
    for (int u = 0; u < b.units; ++u) {
      r.Exploration += mm.SectionInputs[static_cast<size_t>(u)].CISExploreResCost;
      const double rr = mm.SectionInputs[static_cast<size_t>(u)].MineableRR;
      if (rr != 0)
        coalInPlace +=
            b.in.UnitTonsPerYear[static_cast<size_t>(u)][kCoal] * b.in.MineLifeLPU / (rr / 100);
    }
    r.AcqCost = b.tax.Acquistion * coalInPlace;
    r.DevelopCarried = r.Exploration;
    c.explorationYear1 = r.Exploration;
    r.TaxesCarried = r.CapStockTax + r.MinPropTax;
    c.taxesCarriedYear1 = r.TaxesCarried;
    r.AcqCostPreDev = r.AcqCost + r.Exploration;
    c.acqCostPreDevYear1 = r.AcqCostPreDev;
    r.MineralTaxCarried = r.TaxesCarried;
    for (int u = 0; u < b.units; ++u) {
      if (b.in.Schedules[static_cast<size_t>(u)].StartYear != 1) continue;
      for (double v : mm.CapitalByLife[static_cast<size_t>(u)]) r.CapOutLay += v;
    }
    c.capOutLayYear1 = r.CapOutLay;
  } else if (y == 2) {
    r.CapOutLay = (1 + carryRate) * c.capOutLayYear1;
    r.TaxesCarried = c.taxesCarriedYear1;
    r.AcqCostPreDev = (1 + carryRate) * (1 + carryRate) * c.acqCostPreDevYear1;
    r.MineralTaxCarried = (1 + carryRate) * c.taxesCarriedYear1;
    r.DevelopCarried = c.explorationYear1;
  }
}

// Equipment bought again at the end of each class life, and its salvage when the LPU ends
// while it is still in use; then the year's depreciation.
void capitalAndSalvage(const TableBuild& b, TDCFYear& r, int y, TSalvageByClass& salvage) {
  const auto& mm = b.mm;
  for (int u = 0; u < b.units; ++u) {
    const TUnitSchedule& s = b.in.Schedules[static_cast<size_t>(u)];
    const double lpuEnd = s.StartYear + b.in.MineLifeLPU;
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
}

// Income, depletion, income taxes and the after-tax cash flow of a year after the first.
void incomeAndCashFlow(TableBuild& b, YearCarry& c, TDCFYear& r, int y, double cappedBlackLung) {
  const auto& tax = b.tax;
  const double salesPrice = b.salesPrice;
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
  for (int u = 0; u < b.units; ++u)
    minedInPlace += inPlace(r.CROM[u], b.mm.SectionInputs[static_cast<size_t>(u)].MineableRR);
  r.PercentDepletion =
      (salesPrice * market - tax.ValueIn2Years * minedInPlace) * tax.DepletionCoal / 100;
  const double base = r.PriceMinusPBased - r.OperatingCost - r.TotalDeprec - r.DevelopCarried;
  if (y == 2)
    r.TaxIncome = base - r.TaxesCarried;
  else if (c.prevTaxIncome < 0)  // a loss is carried forward until it is used up
    r.TaxIncome = base - r.TaxesCarried + c.prevTaxIncome;
  else
    r.TaxIncome = base;
  c.prevTaxIncome = r.TaxIncome;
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
  b.out.AfterTaxIncomeByYear[static_cast<size_t>(y)] = r.AfterTaxIncome;
}

}  // namespace

TDCFYearlyTable BuildYearlyTable(const TDCFYearlyInputs& in, double salesPrice, double carryRate,
                                 TSalvageByClass& salvage) {
  clearUpperVectorHalves();
  TDCFYearlyTable out;
  out.Years.resize(static_cast<size_t>(std::max(in.NumYears, 0)));
  TableBuild b{in, in.MineModel, in.Tax, in.UnitCode + 1, salesPrice, out, {}};
  scheduleProduction(b);
  YearCarry carry;
  for (int y = 1; y <= in.NumYears; ++y) {
    TDCFYear& r = out.Years[static_cast<size_t>(y - 1)];
    resourceTaxes(b, r, y);
    propertyTaxes(b, carry, r, y);
    const double cappedBlackLung = tonnageCosts(b, r);
    carriedCosts(b, carry, r, y, carryRate);
    capitalAndSalvage(b, r, y, salvage);
    if (y > 1) incomeAndCashFlow(b, carry, r, y, cappedBlackLung);  // year 1 has no income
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

namespace {

double stepFrom(double price, long double step, bool down) {
  // Stepped in extended precision and kept as a double, like the stored price.
  return static_cast<double>(down ? price - step : price + step);
}

// Raised inside the bracketing search when it must give way to the stepwise one.
struct GoStepwise {};

// The NPVs of the prices tried so far, in price order.
class KnownNpvs {
 public:
  const double* find(double price) const {
    const auto it = lowerBound(price);
    return it != v_.end() && it->first == price ? &it->second : nullptr;
  }
  // Adds a price's NPV; false when the NPVs no longer rise with the price.
  bool add(double price, double npv) {
    const auto it = v_.insert(lowerBound(price), {price, npv});
    if (std::isnan(npv)) return false;
    if (it != v_.begin() && !(std::prev(it)->second < npv)) return false;
    return std::next(it) == v_.end() || npv < std::next(it)->second;
  }
  // Of the prices known, the one nearest the crossing that has not crossed and the one nearest
  // it that has: a phase going down crosses below 0, a phase going up above 0.
  std::pair<std::optional<double>, std::optional<double>> bounds(bool down) const {
    const auto first = std::find_if(v_.begin(), v_.end(), [down](const auto& e) {
      return down ? e.second >= 0 : e.second > 0;
    });
    std::optional<double> above, below;
    if (first != v_.end()) above = first->first;
    if (first != v_.begin()) below = std::prev(first)->first;
    return down ? std::pair{above, below} : std::pair{below, above};
  }

 private:
  std::vector<std::pair<double, double>>::const_iterator lowerBound(double price) const {
    return std::lower_bound(v_.begin(), v_.end(), price,
                            [](const auto& e, double p) { return e.first < p; });
  }
  std::vector<std::pair<double, double>> v_;
};

}  // namespace

TThresholdSearch SearchThresholdPriceStepwise(const std::function<double(double)>& npvAt,
                                              int trialLimit) {
  TThresholdSearch s;
  s.stepwise = true;
  auto trialAt = [&](double price) {
    s.lastTrial = price;
    ++s.trials;
    return npvAt(price);
  };
  double trial = kFirstTrialPrice;
  double lastPrice = kFirstTrialPrice;
  double npv = trialAt(trial);
  double prevNpv = npv;
  s.price = trial;
  if (npv >= -1 && npv <= 1) return s;

  for (long double step : kSearchSteps) {
    const bool down = npv > 0;  // the price is too high
    int count = 0;
    bool crossed = false;
    do {
      trial = stepFrom(trial, step, down);
      npv = trialAt(trial);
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

TThresholdSearch SearchThresholdPrice(const TQuietNpv& quietNpvAt,
                                      const std::function<double(double)>& npvAt, int trialLimit) {
  TThresholdSearch s;
  KnownNpvs known;
  auto npvOf = [&](double price) {
    if (const double* v = known.find(price)) return *v;
    ++s.trials;
    const std::optional<double> v = quietNpvAt(price);
    if (!v) throw GoStepwise{};
    if (!known.add(price, *v)) throw GoStepwise{};
    return *v;
  };
  try {
    // The stepwise search's state, as it would be at the end of each phase.
    double trial = kFirstTrialPrice;
    double lastPrice = kFirstTrialPrice;
    double npv = npvOf(trial);
    s.price = s.lastTrial = trial;
    if (npv >= -1 && npv <= 1) return s;

    // Trial k of a phase (1, 2, ...) has crossed from some K on, the NPV rising with the price;
    // trial `cap` ends a phase that has not crossed before it.
    const int cap = std::max(trialLimit, 0) + 1;
    std::vector<double> prices;
    for (long double step : kSearchSteps) {
      const bool down = npv > 0;
      prices.assign(1, trial);
      auto priceAt = [&](int k) {
        while (static_cast<int>(prices.size()) <= k)
          prices.push_back(stepFrom(prices.back(), step, down));
        return prices[static_cast<size_t>(k)];
      };
      auto crossed = [down](double v) { return down ? v < 0 : v > 0; };
      auto before = [down](double p, double q) { return down ? p > q : p < q; };
      // lo has not crossed (0: none tried yet), hi has; hi = cap + 1 while none is known to.
      int lo = 0, hi = cap + 1;
      const auto [notCrossed, hasCrossed] = known.bounds(down);
      if (hasCrossed)
        for (int k = 1; k <= cap && hi > cap; ++k)
          if (!before(priceAt(k), *hasCrossed)) hi = k;
      if (notCrossed)
        while (lo + 1 < hi && lo + 1 <= cap && !before(*notCrossed, priceAt(lo + 1))) ++lo;
      if (hi > cap) {
        // Gallop: 1, 2, 4, ... trials on from the last known not to cross, up to trial cap.
        for (int g = 1;; g *= 2) {
          const int k = std::min(lo + g, cap);
          if (crossed(npvOf(priceAt(k)))) {
            hi = k;
            break;
          }
          lo = k;
          if (k == cap) break;
        }
      }
      while (hi <= cap && hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (crossed(npvOf(priceAt(mid))) ? hi : lo) = mid;
      }
      if (hi > cap) {
        // Trial cap has not crossed either: it ends the search.
        s.outcome = TThresholdSearch::Outcome::TrialLimit;
        s.price = s.lastTrial = priceAt(cap);
        return s;
      }
      // The stepwise search's trials hi - 1 and hi.
      const double prevNpv = hi > 1 ? npvOf(priceAt(hi - 1)) : npv;
      if (hi > 1) lastPrice = priceAt(hi - 1);
      npv = npvOf(priceAt(hi));
      if (!crossed(npv) || (hi > 1 && crossed(prevNpv))) throw GoStepwise{};
      s.lastTrial = priceAt(hi);
      trial = std::fabs(npv) < std::fabs(prevNpv) ? lastPrice : priceAt(hi);
      if (hi == cap) {
        s.outcome = TThresholdSearch::Outcome::TrialLimit;
        s.price = trial;
        return s;
      }
    }
    s.outcome = TThresholdSearch::Outcome::Searched;
    s.price = trial;
    return s;
  } catch (const GoStepwise&) {
    // Over the same NPVs: the trials already made are not made again.
    int more = 0;
    TThresholdSearch stepwise = SearchThresholdPriceStepwise(
        [&](double price) {
          if (const double* v = known.find(price)) return *v;
          ++more;
          return npvAt(price);
        },
        trialLimit);
    stepwise.trials = s.trials + more;
    return stepwise;
  }
}

}  // namespace quarnel
