#pragma once
// The fourteen stored cost-indexed columns of a section's assumptions (MineData), recomputed
// from their base columns. The mine-model window runs this when it shows the cost-indexed view,
// and the mine-model engine runs it for every section it costs, so the CIS values it reads are
// current. No window is needed.
#include <optional>
#include <span>

#include <QString>

namespace quarnel {

class TQuarnelDataForm;

// A base column, its cost-indexed twin and its cost category.
struct CisColumn {
  QString base;
  QString twin;
  int category;
};
// The fourteen in the order UpdateCISCosts computes them.
std::span<const CisColumn> CisColumns();

// CalculatedPPI of one cost category, read through the module's CalculatedCCIT cursor filtered
// on "CCIID = <category>"; empty when the category has no row or no value. The cursor's own
// filter and open state come back afterwards.
std::optional<double> CalculatedPpiOfCategory(TQuarnelDataForm& data, int category);

// Rewrites the fourteen CIS columns of the current MineDataTT row, one edit and post per
// column, so each post runs the assumption rules of the data module. A section without an
// assumptions row is left alone (an edit there would insert one).
void UpdateCISCosts(TQuarnelDataForm& data);

}  // namespace quarnel
