/*
 * One lock-free atomic holds the flag; raising it is an exchange, so only the first raise after a
 * clear returns false.
 */
#include "platform/break_flag.h"

#include <atomic>

namespace {

std::atomic<bool> breakArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "raised inside a signal handler");

}  // namespace

bool BreakArrived() { return breakArrived.load(); }
bool RaiseBreakFlag() { return breakArrived.exchange(true); }
void ClearBreakFlag() { breakArrived.store(false); }
