/*
 * Checks when the emulated adapter hands a picture to its screen and when waiting for a retrace
 * costs time. The screen counts the calls it receives and can be told to hide its picture or ask
 * for a redraw, while the fake clock moves only when something sleeps on it. Each test changes
 * memory, colours or mode, waits for retraces, and then compares the counts and the clock.
 */
#include "platform/emulated_vga.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fake_platform.h"

namespace {

// A screen that counts what the adapter asks of it.
class CountingScreen final : public ScreenBackend {
 public:
  void EnterGraphics() override { ++entered; }
  void LeaveGraphics() override { ++left; }
  void Present(const std::uint8_t* memory, const Dac& dac) override {
    ++presented;
    // The first pixel and the first colour are enough, since the tests of presenting change just
    // those.
    lastPixel = memory[0];
    lastColour = dac[0];
  }
  bool ShowsPicture() const override { return showsPicture; }
  // The request is cleared as it is read, so one resize causes one extra picture and not one at
  // every retrace.
  bool NeedsRedraw() override { return std::exchange(redraw, false); }
  bool KeyAvailable() override { return false; }
  void FlushKeyboard() override {}

  bool showsPicture = true, redraw = false;
  int entered = 0, left = 0, presented = 0;
  std::uint8_t lastPixel = 0;
  Rgb lastColour;
};

class EmulatedVgaTest : public testing::Test {
 protected:
  // The screen and the clock come before the adapter, which is constructed from them.
  CountingScreen screen;
  FakeClock clock;
  BareVga vga{screen, clock};
};

TEST_F(EmulatedVgaTest, GraphicsModeStartsClearWithTheDefaultPalette) {
  // A changed colour and pixel are put in first, so the checks below cannot pass merely because
  // the adapter started out clean.
  vga.SetDacEntry(0, {63, 0, 0});
  vga.VideoMemory()[123] = 7;
  vga.SetVideoMode(GraphicsMode);
  EXPECT_EQ(vga.GetVideoMode(), GraphicsMode);
  EXPECT_TRUE(std::all_of(vga.VideoMemory(), vga.VideoMemory() + ScreenBytes, [](std::uint8_t b) { return b == 0; }));
  struct Entry {
    int Index;
    Rgb Colour;
  };
  // Text colours, the grey ramp, the first hue circle, the black tail.
  for (const Entry& e : {Entry{0, {0, 0, 0}}, Entry{1, {0, 0, 42}}, Entry{6, {42, 21, 0}}, Entry{15, {63, 63, 63}},
                         Entry{16, {0, 0, 0}}, Entry{23, {24, 24, 24}}, Entry{31, {63, 63, 63}}, Entry{32, {0, 0, 63}},
                         Entry{36, {63, 0, 63}}, Entry{40, {63, 0, 0}}, Entry{104, {0, 0, 28}},
                         Entry{247, {11, 12, 16}}, Entry{248, {0, 0, 0}}, Entry{255, {0, 0, 0}}}) {
    EXPECT_EQ(vga.GetDacEntry(static_cast<std::uint8_t>(e.Index)), e.Colour) << "entry " << e.Index;
  }
}

TEST_F(EmulatedVgaTest, DacKeepsSixBits) {
  // Only the low six bits are kept: 69 becomes 5, 255 becomes 63, and 63 stays.
  vga.SetDacEntry(9, {64 + 5, 255, 63});
  EXPECT_EQ(vga.GetDacEntry(9), (Rgb{5, 63, 63}));
}

TEST_F(EmulatedVgaTest, TheScreenIsEnteredAndLeftOncePerChangeOfMode) {
  vga.SetVideoMode(GraphicsMode);
  vga.SetVideoMode(GraphicsMode);
  EXPECT_EQ(screen.entered, 1);
  vga.SetVideoMode(TextMode);
  vga.SetVideoMode(TextMode);
  EXPECT_EQ(screen.left, 1);
  EXPECT_EQ(vga.GetVideoMode(), TextMode);
}

TEST_F(EmulatedVgaTest, APictureIsPresentedAtARetraceOnlyWhenSomethingChanged) {
  vga.SetVideoMode(GraphicsMode);
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 1);  // the cleared screen of the new mode
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 1);
  vga.VideoMemory()[0] = 4;  // a write straight into video memory counts too
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 2);
  EXPECT_EQ(screen.lastPixel, 4);
  vga.SetDacEntry(0, {1, 2, 3});
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 3);
  EXPECT_EQ(screen.lastColour, (Rgb{1, 2, 3}));
  // Writing the same colour again is no change, so the count stays at 3.
  vga.SetDacEntry(0, {1, 2, 3});
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 3);
  screen.redraw = true;  // a resized window
  vga.WaitRetrace();
  EXPECT_EQ(screen.presented, 4);
}

TEST_F(EmulatedVgaTest, RetracesComeAtSeventyHertzWhileAPictureIsShown) {
  vga.SetVideoMode(GraphicsMode);
  // Starting just after retrace 0 makes the first wait end at one period and the seventieth at
  // seventy.
  clock.now = 1;
  for (int i = 0; i < 70; ++i) vga.WaitRetrace();
  EXPECT_EQ(clock.now, 70 * RetracePeriodNs);
  EXPECT_NEAR(70 * RetracePeriodNs / 1e9, 70 / 70.086, 1e-6);
  EXPECT_EQ(vga.RetraceCount(), 70u);
}

TEST_F(EmulatedVgaTest, NothingIsWaitedForWithoutAPicture) {
  screen.showsPicture = false;
  vga.SetVideoMode(GraphicsMode);
  for (int i = 0; i < 5; ++i) vga.WaitRetrace();
  vga.SetVideoMode(TextMode);
  screen.showsPicture = true;
  for (int i = 0; i < 5; ++i) vga.WaitRetrace();  // text mode shows no picture either
  EXPECT_EQ(clock.now, 0);
  // Retraces are counted even when they take no time: five with the picture hidden and five in
  // text mode.
  EXPECT_EQ(vga.RetraceCount(), 10u);
  EXPECT_EQ(screen.presented, 0);
}

// A player waiting unseen for a key would otherwise look for it as fast as
// the processor allows; a program that only draws is not held back.
TEST_F(EmulatedVgaTest, UnseenRetracesKeepTheirPaceOnceKeysAreLookedFor) {
  screen.showsPicture = false;
  vga.SetVideoMode(GraphicsMode);
  for (int i = 0; i < 5; ++i) vga.WaitRetrace();
  EXPECT_EQ(clock.now, 0);
  for (int i = 0; i < 70; ++i) {
    vga.WaitRetrace();
    EXPECT_FALSE(vga.KeyAvailable());
  }
  // The loop waits before it first looks for a key, so its first wait may still be free. That
  // leaves 69 or 70 periods for 70 waits.
  EXPECT_GE(clock.now, 69 * RetracePeriodNs);
  EXPECT_LE(clock.now, 70 * RetracePeriodNs);
}

}  // namespace
