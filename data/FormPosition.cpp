#include "data/FormPosition.h"

#include "platform/IniFile.h"

#include <memory>

namespace quarnel {

namespace {

std::unique_ptr<IniFile>& positionFile() {
  static std::unique_ptr<IniFile> file;
  return file;
}

QString joinFolder(const QString& folder, const QString& fileName) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + fileName;
  return folder + QLatin1Char('/') + fileName;
}

}  // namespace

void OpenFormPositionIni(const QString& folder) {
  positionFile() =
      std::make_unique<IniFile>(joinFolder(folder, QString::fromLatin1(kFormPositionFileName)));
}

void CloseFormPositionIni() { positionFile().reset(); }

bool FormPositionIniIsOpen() { return positionFile() != nullptr; }

bool SaveFormPosition(bool notNormal, const QString& name, int top, int left, int width,
                      int height) {
  if (notNormal) return true;
  IniFile* file = positionFile().get();
  if (!file) return false;
  return file->writeInteger(name, QStringLiteral("Top"), top) &&
         file->writeInteger(name, QStringLiteral("Left"), left) &&
         file->writeInteger(name, QStringLiteral("Width"), width) &&
         file->writeInteger(name, QStringLiteral("Height"), height);
}

void LoadFormPosition(const QString& name, int& top, int& left, int& width, int& height) {
  const IniFile* file = positionFile().get();
  if (!file) return;
  top = file->readInteger(name, QStringLiteral("Top"), top);
  left = file->readInteger(name, QStringLiteral("Left"), left);
  width = file->readInteger(name, QStringLiteral("Width"), width);
  height = file->readInteger(name, QStringLiteral("Height"), height);
}

}  // namespace quarnel
