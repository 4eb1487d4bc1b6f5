#include "lineio/line_layout.h"

#include <charconv>
#include <stdexcept>

#include "lineio/editing.h"

namespace lineio {
namespace {

/// Reads a layout's notation element by element, left to right.
class NotationReader {
 public:
  explicit NotationReader(std::string_view notation) : text_(notation) {}

  /// Whether every character has been read.
  bool atEnd() const { return next_ >= text_.size(); }
  /// The next character, or NUL at the end.
  char peek() const { return atEnd() ? '\0' : text_[next_]; }
  /// Whether the next character is a decimal digit.
  bool atDigit() const { return peek() >= '0' && peek() <= '9'; }
  /// Consumes the next character when it is `expected`.
  bool take(char expected) {
    if (peek() != expected) return false;
    ++next_;
    return true;
  }
  /// Consumes `expected` or rejects the notation.
  void require(char expected, const char* what) {
    if (!take(expected)) reject(what);
  }
  /// Skips blanks between elements and separators.
  void skipBlanks() {
    while (peek() == ' ') ++next_;
  }

  /// A malformed notation: the layouts are constants of the program, so this is a programming error.
  [[noreturn]] void reject(const char* what) const {
    throw std::invalid_argument("line layout \"" + std::string(text_) + "\": " + what + " at offset " +
                                std::to_string(next_));
  }

  /// An unsigned decimal number of at least `least`; `what` names it in the rejection.
  int number(int least, const char* what) {
    if (!atDigit()) reject(what);
    int value = 0;
    const char* first = text_.data() + next_;
    const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
    if (error != std::errc{} || value < least) reject(what);
    next_ += static_cast<std::size_t>(end - first);
    return value;
  }

  /// The characters of a literal after its opening quote, a doubled quote standing for one.
  std::string literalText() {
    std::string characters;
    for (;;) {
      if (atEnd()) reject("unterminated literal");
      const char c = text_[next_++];
      if (c != '\'') {
        characters += c;
      } else if (take('\'')) {
        characters += '\'';
      } else {
        return characters;
      }
    }
  }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
};

/// Reads one element, starting at its first character.
LayoutElement readElement(NotationReader& reader) {
  LayoutElement element;
  const char first = reader.peek();
  if (reader.take('\'')) {
    element.literal = reader.literalText();
  } else if (reader.take('T')) {
    element.kind = ElementKind::tab;
    element.column = reader.number(1, "T needs a column of 1 or more");
  } else if (reader.take('/')) {
    element.kind = ElementKind::recordEnd;
  } else if (reader.take('\\')) {
    element.kind = ElementKind::keepLineOpen;
  } else if (reader.take('F')) {
    element.kind = ElementKind::realField;
    element.width = reader.number(1, "F needs a width of 1 or more");
    reader.require('.', "F needs a point and its decimals");
    element.decimals = reader.number(0, "F needs its decimals");
  } else if (reader.take('I')) {
    element.kind = ElementKind::integerField;
    element.width = reader.number(1, "I needs a width of 1 or more");
  } else if (reader.take('A')) {
    element.kind = ElementKind::textField;
    if (reader.atDigit()) element.width = reader.number(1, "A needs a width of 1 or more");
  } else {
    reader.reject(first == '\0' ? "missing closing parenthesis" : "unknown element");
  }
  return element;
}

/// Whether an element needs no comma to part it from its neighbours.
bool partsItself(ElementKind kind) { return kind == ElementKind::recordEnd || kind == ElementKind::keepLineOpen; }

/// Reads the elements up to the closing parenthesis, which it consumes.
std::vector<LayoutElement> readElements(NotationReader& reader) {
  std::vector<LayoutElement> elements;
  reader.skipBlanks();
  if (reader.take(')')) return elements;
  for (;;) {
    elements.push_back(readElement(reader));
    reader.skipBlanks();
    if (elements.back().kind == ElementKind::keepLineOpen) {
      reader.require(')', "\\ must be the last element");
      return elements;
    }
    if (reader.take(')')) return elements;
    if (reader.atEnd()) reader.reject("missing closing parenthesis");
    const bool comma = reader.take(',');
    reader.skipBlanks();
    const char next = reader.peek();
    const bool parted = comma || partsItself(elements.back().kind) || next == '/' || next == '\\';
    if (!parted) reader.reject("elements must be parted by a comma");
    if (comma && (next == ',' || next == ')')) reader.reject("a comma must stand between two elements");
  }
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

LineLayout::LineLayout(std::string_view notation) {
  NotationReader reader(notation);
  reader.skipBlanks();
  reader.require('(', "a layout begins with an opening parenthesis");
  elements_ = readElements(reader);
  reader.skipBlanks();
  if (!reader.atEnd()) reader.reject("text after the closing parenthesis");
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
