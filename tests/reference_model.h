#pragma once
// The program's rules written out a second time, plainly and on their own, for the tests to hold the program to:
// the field notation, the records of the parameter file, the console's line ends over pipes and at a terminal,
// and the stepping of the wall temperatures. Nothing here comes from the program's own code.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

using Real = long double;  // the extended precision every formula is evaluated in

/// A value as it is stored: one rounding to single precision.
inline float stored(Real value) { return static_cast<float>(value); }

// ---------------------------------------------------------------------------------------------
// The field notation.

/// The first 16 significant digits of a nonzero magnitude, without trailing zeros: |value| = 0.digits x 10^exponent.
inline void leadingDigits(float value, std::string& digits, int& exponent) {
  char text[128];
  std::snprintf(text, sizeof text, "%.70e", std::fabs(static_cast<double>(value)));  // exact for a float
  const std::string all(text);
  const auto e = all.find('e');
  digits = all.substr(0, 1) + all.substr(2, e - 2);
  exponent = std::stoi(all.substr(e + 1)) + 1;
  digits.resize(16);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

/// Keeps the first digits, rounded half up; a carry beyond the first digit raises the exponent.
inline void roundHalfUp(std::string& digits, int& exponent, std::size_t kept) {
  if (digits.size() <= kept) return;
  const bool up = digits[kept] >= '5';
  digits.resize(kept);
  if (!up) return;
  std::size_t i = kept;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits = "1" + std::string(kept, '0');
    ++exponent;
  } else {
    ++digits[i - 1];
  }
}

/// Right-justifies the text in the width, or fills the whole width with '*' when it does not fit.
inline std::string rightJustified(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  return text.size() > w ? std::string(w, '*') : std::string(w - text.size(), ' ') + text;
}

/// Fw.d: first 16 significant digits, half up to at most seven, the sign rule, no leading zero when d > 0.
inline std::string fixed(float value, int width, int decimals) {
  const auto places = static_cast<std::size_t>(decimals);
  std::string digits = "0";
  int exponent = 0;  // |value| = 0.d1d2... x 10^exponent
  if (value != 0.0f) leadingDigits(value, digits, exponent);
  if (exponent + decimals < 0) return rightJustified(decimals == 0 ? "0." : "." + std::string(places, '0'), width);
  roundHalfUp(digits, exponent, static_cast<std::size_t>(std::min(exponent + decimals, 7)));
  std::string shown = std::signbit(value) && value != 0.0f ? "-" : "";
  std::size_t used = 0;
  for (int i = 0; i < exponent; ++i) shown += used < digits.size() ? digits[used++] : '0';
  if (exponent <= 0 && decimals == 0) shown += '0';
  std::string fraction(static_cast<std::size_t>(std::max(-exponent, 0)), '0');
  fraction += digits.substr(used);
  fraction.resize(places, '0');
  return rightJustified(shown + "." + fraction, width);
}

/// The 14 columns the rewrite gives a value beyond F14.5: seven significant digits rounded half up as d.ddddddE+xx,
/// a blank before a positive value and one after every value, so the 13 columns read back hold it whole.
inline std::string exponentField(float value) {
  std::string digits;
  int exponent = 0;
  leadingDigits(value, digits, exponent);
  roundHalfUp(digits, exponent, 7);
  digits.resize(7, '0');
  char power[16];
  std::snprintf(power, sizeof power, "%c%02d", exponent - 1 < 0 ? '-' : '+', std::abs(exponent - 1));
  return std::string(value < 0.0f ? "-" : " ") + digits[0] + "." + digits.substr(1) + "E" + power + " ";
}

/// Iw of a whole number.
inline std::string integer(std::int64_t value, int width) { return rightJustified(std::to_string(value), width); }

/// Aw: the text blank-filled to w, or its leftmost w characters.
inline std::string leftText(std::string_view text, std::size_t width) {
  std::string shown(text.substr(0, std::min(width, text.size())));
  shown.resize(width, ' ');
  return shown;
}

/// A record whose text starts in the given column (column 1 is the control column).
inline std::string at(int column, std::string_view text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
}

// ---------------------------------------------------------------------------------------------
// Parameter-file records.

/// One record as the program writes it: the control blank, the field right-justified in 14 columns, CR LF.
inline std::string parameterRecord(std::string_view field) { return " " + rightJustified(std::string(field), 14) + "\r\n"; }

/// The records of the fields, in order.
inline std::string parameterRecords(const std::vector<std::string_view>& fields) {
  std::string bytes;
  for (const std::string_view field : fields) bytes += parameterRecord(field);
  return bytes;
}

/// The field the rewrite gives a value: F14.5 where it fits, the exponent form beyond.
inline std::string rewrittenField(float value) {
  return value > -10000000.0f && value < 100000000.0f ? fixed(value, 14, 5) : exponentField(value);
}

/// The first count values as the rewrite writes them.
template <std::size_t n>
std::string rewrittenRecords(const std::array<float, n>& values, std::size_t count = n) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += parameterRecord(rewrittenField(values[i]));
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// The console's line ends.

/// The closing rule that a stop shows whole on a line of its own.
inline const std::string closingRule = " " + std::string(58, '-');

/// The screen bytes of a run: records without their control column, and the line ends that the state of the
/// console owes, over pipes or at a terminal (a shared console, whose typed Enter ends the line).
class ScreenModel {
 public:
  explicit ScreenModel(bool terminal) : terminal_(terminal) {}

  /// One console record; keepOpen for the last record of a layout ending in a backslash.
  void record(std::string_view r, bool keepOpen = false) {
    const std::string shown = r.empty() ? " " : std::string(r);
    if (continueLine_) {
      bytes += shown;
    } else {
      if (lineOpen_) bytes += "\r\n";
      bytes += shown.substr(1);
    }
    lineOpen_ = true;
    continueLine_ = keepOpen;
    last_ = Operation::write;
  }
  void prompt(std::string_view text) { record(text, true); }
  /// The start of an answer's read: at a terminal an open line that no prompt holds is ended first.
  void readStart() {
    if (terminal_) {
      if (lineOpen_ && !continueLine_) bytes += "\r\n";
      continueLine_ = false;
    }
    last_ = Operation::other;
  }
  /// A completed read: at a terminal the typed Enter ended the line.
  void readEnd() {
    if (terminal_) lineOpen_ = false;
  }
  void fileWrite() { last_ = Operation::write; }
  void fileOther() { last_ = Operation::other; }  // an open, a read, a rewind or a close
  /// A pause or stop text, whole on a line of its own.
  void pauseText(std::string_view text) {
    if (lineOpen_) bytes += "\r\n";
    bytes += std::string(text) + "\r\n";
  }
  void commandOutput(std::string_view text) { bytes += text; }
  /// The end of the run.
  void end() {
    if (lineOpen_ && (terminal_ || last_ == Operation::write)) bytes += "\r\n";
  }

  std::string bytes;

 private:
  enum class Operation { none, write, other };
  bool terminal_;
  bool lineOpen_ = false;      // the last line shown has no line end yet
  bool continueLine_ = false;  // the next record goes on that line (a prompt holds it)
  Operation last_ = Operation::none;
};

// ---------------------------------------------------------------------------------------------
// The stepping of the wall temperatures.

constexpr int wallNodes = 11;  // T0, the exposed face, to T10, the outer surface

/// The mean of two neighbours: the sum in extended precision, divided by 2, rounded once.
inline float mean(float a, float b) { return stored((Real(a) + b) / 2.0L); }

/// The gas-side node one spacing outside the exposed face, from the exposed node's temperature.
inline float gasSideNode(float exposed, Real biot, float gas) { return stored((1.0L - biot) * exposed + biot * gas); }

/// What the stepping starts from.
struct SchemeStart {
  float initialTemperature;
  float gasTemperature;
  float biotNumber;
  float timeStep;
  int insulationNodes;  // 0: the casing's inside face is exposed; else at least three
};

struct SchemeRow {
  float time;
  std::array<float, wallNodes> t;
  float gasSide;
};

/// The rows of the history, row 1 first, until the elapsed time reaches the duration or there are maxRows.
/// Insulated, the gas side faces insulation node 1 and the last insulation node faces T0; each node of a row
/// is the mean of its neighbours in the row before, the outer surface mirrored onto itself.
inline std::vector<SchemeRow> schemeHistory(const SchemeStart& s, int maxRows,
                                            float duration = std::numeric_limits<float>::infinity()) {
  const Real biot = s.biotNumber;
  const int n = s.insulationNodes;
  SchemeRow row{0.0f, {}, gasSideNode(s.initialTemperature, biot, s.gasTemperature)};
  row.t.fill(s.initialTemperature);
  std::vector<float> insulation(static_cast<std::size_t>(n), s.initialTemperature);  // nodes 1..n
  if (n > 0) insulation[0] = mean(row.gasSide, insulation[1]);
  std::vector<SchemeRow> history{row};
  for (int k = 2; k <= maxRows; ++k) {
    const SchemeRow& before = history.back();
    SchemeRow now{stored(Real(before.time) + s.timeStep), {}, 0.0f};
    if (n > 0) {
      std::vector<float> next(insulation.size());
      next[0] = mean(before.gasSide, insulation[1]);
      for (int i = 1; i < n - 1; ++i) next[i] = mean(insulation[i - 1], insulation[i + 1]);
      next[n - 1] = mean(before.t[0], insulation[n - 2]);
      now.t[0] = mean(insulation[n - 1], before.t[1]);
      now.gasSide = gasSideNode(insulation[0], biot, s.gasTemperature);
      insulation.swap(next);
    } else {
      now.t[0] = mean(before.gasSide, before.t[1]);
      now.gasSide = gasSideNode(now.t[0], biot, s.gasTemperature);
    }
    for (int j = 1; j < wallNodes - 1; ++j) now.t[j] = mean(before.t[j - 1], before.t[j + 1]);
    now.t[10] = mean(before.t[9], before.t[10]);
    history.push_back(now);
    if (now.time >= duration) break;
  }
  return history;
}

}  // namespace reference
