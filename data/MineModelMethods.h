#pragma once
// What the mine-model window does to a model's sections and how it shows their assumptions,
// without the window: the mining methods of its buttons, the sections each method adds, the
// effective stripping ratio over a model's sections, and which assumption fields each mine
// type shows.
#include <QString>
#include <QStringList>
#include <span>

namespace quarnel {

class TQuarnelDataForm;

// A method button: its caption (a doubled ampersand shows as one) and the mine type it sets.
struct MiningMethod {
  const char* caption;
  int mineType;
};
std::span<const MiningMethod> MiningMethods();

// Sets the current model's first section to the mine type and adds the sections the method
// needs: a longwall (6) model of one section gets a development section (8, no assumptions
// row); a truck-shovel-and-dragline (9) model gets sections 10 and 12, each with an assumptions
// row, until it has three. No section is removed. Posts a pending model edit first.
void ApplyMiningMethod(TQuarnelDataForm& data, int mineType);

// Overburden over coal production per shift, summed over the current model's sections; 0 when
// no coal is produced. Shown, never stored.
double EffectiveStripRatio(TQuarnelDataForm& data);

// Sections of types 8, 10 and 12 follow the model's first section, which holds the mine-wide
// values.
bool IsSecondarySection(int mineType);

// Whether the assumptions page shows a MineData field (or its cost-indexed twin) for a section
// of this mine type; fields without a rule are always shown.
bool AssumptionFieldVisible(const QString& field, int mineType);
// Whether the stripping ratio is derived (read-only) for this mine type.
bool StripRatioDerived(int mineType);
// The MineData fields that do not apply to a model with a section of this mine type: the
// mine-type rule clears them in the model's first section whenever such a section is stored.
QStringList FieldsClearedByMineType(int mineType);

}  // namespace quarnel
