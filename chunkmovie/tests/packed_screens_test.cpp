// Screens held at a bit a pixel come back pixel for pixel, each under its own index.
#include "chunkmovie/export/packed_screens.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(PackedScreens, EachScreenComesBackAsItWasAdded) {
  std::mt19937 random(3);
  std::vector<std::vector<std::uint8_t>> screens;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> screen(ScreenBytes);
    for (std::uint8_t& pixel : screen) pixel = random() % 2 ? 255 : 0;
    screens.push_back(screen);
  }
  // A lone white pixel at each place in a byte tells the bits apart.
  std::vector<std::uint8_t> lone(ScreenBytes, 0);
  for (std::size_t at = 0; at < 8; ++at) lone[at * 9] = 255;
  lone[ScreenBytes - 1] = 255;
  screens.push_back(lone);

  PackedScreens packed;
  packed.Reserve(screens.size());
  for (const auto& screen : screens) packed.Add(screen.data());
  ASSERT_EQ(packed.Count(), screens.size());
  std::vector<std::uint8_t> out(ScreenBytes);
  for (std::size_t i = screens.size(); i-- > 0;) {
    packed.Unpack(i, out.data());
    EXPECT_EQ(out, screens[i]) << "screen " << i;
  }
}

}  // namespace
