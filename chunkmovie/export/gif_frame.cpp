/*
 * Turns two pictures into the bytes of one GIF frame. Code narrows the work to the rectangle that
 * changed, and TableFor looks at that rectangle alone, so greys elsewhere in the picture do not
 * cost the frame a table. The pixels become colour indices in opaque_ and transparent_, the LZW
 * coder fills codes_ from them, and the shortest result goes out behind the headers that describe
 * it. The member vectors are scratch space refilled by each call, so the caller must pass the
 * earlier picture every time.
 */
#include "chunkmovie/export/gif_frame.h"

#include <algorithm>
#include <cstring>

namespace {

struct Rectangle {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The smallest rectangle holding every pixel that differs; one pixel when none does.
Rectangle ChangedRectangle(const std::uint8_t* shown, const std::uint8_t* picture, PictureSize size) {
  const std::size_t width = static_cast<std::size_t>(size.Width);
  int top = -1, bottom = -1;
  int left = size.Width, right = -1;
  for (int y = 0; y < size.Height; ++y) {
    const std::uint8_t* was = shown + width * static_cast<std::size_t>(y);
    const std::uint8_t* is = picture + width * static_cast<std::size_t>(y);
    if (std::memcmp(was, is, width) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // The row is known to differ, so this scan and the one from the right both stop at a differing
    // pixel without a bounds check.
    int x = 0;
    while (was[x] == is[x]) ++x;
    left = std::min(left, x);
    x = size.Width - 1;
    while (was[x] == is[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) return {0, 0, 1, 1};
  // Both edges are inclusive: changes in columns 3 to 7 give a width of 7 - 3 + 1 = 5.
  return {left, top, right - left + 1, bottom - top + 1};
}

// Where a frame's colours come from, and the index that leaves a pixel as it was.
struct ColourTable {
  bool Own = false;                 // the frame's own table, else the file's
  int Bits = 2;                     // of 2^Bits entries
  std::vector<std::uint8_t> Greys;  // of the frame's own table, in index order
  std::array<std::uint8_t, 256> IndexOf{};
  std::uint8_t Transparent = GifFileTransparent;
  bool HasTransparent = true;  // a table of every grey has no room for one
};

// The table for the greys of a rectangle.
ColourTable TableFor(const std::uint8_t* picture, std::size_t width, const Rectangle& area) {
  ColourTable table;
  const auto row = [&](int y) {
    return picture + width * static_cast<std::size_t>(area.Top + y) + static_cast<std::size_t>(area.Left);
  };
  bool between = false;  // a grey between black and white
  for (int y = 0; y < area.Height && !between; ++y) {
    unsigned found = 0;
    // The sum wraps in a byte, so white (255) becomes 0 and black (0) becomes 1, while every other
    // grey gives 2 or more and sets the flag.
    for (int x = 0; x < area.Width; ++x) found |= static_cast<unsigned>(static_cast<std::uint8_t>(row(y)[x] + 1) > 1);
    between = found != 0;
  }
  if (!between) {
    table.IndexOf[255] = 1;
    return table;
  }
  // The scan above stops at the first row with a grey, so the whole rectangle is read again to
  // collect its levels.
  std::array<bool, 256> used{};
  for (int y = 0; y < area.Height; ++y) {
    for (int x = 0; x < area.Width; ++x) used[row(y)[x]] = true;
  }
  table.Own = true;
  for (unsigned grey = 0; grey < 256; ++grey) {
    if (!used[grey]) continue;
    table.IndexOf[grey] = static_cast<std::uint8_t>(table.Greys.size());
    table.Greys.push_back(static_cast<std::uint8_t>(grey));
  }
  // With all 256 greys used the index below wraps to 0, a real colour, so Code must check this
  // flag before using it. Otherwise the transparent index is the first one after the greys.
  table.HasTransparent = table.Greys.size() < 256;
  table.Transparent = static_cast<std::uint8_t>(table.Greys.size() & 0xFF);
  const std::size_t entries = table.Greys.size() + (table.HasTransparent ? 1 : 0);
  // Table sizes are powers of two: 5 greys and the transparent entry make 6, so Bits becomes 3 and
  // the table has 8 entries.
  table.Bits = 1;
  while ((std::size_t{1} << table.Bits) < entries) ++table.Bits;
  return table;
}

// GIF stores its 16-bit numbers low byte first: 320 (0x140) goes out as 40 01. Bits above the
// sixteenth are lost.
void PutShort(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

void GifFrameCoder::Code(const std::uint8_t* shown, const std::uint8_t* picture, std::uint16_t delay,
                         std::vector<std::uint8_t>& out) {
  const std::size_t width = static_cast<std::size_t>(size_.Width);
  const Rectangle area =
      shown != nullptr ? ChangedRectangle(shown, picture, size_) : Rectangle{0, 0, size_.Width, size_.Height};
  const ColourTable table = TableFor(picture, width, area);
  const bool tryTransparent = shown != nullptr && table.HasTransparent;

  // The rectangle's indices, each way.
  const std::size_t pixels = static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height);
  opaque_.resize(pixels);
  // Left empty when there is no picture below to show through or no index to spare.
  transparent_.resize(tryTransparent ? pixels : 0);
  for (int y = 0; y < area.Height; ++y) {
    const std::size_t from = width * static_cast<std::size_t>(area.Top + y) + static_cast<std::size_t>(area.Left);
    const std::uint8_t* is = picture + from;
    std::uint8_t* opaque = opaque_.data() + static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(y);
    if (table.Own) {
      for (int x = 0; x < area.Width; ++x) opaque[x] = table.IndexOf[is[x]];
    } else {
      // This table is chosen only when each pixel is 0 or 255, so the lowest bit is already the
      // index.
      for (int x = 0; x < area.Width; ++x) opaque[x] = is[x] & 1;  // black 0, white 1
    }
    if (!tryTransparent) continue;
    const std::uint8_t* was = shown + from;
    std::uint8_t* transparent =
        transparent_.data() + static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(y);
    // Only unchanged pixels differ between the two index arrays; a changed pixel must keep its
    // colour in both.
    for (int x = 0; x < area.Width; ++x) transparent[x] = is[x] == was[x] ? table.Transparent : opaque[x];
  }
  // GIF allows no minimum code size below 2, even for a table of two entries.
  const int minimumCodeSize = std::max(2, table.Bits);
  // The LZW coder appends, so codes left from the frame before would otherwise end up in this one.
  for (std::vector<std::uint8_t>& codes : codes_) codes.clear();
  std::size_t kept = 0;  // the shortest of the codings: opaque, transparent, mixed
  if (tryTransparent) {
    lzw_.CodeThreeWays(opaque_.data(), transparent_.data(), pixels, minimumCodeSize, codes_);
    // The strict comparison leaves a tie with the earlier way, so opaque wins when nothing is
    // gained by transparency.
    for (std::size_t way = 1; way < 3; ++way) {
      if (codes_[way].size() < codes_[kept].size()) kept = way;
    }
  } else {
    lzw_.Code(opaque_.data(), pixels, minimumCodeSize, codes_[0]);
  }
  const bool useTransparent = kept != 0;
  const std::vector<std::uint8_t>& codes = codes_[kept];

  const std::uint8_t disposal = 1 << 2;  // left in place
  out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(disposal | (useTransparent ? 1 : 0))});
  PutShort(out, delay);
  out.push_back(useTransparent ? table.Transparent : 0);
  out.push_back(0);

  out.push_back(0x2C);
  PutShort(out, static_cast<unsigned>(area.Left));
  PutShort(out, static_cast<unsigned>(area.Top));
  PutShort(out, static_cast<unsigned>(area.Width));
  PutShort(out, static_cast<unsigned>(area.Height));
  // The size field holds Bits - 1, so a table of 8 entries gives 0x82.
  out.push_back(table.Own ? static_cast<std::uint8_t>(0x80 | (table.Bits - 1)) : 0);
  if (table.Own) {
    // A decoder reads exactly 2^Bits entries, so the places after the greys, the transparent one
    // among them, are filled with black.
    for (std::size_t entry = 0; entry < (std::size_t{1} << table.Bits); ++entry) {
      const std::uint8_t grey = entry < table.Greys.size() ? table.Greys[entry] : 0;
      out.insert(out.end(), {grey, grey, grey});
    }
  }
  out.push_back(static_cast<std::uint8_t>(minimumCodeSize));
  // 600 bytes of codes go out as blocks of 255, 255 and 90. No block here is empty, since a length
  // of 0 marks the end.
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, codes.size() - at);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
               codes.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out.push_back(0);
}
