#pragma once
// The one instance of every window and data module of the run (app/Program.h). The program
// makes the main window when it starts and every other one on its first use, through the
// accessors below. A pointer member is null before its object is made and after it is
// destroyed: code that uses a window (shows it, runs it, reads its data) calls its accessor;
// code that only acts on a window if it exists (hides it, closes it, passes it news) reads the
// member. Without a program (tests) an accessor returns what its member holds.
namespace quarnel {

class Program;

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

  // Each made on its first call (app/Program.cpp); null when it cannot be made: no program,
  // the program shutting down, or a call from within the object's own making.
  TAboutBox* aboutBox();
  TProjectForm* projectForm();
  TReportPrjForm* reportPrjForm();
  TCalendarForm* calendarForm();
  TMineDataForm* mineDataForm();
  TRaveReportForm* raveReportForm();
  TCopyTablesForm* copyTablesForm();
  TEEMMSelectForm* eemmSelectForm();
  TGisInOutForm* gisInOutForm();
  TImportExportForm* importExportForm();
  TMMReport* mmReport();
  TUpdateForm* updateForm();
  TSmallAreaForm* smallAreaForm();
  TMineModelForm* mineModelForm();
  TCopyDataForm* copyDataForm();
  TSetupForm* setupForm();
  TQuarnelDataForm* quarnelDataForm();
  TProjectDataForm* projectDataForm();
  TMineModelCalErrorForm* mineModelCalErrorForm();
  TQuarnelDataBasesForm* quarnelDataBasesForm();
  TEndUserReportForm* endUserReportForm();
  TProjectPrefForm* projectPrefForm();
  TDCFReportsForm* dcfReportsForm();
  TDebugForm* debugForm();
  TTaxHaulMMSelectForm* taxHaulMMSelectForm();
  TAreaReviewForm* areaReviewForm();
  TChangeMMForm* changeMMForm();
  TQualitySeamToAreaForm* qualitySeamToAreaForm();
  TCreateAreaNameForm* createAreaNameForm();
  TDCFReportLogForm* dcfReportLogForm();
  TSummarySetupForm* summarySetupForm();
  TChartingForm* chartingForm();
  TDCFCalForm* dcfCalForm();
  TCostIndexingSystemForm* costIndexingSystemForm();

  // The program that makes them; null when there is none.
  Program* program = nullptr;

 private:
  template <class T, class Make>
  T* made(T*& slot, const char* className, Make&& construct);
};

AppInstances& instances();

}  // namespace quarnel
