#pragma once
// Removes the crew members and equipment lines of the current mine model whose category or item
// no longer resolves to a name, so calculations and reports never cost a blank line.
namespace quarnel {

class TQuarnelDataForm;

// In the sections of the model current in MMT only: deletes the hourly and salaried group
// members and equipment lines whose PEmployeeID (SEmployeeID, EquipID) refers to no row of
// ProductionEmp (SalariedEmp, Equipment) or to one whose name is blank. Region filters play no
// part; sections, groups and crews stay. One transaction; the member views are refreshed.
void PurgeBlankCrewAndEquipmentRows(TQuarnelDataForm& data);

}  // namespace quarnel
