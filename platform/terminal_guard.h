#pragma once
// The last line of defence for the terminal: while the terminal backend has
// the terminal in raw mode on the alternate screen, this records how to put
// it back, so that an end that bypasses the exit report (a second break
// signal, exit(), std::terminate, a crash, Ctrl-\) still leaves a usable
// terminal. Restoring is async-signal-safe: tcsetattr and one write.
// Ctrl-Z also gives the terminal back while the program is stopped, and takes
// it again when it continues.

#include <termios.h>

#include <string_view>

#include "platform/terminal_sequences.h"

// Remembers the settings to put back and the raw ones to take again after a
// stop; both are null when input is no terminal.
void ArmTerminalGuard(int inputFd, const termios* saved, const termios* raw, int outputFd);
// Bytes written before the screen is left, while armed (what the terminal
// keeps besides its cells, such as an image); at most 63 of them count.
void SetGuardFarewell(std::string_view bytes);
// The backend has restored the terminal itself.
void DisarmTerminalGuard();
// Puts the terminal back if it is still altered; safe inside a signal handler.
void RestoreTerminalNow();

// True once after the program continued from a stop: the screen was left
// meanwhile and must be drawn anew.
bool TakeResumedFromStop();
