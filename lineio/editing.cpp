#include "lineio/editing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace lineio {
namespace {

/// Significant digits taken from a value's exact decimal expansion before any rounding.
constexpr std::size_t digitsTaken = 16;
/// Significant digits a single-precision value keeps once rounded; places beyond them print as 0.
constexpr int digitsKept = 7;
/// Digits after the point requested from the exact expansion: a float's exact decimal value has at
/// most 112 significant digits, so 121 show it whole and cutting them truncates, never rounds.
constexpr int exactExpansionPrecision = 120;

/// A magnitude written as 0.d1d2d3... times ten to the power exponent; no digits means zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

/// The first 16 significant digits of |value|'s exact decimal value, truncated, without trailing zeros.
DecimalDigits leadingExactDigits(float value) {
  if (value == 0.0f) return {"0", 0};
  char buffer[exactExpansionPrecision + 16];
  const double magnitude = std::fabs(static_cast<double>(value));
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                     std::chars_format::scientific, exactExpansionPrecision);
  // The text is d.ddd...e±xx: |value| = d.ddd... times 10^xx = 0.dddd... times 10^(xx+1).
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t exponentMark = text.find('e');
  DecimalDigits number;
  number.digits = std::string(1, text[0]) + std::string(text.substr(2, exponentMark - 2));
  number.digits.resize(digitsTaken);
  number.digits.erase(number.digits.find_last_not_of('0') + 1);
  int scientificExponent = 0;
  std::from_chars(text.data() + exponentMark + 2, text.data() + text.size(), scientificExponent);
  if (text[exponentMark + 1] == '-') scientificExponent = -scientificExponent;
  number.exponent = scientificExponent + 1;
  return number;
}

/// Keeps the first `kept` digits, rounding half up on the first dropped one; a carry out of the
/// leading digit leaves 1 followed by `kept` zeros and raises the exponent.
void roundHalfUp(DecimalDigits& number, int kept) {
  const auto keptDigits = static_cast<std::size_t>(kept);
  if (number.digits.size() <= keptDigits) return;
  const bool raise = number.digits[keptDigits] >= '5';
  number.digits.resize(keptDigits);
  if (!raise) return;
  for (auto digit = number.digits.rbegin(); digit != number.digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  number.digits.insert(number.digits.begin(), '1');
  ++number.exponent;
}

/// The sign, the integer part (empty below one when there are decimals), the point and `decimals` places.
std::string fixedPointText(const DecimalDigits& number, int decimals, bool negative) {
  std::string text = negative ? "-" : "";
  const std::size_t integerDigits = static_cast<std::size_t>(std::max(number.exponent, 0));
  if (integerDigits > 0) {
    std::string integerPart = number.digits.substr(0, integerDigits);
    integerPart.resize(integerDigits, '0');
    text += integerPart;
  } else if (decimals == 0) {
    text += '0';
  }
  text += '.';
  std::string fraction(static_cast<std::size_t>(std::max(-number.exponent, 0)), '0');
  if (number.digits.size() > integerDigits) fraction += number.digits.substr(integerDigits);
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  return text + fraction;
}

/// The text right-justified in `width` columns, or `width` asterisks when it is longer.
std::string fitField(const std::string& text, int width) {
  const auto columns = static_cast<std::size_t>(width);
  if (text.size() > columns) return std::string(columns, '*');
  return std::string(columns - text.size(), ' ') + text;
}

/// A field width or decimal count outside what a layout can hold is a programming error.
void requireAtLeast(int value, int least, const char* what) {
  if (value < least) throw std::invalid_argument(what);
}

}  // namespace

std::string editReal(float value, int width, int decimals) {
  requireAtLeast(width, 1, "F field width below 1");
  requireAtLeast(decimals, 0, "F field with negative decimals");
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  DecimalDigits number = leadingExactDigits(value);
  const int places = number.exponent + decimals;
  // Below one tenth of the last place the field shows zero, without a sign.
  if (places < 0) return fitField(fixedPointText({}, decimals, false), width);
  roundHalfUp(number, std::min(places, digitsKept));
  return fitField(fixedPointText(number, decimals, value < 0.0f), width);
}

std::string editExponentForm(float value, int significantDigits) {
  requireAtLeast(significantDigits, 1, "exponent form without digits");
  DecimalDigits number = leadingExactDigits(value);
  roundHalfUp(number, significantDigits);
  number.digits.resize(static_cast<std::size_t>(significantDigits), '0');
  // 0.d1d2... times 10^e is d1.d2... times 10^(e-1).
  const int exponent = number.exponent - 1;
  char exponentText[8];
  const auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, exponent < 0 ? -exponent : exponent);
  std::string text = value < 0.0f ? "-" : "";
  text += number.digits[0];
  text += '.';
  text += number.digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  if (written.ptr - exponentText < 2) text += '0';  // the exponent has at least two digits
  text.append(exponentText, written.ptr);
  return text;
}

std::string editInteger(std::int32_t value, int width) {
  requireAtLeast(width, 1, "I field width below 1");
  char buffer[16];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return fitField(std::string(buffer, written.ptr), width);
}

std::string editText(std::string_view text, int width) {
  requireAtLeast(width, 0, "A field with negative width");
  const auto columns = static_cast<std::size_t>(width);
  if (width == 0) return std::string(text);
  if (text.size() >= columns) return std::string(text.substr(0, columns));
  return std::string(columns - text.size(), ' ') + std::string(text);
}

}  // namespace lineio
