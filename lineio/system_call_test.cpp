#include "lineio/system_call.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace lineio {
namespace {

TEST(RetryInterrupted, CallsAgainOnlyWhileTheCallIsInterrupted) {
  // Each failure in the list is one call: EINTR twice, then the failure or success that ends the retries.
  struct Case {
    int failuresBeforeTheEnd;
    int endingError;  // 0: the last call succeeds with 5
    int expectedResult;
    int expectedCalls;
  };
  const Case cases[] = {{0, 0, 5, 1}, {2, 0, 5, 3}, {2, EBADF, -1, 3}, {0, ENOSPC, -1, 1}};
  for (const auto& [interruptions, endingError, expectedResult, expectedCalls] : cases) {
    int calls = 0;
    const int result = retryInterrupted([&, interruptions = interruptions, endingError = endingError] {
      ++calls;
      if (calls <= interruptions) {
        errno = EINTR;
        return -1;
      }
      if (endingError == 0) return 5;
      errno = endingError;
      return -1;
    });
    const int errorAfter = errno;
    EXPECT_EQ(result, expectedResult) << interruptions << " interruptions, ending error " << endingError;
    EXPECT_EQ(calls, expectedCalls) << interruptions << " interruptions, ending error " << endingError;
    if (endingError != 0) {
      EXPECT_EQ(errorAfter, endingError);
    }
  }
}

}  // namespace
}  // namespace lineio
