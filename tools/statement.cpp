// Prints the mine-model engine's 37-line cost statement and the figures behind it with full
// precision, so that they can be checked against figures worked out elsewhere. A development
// aid; the program itself keeps no command line.
//
//   quarnel_statement <database folder> (--model ID | --area ID) [settings options]
//
// --model MMID: the mine model alone, as the mine-model window's "Calculate" button runs it:
//   the tax and haul tables of its first section's assumptions, no area values, washed.
// --area AreaID: the mine-model run the DCF Calculator makes for the area (the calculator's own
//   code): the area's coal and parting thicknesses worked out from its tons, acres and partings,
//   the coal thickness rounded to two places, written with the seam's densities into the
//   model's first section for the run; the area's tax and haul tables and its washed flag.
// The settings options are those of quarnel_valuate (tools/ToolSupport.h): --cost-type
// cash|yearly, --prep-plant-cost TEXT, --prep-plant-calculator, --allow-prep-plant-costs;
// without them the defaults of a new user ("Cash Cost", "3.49", calculator off, its costs not
// allowed). Always no region filter, and crew and equipment costs computed.
//
// The database is left as it was: what the run writes (cost-indexed columns, stripping ratios,
// the area's thicknesses and mine type, and for a one-section model the removal of surplus
// sections) is rolled back once the statement is printed.
//
// Output, tab-separated; lines starting with "#" are headings; every number is printf "%.17g":
//   # Settings: <the settings in use>
//   # Mine model <MMID> <ModelName>: the model alone
//     or: # Area <AreaID> <AreaName> of seam <SeamID> <SeamName>: mine model <MMID> <ModelName>
//   # Run                       the engine's arguments and the model's type, one per line:
//   HaulID <id>, TaxID <id>, AveThickCoal, AveThickParting, CoalDensity, PartingDensity
//   <number>, Washed and UseAreaValues <yes|no>, MineTypeID, SectionClass <number>
//   # Cost statement            37 lines, 1 to 37:
//   <line> <name> <annual> <per ton> <annual> <per ton> <annual> <per ton> <annual> <per ton>
//                               columns: sections 0, 1 and 2, then the combined mine; the name
//                               is the one the engine wrote for section 0; a column the model
//                               does not calculate holds 0 (every column but section 0 for a
//                               one-section model)
//   # Summary                   eight lines <name> <number>: DIInCarRaw, DIInCarRawPerTon,
//                               DIInCarWashed, DIInCarWashedPerTon, CostInCarRaw,
//                               CostInCarRawPerTon, CostInCarWashed, CostInCarWashedPerTon
//   # Section tons              ten lines <row> <section 0> <section 1> <section 2> <mine>,
//                               rows Coal, Parting, Dilution, RunOfMineTotal, WashedCoal,
//                               WashedParting, WashedDilution, WashedTotal, AnnualROMTons,
//                               AnnualWashedTons (annual tons)
//   # Capital by life           seven lines <class> <section 0> <section 1> <section 2>,
//                               classes 1-3, 4-5, 6-7, 8-10, 11-20, 21-30 (years of useful life)
//                               and MineLife (real property, depreciated over the mine life)
//   # Man-hours                 four lines <name> <number>: ProductionManHours,
//                               AuxiliaryManHours, SalariedManHours (annual), TonsPerManHour
//   # Calculation errors        the lines of the calculation-error list
// Texts of the data (names, error lines) have their backslashes, tabs and line breaks written
// as \\, \t, \r and \n (tools/ToolSupport.h), so each stays one field of one line.
// A run that fails (calculation errors, or an area the calculator cannot value) has no valid
// results: then only the first two headings and "# Calculation errors" with its lines are
// printed. Boxes and report-log lines the run would show are written to standard error.
// An area's run writes its general log into a folder of its own in the temporary folder
// ("quarnel_statement-" and six letters and digits); the next run removes those that killed
// runs left behind.
// Exit code 0 when the statement was printed, 1 when the database, model or area cannot be
// found or the run fails, 2 for bad arguments.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "data/CalcErrorList.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "engine/DCFCalculatorRun.h"
#include "engine/DCFReportLog.h"
#include "engine/GeneralLog.h"
#include "engine/MineModelCalculation.h"
#include "platform/Database.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"
#include "platform/Sqlite.h"
#include "platform/WorkFolder.h"
#include "tools/ToolSupport.h"

using namespace quarnel;

namespace {

int fail(const QString& problem) {
  std::fprintf(stderr, "quarnel_statement: %s\n", problem.toLocal8Bit().constData());
  return 1;
}

QString number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return QString::fromLatin1(text);
}

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// Counts the boxes shown while it lives; they still go where they went before.
class CountedBoxes : public PromptService {
 public:
  CountedBoxes() : next_(prompts()) { setPromptService(this); }
  ~CountedBoxes() override { setPromptService(&next_); }
  CountedBoxes(const CountedBoxes&) = delete;
  CountedBoxes& operator=(const CountedBoxes&) = delete;

  PromptAnswer ask(PromptKind kind, PromptButtons buttons, const QString& text,
                   const QString& caption) override {
    ++shown;
    return next_.ask(kind, buttons, text, caption);
  }
  bool input(const QString& caption, const QString& label, QString* value) override {
    return next_.input(caption, label, value);
  }
  int shown = 0;

 private:
  PromptService& next_;
};

// A name and its numbers, tab-separated.
void row(const QString& name, std::initializer_list<double> values) {
  QString line = name;
  for (const double v : values) line += QLatin1Char('\t') + number(v);
  out(line);
}

void printErrors() {
  out(QStringLiteral("# Calculation errors"));
  for (const QString& line : calcErrors().lines()) out(field(line));
}

void printStatement(const TMineModelCalculation& m) {
  out(QStringLiteral("# Run"));
  out(QStringLiteral("HaulID\t%1").arg(m.HaulID));
  out(QStringLiteral("TaxID\t%1").arg(m.TaxID));
  // The labels are the engine's names of its inputs.
  row(QStringLiteral("AveThickCoal"), {m.AveThickCoal});        // not a schema name
  row(QStringLiteral("AveThickParting"), {m.AveThickParting});  // not a schema name
  row(QStringLiteral("CoalDensity"), {m.CoalDensity});          // not a schema name
  row(QStringLiteral("PartingDensity"), {m.PartingDensity});
  out(QStringLiteral("Washed\t") + yesNo(m.Washed));
  out(QStringLiteral("UseAreaValues\t") + yesNo(m.UseAreaValues));
  out(QStringLiteral("MineTypeID\t%1").arg(m.MineTypeID));
  out(QStringLiteral("SectionClass\t%1").arg(static_cast<int>(m.SectionClass)));

  out(QStringLiteral("# Cost statement"));
  for (int line = 1; line <= 37; ++line) {
    QString fields = QString::number(line) + QLatin1Char('\t') + m.Cost(line, 0).Name;
    for (int column = 0; column < kColumnCount; ++column) {
      const TCostCell& cell = m.Cost(line, column);
      fields += QLatin1Char('\t') + number(cell.Annual) + QLatin1Char('\t') + number(cell.PerTon);
    }
    out(fields);
  }

  out(QStringLiteral("# Summary"));
  row(QStringLiteral("DIInCarRaw"), {m.DIInCarRaw});
  row(QStringLiteral("DIInCarRawPerTon"), {m.DIInCarRawPerTon});
  row(QStringLiteral("DIInCarWashed"), {m.DIInCarWashed});
  row(QStringLiteral("DIInCarWashedPerTon"), {m.DIInCarWashedPerTon});
  row(QStringLiteral("CostInCarRaw"), {m.CostInCarRaw});
  row(QStringLiteral("CostInCarRawPerTon"), {m.CostInCarRawPerTon});
  row(QStringLiteral("CostInCarWashed"), {m.CostInCarWashed});
  row(QStringLiteral("CostInCarWashedPerTon"), {m.CostInCarWashedPerTon});

  out(QStringLiteral("# Section tons"));
  static const char* const kTonRows[ST::Count] = {
      "Coal",          "Parting",        "Dilution",    "RunOfMineTotal", "WashedCoal",
      "WashedParting", "WashedDilution", "WashedTotal", "AnnualROMTons",  "AnnualWashedTons"};
  for (int r = 0; r < ST::Count; ++r) {
    const PerColumn& tons = m.SectionTons[r];
    row(QString::fromLatin1(kTonRows[r]), {tons[0], tons[1], tons[2], tons[kMineColumn]});
  }

  out(QStringLiteral("# Capital by life"));
  // not schema names: the capital classes by life
  static const char* const kLifeClasses[] = {"1-3",   "4-5",   "6-7",     "8-10",
                                             "11-20", "21-30", "MineLife"};
  static_assert(std::size(kLifeClasses) == TMineModelCalculation::MineLifeCapital + 1);
  for (int c = 0; c <= TMineModelCalculation::MineLifeCapital; ++c) {
    const PerSection& capital = m.CapitalByLife[c];
    row(QString::fromLatin1(kLifeClasses[c]), {capital[0], capital[1], capital[2]});
  }

  out(QStringLiteral("# Man-hours"));
  row(QStringLiteral("ProductionManHours"), {m.ProductionManHours});
  row(QStringLiteral("AuxiliaryManHours"), {m.AuxiliaryManHours});
  row(QStringLiteral("SalariedManHours"), {m.SalariedManHours});
  row(QStringLiteral("TonsPerManHour"), {m.TonsPerManHour});
}

// The statement when the run is valid, otherwise only the errors.
int report(const TMineModelCalculation* m) {
  const bool valid = m && m->CalcReady && !m->CalcError;
  if (valid) printStatement(*m);
  printErrors();
  return valid ? 0 : fail(QStringLiteral("the mine model cannot be calculated"));
}

// The model alone: the engine's arguments of the mine-model window's "Calculate" button.
int modelAlone(TQuarnelDataForm& mineData, int modelId) {
  if (!mineData.FindMineModel(modelId))
    return fail(QStringLiteral("no mine model with id %1").arg(modelId));
  out(QStringLiteral("# Mine model %1 %2: the model alone")
          .arg(modelId)
          .arg(field(text(mineData.MMT, db::MineModel::ModelName).trimmed())));
  if (mineData.MineDataMMT.isEmpty()) {
    prompts().error(QString::fromLatin1(kNoMineData));
    return report(nullptr);
  }
  const Dataset& assumptions = mineData.MineDataTT;
  TMineModelCalculation run(mineData, integer(assumptions, db::MineData::HaulID),
                            integer(assumptions, db::MineData::TaxID), 0, 0, 0, 0, true, false);
  run.Calculate();
  return report(&run);
}

// The area's run through the DCF Calculator's own preparation of it.
int areaRun(ToolDatabase& tool, int areaId) {
  TProjectDataForm& projectData = tool.projectData;
  SqlConnection& conn = tool.db.connection();
  const QVariant seamId =
      conn.scalar(QStringLiteral("SELECT SeamID FROM Area WHERE AreaID = ?"), {areaId});
  const QVariant projectId =
      conn.scalar(QStringLiteral("SELECT ProjectID FROM Seam WHERE SeamID = ?"), {seamId});
  Dataset& area = projectData.AreaT;
  if (seamId.isNull() || !projectData.ProjectT.locate(db::Project::ProjectID, {projectId}) ||
      !projectData.SeamT.locate(db::Seam::SeamID, {seamId}) ||
      !area.locate(db::Area::AreaID, {areaId}))
    return fail(QStringLiteral("no area with id %1").arg(areaId));
  out(QStringLiteral("# Area %1 %2 of seam %3 %4: mine model %5 %6")
          .arg(areaId)
          .arg(field(text(area, db::Area::AreaName).trimmed()))
          .arg(seamId.toInt())
          .arg(field(text(projectData.SeamT, db::Seam::SeamName).trimmed()))
          .arg(integer(area, db::Area::MMID))
          .arg(field(text(area, db::Area::ModelName).trimmed())));

  TDCFReportLog reportLog(projectData.AreaSmall1T);
  WorkFolder logs(QDir::tempPath(), QStringLiteral("quarnel_statement"));
  if (!logs.isValid()) return fail(logs.errorString());
  TGeneralLog generalLog(logs.path());
  TDCFCalculatorRun run(tool.mineData, projectData, reportLog, generalLog);
  CountedBoxes boxes;
  const bool ran = run.CalAreaMineModel();
  for (const TDCFReportLogLine& line : reportLog.lines())
    std::fprintf(stderr, "quarnel_statement: %s %s\n",
                 field(line.AreaName.trimmed()).toLocal8Bit().constData(),
                 field(line.Message).toLocal8Bit().constData());
  // The hint is for a run that failed without saying why (the calculator's own check of the
  // area's references and figures); a box or a calculation error has said it already.
  if (!ran && calcErrors().isEmpty() && boxes.shown == 0)
    std::fprintf(stderr,
                 "quarnel_statement: the area needs its mine model, tax and haul tables, an area, "
                 "tons of coal and a coal thickness above 0\n");
  return report(ran ? run.MineModelResult() : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // "%.17g" with a decimal point, whatever the user's locale
  ToolCommandLine args("quarnel_statement", "<database folder> (--model ID | --area ID)",
                       {QStringLiteral("--model"), QStringLiteral("--area")});
  if (const int done = args.parse(argc, argv); done >= 0) return done;
  const int modelId = args.id(QStringLiteral("--model"));
  const int areaId = args.id(QStringLiteral("--area"));
  if (!modelId == !areaId) return args.usage("give one of --model and --area");

  try {
    ToolDatabase tool(args.folder());
    out(QStringLiteral("# Settings: ") + ToolCommandLine::settingsText());
    Transaction keepNothing(tool.db);  // rolled back once the statement is out
    return modelId ? modelAlone(tool.mineData, modelId) : areaRun(tool, areaId);
  } catch (const DatasetError& e) {
    return fail(e.message());
  } catch (const std::exception& e) {
    return fail(QString::fromLocal8Bit(e.what()));
  }
}
