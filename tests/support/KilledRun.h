#pragma once
// A run killed part-way, for tests of what the next run finds: the body runs in a child
// process (a death test) that is killed, so nothing it made on disk is undone.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace quarnel::test {

// Ends the child at once, with no destructor run: called where the run is to be killed.
inline void killNow() { std::raise(SIGKILL); }

// The body calls killNow(), from its own scope or from a callback part-way through a run.
inline void runKilledPartWay(const std::function<void()>& body) {
  EXPECT_EXIT(
      {
        body();
        std::fprintf(stderr, "the run was not killed\n");
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
}

}  // namespace quarnel::test
