/*
 * Builds the mine-model report for TMMReport. Settings gathers the hook values and the cost type.
 * BuildReport runs the calculation engine on the current mine model with the member inputs and
 * writes the pages. Execute asks for the output first and sends the report last.
 */
#include "reports/MMReport.h"

#include <exception>

#include "data/AppState.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/MineModelCalculation.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "reports/ReportStatus.h"

namespace quarnel {

TMMReport::TMMReport(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MMReport"));
  setWindowTitle(QStringLiteral("Mine Model Report"));
}

MineModelReportSettings TMMReport::Settings() const {
  MineModelReportSettings s;
  if (ReadSetupFields) ReadSetupFields(s);
  if (ReadReportTitles) ReadReportTitles(s);
  // An unknown cost type text gives -1, which prints no cost name in the footer and no yearly
  // columns.
  s.costType = costTypeItem(appState().costType);
  return s;
}

ReportDocument TMMReport::BuildReport(const PageProgress& progress) {
  MineModelReportInput in;
  in.mode = ReportMode;
  in.settings = Settings();
  // Without a module, the report is written from a calculation over default inputs that is never
  // run here.
  if (!MineData)
    return buildMineModelReport(TMineModelCalculation(TMineModelInputs{}), in, progress);
  TQuarnelDataForm& mine = *MineData;
  // The layout follows the section row the caller left current.
  in.layout = mineModelLayout(integer(mine.MineDataMMT, db::MineDataMM::MineTypeID));
  in.mineTypeName = text(mine.MineDataMMT, db::MineDataMM::MineTypeName).trimmed();
  in.modelName = text(mine.MMT, db::MineModel::ModelName).trimmed();
  in.date = mine.MMT.fieldByName(db::MineModel::Date).value().toDate();
  in.mmid = integer(mine.MMT, db::MineModel::MMID);
  in.memo = text(mine.MMT, db::MineModel::MMMemo);

  // One engine per run, freed at the end; a failed calculation is told also when the writing
  // fails.
  TMineModelCalculation run(mine, HaulID, TaxID, AveThickCoal, AveThickParting, CoalDensity,
                            PartingDensity, Washed, UseAreaValues);
  run.Calculate();
  ReportDocument doc;
  try {
    doc = buildMineModelReport(run, in, progress);
  } catch (...) {
    if (run.CalcError) CalculationFailed();
    throw;
  }
  if (run.CalcError) CalculationFailed();
  return doc;
}

void TMMReport::UseModelValues(int taxId, int haulId) {
  TaxID = taxId;
  HaulID = haulId;
  AveThickCoal = 0;
  AveThickParting = 0;
  CoalDensity = 0;
  PartingDensity = 0;
  UseAreaValues = false;
}

bool TMMReport::Execute() {
  if (!chooseReportOutput(&output_, parentWidget())) return false;
  ReportDocument doc;
  try {
    // The status window is scoped to the try block, so it is gone before the report is sent.
    TReportStatusForm status(TReportStatusForm::Phase::Generating, parentWidget());
    doc = BuildReport(status.Progress());
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
  return sendReport(doc, output_, parentWidget());
}

}  // namespace quarnel
