#pragma once
// System calls that a signal may interrupt before they have done anything.

#include <cerrno>

namespace lineio {

/// Makes the call again for as long as it fails with EINTR; the call reports failure by a negative
/// result and errno, as read(2), write(2), open(2) and the like do.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace lineio
