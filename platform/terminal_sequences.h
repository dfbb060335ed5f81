#pragma once
// The escape sequences written to a terminal, each named once; the painters,
// the backend and the guard build what they write from these.

#include <string_view>

// Control sequence introducer: parameters and a final letter follow (the
// cursor's place, colours, modes).
inline constexpr std::string_view ControlSequence = "\x1b[";
// The default colours, then the whole screen cleared.
inline constexpr std::string_view ResetAndClear = "\x1b[0m\x1b[2J";
// Ends a string of commands: a sixel image, a graphics command. Anywhere else
// it is nothing to a terminal.
inline constexpr std::string_view StringTerminator = "\x1b\\";
// A command of the terminal graphics protocol (an application program
// command): keys, then ";" and the payload, then the string terminator.
inline constexpr std::string_view GraphicsCommand = "\x1b_G";
// A sixel image (a device control string) of pixel aspect 1:1 ("9") on a
// transparent background ("1").
inline constexpr std::string_view SixelImage = "\x1bP9;1q";

// The device status report: the terminal answers "\x1b[0n" once it has read
// everything before it, in order with the rest.
inline constexpr std::string_view StatusQuestion = "\x1b[5n";

// Enters the alternate screen, hides the cursor and clears it.
inline constexpr char EnterScreenSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Leaves the alternate screen with the cursor shown and the colours reset.
inline constexpr char LeaveScreenSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
