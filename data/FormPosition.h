#pragma once
// Window placements kept between runs in "QNFormPosition.ini": one section per window, named
// after the window, with the integer keys "Top", "Left", "Width" and "Height". The file is one
// object for the whole run, opened at start-up and closed when the main window goes.
#include <QString>

#include "platform/WindowPlacement.h"

namespace quarnel {

inline constexpr char kFormPositionFileName[] = "QNFormPosition.ini";

// Opens the position file in the given folder (start-up passes the INI folder); the file need
// not exist yet. A second call replaces the first.
void OpenFormPositionIni(const QString& folder);
void CloseFormPositionIni();
bool FormPositionIniIsOpen();

// The position file as a placement store (windows restore through it with the rule
// OffScreenRule::KeepOnSomeScreen); null while the file is not open.
PlacementStore* formPositionStore();

// Writes "Top", "Left", "Width", "Height" in that order into the window's section, each value
// reaching the file as it is set, unless notNormal says the window is minimised or maximised:
// then nothing is written, so the next run restores the last normal placement. Returns false
// when the placement was due to be written but was not (file not open, write failed).
bool SaveFormPosition(bool notNormal, const QString& name, int top, int left, int width,
                      int height);

// Reads the window's placement; each value the file lacks keeps what the caller passed in
// (the window's current placement), so a window seen for the first time keeps its design
// placement. Values are as stored: windows apply them through restoreWindowPlacement, which
// keeps them on a screen.
void LoadFormPosition(const QString& name, int& top, int& left, int& width, int& height);

}  // namespace quarnel
