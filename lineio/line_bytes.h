#pragma once
// The bytes that end lines and data, on the console and in the text files alike.

#include <string_view>

namespace lineio {

inline constexpr char lineFeed = '\n';
inline constexpr char carriageReturn = '\r';
/// Ctrl-Z: typed last on a console line it ends the input; after a file's last record it is padding, not data.
inline constexpr char ctrlZ = 26;
/// CR LF, which ends every console line and every record written to a file.
inline constexpr std::string_view lineEnd = "\r\n";

}  // namespace lineio
