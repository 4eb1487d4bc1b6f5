#include "lineio/number_field.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

#include "lineio/line_bytes.h"

namespace lineio {
namespace {

/// The largest magnitude an integer field may hold.
constexpr std::uint64_t largestIntegerMagnitude = 2147483647;

/// The digits of the largest single-precision value, 2^128 - 2^104, without its trailing zero.
constexpr std::string_view largestRealDigits = "34028234663852885981170418348451692544";
/// The decimal exponent of the largest single-precision value written as 0.digits times ten to it.
constexpr std::int64_t largestRealExponent = 39;
/// The digits of the smallest positive single-precision value, 2^-149, exactly; below it a value reads as 0.
constexpr std::string_view smallestRealDigits =
    "140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125";
/// The decimal exponent of 2^-149 written as 0.digits times ten to it.
constexpr std::int64_t smallestRealExponent = -44;
/// Exponent digits beyond this magnitude cannot change whether the value is 0 or out of range.
constexpr std::int64_t exponentCeiling = 1'000'000'000;

/// Whether a character is a decimal digit, without the locale.
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

/// The value of a digit in bases up to 36 (letters in either case from 10 up), or 36 for any other byte.
int digitValue(char c) {
  if (isDecimalDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

/// The field's text: at most width columns, ended early by a line end or by a comma (its last column),
/// with blanks and tabs dropped and the zeros before the first other character skipped.
std::string fieldText(std::string_view record, int width) {
  const std::size_t columns = width > 0 ? std::min(record.size(), static_cast<std::size_t>(width)) : 0;
  std::string text;
  for (char c : record.substr(0, columns)) {
    if (c == carriageReturn || c == lineFeed || c == ',') break;
    if (c == ' ' || c == '\t') continue;
    if (c == '0' && text.empty()) continue;
    text.push_back(c);
  }
  return text;
}

/// A reading position in a field's text.
struct Cursor {
  std::string_view text;
  std::size_t position = 0;

  bool atEnd() const { return position >= text.size(); }
  /// The next character, or NUL at the end (a NUL in the text is never accepted either).
  char peek() const { return atEnd() ? '\0' : text[position]; }
  /// Takes the next character when it is the one given.
  bool take(char c) {
    if (atEnd() || text[position] != c) return false;
    ++position;
    return true;
  }
};

/// Takes an optional + or - and tells whether it was a minus.
bool takeSign(Cursor& cursor) {
  if (cursor.take('-')) return true;
  cursor.take('+');
  return false;
}

/// A run of digits read in one base, its magnitude held at the ceiling once it passes it.
struct DigitRun {
  std::uint64_t magnitude = 0;
  std::size_t count = 0;
};

/// Takes the digits of the base that follow, holding the magnitude at ceiling so it cannot wrap.
DigitRun takeDigits(Cursor& cursor, int base, std::uint64_t ceiling) {
  DigitRun run;
  while (!cursor.atEnd() && digitValue(cursor.peek()) < base) {
    const auto digit = static_cast<std::uint64_t>(digitValue(cursor.peek()));
    run.magnitude = std::min(run.magnitude * static_cast<std::uint64_t>(base) + digit, ceiling);
    ++run.count;
    ++cursor.position;
  }
  return run;
}

/// The magnitude of an integer text after its sign: decimal digits with an optional l, or base#digits.
IoStatus scanIntegerMagnitude(Cursor& cursor, std::uint64_t& magnitude) {
  constexpr std::uint64_t ceiling = largestIntegerMagnitude + 1;
  const DigitRun decimal = takeDigits(cursor, 10, ceiling);
  magnitude = decimal.magnitude;
  if (cursor.take('#')) {
    const std::uint64_t base = decimal.count > 0 ? decimal.magnitude : 16;
    if (base < 2 || base > 36) return errorNotAnInteger;
    magnitude = takeDigits(cursor, static_cast<int>(base), ceiling).magnitude;
  } else {
    cursor.take('l');
  }
  return cursor.atEnd() ? statusOk : errorNotAnInteger;
}

/// A real text taken apart: value = 0.digits times ten to exponent, digits without leading or
/// trailing zeros (empty for a zero value).
struct DecimalValue {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

/// Takes digits with at most one point into the value; tells whether any digit was there.
IoStatus scanMantissa(Cursor& cursor, DecimalValue& value, bool& anyDigit) {
  bool pointSeen = false;
  std::int64_t digitsAfterPoint = 0;
  anyDigit = false;
  while (!cursor.atEnd()) {
    const char c = cursor.peek();
    if (c == '.') {
      if (pointSeen) return anyDigit ? errorNotAReal : errorSecondDecimalPoint;
      pointSeen = true;
    } else if (isDecimalDigit(c)) {
      anyDigit = true;
      if (pointSeen) ++digitsAfterPoint;
      if (c != '0' || !value.digits.empty()) value.digits.push_back(c);  // leading zeros add nothing
    } else {
      break;
    }
    ++cursor.position;
  }
  value.exponent = static_cast<std::int64_t>(value.digits.size()) - digitsAfterPoint;
  while (!value.digits.empty() && value.digits.back() == '0') value.digits.pop_back();
  return statusOk;
}

/// Takes an optional exponent (E, D, e or d and a signed integer, or a sign and an integer) into exponent.
IoStatus scanExponent(Cursor& cursor, std::int64_t& exponent) {
  exponent = 0;
  const char c = cursor.peek();
  const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  if (!letter && c != '+' && c != '-') return statusOk;
  if (letter) ++cursor.position;
  const bool negative = takeSign(cursor);
  const DigitRun run = takeDigits(cursor, 10, static_cast<std::uint64_t>(exponentCeiling));
  if (run.count == 0) return errorNotAReal;
  exponent = negative ? -static_cast<std::int64_t>(run.magnitude) : static_cast<std::int64_t>(run.magnitude);
  return statusOk;
}

/// Takes a whole real text apart; a text without a digit before its exponent is a zero value.
IoStatus scanReal(std::string_view text, DecimalValue& value) {
  Cursor cursor{text};
  value.negative = takeSign(cursor);
  bool anyDigit = false;
  std::int64_t exponent = 0;
  if (IoStatus status = scanMantissa(cursor, value, anyDigit); status != statusOk) return status;
  if (IoStatus status = scanExponent(cursor, exponent); status != statusOk) return status;
  if (!cursor.atEnd()) return errorNotAReal;
  value.exponent += exponent;
  return statusOk;
}

/// Whether a decimal value's magnitude is above the largest single-precision value, compared exactly.
bool exceedsLargestReal(const DecimalValue& value) {
  if (value.digits.empty() || value.exponent < largestRealExponent) return false;
  return value.exponent > largestRealExponent || value.digits.compare(largestRealDigits) > 0;
}

/// Whether a nonzero decimal value's magnitude is below the smallest positive single-precision value, exactly.
bool belowSmallestReal(const DecimalValue& value) {
  if (value.exponent != smallestRealExponent) return value.exponent < smallestRealExponent;
  return value.digits.compare(smallestRealDigits) < 0;
}

/// The nearest single-precision value of a decimal value within the range, 0 for one below the smallest.
float nearestReal(const DecimalValue& value) {
  float magnitude = 0.0f;
  if (!value.digits.empty() && !belowSmallestReal(value)) {
    const std::string text = "0." + value.digits + "e" + std::to_string(value.exponent);
    // Both ends are checked before, so from_chars finds every value here within the range.
    if (std::from_chars(text.data(), text.data() + text.size(), magnitude).ec != std::errc{}) magnitude = 0.0f;
  }
  return value.negative ? -magnitude : magnitude;
}

}  // namespace

IoStatus readIntegerField(std::string_view record, IntegerFieldLayout layout, std::int32_t& value) {
  const std::string text = fieldText(record, layout.width);
  Cursor cursor{text};
  const bool negative = takeSign(cursor);
  std::uint64_t magnitude = 0;
  if (IoStatus status = scanIntegerMagnitude(cursor, magnitude); status != statusOk) return status;
  if (magnitude > largestIntegerMagnitude) return errorIntegerTooLarge;
  const auto signedMagnitude = static_cast<std::int32_t>(magnitude);
  value = negative ? -signedMagnitude : signedMagnitude;
  return statusOk;
}

IoStatus readRealField(std::string_view record, RealFieldLayout layout, float& value) {
  DecimalValue decimal;
  if (IoStatus status = scanReal(fieldText(record, layout.width), decimal); status != statusOk) return status;
  if (exceedsLargestReal(decimal)) return errorRealOutOfRange;
  value = nearestReal(decimal);
  return statusOk;
}

}  // namespace lineio
