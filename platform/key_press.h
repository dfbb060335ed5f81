#pragma once
// A keystroke as a program that tells keys apart reads it: a character, one
// of the few named keys, or the end of the input (a closed window, a hung-up
// terminal), which asks a program to end as Escape does.

#include <cstdint>

enum class Key : std::uint8_t { None, Text, Left, Right, Up, Down, Escape, End, Other };

struct KeyPress {
  Key Name = Key::None;
  char Text = 0;  // the character, for Key::Text
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

inline constexpr KeyPress TextKey(char c) { return {Key::Text, c}; }
