#pragma once
// The run logic of the DCF Calculator, without a window: values the current area, or every
// area of the current seam, by a mine-model run with the area's own thickness and density
// followed by a DCF run. An area whose standard run leaves LMUOk False is valued again with a
// fractional unit. Problems go to the DCF report log while its batch flag is set, otherwise to
// message boxes (prompts()); every run writes its steps to the general log.
//
// The window drives one object of this class for the whole run of the program. It works on the
// shared cursors of the two data modules (the current project, seam and area are those of
// ProjectT, SeamT and AreaT) and opens the result datasets it needs when they are closed, but
// never a closed database: a run on one stops with the error kDatabaseClosed.
//
// A filter on AreaT (the reports window's DCF filter, the calculator's own) may test fields a
// run writes (MineTypeID, UseFractionalLMU, LMUOk, Calculated, CostPerTon). So a run lifts the
// filter while it works and finds every area by its key: Calculate All first collects the keys
// of the areas the filter passes, in their order. Afterwards the filter is back and the cursor
// is on the last area valued when the filter still passes it.
#include <QString>
#include <functional>
#include <memory>

namespace quarnel {

class TDCFCalculation;
class TDCFReportLog;
class TGeneralLog;
class TMineModelCalculation;
class TModelReads;
class TProjectDataForm;
class TQuarnelDataForm;

// Texts of the run; "\r" breaks a line in a box.
inline constexpr char kNoAreasToCalculate[] = "There are no areas to calculate a report on!.";
inline constexpr char kDatabaseClosed[] = "No database is open.\rOpen a database to calculate.";
inline constexpr char kNoMineData[] =
    "No Mine Data entered!\rComplete the Mine Model before\rcalculating model cost.";

class TDCFCalculatorRun {
 public:
  // ProgressBar of the window: a mine-model run advances it three times by this step.
  static constexpr int kModelProgressStep = 33;

  // The log objects belong to the caller and must outlive this object. The general log's
  // rollover reads RunInProgress through its runInProgress hook, which this object sets.
  TDCFCalculatorRun(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                    TDCFReportLog& reportLog, TGeneralLog& generalLog);
  ~TDCFCalculatorRun();
  TDCFCalculatorRun(const TDCFCalculatorRun&) = delete;
  TDCFCalculatorRun& operator=(const TDCFCalculatorRun&) = delete;

  // --- the three calculate buttons -----------------------------------------------------------

  // "Calculate New Standard LPU DCF Report" (fractional false) and "Calculate New Fractional
  // LPU DCF Report" (true): values the current area. With no area (as filtered) only the box
  // kNoAreasToCalculate is shown. The report log is not restarted. A database error is passed
  // on after the run state has been cleared.
  void CalculateCurrentArea(bool fractional);
  // "Calculate All Areas, LPU DCF Reports": restarts the report log and values every area of
  // the current seam that the area filter passes, in the area data's order. An error raised
  // while one area is valued becomes a report-log line about that area (and a general-log
  // entry); the run goes on with the next area. A run that leaves areas not valued (an error
  // ended their run, they could not be found or stored) says so in one more line before "Report
  // Finished", also when it ends by an error.
  void CalculateAllAreas();
  // The areas the last Calculate All run set out to value and left not valued (stored).
  int AreasNotValued() const { return areasNotValued_; }
  // Runs after this one go on from the model reads it kept (TModelReads::keepBetweenRuns): for
  // a caller that filters none of the lists between runs.
  void KeepModelReadsBetweenRuns();

  // --- steps ---------------------------------------------------------------------------------

  // Values the current area. Returns true when the area reached the DCF engine (its standard
  // or fractional result was written); false when a missing table, missing report data or a
  // failed mine-model run stopped it (reported as a log line or a box).
  bool CalDCFReport();
  // True when ProjectT, SeamT and AreaT (as filtered) each have a record; otherwise shows the
  // first failing message (REP22, REP23, REP25) in an error box.
  bool CheckReportData();
  // Writes the area's average thicknesses, checks its references and runs the mine-model
  // engine; on success the area carries the mine type of the model's last section and the
  // model is marked NeedsReCalculate. True when MineModelResult holds a successful run.
  bool CalAreaMineModel();
  // Creates MineModelResult with the area's values and runs it; leaves it empty when the
  // model has no section or the run fails.
  void RunMineModelCalculation();
  // Steps of Calculate All: set UseFractionalLMU on the current area, post, CalDCFReport.
  bool CalStandardLPU();
  bool CalFractionalLPU();

  // --- state ---------------------------------------------------------------------------------

  // Set while one of the three buttons runs.
  bool RunInProgress() const { return runInProgress_; }
  // The engines of the run in progress; null between runs.
  TMineModelCalculation* MineModelResult() const { return mineModelResult_.get(); }
  TDCFCalculation* DCFEngine() const { return dcfEngine_.get(); }

  TDCFReportLog& ReportLog() const { return reportLog_; }
  TGeneralLog& GeneralLog() const { return generalLog_; }

  // --- what the window shows -----------------------------------------------------------------

  // DCFProgressBar: the position and maximum, one step per area of a Calculate All run.
  std::function<void(int position, int maximum)> onAreaProgress;
  // ProgressBar: 0, then kModelProgressStep per advance.
  std::function<void(int position)> onModelProgress;
  // Status panel 2: true when a run starts ("Calculating"), false when it ends.
  std::function<void(bool calculating)> onCalculating;

 private:
  class RunScope;

  void openDatasets();
  // Reports a failure of CalDCFReport about the current area: a report-log line while the
  // batch flag is set, otherwise a box of the given kind.
  void reportAreaFailure(const char* logText, const char* boxText, bool errorBox);
  // A line about the current area in the report log (the DCF Calculator's layout).
  void logAreaLine(const QString& message);
  void setUseFractionalLMU(bool fractional);
  void copyRecoveryRates();
  void setModelProgress(int position);
  void advanceModelProgress();
  // "Area ID: " + the current area's id.
  void logAreaId();
  int currentAreaId() const;
  // Moves AreaT to the area with this key; false when it is not there.
  bool positionOnArea(int areaId);
  void freeEngines();

  TQuarnelDataForm& mineData_;
  TProjectDataForm& projectData_;
  TDCFReportLog& reportLog_;
  TGeneralLog& generalLog_;

  bool runInProgress_ = false;
  // Inside Calculate All: the yearly cursor is refreshed once, at the end of the run.
  bool allAreasRun_ = false;
  int areasNotValued_ = 0;
  int modelProgress_ = 0;
  std::unique_ptr<TMineModelCalculation> mineModelResult_;
  // What the models' rows gave, kept from one area to the next of a run.
  std::unique_ptr<TModelReads> modelReads_;
  std::unique_ptr<TDCFCalculation> dcfEngine_;
};

}  // namespace quarnel
