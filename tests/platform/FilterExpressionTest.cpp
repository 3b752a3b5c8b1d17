/*
 * Tests the filter language: text is parsed into a FilterExpression, and matches() evaluates it
 * against one row through a callback that returns a typed FilterValue for each field name. Most
 * cases run against two rows, a full area row and an orphan whose parent links and mark are null,
 * with the expected answer for each. FilterOptions change only text comparison. equalsCondition
 * turns a typed value into condition text that parses back. Parse-time and evaluation-time
 * failures throw FilterError, whose message gives a 1-based character position.
 */
#include "platform/FilterExpression.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

using Row = std::vector<std::pair<QString, FilterValue>>;

// A default QVariant is null with no type; the Notes memo uses it on both rows.
const QVariant kNull;

// An area-like row carrying the fields that the program's own filter texts name.
Row areaRow() {
  // Values are chosen so that comparisons mean something: Code is a text of digits for
  // number-against-text cases, two texts hold an apostrophe for quote doubling, Notes is null and
  // Picture is a Blob.
  return {
      {"ResID", {FieldType::Integer, 12}},
      {"AreaID", {FieldType::AutoInc, 12}},
      {"SeamID", {FieldType::Integer, 3}},
      {"ProjectID", {FieldType::Integer, 1}},
      {"MineTypeID", {FieldType::Integer, 8}},
      {"RegionID", {FieldType::Integer, 3}},
      {"MMID", {FieldType::Integer, 7}},
      {"MineDataMMID", {FieldType::Integer, 4}},
      {"CCIID", {FieldType::AutoInc, 17}},
      {"TaxID", {FieldType::Integer, 2}},
      {"HaulID", {FieldType::Integer, 5}},
      {"AreaName", {FieldType::String, QStringLiteral("Abbot's Seam")}},
      {"COALBED", {FieldType::String, QStringLiteral("O'Brien")}},
      {"Code", {FieldType::String, QStringLiteral("12")}},
      {"SelectedIE", {FieldType::Boolean, true}},
      {"LMUOk", {FieldType::Boolean, false}},
      {"Calculated", {FieldType::Boolean, true}},
      {"Price", {FieldType::Currency, 12.5}},
      {"Tons", {FieldType::Float, 1500.25}},
      {"Started", {FieldType::Date, QDate(2024, 5, 1)}},
      {"Updated", {FieldType::DateTime, QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10))}},
      {"Notes", {FieldType::Memo, kNull}},
      {"Picture", {FieldType::Blob, QByteArray("\x89PNG")}},
  };
}

// A row left behind by a deleted parent: its links and its mark are empty.
Row orphanRow() {
  // Starts from the full row, so every other field keeps its value and type.
  Row row = areaRow();
  for (auto& [name, value] : row) {
    // A QVariant built from a meta type is null but keeps that type, so the field still reports
    // its FieldType and its own kind of value.
    if (name == "SeamID" || name == "ProjectID" || name == "SelectedIE")
      value.value = QVariant(value.value.metaType());  // typed null
  }
  return row;
}

// The callback keeps a reference to row, so the row must outlive every call to it. Names are
// matched without regard to case. When asked is given, each requested name is appended in call
// order. An unknown name throws FilterError.
std::function<FilterValue(const QString&)> lookup(const Row& row, QStringList* asked = nullptr) {
  return [&row, asked](const QString& name) {
    if (asked) asked->append(name);
    for (const auto& [field, value] : row)
      if (field.compare(name, Qt::CaseInsensitive) == 0) return value;
    throw FilterError(QStringLiteral("Field '%1' not found").arg(name).toStdString());
  };
}

// One filter text with its expected result on each of the two rows.
struct MatchCase {
  const char* text;
  bool onArea;    // expected on areaRow()
  bool onOrphan;  // expected on orphanRow()
};

// Filter texts that the program itself sets, with the rows they must keep.
const MatchCase kProgramTexts[] = {
    {"SelectedIE = true", true, false},
    {"not SeamID >= 0", false, true},
    {"not ProjectID >= 0", false, true},
    {"RegionID = 3", true, true},
    {"(MineTypeID = 1)", false, false},
    {"(MineTypeID = 6) or (MineTypeID = 8)", true, true},
    {"(MineTypeID = 9) or (MineTypeID = 10) or (MineTypeID = 12)", false, false},
    {"MMID = 7", true, true},
    {"MineDataMMID = 4", true, true},
    {"CCIID = 17", true, true},
    {"CCIID = 4", false, false},
    {"AreaID = 12", true, true},
    {"TaxID = 2", true, true},
    {"HaulID = 5", true, true},
    {"(SeamID = 3) and (LMUOk = 'False') and (Calculated = 'True')", true, false},
    {"(SeamID = 3) and (LMUOk = 'True') and (Calculated = 'True')", false, false},
    {"(SeamID = 3) and (ResID = '12')", true, false},
    {"AreaName = 'Ab*'", true, true},
    {"COALBED = 'O''Brien'", true, true},
};

// Grouped by feature. Under the two-valued null logic, a comparison with a null operand is false,
// not unknown: SeamID >= 0 is false on the orphan, so not SeamID >= 0 is true. A quoted value that
// cannot convert to the field's type, such as 'x12' or an impossible day, makes both = and <>
// false.
const MatchCase kMatchCases[] = {
    // A quoted literal against a number field is read as a number.
    {"ResID = '12'", true, true},
    {"ResID = '12.0'", true, true},
    {"ResID = ' 12 '", true, true},
    {"ResID = 'x12'", false, false},
    {"ResID <> 'x12'", false, false},  // not convertible: no row, whichever operator
    {"ResID = ''", false, false},
    // Numbers compare numerically across Integer, Float and Currency.
    {"ResID = 12.0", true, true},
    {"ResID > -1", true, true},
    {"ResID = -12", false, false},
    {"Price = 12.5", true, true},
    {"Price > 12", true, true},
    {"Price < ResID", false, false},
    {"Tons >= 1500.25", true, true},
    {"Tons < 1500.3", true, true},
    {"Code = 12", true, true},  // text field against a number: compared as numbers
    {"Code > 9", true, true},   // so '12' > 9, though as text '12' < '9'
    {"ResID = Code", true, true},
    // Null: two-valued logic.
    {"SeamID >= 0", true, false},
    {"SeamID < 0", false, false},
    {"SeamID = null", false, true},
    {"null = SeamID", false, true},
    {"SeamID <> null", true, false},
    {"SeamID is null", false, true},
    {"SeamID IS NOT NULL", true, false},
    {"SeamID = ResID", false, false},
    {"SeamID <> ResID", true, false},
    {"Notes = ''", false, false},
    {"Notes <> 'x'", false, false},
    {"not Notes = 'x'", true, true},
    {"Notes is null and Notes = null", true, true},
    {"Picture is not null", true, true},
    // Booleans.
    {"SelectedIE", true, false},
    {"not SelectedIE", false, true},
    {"not not SelectedIE", true, false},
    {"selectedie = TRUE", true, false},
    {"SelectedIE = false", false, false},
    {"SelectedIE = 1", true, false},
    {"SelectedIE = 0", false, false},
    {"SelectedIE = 2", false, false},
    {"SelectedIE = 'true'", true, false},
    {"LMUOk", false, false},
    {"LMUOk = false and Calculated", true, true},
    {"SelectedIE = Calculated", true, false},
    {"true", true, true},
    {"false or SelectedIE", true, false},
    // Precedence: or < and < not < comparison.
    {"ResID = 12 or SeamID = 99 and MineTypeID = 99", true, true},
    {"(ResID = 12 or SeamID = 99) and MineTypeID = 99", false, false},
    {"not ResID = 12 or SeamID = 3", true, false},
    {"not (ResID = 12 or SeamID = 3)", false, false},
    {"((ResID = 12) and ((SeamID = 3) or (MineTypeID = 8)))", true, true},
    {"ResID=12AND SeamID=3", true, false},
    // Strings.
    {"AreaName = 'Abbot''s Seam'", true, true},
    {"AreaName = 'abbot''s seam'", false, false},
    {"AreaName = 'Abbot''s'", false, false},
    {"AreaName <> 'Abbot''s Seam'", false, false},
    {"AreaName = 'ab*'", false, false},
    {"AreaName <> 'Ab*'", false, false},
    {"AreaName = '*'", true, true},
    {"AreaName = 'Abbot''s Seam*'", true, true},
    {"AreaName = 'Abbot''s Seamy*'", false, false},
    {"AreaName > 'A' and AreaName < 'B'", true, true},
    {"AreaName = 'Abbot''s*' and not SeamID is null", true, false},
    {"AreaName < 'a'", true, true},  // lower case sorts after upper case
    {"AreaName > 'a'", false, false},
    {"[AreaName] = 'Abbot''s Seam'", true, true},
    {"[ AreaName ] = 'Abbot''s Seam'", true, true},
    // Contains: any part of a text, case as the options say, '*' an ordinary character.
    {"AreaName contains 'bot'", true, true},
    {"AreaName CONTAINS 'Seam'", true, true},
    {"AreaName contains 'seam'", false, false},
    {"AreaName contains 'Abbot''s Seam'", true, true},
    {"AreaName contains 'Abbot''s Seam '", false, false},
    {"AreaName contains ''", true, true},
    {"AreaName contains 'b*'", false, false},
    {"not AreaName contains 'x' and SeamID = 3", true, false},
    {"Notes contains ''", false, false},  // null holds nothing
    {"not Notes contains 'x'", true, true},
    {"'The Abbot''s Seam field' contains AreaName", true, true},
    {"COALBED contains 'Brien' or AreaName contains 'zz'", true, true},
    // Dates, in ISO or US form.
    {"Started = '2024-05-01'", true, true},
    {"Started = '05/01/2024'", true, true},
    {"Started = '5/1/2024'", true, true},
    {"Started > '2024-04-30' and Started < '2024-5-2'", true, true},
    {"Started = '2024-02-30'", false, false},
    {"Started <> '2024-02-30'", false, false},
    {"Started = 'tomorrow'", false, false},
    {"Updated = '2024-05-01 13:45:10'", true, true},
    {"Updated = '2024-05-01T13:45:10'", true, true},
    {"Updated = '05/01/2024 1:45:10 PM'", true, true},
    {"Updated = '05/01/2024 1:45:10 AM'", false, false},
    {"Updated = '2024-05-01'", false, false},
    {"Updated > '2024-05-01'", true, true},
    {"Started < Updated", true, true},
    {"Started = '2024-05-01 10:00'", false, false},
};

// gtest finds this through argument-dependent lookup and prints the filter text for a failing
// parameter instead of raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.text; }

class FilterMatchTest : public ::testing::TestWithParam<MatchCase> {};

// Each text is parsed once, and the same expression is evaluated on both rows.
TEST_P(FilterMatchTest, MatchesAreaAndOrphanRows) {
  const MatchCase& c = GetParam();
  const FilterExpression f = FilterExpression::parse(QString::fromUtf8(c.text));
  const Row area = areaRow();
  const Row orphan = orphanRow();
  EXPECT_EQ(f.matches(lookup(area)), c.onArea) << c.text;
  EXPECT_EQ(f.matches(lookup(orphan)), c.onOrphan) << c.text;
}

// Both tables feed the same test body; the prefixes tell the two sets apart in the output.
INSTANTIATE_TEST_SUITE_P(ProgramTexts, FilterMatchTest, ::testing::ValuesIn(kProgramTexts));
INSTANTIATE_TEST_SUITE_P(Language, FilterMatchTest, ::testing::ValuesIn(kMatchCases));

// caseInsensitive ignores case in = and contains; noPartialCompare makes '*' an ordinary
// character. Example: AreaName <> 'Ab*' is false by default, because the prefix matches, but true
// with exact, because the name is not the literal text.
TEST(FilterExpressionTest, OptionsChangeStringComparison) {
  const Row area = areaRow();
  const FilterOptions ci{.caseInsensitive = true};
  const FilterOptions exact{.noPartialCompare = true};
  struct Case {
    const char* text;
    FilterOptions options;
    bool expected;
  } cases[] = {
      {"AreaName = 'abbot''s seam'", ci, true},    {"AreaName = 'ABB*'", ci, true},
      {"AreaName <> 'ABB*'", ci, false},           {"AreaName > 'a'", ci, true},
      {"AreaName = 'Ab*'", exact, false},          {"AreaName <> 'Ab*'", exact, true},
      {"AreaName = 'Abbot''s Seam'", exact, true}, {"AreaName contains 'SEAM'", ci, true},
      {"AreaName contains 'bot'", exact, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterExpression::parse(c.text).matches(lookup(area), c.options), c.expected)
        << c.text;
  }
  // A literal '*' is found when partial compare is off.
  Row star = {{"Mark", {FieldType::String, QStringLiteral("A*")}}};
  EXPECT_TRUE(FilterExpression::parse("Mark = 'A*'").matches(lookup(star), exact));
  EXPECT_FALSE(FilterExpression::parse("Mark = 'AB*'").matches(lookup(star), exact));
}

// Each stored value is converted by its field's type. Big is one above 2^53, which a double cannot
// hold, so being greater than 2^53 only holds if integers are compared as integers.
TEST(FilterExpressionTest, ValuesOfOtherStoredTypes) {
  // The dataset may hand over values as stored: numbers as text, Booleans as 0/1, dates as text.
  const Row row = {
      {"ResID", {FieldType::Integer, QStringLiteral("12")}},
      {"Price", {FieldType::Currency, QStringLiteral("12.50")}},
      {"Big", {FieldType::Integer, qint64(9007199254740993)}},
      {"Flag", {FieldType::Boolean, 1}},
      {"Off", {FieldType::Boolean, QStringLiteral("False")}},
      {"Day", {FieldType::Date, QStringLiteral("2024-05-01")}},
      {"At", {FieldType::Date, QDateTime(QDate(2024, 5, 1), QTime(9, 30))}},
  };
  // Every text must match the row.
  for (const char* text :
       {"ResID = 12", "Price = 12.5", "Big = 9007199254740993", "Big > 9007199254740992", "Flag",
        "Flag = true", "not Off", "Day = '2024-05-01'", "At = '2024-05-01'"}) {
    EXPECT_TRUE(FilterExpression::parse(text).matches(lookup(row))) << text;
  }
}

// A word spelled "contains" is a field name where an operand is expected and the operator only
// after an operand; the last text gives the operator a value holding a space.
TEST(FilterExpressionTest, ContainsIsAnOperatorOnlyWhereOneIsExpected) {
  const Row row = {{"Contains", {FieldType::String, QStringLiteral("a contains b")}},
                   {"Flag", {FieldType::Boolean, true}}};
  for (const char* text :
       {"Contains = 'a contains b'", "Contains contains 'contains'", "[Contains] contains 'a'",
        "'b contains a contains b' contains Contains", "Flag and Contains contains ' '"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FilterExpression::parse(text).matches(lookup(row)));
  }
}

// Blank text parses to an empty expression that accepts every row without calling the lookup, so
// the asked list stays empty; a default-constructed expression is empty too, but "true" is not.
TEST(FilterExpressionTest, BlankTextAcceptsEveryRowWithoutReadingFields) {
  for (const char* text : {"", "   ", "\t\n"}) {
    const FilterExpression f = FilterExpression::parse(text);
    EXPECT_TRUE(f.isEmpty());
    EXPECT_TRUE(f.fieldNames().isEmpty());
    QStringList asked;
    const Row none;
    EXPECT_TRUE(f.matches(lookup(none, &asked)));
    EXPECT_TRUE(asked.isEmpty());
  }
  EXPECT_TRUE(FilterExpression().isEmpty());
  EXPECT_FALSE(FilterExpression::parse("true").isEmpty());
}

// Names are deduplicated without regard to case and keep their first spelling, so resid, ResID and
// RESID collapse to "resid". Brackets let a name hold a space.
TEST(FilterExpressionTest, FieldNamesAreListedOnceAsFirstWritten) {
  const FilterExpression f =
      FilterExpression::parse("resid = 1 or ResID = 2 and [Area Name] = 'x' or SeamID = RESID");
  EXPECT_EQ(f.fieldNames(), QStringList({"resid", "Area Name", "SeamID"}));
  // Each referenced field is asked for once per row, under the name as first written.
  const Row row = {{"ResID", {FieldType::Integer, 1}},
                   {"Area Name", {FieldType::String, QStringLiteral("x")}},
                   {"SeamID", {FieldType::Integer, 1}}};
  // The lookup is asked for "resid" though the row spells it ResID, so it must match without
  // regard to case.
  QStringList asked;
  EXPECT_TRUE(f.matches(lookup(row, &asked)));
  EXPECT_EQ(asked, QStringList({"resid", "Area Name", "SeamID"}));
}

// equalsCondition reads typed text as a value of the field's type. Numbers are trimmed and must be
// whole for integer types, so "3.0" gives 3 and "2.5" is refused. A Float is written in plain
// form, so 1e5 becomes 100000. Text is quoted with doubled apostrophes and gets a trailing '*', so
// typed words such as "or 1=1" stay inside the literal. Names are always bracketed, and a Blob is
// refused.
TEST(FilterExpressionTest, ATypedValueBecomesAValueOfTheFieldsType) {
  struct Case {
    const char* field;
    FieldType type;
    const char* typed;
    const char* condition;  // empty: refused
  } cases[] = {
      {"AreaID", FieldType::AutoInc, " 12 ", "[AreaID] = 12"},
      {"AreaID", FieldType::Integer, "1 or AreaID > 0", ""},
      {"AreaID", FieldType::Integer, "abc", ""},
      {"AreaID", FieldType::Integer, "2.5", ""},
      {"AreaID", FieldType::Integer, "3.0", "[AreaID] = 3"},
      {"Tons", FieldType::Float, "1e5", "[Tons] = 100000"},
      {"Tons", FieldType::Float, "-0.25", "[Tons] = -0.25"},
      {"Calculated", FieldType::Boolean, "Yes", "[Calculated] = true"},
      {"Calculated", FieldType::Boolean, "0", "[Calculated] = false"},
      {"Calculated", FieldType::Boolean, "maybe", ""},
      {"Updated", FieldType::Date, "5/1/2024", "[Updated] = '5/1/2024'"},
      {"Updated", FieldType::Date, "soon", ""},
      {"AreaName", FieldType::String, "O'Hara or 1=1", "[AreaName] = 'O''Hara or 1=1*'"},
      {"MineModel Calculated", FieldType::Boolean, "true", "[MineModel Calculated] = true"},
      {"Picture", FieldType::Blob, "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    // An empty expected condition marks a typed value that must be refused.
    if (!*c.condition) {
      EXPECT_THROW(FilterExpression::equalsCondition(c.field, c.type, c.typed), FilterError);
      continue;
    }
    const QString condition = FilterExpression::equalsCondition(c.field, c.type, c.typed);
    EXPECT_EQ(condition, c.condition);
    // The condition must parse back to exactly the one field it was built for.
    EXPECT_EQ(FilterExpression::parse(condition).fieldNames(), QStringList{c.field});
  }
  // Matching any part changes text conditions only.
  using Match = FilterExpression::TextMatch;
  // With AnyPart, text fields get contains with trimmed, quoted text and no '*'; the Integer case
  // below is unchanged.
  EXPECT_EQ(FilterExpression::equalsCondition("AreaName", FieldType::String, " O'Hara or 1=1 ",
                                              Match::AnyPart),
            QStringLiteral("[AreaName] contains 'O''Hara or 1=1'"));
  EXPECT_EQ(FilterExpression::equalsCondition("Notes", FieldType::Memo, "*", Match::AnyPart),
            QStringLiteral("[Notes] contains '*'"));
  EXPECT_EQ(FilterExpression::equalsCondition("AreaID", FieldType::Integer, "12", Match::AnyPart),
            QStringLiteral("[AreaID] = 12"));
  const Row row = {{"AreaName", {FieldType::String, QStringLiteral("Big O'Hara or 1=1 pit")}}};
  EXPECT_TRUE(FilterExpression::parse(FilterExpression::equalsCondition(
                                          "AreaName", FieldType::String, "O'Hara", Match::AnyPart))
                  .matches(lookup(row)));
  // A refused typed value gives a plain message, with no position prefix like the parse errors
  // have.
  try {
    FilterExpression::equalsCondition("AreaID", FieldType::Integer, "abc");
  } catch (const FilterError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is not a number: the field AreaID holds numbers only.");
  }
}

// Every referenced field is looked up before evaluation, so the unknown name throws even though
// ResID = 12 already decides the or.
TEST(FilterExpressionTest, UnknownFieldIsReportedEvenWhenNotNeededForTheAnswer) {
  const Row area = areaRow();
  const FilterExpression f = FilterExpression::parse("ResID = 12 or Bogus = 1");
  EXPECT_THROW(f.matches(lookup(area)), FilterError);
}

// Type errors depend on the field types, not on the values, so each must occur on both rows.
// Positions count characters from 1: in "SelectedIE and Picture = 'x'", Picture starts at
// character 16.
TEST(FilterExpressionTest, TypeMismatchesAreErrorsOnEveryRow) {
  const Row area = areaRow();
  const Row orphan = orphanRow();
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"ResID",
       "Error in filter text at position 1: the Integer field 'ResID' is not Boolean "
       "and cannot stand alone as a condition; compare it with a value"},
      {"Started = 5",
       "Error in filter text at position 1: cannot compare the Date field 'Started' with 5"},
      {"SeamID = Started",
       "Error in filter text at position 1: cannot compare the Integer "
       "field 'SeamID' with the Date field 'Started'"},
      {"SelectedIE and Picture = 'x'",
       "Error in filter text at position 16: the Blob field "
       "'Picture' can only be tested for null"},
      // Reported although SeamID is null on the orphan row.
      {"SeamID = Updated",
       "Error in filter text at position 1: cannot compare the Integer field "
       "'SeamID' with the DateTime field 'Updated'"},
      {"ResID contains '1'",
       "Error in filter text at position 1: 'contains' compares text only, and the Integer "
       "field 'ResID' is not text"},
      {"AreaName contains 12",
       "Error in filter text at position 1: 'contains' compares text only, and 12 is not text"},
      {"SeamID = 3 or Started contains '2024'",
       "Error in filter text at position 15: 'contains' compares text only, and the Date "
       "field 'Started' is not text"},
  };
  for (const Case& c : cases) {
    const FilterExpression f = FilterExpression::parse(c.text);
    // The orphan's null SeamID must not hide the error.
    for (const Row* row : {&area, &orphan}) {
      try {
        f.matches(lookup(*row));
        ADD_FAILURE() << c.text << ": no error";
      } catch (const FilterError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

// Positions count from 1, and the end of the text is reported as its length plus one: "SeamID ="
// has 8 characters, so the error is at 9.
TEST(FilterExpressionTest, SyntaxErrorsNamePositionAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"SeamID =",
       "Error in filter text at position 9: expected a field name or a value after "
       "'=', found the end of the text"},
      {"SeamID = 1 and",
       "Error in filter text at position 15: expected a condition after "
       "'and', found the end of the text"},
      {"(SeamID = 1",
       "Error in filter text at position 12: expected ')' to close the '(' at "
       "position 1, found the end of the text"},
      {"SeamID = 1)",
       "Error in filter text at position 11: expected 'and', 'or' or the end of "
       "the text after '1', found ')'"},
      {"SeamID 1",
       "Error in filter text at position 8: expected a comparison operator (=, <>, "
       "<, >, <=, >=, contains) after 'SeamID', found '1'"},
      {"'abc'",
       "Error in filter text at position 6: expected a comparison operator (=, <>, <, "
       ">, <=, >=, contains) after 'abc', found the end of the text"},
      {"12",
       "Error in filter text at position 3: expected a comparison operator (=, <>, <, >, "
       "<=, >=, contains) after '12', found the end of the text"},
      {"= 1", "Error in filter text at position 1: expected a condition, found '='"},
      {"()", "Error in filter text at position 2: expected a condition after '(', found ')'"},
      {"not",
       "Error in filter text at position 4: expected a condition after 'not', found the "
       "end of the text"},
      {"AreaName = 'Abbot",
       "Error in filter text at position 12: the quoted text that starts "
       "here is not closed with '"},
      {"AreaName = 'Abbot''",
       "Error in filter text at position 12: the quoted text that "
       "starts here is not closed with '"},
      {"[Area Name = 1",
       "Error in filter text at position 1: the field name in brackets that "
       "starts here is not closed with ']'"},
      {"[ ] = 1", "Error in filter text at position 1: empty field name in brackets"},
      {"SeamID = 1 # 2", "Error in filter text at position 12: unexpected character '#'"},
      {"SeamID == 1",
       "Error in filter text at position 9: expected a field name or a value "
       "after '=', found '='"},
      {"SeamID < null",
       "Error in filter text at position 8: null can only be compared with = "
       "or <>"},
      {"null",
       "Error in filter text at position 5: expected a comparison operator (=, <>, <, "
       ">, <=, >=, contains) after 'null', found the end of the text"},
      {"SeamID is 5",
       "Error in filter text at position 11: expected 'null' after 'is', found "
       "'5'"},
      {"SeamID is not",
       "Error in filter text at position 14: expected 'null' after 'not', "
       "found the end of the text"},
      {"Tons = 1.", "Error in filter text at position 9: unexpected character '.'"},
      {"SeamID = 1 and or SeamID = 2",
       "Error in filter text at position 16: expected a "
       "condition after 'and', found 'or'"},
      {"AreaName contains null",
       "Error in filter text at position 10: null can only be compared with = or <>"},
      {"AreaName contains",
       "Error in filter text at position 18: expected a field name or a value after "
       "'contains', found the end of the text"},
      {"AreaName contain 'x'",
       "Error in filter text at position 10: expected a comparison operator (=, <>, <, >, "
       "<=, >=, contains) after 'AreaName', found 'contain'"},
      {"SeamID = 1 SeamID = 2",
       "Error in filter text at position 12: expected 'and', 'or' or "
       "the end of the text after '1', found 'SeamID'"},
  };
  for (const Case& c : cases) {
    try {
      FilterExpression::parse(c.text);
      ADD_FAILURE() << c.text << ": parsed";
    } catch (const FilterError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

// 100 levels of nesting parse and match. The limit falls at level 201: the 201st '(' is character
// 201, and the 201st "not " starts at character 801, which is 200 × 4 + 1.
TEST(FilterExpressionTest, DeepNestingIsAnErrorNotACrash) {
  const Row area = areaRow();
  const QString ok = QString(100, u'(') + "ResID = 12" + QString(100, u')');
  EXPECT_TRUE(FilterExpression::parse(ok).matches(lookup(area)));
  EXPECT_TRUE(
      FilterExpression::parse(QString("not ").repeated(100) + "ResID = 12").matches(lookup(area)));
  const struct {
    QString text;
    const char* message;
  } cases[] = {
      {QString(20000, u'('),
       "Error in filter text at position 201: the condition is nested too deeply"},
      {QString("not ").repeated(20000),
       "Error in filter text at position 801: the condition is nested too deeply"},
  };
  for (const auto& c : cases) {
    try {
      FilterExpression::parse(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const FilterError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// 400 nines overflow a double and are refused at the literal's first character, 8. An integer
// literal is compared with an integer field without going through a double, so 2^53 does not equal
// 2^53 + 1, while a 22-digit literal still compares with a large Float. A NaN field fails every
// comparison, <> included.
TEST(FilterExpressionTest, LargeNumbersKeepFullPrecision) {
  try {
    FilterExpression::parse("Tons = " + QString(400, u'9'));
    ADD_FAILURE() << "parsed";
  } catch (const FilterError& e) {
    EXPECT_STREQ(e.what(), "Error in filter text at position 8: number out of range");
  }
  const Row row = {{"N", {FieldType::Integer, qint64(9007199254740993)}},
                   {"F", {FieldType::Float, 1e300}}};
  EXPECT_FALSE(FilterExpression::parse("N = 9007199254740992").matches(lookup(row)));
  EXPECT_TRUE(FilterExpression::parse("F > 9999999999999999999999").matches(lookup(row)));
  const Row nan = {{"F", {FieldType::Float, std::nan("")}}};
  for (const char* text : {"F = 1", "F <> 1", "F < 1", "F >= 1"})
    EXPECT_FALSE(FilterExpression::parse(text).matches(lookup(nan))) << text;
}

}  // namespace
}  // namespace quarnel
