#pragma once
// Console text the tools print, as the tests expect it.

#include <cstddef>
#include <string>

// The progress character turned `turns` times: each turn a backspace and the
// next of "|/-\", starting from "/".
inline std::string SpinnerTurns(std::size_t turns) {
  std::string text;
  for (std::size_t turn = 1; turn <= turns; ++turn) text += std::string{'\b', "|/-\\"[turn % 4]};
  return text;
}
