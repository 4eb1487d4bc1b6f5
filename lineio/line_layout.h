#pragma once
// Line layouts in the field notation of the console and the text files:
// 'text', Tn, /, a trailing \, Fw.d, Iw, Aw and A.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lineio {

enum class ElementKind {
  literal,        // 'text': its characters exactly as written
  tab,            // Tn: move to column n (column 1 is the control column)
  recordEnd,      // /: end the record, the next element starts a new one
  keepLineOpen,   // \ as the last element: leave the console line open
  realField,      // Fw.d
  integerField,   // Iw
  textField,      // Aw, or A (width 0) for a text at its full length
};

/// One element of a layout; which members count depends on the kind.
struct LayoutElement {
  ElementKind kind = ElementKind::literal;
  std::string literal;  // literal: the characters
  int column = 0;       // tab: the column moved to
  int width = 0;        // data fields: the field width (0 for A)
  int decimals = 0;     // realField: the decimals
};

/// A parsed line layout, such as "(' ',T9,'**Error** Reduce the value of material thickness')".
class LineLayout {
 public:
  /// Parses the notation; a malformed notation is a programming error and throws std::invalid_argument.
  explicit LineLayout(std::string_view notation);

  const std::vector<LayoutElement>& elements() const { return elements_; }
  /// Whether the layout ends in a backslash, so the console line stays open after its last record.
  bool keepsLineOpen() const { return keepsLineOpen_; }

 private:
  std::vector<LayoutElement> elements_;
  bool keepsLineOpen_ = false;
};

/// One value written through a data field: a real for F, an integer for I, a text for A.
using LayoutItem = std::variant<float, std::int32_t, std::string_view>;

/// The records a layout builds from its items, each without a line end; one more record per '/'.
std::vector<std::string> buildRecords(const LineLayout& layout, std::span<const LayoutItem> items);

}  // namespace lineio
