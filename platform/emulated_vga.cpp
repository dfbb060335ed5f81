#include "platform/emulated_vga.h"

#include <algorithm>

namespace {

Dac BuildDefaultVgaPalette() {
  Dac dac{};
  // Entries 0..15: the sixteen text colours.
  const Rgb textColours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                               {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::copy(std::begin(textColours), std::end(textColours), dac.begin());
  // Entries 16..31: a grey ramp.
  const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {greys[i], greys[i], greys[i]};
  // Entries 32..247: nine hue circles of 24 steps (three brightnesses, three saturations each).
  const std::uint8_t levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                     {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                     {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int entry = 32;
  for (const auto& v : levels) {
    const std::uint8_t lo = v[0], hi = v[4];
    const Rgb circle[24] = {{lo, lo, hi},   {v[1], lo, hi}, {v[2], lo, hi}, {v[3], lo, hi}, {hi, lo, hi},
                            {hi, lo, v[3]}, {hi, lo, v[2]}, {hi, lo, v[1]}, {hi, lo, lo},   {hi, v[1], lo},
                            {hi, v[2], lo}, {hi, v[3], lo}, {hi, hi, lo},   {v[3], hi, lo}, {v[2], hi, lo},
                            {v[1], hi, lo}, {lo, hi, lo},   {lo, hi, v[1]}, {lo, hi, v[2]}, {lo, hi, v[3]},
                            {lo, hi, hi},   {lo, v[3], hi}, {lo, v[2], hi}, {lo, v[1], hi}};
    for (const Rgb& c : circle) dac[entry++] = c;
  }
  // Entries 248..255 stay black.
  return dac;
}

}  // namespace

const Dac& DefaultVgaPalette() {
  static const Dac palette = BuildDefaultVgaPalette();
  return palette;
}

EmulatedVga::EmulatedVga(ScreenBackend& backend, Clock& clock)
    : backend_(backend), clock_(clock), dac_(DefaultVgaPalette()), videoMemory_(ScreenBytes, 0),
      presentedMemory_(ScreenBytes, 0) {}

std::uint8_t EmulatedVga::GetVideoMode() { return mode_; }

void EmulatedVga::SetVideoMode(std::uint8_t mode) {
  // Setting a mode clears the screen; mode 13h starts with the default palette.
  std::fill(videoMemory_.begin(), videoMemory_.end(), 0);
  dac_ = DefaultVgaPalette();
  const bool wasGraphics = mode_ == GraphicsMode;
  mode_ = mode;
  if (mode == GraphicsMode && !wasGraphics) {
    backend_.EnterGraphics();
  } else if (mode != GraphicsMode && wasGraphics) {
    backend_.LeaveGraphics();
  }
  presentPending_ = mode == GraphicsMode;
}

void EmulatedVga::SetDacEntry(std::uint8_t index, Rgb colour) {
  dac_[index] = {static_cast<std::uint8_t>(colour.Red & 63), static_cast<std::uint8_t>(colour.Green & 63),
                 static_cast<std::uint8_t>(colour.Blue & 63)};
}

Rgb EmulatedVga::GetDacEntry(std::uint8_t index) { return dac_[index]; }

std::uint8_t* EmulatedVga::VideoMemory() { return videoMemory_.data(); }

// Changes are found by comparing with the presented picture at the retrace,
// so bytes written straight into video memory are shown too.
void EmulatedVga::VideoMemoryWritten() {}

void EmulatedVga::WaitRetrace() {
  const bool shown = mode_ == GraphicsMode && backend_.ShowsPicture();
  // Unseen, a program that only draws need not wait for anybody; one that
  // waits for a key between retraces keeps their pace, or it would spin.
  if (shown || (mode_ == GraphicsMode && keysAwaited_)) {
    // Retrace k starts at k periods of the monotonic clock; a call made at or
    // after the start of one returns at the start of the next.
    const std::int64_t now = clock_.NowNanoseconds();
    const std::int64_t next = (now / RetracePeriodNs + 1) * RetracePeriodNs;
    backend_.SleepUntil(clock_, next);
  }
  ++retraceCount_;
  if (shown) PresentIfChanged();
}

void EmulatedVga::PresentIfChanged() {
  const bool redraw = backend_.NeedsRedraw();
  if (!redraw && !presentPending_ && presentedDac_ == dac_ && presentedMemory_ == videoMemory_) return;
  backend_.Present(videoMemory_.data(), dac_);
  presentedMemory_ = videoMemory_;
  presentedDac_ = dac_;
  presentPending_ = false;
}

bool EmulatedVga::KeyAvailable() {
  keysAwaited_ = true;
  return backend_.KeyAvailable();
}

void EmulatedVga::FlushKeyboard() { backend_.FlushKeyboard(); }

KeyPress EmulatedVga::ReadKey() {
  keysAwaited_ = true;
  return backend_.ReadKey();
}
