// File records of any bytes read through an (Iw) or (Fw.0) field of any width: the status is 0 or one of
// the field's own error numbers, a real is finite, and nothing beyond the field,
// its line end or its comma counts.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "lineio/number_field.h"

namespace {

using fuzz_check::require;

/// What one read gave: the status and, on success, the value's bits.
struct FieldResult {
  lineio::IoStatus status = lineio::statusOk;
  std::uint32_t bits = 0;
  bool operator==(const FieldResult&) const = default;
};

FieldResult readInteger(std::string_view record, int width) {
  std::int32_t value = 0;
  FieldResult result{lineio::readIntegerField(record, lineio::IntegerFieldLayout{width}, value)};
  if (result.status == lineio::statusOk) result.bits = static_cast<std::uint32_t>(value);
  require(result.status == lineio::statusOk || result.status == lineio::errorIntegerTooLarge ||
              result.status == lineio::errorNotAnInteger,
          "an integer field gives 0, F6100 or F6101");
  return result;
}

FieldResult readReal(std::string_view record, int width) {
  float value = 0.0f;
  FieldResult result{lineio::readRealField(record, lineio::RealFieldLayout{width}, value)};
  if (result.status == lineio::statusOk) {
    require(std::isfinite(value), "a real field that reads gives a finite value");
    std::memcpy(&result.bits, &value, sizeof value);
  }
  require(result.status == lineio::statusOk || result.status == lineio::errorSecondDecimalPoint ||
              result.status == lineio::errorNotAReal || result.status == lineio::errorRealOutOfRange,
          "a real field gives 0, F6102, F6103 or F6104");
  return result;
}

/// The record up to where its field must end: the width, or an earlier line end or comma.
std::string_view fieldColumns(std::string_view record, int width) {
  record = record.substr(0, static_cast<std::size_t>(width));
  return record.substr(0, record.find_first_of("\r\n,"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the kind of field and its width (0 to 127 columns); the rest is the record.
  const bool real = (data[0] & 0x80) != 0;
  const int width = data[0] & 0x7f;
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto read = real ? &readReal : &readInteger;
  const FieldResult whole = read(record, width);
  require(whole == read(fieldColumns(record, width), width),
          "only the columns of the field before a line end or comma decide the result");
  return 0;
}
