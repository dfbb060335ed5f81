#pragma once
// The viewer's keyboard: a look for a waiting keystroke that leaves it
// waiting, and a discard of every waiting keystroke, so that the key that
// stops the movie never reaches the shell. Nothing to initialise.

bool KeyAvailable();
void FlushKeyboard();
