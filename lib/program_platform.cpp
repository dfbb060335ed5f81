#include "lib/program_platform.h"

#include <cstdlib>

namespace {
Platform* current = nullptr;
}

Platform& CurrentPlatform() {
  if (current == nullptr) std::abort();  // a library call outside RunProgram is a programming error
  return *current;
}

PlatformScope::PlatformScope(Platform& platform) : previous_(current) { current = &platform; }

PlatformScope::~PlatformScope() { current = previous_; }
