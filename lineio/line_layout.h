#pragma once
// Line layouts in the field notation of the console and the text files:
// 'text', Tn, /, a trailing \, Fw.d, Iw, Aw and A.

#include <cstddef>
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

namespace notation_detail {

/// Not constexpr: a LayoutNotation that calls it stops the build, and the compiler's note shows the reason.
void malformedLayoutNotation(const char* reason);

/// One element as the notation writes it: a literal keeps its doubled quotes.
struct ElementText {
  ElementKind kind = ElementKind::literal;
  std::string_view quoted;  // literal: the characters between its quotes, a doubled quote standing for one
  int column = 0;
  int width = 0;
  int decimals = 0;
};

/// Reads a layout's notation element by element, left to right; usable while compiling.
class NotationReader {
 public:
  constexpr explicit NotationReader(std::string_view notation) : text_(notation) {}

  /// Reads the whole notation, handing each element to sink(const ElementText&). Returns why the
  /// notation is malformed, or nullptr when it is well formed.
  template <typename Sink>
  constexpr const char* read(Sink&& sink) {
    skipBlanks();
    require('(', "a layout begins with an opening parenthesis");
    readElements(sink);
    skipBlanks();
    if (!atEnd()) fail("text after the closing parenthesis");
    return fault_;
  }

 private:
  /// Keeps the first fault and skips to the end, where every loop of the reader stops.
  constexpr void fail(const char* reason) {
    if (fault_ == nullptr) fault_ = reason;
    next_ = text_.size();
  }
  constexpr bool atEnd() const { return next_ >= text_.size(); }
  constexpr char peek() const { return atEnd() ? '\0' : text_[next_]; }
  constexpr bool atDigit() const { return peek() >= '0' && peek() <= '9'; }
  constexpr bool take(char expected) {
    if (peek() != expected) return false;
    ++next_;
    return true;
  }
  constexpr void require(char expected, const char* reason) {
    if (!take(expected)) fail(reason);
  }
  constexpr void skipBlanks() {
    while (peek() == ' ') ++next_;
  }

  /// An unsigned decimal number of at least `least`, no larger than a column can be.
  constexpr int number(int least, const char* reason) {
    constexpr int largest = 32767;
    if (!atDigit()) fail(reason);
    int value = 0;
    while (atDigit()) {
      value = value * 10 + (text_[next_++] - '0');
      if (value > largest) {
        fail("a number too large for a column");
        return 0;
      }
    }
    if (value < least) fail(reason);
    return value;
  }

  /// The characters of a literal after its opening quote, up to its closing quote, which it consumes.
  constexpr std::string_view quotedText() {
    const std::size_t first = next_;
    for (;;) {
      if (atEnd()) {
        fail("unterminated literal");
        return {};
      }
      if (text_[next_++] != '\'') continue;
      if (take('\'')) continue;
      return text_.substr(first, next_ - 1 - first);
    }
  }

  constexpr ElementText readElement() {
    ElementText element;
    const char first = peek();
    if (take('\'')) {
      element.quoted = quotedText();
    } else if (take('T')) {
      element.kind = ElementKind::tab;
      element.column = number(1, "T needs a column of 1 or more");
    } else if (take('/')) {
      element.kind = ElementKind::recordEnd;
    } else if (take('\\')) {
      element.kind = ElementKind::keepLineOpen;
    } else if (take('F')) {
      element.kind = ElementKind::realField;
      element.width = number(1, "F needs a width of 1 or more");
      require('.', "F needs a point and its decimals");
      element.decimals = number(0, "F needs its decimals");
    } else if (take('I')) {
      element.kind = ElementKind::integerField;
      element.width = number(1, "I needs a width of 1 or more");
    } else if (take('A')) {
      element.kind = ElementKind::textField;
      if (atDigit()) element.width = number(1, "A needs a width of 1 or more");
    } else {
      fail(first == '\0' ? "missing closing parenthesis" : "unknown element");
    }
    return element;
  }

  /// Whether an element needs no comma to part it from its neighbours.
  static constexpr bool partsItself(ElementKind kind) {
    return kind == ElementKind::recordEnd || kind == ElementKind::keepLineOpen;
  }

  /// Reads the elements up to the closing parenthesis, which it consumes.
  template <typename Sink>
  constexpr void readElements(Sink& sink) {
    skipBlanks();
    if (take(')')) return;
    for (;;) {
      const ElementText element = readElement();
      sink(element);
      skipBlanks();
      if (element.kind == ElementKind::keepLineOpen) {
        require(')', "\\ must be the last element");
        return;
      }
      if (take(')')) return;
      if (atEnd()) {
        fail("missing closing parenthesis");
        return;
      }
      const bool comma = take(',');
      skipBlanks();
      const char following = peek();
      const bool parted = comma || partsItself(element.kind) || following == '/' || following == '\\';
      if (!parted) fail("elements must be parted by a comma");
      if (comma && (following == ',' || following == ')')) {
        fail("a comma must stand between two elements");
      }
    }
  }

  std::string_view text_;
  std::size_t next_ = 0;
  const char* fault_ = nullptr;
};

}  // namespace notation_detail

/// Why a notation is malformed, or nullptr when it is well formed.
constexpr const char* layoutNotationFault(std::string_view notation) {
  return notation_detail::NotationReader(notation).read([](const notation_detail::ElementText&) {});
}

/// The notation of a layout, checked while the program is compiled: a malformed one does not build,
/// so no layout can be refused while the program runs.
class LayoutNotation {
 public:
  // Implicit, so a layout is written with its notation as a plain string literal.
  consteval LayoutNotation(const char* notation) : LayoutNotation(std::string_view(notation)) {}
  consteval LayoutNotation(std::string_view notation) : text_(notation) {
    if (const char* fault = layoutNotationFault(notation)) notation_detail::malformedLayoutNotation(fault);
  }

  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

/// A parsed line layout, such as "(' ',T9,'**Error** Reduce the value of material thickness')".
class LineLayout {
 public:
  explicit LineLayout(LayoutNotation notation);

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
