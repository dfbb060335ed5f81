/*
 * Checks PicturesAhead against the plain PictureDecoder it is built on. The same file is read once
 * through each, with a fresh decoder for each pass, and the two records of time, duration and
 * shape must be equal. The tests cover a whole clip, a stop after a few pictures, and a file cut
 * in half, where the number of pictures and the way the reading ends have to match.
 */
#include "chunkmovie/media/pictures_ahead.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/tests/tool_files.h"

namespace {

struct Seen {
  double Time, ShownFor;
  PictureShape Shape;
  // Compares the doubles exactly: both ways read the same file, so no rounding difference is
  // allowed for.
  bool operator==(const Seen& other) const {
    return Time == other.Time && ShownFor == other.ShownFor && Shape.Width == other.Shape.Width &&
           Shape.Height == other.Shape.Height && Shape.PixelAspect == other.Shape.PixelAspect;
  }
};

// The pictures of the file as the decoder gives them in turn, and through PicturesAhead.
std::vector<Seen> InTurn(const std::string& path) {
  PictureDecoder decoder(path);
  std::vector<Seen> seen;
  PictureDecoder::Picture picture;
  while (decoder.Next(picture)) seen.push_back({picture.Time(), picture.ShownFor(), decoder.Shape(picture)});
  return seen;
}

std::vector<Seen> Ahead(const std::string& path, std::size_t most = SIZE_MAX) {
  PictureDecoder decoder(path);
  // Declared after the decoder, so it is destroyed before the decoder it was given.
  PicturesAhead pictures(decoder, path);
  std::vector<Seen> seen;
  PictureDecoder::Picture picture;
  PictureShape shape;
  while (seen.size() < most && pictures.Next(picture, shape))
    seen.push_back({picture.Time(), picture.ShownFor(), shape});
  // Fewer than most means Next returned false, not that the limit ended the loop.
  if (seen.size() < most) {
    EXPECT_FALSE(pictures.Next(picture, shape)) << "the end says the same when asked again";
  }
  return seen;
}

TEST(PicturesAhead, GivesThePicturesOfTheDecoderInTurnAndStopsWhereAsked) {
  if (!MediaToolsInstalled()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string clip = dir.Path("clip.mp4");
  ASSERT_TRUE(RunShell("ffmpeg -v error -f lavfi -i testsrc=s=96x54:d=2:r=25 -pix_fmt yuv420p " + Quoted(clip)));
  const std::vector<Seen> inTurn = InTurn(clip);
  // 2 s at 25 pictures a second.
  ASSERT_EQ(inTurn.size(), 50u);
  EXPECT_EQ(Ahead(clip), inTurn);
  // Stopped after a few, with more decoded and waiting: it ends at once, having given those.
  const std::vector<Seen> few = Ahead(clip, 3);
  EXPECT_EQ(few, std::vector<Seen>(inTurn.begin(), inTurn.begin() + 3));
}

// A file cut short fails where the decoder in turn fails, after the same pictures.
TEST(PicturesAhead, AFailureComesWhereItCameInTurn) {
  if (!MediaToolsInstalled()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string clip = dir.Path("clip.gif");
  ASSERT_TRUE(RunShell("ffmpeg -v error -f lavfi -i testsrc=s=96x54:d=1:r=25 " + Quoted(clip)));
  const Bytes whole = ReadFile(clip);
  const std::string cut = dir.Path("cut.gif");
  WriteFile(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  // Gives the number of pictures and how the reading ended, as the failure's text or the damage
  // count, so one comparison covers both. With ahead false no PicturesAhead is made and the
  // decoder is read directly.
  const auto count = [&](bool ahead) {
    PictureDecoder decoder(cut);
    std::optional<PicturesAhead> pictures;
    if (ahead) pictures.emplace(decoder, cut);
    PictureDecoder::Picture picture;
    PictureShape shape;
    std::size_t given = 0;
    try {
      while (ahead ? pictures->Next(picture, shape) : decoder.Next(picture)) ++given;
    } catch (const CommandFailure& failure) {
      return std::pair{given, std::string(failure.what())};
    }
    return std::pair{given, std::string("no failure, damaged ") +
                                std::to_string(ahead ? pictures->DamagedPackets() : decoder.DamagedPackets())};
  };
  const auto inTurn = count(false);
  // Without this, two readings that gave nothing at all could also be equal.
  EXPECT_GT(inTurn.first, 0u);
  EXPECT_EQ(count(true), inTurn);
}

}  // namespace
