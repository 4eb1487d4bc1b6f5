/*
 * Checks the integer and real field readers against tables of records, widths, statuses and
 * values. Most tests hand their table to expectReads, which reaches the right reader through the
 * readField overload for the value type and compares both status and value. The tests that try
 * each single byte, and the check of negative zeros, call the readers directly. Where a read may
 * fail, the variable starts at -77, so a value stored by mistake shows up.
 */
#include "lineio/number_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace lineio {
namespace {

using namespace std::string_view_literals;

/// One record read through a one-field layout of the given width, and what it must give.
template <typename Value>
struct FieldCase {
  // Only a view, so tests that build a text at run time keep it in a static string that outlives
  // the table. Records with a NUL need the sv suffix, because a view made from a plain literal
  // ends at the first NUL.
  std::string_view record;
  int width;
  IoStatus status;
  // Compared only when status is statusOk; the 0 written in the failing cases is a filler.
  Value value;
};

using IntegerCase = FieldCase<std::int32_t>;
using RealCase = FieldCase<float>;

// The two overloads differ in the type of value, which lets expectReads pick the reader from its
// template argument.
IoStatus readField(std::string_view record, int width, std::int32_t& value) {
  return readIntegerField(record, IntegerFieldLayout{width}, value);
}
IoStatus readField(std::string_view record, int width, float& value) {
  return readRealField(record, RealFieldLayout{width}, value);
}

/// Reads every case; a failed read must leave the caller's value as it was.
template <typename Value>
void expectReads(std::span<const FieldCase<Value>> cases) {
  // No case expects -77, so a read that reports statusOk without storing its value fails as well.
  constexpr Value untouched = Value(-77);
  for (const auto& [record, width, status, expected] : cases) {
    Value value = untouched;
    EXPECT_EQ(readField(record, width, value), status)
        << "record " << testing::PrintToString(std::string(record)) << " width " << width;
    // Real values are compared exactly, without a tolerance, so a neighbouring value fails. A
    // negative zero equals 0.0f here, so its sign needs a separate check.
    EXPECT_EQ(value, status == statusOk ? expected : untouched)
        << "record " << testing::PrintToString(std::string(record)) << " width " << width;
  }
}

constexpr int i1 = layoutI1.width;
constexpr int i4 = layoutI4.width;
constexpr int f14 = layoutF14_0.width;
// Wider than each text read with it, so the text's own end, not the width, ends the field.
constexpr int wide = 200;

TEST(IntegerField, UnitSystemAnswerReadsOnlyTheFirstColumn) {
  // Only one column is read, so -1 is just a minus sign and gives 0. A field left without digits
  // is accepted as 0, whether it is empty, blank, a sign, a lone # or a lone l. The capital L is
  // not accepted.
  static constexpr IntegerCase cases[] = {
      {"1", i1, statusOk, 1},   {"12", i1, statusOk, 1},   {"1x", i1, statusOk, 1},
      {"9", i1, statusOk, 9},   {" 1", i1, statusOk, 0},   {"\t1", i1, statusOk, 0},
      {"", i1, statusOk, 0},    {"\r\n", i1, statusOk, 0}, {"-", i1, statusOk, 0},
      {"-1", i1, statusOk, 0},  {"+", i1, statusOk, 0},    {",", i1, statusOk, 0},
      {"0", i1, statusOk, 0},   {"l", i1, statusOk, 0},    {"#", i1, statusOk, 0},
      {"x", i1, errorNotAnInteger, 0},  {".", i1, errorNotAnInteger, 0},
      {"L", i1, errorNotAnInteger, 0},  {"\x80", i1, errorNotAnInteger, 0},
      {"\0"sv, i1, errorNotAnInteger, 0},
  };
  expectReads<std::int32_t>(cases);
}

TEST(IntegerField, OutputLinesAnswerReadsFourColumns) {
  // The width is applied before the text is understood: 2#101 is cut to 2#10, which is 2 and not
  // 5. Blanks inside the field are dropped, so "1 2" reads as 12, while a comma or line end stops
  // it, so "1,23" reads as 1.
  static constexpr IntegerCase cases[] = {
      {"-5", i4, statusOk, -5},      {"7", i4, statusOk, 7},          {"12345", i4, statusOk, 1234},
      {"1 2", i4, statusOk, 12},     {"-999", i4, statusOk, -999},    {"1,23", i4, statusOk, 1},
      {"12\r\n", i4, statusOk, 12},  {"1\n23", i4, statusOk, 1},      {"1\r23", i4, statusOk, 1},
      {"0 07", i4, statusOk, 7},     {"2#101", i4, statusOk, 2},      {"#FF", i4, statusOk, 255},
      {"5l", i4, statusOk, 5},       {"1.5", i4, errorNotAnInteger, 0},
      {"1e3", i4, errorNotAnInteger, 0},
  };
  expectReads<std::int32_t>(cases);
}

TEST(IntegerField, BasedFormsAndTheLetterL) {
  // A number before # is the base, from 2 to 36, and 16 is used when none is given: 36#zZ is 35 *
  // 36 + 35 = 1295. The sign goes before the base, so 16#-1 fails, and the closing l is accepted
  // only without a base. An enormous base such as 99999999999 counts as not an integer, not as too
  // large.
  static constexpr IntegerCase cases[] = {
      {"2#101", wide, statusOk, 5},        {"#FF", wide, statusOk, 255},      {"#ff", wide, statusOk, 255},
      {"16#ff", wide, statusOk, 255},      {"-16#ff", wide, statusOk, -255},  {"+#a", wide, statusOk, 10},
      {"36#zZ", wide, statusOk, 1295},     {"8#777", wide, statusOk, 511},    {"016#F", wide, statusOk, 15},
      {"16#", wide, statusOk, 0},          {"-#", wide, statusOk, 0},         {"-5l", wide, statusOk, -5},
      {"-l", wide, statusOk, 0},           {"1 l", wide, statusOk, 1},
      {"2#102", wide, errorNotAnInteger, 0},   {"1#1", wide, errorNotAnInteger, 0},
      {"37#1", wide, errorNotAnInteger, 0},    {"#g", wide, errorNotAnInteger, 0},
      {"16#-1", wide, errorNotAnInteger, 0},   {"16#1.0", wide, errorNotAnInteger, 0},
      {"10#12l", wide, errorNotAnInteger, 0},  {"99999999999#1", wide, errorNotAnInteger, 0},
      {"ll", wide, errorNotAnInteger, 0},      {"5L", wide, errorNotAnInteger, 0},
      {"l5", wide, errorNotAnInteger, 0},      {"--1", wide, errorNotAnInteger, 0},
      {"+-1", wide, errorNotAnInteger, 0},     {"1-", wide, errorNotAnInteger, 0},
  };
  expectReads<std::int32_t>(cases);
}

TEST(IntegerField, MagnitudeAbove2147483647IsTooLarge) {
  // The limit is the same for both signs, so -2147483648 is refused although an std::int32_t could
  // hold it. Long digit runs must not wrap back into the range, whatever the base. The form is
  // checked before the size: 99999999999x is not an integer, rather than too large.
  static constexpr IntegerCase cases[] = {
      {"2147483647", wide, statusOk, 2147483647},
      {"-2147483647", wide, statusOk, -2147483647},
      {"#7FFFFFFF", wide, statusOk, 2147483647},
      {"2147483648", wide, errorIntegerTooLarge, 0},
      {"-2147483648", wide, errorIntegerTooLarge, 0},
      {"#80000000", wide, errorIntegerTooLarge, 0},
      {"36#zzzzzzzzzzzzzzzzzzzz", wide, errorIntegerTooLarge, 0},
      {"99999999999999", 14, errorIntegerTooLarge, 0},
      {"100000000000000000000000000000000000000000", wide, errorIntegerTooLarge, 0},
      {"99999999999x", wide, errorNotAnInteger, 0},
  };
  expectReads<std::int32_t>(cases);
}

TEST(IntegerField, EveryByteAloneInTheFirstColumn) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool digit = c >= '0' && c <= '9';
    // These bytes leave the field without a digit and so read as 0. The view does not include the
    // literal's closing NUL, so byte 0 is not found here and is expected to fail.
    const bool readsZero = std::string_view(" \t,\r\n+-l#").find(c) != std::string_view::npos;
    std::int32_t value = -77;
    const IoStatus status = readIntegerField(std::string_view(&c, 1), layoutI1, value);
    EXPECT_EQ(status, digit || readsZero ? statusOk : errorNotAnInteger) << "byte " << byte;
    // A rejected byte must leave the -77 in place.
    EXPECT_EQ(value, digit ? c - '0' : readsZero ? 0 : -77) << "byte " << byte;
  }
}

TEST(RealField, ValuePromptAnswers) {
  // Zeros before the first other character are skipped even ahead of a sign, so 0-5 reads as -5.
  // The 20-digit text is cut to its first 14 digits. A second point before any digit has a status
  // of its own, whereas a point alone is simply 0.
  static constexpr RealCase cases[] = {
      {"1,5", f14, statusOk, 1.0f},        {"1 5", f14, statusOk, 15.0f},       {"\t2", f14, statusOk, 2.0f},
      {"-", f14, statusOk, 0.0f},          {".", f14, statusOk, 0.0f},          {"-.", f14, statusOk, 0.0f},
      {"+", f14, statusOk, 0.0f},          {"", f14, statusOk, 0.0f},           {"25", f14, statusOk, 25.0f},
      {"0.001", f14, statusOk, 0.001f},    {"-5", f14, statusOk, -5.0f},        {".5", f14, statusOk, 0.5f},
      {"5.", f14, statusOk, 5.0f},         {"007.25", f14, statusOk, 7.25f},    {"0-5", f14, statusOk, -5.0f},
      {"1 . 5 E 2", f14, statusOk, 150.0f},
      {"12345678901234567890", f14, statusOk, 12345678901234.0f},
      {"2.5           and a remark", f14, statusOk, 2.5f},
      {"1.5E", f14, errorNotAReal, 0.0f},  {"abc", f14, errorNotAReal, 0.0f},
      {"..", f14, errorSecondDecimalPoint, 0.0f},   {"-..", f14, errorSecondDecimalPoint, 0.0f},
      {"..5", f14, errorSecondDecimalPoint, 0.0f},  {"4E38", f14, errorRealOutOfRange, 0.0f},
      {"-4E38", f14, errorRealOutOfRange, 0.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, ExponentForms) {
  // A sign can start the exponent without a letter: 1.5-2 is 0.015. This also explains --1, where
  // the first minus is the sign and the second starts an exponent of -1 on a mantissa without
  // digits, giving zero. A started exponent needs at least one digit, so E and 1.5+ fail although
  // E5 reads as 0. Once a digit has been read, a second point is errorNotAReal, as in 1.5.2.
  static constexpr RealCase cases[] = {
      {"1.5E2", f14, statusOk, 150.0f},    {"1.5e2", f14, statusOk, 150.0f},    {"1.5D2", f14, statusOk, 150.0f},
      {"1.5d2", f14, statusOk, 150.0f},    {"1.5E+2", f14, statusOk, 150.0f},   {"1.5E-2", f14, statusOk, 0.015f},
      {"1.5D-2", f14, statusOk, 0.015f},   {"1.5-2", f14, statusOk, 0.015f},    {"1.5+3", f14, statusOk, 1500.0f},
      {"1+3", f14, statusOk, 1000.0f},     {"1e3", f14, statusOk, 1000.0f},     {"-2.5-1", f14, statusOk, -0.25f},
      {"E5", f14, statusOk, 0.0f},         {"-E5", f14, statusOk, 0.0f},        {".E5", f14, statusOk, 0.0f},
      {"d-5", f14, statusOk, 0.0f},        {"--1", f14, statusOk, 0.0f},
      {"E", f14, errorNotAReal, 0.0f},        {"1.5-", f14, errorNotAReal, 0.0f},
      {"1.5+", f14, errorNotAReal, 0.0f},     {"1.5E+", f14, errorNotAReal, 0.0f},
      {"1.5E--2", f14, errorNotAReal, 0.0f},  {"1.5EE2", f14, errorNotAReal, 0.0f},
      {"1.5E2-", f14, errorNotAReal, 0.0f},   {"1.5E2.0", f14, errorNotAReal, 0.0f},
      {"1.5.2", f14, errorNotAReal, 0.0f},    {"5..", f14, errorNotAReal, 0.0f},
      {"1.5x", f14, errorNotAReal, 0.0f},     {"1.5l", f14, errorNotAReal, 0.0f},
      {"#FF", f14, errorNotAReal, 0.0f},      {"+-", f14, errorNotAReal, 0.0f},
      {"1\0"sv, f14, errorNotAReal, 0.0f},    {"1\xb5", f14, errorNotAReal, 0.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, ParameterFileRecords) {
  // A remark is ignored from column 15 on or after a comma. One that starts within the 14 columns
  // joins the number once the blanks are dropped, so "1.5   text" fails. A number that starts in
  // column 15 is not seen at all and the field reads as 0.
  static constexpr RealCase cases[] = {
      {"1.5           text from column 15\r\n", f14, statusOk, 1.5f},
      {"1.5,anything at all\r\n", f14, statusOk, 1.5f},
      {"2,5\r\n", f14, statusOk, 2.0f},
      {"12\r\n", f14, statusOk, 12.0f},
      {"1.5E3\r\n", f14, statusOk, 1500.0f},
      {"1.5d3\n", f14, statusOk, 1500.0f},
      {"\r\n", f14, statusOk, 0.0f},
      {"", f14, statusOk, 0.0f},
      {"              7.5\r\n", f14, statusOk, 0.0f},
      {"1.5\r99\n", f14, statusOk, 1.5f},
      {"1\n5", f14, statusOk, 1.0f},
      {"1.5   text    \r\n", f14, errorNotAReal, 0.0f},
      {"**************\r\n", f14, errorNotAReal, 0.0f},
      {"  ****\r\n", f14, errorNotAReal, 0.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, WrittenRecordsReadBackWithoutTheirFifthDecimal) {
  // A written record is a blank and 14 columns with 5 decimals: the reader's 14 columns end before the last.
  static constexpr RealCase cases[] = {
      {"        7.85432\r\n", f14, statusOk, 7.8543f},
      {"        7.80000\r\n", f14, statusOk, 7.8f},
      {"         .50000\r\n", f14, statusOk, 0.5f},
      {"         .00779\r\n", f14, statusOk, 0.0077f},
      {"         .00004\r\n", f14, statusOk, 0.0f},
      {"      -40.00000\r\n", f14, statusOk, -40.0f},
      {"     1234.56800\r\n", f14, statusOk, 1234.568f},
      {"     2700.00000\r\n", f14, statusOk, 2700.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, LargestSingleValueIsTheLimitExactly) {
  // The limit is compared on the decimal digits before any rounding. 3.4028235E38 is therefore out
  // of range, although rounding to the nearest value would bring it back to the largest one. A
  // single unit in the last of 39 digits, or a fraction after them, is enough to pass the limit.
  static constexpr RealCase cases[] = {
      {"3.4028234E38", f14, statusOk, 3.4028234E38f},
      {"3.402823466E38", f14, statusOk, 3.4028234E38f},
      {"340282346638528859811704183484516925440", wide, statusOk, 3.4028234E38f},
      {"-340282346638528859811704183484516925440.", wide, statusOk, -3.4028234E38f},
      {".340282346638528859811704183484516925440E39", wide, statusOk, 3.4028234E38f},
      {"3.4028235E38", f14, errorRealOutOfRange, 0.0f},
      {"3.402823467E38", f14, errorRealOutOfRange, 0.0f},
      {"3.40282347E+38", f14, errorRealOutOfRange, 0.0f},
      {"-3.4028235E38", f14, errorRealOutOfRange, 0.0f},
      {"340282346638528859811704183484516925441", wide, errorRealOutOfRange, 0.0f},
      {"340282346638528859811704183484516925440.0000001", wide, errorRealOutOfRange, 0.0f},
      {"1E39", f14, errorRealOutOfRange, 0.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, SmallValuesRoundToSubnormalsOrReadAsZeroBelowTheSmallest) {
  constexpr float smallest = std::numeric_limits<float>::denorm_min();  // 2^-149
  // 2^-149 written out exactly, and the same digits one unit lower in the last place.
  static const std::string exactlySmallest =
      ".140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125E-44";
  static const std::string justBelowSmallest =
      ".140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203124E-44";
  // From 2^-149 up, values round to the nearest multiple of it: 2.1E-45 is about 1.499 times the
  // smallest and gives one, 2.2E-45 is about 1.57 times and gives two. Below it there is no
  // rounding up: 7.1E-46 is more than half of the smallest value and still reads as 0.
  static const RealCase cases[] = {
      {exactlySmallest, wide, statusOk, smallest},
      {"1.4012985E-45", f14, statusOk, smallest},
      {"2.1E-45", f14, statusOk, smallest},
      {"2.2E-45", f14, statusOk, 2.0f * smallest},
      {"2.9E-45", f14, statusOk, 2.9E-45f},
      {"1E-40", f14, statusOk, 1E-40f},
      {"1.17549435E-38", f14, statusOk, 1.17549435E-38f},
      {"-1.5E-45", f14, statusOk, -smallest},
      {justBelowSmallest, wide, statusOk, 0.0f},
      {"1.4012984E-45", f14, statusOk, 0.0f},
      {"1.4E-45", f14, statusOk, 0.0f},
      {"1E-45", f14, statusOk, 0.0f},
      {"7.1E-46", f14, statusOk, 0.0f},
      {"1E-46", f14, statusOk, 0.0f},
  };
  expectReads<float>(cases);
  // Below the smallest value a negative text reads as a zero that keeps its sign.
  for (const std::string_view text : {"-1E-45"sv, "-1E-50"sv}) {
    float value = 1.0f;
    ASSERT_EQ(readRealField(text, layoutF14_0, value), statusOk) << text;
    // The sign bit is tested separately because -0.0f == 0.0f holds.
    EXPECT_TRUE(value == 0.0f && std::signbit(value)) << text;
  }
}

TEST(RealField, LongTextsAndHugeExponentsStayExact) {
  // The 1 stands in the 61st place after the point, so E61 brings it back to exactly 1.
  static const std::string manyZerosAfterPoint = "." + std::string(60, '0') + "1E61";
  static const std::string manyZerosBeforeExponent = "1" + std::string(60, '0') + "E-60";
  // The value is just under 1, by one unit in the 100th decimal, and must round to 1.0f.
  static const std::string manyNines = std::string(100, '9') + "E-100";
  // Only the mantissa and exponent together decide the range: 0.0000000001 is 1E-10, so E48 gives
  // a valid 1E38 while E50 gives 1E40 and fails. Exponents too long for an integer type must not
  // wrap: they read as 0 when negative and as out of range when positive.
  static const RealCase cases[] = {
      {manyZerosAfterPoint, wide, statusOk, 1.0f},
      {manyZerosBeforeExponent, wide, statusOk, 1.0f},
      {manyNines, wide, statusOk, 1.0f},
      {"1E-99999999999999999999", wide, statusOk, 0.0f},
      {"0.0000000001E48", wide, statusOk, 1E38f},
      {"1E99999999999999999999", wide, errorRealOutOfRange, 0.0f},
      {"1E+2147483648", wide, errorRealOutOfRange, 0.0f},
      {"0.0000000001E50", wide, errorRealOutOfRange, 0.0f},
  };
  expectReads<float>(cases);
}

TEST(RealField, EveryByteAloneAndAfterADigit) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool digit = c >= '0' && c <= '9';
    const bool endsOrSigns = std::string_view(" \t,\r\n+-.").find(c) != std::string_view::npos;
    // The signs are missing from this list: alone they read as 0, but after a digit they start an
    // exponent that has no digits, and the read fails.
    const bool endsAfterDigit = std::string_view(" \t,\r\n.").find(c) != std::string_view::npos;
    float alone = -77.0f;
    EXPECT_EQ(readRealField(std::string_view(&c, 1), layoutF14_0, alone),
              digit || endsOrSigns ? statusOk : errorNotAReal) << "byte " << byte;
    EXPECT_EQ(alone, digit ? float(c - '0') : endsOrSigns ? 0.0f : -77.0f) << "byte " << byte;
    float afterOne = -77.0f;
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // the reader to view it.
    EXPECT_EQ(readRealField(std::string("1") + c, layoutF14_0, afterOne),
              digit || endsAfterDigit ? statusOk : errorNotAReal) << "byte " << byte;
    // A digit extends the number, so 1 followed by 7 gives 17; a byte that ends the field or adds
    // a bare point leaves 1.
    EXPECT_EQ(afterOne, digit ? float(10 + c - '0') : endsAfterDigit ? 1.0f : -77.0f) << "byte " << byte;
  }
}

}  // namespace
}  // namespace lineio
