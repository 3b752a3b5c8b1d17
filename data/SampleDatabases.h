#pragma once
// The two sample databases installed with the program data, and how a new user gets them.
//
// The build generates them into SampleDb1Folder and SampleDb2Folder and lists them in the
// installed catalogue seed under a marker that stands for the user's DatabasesFolder, which is
// known only at run time. On the first start, right after the seed has been copied into the
// user's catalogue folder, start-up calls installSampleDatabases: it copies the samples into the
// user's DatabasesFolder and points the marker rows of the new catalogue at those copies.
//
// Beside the databases, the program data holds the files a new user's own folders start from:
// report templates to edit, the samples' mine models as exchange files, and area sources to
// import with the samples' import schema. The same start fills the user's folders with them
// (installSampleFiles), and the Setup window's re-install copies them again.
#include <QString>
#include <QStringList>

namespace quarnel {

struct Folders;

// Stands for the user's DatabasesFolder at the start of a catalogue path of the seed.
inline constexpr char kDatabasesFolderMarker[] = "<DatabasesFolder>";

// Folder names of the samples, in the order of SampleDb1Folder and SampleDb2Folder; also their
// names in the catalogue.
QStringList sampleDatabaseNames();

// Build time: lists every sample in a catalogue database as "<DatabasesFolder>/<name>". Rows
// with the marker are replaced, other rows kept. Throws DatabaseError.
void listSamplesInCatalogueSeed(const QString& catalogueFolder);

// The folder a stored catalogue path names: a path starting with the marker is resolved below
// the DatabasesFolder (as the catalogue stores folders: absolute, no trailing "/"); any other
// path is returned as it is.
QString resolveCataloguePath(const QString& storedPath, const Folders& folders);

struct SampleInstallResult {
  QStringList copied;      // samples copied into DatabasesFolder by this call
  QStringList catalogued;  // resolved catalogue paths of the marker rows
  QStringList dropped;     // names of marker rows removed: their sample could not be placed
  QStringList errors;      // one text per failure, for the caller to show or log
};

// First start: copies each sample database to DatabasesFolder/<name>/ unless a database is
// there already (a user's copy is never replaced), with its files made writable for the user;
// then rewrites the marker rows of the catalogue in UserCatalogFolder to the copies' folders.
// A marker row whose copy does not exist is dropped rather than left naming a folder that would
// fail to open. Failures are collected; the other samples go on.
SampleInstallResult installSampleDatabases(const Folders& folders);

// An installed folder of sample files and the user's folder it fills.
struct SampleFileFolder {
  QString installed;  // below ProgramDataFolder
  QString user;
};
struct SampleFileFolders {
  SampleFileFolder reports;      // "Reports/": ReportsFolder
  SampleFileFolder mineModels;   // "MineModels/": MineModelsFolder
  SampleFileFolder importFiles;  // "ImportExportDB/": ImportExportDBFolder
};
SampleFileFolders sampleFileFolders(const Folders& folders);

// First start: fills each of the three user folders that holds no file yet with the files of
// its installed folder, made writable for the user. A folder holding any file is the user's
// and left alone, so nothing is ever replaced. Each file arrives whole (copied under a
// temporary name, then renamed). Returns one text per failure; the other files go on.
QStringList installSampleFiles(const Folders& folders);

}  // namespace quarnel
