#pragma once
// The platform the running program uses: one per program, set by RunProgram.

#include "platform/platform.h"

Platform& CurrentPlatform();

// Makes a platform current for the lifetime of the scope.
class PlatformScope {
 public:
  explicit PlatformScope(Platform& platform);
  ~PlatformScope();
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  Platform* previous_;
};
