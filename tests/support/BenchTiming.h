#pragma once
// Wall and processor time of one piece of work, for the benchmarks that print their ratio to a
// floor measured in the same run.
#include <time.h>

#include <chrono>

namespace quarnel {

struct Seconds {
  double wall = 0, cpu = 0;
};

inline double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Work>
Seconds secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuNow();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          cpuNow() - cpuStart};
}

}  // namespace quarnel
