/*
 * Holds the shared user-facing message texts as compile-time constants and declares the table that
 * pairs each coded text with its code. Windows either use a constant directly or fetch a coded
 * message by its code through message(). Only the constants listed in the table in Messages.cpp
 * can be fetched by code; the others are reached only by name.
 */
#pragma once
// Messages that several windows and the engines share. Most begin with their code and a full
// stop, which is how the user documentation refers to them. "\r" marks a line break; a text is
// shown unchanged or with a detail appended, so trailing blanks matter.
#include <QAnyStringView>
#include <QString>

#include <span>

namespace quarnel {

// Each "\r" starts a new shown line, so this text appears as four lines; the adjacent literals are
// joined into one array at compile time.
inline constexpr char kREP27[] =
    "REP27. Can not Calculate DCF Check ALL inputs.\r"
    "Check all tax table values\r"
    "One possible value to check is the Acquistion Costs.\r"
    "This value should be less than $10.";
inline constexpr char kREP28[] =
    "REP28.  Must have a Summary Format for this report!  Use the Summary\r"
    "Report Tools menu to create one.";
inline constexpr char kAV30[] = "AV30. Could not create the DBF table.  Export canceled";
inline constexpr char kAV32[] = "AV32. Export is complete";
// The blank before "\r" leaves a trailing space on the first line, which is kept because texts are
// shown unchanged.
inline constexpr char kSR35[] =
    "SR35. Recoverable Tons Coal Summary Report -- \r"
    "Warning: Value not placed in a range.";
inline constexpr char kQNDD38[] =
    "QNDD38.  This is a Quarnel database directory.\r"
    "Please select a directory that is NOT a Quarnel database directory.";
inline constexpr char kQNDD39[] =
    "QNDD39.  This is not an existing Quarnel database directory\r"
    "Please select again";
inline constexpr char kQNDD40[] =
    "QNDD40.  Can NOT use the template directory as a database directory\r"
    "Please select a different directory";
// This text has no code and is not in the numbered table, so message() cannot return it; callers
// must use the constant.
inline constexpr char kMineLifeZero[] = "Mine life is zero for the Area being calculated";
inline constexpr char kNothingToReinstall[] =
    "Need to select something to re-install!\r"
    "Click at least one of the four check boxes.";
inline constexpr char kMM16[] =
    "MM16. Your Mine Model has no equipment entered! Please enter before writing the report.";
// The split between the two literals does not show: adjacent literals join into one line, and only
// "\r" starts a new one.
inline constexpr char kMM18[] =
    "MM18. Your Mine Model has no salaried employees entered!  Please enter before writing the "
    "report.";
inline constexpr char kMM19[] =
    "MM19. Your Mine Model has no hourly employees entered! Please enter before writing the "
    "report.";
inline constexpr char kMM33[] =
    "MM33. Error -- Run of Mine Total equals 0.0.  Report can not be completed.  Make sure you "
    "have entered all the mine assumption data.";
inline constexpr char kMM34[] =
    "MM34. Error -- Wash Total equals 0.0.  Report can not be completed.  Make sure you have "
    "entered all the mine assumption data.\r"
    "  This error can be caused by a zero value for stripping Ratio or zero values for both Washed "
    "Parting Recovered and Washed Coal Recovered.";
inline constexpr char kMM36[] =
    "MM36. There are no Groupings entered yet!\r"
    "Enter one before data entry for supporting items.";
inline constexpr char kMM37[] =
    "MM37. There ares no Mine Data records added yet!\r"
    "Add one before data entry for supporting items.";
inline constexpr char kPR20[] = "PR20. Need to add a project before adding a seam.";
inline constexpr char kPR21[] = "PR21. Need to add a coal seam before adding an area or DCF area.";
// Like kMineLifeZero, this and kSeamPartingZero have no code and are reachable only through the
// constant.
inline constexpr char kZeroDensityOrArea[] =
    "Either the coal density on the seam page is zero or\r"
    "the area of an area is zero (on the area page).  !!";
inline constexpr char kSeamPartingZero[] = "The Seam has a parting of zero!!";
inline constexpr char kREP22[] = "REP22. No project is entered for the report. Enter project first";
inline constexpr char kREP23[] =
    "REP23. No seam data is entered for the report.  Enter seam data first";
inline constexpr char kREP24[] =
    "REP24. No area data is entered for the report.  Enter area data first";
inline constexpr char kREP25[] =
    "REP25. No DCF data is entered for the report.  Enter DCF data first";
inline constexpr char kREP26[] =
    "REP26. Can NOT find the report file.  Report this error to programmer";
inline constexpr char kHELP1[] =
    "HELP1.  For help, see the Velmora Quarnel manual.\r"
    "The the online help for this program has been removed\r"
    "and replaced by a hard copy manual.  The online help\r"
    "was not updated along with the hard copy manual, so\r"
    "is no longer considered correct in all sections";
// Ends in ": " so a detail can be appended directly and still read as one sentence.
inline constexpr char kIE2[] = "IE2. Cannot create: ";
inline constexpr char kIE3[] = "IE3. Could not set import export directory!";
inline constexpr char kIE5[] = "IE5. Can NOT export Mine Model! Error in getting directories";
inline constexpr char kIE6[] = "IE6. Could not find import file.";
inline constexpr char kIE8[] = "IE8. Could not import files to database!";
inline constexpr char kIE9[] = "IE9. Could NOT import all the data and rebuild the mine model!";
inline constexpr char kIE10[] = "IE10. Could not extract your import files!";
inline constexpr char kIE11[] =
    "IE11. No data for a mine model to export.\r"
    "Can NOT create an exchange file.";
inline constexpr char kIE12[] =
    "IE12.  No path for export file. Click on \"Set Path\"\r"
    "select a path for placing Export file";
inline constexpr char kIE13[] =
    "IE13. Can not use Quarnel\"s folder for export file\r"
    "Click \"Set Path\" button and select another path.";
// QND13 is a different code from the QNDD ones above; message() matches codes exactly, so each
// must be asked for as written.
inline constexpr char kQND13[] =
    "QND13. You must select a mine type before entering supporting data";

// code and text point at string literals and at the constants above, which have static storage, so
// the pointers stay valid for the whole run.
struct NumberedMessage {
  const char* code;  // "MM16"
  const char* text;
};

// Every message that carries a code, in documentation order.
std::span<const NumberedMessage> numberedMessages();

// Text of the message with the given code ("MM16", without the full stop); empty when unknown.
QString message(QAnyStringView code);

}  // namespace quarnel
