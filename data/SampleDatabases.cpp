/*
 * Gives a new user the sample databases and sample files. At build time it writes one row per
 * sample into a catalogue seed, with a path that starts with kDatabasesFolderMarker. At first
 * start it copies each sample folder into DatabasesFolder and rewrites those marker rows to the
 * resolved folders, using resolveCataloguePath. It also fills the empty user folders from the
 * installed file folders. The rewrite needs the user's catalogue to exist already, so the seed
 * must be copied into UserCatalogFolder before installSampleDatabases runs.
 */
#include "data/SampleDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/DatabaseFiles.h"
#include "data/Globals.h"
#include "data/SchemaNames.h"
#include "platform/Database.h"
#include "platform/DatabaseFolder.h"
#include "platform/Dataset.h"
#include "platform/Sqlite.h"

namespace quarnel {

namespace {

// The catalogue table's name, shared by the seed writer and the first-start rewrite so both open
// the same table.
const QString kCatalogueTable = db::DatabaseOfDB::table;

// Leading blanks are trimmed before the test, so " <marker>/x" also counts as a marker path; the
// prefix comparison is case-sensitive.
bool isMarkerPath(const QString& storedPath) {
  return storedPath.trimmed().startsWith(QLatin1String(kDatabasesFolderMarker));
}

// The installed files may be read-only; the user's copy must take the user's edits.
void makeWritable(const QString& folder, QStringList& errors) {
  // Only the top-level files are listed (no subfolders, and no hidden files, since QDir::Hidden is
  // not given). A file already readable and writable by its owner is skipped; otherwise both owner
  // bits are added and its other bits are kept. A failure adds one error text and the loop goes
  // on.
  for (const QString& f : QDir(folder).entryList(QDir::Files)) {
    const QString path = QDir(folder).filePath(f);
    const QFile::Permissions p = QFile::permissions(path);
    if ((p & QFile::WriteOwner) && (p & QFile::ReadOwner)) continue;
    if (!QFile::setPermissions(path, p | QFile::ReadOwner | QFile::WriteOwner))
      errors << QStringLiteral("%1: cannot make the file writable.")
                    .arg(QDir::toNativeSeparators(path));
  }
}

// Hidden and system files count, but subfolders do not: a folder holding only a subfolder counts
// as empty, while a folder holding only a hidden file counts as the user's.
bool holdsFiles(const QString& folder) {
  return !QDir(folder).isEmpty(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// The order pairs each name with a source folder by index in installSampleDatabases: index 0 with
// SampleDb1Folder, index 1 with SampleDb2Folder.
QStringList sampleDatabaseNames() {
  return {QStringLiteral("DodaruziRI"), QStringLiteral("RevivAR")};
}

// Only a kept row advances the cursor with next(); a marker row is removed in place. Running this
// twice leaves exactly one row per sample, because every earlier marker row is dropped before the
// new ones are appended. A sample named RevivAR is stored as the marker followed by "/RevivAR".
void listSamplesInCatalogueSeed(const QString& catalogueFolder) {
  Database db(QStringLiteral("SampleCatalogueSeed"));
  db.setFolder(catalogueFolder);
  db.open();
  {
    Transaction tr(db);
    Table t(QStringLiteral("SampleCatalogueSeedT"), &db, kCatalogueTable);
    t.open();
    t.first();
    while (!t.eof()) {
      if (isMarkerPath(t[db::DatabaseOfDB::DbPath].asString()))
        t.remove();
      else
        t.next();
    }
    for (const QString& name : sampleDatabaseNames()) {
      t.append();
      t[db::DatabaseOfDB::DbName].setAsString(name);
      t[db::DatabaseOfDB::DbPath].setAsString(QLatin1String(kDatabasesFolderMarker) +
                                              QLatin1Char('/') + name);
      t.post();
    }
    t.close();
    tr.commit();
  }
  db.close();
  // The seed is installed and copied file by file: leave no write-ahead log beside it.
  SqlConnection(DatabaseFolder(catalogueFolder).file(), SqlConnection::Mode::ReadWrite)
      .exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// Example: "<marker>//RevivAR" loses the marker and every leading '/' or '\', leaving "RevivAR",
// which is then joined below DatabasesFolder. A path without the marker is returned untrimmed,
// exactly as stored.
QString resolveCataloguePath(const QString& storedPath, const Folders& folders) {
  const QString path = storedPath.trimmed();
  if (!isMarkerPath(path)) return storedPath;
  QString rest = path.mid(static_cast<int>(qstrlen(kDatabasesFolderMarker)));
  while (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
  return normalFolderPath(QDir(folders.DatabasesFolder).filePath(rest));
}

SampleInstallResult installSampleDatabases(const Folders& folders) {
  SampleInstallResult r;
  const QStringList names = sampleDatabaseNames();
  // Paired with names by index, so both lists must have the same length and order.
  const QStringList sources = {folders.SampleDb1Folder, folders.SampleDb2Folder};
  for (int i = 0; i < names.size(); ++i) {
    const QString target = QDir(folders.DatabasesFolder).filePath(names[i]);
    // A folder that already holds a database is neither copied nor listed in copied, yet its
    // marker row is still pointed at it below.
    if (DatabaseFolder::isDatabase(target)) continue;  // the user's own copy
    const FolderCopyResult copy = copyDatabaseFolder(sources[i], target);
    if (!copy.ok) {
      r.errors << QStringLiteral("%1: %2").arg(names[i], copy.error);
      continue;
    }
    // Permissions are changed only after a successful copy; a failed copy leaves its marker row to
    // be dropped below.
    makeWritable(target, r.errors);
    r.copied << names[i];
  }

  // Without a catalogue the copies stay in place, but no row is rewritten.
  if (!DatabaseFolder::isDatabase(folders.UserCatalogFolder)) {
    r.errors << QStringLiteral("%1 holds no catalogue.")
                    .arg(QDir::toNativeSeparators(folders.UserCatalogFolder));
    return r;
  }
  // An exception stops the rewrite before commit and is recorded as a single error; the copies
  // made above and the lists already filled are kept.
  try {
    Database db(QStringLiteral("SampleCatalogue"));
    db.setFolder(folders.UserCatalogFolder);
    db.open();
    {
      Transaction tr(db);
      Table t(QStringLiteral("SampleCatalogueT"), &db, kCatalogueTable);
      t.open();
      t.first();
      // A rewritten row holds an absolute folder that no longer starts with the marker, so a
      // second run passes it by. A marker row whose folder holds no database is removed and its
      // trimmed name recorded; removal does not call next().
      while (!t.eof()) {
        const QString stored = t[db::DatabaseOfDB::DbPath].asString();
        if (!isMarkerPath(stored)) {
          t.next();
          continue;
        }
        const QString folder = resolveCataloguePath(stored, folders);
        if (!DatabaseFolder::isDatabase(folder)) {
          r.dropped << t[db::DatabaseOfDB::DbName].asString().trimmed();
          t.remove();
          continue;
        }
        t.edit();
        t[db::DatabaseOfDB::DbPath].setAsString(folder);
        t.post();
        r.catalogued << folder;
        t.next();
      }
      t.close();
      tr.commit();
    }
    db.close();
  } catch (const std::exception& e) {
    r.errors << QString::fromUtf8(e.what());
  }
  return r;
}

// The installed paths are built by plain concatenation, so ProgramDataFolder must end with a
// separator.
SampleFileFolders sampleFileFolders(const Folders& f) {
  return {{f.ProgramDataFolder + QStringLiteral("Reports/"), f.ReportsFolder},
          {f.ProgramDataFolder + QStringLiteral("MineModels/"), f.MineModelsFolder},
          {f.ProgramDataFolder + QStringLiteral("ImportExportDB/"), f.ImportExportDBFolder}};
}

QStringList installSampleFiles(const Folders& folders) {
  QStringList errors;
  const SampleFileFolders s = sampleFileFolders(folders);
  for (const SampleFileFolder& group : {s.reports, s.mineModels, s.importFiles}) {
    // A group is skipped when nothing is installed for it, or when the user's folder already holds
    // any file, hidden ones included.
    if (!holdsFiles(group.installed) || holdsFiles(group.user)) continue;
    if (!QDir().mkpath(group.user)) {
      errors << QStringLiteral("%1: cannot create the folder.")
                    .arg(QDir::toNativeSeparators(group.user));
      continue;
    }
    const QDir from(group.installed), to(group.user);
    // Only files are copied, in name order; subfolders of the installed folder are not.
    for (const QString& name : from.entryList(QDir::Files, QDir::Name)) {
      const QString target = to.filePath(name);
      // QFile::copy will not overwrite an existing file, so a stale ".part" left by an earlier run
      // is removed first. Renaming afterwards means an interrupted copy never leaves a partial
      // file under the real name.
      const QString partial = target + QStringLiteral(".part");
      QFile::remove(partial);
      if (!QFile::copy(from.filePath(name), partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        errors << QStringLiteral("%1: cannot be copied.").arg(QDir::toNativeSeparators(target));
      }
    }
    // Runs over the whole user folder, including files that failed to copy.
    makeWritable(group.user, errors);
  }
  return errors;
}

}  // namespace quarnel
