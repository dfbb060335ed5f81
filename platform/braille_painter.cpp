/*
 * Draws a screen of palette indices as braille characters, each cell showing 2 by 4 dots in two
 * colours. Resize fits the screen to the terminal and builds the tables that Paint depends on, so
 * it must run first and again whenever the size changes. Paint works out the palette's
 * brightnesses, lets one of two painters fill the next cells, and appends the changes to the
 * output. At full size unchanged cells are skipped by comparing with a copy of the last screen; at
 * a fraction every cell is computed again.
 */
#include "platform/braille_painter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int DotsAcross = 2, DotsDown = 4;

// The bits follow Unicode's braille block: bits 0 to 2 run down the left column, 3 to 5 down the
// right, and the bottom row has 6 and 7.
constexpr std::uint8_t DotBits[DotsDown][DotsAcross] = {
    {0x01, 0x08},
    {0x02, 0x10},
    {0x04, 0x20},
    {0x40, 0x80},
};

// Ordered dither thresholds over a cell's dots: a dot is bright when its
// brightness, from 0 at the darkest pixel to 1 at the brightest, exceeds
// (2 * entry + 1) / 16.
constexpr int Dither[DotsDown][DotsAcross] = {
    {0, 4},
    {6, 2},
    {1, 5},
    {7, 3},
};

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The weights add up to 1000, so a 0xRRGGBB colour gives 0 to 255 in whole numbers.
int Brightness(std::uint32_t rgb) {
  return static_cast<int>((299 * (rgb >> 16) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
}

// True when the 2x4 pixels of a cell are the same in both screens.
bool SameBlock(const std::uint8_t* a, const std::uint8_t* b) {
  // Both pointers lead into full screens, so the block's next row lies ScreenWidth bytes further
  // on.
  for (int dy = 0; dy < DotsDown; ++dy) {
    if (a[dy * ScreenWidth] != b[dy * ScreenWidth] || a[dy * ScreenWidth + 1] != b[dy * ScreenWidth + 1]) return false;
  }
  return true;
}

// How many dots a braille character has (std::popcount would be a library call here).
constexpr auto DotCount = [] {
  std::array<std::uint8_t, 256> counts{};
  // Half of i is already counted when i is reached: counts[6] is 0 + counts[3] = 2.
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] = static_cast<std::uint8_t>((i & 1) + counts[i / 2]);
  return counts;
}();

// A cell whose bright dots are decided, among the dots it has: the rarer of
// its two colours is drawn in dots, so the paper fills most of the cell.
TextCell CellOf(std::uint8_t brightDots, std::uint8_t dotsThere, std::uint32_t dark, std::uint32_t bright) {
  // With 8 dots there and 5 bright, 10 > 8 and the 3 dark ones are drawn on bright paper. A tie of
  // 4 draws the bright ones.
  const bool darkDots = 2 * DotCount[brightDots] > DotCount[dotsThere];
  const std::uint8_t dots = darkDots ? static_cast<std::uint8_t>(dotsThere & ~brightDots) : brightDots;
  // No dots remain when all are bright or none is, and the cell is then a plain space on that one
  // colour.
  if (dots == 0) return {U' ', 0, darkDots ? bright : dark};
  return {static_cast<char32_t>(0x2800 + dots), darkDots ? dark : bright, darkDots ? bright : dark};
}

}  // namespace

std::uint8_t BrailleDotBit(int column, int row) { return DotBits[row][column]; }

BrailleLayout FitBraille(int columns, int rows) {
  BrailleLayout layout;
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  // Takes the smallest n that fits. A screen of 320 by 200 in 80 columns and 24 rows would need
  // 160 by 50 cells at 1, 80 by 25 at 2, and 54 by 17 at 3, which fits. The loop ends because a
  // large enough n needs a single cell, and the terminal counts as at least one by one.
  for (int n = 1;; ++n) {
    layout.Fraction = n;
    layout.Width = CeilDiv(CeilDiv(ScreenWidth, n), DotsAcross);
    layout.Height = CeilDiv(CeilDiv(ScreenHeight, n), DotsDown);
    if (layout.Width <= columns && layout.Height <= rows) break;
  }
  layout.Left = (columns - layout.Width) / 2;
  layout.Top = (rows - layout.Height) / 2;
  return layout;
}

void BraillePainter::Resize(const TerminalSize& size) {
  layout_ = FitBraille(size.Columns, size.Rows);
  cells_.Reset(layout_.Width, layout_.Height, layout_.Left, layout_.Top);
  const int n = layout_.Fraction;
  // This rounds up to whole cells, so the last dot column may have no pixels at all; its count in
  // dotCounts_ stays 0.
  const int dotsAcross = layout_.Width * DotsAcross;
  dotOfColumn_.resize(ScreenWidth);
  for (int x = 0; x < ScreenWidth; ++x) dotOfColumn_[static_cast<std::size_t>(x)] = x / n;
  dotSums_.assign(static_cast<std::size_t>(dotsAcross * DotsDown), 0);
  // How many pixels each dot of a cell row covers, for a full cell row.
  dotCounts_.assign(static_cast<std::size_t>(dotsAcross), 0);
  // Every pixel column adds the n rows of a full dot. At n = 3 a width of 320 leaves the last dot
  // two columns, so 6 pixels instead of 9.
  for (int x = 0; x < ScreenWidth; ++x) dotCounts_[static_cast<std::size_t>(x / n)] += n;
  extremes_.resize(static_cast<std::size_t>(layout_.Width));
  // The cells were laid out anew, so the next paint must fill them all even if the pixels are the
  // same.
  shownKnown_ = false;
}

void BraillePainter::Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) {
  int brightness[256];
  for (std::size_t i = 0; i < 256; ++i) brightness[i] = Brightness(colours[i]);
  if (layout_.Fraction == 1) {
    PaintEveryPixel(pixels, colours, brightness);
  } else {
    PaintFraction(pixels, colours, brightness);
  }
  cells_.AppendChanges(out);
}

// One dot a pixel: the same rules as at a fraction, each dot's block one
// pixel. Cells whose pixels did not change keep what they show.
void BraillePainter::PaintEveryPixel(const std::uint8_t* pixels, const ScreenColours& colours, const int* brightness) {
  // The skips below leave cells untouched, so they rely on Next() still holding what was painted
  // last.
  std::vector<TextCell>& cells = cells_.Next();
  // Equal indices mean an equal picture only while the palette is the same too.
  const bool sameColours = shownKnown_ && colours == shownColours_;
  shown_.resize(ScreenBytes);
  constexpr std::size_t CellRowBytes = DotsDown * ScreenWidth;
  for (int cellRow = 0; cellRow < layout_.Height; ++cellRow) {
    const std::uint8_t* rows = pixels + static_cast<std::size_t>(cellRow) * CellRowBytes;
    std::uint8_t* shownRows = &shown_[static_cast<std::size_t>(cellRow) * CellRowBytes];
    if (sameColours && std::memcmp(rows, shownRows, CellRowBytes) == 0) continue;
    for (int cellColumn = 0; cellColumn < layout_.Width; ++cellColumn) {
      // The full block is read without a check for the screen's edge, so this path needs an even
      // ScreenWidth and a ScreenHeight that is a multiple of four.
      const std::uint8_t* block = rows + cellColumn * DotsAcross;
      if (sameColours && SameBlock(block, shownRows + cellColumn * DotsAcross)) continue;
      std::uint8_t dark = block[0], bright = block[0];
      for (int dy = 0; dy < DotsDown; ++dy) {
        for (int dx = 0; dx < DotsAcross; ++dx) {
          const std::uint8_t index = block[dy * ScreenWidth + dx];
          if (brightness[index] < brightness[dark]) dark = index;
          if (brightness[index] > brightness[bright]) bright = index;
        }
      }
      TextCell& cell = cells[static_cast<std::size_t>(cellRow * layout_.Width + cellColumn)];
      const int range = brightness[bright] - brightness[dark];
      // Different indices may be equally bright; the block's first pixel then gives the colour for
      // the whole cell.
      if (range == 0) {
        cell = {U' ', 0, colours[dark]};
        continue;
      }
      std::uint8_t brightDots = 0;
      for (int dy = 0; dy < DotsDown; ++dy) {
        for (int dx = 0; dx < DotsAcross; ++dx) {
          const int above = brightness[block[dy * ScreenWidth + dx]] - brightness[dark];
          // Multiplied out to stay in whole numbers: with a range of 100 and entry 4 a dot needs
          // 16 * above > 900, so 57 is bright and 56 is not. The darkest pixel never passes and
          // the brightest always does.
          if (above * 16 > (2 * Dither[dy][dx] + 1) * range) brightDots |= DotBits[dy][dx];
        }
      }
      cell = CellOf(brightDots, 0xFF, colours[dark], colours[bright]);
    }
    // Copied only after the row's cells are done, since SameBlock compares against the old pixels
    // until then.
    std::memcpy(shownRows, rows, CellRowBytes);
  }
  shownColours_ = colours;
  shownKnown_ = true;
}

void BraillePainter::PaintFraction(const std::uint8_t* pixels, const ScreenColours& colours, const int* brightness) {
  const int n = layout_.Fraction;
  const std::size_t dotsAcross = static_cast<std::size_t>(layout_.Width) * DotsAcross;
  std::vector<TextCell>& cells = cells_.Next();

  for (int cellRow = 0; cellRow < layout_.Height; ++cellRow) {
    std::fill(dotSums_.begin(), dotSums_.end(), 0);
    // -1 means no pixel seen yet. The layout's rounding gives every cell at least one pixel, so
    // both are real indices when the cells are made.
    for (Extremes& extremes : extremes_) extremes = {-1, -1};
    const int firstRow = cellRow * DotsDown * n;
    // The last cell row may reach past the bottom of the screen, so it stops at the last pixel
    // row.
    const int endRow = std::min(firstRow + DotsDown * n, ScreenHeight);
    for (int y = firstRow; y < endRow; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * ScreenWidth;
      int* sums = &dotSums_[static_cast<std::size_t>((y - firstRow) / n) * dotsAcross];
      for (int x = 0; x < ScreenWidth; ++x) {
        const std::uint8_t index = row[x];
        const int dot = dotOfColumn_[static_cast<std::size_t>(x)];
        sums[dot] += brightness[index];
        Extremes& extremes = extremes_[static_cast<std::size_t>(dot / DotsAcross)];
        if (extremes.Darkest < 0 || brightness[index] < brightness[extremes.Darkest]) extremes.Darkest = index;
        if (extremes.Brightest < 0 || brightness[index] > brightness[extremes.Brightest]) extremes.Brightest = index;
      }
    }
    const int rowsCovered = endRow - firstRow;
    for (int cellColumn = 0; cellColumn < layout_.Width; ++cellColumn) {
      const Extremes extremes = extremes_[static_cast<std::size_t>(cellColumn)];
      TextCell& cell = cells[static_cast<std::size_t>(cellRow * layout_.Width + cellColumn)];
      const int dark = brightness[extremes.Darkest], bright = brightness[extremes.Brightest];
      if (dark == bright) {
        cell = {U' ', 0, colours[extremes.Darkest]};
        continue;
      }
      std::uint8_t brightDots = 0, dotsThere = 0;
      for (int dy = 0; dy < DotsDown; ++dy) {
        // Pixel rows that this dot row really covers: at n = 3 with 8 rows left, the four dot rows
        // get 3, 3, 2 and 0.
        const int height = std::clamp(rowsCovered - dy * n, 0, n);
        if (height == 0) break;
        for (int dx = 0; dx < DotsAcross; ++dx) {
          const std::size_t dot = static_cast<std::size_t>(cellColumn * DotsAcross + dx);
          // dotCounts_ / n is the dot's width in pixels, so this is its pixel count even where the
          // right or bottom edge cuts it short.
          const int count = dotCounts_[dot] / n * height;
          if (count == 0) continue;
          dotsThere |= DotBits[dy][dx];
          // The sum of how far the dot's pixels lie above the cell's darkest; scaling the
          // threshold by count as well compares averages without dividing.
          const int above = dotSums_[static_cast<std::size_t>(dy) * dotsAcross + dot] - dark * count;
          if (above * 16 > (2 * Dither[dy][dx] + 1) * (bright - dark) * count) brightDots |= DotBits[dy][dx];
        }
      }
      // Dots beyond the edge are left out of dotsThere, so they are neither drawn nor counted when
      // the rarer colour is chosen.
      cell = CellOf(brightDots, dotsThere, colours[extremes.Darkest], colours[extremes.Brightest]);
    }
  }
}
