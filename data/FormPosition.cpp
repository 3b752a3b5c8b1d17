/*
 * Keeps one INI-backed placement store for the whole process and sends window save and load calls
 * through it. Opening builds the file path, then the file, then a store over that file. Every
 * function reaches the store through one function-local pointer, so before opening or after
 * closing a save returns false and a load leaves the caller's values alone.
 */
#include "data/FormPosition.h"

#include <memory>

#include "platform/IniFile.h"

namespace quarnel {

namespace {

struct PositionFile {
  // The file is built before the store because it is declared first, so the store always gets a
  // constructed file; swapping the two members would break this.
  explicit PositionFile(const QString& path) : file(path), store(file) {}
  IniFile file;
  IniPlacementStore store;
};

std::unique_ptr<PositionFile>& positionFile() {
  static std::unique_ptr<PositionFile> file;
  return file;
}

// Example: "/home/u/INI" gets a "/" inserted, "/home/u/INI/" is used as it stands, and an empty
// folder yields the bare file name.
QString joinFolder(const QString& folder, const QString& fileName) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + fileName;
  return folder + QLatin1Char('/') + fileName;
}

}  // namespace

void OpenFormPositionIni(const QString& folder) {
  positionFile() = std::make_unique<PositionFile>(
      joinFolder(folder, QString::fromLatin1(kFormPositionFileName)));
}

void CloseFormPositionIni() { positionFile().reset(); }

bool FormPositionIniIsOpen() { return positionFile() != nullptr; }

PlacementStore* formPositionStore() { return positionFile() ? &positionFile()->store : nullptr; }

bool SaveFormPosition(bool notNormal, const QString& name, int top, int left, int width,
                      int height) {
  if (notNormal) return true;
  PlacementStore* store = formPositionStore();
  return store && savePlacement(*store, name, {top, left, width, height});
}

void LoadFormPosition(const QString& name, int& top, int& left, int& width, int& height) {
  const PlacementStore* store = formPositionStore();
  if (!store) return;
  const WindowRect r = loadPlacement(*store, name, {top, left, width, height});
  top = r.top;
  left = r.left;
  width = r.width;
  height = r.height;
}

}  // namespace quarnel
