#pragma once
// The cost indexing run: every cost category's CalculatedPPI recomputed from its producer
// price indexes (weightedPpiChange of data/CostIndexing.h), through the mine-data module's
// CalculatedCCIT and its detail PpiT. Boxes go through prompts().
namespace quarnel {

class TQuarnelDataForm;

// Shown once for every index whose term divides by zero; that term counts 0.
inline constexpr char kZeroBeginValueMessage[] =
    "Error -- \rBegin values can not be zero!\rTo stop this message, change all Begin values\r"
    "to non-zero or delete all records that have zeros\rfor begin values!\r"
    "Calculations not correct!";

// Posts a pending insert or edit of PpiT, then writes every category's CalculatedPPI in the
// order of CalculatedCCIT. Any other failure shows "Error -- <message>\rCalculations not
// finished!  Aborting" and stops: the category being computed and those after it keep their
// values. The current category comes back afterwards. Returns whether every category was done.
bool CalculateCostIndices(TQuarnelDataForm& data);

}  // namespace quarnel
