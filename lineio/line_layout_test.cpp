/*
 * Tests line layouts from the notation text to the finished records. The first tests read a
 * notation and inspect its elements, the flag for a line left open and the check that reports
 * malformed text. The later ones pass a notation and its data items through build and compare the
 * returned records as whole strings. Those records hold no line end, so trailing blanks and empty
 * records count in a comparison.
 */
#include "lineio/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lineio {
namespace {

std::vector<std::string> build(LayoutNotation notation, std::vector<LayoutItem> items = {}) {
  return buildRecords(LineLayout(notation), items);
}

// Columns count from 1, so text placed by a tab to column n needs n - 1 blanks before it: T20 goes
// with blanks(19).
std::string blanks(std::size_t count) { return std::string(count, ' '); }

TEST(LineLayout, ReadsEachKindOfElement) {
  const LineLayout layout("(' ',' Mass density = ',F7.3,A14,T20,I5,A,'it''s',/,'x'/'y')");
  struct Expected {
    ElementKind kind;
    std::string_view literal;
    int column;
    int width;
    int decimals;
  };
  // Members that a kind does not use are expected as zero or empty. The bare A has width 0, which
  // sets it apart from A14, and the doubled quote in 'it''s' gives one quote.
  const Expected expected[] = {
      {ElementKind::literal, " ", 0, 0, 0},
      {ElementKind::literal, " Mass density = ", 0, 0, 0},
      {ElementKind::realField, "", 0, 7, 3},
      {ElementKind::textField, "", 0, 14, 0},
      {ElementKind::tab, "", 20, 0, 0},
      {ElementKind::integerField, "", 0, 5, 0},
      {ElementKind::textField, "", 0, 0, 0},
      {ElementKind::literal, "it's", 0, 0, 0},
      {ElementKind::recordEnd, "", 0, 0, 0},
      {ElementKind::literal, "x", 0, 0, 0},
      {ElementKind::recordEnd, "", 0, 0, 0},
      {ElementKind::literal, "y", 0, 0, 0},
  };
  // Stops the test on a different count, since the loop below indexes both lists with the same i.
  ASSERT_EQ(layout.elements().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const LayoutElement& element = layout.elements()[i];
    const auto& [kind, literal, column, width, decimals] = expected[i];
    SCOPED_TRACE(testing::Message() << "element " << i);
    EXPECT_EQ(element.kind, kind);
    EXPECT_EQ(element.literal, literal);
    EXPECT_EQ(element.column, column);
    EXPECT_EQ(element.width, width);
    EXPECT_EQ(element.decimals, decimals);
  }
  EXPECT_FALSE(layout.keepsLineOpen());
}

TEST(LineLayout, TrailingBackslashKeepsTheLineOpen) {
  // The backslash may follow a comma or stand directly after a field or a literal.
  constexpr LayoutNotation notations[] = {"(A,\\)", "(A\\)", "(' ',T3,'x'\\)"};
  for (const LayoutNotation notation : notations) {
    const LineLayout layout(notation);
    EXPECT_TRUE(layout.keepsLineOpen()) << notation.text();
    EXPECT_EQ(layout.elements().back().kind, ElementKind::keepLineOpen) << notation.text();
  }
}

// A malformed notation given to a layout does not compile; the same check is asked here directly.
static_assert(layoutNotationFault("(' ',F7.3,A14,\\)") == nullptr);
// The fault is the missing decimals: a real field without any is still written with them, as F5.0.
static_assert(layoutNotationFault("(F5)") != nullptr);

TEST(LineLayout, MalformedNotationIsRejected) {
  // The faults include unbalanced parentheses, open quotes, missing or zero widths and columns,
  // stray or missing commas, a backslash that is not last, a lower-case letter and a number too
  // large. In ('abc'') the doubled quote is part of the literal, which therefore never ends. In
  // ('a''b'A) the literal a'b lacks the comma before A that a slash would not need.
  for (std::string_view notation : {
           "", "A", "(A", "A)", "(A))", "((A))", "(A)x", "('abc)", "('abc'')", "(F5)", "(F.3)", "(F5.)",
           "(F0.0)", "(T)", "(T0)", "(T-3)", "(I)", "(I0)", "(A0)", "(A,,A)", "(,A)", "(A,)", "(A I5)",
           "('a''b'A)", "(F5.3A)", "(\\,A)", "(\\\\)", "(X5)", "(f5.2)", "(I99999999999)",
       }) {
    EXPECT_NE(layoutNotationFault(notation), nullptr) << '"' << notation << '"';
  }
}

TEST(BuildRecords, TabsSlashesAndLiteralsPlaceTextInTheirColumns) {
  struct RecordCase {
    LayoutNotation notation;
    std::vector<std::string> expected;
  };
  const std::string incomplete = blanks(9);
  // A slash ends one record and starts the next, so two slashes give three records even when
  // nothing follows them, and () still gives one empty record.
  const RecordCase cases[] = {
      {"(' ',T9,'x')", {blanks(8) + "x"}},
      {"(' ',/,/)", {" ", "", ""}},
      {"('x'/)", {"x", ""}},
      {"()", {""}},
      {"(' ',/,/,T3,'*** Failed -- Increase insulation thickness ***')",
       {" ", "", "  *** Failed -- Increase insulation thickness ***"}},
      {"(' ',T10,'** Incomplete termination **'/T10,'Specify shorter time duration or greater casing "
       "thickness'/T10,'See KILVARNO.TXT file: \"Longer Duration Analysis\"')",
       {incomplete + "** Incomplete termination **",
        incomplete + "Specify shorter time duration or greater casing thickness",
        incomplete + "See KILVARNO.TXT file: \"Longer Duration Analysis\""}},
      {"(T34,'Version 1.0')", {blanks(33) + "Version 1.0"}},
      {"(' ','ab',T20)", {" ab"}},           // a tab that nothing follows does not lengthen
      {"(' ','ab',T4,'c')", {" abc"}},       // a tab to the current column adds no blank
      {"('abcdef',T3,'XY')", {"abXYef"}},   // a tab to the left overwrites
      {"(' ',T9,'',T3,'x')", {"  x"}},       // an empty literal fills no columns
      {"('don''t')", {"don't"}},
  };
  for (const auto& [notation, expected] : cases) {
    EXPECT_EQ(build(notation), expected) << notation.text();
  }
}

TEST(BuildRecords, DataFieldsTakeTheirItemsInOrder) {
  const std::string summaryIndent = blanks(19);
  // After the slash, T20 counts from the start of the new record. Of the two blanks before 9990,
  // one ends the literal and one pads four digits to the five columns of I5.
  EXPECT_EQ(build("(' ',T20,'-- Normal Termination --'/T20,'Number of iterations performed = ',I5)",
                  {std::int32_t{9990}}),
            (std::vector<std::string>{summaryIndent + "-- Normal Termination --",
                                      summaryIndent + "Number of iterations performed =" + "  9990"}));
  // One character longer than A14 takes, so the X must be cut off.
  const std::string_view fifteenCharacters = " lb/cu.in.    X";
  EXPECT_EQ(build("(' ',' Mass density = ',F7.3,A14,' ok ?')", {7.85f, fifteenCharacters}),
            std::vector<std::string>{std::string("  Mass density = ") + "  7.850" + " lb/cu.in.    " + " ok ?"});
  // An A without a width takes the whole item, its last blank included, and the backslash adds no
  // text.
  EXPECT_EQ(build("(A,\\)", {std::string_view("  Enter number of output lines [12]: ")}),
            std::vector<std::string>{"  Enter number of output lines [12]: "});
  // No zero is written before the point: .50000 fills six of 14 columns, leaving eight blanks
  // after the one from the literal.
  EXPECT_EQ(build("(' ',F14.5)", {0.5f}), std::vector<std::string>{blanks(9) + ".50000"});
}

TEST(BuildRecords, TableRowPutsOneBlankBetweenFields) {
  constexpr LayoutNotation notation =
      "(' ',F5.3,T8,F5.0,T14,F5.0,T20,F5.0,T26,F5.0,T32,F5.0,T38,F5.0,T44,F5.0,T50,F5.0,T56,F5.0,T62,F5.0,"
      "T68,F5.0)";
  std::vector<LayoutItem> items{0.0f};
  std::string expected = "  .000";
  for (int node = 0; node <= 10; ++node) {
    items.emplace_back(20.0f);
    expected += "   20.";
  }
  EXPECT_EQ(build(notation, items), std::vector<std::string>{expected});
  // Guards the expected text itself: 6 columns for the time and 11 nodes of 6 columns each make
  // 72.
  EXPECT_EQ(expected.size(), 72u);
}

TEST(BuildRecords, TableHeaderLabelsStandInTheirColumns) {
  const std::vector<std::string> records =
      build("(' ',' TIME',T10,'T0',T16,'T1',T22,'T2',T28,'T3',T34,'T4',T40,'T5',T46,'T6',T52,'T7',T58,'T8',"
            "T64,'T9',T69,'T10')");
  ASSERT_EQ(records.size(), 1u);
  const std::string& header = records[0];
  EXPECT_EQ(header.size(), 71u);
  struct Label {
    std::string_view text;
    std::size_t firstColumn;
  };
  const Label labels[] = {{"TIME", 3}, {"T0", 10}, {"T1", 16}, {"T2", 22}, {"T3", 28}, {"T4", 34},
                          {"T5", 40},  {"T6", 46}, {"T7", 52}, {"T8", 58}, {"T9", 64}, {"T10", 69}};
  // Rebuilds the header from blanks and labels alone, so the last comparison also catches a stray
  // character between labels.
  std::string onlyLabels = blanks(header.size());
  for (const auto& [text, firstColumn] : labels) {
    EXPECT_EQ(header.substr(firstColumn - 1, text.size()), text) << text;
    onlyLabels.replace(firstColumn - 1, text.size(), text);
  }
  EXPECT_EQ(header, onlyLabels) << "every other column is a blank";
}

TEST(BuildRecords, ItemsMustMatchTheDataFields) {
  struct MismatchCase {
    LayoutNotation notation;
    std::vector<LayoutItem> items;
  };
  // Covers too few items, too many, and items of the wrong type. Numbers are not converted: an
  // integer for F5.0 is refused just as a real for I5 is.
  const MismatchCase cases[] = {
      {"(' ',F5.0)", {}},
      {"(' ',F5.0)", {1.0f, 2.0f}},
      {"(' ')", {std::int32_t{1}}},
      {"(' ',F5.0)", {std::int32_t{1}}},
      {"(' ',I5)", {1.0f}},
      {"(' ',A)", {1.0f}},
  };
  for (const auto& [notation, items] : cases) {
    EXPECT_THROW(build(notation, items), std::invalid_argument) << notation.text() << " with " << items.size() << " items";
  }
}

}  // namespace
}  // namespace lineio
