#pragma once
// The screen as pixels through the terminal graphics protocol of APC "G"
// commands, enlarged by whole pixels to 4:3. The first picture after a resize
// is sent whole as one image, placed at its top-left cell without moving the
// cursor; after that every change is written into the image's frame as a
// rectangle, so only what changed is sent, and the image is placed again. Pictures travel as palette PNG,
// base64 in chunks, and the terminal is asked not to answer.

#include "platform/palette_png.h"
#include "platform/pixel_changes.h"
#include "platform/terminal_painter.h"

// The id of the one image the painter keeps on the terminal.
inline constexpr int KittyImageId = 7013;

class KittyPainter final : public TerminalPainter {
 public:
  KittyPainter();
  ~KittyPainter() override;
  void Resize(const TerminalSize& size) override;
  void Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) override;
  std::string_view Farewell() const override;
  const PixelFit& Fit() const { return fit_; }

 private:
  void AppendPicture(const std::uint8_t* pixels, const ScreenColours& colours, const DeviceRect& rect,
                     std::string& keys, std::string& out);

  PixelFit fit_;
  std::vector<int> rowOfDevice_;
  ShownScreen shown_;
  bool whole_ = true;
  std::vector<std::uint8_t> indices_;
  PalettePng encoder_;
  std::string png_, text_;
  std::string farewell_;  // removes the image
};
