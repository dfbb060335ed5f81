#pragma once
// How the terminal backend draws: through a graphics protocol (kitty's APC
// "G" commands, or sixel), or in text cells (braille dots or half blocks).
// The terminal is asked what it speaks; CHUNKMOVIE_TERMINAL names a mode
// instead.

#include <optional>
#include <string_view>

enum class TerminalMode { Kitty, Sixel, Braille, Blocks };

inline constexpr const char* TerminalModeVariable = "CHUNKMOVIE_TERMINAL";

// "kitty", "sixel", "braille" or "blocks"; anything else is no choice.
std::optional<TerminalMode> ParseTerminalMode(std::string_view name);
std::optional<TerminalMode> TerminalModeFromEnvironment();
std::string_view TerminalModeName(TerminalMode mode);
