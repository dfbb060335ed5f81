#pragma once
// The one flag the break signals raise, for the whole program: a signal
// handler is given nothing but the signal's number, so program-wide state is
// all it can reach. Whatever waits long on the outside world (writing a large
// picture to a slow terminal) looks at it, so that a break is taken soon.

// True once a break has arrived and not been taken.
bool BreakArrived();
// Raises the flag; says whether it was raised already. Async-signal-safe.
bool RaiseBreakFlag();
void ClearBreakFlag();
