/*
 * Runs the mine-model engine for one model or one project area and keeps the eight cost figures it
 * yields, raising a progress value and the Changed hook as it goes. CalculateModelCost checks that
 * the model has sections, switches the region filter off and clears the old figures. It then calls
 * createAndRun, which builds the engine and exposes it through calculation_ only while it runs. On
 * success progress goes 0, 30, 60, then 100 and back to 0.
 */
#include "engine/MineModelCost.h"

#include <QString>

#include <memory>

#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/MineModelCalculation.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {
constexpr char kFinished[] = "Finished Calculations Mine Model Calculations for :\r";
}  // namespace

TMineModelCost::TMineModelCost(TQuarnelDataForm& mineData, TProjectDataForm* projectData)
    : mineData_(mineData), projectData_(projectData) {}

TMineModelCost::~TMineModelCost() = default;

void TMineModelCost::setProgress(int value) {
  progress_ = value;
  if (Changed) Changed();
}

void TMineModelCost::ClearCostFields() {
  results_ = {};
  setProgress(0);
}

// Creates the engine with the arguments of the mode, runs it and shows its figures; the engine
// is freed on the way out, also by an exception.
void TMineModelCost::createAndRun(TModelCostOutcome& outcome) {
  std::unique_ptr<TMineModelCalculation> run;
  if (CalcMode == CurrentArea) {
    // Thrown before any engine exists; CalculateModelCost clears the figures and rethrows it.
    if (!projectData_) throw DatasetError(QStringLiteral("No project data for an area run"));
    const Dataset& area = projectData_->AreaT;
    const Dataset& seam = projectData_->SeamT;
    run = std::make_unique<TMineModelCalculation>(
        mineData_, integer(area, db::Area::HaulID), integer(area, db::Area::TaxID),
        num(area, db::Area::AveThickCoalInches), num(area, db::Area::AveThickParting),
        num(seam, db::Seam::MinedCoalDensity), num(seam, db::Seam::MinedPartingDensity),
        flag(area, db::Area::Washed), true);
  } else {
    const Dataset& assumptions = mineData_.MineDataTT;
    run = std::make_unique<TMineModelCalculation>(
        mineData_, integer(assumptions, db::MineData::HaulID),
        integer(assumptions, db::MineData::TaxID), 0, 0, 0, 0, true, false);
  }
  // Declared after run, so it is destroyed first: calculation_ is cleared before the engine is
  // freed and never points at a freed engine.
  struct Forget {
    TMineModelCalculation*& engine;
    ~Forget() { engine = nullptr; }
  } forget{calculation_};
  calculation_ = run.get();

  run->Calculate();
  outcome.Ran = true;
  outcome.CalcError = run->CalcError;
  if (run->CalcError) {
    // Zeroes the figures and progress, so finish then runs progress 40 and back to 0.
    ClearCostFields();
    return;
  }
  results_.DIInCarRaw = run->DIInCarRaw;
  results_.DIInCarRawPerTon = run->DIInCarRawPerTon;
  results_.DIInCarWashed = run->DIInCarWashed;
  results_.DIInCarWashedPerTon = run->DIInCarWashedPerTon;
  setProgress(progress_ + 30);
  results_.CostInCarRaw = run->CostInCarRaw;
  results_.CostInCarRawPerTon = run->CostInCarRawPerTon;
  results_.CostInCarWashed = run->CostInCarWashed;
  results_.CostInCarWashedPerTon = run->CostInCarWashedPerTon;
  if (Changed) Changed();
}

TModelCostOutcome TMineModelCost::CalculateModelCost() {
  TModelCostOutcome outcome;
  // A model without sections returns with Ran false.
  if (mineData_.MineDataMMT.isEmpty()) {
    prompts().error(QString::fromLatin1(kNoMineData));
    return outcome;
  }
  if (SwitchRegionFilterOff) SwitchRegionFilterOff();
  ClearCostFields();
  setProgress(progress_ + 30);

  // Copied so the finish box depends on the mode at the start of the run.
  const Mode mode = CalcMode;
  const QString modelName = text(mineData_.MMT, db::MineModel::ModelName);
  // The end of every run, also one ended by an exception.
  auto finish = [&] {
    setProgress(progress_ + 40);
    setProgress(0);
    if (mode == ModelAlone) prompts().information(QString::fromLatin1(kFinished) + modelName);
  };
  try {
    createAndRun(outcome);
  } catch (...) {
    // Also drops figures that were only partly copied before the throw.
    results_ = {};
    finish();
    throw;
  }
  finish();
  return outcome;
}

}  // namespace quarnel
