// Time per node update of the stepping, for a run that fills all 9990 rows of the history.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <variant>

#include "analysis/solver.h"
#include "lineio/console.h"

namespace {

/// Unit materials with a spacing of 1 and a time step of 1 s: a duration of 9989 s is first reached in row 9990.
struct FullRun {
  analysis::RunParameters parameters;
  analysis::NodeLayout layout;
  std::unique_ptr<analysis::TemperatureHistory> history = std::make_unique<analysis::TemperatureHistory>();
  std::unique_ptr<analysis::InsulationProfile> insulation = std::make_unique<analysis::InsulationProfile>();

  explicit FullRun(std::int32_t insulationNodes) {
    parameters.wallDensity = parameters.wallSpecificHeat = parameters.wallConductivity = 1.0f;
    parameters.wallInitialTemperature = 20.0f;
    parameters.gasTemperature = 2000.0f;
    parameters.timeDuration = static_cast<float>(analysis::maxTimeSteps - 1);
    parameters.insulated = insulationNodes > 0 ? 1 : 0;
    layout.wallNodeSpacing = 1.0f;
    layout.biotNumber = 0.3f;
    layout.timeStep = 1.0f;
    layout.insulationNodeCount = insulationNodes;
  }
};

/// Steps the whole run; the counter gives the time of one new node value (casing, insulation, gas side).
void stepWholeHistory(benchmark::State& state) {
  const auto insulationNodes = static_cast<std::int32_t>(state.range(0));
  FullRun run(insulationNodes);
  const int devNull = open("/dev/null", O_RDWR);
  lineio::Console console(devNull, devNull, devNull, false);
  for (auto _ : state) {
    const analysis::PhaseResult<float> result =
        analysis::stepTemperatures(console, run.parameters, run.layout, *run.history, *run.insulation);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
    const float* lastRow = std::get_if<float>(&result);
    if (lastRow == nullptr || *lastRow != static_cast<float>(analysis::maxTimeSteps)) {
      state.SkipWithError("run ended early");
    }
  }
  const double updatesPerRun =
      static_cast<double>(analysis::maxTimeSteps - 1) * (analysis::wallNodeCount + 1 + insulationNodes);
  state.counters["per_node_update"] =
      benchmark::Counter(updatesPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  close(devNull);
}

BENCHMARK(stepWholeHistory)->Arg(0)->Arg(analysis::maxInsulationNodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
