#pragma once
// Reading the one number field of an (Iw) or (Fw.0) input layout from a record.

#include <cstdint>
#include <string_view>

#include "lineio/io_status.h"

namespace lineio {

/// An input layout of one integer field, (Iw).
struct IntegerFieldLayout {
  int width;
};
/// An input layout of one real field with no implied decimals, (Fw.0).
struct RealFieldLayout {
  int width;
};

inline constexpr IntegerFieldLayout layoutI1{1};
inline constexpr IntegerFieldLayout layoutI4{4};
inline constexpr RealFieldLayout layoutF14_0{14};

/// Reads the integer field at the start of a record (the record may hold its CR or LF, which end the field).
/// Returns statusOk with the value, or errorIntegerTooLarge / errorNotAnInteger.
IoStatus readIntegerField(std::string_view record, IntegerFieldLayout layout, std::int32_t& value);

/// Reads the real field at the start of a record. Returns statusOk with the nearest single-precision
/// value, or errorSecondDecimalPoint / errorNotAReal / errorRealOutOfRange.
IoStatus readRealField(std::string_view record, RealFieldLayout layout, float& value);

}  // namespace lineio
