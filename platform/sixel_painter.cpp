/*
 * Turns the changed parts of the palette-indexed screen into sixel images. Resize works out the
 * fit and the table from device rows to screen rows; the next Paint then clears the terminal
 * before it draws. For each changed rectangle Paint moves the cursor and appends one image: first
 * the colour registers, then bands of six device rows. All output is appended to the caller's
 * string.
 */
#include "platform/sixel_painter.h"

#include <algorithm>
#include <array>

#include "platform/terminal_sequences.h"

namespace {

// Sixel colour components run from 0 to 100; adding 127 rounds to the nearest, so 128 gives 50.
int Percent(std::uint32_t component) { return static_cast<int>((component * 100 + 127) / 255); }

// A run of `count` equal sixels: repeated by hand while that is shorter.
void AppendRun(std::string& out, int count, char sixel) {
  // A repeat takes at least three characters, so it first saves something at four.
  if (count > 3) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

void SixelPainter::Resize(const TerminalSize& size) {
  fit_ = FitPixels(size);
  rowOfDevice_ = ScreenRowsOf(fit_.Height);
  shown_.Forget();
  clear_ = true;
}

void SixelPainter::Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) {
  if (clear_) {
    out += ResetAndClear;
    clear_ = false;
  }
  for (const DeviceRect& rect : shown_.Changes(pixels, colours, fit_)) {
    AppendCursorTo(out, fit_.Top + rect.Top / fit_.CellHeight, fit_.Left + rect.Left / fit_.CellWidth);
    AppendImage(pixels, colours, rect, out);
  }
}

void SixelPainter::AppendImage(const std::uint8_t* pixels, const ScreenColours& colours, const DeviceRect& rect,
                               std::string& out) const {
  const int scale = fit_.Scale;
  // The end rounds up to keep a column cut by the edge: at scale 3, Right 8 gives 3.
  const int firstColumn = rect.Left / scale, endColumn = (rect.Right + scale - 1) / scale;
  auto screenRow = [&](int deviceRow) {
    return pixels + static_cast<std::size_t>(rowOfDevice_[static_cast<std::size_t>(deviceRow)]) * ScreenWidth;
  };

  // Pixel aspect 1:1, transparent background, then the size and the colours used.
  out += SixelImage;
  out += "\"1;1;";
  AppendNumber(out, rect.Right - rect.Left);
  out += ';';
  AppendNumber(out, rect.Bottom - rect.Top);
  std::array<int, 256> registerOf;
  registerOf.fill(-1);
  int registers = 0;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    // A repeated screen row brings no new colours.
    if (y > rect.Top && rowOfDevice_[static_cast<std::size_t>(y)] == rowOfDevice_[static_cast<std::size_t>(y - 1)]) {
      continue;
    }
    const std::uint8_t* row = screenRow(y);
    for (int x = firstColumn; x < endColumn; ++x) {
      const std::uint8_t index = row[x];
      if (registerOf[index] >= 0) continue;
      // Registers are numbered by first use, and the bands below refer to these same numbers.
      registerOf[index] = registers;
      out += '#';
      AppendNumber(out, registers++);
      out += ";2;";
      AppendNumber(out, Percent(colours[index] >> 16));
      out += ';';
      AppendNumber(out, Percent((colours[index] >> 8) & 0xFF));
      out += ';';
      AppendNumber(out, Percent(colours[index] & 0xFF));
    }
  }

  // Six device rows a band; in each band one pass per colour present. The
  // band's device rows show one or two screen rows each repeated, so each
  // distinct screen row is looked at once, with the sixel bits it covers.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(endColumn - firstColumn));
  for (int top = rect.Top; top < rect.Bottom; top += 6) {
    const int bandRows = std::min(6, rect.Bottom - top);
    const std::uint8_t* rows[6];
    std::uint8_t masks[6] = {};
    int distinct = 0;
    for (int i = 0; i < bandRows; ++i) {
      const std::uint8_t* row = screenRow(top + i);
      // Equal pointers mean the same screen row. Device rows A A A B B B leave two entries, with
      // masks 7 and 56.
      if (distinct == 0 || rows[distinct - 1] != row) rows[distinct++] = row;
      masks[distinct - 1] |= static_cast<std::uint8_t>(1 << i);
    }
    std::array<bool, 256> present{};
    // Hides the palette parameter: within the band this counts the distinct indices.
    int colours = 0;
    for (int i = 0; i < distinct; ++i) {
      for (int x = firstColumn; x < endColumn; ++x) {
        colours += !present[rows[i][x]];
        present[rows[i][x]] = true;
      }
    }
    // Stops after the last present colour, which keeps index below 256.
    for (int index = 0, pass = 0; pass < colours; ++index) {
      if (!present[static_cast<std::size_t>(index)]) continue;
      // Returns to the band's left edge, so the next colour is laid over the same six rows.
      if (pass++ > 0) out += '$';
      out += '#';
      AppendNumber(out, registerOf[static_cast<std::size_t>(index)]);
      for (int x = firstColumn; x < endColumn; ++x) {
        std::uint8_t sixel = 0;
        for (int i = 0; i < distinct; ++i) sixel |= rows[i][x] == index ? masks[i] : 0;
        bits[static_cast<std::size_t>(x - firstColumn)] = sixel;
      }
      // Runs over device columns; a run of nothing at the end is left out.
      int runLength = 0;
      std::uint8_t runBits = bits[0];
      for (int x = firstColumn; x < endColumn; ++x) {
        const std::uint8_t sixel = bits[static_cast<std::size_t>(x - firstColumn)];
        if (sixel != runBits) {
          // Six bits, 0 to 63, map to the characters '?' to '~'.
          AppendRun(out, runLength, static_cast<char>('?' + runBits));
          runLength = 0;
          runBits = sixel;
        }
        // Clips the column to the rectangle: at scale 3, device columns 4 to 8 take 2 from column
        // 1 and 2 from column 2.
        runLength += std::min(rect.Right, (x + 1) * scale) - std::max(rect.Left, x * scale);
      }
      if (runBits != 0) AppendRun(out, runLength, static_cast<char>('?' + runBits));
    }
    if (top + 6 < rect.Bottom) out += '-';
  }
  out += StringTerminator;
}
