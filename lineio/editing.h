#pragma once
// Editing of one value into a fixed field: Fw.d, Iw and Aw/A.

#include <cstdint>
#include <string>
#include <string_view>

namespace lineio {

/// Fw.d of a single-precision value: w characters, or w asterisks when it does not fit.
std::string editReal(float value, int width, int decimals);

/// Iw: right-justified decimal digits with a minus sign, or w asterisks.
std::string editInteger(std::int32_t value, int width);

/// Aw (width > 0): the leftmost w characters, or blanks then the text; A (width 0): the whole text.
std::string editText(std::string_view text, int width);

}  // namespace lineio
