#include "lib/program_platform.h"

#include <cstdlib>

namespace {
// One per program: RunProgram sets it for the run, so that the library's
// calls need not carry the platform along.
Platform* current = nullptr;
}  // namespace

Platform& CurrentPlatform() {
  if (current == nullptr) std::abort();  // a library call outside RunProgram is a programming error
  return *current;
}

PlatformScope::PlatformScope(Platform& platform) : previous_(current) { current = &platform; }

PlatformScope::~PlatformScope() { current = previous_; }
