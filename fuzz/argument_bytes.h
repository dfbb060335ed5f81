#pragma once
// A command line from fuzz input: the bytes split at NUL (which no real
// argument can hold) into at most MaxArguments arguments; no bytes, no
// arguments.

#include <cstddef>
#include <cstdint>

#include "lib/command_line.h"

inline constexpr std::size_t MaxArguments = 12;

inline Arguments SplitArguments(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  Arguments arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      arguments.back() += static_cast<char>(data[i]);
    } else if (arguments.size() == MaxArguments) {
      break;
    } else {
      arguments.emplace_back();
    }
  }
  return arguments;
}
