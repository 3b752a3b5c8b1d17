#pragma once
// The one instance of every window and data module of the run, as the program creates them
// (app/Program.h). A pointer is null before its object is created and after it is destroyed;
// windows reach each other and the data modules through here.
namespace quarnel {

class TMainForm;
class TAboutBox;
class TProjectForm;
class TReportPrjForm;
class TCalendarForm;
class TMineDataForm;
class TRaveReportForm;
class TCopyTablesForm;
class TEEMMSelectForm;
class TGisInOutForm;
class TImportExportForm;
class TMMReport;
class TUpdateForm;
class TSmallAreaForm;
class TMineModelForm;
class TCopyDataForm;
class TSetupForm;
class TQuarnelDataForm;
class TProjectDataForm;
class TMineModelCalErrorForm;
class TQuarnelDataBasesForm;
class TEndUserReportForm;
class TProjectPrefForm;
class TDCFReportsForm;
class TDebugForm;
class TTaxHaulMMSelectForm;
class TAreaReviewForm;
class TChangeMMForm;
class TQualitySeamToAreaForm;
class TCreateAreaNameForm;
class TDCFReportLogForm;
class TSummarySetupForm;
class TChartingForm;
class TDCFCalForm;
class TCostIndexingSystemForm;

struct AppInstances {
  TMainForm* MainForm = nullptr;
  TAboutBox* AboutBox = nullptr;
  TProjectForm* ProjectForm = nullptr;
  TReportPrjForm* ReportPrjForm = nullptr;
  TCalendarForm* CalendarForm = nullptr;
  TMineDataForm* MineDataForm = nullptr;
  TRaveReportForm* RaveReportForm = nullptr;
  TCopyTablesForm* CopyTablesForm = nullptr;
  TEEMMSelectForm* EEMMSelectForm = nullptr;
  TGisInOutForm* GisInOutForm = nullptr;
  TImportExportForm* ImportExportForm = nullptr;
  TMMReport* MMReport = nullptr;
  TUpdateForm* UpdateForm = nullptr;
  TSmallAreaForm* SmallAreaForm = nullptr;
  TMineModelForm* MineModelForm = nullptr;
  TCopyDataForm* CopyDataForm = nullptr;
  TSetupForm* SetupForm = nullptr;
  TQuarnelDataForm* QuarnelDataForm = nullptr;
  TProjectDataForm* ProjectDataForm = nullptr;
  TMineModelCalErrorForm* MineModelCalErrorForm = nullptr;
  TQuarnelDataBasesForm* QuarnelDataBasesForm = nullptr;
  TEndUserReportForm* EndUserReportForm = nullptr;
  TProjectPrefForm* ProjectPrefForm = nullptr;
  TDCFReportsForm* DCFReportsForm = nullptr;
  TDebugForm* DebugForm = nullptr;
  TTaxHaulMMSelectForm* TaxHaulMMSelectForm = nullptr;
  TAreaReviewForm* AreaReviewForm = nullptr;
  TChangeMMForm* ChangeMMForm = nullptr;
  TQualitySeamToAreaForm* QualitySeamToAreaForm = nullptr;
  TCreateAreaNameForm* CreateAreaNameForm = nullptr;
  TDCFReportLogForm* DCFReportLogForm = nullptr;
  TSummarySetupForm* SummarySetupForm = nullptr;
  TChartingForm* ChartingForm = nullptr;
  TDCFCalForm* DCFCalForm = nullptr;
  TCostIndexingSystemForm* CostIndexingSystemForm = nullptr;
};

AppInstances& instances();

}  // namespace quarnel
