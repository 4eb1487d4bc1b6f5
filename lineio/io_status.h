#pragma once
// The status numbers of the line layer: what every layer can name without reaching the one that reports it.

#include <cstdint>

namespace lineio {

/// 0 for success, -1 for the end of a file, otherwise one of the error numbers below.
using IoStatus = std::int32_t;

inline constexpr IoStatus statusOk = 0;
inline constexpr IoStatus statusEndOfFile = -1;

inline constexpr IoStatus errorIntegerTooLarge = 6100;
inline constexpr IoStatus errorNotAnInteger = 6101;
inline constexpr IoStatus errorSecondDecimalPoint = 6102;
inline constexpr IoStatus errorNotAReal = 6103;
inline constexpr IoStatus errorRealOutOfRange = 6104;
inline constexpr IoStatus errorInputLineTooLong = 6407;
inline constexpr IoStatus errorOpenInvalid = 6412;
inline constexpr IoStatus errorAccessDenied = 6414;
inline constexpr IoStatus errorFileExists = 6415;
inline constexpr IoStatus errorNoSuchFile = 6416;
inline constexpr IoStatus errorTooManyOpenFiles = 6417;
inline constexpr IoStatus errorWriteRefused = 6421;
inline constexpr IoStatus errorNoSpaceLeft = 6422;
inline constexpr IoStatus errorUnreadable = 6500;
inline constexpr IoStatus errorEndOfInput = 6501;

}  // namespace lineio
