#pragma once
// The mine-model window's cost run (CalculateModelCost) without the window: it creates, runs and
// frees the mine-model engine for the window's model (CalcMode ModelAlone) or for the current
// project area (CurrentArea, the area cost recalculation), keeps the eight figures the window
// shows and its progress, and tells the window through hooks. The window owns one and binds its
// fields to Results and Progress; headless callers use it alone.
#include <functional>

namespace quarnel {

class TMineModelCalculation;
class TProjectDataForm;
class TQuarnelDataForm;

// The eight figures of "Calculate Mining Cash Costs:".
struct TModelCostResults {
  double DIInCarRaw = 0, DIInCarRawPerTon = 0;
  double DIInCarWashed = 0, DIInCarWashedPerTon = 0;
  double CostInCarRaw = 0, CostInCarRawPerTon = 0;
  double CostInCarWashed = 0, CostInCarWashedPerTon = 0;
};

// What CalculateModelCost returns: whether a calculation ran, and the engine's CalcError
// (false when nothing ran).
struct TModelCostOutcome {
  bool Ran = false;
  bool CalcError = false;
};

class TMineModelCost {
 public:
  // projectData is needed for CalcMode CurrentArea only.
  TMineModelCost(TQuarnelDataForm& mineData, TProjectDataForm* projectData);
  ~TMineModelCost();
  TMineModelCost(const TMineModelCost&) = delete;
  TMineModelCost& operator=(const TMineModelCost&) = delete;

  // What a run values; the last value set is kept.
  enum Mode : int {
    // The current model alone: its current section's tax and haul tables, no area values,
    // washed.
    ModelAlone = 0,
    // The current area of the project data module with its seam's densities.
    CurrentArea = 1,
  };
  Mode CalcMode = ModelAlone;

  // Runs the engine on the current model; see the file comment. A model without sections shows
  // the "No Mine Data entered!" box and runs nothing. In CalcMode ModelAlone the finish box is
  // shown after every run, also a failed one. An exception from the run frees the engine, resets
  // the progress and goes on to the caller with the figures cleared.
  TModelCostOutcome CalculateModelCost();

  // The eight figures := 0 and the progress := 0.
  void ClearCostFields();

  const TModelCostResults& Results() const { return results_; }
  // The progress bar, 0 to 100.
  int Progress() const { return progress_; }
  // The engine of the run in progress; nullptr outside CalculateModelCost.
  const TMineModelCalculation* Calculation() const { return calculation_; }

  // Hooks of the window (each may be empty): switch its region check box off (the lookup
  // datasets' region filters go off, so the engine sees every lookup row), and repaint after
  // the figures or the progress changed.
  std::function<void()> SwitchRegionFilterOff;
  std::function<void()> Changed;

 private:
  void setProgress(int value);
  void createAndRun(TModelCostOutcome& outcome);

  TQuarnelDataForm& mineData_;
  TProjectDataForm* projectData_;
  TModelCostResults results_;
  int progress_ = 0;
  TMineModelCalculation* calculation_ = nullptr;
};

}  // namespace quarnel
