// Builds files a new user's own folders start from (programdata/CMakeLists.txt):
//   quarnel_mkuserfiles models <template folder> <output folder> <sample folder>...
//                       --files <file name>...
//     writes every mine model of the sample databases into <output folder> as an exchange file
//     named after the model, through the program's own export. The samples share their
//     models: a model is written once, and the samples must give it the same file. The files
//     written must be exactly the <file name>s given, which the build names as its outputs.
//   quarnel_mkuserfiles dbf <csv file> <dbf file>
//     writes a comma-separated file as a dBase table of the same columns and records: a column
//     whose every value is a number becomes a numeric column, any other a text column.
//
// The sample databases are read from copies: the export marks rows in the database it reads.
// Every file is written under a temporary name and renamed into place, so two builds at once
// never leave half a file. An exchange file records its model's date as its export date, so
// the same samples give the same bytes at every build.
#include <shapefil.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "data/SchemaNames.h"
#include "exchange/core/MineModelExchange.h"
#include "exchange/core/SourceReader.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Sqlite.h"

namespace quarnel {
namespace {

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return f.readAll();
}

void writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

struct Model {
  qint64 mmid = 0;
  QString name;
  QDateTime date;
};

std::vector<Model> modelsOf(Database& db) {
  std::vector<Model> out;
  SqlStatement st(db.connection(),
                  QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1")
                      .arg(quoteIdent(db::MineModel::MMID), quoteIdent(db::MineModel::ModelName),
                           quoteIdent(db::MineModel::Date), quoteIdent(db::MineModel::table)));
  while (st.step()) {
    Model m{st.column(0).toLongLong(), st.column(1).toString().trimmed(), {}};
    const QDate date = QDate::fromString(st.column(2).toString().left(10), Qt::ISODate);
    m.date = QDateTime(date.isValid() ? date : QDate(2000, 1, 1), QTime(0, 0));
    if (m.name.isEmpty() || m.name.contains(QLatin1Char('/')) || m.name.contains(QLatin1Char('\\')))
      fail(QStringLiteral("model %1: \"%2\" cannot name a file").arg(m.mmid).arg(m.name));
    out.push_back(m);
  }
  return out;
}

int buildModels(const QString& templateFolder, const QString& outFolder, const QStringList& samples,
                QStringList expected) {
  QTemporaryDir work;
  if (!work.isValid()) fail(QStringLiteral("no work folder: %1").arg(work.errorString()));
  std::map<QString, QByteArray> files;  // by file name
  for (int i = 0; i < samples.size(); ++i) {
    const QString copy = work.filePath(QStringLiteral("sample%1").arg(i));
    QDir().mkpath(copy);
    if (!QFile::copy(DatabaseFolder(samples[i]).file(), DatabaseFolder(copy).file()))
      fail(QStringLiteral("%1: cannot be copied").arg(samples[i]));
    Database db(QStringLiteral("nxQuarnelData"));
    db.setFolder(copy);
    db.open();
    for (const Model& m : modelsOf(db)) {
      const QString file = QFileInfo(exchangeFilePath(work.path(), m.name)).fileName();
      const QString written = work.filePath(QStringLiteral("model.QNMMx"));
      MineModelExport exporter(db, templateFolder, work.filePath(QStringLiteral("exchange")));
      exporter.exportDate = m.date;
      exporter.Export(m.mmid, written);
      const QByteArray bytes = readAll(written);
      const auto [at, added] = files.emplace(file, bytes);
      if (!added && at->second != bytes)
        fail(QStringLiteral("the samples hold two models named \"%1\"").arg(m.name));
    }
    db.close();
  }
  QStringList made;
  for (const auto& [name, bytes] : files) made << name;
  expected.sort();
  if (made != expected)
    fail(QStringLiteral("the samples' models give the files\n  %1\nbut the build names\n  %2")
             .arg(made.join(QStringLiteral("\n  ")), expected.join(QStringLiteral("\n  "))));
  QDir().mkpath(outFolder);
  for (const auto& [name, bytes] : files) writeWhole(QDir(outFolder).filePath(name), bytes);
  return 0;
}

// A dBase column of the texts a comma-separated column holds.
struct DbfColumn {
  QByteArray name;
  bool numeric = true;
  // Widths leave room for a user's own records in a copy of the table.
  int textWidth = 20;  // the longest text
  int whole = 10;      // a number's most characters before its decimals (a sign included)
  int decimals = 0;
  int width() const {
    return numeric && decimals > 0 ? whole + 1 + decimals : numeric ? whole : textWidth;
  }
};

int buildDbf(const QString& csvPath, const QString& dbfPath) {
  const std::unique_ptr<SourceReader> csv = openSource(SourceKind::Csv, csvPath);
  std::vector<DbfColumn> columns;
  for (const SourceColumn& c : csv->columns()) {
    const QByteArray name = c.name.toLatin1();
    if (name.isEmpty() || name.size() > 10 || c.name.toLatin1() != c.name.toUtf8())
      fail(QStringLiteral("%1: column \"%2\" cannot name a dBase column").arg(csvPath, c.name));
    columns.push_back({name});
  }
  std::vector<std::vector<QString>> records;
  while (csv->next()) {
    std::vector<QString> record;
    for (size_t i = 0; i < columns.size(); ++i) {
      const QString text = csv->text(static_cast<int>(i)).trimmed();
      DbfColumn& c = columns[i];
      c.textWidth = std::max(c.textWidth, static_cast<int>(text.toUtf8().size()));
      if (!text.isEmpty()) {
        bool number = false;
        QLocale::c().toDouble(text, &number);
        c.numeric = c.numeric && number;
        const int dot = static_cast<int>(text.indexOf(QLatin1Char('.')));
        const int size = static_cast<int>(text.size());
        c.whole = std::max(c.whole, dot < 0 ? size : dot);
        if (dot >= 0) c.decimals = std::max(c.decimals, size - dot - 1);
      }
      record.push_back(text);
    }
    records.push_back(std::move(record));
  }

  // shapelib names the file by the path given, its extension replaced by ".dbf".
  const QFileInfo target(dbfPath);
  QDir().mkpath(target.absolutePath());
  const QString partial = target.dir().filePath(QStringLiteral("%1.%2-part.dbf")
                                                    .arg(target.completeBaseName())
                                                    .arg(QCoreApplication::applicationPid()));
  const QByteArray native = QFile::encodeName(partial);
  DBFHandle dbf = DBFCreate(native.constData());
  if (!dbf) fail(QStringLiteral("%1: cannot be created").arg(partial));
  bool ok = true;
  for (const DbfColumn& c : columns)
    ok = ok && DBFAddField(dbf, c.name.constData(),
                           !c.numeric        ? FTString
                           : c.decimals == 0 ? FTInteger
                                             : FTDouble,
                           c.width(), c.numeric ? c.decimals : 0) >= 0;
  for (size_t r = 0; ok && r < records.size(); ++r)
    for (size_t i = 0; ok && i < columns.size(); ++i) {
      const int row = static_cast<int>(r), field = static_cast<int>(i);
      const QString& text = records[r][i];
      if (text.isEmpty())
        ok = DBFWriteNULLAttribute(dbf, row, field);
      else if (columns[i].numeric)
        ok = DBFWriteDoubleAttribute(dbf, row, field, QLocale::c().toDouble(text));
      else
        ok = DBFWriteStringAttribute(dbf, row, field, text.toUtf8().constData());
    }
  DBFClose(dbf);
  std::error_code error;
  if (ok)
    std::filesystem::rename(native.constData(), QFile::encodeName(dbfPath).constData(), error);
  if (!ok || error) {
    QFile::remove(partial);
    fail(QStringLiteral("%1: cannot be written %2")
             .arg(dbfPath, QString::fromStdString(error.message())));
  }
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  try {
    const qsizetype files = args.indexOf(QLatin1String("--files"));
    if (args.size() >= 5 && args[1] == QLatin1String("models") && files >= 5)
      return quarnel::buildModels(args[2], args[3], args.mid(4, files - 4), args.mid(files + 1));
    if (args.size() == 4 && args[1] == QLatin1String("dbf"))
      return quarnel::buildDbf(args[2], args[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel_mkuserfiles: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: quarnel_mkuserfiles models <template folder> <output folder> "
               "<sample folder>... --files <file name>...\n"  // not a schema name
               "       quarnel_mkuserfiles dbf <csv file> <dbf file>\n");
  return 2;
}
