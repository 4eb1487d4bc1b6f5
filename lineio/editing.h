#pragma once
// Editing of one value into a fixed field: Fw.d, Iw and Aw/A.

#include <cstdint>
#include <string>
#include <string_view>

namespace lineio {

/// Fw.d of a single-precision value: w characters, or w asterisks when it does not fit.
std::string editReal(float value, int width, int decimals);

/// A nonzero value in exponent form with the given significant digits, rounded half up as Fw.d rounds:
/// "1.234568E+08", "-1.234568E+07". Used where a value is too large for its fixed field.
std::string editExponentForm(float value, int significantDigits);

/// Iw: right-justified decimal digits with a minus sign, or w asterisks.
std::string editInteger(std::int32_t value, int width);

/// Aw (width > 0): the leftmost w characters, or blanks then the text; A (width 0): the whole text.
std::string editText(std::string_view text, int width);

}  // namespace lineio
