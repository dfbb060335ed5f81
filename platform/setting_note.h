#pragma once
// A line about one of the platform's settings from the environment
// (CHUNKMOVIE_SCREEN, CHUNKMOVIE_TERMINAL): a value that names nothing, or a
// choice that cannot be had here. It goes to standard error, where neither
// the console text nor the picture goes.

#include <string>
#include <string_view>
#include <vector>

// "a, b or c".
std::string NamesInWords(const std::vector<std::string_view>& names);

// Writes the line and a line break to standard error.
void WriteSettingNote(std::string_view line);
