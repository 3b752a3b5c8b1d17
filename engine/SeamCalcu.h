#pragma once
// The resource summary of the current seam, or of every seam of the current project: tons in
// place, previously mined and restricted from the seam records; each area's coal, parting and
// dilution tons by mining method; one line per group of areas and one total line per mine
// type with mineable, run-of-mine (ROM) and clean tons and costs; the 21-row resource table;
// mining and washing losses per method; coal quality; the lines at or below the average
// market price; clean tons by cost class; and the feed of the current cost summary's ranges.
//
// The caller (the project/seam report) opens the project module's AreaQ on the areas of the
// seam or project, ordered by MineTypeID then MMID (the grouping relies on that order), sets
// the three options, runs CalculateSummary once and reads the results.
//
// The run writes: the mine types of the current seam's areas (8 becomes 6; 10 and 12 become
// 9: the model's last section type that the DCF Calculator leaves there), and the range sums
// of the current cost summary. Only one object may exist at a time, because it walks and edits
// the project module's shared cursors.
#include <QString>
#include <array>
#include <stdexcept>
#include <vector>

namespace quarnel {

class TProjectDataForm;
class TQuarnelDataForm;

struct TGroupLine {
  double MineableTons = 0;
  double ROMTons = 0;
  double CleanTons = 0;
  double CleanCost = 0;
  double CostPerTon = 0;    // CleanCost / CleanTons
  double ROMPercent = 0;    // ROMTons / MineableTons x 100
  double CleanPercent = 0;  // CleanTons / ROMTons x 100
  QString GroupName;        // at most 35 characters
  bool IsTotalLine = false;
  int MineTypeID = 0;
};

// Rows of ResourceTable.
namespace resource_row {
inline constexpr int TotalInPlace = 0, MinedUnderground = 1, MinedSurface = 2, MinedOut = 3,
                     ThinCoal = 4, Environmental = 5, Technical = 6, Barrier = 7,
                     TotalRestrictions = 8, ContinuousMiner = 9, Longwall = 10,
                     TotalUnderground = 11, Auger = 12, ContourStrip = 13, Dragline = 14,
                     MountainTop = 15, TruckShovel = 16, TruckShovelDragline = 17, Highwall = 18,
                     TotalSurface = 19, TotalMineable = 20;
}
// Columns of ResourceTable: tons of coal, parting and dilution, their total, its percent of
// the total in place; for rows 9 to 20 also mining recovery percent, ROM tons, wash recovery
// percent and saleable (clean) tons.
namespace resource_col {
inline constexpr int Coal = 0, Parting = 1, Dilution = 2, InPlace = 3, PercentOfTotal = 4,
                     MiningRecovery = 5, ROMTons = 6, WashRecovery = 7, CleanTons = 8;
}

// Thrown when a second TSeamCalcu is created while one exists.
class ESeamCalcuInUse : public std::logic_error {
 public:
  ESeamCalcuInUse();
};

class TSeamCalcu {
 public:
  TSeamCalcu(TProjectDataForm& project, TQuarnelDataForm& mineData);
  ~TSeamCalcu();
  TSeamCalcu(const TSeamCalcu&) = delete;
  TSeamCalcu& operator=(const TSeamCalcu&) = delete;

  // Options, set before CalculateSummary.
  bool CurrentSeamOnly = true;   // false: the seam sums of every seam of the current project
  bool QualityFromArea = false;  // quality row from the last area of AreaQ, not the seam
  bool AtOrAbovePrice = false;   // cumulative range sums

  void CalculateSummary();

  // Results.
  QString LessThanHeading;  // the project's label of the thin-coal restriction
  std::array<std::array<double, 9>, 21> ResourceTable{};
  // Rows 0 to 8: auger, contour strip, dragline, mountain top removal, truck and shovel,
  // continuous miner, longwall, truck-shovel and dragline, highwall; columns: mineable tons in
  // place, 100, mine loss rate (a fraction), -, tons lost in mining, their percent, wash loss
  // percent, -, tons lost in washing, their percent, saleable tons, their percent.
  // Row 9: sulfur, -, ash, -, Btu/lb, million Btu/ton, -, moisture, -, moist mineral-matter-
  // free Btu, average market price. Row 10: restricted tons in total and by kind with
  // percents. Row 11: total resources, mined out, restricted, lost in mining, lost in washing,
  // saleable, with percents.
  std::array<std::array<double, 12>, 12> MethodRecoveryTable{};
  // Rows: cost classes 0 to 9 (GetCostClass); columns 0 to 8 clean tons by method (order of
  // MethodRecoveryTable's rows), 9 the row total, 10 its percent of all tons in place.
  std::array<std::array<double, 11>, 10> CostClassTable{};
  TGroupLine GroupLineBuffer;
  double AverageDilutionInches = 0;

  // Group and economic lines are numbered from 1 to LineCount(); the two tables run in step.
  int LineCount() const;
  const TGroupLine& GroupLine(int n) const;
  const TGroupLine& EconomicLine(int n) const;
  // Copy entry n into GroupLineBuffer.
  void ReadGroupLine(int n);
  void ReadEconomicLine(int n);

  // The rates of a line from its four sums; each 0 when its divisor is 0, none rounded.
  static void CalculateGroupRates(TGroupLine& line);
  // Dollars per clean ton to class 0 (< 4) .. 9 (>= 50).
  static int GetCostClass(double costPerTon);
  // ResourceTable row receiving a mine type's tons; -1 for none.
  static int MethodRow(int mineTypeId);
  // CostClassTable column of a mine type; -1 for none.
  static int CostClassColumn(int mineTypeId);

 private:
  struct RowTotals {
    double mineable = 0, rom = 0, clean = 0;
  };

  void NormalizeAreaMineTypes();
  void InitializeSummaryArrays();
  void SumAreas();
  void SumSeamRecord();
  void CloseGroup(int blockStart, const QString& mineTypeName);
  void CalculateResourceTotals();
  void CalculateMethodRates();
  void BuildEconomicTable();
  void AddEconomicLine(int n);
  void AddEconomicTotalLine(int n);
  void ClearRunningTotals();
  void SumByCostClass();
  bool UseGroupings() const;
  QString MineTypeName(int mineTypeId);

  TProjectDataForm& project_;
  TQuarnelDataForm& mineData_;
  // The group and economic lines, numbered from 1 (entry 0 unused).
  std::vector<TGroupLine> GroupLines = std::vector<TGroupLine>(1);
  std::vector<TGroupLine> EconomicLines = std::vector<TGroupLine>(1);
  double averageMarketPrice_ = 0;
  std::array<RowTotals, 21> rowTotals_{};  // run-of-mine sums per method row over its blocks
  TGroupLine running_;                     // economic sums since the last total line
  struct AreaQuality {
    double sulfur = 0, ash = 0, btu = 0, moisture = 0;
  } lastArea_;
};

}  // namespace quarnel
