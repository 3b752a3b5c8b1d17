/*
 * Recomputes every cost category's CalculatedPPI from the PpiT rows read for it, turning any
 * thrown error into an error box and a false result.
 */
#include "data/CostIndices.h"

#include <exception>
#include <vector>

#include "data/CostIndexing.h"
#include "data/QuarnelDataForm.h"
#include "data/SchemaNames.h"
#include "platform/CursorGuards.h"
#include "platform/FieldValues.h"
#include "platform/Prompt.h"

namespace quarnel {

bool CalculateCostIndices(TQuarnelDataForm& data) {
  Dataset& categories = data.CalculatedCCIT;
  Dataset& indexes = data.PpiT;
  try {
    // A pending PpiT edit is posted first so that the rows read below include it.
    if (editing(indexes)) indexes.post();
    if (!categories.active()) categories.open();
    if (!indexes.active()) indexes.open();
  } catch (const std::exception& e) {
    prompts().error(QStringLiteral("Error -- ") + QString::fromUtf8(e.what()) +
                    QStringLiteral("\rCalculations not finished!  Aborting"));
    return false;
  }
  // Every other cursor over the categories uses the percentages written.
  const ShowStoredRows shown(*categories.database());
  ControlsOff quiet(categories);
  CursorRestore keep(categories, CursorRestore::Position | CursorRestore::CancelEdit);
  for (categories.first(); !categories.eof(); categories.next()) {
    try {
      std::vector<PpiIndex> rows;
      // Each pass rebuilds rows from the PpiT rows forEachRow visits while this category is
      // current.
      indexes.forEachRow([&] {
        rows.push_back({num(indexes, db::Ppi::BeginValue), num(indexes, db::Ppi::EndValue),
                        integer(indexes, db::Ppi::PPIWeighting)});
      });
      // For example, indexes 100→110 at weight 1 and 200→200 at weight 3 change 10% and 0%,
      // weighted 1/4 and 3/4, so p is 2.5.
      const double p = weightedPpiChange(
          rows, [] { prompts().error(QString::fromLatin1(kZeroBeginValueMessage)); });
      categories.edit();
      setNum(categories, db::CalculatedCCI::CalculatedPPI, p);
      categories.post();
    } catch (const std::exception& e) {
      // Weight overflow or a non-finite term thrown by weightedPpiChange ends the whole run here.
      prompts().error(QStringLiteral("Error -- ") + QString::fromUtf8(e.what()) +
                      QStringLiteral("\rCalculations not finished!  Aborting"));
      return false;
    }
  }
  return true;
}

}  // namespace quarnel
