// A parameter file of any bytes: it reads as twelve values or shows the read-error message and stays
// unchanged; when it reads, its rewrite reads back to the values within the last read decimal, and
// once read back, the values are rewritten byte for byte the same.

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "analysis/parameter_file.h"
#include "fuzz/fuzz_check.h"
#include "tests/test_console.h"
#include "tests/test_support.h"

namespace {

using fuzz_check::require;
using testing_support::fileBytes;
using testing_support::TestConsole;
using testing_support::writeFileBytes;

constexpr std::string_view readErrorLine = " Error -- Input file contains missing or invalid data";
constexpr std::size_t rewrittenFileBytes = 204;

/// A private folder for the file, removed when the fuzzer exits normally.
std::filesystem::path privateFolder;

/// The private folder as the current directory for one input; libFuzzer's own paths stay relative to its own.
class InPrivateFolder {
 public:
  InPrivateFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(privateFolder); }
  ~InPrivateFolder() { std::filesystem::current_path(previous_); }
  InPrivateFolder(const InPrivateFolder&) = delete;
  InPrivateFolder& operator=(const InPrivateFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

void removePrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(privateFolder, ignored);
}

using StoredValues = std::array<float, analysis::storedValueCount>;

StoredValues storedValuesOf(const analysis::RunParameters& parameters) {
  StoredValues values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = parameters.*analysis::storedValues[i];
  return values;
}

/// Opens and reads the file as a run does; the read's outcome and the console's bytes.
bool readFile(TestConsole& test, analysis::ParameterFile& file, analysis::RunParameters& parameters) {
  require(analysis::openParameterFile(test.console(), analysis::UnitSystem::SI, file) == lineio::statusOk,
          "an existing parameter file opens");
  return std::holds_alternative<analysis::Completed>(analysis::readParameterFile(test.console(), file, parameters));
}

/// Rewrites the file with the values and closes it; the bytes it then holds.
std::string rewrite(TestConsole& test, analysis::ParameterFile& file, const analysis::RunParameters& parameters) {
  analysis::writeParameterFile(test.console(), file, parameters);
  lineio::closeFile(file.file);
  return fileBytes("KILVA_SI.DAT");
}

/// The written text keeps seven significant digits and the reader drops the fifth decimal.
bool readsBackClose(float written, float readBack) {
  const long double difference = std::fabs(static_cast<long double>(written) - readBack);
  return difference <= 1.0E-4L + 1.0E-6L * std::fabs(static_cast<long double>(written));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kilva-fuzz-XXXXXX";
  require(mkdtemp(pattern.data()) != nullptr, "a private folder can be made");
  privateFolder = pattern;
  std::atexit(removePrivateFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InPrivateFolder inPrivateFolder;
  const std::string original(reinterpret_cast<const char*>(data), size);
  writeFileBytes("KILVA_SI.DAT", original);

  TestConsole test;
  analysis::RunParameters parameters;
  analysis::ParameterFile first;
  if (!readFile(test, first, parameters)) {
    lineio::closeFile(first.file);
    require(test.output() == readErrorLine, "a file that does not read shows the read-error message alone");
    require(fileBytes("KILVA_SI.DAT") == original, "a file that does not read is left unchanged");
    return 0;
  }
  const StoredValues read = storedValuesOf(parameters);
  const std::string rewritten = rewrite(test, first, parameters);
  require(rewritten.size() == rewrittenFileBytes, "a rewritten file is twelve records of 17 bytes");

  analysis::RunParameters readBack;
  analysis::ParameterFile second;
  require(readFile(test, second, readBack), "a rewritten file reads");
  const StoredValues again = storedValuesOf(readBack);
  for (std::size_t i = 0; i < read.size(); ++i) {
    require(readsBackClose(read[i], again[i]), "every rewritten value reads back within the read decimals");
  }
  const std::string settled = rewrite(test, second, readBack);

  analysis::RunParameters settledValues;
  analysis::ParameterFile third;
  require(readFile(test, third, settledValues), "a file rewritten twice reads");
  require(rewrite(test, third, settledValues) == settled, "a value read back once is rewritten unchanged");
  return 0;
}
