/*
 * Pins the exact characters that the four edit functions return, blanks and asterisks included, by
 * comparing them with tables of literal expected text. Fixed-point cases go through one shared
 * helper, while the exponent, integer and text cases loop over tables of their own. The cases sit
 * on the edges where the result changes form: rounding ties, carries, the seven-digit limit,
 * vanishing signs and full fields. The last test covers widths and decimals that are refused with
 * an exception.
 */
#include "lineio/editing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace lineio {
namespace {

struct RealCase {
  float value;
  int width;
  int decimals;
  std::string_view expected;
};

// Returns void because ASSERT_EQ leaves the function with a plain return: a row whose text is not
// exactly as long as its width ends the table there, and later rows go unchecked. A wrong edit is
// reported and the loop goes on.
void expectReals(std::initializer_list<RealCase> cases) {
  for (const auto& [value, width, decimals, expected] : cases) {
    SCOPED_TRACE(testing::Message() << value << " in F" << width << '.' << decimals);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(width)) << "the expected field itself is mistyped";
    EXPECT_EQ(editReal(value, width, decimals), expected);
  }
}

// For 9.96 in F5.1 the exponent is 1, so two digits are kept; the dropped 6 turns "99" into "100"
// with exponent 2. For 0.05 in F6.1 no digit is kept, and the dropped 5 alone makes the 1 of ".1".
TEST(EditReal, RoundsHalfUpToTheLastPlace) {
  expectReals({
      {392.5f, 5, 0, " 393."},
      {300.4f, 5, 0, " 300."},
      {2.5f, 5, 0, "   3."},
      {0.125f, 5, 2, "  .13"},
      {1.234f, 5, 3, "1.234"},
      {9999.4f, 5, 0, "9999."},
      {9.96f, 5, 1, " 10.0"},  // 9s turn into 0s and the carry adds an integer digit
      {0.15f, 4, 1, "  .2"},   // held as 0.150000006
      {0.35f, 4, 1, "  .3"},   // held as 0.349999994
      {0.05f, 6, 1, "    .1"},
      {0.04f, 6, 1, "    .0"},
      {0.007f, 6, 2, "   .01"},
      {0.004f, 6, 2, "   .00"},
      {7.8f, 14, 5, "       7.80000"},
      {-40.0f, 14, 5, "     -40.00000"},
      {2700.0f, 14, 5, "    2700.00000"},
  });
}

// The cap applies after the decimals are counted: 123456789.0 in F14.1 asks for ten digits, keeps
// 1234568 and fills the rest with zeros.
TEST(EditReal, KeepsAtMostSevenSignificantDigits) {
  expectReals({
      {123.456789f, 14, 5, "     123.45680"},
      {1234.5678f, 14, 5, "    1234.56800"},
      {123456789.0f, 14, 1, "   123456800.0"},      // held as 123456792
      {0.05f, 20, 18, " .050000000000000000"},    // held as 0.0500000007
  });
}

// A zero before the point appears just when there are no decimals, hence "0." but ".00000".
TEST(EditReal, WholeNumbersAndValuesBelowOne) {
  expectReals({
      {0.0f, 5, 0, "   0."},
      {0.0f, 14, 5, "        .00000"},
      {0.5f, 5, 0, "   1."},
      {0.5f, 5, 3, " .500"},
      {0.5f, 14, 5, "        .50000"},
      {-0.25f, 6, 2, "  -.25"},
      {-0.7f, 5, 0, "  -1."},
      {-0.5f, 5, 0, "  -1."},
  });
}

// The sign survives when the first digit lies one place past the last: -0.3 in F5.0 keeps no
// digits yet prints "-0.". One place further, as with -0.05, an unsigned zero is returned before
// any rounding. Negative zero has no sign because it does not compare below zero.
TEST(EditReal, MinusSignShowsOnZeroDigitsButNotBelowOneTenthOfTheLastPlace) {
  expectReals({
      {-0.3f, 5, 0, "  -0."},
      {-0.004f, 6, 2, "  -.00"},
      {0.05f, 5, 0, "   0."},
      {-0.05f, 5, 0, "   0."},
      {-0.0004f, 6, 2, "   .00"},
      {-0.0f, 5, 0, "   0."},
      {-0.0f, 6, 2, "   .00"},
  });
}

// Fit is judged after rounding: 9999.5 has four integer digits but becomes "10000.", six
// characters for five columns. NaN and the infinities fill the field before any digits are taken.
TEST(EditReal, ValuesThatDoNotFitFillTheFieldWithAsterisks) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  expectReals({
      {9999.5f, 5, 0, "*****"},
      {-999.5f, 5, 0, "*****"},
      {9.9995f, 5, 3, "*****"},
      {10.0f, 5, 3, "*****"},
      {1.0e10f, 14, 5, "**************"},
      {std::numeric_limits<float>::max(), 5, 0, "*****"},
      {std::numeric_limits<float>::quiet_NaN(), 5, 0, "*****"},
      {infinity, 14, 5, "**************"},
      {-infinity, 5, 0, "*****"},
  });
}

// The tie -10000005 lies between 1000000 and 1000001 in its seven digits and must give the odd
// one, which rounding to even would not.
TEST(EditExponentForm, SevenDigitsRoundedHalfUpLikeTheFixedForm) {
  struct Case {
    float value;
    std::string_view expected;
  };
  for (const auto& [value, expected] : std::initializer_list<Case>{
           {123456792.0f, "1.234568E+08"},
           {100000000.0f, "1.000000E+08"},
           {-12345675.0f, "-1.234568E+07"},  // an exact tie rounds up, not to even
           {-10000005.0f, "-1.000001E+07"},
           {std::numeric_limits<float>::max(), "3.402823E+38"},
           {0.000125f, "1.250000E-04"},
       }) {
    EXPECT_EQ(editExponentForm(value, 7), expected) << value;
  }
}

// The minus sign takes a column, so -1234 just fills I5 and -12345 overflows it.
TEST(EditInteger, RightJustifiedWithSignOrAsterisks) {
  struct IntegerCase {
    std::int32_t value;
    int width;
    std::string_view expected;
  };
  for (const auto& [value, width, expected] : {
           IntegerCase{0, 5, "    0"},
           IntegerCase{9990, 5, " 9990"},
           IntegerCase{-42, 5, "  -42"},
           IntegerCase{-1234, 5, "-1234"},
           IntegerCase{-12345, 5, "*****"},
           IntegerCase{123456, 5, "*****"},
           IntegerCase{std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
       }) {
    EXPECT_EQ(editInteger(value, width), expected) << value << " in I" << width;
  }
}

// Text that is too long is cut on the right, not replaced by asterisks. Blanks inside the text
// count as characters: " C. " is four wide, so A6 adds two in front.
TEST(EditText, LeftmostCharactersOrBlanksFirst) {
  constexpr std::string_view fifteen = " BTU/hr-sq.ft-F";
  struct TextCase {
    std::string_view text;
    int width;
    std::string_view expected;
  };
  for (const auto& [text, width, expected] : {
           TextCase{fifteen, 14, " BTU/hr-sq.ft-"},
           TextCase{fifteen, 4, " BTU"},
           TextCase{fifteen, 15, fifteen},
           TextCase{fifteen, 0, fifteen},
           TextCase{" C. ", 6, "   C. "},
           TextCase{"", 3, "   "},
           TextCase{"", 0, ""},
       }) {
    EXPECT_EQ(editText(text, width), expected) << '"' << text << "\" in A" << width;
  }
}

TEST(Editing, WidthsNoLayoutCanHoldAreProgrammingErrors) {
  EXPECT_THROW(editReal(1.0f, 0, 0), std::invalid_argument);
  EXPECT_THROW(editReal(1.0f, 5, -1), std::invalid_argument);
  EXPECT_THROW(editInteger(1, 0), std::invalid_argument);
  EXPECT_THROW(editText("x", -1), std::invalid_argument);
}

}  // namespace
}  // namespace lineio
