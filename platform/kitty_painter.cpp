/*
 * Resize fixes the layout and marks the picture for a whole redraw; each Paint then asks the
 * record of shown pixels what differs and appends terminal commands to the caller's string,
 * writing nothing itself. Both the whole picture and the changed rectangles go through the same
 * steps: screen pixels are enlarged to palette indices, packed as PNG, turned into base64 and cut
 * into commands. Resize has to come before the first Paint, which reads the fit and the row table
 * it fills.
 */
#include "platform/kitty_painter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/base64.h"
#include "platform/terminal_sequences.h"

namespace {

constexpr std::size_t ChunkBytes = 4096;  // of base64 text per command, as the protocol allows

// The key that names the one image: "i=" and its id.
std::string ImageKey() { return "i=" + std::to_string(KittyImageId); }

}  // namespace

KittyPainter::KittyPainter()
    : farewell_(std::string(GraphicsCommand) + "a=d,d=I," + ImageKey() + ",q=2" + std::string(StringTerminator)) {}
KittyPainter::~KittyPainter() = default;

void KittyPainter::Resize(const TerminalSize& size) {
  fit_ = FitPixels(size);
  rowOfDevice_ = ScreenRowsOf(fit_.Height);
  shown_.Forget();
  whole_ = true;
}

std::string_view KittyPainter::Farewell() const { return farewell_; }

void KittyPainter::Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) {
  // Asked for even when the whole picture is sent, because the call also records these pixels as
  // shown; the next Paint is compared with them.
  const std::vector<DeviceRect> changes = shown_.Changes(pixels, colours, fit_);
  std::string keys;
  if (whole_) {
    whole_ = false;
    // The old image is removed before the screen is cleared and the new one sent under the same
    // id.
    out += Farewell();
    out += ResetAndClear;
    AppendCursorTo(out, fit_.Top, fit_.Left);
    keys = "a=T," + ImageKey() + ",p=1,f=100,C=1,q=2";
    AppendPicture(pixels, colours, {0, 0, fit_.Width, fit_.Height}, keys, out);
    return;
  }
  for (const DeviceRect& rect : changes) {
    keys = "a=f,r=1," + ImageKey() + ",f=100,X=1,q=2,x=";
    AppendNumber(keys, rect.Left);
    keys += ",y=";
    AppendNumber(keys, rect.Top);
    AppendPicture(pixels, colours, rect, keys, out);
  }
  // A terminal may keep showing an edited image as it was until it is placed anew.
  if (!changes.empty()) {
    AppendCursorTo(out, fit_.Top, fit_.Left);
    out += GraphicsCommand;
    out += "a=p," + ImageKey() + ",p=1,C=1,q=2";
    out += StringTerminator;
  }
}

void KittyPainter::AppendPicture(const std::uint8_t* pixels, const ScreenColours& colours, const DeviceRect& rect,
                                 std::string& keys, std::string& out) {
  const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  // Maps a screen colour index to its place in this picture's own palette, -1 while unseen.
  // Numbering by first appearance keeps the palette short: a rectangle using only colours 7 and
  // 200 stores them as 0 and 1, one bit per pixel.
  std::array<int, 256> compact;
  compact.fill(-1);
  std::vector<std::uint32_t> palette;
  indices_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = &indices_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    const int screenRow = rowOfDevice_[static_cast<std::size_t>(rect.Top + y)];
    // Device rows of one screen row are identical, so the line just filled is copied.
    if (y > 0 && screenRow == rowOfDevice_[static_cast<std::size_t>(rect.Top + y - 1)]) {
      std::memcpy(line, line - width, static_cast<std::size_t>(width));
      continue;
    }
    // The row's screen pixels once each, then every one widened to its device pixels.
    const std::uint8_t* row = pixels + static_cast<std::size_t>(screenRow) * ScreenWidth;
    // The end is rounded up so that a partly covered screen pixel is included. With Scale 3 and a
    // rectangle from 10 to 20, pixels 3 to 6 are visited; pixel 3 covers 9 to 12 and is clipped to
    // start at 10, pixel 6 is clipped to end at 20.
    const int first = rect.Left / fit_.Scale, end = (rect.Right + fit_.Scale - 1) / fit_.Scale;
    for (int sx = first; sx < end; ++sx) {
      const std::uint8_t index = row[sx];
      if (compact[index] < 0) {
        compact[index] = static_cast<int>(palette.size());
        palette.push_back(colours[index]);
      }
      const int from = std::max(sx * fit_.Scale, rect.Left), to = std::min((sx + 1) * fit_.Scale, rect.Right);
      std::memset(line + (from - rect.Left), compact[index], static_cast<std::size_t>(to - from));
    }
  }
  png_.clear();
  encoder_.Append(png_, width, height, palette, indices_);

  std::string& text = text_;
  text.clear();
  AppendBase64(text, reinterpret_cast<const std::uint8_t*>(png_.data()), png_.size());
  // Only the first command carries the keys, and m=1 announces more to come: 10000 characters go
  // out as 4096, 4096 and 1808. The test for 0 sends one command even for empty text.
  for (std::size_t at = 0; at < text.size() || at == 0; at += ChunkBytes) {
    const bool last = at + ChunkBytes >= text.size();
    out += GraphicsCommand;
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += last ? "m=0;" : "m=1;";
    out.append(text, at, ChunkBytes);
    out += StringTerminator;
  }
}
