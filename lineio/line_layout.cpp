#include "lineio/line_layout.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "lineio/editing.h"

namespace lineio {
namespace {

/// A literal's characters, each doubled quote standing for one.
std::string literalCharacters(std::string_view quoted) {
  std::string characters;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    characters += quoted[i];
    if (quoted[i] == '\'') ++i;  // the second quote of the pair
  }
  return characters;
}

/// The element as the layout keeps it.
LayoutElement elementFrom(const notation_detail::ElementText& text) {
  LayoutElement element;
  element.kind = text.kind;
  if (text.kind == ElementKind::literal) element.literal = literalCharacters(text.quoted);
  element.column = text.column;
  element.width = text.width;
  element.decimals = text.decimals;
  return element;
}

/// The record being built and the column where the next text goes.
struct RecordPosition {
  std::string record;  // the filled columns; its length is the furthest filled column
  int column = 1;      // the column the next placed text starts in (column 1 is the control column)

  /// Places text at the current column, overwriting and lengthening as needed, and moves past it.
  void place(std::string_view text) {
    if (text.empty()) return;
    const auto start = static_cast<std::size_t>(column - 1);
    if (record.size() < start + text.size()) record.resize(start + text.size(), ' ');
    record.replace(start, text.size(), text);
    column += static_cast<int>(text.size());
  }
};

/// Hands out the items one per data field, in order.
class ItemCursor {
 public:
  explicit ItemCursor(std::span<const LayoutItem> items) : items_(items) {}

  /// The next item, which must hold a T.
  template <typename T>
  T next() {
    if (next_ >= items_.size()) throw std::invalid_argument("line layout has more data fields than items");
    const LayoutItem& item = items_[next_++];
    if (!std::holds_alternative<T>(item)) throw std::invalid_argument("item does not match its data field");
    return std::get<T>(item);
  }

  /// Rejects items left over once the layout is done.
  void requireAllUsed() const {
    if (next_ != items_.size()) throw std::invalid_argument("line layout has fewer data fields than items");
  }

 private:
  std::span<const LayoutItem> items_;
  std::size_t next_ = 0;
};

/// The edited text of one data field with its item.
std::string editField(const LayoutElement& field, ItemCursor& items) {
  switch (field.kind) {
    case ElementKind::realField:
      return editReal(items.next<float>(), field.width, field.decimals);
    case ElementKind::integerField:
      return editInteger(items.next<std::int32_t>(), field.width);
    default:
      return editText(items.next<std::string_view>(), field.width);
  }
}

}  // namespace

namespace notation_detail {

void malformedLayoutNotation(const char* reason) {
  // Only a notation checked while compiling calls this, and there it stops the build.
  std::fprintf(stderr, "malformed line layout: %s\n", reason);
  std::abort();
}

}  // namespace notation_detail

LineLayout::LineLayout(LayoutNotation notation) {
  // The notation was checked when the program was built, so the reading finds no fault.
  (void)notation_detail::NotationReader(notation.text()).read(
      [this](const notation_detail::ElementText& text) { elements_.push_back(elementFrom(text)); });
  keepsLineOpen_ = !elements_.empty() && elements_.back().kind == ElementKind::keepLineOpen;
}

std::vector<std::string> buildRecords(const LineLayout& layout, std::span<const LayoutItem> items) {
  std::vector<std::string> records;
  RecordPosition position;
  ItemCursor cursor(items);
  for (const LayoutElement& element : layout.elements()) {
    switch (element.kind) {
      case ElementKind::literal:
        position.place(element.literal);
        break;
      case ElementKind::tab:
        position.column = element.column;
        break;
      case ElementKind::recordEnd:
        records.push_back(std::move(position.record));
        position = RecordPosition{};
        break;
      case ElementKind::keepLineOpen:
        break;
      default:
        position.place(editField(element, cursor));
        break;
    }
  }
  cursor.requireAllUsed();
  records.push_back(std::move(position.record));
  return records;
}

}  // namespace lineio
