/*
 * Steers a program by the number of retraces it has waited: breaks and keys fall due once
 * RetraceCount() reaches the value set by the test. Video calls are recorded around those of
 * EmulatedVga, so a test can compare them afterwards.
 */
#include "tests/fake_platform.h"

#include <algorithm>

bool FakePlatform::BreakPending() {
  if (breakWhen && breakWhen()) {
    breakWhen = nullptr;
    breakAtRetrace = 0;  // pending from now until taken
  }
  return breakAtRetrace && RetraceCount() >= *breakAtRetrace;
}

void FakePlatform::VideoMemoryWritten() {
  EmulatedVga::VideoMemoryWritten();
  const std::uint8_t* memory = VideoMemory();
  shown.push_back({RetraceCount(), std::vector<std::uint8_t>(memory, memory + ScreenBytes), CurrentDac()});
}

void FakePlatform::SetVideoMode(std::uint8_t mode) {
  modesSet.push_back(mode);
  EmulatedVga::SetVideoMode(mode);
}

bool FakePlatform::KeyAvailable() {
  if (keyAtRetrace && RetraceCount() >= *keyAtRetrace) screen.keyWaiting = true;
  // Ends a program that would wait for a key forever; the flag then makes ReadKey return End.
  if (RetraceCount() >= retraceLimit) {
    ranOutOfRetraces = true;
    screen.keyWaiting = true;
  }
  return EmulatedVga::KeyAvailable();
}

// The script first; then a key of keyAtRetrace, or the end of the retraces, as one key.
KeyPress FakePlatform::ReadKey() {
  if (!keys.empty() && RetraceCount() >= keys.front().Retrace) {
    const KeyPress key = keys.front().Press;
    keys.erase(keys.begin());
    return key;
  }
  // A default KeyPress means that no key has come yet.
  if (!KeyAvailable()) return {};
  FlushKeyboard();
  return {ranOutOfRetraces ? Key::End : Key::Other};
}
