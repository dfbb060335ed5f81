// The window backend under SDL's dummy video driver, which needs no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/chosen_backend.h"
#include "platform/window_backend.h"

#ifdef CHUNKMOVIE_HAVE_WINDOW
#include <SDL.h>

namespace {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { ::unsetenv("SDL_VIDEODRIVER"); }
};

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// The colour at a point of the window, as 0xRRGGBB.
std::uint32_t PixelAt(int x, int y) {
  SDL_Renderer* renderer = SDL_GetRenderer(TheWindow());
  const SDL_Rect point{x, y, 1, 1};
  std::uint32_t pixel = 0;
  SDL_RenderReadPixels(renderer, &point, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  return pixel & 0xFFFFFF;
}

// A display that does not answer leaves SDL with a driver that shows nothing
// and gets no keys: no window then, so the terminal or headless screen takes over.
TEST(WindowWithoutDisplay, DoesNotOpenOnADriverThatShowsNothing) {
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display != nullptr ? display : "";
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("DISPLAY", ":4242", 1);  // no server there
  auto window = MakeWindowBackend();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Open());
  EXPECT_FALSE(window->ShowsPicture());
  if (display != nullptr) {
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

TEST_F(WindowTest, ShowsVideoMemoryThroughTheDacAtFourToThree) {
  auto window = MakeWindowBackend();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Open());
  EXPECT_TRUE(window->ShowsPicture());
  int width = 0, height = 0;
  SDL_GetWindowSize(TheWindow(), &width, &height);
  EXPECT_EQ(width, DefaultWindowWidth);
  EXPECT_EQ(height, DefaultWindowHeight);

  std::vector<std::uint8_t> picture(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) picture[static_cast<std::size_t>(i)] = i % 320 < 160 ? 15 : 1;
  window->Present(picture.data(), DefaultVgaPalette());
  EXPECT_EQ(PixelAt(240, 360), 0xFFFFFFu);  // entry 15, white
  EXPECT_EQ(PixelAt(720, 360), 0x0000AAu);  // entry 1, (0, 0, 42)

  // Wider than 4:3: the picture keeps its shape, with black bars beside it.
  SDL_SetWindowSize(TheWindow(), 1200, 720);
  window->NeedsRedraw();
  window->Present(picture.data(), DefaultVgaPalette());
  EXPECT_EQ(PixelAt(60, 360), 0x000000u);
  EXPECT_EQ(PixelAt(180, 360), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(1140, 360), 0x000000u);

  window->LeaveGraphics();
  EXPECT_FALSE(window->ShowsPicture());
  EXPECT_EQ(TheWindow(), nullptr);
}

TEST_F(WindowTest, AKeyOrClosingTheWindowIsAKeystroke) {
  auto window = MakeWindowBackend();
  window->EnterGraphics();
  ASSERT_TRUE(window->ShowsPicture());
  EXPECT_FALSE(window->KeyAvailable());
  for (const Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_QUIT}}) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
    EXPECT_TRUE(window->KeyAvailable());
    EXPECT_TRUE(window->KeyAvailable());  // the keystroke is not taken
    window->FlushKeyboard();
    EXPECT_FALSE(window->KeyAvailable());
  }
  // A key pressed just before the window closes still waits, until flushed.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  SDL_PushEvent(&key);
  window->LeaveGraphics();
  EXPECT_TRUE(window->KeyAvailable());
  window->FlushKeyboard();
  EXPECT_FALSE(window->KeyAvailable());
}

TEST_F(WindowTest, TheAutomaticChoiceTakesAWindowWhenOneOpens) {
  for (const ScreenChoice choice : {ScreenChoice::Automatic, ScreenChoice::Window}) {
    ChosenBackend backend(choice);
    EXPECT_FALSE(backend.ShowsPicture());
    backend.EnterGraphics();
    EXPECT_TRUE(backend.ShowsPicture());
    EXPECT_FALSE(backend.CoversConsole());
    backend.LeaveGraphics();
    EXPECT_FALSE(backend.ShowsPicture());
  }
}

}  // namespace
#endif
