#pragma once
// The last line of defence for the terminal: while the terminal backend has
// the terminal in raw mode on the alternate screen, this records how to put
// it back, so that an end that bypasses the exit report (a second break
// signal, exit(), std::terminate, a crash) still leaves a usable terminal.
// Restoring is async-signal-safe: tcsetattr and one write.

#include <termios.h>

// Remembers the settings to put back; saved is null when input is no terminal.
void ArmTerminalGuard(int inputFd, const termios* saved, int outputFd);
// The backend has restored the terminal itself.
void DisarmTerminalGuard();
// Puts the terminal back if it is still altered; safe inside a signal handler.
void RestoreTerminalNow();

// Leaves the alternate screen with the cursor shown and the colours reset.
inline constexpr char LeaveScreenSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
