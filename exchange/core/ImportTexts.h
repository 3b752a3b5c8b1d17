/*
 * Holds the fixed messages and captions of the import windows and import runs as UTF-8 character
 * arrays, grouped by stage: opening a source, editing schemas, checking the field types of a
 * schema line, the area and seam import, and the quality import. Because each one is inline
 * constexpr, it has a single definition across every file that includes the header.
 */
#pragma once
// Texts of the import windows and the import runs, exactly as users see them ("\r" breaks a
// line); spelling slips included, since the help and users' notes quote them.
namespace quarnel {

// --- sources -----------------------------------------------------------------------------------
inline constexpr char kCsvCannotOpen[] =
    "Could not Open CSV File.  Check to make sure\r"
    "that all field names (first line of CSV file) are\r"
    "unique.  After every comma there needs to be text.\r"
    "Lines like: \"Coal,Parting,,Ratio\" or \"Coal,Parting,Ratio,\"\r"
    "are not allowed.";
// Shorter than the CSV message, which also lists the header rules a CSV file must meet before it
// opens.
inline constexpr char kDbfCannotOpen[] = "Could NOT open DBF Table";

// --- schemas -----------------------------------------------------------------------------------
inline constexpr char kInputSchemaCaption[] = "Input Schema Name:";
// Goes with kInputSchemaCaption; the trailing space is part of the text.
inline constexpr char kInputSchemaLabel[] = "Enter Name for Schema: ";
inline constexpr char kDefaultSchemaName[] = "None";
// Caption and label of the question that asks for a schema's new name, as the kInputSchema texts
// are for a first name.
inline constexpr char kEditSchemaCaption[] = "Edit Schema Name";
inline constexpr char kEditSchemaLabel[] = "Enter Name: ";
inline constexpr char kSchemaNameUsed[] =
    "Schema Name already used by another Schema! Chose another Name.";
inline constexpr char kCreateSchemaBeforeItems[] =
    "Must create a schema before you can add schema items!";
inline constexpr char kCreateSchemaBeforeAdvanced[] =
    "Must create a schema before you can create an advanced schema!";
inline constexpr char kAdvancedNotForSeams[] = "Advance Schema is NOT used by Seam import!";
// Ends with a colon and a line break, so any text put after it starts on its own line; 75 is the
// same limit AddImportSchemaLine states.
inline constexpr char kSchemaLineTooLong[] =
    "This relationship makes a schema line longer than 75 characters, which cannot be "
    "stored:\r";
inline constexpr char kSelectAdvancedItem[] =
    "Select \"Mine Model\", \"Tax Table\" or \"Haul Cost\" before you add a layout.";

// --- reading a schema line ---------------------------------------------------------------------
inline constexpr char kNoticeUnknownType[] = "unknown";
inline constexpr char kNoticeDateType[] = "time date";
// Every piece of this message except the tail ends with a line break. Joined in the order head,
// one of the two source lines, then tail, they read as separate lines.
inline constexpr char kUnsupportedTypeHead[] =
    "Only support the following data types:\r"
    "    Strings\r"
    "    Intergers\r"
    "    Floating point\r"
    "    Logical\r";
inline constexpr char kUnsupportedTypeDbf[] = "for importing from a AV Table.\r";
inline constexpr char kUnsupportedTypeCsv[] = "for importing from a CSV Table.\r";
inline constexpr char kUnsupportedTypeTail[] =
    "ERROR -- Incorrect field type used in import data table.";
// These two forms differ only in the exclamation mark, and each is kept as its own text.
inline constexpr char kImportAbortedBang[] = "Import aborted!";
inline constexpr char kImportAborted[] = "Import aborted";

// --- the area and seam import ------------------------------------------------------------------
inline constexpr char kNoBasicSchema[] = "Must create a basic schema before you can import!";
// Short form of kNoBasicSchema, just as kNoQualitySchemaLine is the short form of
// kNoQualitySchema.
inline constexpr char kNoBasicSchemaLine[] = "No basic schema!";
inline constexpr char kSeamAlpha[] = "Can NOT import a alpha field into a Quarnel numeric field";
inline constexpr char kAreaAlpha[] = "Field with alpha characters can NOT be used!";
inline constexpr char kImportFinished[] = "Import Finished";
inline constexpr char kIncompleteRecord[] =
    "Check Area table.  There may be an incomplete record added!";

// --- the quality import ------------------------------------------------------------------------
inline constexpr char kNoQualitySchema[] = "Must create a schema before you can import!";
inline constexpr char kNoQualitySchemaLine[] = "No schema!";
// There is one text per source kind, DBF and CSV, and they differ only in the kind they name.
inline constexpr char kQualityFieldsNotFoundDbf[] =
    "Error -- Field names of DBF file in schema NOT found in DBF file";
inline constexpr char kQualityFieldsNotFoundCsv[] =
    "Error -- Field names of CSV file in schema NOT found in CSV file";
inline constexpr char kOpenTableFirst[] =
    "Must open an import table before you can add schema items!";
// A line break sits before the second sentence.
inline constexpr char kOpenTableBeforeImport[] =
    "Must open an import table before you can import!\rReturn to step 2 to open an import table.";
inline constexpr char kNameSchemaFirst[] =
    "Must Name a new schema first before you can add schema items!";
inline constexpr char kSelectImportField[] =
    "Must select an import field before you can add schema items!";
inline constexpr char kSelectQuarnelField[] =
    "Must select a Quarnel field before you can add schema items!";
inline constexpr char kCsvExactMatchesOnly[] =
    "CSV files can only be filtered for exact matches.  If your record relationships have patial "
    "filters set, you will not import what you think you are importing.";

}  // namespace quarnel
