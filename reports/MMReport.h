#pragma once
// "Mine Model Report": the hidden window that prints the mine-model report. A caller leaves the
// run's inputs on it and calls Execute(): the user chooses the output ("Output Options"), the
// engine runs once on the current mine model of the mine-data module, the body is written
// (reports/MineModelReport) and goes to the preview, the printer or a file.
#include <QMainWindow>
#include <functional>

#include "platform/Notification.h"
#include "reports/MineModelReport.h"
#include "reports/ReportOutput.h"

namespace quarnel {

class TQuarnelDataForm;

class TMMReport : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMMReport(QWidget* parent = nullptr);

  // The mine-data module whose current mine model is printed (created after this window).
  TQuarnelDataForm* MineData = nullptr;

  // Inputs of the next run, handed unchanged to the engine.
  int TaxID = 0;
  int HaulID = 0;
  double AveThickCoal = 0;
  double AveThickParting = 0;
  double CoalDensity = 0;
  double PartingDensity = 0;
  bool UseAreaValues = false;
  bool Washed = true;
  int ReportMode = WholeReport;  // 0 whole report, 1 labour tables, 2 equipment tables

  // The inputs of a run on the model's own values: the given tax and haul tables, no area's
  // thicknesses or densities.
  void UseModelValues(int taxId, int haulId);

  // Where the settings are read at print time: the Setup window's report fields (margins, title
  // size, font) and the reports window's titles; the cost type comes from appState(). Unset,
  // the defaults of MineModelReportSettings hold.
  std::function<void(MineModelReportSettings&)> ReadSetupFields;
  std::function<void(MineModelReportSettings&)> ReadReportTitles;
  // Raised after a run whose calculation failed: the reports window turns its "Mine Model
  // Calculation Error Log" button red.
  Notification<> CalculationFailed;

  // Runs the report: the output choice, then the body to that output. False when the user
  // cancelled the choice or nothing was printed.
  bool Execute();

  // The display list of one run with the current inputs and settings (the body without the
  // output choice); progress hears of each page begun.
  ReportDocument BuildReport(const PageProgress& progress = {});

  // The settings a run reads.
  MineModelReportSettings Settings() const;

 private:
  ReportOutput output_;
};

}  // namespace quarnel
