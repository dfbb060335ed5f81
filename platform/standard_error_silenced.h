#pragma once
// Standard error sent nowhere while one lives, and back as it was after.
// The libraries SDL loads (display and sound libraries) print their own
// complaints there while a window or a sound device is tried; a window or a
// device that does not open is said once, as such, by the one who tried it.

class StandardErrorSilenced {
 public:
  StandardErrorSilenced();
  ~StandardErrorSilenced();
  StandardErrorSilenced(const StandardErrorSilenced&) = delete;
  StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

 private:
  int saved_;  // standard error as it was; -1 when it could not be kept
};
