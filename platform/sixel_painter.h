#pragma once
// The screen as sixel pixels, enlarged by whole pixels to 4:3. Each change
// is drawn as its own sixel image at the cell where it starts, widened to
// whole cells, so only the changed cells are sent again. Every colour of an
// image is drawn explicitly over a transparent background, one register per
// palette index used in it.

#include "platform/pixel_changes.h"
#include "platform/terminal_painter.h"

class SixelPainter final : public TerminalPainter {
 public:
  void Resize(const TerminalSize& size) override;
  void Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) override;
  const PixelFit& Fit() const { return fit_; }

 private:
  void AppendImage(const std::uint8_t* pixels, const ScreenColours& colours, const DeviceRect& rect,
                   std::string& out) const;

  PixelFit fit_;
  std::vector<int> rowOfDevice_;
  ShownScreen shown_;
  bool clear_ = true;
};
