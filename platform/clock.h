#pragma once
// Time source for the emulated retrace, so tests can run on a fake clock.

#include <chrono>
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowNanoseconds() = 0;
  virtual void SleepUntil(std::int64_t nanoseconds) = 0;
};

// The host's monotonic clock.
class MonotonicClock final : public Clock {
 public:
  std::int64_t NowNanoseconds() override;
  void SleepUntil(std::int64_t nanoseconds) override;
};
