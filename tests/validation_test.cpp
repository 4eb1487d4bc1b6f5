// Checks the stepped wall temperatures against the closed-form solutions of heat conduction: a casing
// so thick that it acts as a semi-infinite solid, and a closed wall (outer surface insulated) heated
// until it nears the gas temperature, bare and behind insulation.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <variant>

#include "analysis/run_parameters.h"
#include "analysis/solver.h"
#include "tests/test_console.h"

namespace analysis {
namespace {

using Real = long double;

constexpr float wallInitialTemperature = 20.0f;  // C.
constexpr float gasTemperature = 2000.0f;        // C.

/// A steel casing as the engineer enters it in SI: g/cu.cm., J/g-K, W/m-K, mm., W/sq.m-K, seconds.
RunParameters steelCasing(float thicknessMm, float heatTransferCoefficient, float timeDuration) {
  RunParameters p;
  p.unitSystem = UnitSystem::SI;
  p.wallDensity = 7.85f;
  p.wallSpecificHeat = 0.46f;
  p.wallConductivity = 25.0f;
  p.wallThickness = thicknessMm;
  p.wallInitialTemperature = wallInitialTemperature;
  p.gasTemperature = gasTemperature;
  p.heatTransferCoefficient = heatTransferCoefficient;
  p.timeDuration = timeDuration;
  return p;
}

/// The same casing behind an insulation layer of the casing's own material.
RunParameters steelBehindSteel(float thicknessMm, float insulationMm, float heatTransferCoefficient,
                               float timeDuration) {
  RunParameters p = steelCasing(thicknessMm, heatTransferCoefficient, timeDuration);
  p.insulated = 1;
  p.insulationDensity = p.wallDensity;
  p.insulationSpecificHeat = p.wallSpecificHeat;
  p.insulationConductivity = p.wallConductivity;
  p.insulationThickness = insulationMm;
  return p;
}

/// One whole analysis: parameters in computation units, the layout and the filled history.
struct Analysis {
  RunParameters parameters;
  NodeLayout layout;
  float reachedRow = 0.0f;  // the row in which the duration was reached
  TemperatureHistory history;
  InsulationProfile insulation;

  /// The casing diffusivity, m^2/s.
  Real diffusivity() const {
    return Real{parameters.wallConductivity} / parameters.wallDensity / parameters.wallSpecificHeat;
  }
  /// The temperature rise of node j in row r as a fraction of the gas-to-wall difference.
  Real rise(int j, int r) const {
    return (Real{history.temperature[j][r - 1]} - wallInitialTemperature) / (gasTemperature - wallInitialTemperature);
  }
  Real time(int r) const { return history.elapsedTime[r - 1]; }
  int lastRow() const { return static_cast<int>(reachedRow); }
};

/// Runs the values as entered through the unit conversion, the node layout and the stepping, as the
/// program does; null (with a failure recorded) when the layout refuses them.
std::unique_ptr<Analysis> analyse(const RunParameters& asEntered) {
  auto run = std::make_unique<Analysis>();
  run->parameters = asEntered;
  toComputationUnits(run->parameters);
  testing_support::TestConsole console("\n");  // the Enter that an insulated run's pause waits for
  auto laidOut = layOutNodes(console.console(), run->parameters, unitLabelsFor(UnitSystem::SI));
  if (!std::holds_alternative<NodeLayout>(laidOut)) {
    ADD_FAILURE() << "the node layout refused the case:\n" << console.output();
    return nullptr;
  }
  run->layout = std::get<NodeLayout>(laidOut);
  const auto stepped = stepTemperatures(console.console(), run->parameters, run->layout, run->history, run->insulation);
  if (!std::holds_alternative<float>(stepped)) {
    ADD_FAILURE() << "the stepping did not end normally:\n" << console.output();
    return nullptr;
  }
  run->reachedRow = std::get<float>(stepped);
  return run;
}

/// exp(z^2) erfc(z) in long double: finite and accurate for every z below about 100, far beyond the
/// cases here, so exp(hx/k + h^2 alpha t/k^2) erfc(xi + beta) = exp(-xi^2) scaledErfc(xi + beta) never overflows.
Real scaledErfc(Real z) { return std::exp(z * z) * std::erfc(z); }

/// The rise (T - Ti)/(Tg - Ti) of a semi-infinite solid heated through surface convection, at
/// xi = x/(2 sqrt(alpha t)) and beta = h sqrt(alpha t)/k.
Real semiInfiniteRise(Real xi, Real beta) { return std::erfc(xi) - std::exp(-xi * xi) * scaledErfc(xi + beta); }

/// The first-order lag of the stepped rise behind semiInfiniteRise, for a cell Biot number biot.
///
/// The gas-side node one spacing outside the surface gives the surface node the heat balance of a whole
/// cell, rho c dx (dT0/dt) = h (Tg - T0) + k (T1 - T0)/dx, where the surface's own half cell holds
/// rho c dx/2: the surface carries an extra heat capacity C = rho c dx/2. In Laplace transform the
/// surface condition becomes (k q + h + C s), q = sqrt(s/alpha), and to first order in C the rise
/// changes by -h C exp(-q x)/(k q + h)^2, whose inverse is -(Bi/2) G with
/// G = (1 + hx/k + 2 beta^2) exp(-xi^2) erfcx(xi + beta) - (2 beta/sqrt(pi)) exp(-xi^2).
/// The interior stencil at a mesh Fourier number of 1/2 is second order, so this lag is the leading error.
Real surfaceCellLag(Real biot, Real xi, Real beta) {
  const Real depthBiot = 2 * xi * beta;  // hx/k
  const Real g = (1 + depthBiot + 2 * beta * beta) * std::exp(-xi * xi) * scaledErfc(xi + beta) -
                 2 * beta / std::sqrt(std::numbers::pi_v<Real>) * std::exp(-xi * xi);
  return -biot / 2 * g;
}

// A casing 20 mm thick, Biot number 0.4, run for 3.3 s (12 steps of 0.289 s), and the same with the
// spacing halved (10 mm, Biot number 0.2, 46 steps of 0.072 s). The thick casing's front stays far from
// its outer face, erfc(L/(2 sqrt(alpha t))) = 0.004; in the thin one the closed outer face returns heat
// to a node at x only after a path of 2L - x, and erfc((2L - x)/(2 sqrt(alpha t))) stays below 0.01
// for the two nodes compared, the inside surface and the node 2 mm into the wall.
//
// Tolerance: in the late half of the duration each node's error must be a lag of between 0.5 and 1.1
// times surfaceCellLag (up to 5 % of Tg - Ti for the thick casing, 2.6 % for the thin one). The lag
// tends to the estimate from below as the spacing shrinks; at these coarse spacings the next-order
// terms and the alternating error of the mean-of-neighbours step take off up to a third of it, and the
// returned heat of the thin casing a little more. A scheme that leads the solution, or lags by a
// whole step, falls outside. Halving the spacing must cut the largest late error to 0.7 of it or less
// (a first-order error halves).
TEST(SemiInfiniteCasing, SurfaceAndInteriorFollowTheConvectiveSolutionWithAFirstOrderLag) {
  constexpr float heatTransferCoefficient = 5000.0f;  // W/sq.m-K
  constexpr float timeDuration = 3.3f;
  constexpr Real depthCompared = 0.002L;  // m, a node in both casings
  struct Case {
    const char* name;
    float thicknessMm;
  };
  constexpr Case cases[] = {{"20 mm casing", 20.0f}, {"10 mm casing, spacing halved", 10.0f}};
  Real largestError[2][2] = {};  // [case][inside surface, interior node]

  for (int c = 0; c < 2; ++c) {
    const auto& [name, thicknessMm] = cases[c];
    SCOPED_TRACE(name);
    const auto run = analyse(steelCasing(thicknessMm, heatTransferCoefficient, timeDuration));
    ASSERT_NE(run, nullptr);
    const Real spacing = run->layout.wallNodeSpacing;
    const Real thickness = run->parameters.wallThickness;
    const Real biot = run->layout.biotNumber;
    const int interiorNode = static_cast<int>(std::lround(depthCompared / spacing));
    const Real alpha = run->diffusivity();
    const Real conductivity = run->parameters.wallConductivity;
    const Real h = run->parameters.heatTransferCoefficient;
    const Real frontAtEnd = 2 * std::sqrt(alpha * run->time(run->lastRow()));
    ASSERT_LT(std::erfc((2 * thickness - depthCompared) / frontAtEnd), 0.01L) << "the outer face is too near";

    for (int r = 2; r <= run->lastRow(); ++r) {
      if (run->time(r) < timeDuration / 2) continue;
      const Real root = std::sqrt(alpha * run->time(r));
      const Real beta = h * root / conductivity;
      const int nodes[] = {0, interiorNode};
      for (int n = 0; n < 2; ++n) {
        const Real xi = nodes[n] * spacing / (2 * root);
        const Real error = run->rise(nodes[n], r) - semiInfiniteRise(xi, beta);
        const Real lag = surfaceCellLag(biot, xi, beta);
        EXPECT_TRUE(error <= 0.5L * lag && error >= 1.1L * lag)
            << "row " << r << " node T" << nodes[n] << ": error " << static_cast<double>(error)
            << " of Tg - Ti, first-order lag " << static_cast<double>(lag);
        largestError[c][n] = std::max(largestError[c][n], std::fabs(error));
      }
    }
  }
  for (int n = 0; n < 2; ++n) {
    EXPECT_LE(largestError[1][n], 0.7L * largestError[0][n])
        << (n == 0 ? "inside surface" : "interior node") << ": " << static_cast<double>(largestError[0][n])
        << " with the spacing halved became " << static_cast<double>(largestError[1][n]);
  }
}

/// The first root of zeta tan(zeta) = biot in (0, pi/2).
Real firstEigenvalue(Real biot) {
  Real low = 0;
  Real high = std::numbers::pi_v<Real> / 2;
  for (int i = 0; i < 200; ++i) {
    const Real middle = (low + high) / 2;
    (middle * std::tan(middle) < biot ? low : high) = middle;
  }
  return low;
}

/// The slowest mode of a closed wall heated through convection on its exposed face (one-term series).
struct SlowestMode {
  Real thickness;  // m, from the gas-exposed face to the closed outer surface
  Real zeta;       // zeta tan(zeta) = h L/k
  Real amplitude;  // C1 = 4 sin(zeta)/(2 zeta + sin(2 zeta))
  Real rate;       // 1/s

  /// The deficit (Tg - T)/(Tg - Ti) at depth x from the exposed face and time t.
  Real deficit(Real x, Real t) const { return amplitude * std::exp(-rate * t) * std::cos(zeta * (1 - x / thickness)); }
};

/// The slowest mode of the run's wall, the casing plus any insulation of the casing's own material,
/// decaying at N/(N + 1) of zeta^2 alpha/L^2 for a wall of N spacings.
SlowestMode slowestMode(const Analysis& run) {
  const RunParameters& p = run.parameters;
  const int intervals = 10 + (p.insulated ? run.layout.insulationNodeCount : 0);
  const Real thickness = Real{p.wallThickness} + (p.insulated ? run.layout.idealizedInsulationThickness : 0.0f);
  const Real zeta = firstEigenvalue(Real{p.heatTransferCoefficient} * thickness / p.wallConductivity);
  const Real capacityRatio = static_cast<Real>(intervals) / (intervals + 1);
  return {thickness, zeta, 4 * std::sin(zeta) / (2 * zeta + std::sin(2 * zeta)),
          capacityRatio * zeta * zeta * run.diffusivity() / (thickness * thickness)};
}

/// The deficits (Tg - T)/(Tg - Ti) of every casing node in a row.
std::array<Real, wallNodeCount> deficits(const Analysis& run, int r) {
  std::array<Real, wallNodeCount> d{};
  for (int j = 0; j < wallNodeCount; ++j) d[j] = 1 - run.rise(j, r);
  return d;
}

// A closed wall reaches the gas temperature along the slowest mode of the slab:
// deficit = C1 exp(-zeta^2 alpha t/L^2) cos(zeta (1 - x/L)), x from the gas-exposed face. With insulation
// of the casing's own material the wall is simply thicker: L is the casing plus the idealized insulation.
//
// Every node stands for a cell one spacing wide, the gas-exposed and the outer node included (the
// gas-side node and the mirror of the outer node give them whole cells), so a wall of N spacings holds
// the heat capacity of N + 1 and its slowest mode decays at N/(N + 1) of the series rate, to first order
// in the spacing. Tolerances: the decay rate within 3 % of that; the last row's deficits, after about
// 5.7 e-folds at that rate, within 10 % of the series (every node then within 0.5 % of Tg - Ti of Tg).
// Exact in single precision: no node falls from row to row or exceeds the gas temperature, and the
// temperature falls from the gas-exposed face to the outer surface in every row, since each mean of two
// values and the gas-side node (for a Biot number up to 1) are monotone in what they are formed from.
TEST(ClosedWall, NodesRiseMonotonicallyToTheGasTemperatureAlongTheSlowestMode) {
  constexpr float heatTransferCoefficient = 2500.0f;  // Biot number 0.1 per 1 mm spacing
  struct Case {
    const char* name;
    RunParameters asEntered;
  };
  const Case cases[] = {
      {"bare 10 mm casing, hL/k = 1, 1662 steps", steelCasing(10.0f, heatTransferCoefficient, 120.0f)},
      {"10 mm casing behind 10 mm of its own material, hL/k = 2, 4154 steps",
       steelBehindSteel(10.0f, 10.0f, heatTransferCoefficient, 300.0f)},
  };
  for (const auto& [name, asEntered] : cases) {
    SCOPED_TRACE(name);
    const auto run = analyse(asEntered);
    ASSERT_NE(run, nullptr);
    const int last = run->lastRow();
    for (int r = 1; r <= last; ++r) {
      for (int j = 0; j < wallNodeCount; ++j) {
        const float t = run->history.temperature[j][r - 1];
        ASSERT_LE(t, gasTemperature) << "row " << r << " T" << j;
        if (r > 1) {
          ASSERT_GE(t, run->history.temperature[j][r - 2]) << "row " << r << " T" << j << " fell";
        }
        if (j > 0) {
          ASSERT_LE(t, run->history.temperature[j - 1][r - 1]) << "row " << r << " T" << j << " above T" << j - 1;
        }
      }
    }
    const int insulationNodes = run->parameters.insulated ? run->layout.insulationNodeCount : 0;
    for (int i = 0; i < insulationNodes; ++i) {
      const float inner =
          i + 1 < insulationNodes ? run->insulation.previous[i + 1] : run->history.temperature[0][last - 1];
      EXPECT_LE(run->insulation.previous[i], gasTemperature) << "insulation node " << i + 1;
      EXPECT_GE(run->insulation.previous[i], inner) << "insulation node " << i + 1 << " at the end";
    }

    const SlowestMode mode = slowestMode(*run);
    const int early = static_cast<int>(std::lround((last - 1) / 3.0)) + 1;  // the faster modes have died out
    const auto before = deficits(*run, early);
    const auto after = deficits(*run, last);
    for (int j : {0, 10}) {
      const Real measured = std::log(before[j] / after[j]) / (run->time(last) - run->time(early));
      EXPECT_NEAR(measured / mode.rate, 1.0L, 0.03L) << "decay rate at T" << j;
    }
    for (int j = 0; j < wallNodeCount; ++j) {
      const Real depth = (insulationNodes + j) * Real{run->layout.wallNodeSpacing};
      EXPECT_NEAR(after[j] / mode.deficit(depth, run->time(last)), 1.0L, 0.10L)
          << "deficit of T" << j << " in the last row: " << static_cast<double>(after[j]) << " of Tg - Ti";
    }
  }
}

// The outer surface loses nothing, so the heat stored in the wall, each node a cell one spacing wide,
// equals what the gas delivered through the surface film, h dt (Tg - T0) per step; what single-precision
// rounding of the stored temperatures may add up to stays below 1E-4 of it.
TEST(ClosedWall, StoresAllTheHeatTheGasDelivers) {
  const auto run = analyse(steelCasing(10.0f, 2500.0f, 120.0f));
  ASSERT_NE(run, nullptr);
  const RunParameters& p = run->parameters;
  const Real capacity = Real{p.wallDensity} * p.wallSpecificHeat * run->layout.wallNodeSpacing;
  Real delivered = 0;
  for (int r = 1; r < run->lastRow(); ++r) {
    delivered += Real{p.heatTransferCoefficient} * run->layout.timeStep *
                 (p.gasTemperature - Real{run->history.temperature[0][r - 1]});
  }
  Real stored = 0;
  for (int j = 0; j < wallNodeCount; ++j) {
    stored += capacity * (run->history.temperature[j][run->lastRow() - 1] - Real{p.wallInitialTemperature});
  }
  EXPECT_NEAR(stored / delivered, 1.0L, 1.0E-4L) << "stored " << static_cast<double>(stored) << " J/sq.m, delivered "
                                                  << static_cast<double>(delivered);
}

}  // namespace
}  // namespace analysis
