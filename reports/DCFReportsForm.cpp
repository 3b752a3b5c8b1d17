/*
 * Runs template reports through ppReport1 for the current row of AreaT. Each print operation
 * builds its filter texts from the area's fields and hands prepareAndRun a callback that opens and
 * filters the needed cursors in a PreparedCursors object. prepareAndRun keeps that object alive
 * across RunTemplate, so the template reads the filtered data, and the preparation is undone when
 * it returns. RunTemplate wraps loading and printing in the BeforeRun and AfterRun hooks and turns
 * any std::exception into an error box and false. The filter builders and FilterTaxAndHaul are
 * static so the end-user reports can reuse them.
 */
#include "reports/DCFReportsForm.h"

#include <exception>
#include <vector>

#include "data/Globals.h"
#include "data/MineTypes.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/Dataset.h"
#include "platform/Prompt.h"

namespace quarnel {

namespace {

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

TDCFReportsForm::TDCFReportsForm(TQuarnelDataForm& mineData, TProjectDataForm& projectData,
                                 QWidget* parent)
    : QWidget(parent), mineData_(mineData), projectData_(projectData) {
  setObjectName(QStringLiteral("DCFReportsForm"));
  setWindowTitle(QStringLiteral("DCF Reports"));
  ppReport1.Pipelines = DataModulePipelines(mineData_, projectData_);
}

QString TDCFReportsForm::CashFlowTemplate(int mineTypeId) {
  switch (mineTypeId) {
    case MineType::ContourStrip:
    case MineType::Dragline:
    case MineType::MountainTop:
    case MineType::TruckShovel:
    case MineType::ContinuousMiner:
    case MineType::Longwall:
    case MineType::Highwall: return QStringLiteral("CashFlow.rtm");
    case MineType::Auger:
    case MineType::LongwallDevelopment: return QStringLiteral("CashFlowLW.rtm");
    case MineType::TSDragline:
    case MineType::TSDraglineSecond:
    case MineType::TSDraglineThird: return QStringLiteral("CashFlowTSD.rtm");
    default: return {};
  }
}

// After calls AfterRun in its destructor, so the hook runs on every exit, including after the
// error box of a failed run. It is built only once BeforeRun has returned, so a BeforeRun that
// throws leaves AfterRun uncalled.
bool TDCFReportsForm::RunTemplate(const QString& fileName) {
  struct After {
    const std::function<void()>& hook;
    ~After() {
      if (hook) hook();
    }
  };
  if (BeforeRun) BeforeRun();
  const After after{AfterRun};
  try {
    ppReport1.Template_FileName = appFolders().ReportTemplatesFolder + fileName;
    ppReport1.LoadFromFile();
    ppReport1.DeviceType = TemplateReport::Device::Screen;
    ppReport1.Print();
    return true;
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
}

// prepared lives until this function returns, so the cursors stay open and filtered during
// RunTemplate and are undone only afterwards. A prepare that returns false prints nothing and
// shows no box here; one that throws shows the exception's text.
bool TDCFReportsForm::prepareAndRun(const std::function<bool(Prepared&)>& prepare,
                                    const QString& fileName) {
  Prepared prepared;
  try {
    if (!prepare(prepared)) return false;
  } catch (const std::exception& e) {
    prompts().error(QString::fromUtf8(e.what()));
    return false;
  }
  return RunTemplate(fileName);
}

bool TDCFReportsForm::PrintResourceArea(ResourceAreas which) {
  Dataset& area = projectData_.AreaT;
  if (!area.active() || area.isEmpty()) return false;
  QString filter;
  if (which == ResourceAreas::CurrentArea) {
    filter =
        QStringLiteral("%1 = %2").arg(db::Area::AreaID).arg(area[db::Area::AreaID].asLargeInt());
  } else {
    filter = LikeAreaFilter(area);
  }
  return prepareAndRun(
      [&](Prepared& p) {
        Prepared::filter(p.open(projectData_.DCF1T), filter);
        return true;
      },
      QString::fromLatin1(kResourceAreaTemplate));
}

bool TDCFReportsForm::PrintTaxHaulTables() {
  Dataset& area = projectData_.AreaT;
  if (!area.active() || area.isEmpty()) return false;
  return prepareAndRun([&](Prepared& p) { return FilterTaxAndHaul(p, mineData_, area); },
                       QString::fromLatin1(kTaxHaulTemplate));
}

// Example: seam 3 with LMUOk true and Calculated false gives (SeamID = 3) and (LMUOk = 'True') and
// (Calculated = 'False'), with the field names as the db constants spell them.
QString TDCFReportsForm::LikeAreaFilter(Dataset& area) {
  return QStringLiteral("(%1 = %2) and (%3 = '%4') and (%5 = '%6')")
      .arg(db::Area::SeamID, QString::number(area[db::Area::SeamID].asLargeInt()), db::Area::LMUOk,
           boolText(area[db::Area::LMUOk].asBoolean()), db::Area::Calculated,
           boolText(area[db::Area::Calculated].asBoolean()));
}

// Example: seam 3 and area 42 give (SeamID = 3) and (ResID = '42'). The numbers come from AreaT
// but the field names from DCFCal1, and ResID is compared as quoted text.
QString TDCFReportsForm::AreaResultsFilter(Dataset& area) {
  // The area's result rows (DCFCal1, DCFYears): their ResID is the area's key.
  return QStringLiteral("(%1 = %2) and (%3 = '%4')")
      .arg(db::DCFCal1::SeamID, QString::number(area[db::Area::SeamID].asLargeInt()),
           db::DCFCal1::ResID, QString::number(area[db::Area::AreaID].asLargeInt()));
}

bool TDCFReportsForm::FilterTaxAndHaul(PreparedCursors& p, TQuarnelDataForm& mineData,
                                       Dataset& area) {
  // Both cursors are opened through p before any check, so they are closed when p goes even if a
  // table is missing. The tax table is checked first; when it is missing, the haul table is not
  // looked for.
  const qint64 taxId = area[db::Area::TaxID].asLargeInt();
  const qint64 haulId = area[db::Area::HaulID].asLargeInt();
  Dataset& taxes = p.open(mineData.Taxes1T);
  Dataset& haul = p.open(mineData.HaulCost1T);
  if (!taxes.locate(db::Taxes::TaxID, {taxId})) {
    prompts().error(QString::fromLatin1(kNoTaxTableToPrint));
    return false;
  }
  if (!haul.locate(db::HaulCost::HaulID, {haulId})) {
    prompts().error(QString::fromLatin1(kNoHaulCostTableToPrint));
    return false;
  }
  PreparedCursors::filter(taxes, QStringLiteral("%1 = %2").arg(db::Taxes::TaxID).arg(taxId));
  PreparedCursors::filter(haul, QStringLiteral("%1 = %2").arg(db::HaulCost::HaulID).arg(haulId));
  return true;
}

bool TDCFReportsForm::PrintCashFlow() {
  Dataset& area = projectData_.AreaT;
  if (!area.active() || area.isEmpty()) return false;
  // A mine type outside the switch gives an empty name, and the operation returns false without a
  // box.
  const QString file = CashFlowTemplate(area[db::Area::MineTypeID].asInteger());
  if (file.isEmpty()) return false;
  const QString filter = AreaResultsFilter(area);
  return prepareAndRun(
      [&](Prepared& p) {
        Prepared::filter(p.open(projectData_.DCFCal1Q), filter);
        Prepared::filter(p.open(projectData_.DCFYears1T), filter);
        return true;
      },
      file);
}

}  // namespace quarnel
