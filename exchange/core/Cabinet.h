#pragma once
// Microsoft Cabinet files (the mine-model exchange files), read and written with libgcab.
// GLib's headers clash with Qt's keywords, so libgcab is used in Cabinet.cpp only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace quarnel {

// A member of a cabinet: its stored name and its content.
using CabinetMember = std::pair<QString, QByteArray>;

// Writes a cabinet with MS-ZIP compression holding the members in order, replacing the file
// only once it is complete. Throws ExchangeError.
void writeCabinet(const QString& path, const std::vector<CabinetMember>& members);

// The stored names of the cabinet's members. Throws ExchangeError when it is no cabinet.
QStringList cabinetMembers(const QString& path);

// The content of a cabinet that holds exactly one member, named exactly `name`. Nothing is
// written anywhere: the caller decides where the content goes. Throws ExchangeError for any
// other cabinet, and for a member larger than maxSize bytes.
QByteArray readSingleCabinetMember(const QString& path, const QString& name,
                                   qint64 maxSize = qint64(1) << 30);

}  // namespace quarnel
