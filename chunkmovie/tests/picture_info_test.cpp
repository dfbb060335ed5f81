// chunkmovie info on PCX pictures: what frameforge makes of them.
#include <gtest/gtest.h>

#include "chunkmovie/tests/tool_files.h"
#include "lib/formats/pcx_encoder.h"
#include "lib/look/level_palette.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A picture of one value everywhere, as the encoder writes it.
Bytes Picture(int width, int height, std::uint8_t value) {
  const Bytes pixels(static_cast<std::size_t>(width) * height, value);
  return EncodePcx(pixels.data(), static_cast<std::size_t>(width), width, height, LevelPcxPalette());
}

// Takes the bytes by value, so the caller's picture stays whole and each damaged case differs from
// it in one byte. The index must lie inside the picture.
Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

TEST(PictureInfo, WhatFrameforgeMakesOfAPicture) {
  ScratchDir dir;
  // 40 x 30 is 1200 pixels of value 7. None is above 15, so the report counts 0 of 1200; the 10 x
  // 10 picture of 200 below counts 100 of 100 and brings the warning.
  const Bytes good = Picture(40, 30, 7);
  // Three cases change one byte of the good picture: byte 1 is the version, byte 65 the number of
  // planes, and 769 bytes before the end stands the palette marker, ahead of 256 colours of 3
  // bytes. Two others go past a size limit: 300 is over 255 wide and ends in code 255, 201 is over
  // 200 high and ends in code 33.
  const struct {
    std::string Name;
    Bytes Content;
    int Code;
    std::string Out;  // a part of the report
    std::string Err;  // a part of standard error; empty when nothing goes there
  } cases[] = {
      {"good.pcx", good, 0, "  frameforge: takes it as a frame of 40x30 chunks\n", ""},
      {"good.pcx", good, 0, "  above 15:   0 of 1200 pixels (they become level 0)\n", ""},
      {"good.pcx", good, 0, "  size:       40x30 pixels\n  header:     version 5, 8 bits a pixel, 1 colour plane", ""},
      {"colours.pcx", Picture(10, 10, 200), 0, "  above 15:   100 of 100 pixels",
       "warning: " + dir.Path("colours.pcx") + ": most pixels are above 15 and become level 0"},
      {"v3.pcx", Changed(good, 1, 3), 255, "refuses it with code 33 (Invalid PCX file format): version 3, not 5",
       "chunkmovie: " + dir.Path("v3.pcx") + ": frameforge refuses it with code 33"},
      {"planes.pcx", Changed(good, 65, 3), 255, "code 33 (Invalid PCX file format): 3 colour planes, not 1", "code 33"},
      {"marker.pcx", Changed(good, good.size() - 769, 0), 255,
       "code 34 (Invalid PCX file palette): no palette marker (12) 769 bytes before the end", "code 34"},
      {"wide.pcx", Picture(300, 4, 1), 255,
       "code 255 (Invalid PCX size): a movie is 1 to 255 chunks wide and 1 to 200 high", "code 255"},
      {"tall.pcx", Picture(4, 201, 1), 255, "code 33 (Invalid PCX file format): more than 200 lines", "code 33"},
      {"short.pcx", Bytes{10, 5, 1, 8}, 255, "code 33 (Invalid PCX file format): shorter than a PCX header (4 bytes)",
       "code 33"},
  };
  for (const auto& c : cases) {
    WriteFile(dir.Path(c.Name), c.Content);
    const CliRun run = RunCli({"info", dir.Path(c.Name)});
    EXPECT_EQ(run.Code, c.Code) << c.Name;
    // A refused picture is still reported on standard output under this heading, even the one of
    // four bytes.
    EXPECT_TRUE(run.Out.starts_with(dir.Path(c.Name) + ": PCX picture\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, c.Out)) << run.Out;
    // Contains finds an empty part in any text, so silence is checked by equality instead.
    if (c.Err.empty()) {
      EXPECT_EQ(run.Err, "") << c.Name;
    } else {
      EXPECT_TRUE(Contains(run.Err, c.Err)) << run.Err;
    }
  }
}

TEST(PictureInfo, PicturesOfImageMagick) {
  if (!MediaToolsInstalled()) GTEST_SKIP() << "ImageMagick is not installed";
  ScratchDir dir;
  // ImageMagick's own PCX: true colour in three planes; with a palette: one plane of colour indices.
  ASSERT_TRUE(RunShell("convert rose: " + Quoted(dir.Path("rose.pcx"))));
  ASSERT_TRUE(RunShell("convert rose: -type palette " + Quoted(dir.Path("palette.pcx"))));
  const CliRun planes = RunCli({"info", dir.Path("rose.pcx")});
  EXPECT_EQ(planes.Code, 255);
  EXPECT_TRUE(Contains(planes.Err, "code 33 (Invalid PCX file format): 3 colour planes, not 1")) << planes.Err;
  // This file has one plane, so it is taken; its bytes are colour indices that get read as levels,
  // which is why most come out above 15.
  const CliRun palette = RunCli({"info", dir.Path("palette.pcx")});
  EXPECT_EQ(palette.Code, 0) << "frameforge takes it, if not as the user meant";
  EXPECT_TRUE(Contains(palette.Out, "size:       70x46 pixels")) << palette.Out;
  EXPECT_TRUE(Contains(palette.Err, "most pixels are above 15")) << palette.Err;
  EXPECT_EQ(RunCli({"info", "-q", dir.Path("palette.pcx")}).Err, "") << "quiet: no warning";
}

}  // namespace
