/*
 * Reading and sleeping share steady_clock's epoch, so a deadline is a reading plus a delay,
 * unmoved by wall-clock changes.
 */
#include "platform/clock.h"

#include <thread>

std::int64_t MonotonicClock::NowNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void MonotonicClock::SleepUntil(std::int64_t nanoseconds) {
  using namespace std::chrono;
  std::this_thread::sleep_until(steady_clock::time_point(std::chrono::nanoseconds(nanoseconds)));
}
