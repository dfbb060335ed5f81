#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/look/chunk_renderer.h"
#include "platform/braille_painter.h"
#include "platform/emulated_vga.h"
#include "platform/half_block_painter.h"
#include "platform/kitty_painter.h"
#include "platform/pixel_fit.h"
#include "platform/sixel_painter.h"
#include "tests/test_terminal.h"

namespace {

constexpr std::uint8_t White = 255;

// The player's colours: black is entry 0, white entry 255.
ScreenColours PlayerColours() {
  Dac dac = DefaultVgaPalette();
  dac[White] = {63, 63, 63};
  return ColoursOf(dac);
}

// Sixteen greys at 0..15, as the unpacker shows its frames, and entry 255.
ScreenColours GreyColours() {
  Dac dac = DefaultVgaPalette();
  for (std::uint8_t i = 0; i < 16; ++i)
    dac[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 4)};
  dac[White] = {63, 63, 63};
  return ColoursOf(dac);
}

// Draws a 4x4 chunk of another colour at chunk (column, row).
void FlipChunk(std::vector<std::uint8_t>& screen, int column, int row) {
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t& pixel = screen[static_cast<std::size_t>((row * 4 + y) * ScreenWidth + column * 4 + x)];
      pixel = pixel == 0 ? White : 0;
    }
  }
}

std::uint32_t Percents(std::uint32_t rgb) {
  auto percent = [](std::uint32_t c) { return (c * 100 + 127) / 255; };
  return percent(rgb >> 16) << 16 | percent((rgb >> 8) & 0xFF) << 8 | percent(rgb & 0xFF);
}

// --- Braille cells ---

struct BrailleCase {
  int Columns, Rows;
  BrailleLayout Expected;
};

class BrailleFit : public testing::TestWithParam<BrailleCase> {};

TEST_P(BrailleFit, TakesTheLargestWholeFraction) {
  const BrailleCase& c = GetParam();
  EXPECT_EQ(FitBraille(c.Columns, c.Rows), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(TerminalSizes, BrailleFit,
                         testing::Values(BrailleCase{160, 50, {1, 160, 50, 0, 0}},   // one dot a pixel
                                         BrailleCase{200, 60, {1, 160, 50, 20, 5}},  // centred
                                         BrailleCase{159, 50, {2, 80, 25, 39, 12}},
                                         BrailleCase{80, 25, {2, 80, 25, 0, 0}},
                                         BrailleCase{80, 24, {3, 54, 17, 13, 3}},  // 107 x 67 dots
                                         BrailleCase{1, 1, {160, 1, 1, 0, 0}}));

TEST(BraillePainter, ShowsEveryPixelOfTheScreenIn160By50Cells) {
  const ScreenColours colours = PlayerColours();
  BraillePainter painter;
  painter.Resize({160, 50});
  TestTerminal terminal(160, 50);
  std::vector<std::uint8_t> screen = RandomScreen(1);
  std::string out;
  painter.Paint(screen.data(), colours, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.NotUnderstood(), 0);
  EXPECT_EQ(WrongBrailleDots(terminal, 160, 50, screen, colours), 0);

  // One chunk changes: a few cells are written, and the picture is exact again.
  const std::size_t whole = out.size();
  FlipChunk(screen, 40, 20);
  out.clear();
  painter.Paint(screen.data(), colours, out);
  EXPECT_LT(out.size() * 100, whole);
  terminal.Feed(out);
  EXPECT_EQ(WrongBrailleDots(terminal, 160, 50, screen, colours), 0);
  out.clear();
  painter.Paint(screen.data(), colours, out);
  EXPECT_EQ(out, "");

  // Back to a blank screen: every cell that showed anything is cleared.
  const std::vector<std::uint8_t> blank(ScreenBytes, 0);
  out.clear();
  painter.Paint(blank.data(), colours, out);
  terminal.Feed(out);
  EXPECT_EQ(WrongBrailleDots(terminal, 160, 50, blank, colours), 0);
  out.clear();
  painter.Paint(screen.data(), colours, out);
  terminal.Feed(out);
  EXPECT_EQ(WrongBrailleDots(terminal, 160, 50, screen, colours), 0);

  // The same pixels in other colours: every cell is written again.
  ScreenColours other = colours;
  other[White] = 0x808080;
  out.clear();
  painter.Paint(screen.data(), other, out);
  terminal.Feed(out);
  EXPECT_EQ(WrongBrailleDots(terminal, 160, 50, screen, other), 0);
}

TEST(BraillePainter, AtHalfSizeShowsBlocksOfFourPixelsExactly) {
  const ScreenColours colours = PlayerColours();
  BraillePainter painter;
  painter.Resize({100, 30});
  TestTerminal terminal(100, 30);
  const std::vector<std::uint8_t> screen = RandomScreen(2, 2);
  std::string out;
  painter.Paint(screen.data(), colours, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.NotUnderstood(), 0);
  EXPECT_EQ(WrongBrailleDots(terminal, 100, 30, screen, colours), 0);
}

// Where a dot stands for mixed pixels, the share of bright dots follows the
// share of bright pixels: a screen a quarter white shows about a quarter.
TEST(BraillePainter, AtAFractionKeepsTheBrightness) {
  const ScreenColours colours = PlayerColours();
  for (const int whiteOfFour : {1, 2, 3}) {
    std::vector<std::uint8_t> screen(ScreenBytes);
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<int>(i % 4) < whiteOfFour ? White : 0;
    BraillePainter painter;
    painter.Resize({80, 25});  // a half: every dot two pixels of a row and two of the next
    TestTerminal terminal(80, 25);
    std::string out;
    painter.Paint(screen.data(), colours, out);
    terminal.Feed(out);
    int white = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        for (int dot = 0; dot < 8; ++dot)
          white += BrailleDotColour(terminal.At(row, column), dot % 2, dot / 2) == 0xFFFFFF;
      }
    }
    EXPECT_NEAR(white / (80.0 * 25 * 8), whiteOfFour / 4.0, 0.07) << whiteOfFour << " of four white";
  }
}

// --- Half blocks ---

TEST(HalfBlockPainter, ShowsEachPartOfTheScreenInItsColour) {
  const ScreenColours colours = GreyColours();
  std::vector<std::uint8_t> screen(ScreenBytes);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x)
      screen[static_cast<std::size_t>(y * ScreenWidth + x)] =
          static_cast<std::uint8_t>((y >= 100) * 2 + (x >= 160) + 4);
  }
  HalfBlockPainter painter;
  painter.Resize({80, 24});
  TestTerminal terminal(80, 24);
  std::string out;
  painter.Paint(screen.data(), colours, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.NotUnderstood(), 0);
  const TerminalLayout layout = FitPicture(80, 24);
  auto top = [&](int row, int column) {
    const TestTerminal::Cell& cell = terminal.At(layout.Top + row, layout.Left + column);
    return cell.Glyph == U' ' ? cell.Paper : cell.Ink;
  };
  EXPECT_EQ(top(2, 2), colours[4]);
  EXPECT_EQ(top(2, layout.Width - 3), colours[5]);
  EXPECT_EQ(top(layout.Height - 3, 2), colours[6]);
  EXPECT_EQ(terminal.At(layout.Top + layout.Height - 3, layout.Left + layout.Width - 3).Paper, colours[7]);
}

// A flat level, drawn in either chunk type's patterns, shows as one grey
// over the whole picture at every size, also where a cell is 5 pixels wide
// against patterns of 4 (80x24).
TEST(HalfBlockPainter, AFlatLevelIsOneGrey) {
  const ScreenColours colours = GreyColours();
  for (const ChunkPatterns* patterns : {&DitherChunks, &PixelChunks}) {
    for (std::uint8_t level = 0; level < 16; ++level) {
      std::vector<std::uint8_t> screen(ScreenBytes);
      const std::vector<std::uint8_t> frame(ScreenChunkColumns * ScreenChunkRows, level);
      DrawFrame(ChunkCanvas{ScreenChunkColumns, ScreenChunkRows, patterns, screen.data()}, frame.data());
      for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{100, 40}, TerminalSize{150, 49}}) {
        HalfBlockPainter painter;
        painter.Resize(size);
        TestTerminal terminal(size.Columns, size.Rows);
        std::string out;
        painter.Paint(screen.data(), colours, out);
        terminal.Feed(out);
        const TerminalLayout layout = FitPicture(size.Columns, size.Rows);
        std::set<std::uint32_t> greys;
        for (int row = 0; row < layout.Height; ++row) {
          for (int column = 0; column < layout.Width; ++column) {
            const TestTerminal::Cell& cell = terminal.At(layout.Top + row, layout.Left + column);
            greys.insert(cell.Paper);
            if (cell.Glyph != U' ') greys.insert(cell.Ink);
          }
        }
        EXPECT_EQ(greys.size(), 1u) << "level " << int{level} << " at " << size.Columns << "x" << size.Rows;
      }
    }
  }
}

// --- Pixels ---

struct PixelCase {
  TerminalSize Size;
  PixelFit Expected;
};

class PixelFitting : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelFitting, EnlargesByWholePixelsToFourToThree) {
  const PixelCase& c = GetParam();
  EXPECT_EQ(FitPixels(c.Size), c.Expected);
  if (c.Expected.Scale > 0) {
    EXPECT_EQ(c.Expected.Width * 3, c.Expected.Height * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TerminalSizes, PixelFitting,
    testing::Values(PixelCase{{80, 24, 8, 16}, {1, 320, 240, 20, 4, 8, 16}},      // rows limit: 23 rows of 16
                    PixelCase{{100, 40, 10, 20}, {3, 960, 720, 2, 1, 10, 20}},    // columns and rows
                    PixelCase{{200, 60, 10, 20}, {4, 1280, 960, 36, 5, 10, 20}},  // rows limit
                    PixelCase{{160, 50, 6, 13}, {2, 640, 480, 26, 6, 6, 13}},     // cells of a bitmap font
                    PixelCase{{30, 10, 8, 16}, {}},                               // too small
                    // 1284x975 pixels of 6x13 cells, and the largest image the terminal draws.
                    PixelCase{{214, 75, 6, 13}, {4, 1280, 960, 0, 0, 6, 13}},
                    PixelCase{{214, 75, 6, 13, 1000, 1000}, {3, 960, 720, 27, 9, 6, 13}},
                    PixelCase{{214, 75, 6, 13, 1280, 960}, {4, 1280, 960, 0, 0, 6, 13}},
                    PixelCase{{214, 75, 6, 13, 1279, 2000}, {3, 960, 720, 27, 9, 6, 13}},
                    PixelCase{{214, 75, 6, 13, 2000, 959}, {3, 960, 720, 27, 9, 6, 13}},
                    PixelCase{{100, 40, 10, 20, 319, 1000}, {}},  // not even the screen's own size
                    PixelCase{{160, 50, 0, 0}, {}}));             // cell size unknown

// Every device pixel of the picture against the screen pixel it shows. Across,
// each screen pixel takes Scale device pixels. Down, each screen row must take
// a run of whole device rows, 6 for every 5 on average and never more than one
// row away from that, in order from the top: the runs are found by walking
// down the picture, so the screens compared must have no two rows alike.
template <typename Read>
int WrongDevicePixels(const PixelFit& fit, const std::vector<std::uint8_t>& screen, const ScreenColours& colours,
                      Read read) {
  auto rowShows = [&](int y, int screenRow) {
    for (int x = 0; x < fit.Width; ++x) {
      if (read(x, y) != colours[screen[static_cast<std::size_t>(screenRow * ScreenWidth + x / fit.Scale)]])
        return false;
    }
    return true;
  };
  const int shortest = fit.Height / ScreenHeight, longest = (fit.Height + ScreenHeight - 1) / ScreenHeight;
  int wrong = 0, screenRow = 0, run = 0;
  for (int y = 0; y < fit.Height; ++y) {
    if (run >= longest || (run >= shortest && !rowShows(y, screenRow))) {
      ++screenRow;
      run = 0;
    }
    if (screenRow >= ScreenHeight || !rowShows(y, screenRow)) ++wrong;
    ++run;
  }
  return wrong + (screenRow != ScreenHeight - 1);
}

constexpr TerminalSize GraphicsTerminal{100, 40, 10, 20};

struct PixelScreenCase {
  const char* Name;
  std::vector<std::uint8_t> Screen;
  ScreenColours Colours;
};

std::vector<PixelScreenCase> PixelScreens() {
  return {{"BlackAndWhite", RandomScreen(3), PlayerColours()}, {"SixteenGreys", RandomScreen(4, 1, 16), GreyColours()}};
}

class GraphicsProtocol : public testing::TestWithParam<PixelScreenCase> {
 protected:
  // Sizes `painter` for the terminal and feeds it the painter's first picture
  // of `screen`; returns what the painter wrote.
  std::string PaintFirst(TerminalPainter& painter, const std::vector<std::uint8_t>& screen) {
    painter.Resize(GraphicsTerminal);
    std::string out;
    painter.Paint(screen.data(), GetParam().Colours, out);
    terminal.Feed(out);
    return out;
  }

  TestTerminal terminal{GraphicsTerminal.Columns, GraphicsTerminal.Rows, 10, 20};
};

TEST_P(GraphicsProtocol, SixelShowsEveryPixelAndRedrawsOnlyChangedCells) {
  const PixelScreenCase& c = GetParam();
  ScreenColours percents;
  for (std::size_t i = 0; i < percents.size(); ++i) percents[i] = Percents(c.Colours[i]);
  SixelPainter painter;
  std::vector<std::uint8_t> screen = c.Screen;
  std::string out = PaintFirst(painter, screen);
  const PixelFit fit = painter.Fit();
  EXPECT_EQ(terminal.NotUnderstood(), 0);
  auto read = [&](int x, int y) { return terminal.SixelPixel(fit.Left * 10 + x, fit.Top * 20 + y); };
  EXPECT_EQ(WrongDevicePixels(fit, screen, percents, read), 0);
  EXPECT_EQ(terminal.SixelPixel(fit.Left * 10 - 1, fit.Top * 20), 0xFF000000u);  // nothing beside the picture

  const std::size_t whole = out.size();
  FlipChunk(screen, 10, 10);
  FlipChunk(screen, 70, 45);
  out.clear();
  painter.Paint(screen.data(), c.Colours, out);
  terminal.Feed(out);
  EXPECT_EQ(terminal.SixelImages(), 3);  // the whole picture, then one image for each change
  EXPECT_LT(out.size() * 20, whole);
  EXPECT_EQ(WrongDevicePixels(fit, screen, percents, read), 0);
  EXPECT_EQ(terminal.NotUnderstood(), 0);
}

TEST_P(GraphicsProtocol, GraphicsImageShowsEveryPixelAndOnlyChangesAreSent) {
  const PixelScreenCase& c = GetParam();
  KittyPainter painter;
  std::vector<std::uint8_t> screen = c.Screen;
  std::string out = PaintFirst(painter, screen);
  const PixelFit fit = painter.Fit();
  EXPECT_EQ(terminal.NotUnderstood(), 0);
  const TestTerminal::Image* image = terminal.GraphicsImage(KittyImageId);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, fit.Width);
  EXPECT_EQ(image->Height, fit.Height);
  EXPECT_EQ(image->Row, fit.Top);
  EXPECT_EQ(image->Column, fit.Left);
  auto read = [&](int x, int y) { return image->Rgb[static_cast<std::size_t>(y * image->Width + x)]; };
  EXPECT_EQ(WrongDevicePixels(fit, screen, c.Colours, read), 0);

  const std::size_t whole = out.size();
  const int commands = terminal.GraphicsCommands();
  FlipChunk(screen, 10, 10);
  FlipChunk(screen, 70, 45);
  out.clear();
  painter.Paint(screen.data(), c.Colours, out);
  terminal.Feed(out);
  // One rectangle for each change, then the image placed again where it is.
  EXPECT_EQ(terminal.GraphicsCommands(), commands + 3);
  EXPECT_EQ(terminal.Placements(), 1);
  EXPECT_EQ(image->Row, fit.Top);
  EXPECT_EQ(image->Column, fit.Left);
  EXPECT_LT(out.size() * 10, whole);
  EXPECT_EQ(WrongDevicePixels(fit, screen, c.Colours, read), 0);
  EXPECT_EQ(terminal.NotUnderstood(), 0);

  out.clear();
  painter.Paint(screen.data(), c.Colours, out);
  EXPECT_EQ(out, "");
  terminal.Feed(painter.Farewell());
  EXPECT_EQ(terminal.GraphicsImage(KittyImageId), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, GraphicsProtocol, testing::ValuesIn(PixelScreens()),
                         [](const testing::TestParamInfo<PixelScreenCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
