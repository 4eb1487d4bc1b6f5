#pragma once
// The one way a fuzz target reports a broken rule: a message and an abort, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace fuzz_check {

inline void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

}  // namespace fuzz_check
