#pragma once
// What a fuzz target does when a result is wrong although nothing crashed:
// it says what was wrong and aborts, so that the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void OracleFailed(const char* what) {
  std::fprintf(stderr, "oracle: %s\n", what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds) OracleFailed(what);
}
