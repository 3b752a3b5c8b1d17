/*
 * Checks the sample databases the build generates under its program data, and the first-start step
 * that copies them into a user's databases folder and lists them in the user's catalogue. A
 * parameterised fixture opens each generated sample read-only and checks its layout, version, mine
 * models, lookups, cost indexes, project and areas, and that the data modules open a copy.
 * FirstStartTest runs the installer on the built program data. InstallSamplesTest builds two tiny
 * samples and a seeded catalogue in a temporary folder, so copying, keeping a user's copy,
 * dropping a row, permissions and a missing catalogue can each be checked alone.
 */
#include "data/SampleDatabases.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "data/CostIndexing.h"
#include "data/DatabaseFiles.h"
#include "data/DatabaseMaintenance.h"
#include "data/DatabaseTables.h"
#include "data/Globals.h"
#include "data/ProjectDataForm.h"
#include "data/QuarnelDataForm.h"
#include "data/Schema.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"

namespace quarnel {
namespace {

// The build's program data, beside the tests' folder (target programdata).
QString generatedProgramData() {
  // Resolved from the test executable's folder, so the data is only found when the programdata
  // target has been built into the sibling folder.
  return QDir(QCoreApplication::applicationDirPath())
      .filePath(QStringLiteral("../programdata/Quillmere/Quarnel/"));
}

// Binds params in order, steps every row and collects its first column in step order. When no row
// matches, the list is empty.
QVariantList column(SqlConnection& c, const QString& sql, const QVariantList& params = {}) {
  QVariantList out;
  SqlStatement st(c, sql);
  st.bindAll(params);
  while (st.step()) out << st.column(0);
  return out;
}

// --- the generated samples -------------------------------------------------------------------

class GeneratedSampleTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Each parameter names a folder under Databases/. When the build has not generated it, the fatal
  // assert here skips the test body. Otherwise one read-only connection is kept for the whole
  // test.
  void SetUp() override {
    folder = QDir(generatedProgramData())
                 .filePath(QStringLiteral("Databases/") + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(DatabaseFolder::isDatabase(folder))
        << "the build generates " << qPrintable(folder) << " (target programdata)";
    conn = std::make_unique<SqlConnection>(DatabaseFolder(folder).file(),
                                           SqlConnection::Mode::ReadOnly);
  }
  // Takes the first column of the query's first row as an int; used for COUNT(*) queries and the
  // stored version.
  int count(const QString& sql, const QVariantList& params = {}) {
    return conn->scalar(sql, params).toInt();
  }

  QString folder;
  std::unique_ptr<SqlConnection> conn;
};

TEST_P(GeneratedSampleTest, HasTheTemplateLayoutAtTheCurrentVersion) {
  // Installed and copied file by file: one self-contained database file, no write-ahead log.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({DatabaseFolder::kFileName}));
  // A journal mode of delete, not wal, keeps -wal and -shm files from appearing beside the
  // database, matching the single-file listing above.
  EXPECT_EQ(conn->scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
            QStringLiteral("delete"));
  EXPECT_EQ(count("SELECT DataBaseVersion FROM QuarnelDBVersion"),
            DatabaseCatalogue::RequiredDatabaseVersion());
  const DatabaseFolder db(folder);
  // Every table of the built-in project schema must exist with its declared layout. The && keeps a
  // missing table from having its structure read.
  for (const SchemaTable& t : Schema::builtIn().database(QStringLiteral("project")).tables)
    EXPECT_TRUE(db.hasTable(t.structure.name) &&
                db.tableStructure(t.structure.name).sameLayout(t.structure))
        << qPrintable(t.structure.name);
  // The template's "None" rows are still key 1.
  const std::pair<const char*, const char*> noneRows[] = {
      {"HaulCost", "HaulName"},         {"Taxes", "TaxName"},
      {"Equipment", "EquipName"},       {"ProductionEmp", "PEmployeeName"},
      {"SalariedEmp", "SEmployeeName"}, {"Wages", "GradeName"}};
  // Each lookup's key column comes from the schema rather than being written out. TRIM drops
  // padding stored with the name before it is compared with None.
  for (const auto& [table, nameField] : noneRows) {
    const QString key =
        Schema::builtIn().projectTable(QLatin1String(table))->structure.primaryKey.first();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT TRIM(%1) FROM %2 WHERE %3 = 1")
                               .arg(QLatin1String(nameField), QLatin1String(table), key))
                  .toString(),
              QStringLiteral("None"))
        << table;
  }
}

// Section types of a model of each mining method, as the mine-model window builds them.
TEST_P(GeneratedSampleTest, HasACompleteModelOfEveryMiningMethod) {
  // Maps the mine type of a model's first section to the full ordered list of section types a
  // model of that method has. For example, a model starting with type 9 must have sections 9, 10
  // and 12, and a type 6 model must have 6 then 8.
  const std::map<int, std::vector<int>> methods = {
      {1, {1}},    {2, {2}}, {3, {3}},   {4, {4}},         {5, {5}},
      {6, {6, 8}}, {7, {7}}, {11, {11}}, {9, {9, 10, 12}},
  };
  std::map<int, int> models;  // first section's type -> models
  for (const QVariant& mmid : column(*conn, "SELECT MMID FROM MineModel")) {
    std::vector<int> types;
    for (const QVariant& t :
         column(*conn, "SELECT MineTypeID FROM MineDataMM WHERE MMID = ? ORDER BY MineDataMMID",
                {mmid}))
      types.push_back(t.toInt());
    ASSERT_FALSE(types.empty()) << "model " << mmid.toInt();
    // A first section type that is not a key of methods stops the test here, since methods.at
    // below would throw.
    ASSERT_TRUE(methods.count(types[0])) << "model " << mmid.toInt();
    EXPECT_EQ(types, methods.at(types[0])) << "model " << mmid.toInt();
    // Counts models per method, so the loop after all models can require at least one of each.
    ++models[types[0]];

    // Every section can be costed: assumptions, hourly and salaried members, equipment lines.
    for (const QVariant& section :
         column(*conn, "SELECT MineDataMMID FROM MineDataMM WHERE MMID = ?", {mmid})) {
      // Exactly one assumptions row per section. The three queries after it reach the hourly
      // members, salaried members and equipment lines through their section's group rows, and each
      // needs at least one.
      EXPECT_EQ(count("SELECT COUNT(*) FROM MineData WHERE MineDataMMID = ?", {section}), 1);
      EXPECT_GT(count("SELECT COUNT(*) FROM PEmployLOGrp m JOIN PEmployLO g ON g.PEmployLOID = "
                      "m.PEmployLOID WHERE g.MIneDataMMID = ?",
                      {section}),
                0);
      EXPECT_GT(count("SELECT COUNT(*) FROM SEmployLOGrp m JOIN SEmployLO g ON g.SEmployLOID = "
                      "m.SEmployLOID WHERE g.MineDataMMID = ?",
                      {section}),
                0);
      EXPECT_GT(count("SELECT COUNT(*) FROM EquipmentLO l JOIN EquipGLO g ON g.EquipGrpID = "
                      "l.EquipGrpID WHERE g.MineDataMMID = ?",
                      {section}),
                0);
    }
  }
  for (const auto& [type, sections] : methods) EXPECT_GE(models[type], 1) << "mine type " << type;

  // Members and lines refer to real rows, not to "None".
  EXPECT_EQ(count("SELECT COUNT(*) FROM PEmployLOGrp m LEFT JOIN ProductionEmp e ON "
                  "e.PEmployeeID = m.PEmployeeID WHERE e.PEmployeeID IS NULL OR e.PEmployeeID = 1"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SEmployLOGrp m LEFT JOIN SalariedEmp e ON "
                  "e.SEmployeeID = m.SEmployeeID WHERE e.SEmployeeID IS NULL OR e.SEmployeeID = 1"),
            0);
  // Equipment lines also need a use of 1 to 3 and a trimmed property type of None, Real or Tang.
  // The LEFT JOIN turns a missing equipment row into a NULL that is counted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM EquipmentLO l LEFT JOIN Equipment e ON e.EquipID = "
                  "l.EquipID WHERE e.EquipID IS NULL OR e.EquipID = 1 OR l.EquipUseID NOT IN "
                  "(1, 2, 3) OR TRIM(l.PropType) NOT IN ('None', 'Real', 'Tang')"),
            0);
}

TEST_P(GeneratedSampleTest, LookupsHavePlausibleRatesAndPrices) {
  // Hourly grades in dollars an hour, salaries a year, equipment at the lives the window offers.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Wages WHERE WagesID > 1 AND (Rate < 15 OR Rate > 40)"), 0);
  // At least three real hourly grades. Key 1, the template's None row, is left out of every count
  // in this test.
  EXPECT_GE(count("SELECT COUNT(*) FROM Wages WHERE WagesID > 1"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SalariedEmp WHERE SEmployeeID > 1 AND (Rate < 25000 OR "
                  "Rate > 250000)"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Equipment WHERE EquipID > 1 AND (UnitCost <= 0 OR "
                  "UsableLife NOT IN (3, 5, 7, 10, 20, 30))"),
            0);
  // At least two tax zones with a market price per ton from 20 to 150 and both taxes set.
  EXPECT_GE(count("SELECT COUNT(*) FROM Taxes WHERE TaxID > 1 AND MarketTon BETWEEN 20 AND 150 "
                  "AND FedTax > 0 AND DepletionCoal > 0"),
            2);
  // Haul tables are judged on Distance * VarCost + FixedCost. For example, 12 at 0.15 plus 0.5
  // gives 2.3, inside 0.2 to 10.
  EXPECT_GE(count("SELECT COUNT(*) FROM HaulCost WHERE HaulID > 1 AND Distance * VarCost + "
                  "FixedCost BETWEEN 0.2 AND 10"),
            2);
}

// Each category's percent change is the weighted change of its indexes, and the stored
// cost-indexed columns of the assumptions follow it.
TEST_P(GeneratedSampleTest, CostIndexesAndTheIndexedColumnsAgree) {
  // Each category's stored percent change, keyed by CCIID, for the indexed-column check after the
  // loop.
  std::map<int, double> ppi;
  for (const QVariant& cci : column(*conn, "SELECT CCIID FROM CalculatedCCI")) {
    SqlStatement st(*conn,
                    QStringLiteral("SELECT BeginValue, EndValue, PPIWeighting FROM Ppi WHERE "
                                   "CCIID = ?"));
    st.bind(1, cci);
    double weights = 0, weighted = 0;
    while (st.step()) {
      weights += st.column(2).toDouble();
      // Each index adds its percent change times its weight. With begin 100, end 110 and weight 2,
      // weighted gains 20 and weights gains 2, so that index alone gives 10.
      weighted += (st.column(1).toDouble() - st.column(0).toDouble()) / st.column(0).toDouble() *
                  100 * st.column(2).toDouble();
    }
    EXPECT_GT(weights, 0) << "category " << cci.toInt() << " has no price index";
    const double stored =
        conn->scalar("SELECT CalculatedPPI FROM CalculatedCCI WHERE CCIID = ?", {cci}).toDouble();
    // With no weights the expected value falls back to 0; the EXPECT_GT above has already failed
    // that category.
    EXPECT_NEAR(stored, weights > 0 ? weighted / weights : 0, 1e-9) << cci.toInt();
    ppi[cci.toInt()] = stored;
  }
  EXPECT_EQ(ppi.size(), 19u);
  // mineDataCisFields pairs each base column of MineData with its stored cost-indexed column and a
  // category. Every non-null base value, indexed by that category's percent change, must equal the
  // stored column.
  for (const StoredCisField& f : mineDataCisFields()) {
    SqlStatement st(*conn,
                    QStringLiteral("SELECT %1, %2 FROM MineData").arg(f.baseField, f.cisField));
    while (st.step()) {
      // A null base value is skipped, so its indexed column is not checked on that row.
      if (st.column(0).isNull()) continue;
      EXPECT_NEAR(st.column(1).toDouble(), costIndexed(st.column(0).toDouble(), ppi[f.category]),
                  1e-6)
          << f.cisField.toStdString();
    }
  }
}

TEST_P(GeneratedSampleTest, OneProjectWithTwoOrThreeSeamsOfRealisticAreas) {
  ASSERT_EQ(count("SELECT COUNT(*) FROM Project"), 1);
  // The thin-coal heading alone: the reports print "Less than " and "Less Than " before it.
  const QString thin = conn->scalar("SELECT LessThanHeading FROM Project").toString();
  EXPECT_FALSE(thin.isEmpty());
  EXPECT_FALSE(thin.startsWith(QStringLiteral("less"), Qt::CaseInsensitive)) << qPrintable(thin);
  // The project's mining methods, as storing a project makes them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM MineMethod"), 11);
  // Two or three seams, each with 20 to 60 areas whose sorting codes all differ within the seam.
  const QVariantList seams = column(*conn, "SELECT SeamID FROM Seam");
  EXPECT_GE(seams.size(), 2);
  EXPECT_LE(seams.size(), 3);
  for (const QVariant& seam : seams) {
    const int areas = count("SELECT COUNT(*) FROM Area WHERE SeamID = ?", {seam});
    EXPECT_GE(areas, 20) << "seam " << seam.toInt();
    EXPECT_LE(areas, 60) << "seam " << seam.toInt();
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SortingCode) FROM Area WHERE SeamID = ?", {seam}),
              areas);
    // Every seam ranks on NPV rather than IRR, with a hurdle rate from 8 to 20.
    EXPECT_TRUE(conn->scalar("SELECT NPVNotIRR FROM Seam WHERE SeamID = ?", {seam}).toBool());
    const double hurdle =
        conn->scalar("SELECT HurdleRate FROM Seam WHERE SeamID = ?", {seam}).toDouble();
    EXPECT_GE(hurdle, 8);
    EXPECT_LE(hurdle, 20);
    // The seam's original tons hold at least its areas.
    EXPECT_GE(
        conn->scalar("SELECT OrgTonsCoal FROM Seam WHERE SeamID = ?", {seam}).toDouble(),
        conn->scalar("SELECT TOTAL(OrgTonsCoal) FROM Area WHERE SeamID = ?", {seam}).toDouble());
  }
  // Area names are unique across the whole project, not only within a seam.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT AreaName) FROM Area"), count("SELECT COUNT(*) FROM Area"));
  // An area's project must match its seam's; IS NOT counts a null on exactly one side as a
  // mismatch. GroupingsID must be -1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Area a JOIN Seam s ON s.SeamID = a.SeamID WHERE "
                  "a.ProjectID IS NOT s.ProjectID OR a.GroupingsID != -1"),
            0);

  // References: a real model, tax zone and haul table; the model's mine type.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Area a LEFT JOIN MineModel m ON m.MMID = a.MMID LEFT "
                  "JOIN Taxes t ON t.TaxID = a.TaxID LEFT JOIN HaulCost h ON h.HaulID = a.HaulID "
                  "WHERE m.MMID IS NULL OR t.TaxID IS NULL OR t.TaxID = 1 OR h.HaulID IS NULL "
                  "OR h.HaulID = 1"),
            0);
  // An area's mine type must be the type of its model's first section, the same section that picks
  // the method in the model test.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Area a WHERE a.MineTypeID != (SELECT MineTypeID FROM "
                  "MineDataMM s WHERE s.MMID = a.MMID ORDER BY MineDataMMID LIMIT 1)"),
            0);

  // Tonnage, thickness and quality in the ranges of the two basins; the stored average
  // thickness is the tons spread over the acres at the seam's density.
  SqlStatement st(
      *conn, QStringLiteral("SELECT a.AreaName, a.Area, a.OrgTonsCoal, a.Partings, a.MineLife, "
                            "a.AveThickCoalInches, s.MinedCoalDensity, a.Ash, a.Sulfur, a.BTU, "
                            "a.Moisture FROM Area a JOIN Seam s ON s.SeamID = a.SeamID"));
  while (st.step()) {
    const QString name = st.column(0).toString();
    const double acres = st.column(1).toDouble(), tons = st.column(2).toDouble();
    const double inches = st.column(5).toDouble();
    EXPECT_GT(acres, 0) << qPrintable(name);
    // Partings may be zero, but mine life must be at least one.
    EXPECT_GE(st.column(3).toDouble(), 0) << qPrintable(name);
    EXPECT_GE(st.column(4).toDouble(), 1) << qPrintable(name);
    // Tons per acre over the seam's density, times 12, must give the stored inches. For example,
    // 15000 tons on 10 acres at a density of 1800 gives 15000 / 10 / 1800 * 12 = 10, which would
    // then fail the 24-inch floor.
    EXPECT_NEAR(inches, tons / acres / st.column(6).toDouble() * 12, 0.01) << qPrintable(name);
    EXPECT_GE(inches, 24) << qPrintable(name);
    EXPECT_LE(inches, 120) << qPrintable(name);
    // Ash 3 to 35, sulfur 0.3 to 5, BTU 9000 to 14500 and moisture above zero.
    EXPECT_GE(st.column(7).toDouble(), 3) << qPrintable(name);
    EXPECT_LE(st.column(7).toDouble(), 35) << qPrintable(name);
    EXPECT_GE(st.column(8).toDouble(), 0.3) << qPrintable(name);
    EXPECT_LE(st.column(8).toDouble(), 5) << qPrintable(name);
    EXPECT_GE(st.column(9).toDouble(), 9000) << qPrintable(name);
    EXPECT_LE(st.column(9).toDouble(), 14500) << qPrintable(name);
    EXPECT_GT(st.column(10).toDouble(), 0) << qPrintable(name);
  }
}

// The program's data modules open every dataset of the sample, as opening it from the
// catalogue does.
TEST_P(GeneratedSampleTest, TheDataModulesOpenIt) {
  // Works on a copy in a temporary folder, so whatever opening writes lands in the copy rather
  // than in the generated sample.
  QTemporaryDir tmp;
  const QString copy = tmp.filePath(QStringLiteral("db"));
  ASSERT_TRUE(copyDatabaseFolder(folder, copy).ok);
  Database db(QStringLiteral("nxQuarnelData"));
  db.setFolder(copy);
  TQuarnelDataForm mineData(db);
  TProjectDataForm projectData(db, mineData);
  QString step;
  // The callback keeps the label of the latest step, so a throw is reported with the step that was
  // running.
  EXPECT_NO_THROW(openDatabaseTables(db, mineData, projectData, [&](const OpenStep& s) {
    step = s.label;
  })) << qPrintable(step);
  EXPECT_NO_THROW(mineData.open());  // also the module's datasets the program opens on demand
  // At least 20 areas, and the current Area row must show a model name and a tax name.
  EXPECT_GE(projectData.AreaT.recordCount(), 20);
  EXPECT_FALSE(projectData.AreaT[QStringLiteral("ModelName")].asString().isEmpty());
  EXPECT_FALSE(projectData.AreaT[QStringLiteral("TaxName")].asString().isEmpty());
}

// Runs every GeneratedSampleTest for both sample folders. The name generator appends the folder
// name, as in Samples/GeneratedSampleTest.TheDataModulesOpenIt/RevivAR.
INSTANTIATE_TEST_SUITE_P(Samples, GeneratedSampleTest, ::testing::Values("DodaruziRI", "RevivAR"),
                         [](const auto& param) { return std::string(param.param); });

// The seed stores its sample paths with the <DatabasesFolder> marker, not an absolute path. Rows
// are compared in the order the query returns them, with no ORDER BY.
TEST(GeneratedCatalogueSeedTest, ListsBothSamplesUnderTheDatabasesFolderMarker) {
  const QString catalogue =
      QDir(generatedProgramData()).filePath(QStringLiteral("nxDatabaseofDbData"));
  ASSERT_TRUE(DatabaseFolder::isDatabase(catalogue));
  // Start-up copies every file of the seed's folder into the user's catalogue folder.
  EXPECT_EQ(QDir(catalogue).entryList(QDir::Files), QStringList({DatabaseFolder::kFileName}));
  SqlConnection c(DatabaseFolder(catalogue).file(), SqlConnection::Mode::ReadOnly);
  QStringList rows;
  SqlStatement st(c, QStringLiteral("SELECT TRIM(DbName), TRIM(DbPath) FROM DatabaseOfDB"));
  while (st.step()) rows << st.column(0).toString() + QLatin1Char('=') + st.column(1).toString();
  EXPECT_EQ(rows, QStringList({QStringLiteral("DodaruziRI=<DatabasesFolder>/DodaruziRI"),
                               QStringLiteral("RevivAR=<DatabasesFolder>/RevivAR")}));
}

// --- the first start -------------------------------------------------------------------------

// A new user's first start on the program data as the build installs it: start-up seeds the
// catalogue from the installed one, then places the samples; the catalogue lists both copies.
TEST(FirstStartTest, ANewUserFindsBothSamplesInTheCatalogue) {
  QTemporaryDir documents;
  // Folders come from the built program data and an empty temporary documents folder, with the
  // master folder not set.
  const Folders f = deriveFolders(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../programdata")),
      documents.path(), QString::fromLatin1(kMasterFolderNotSet));
  ASSERT_TRUE(DatabaseFolder::isDatabase(f.CommonCatalogFolder));
  // Start-up's seeding is done by hand: every file of the installed catalogue is copied into the
  // user's catalogue folder before the samples are placed.
  QDir().mkpath(f.UserCatalogFolder);
  for (const QString& file : QDir(f.CommonCatalogFolder).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(QDir(f.CommonCatalogFolder).filePath(file),
                            QDir(f.UserCatalogFolder).filePath(file)));

  const SampleInstallResult r = installSampleDatabases(f);
  EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(QLatin1Char('\n')));
  EXPECT_EQ(r.copied, sampleDatabaseNames());

  SqlConnection c(DatabaseFolder(f.UserCatalogFolder).file(), SqlConnection::Mode::ReadOnly);
  SqlStatement st(c, QStringLiteral("SELECT TRIM(DbName), TRIM(DbPath) FROM DatabaseOfDB"));
  QStringList names;
  while (st.step()) {
    names << st.column(0).toString();
    const QString path = st.column(1).toString();
    // Each catalogued path must now lie inside the user's databases folder rather than keep the
    // marker. It must raise no problem from databasePathProblem and open to a database with one
    // project.
    EXPECT_TRUE(path.startsWith(normalFolderPath(f.DatabasesFolder))) << qPrintable(path);
    EXPECT_TRUE(databasePathProblem(path).isEmpty()) << qPrintable(path);
    SqlConnection db(DatabaseFolder(path).file(), SqlConnection::Mode::ReadOnly);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Project")).toInt(), 1);
  }
  // Compared in query order, with no ORDER BY, against sampleDatabaseNames.
  EXPECT_EQ(names, sampleDatabaseNames());
}

// Only a leading marker, after surrounding spaces are trimmed, becomes the databases folder. A
// slash or backslash after it is optional and not doubled, and a trailing slash is dropped. A
// marker inside any other path stays as text.
TEST(ResolveCataloguePathTest, MarkerPathsNameTheUsersDatabasesFolder) {
  Folders f;
  f.DatabasesFolder = QStringLiteral("/home/ann/Quarnel/Databases/");
  const struct {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"<DatabasesFolder>/DodaruziRI", "/home/ann/Quarnel/Databases/DodaruziRI"},
      {"<DatabasesFolder>RevivAR", "/home/ann/Quarnel/Databases/RevivAR"},
      {"<DatabasesFolder>\\RevivAR   ", "/home/ann/Quarnel/Databases/RevivAR"},
      {"  <DatabasesFolder>/Sub/Mine/", "/home/ann/Quarnel/Databases/Sub/Mine"},
      {"/data/Mine plan 2009", "/data/Mine plan 2009"},  // any other path stays as stored
      {"/data/<DatabasesFolder>/x", "/data/<DatabasesFolder>/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveCataloguePath(QString::fromLatin1(c.stored), f),
              QString::fromLatin1(c.expected))
        << c.stored;
}

class InstallSamplesTest : public ::testing::Test {
 protected:
  // Builds a tiny installation: two installed samples, each a project database with one named
  // project. It also seeds a user catalogue as start-up would, plus one row of the user's own.
  void SetUp() override {
    const QString root = tmp.path();
    f.ProgramDataFolder = root + QStringLiteral("/pd/");
    f.SampleDb1Folder = f.ProgramDataFolder + QStringLiteral("Databases/DodaruziRI/");
    f.SampleDb2Folder = f.ProgramDataFolder + QStringLiteral("Databases/RevivAR/");
    f.DatabasesFolder = root + QStringLiteral("/user/Databases/");
    f.UserCatalogFolder = root + QStringLiteral("/user/nxDatabaseofDbData/");
    makeSample(f.SampleDb1Folder, QStringLiteral("Dodaruzi Ridge Reserve"));
    makeSample(f.SampleDb2Folder, QStringLiteral("Revivar Basin Reserve"));
    // The user's catalogue as start-up seeds it: the installed seed, plus a row of the user's.
    Schema::builtIn().createDatabase(QStringLiteral("catalogue"), f.UserCatalogFolder);
    // Adds the seed's sample rows with marker paths.
    listSamplesInCatalogueSeed(f.UserCatalogFolder);
    addCatalogueRow(QStringLiteral("Mine plan 2009"), QStringLiteral("/data/Mine plan 2009"));
  }

  // Creates a project database at folder holding one project with the given name, so projectOf can
  // tell whose copy a folder holds.
  static void makeSample(const QString& folder, const QString& project) {
    Schema::builtIn().createDatabase(QStringLiteral("project"), folder);
    SqlConnection c(DatabaseFolder(folder).file(), SqlConnection::Mode::ReadWrite);
    c.execute(QStringLiteral("INSERT INTO Project (ProjectName) VALUES (?)"), {project});
  }
  static QString projectOf(const QString& folder) {
    SqlConnection c(DatabaseFolder(folder).file(), SqlConnection::Mode::ReadOnly);
    return c.scalar(QStringLiteral("SELECT ProjectName FROM Project")).toString();
  }
  void addCatalogueRow(const QString& name, const QString& path) {
    SqlConnection c(DatabaseFolder(f.UserCatalogFolder).file(), SqlConnection::Mode::ReadWrite);
    c.execute(QStringLiteral("INSERT INTO DatabaseOfDB (DbName, DbPath) VALUES (?, ?)"),
              {name, path});
  }
  // Rows as name=path, trimmed and sorted, so comparisons do not depend on insert order.
  QStringList catalogue() {
    SqlConnection c(DatabaseFolder(f.UserCatalogFolder).file(), SqlConnection::Mode::ReadOnly);
    QStringList rows;
    SqlStatement st(c, QStringLiteral("SELECT TRIM(DbName), TRIM(DbPath) FROM DatabaseOfDB"));
    while (st.step()) rows << st.column(0).toString() + QLatin1Char('=') + st.column(1).toString();
    rows.sort();
    return rows;
  }
  // The path a sample's copy is expected at, in normalFolderPath form, which is how the catalogue
  // and the result lists hold it.
  QString userCopy(const char* name) const {
    return normalFolderPath(f.DatabasesFolder + QLatin1String(name));
  }

  // Holds the whole tiny installation; QTemporaryDir removes it when the fixture is destroyed.
  QTemporaryDir tmp;
  Folders f;
};

TEST_F(InstallSamplesTest, FirstStartCopiesTheSamplesAndCataloguesTheCopies) {
  const SampleInstallResult r = installSampleDatabases(f);
  EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(QLatin1Char('\n')));
  EXPECT_EQ(r.copied, QStringList({QStringLiteral("DodaruziRI"), QStringLiteral("RevivAR")}));
  EXPECT_TRUE(r.dropped.isEmpty());
  // catalogued lists the resolved paths written for the copies. The catalogue ends with those two
  // rows in place of the seed's marker rows, and the user's own row untouched.
  EXPECT_EQ(r.catalogued, QStringList({userCopy("DodaruziRI"), userCopy("RevivAR")}));
  EXPECT_EQ(catalogue(), QStringList({QStringLiteral("DodaruziRI=") + userCopy("DodaruziRI"),
                                      QStringLiteral("Mine plan 2009=/data/Mine plan 2009"),
                                      QStringLiteral("RevivAR=") + userCopy("RevivAR")}));
  EXPECT_EQ(projectOf(userCopy("DodaruziRI")), QStringLiteral("Dodaruzi Ridge Reserve"));
  EXPECT_EQ(projectOf(userCopy("RevivAR")), QStringLiteral("Revivar Basin Reserve"));
  // The installed samples are left as they are.
  EXPECT_TRUE(DatabaseFolder::isDatabase(f.SampleDb1Folder));
}

TEST_F(InstallSamplesTest, AUsersOwnCopyIsNeverReplaced) {
  // A database already at a copy's destination makes that sample be skipped: only RevivAR is
  // copied, yet the catalogue lists the user's DodaruziRI at that path.
  makeSample(f.DatabasesFolder + QStringLiteral("DodaruziRI"), QStringLiteral("Ann's own work"));
  const SampleInstallResult r = installSampleDatabases(f);
  EXPECT_TRUE(r.errors.isEmpty());
  EXPECT_EQ(r.copied, QStringList({QStringLiteral("RevivAR")}));
  EXPECT_EQ(projectOf(userCopy("DodaruziRI")), QStringLiteral("Ann's own work"));
  EXPECT_TRUE(catalogue().contains(QStringLiteral("DodaruziRI=") + userCopy("DodaruziRI")));
}

// A catalogue row naming a folder without a database would fail to open (and offer to
// restructure it): a sample that could not be placed loses its row instead.
TEST_F(InstallSamplesTest, ASampleThatCannotBePlacedLosesItsRow) {
  // With the installed RevivAR gone there is nothing to copy. The one error is prefixed with the
  // sample's name, and no folder appears at the destination.
  QDir(f.SampleDb2Folder).removeRecursively();
  const SampleInstallResult r = installSampleDatabases(f);
  ASSERT_EQ(r.errors.size(), 1);
  EXPECT_TRUE(r.errors[0].startsWith(QLatin1String("RevivAR: "))) << qPrintable(r.errors[0]);
  EXPECT_EQ(r.copied, QStringList({QStringLiteral("DodaruziRI")}));
  EXPECT_EQ(r.dropped, QStringList({QStringLiteral("RevivAR")}));
  EXPECT_EQ(catalogue(), QStringList({QStringLiteral("DodaruziRI=") + userCopy("DodaruziRI"),
                                      QStringLiteral("Mine plan 2009=/data/Mine plan 2009")}));
  EXPECT_FALSE(QFileInfo::exists(userCopy("RevivAR")));
}

TEST_F(InstallSamplesTest, ReadOnlyInstalledFilesArriveWritable) {
  const QString installed = DatabaseFolder(f.SampleDb1Folder).file();
  // The installed file is made read-only for everyone. The copy must still have owner write
  // permission and accept an update.
  ASSERT_TRUE(
      QFile::setPermissions(installed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const SampleInstallResult r = installSampleDatabases(f);
  EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(QLatin1Char('\n')));
  const QString copy = DatabaseFolder(userCopy("DodaruziRI")).file();
  EXPECT_TRUE(QFile::permissions(copy) & QFile::WriteOwner);
  SqlConnection c(copy, SqlConnection::Mode::ReadWrite);
  EXPECT_NO_THROW(c.execute(QStringLiteral("UPDATE Project SET ProjectName = 'Edited'")));
}

TEST_F(InstallSamplesTest, WithoutACatalogueTheSamplesAreStillCopied) {
  // Copying does not depend on the catalogue: both samples arrive, while one error is reported and
  // no row is catalogued.
  QDir(f.UserCatalogFolder).removeRecursively();
  const SampleInstallResult r = installSampleDatabases(f);
  EXPECT_EQ(r.copied.size(), 2);
  EXPECT_EQ(r.errors.size(), 1);
  EXPECT_TRUE(r.catalogued.isEmpty());
}

TEST(ListSamplesInCatalogueSeedTest, ReplacesItsOwnRowsAndKeepsOthers) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath(QStringLiteral("cat"));
  Schema::builtIn().createDatabase(QStringLiteral("catalogue"), folder);
  {
    SqlConnection c(DatabaseFolder(folder).file(), SqlConnection::Mode::ReadWrite);
    c.execute(
        QStringLiteral("INSERT INTO DatabaseOfDB (DbName, DbPath) VALUES ('Shared', "
                       "'/srv/quarnel/shared')"));
  }
  // Run twice on a catalogue holding one unrelated row. The second run replaces the first run's
  // two marker rows instead of adding more, leaving three rows, two with marker paths.
  listSamplesInCatalogueSeed(folder);
  listSamplesInCatalogueSeed(folder);
  SqlConnection c(DatabaseFolder(folder).file(), SqlConnection::Mode::ReadOnly);
  EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DatabaseOfDB")).toInt(), 3);
  EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DatabaseOfDB WHERE TRIM(DbPath) LIKE "
                                    "'<DatabasesFolder>/%'"))
                .toInt(),
            2);
}

}  // namespace
}  // namespace quarnel
