#pragma once
// The report font built into the program. The reports and the summary chart place their texts
// for Arial's widths; a machine without Arial draws them in whatever stands in for it (a fresh
// Debian has only DejaVu Sans, which is wider), and texts placed side by side run into each
// other. So every text that asks for Arial is drawn in Liberation Sans, whose letters have
// Arial's widths, from the faces built into the program: a report prints the same on every
// machine whatever fonts it has.
#include <QString>

namespace quarnel::reportfonts {

// "Liberation Sans".
QString builtInFamily();

// The family drawn for a requested one: the built-in family for "Arial" (in any case), the
// requested one otherwise. Loads the built-in faces on first use.
QString family(const QString& requested);

// Registers the built-in faces (regular, bold, italic, bold italic) with the font database,
// once; needs the application object. False when they could not all be loaded.
bool load();

}  // namespace quarnel::reportfonts
