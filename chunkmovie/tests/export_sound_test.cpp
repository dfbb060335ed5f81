// chunkmovie export --audio: a video or a page carries the source's sound
// from --audio-start, as long as the movie plays, starting again with every
// pass. The source is silent but for a click at a known time, so where the
// click lands in the sound ffmpeg decodes tells whether the start offset and
// the passes land; the sound's length is the viewer's play time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "chunkmovie/tests/tool_files.h"

namespace {

constexpr int Rate = 48000;
constexpr double ClickAt = 3.0;  // seconds into the source
constexpr double RetracesPerSecond = 70.086;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool HaveFfmpeg() { return RunShell("ffmpeg -version") && RunShell("ffprobe -version"); }

// A 5 s video whose sound is silent but for a 1 kHz click at ClickAt.
std::string ClickVideo(const ScratchDir& dir) {
  const std::string path = dir.Path("click.mp4");
  EXPECT_TRUE(
      RunShell("ffmpeg -v error -y -f lavfi -i testsrc=d=5:r=25:s=64x48 -f lavfi -i "
               "\"aevalsrc='if(between(t,3,3.02),sin(2*PI*1000*t),0)':d=5:s=44100\" "
               "-c:v libx264 -c:a aac -shortest " +
               Quoted(path)));
  return path;
}

// The sound of a file, mono at 48 kHz, as ffmpeg decodes it.
std::vector<std::int16_t> DecodedSound(const ScratchDir& dir, const std::string& file) {
  const std::string raw = dir.Path("sound.raw");
  if (!RunShell("ffmpeg -v error -y -i " + Quoted(file) + " -vn -ac 1 -ar 48000 -f s16le " + Quoted(raw))) return {};
  const Bytes bytes = ReadFile(raw);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The first loud sample from `from` seconds on, in seconds.
std::optional<double> ClickFrom(const std::vector<std::int16_t>& sound, double from) {
  for (auto i = static_cast<std::size_t>(from * Rate); i < sound.size(); ++i) {
    if (std::abs(sound[i]) > 3000) return static_cast<double>(i) / Rate;
  }
  return std::nullopt;
}

std::string Probed(const std::string& file, const std::string& entries) {
  const std::string out = file + ".probe";
  RunShell("ffprobe -v error -show_entries " + entries + " -of csv=p=0 " + Quoted(file) + " -o " + Quoted(out));
  const Bytes bytes = ReadFile(out);
  return std::string(bytes.begin(), bytes.end());
}

// A 20-frame movie of 8x8 chunks: a pass of 20 x 2 + 10 retraces at the default delays.
std::string SomeMovie(const ScratchDir& dir) {
  std::vector<Bytes> frames;
  for (int k = 0; k < 20; ++k) frames.push_back(Bytes(64, static_cast<std::uint8_t>(k % 16)));
  const std::string path = dir.Path("m.cmv");
  WriteFile(path, MovieBytes(20, 8, 8, frames));
  return path;
}
constexpr double PassSeconds = (20 * 2 + 10) / RetracesPerSecond;

TEST(ExportSound, AVideoCarriesTheSoundFromItsStartForEveryPass) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string source = ClickVideo(dir), movie = SomeMovie(dir);
  const struct {
    std::string Name, Codec;
    int Passes;
  } cases[] = {{"v.mp4", "aac", 1}, {"v.webm", "opus", 1}, {"v2.mp4", "aac", 2}, {"v2.webm", "opus", 2}};
  for (const auto& c : cases) {
    const std::string output = dir.Path(c.Name);
    const CliRun run = RunCli({"export", movie, "--audio", source, "--audio-start", "2.6", "--passes",
                               std::to_string(c.Passes), "--scale", "1", "-o", output});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "with the sound of " + source)) << run.Err;
    EXPECT_EQ(Probed(output, "stream=codec_type,codec_name"),
              (c.Name.ends_with(".mp4") ? "h264,video\n" : "vp9,video\n") + c.Codec + ",audio\n");
    const std::vector<std::int16_t> sound = DecodedSound(dir, output);
    const double played = PassSeconds * c.Passes;
    // The encoders code whole blocks of samples (AAC's 1024); a reader of the MP4 may keep the last one whole.
    EXPECT_NEAR(static_cast<double>(sound.size()) / Rate, played, 0.025) << c.Name;
    for (int pass = 0; pass < c.Passes; ++pass) {
      const std::optional<double> click = ClickFrom(sound, pass * PassSeconds);
      ASSERT_TRUE(click) << c.Name << " pass " << pass;
      EXPECT_NEAR(*click, pass * PassSeconds + (ClickAt - 2.6), 0.003) << c.Name << " pass " << pass;
    }
  }
}

TEST(ExportSound, APageHoldsItsSoundOrLoadsItBesideThePackedMovie) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string source = ClickVideo(dir), movie = SomeMovie(dir);
  const std::string page = dir.Path("m.html");
  CliRun run = RunCli({"export", movie, "--audio", source, "--audio-start", "2.5", "--passes", "3", "-o", page});
  if (run.Code != 0 && Contains(run.Err, "without the web player")) GTEST_SKIP() << run.Err;
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Bytes bytes = ReadFile(page);
  const std::string text(bytes.begin(), bytes.end());
  const std::string prefix = " sound=\"data:audio/webm;base64,";
  const std::size_t at = text.find(prefix);
  ASSERT_NE(at, std::string::npos) << "the sound is inside the page";
  // The page's sound is one pass: the player starts it again with every pass.
  const std::string decoded = dir.Path("page.webm");
  const std::size_t start = at + prefix.size();
  WriteTextFile(dir.Path("page.b64"), text.substr(start, text.find('"', start) - start));
  ASSERT_TRUE(RunShell("base64 -d " + Quoted(dir.Path("page.b64")) + " | tee " + Quoted(decoded)));
  std::vector<std::int16_t> sound = DecodedSound(dir, decoded);
  EXPECT_NEAR(static_cast<double>(sound.size()) / Rate, PassSeconds, 0.002);
  EXPECT_NEAR(ClickFrom(sound, 0).value_or(-1), ClickAt - 2.5, 0.003);

  const std::string site = dir.Path("site/m.html");
  ASSERT_TRUE(RunShell("mkdir " + Quoted(dir.Path("site"))));
  run = RunCli({"export", movie, "--audio", source, "--audio-start", "2.9", "-o", site, "--html-assets",
                dir.Path("site/player")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const Bytes sitePage = ReadFile(site);
  EXPECT_TRUE(Contains(std::string(sitePage.begin(), sitePage.end()), " sound=\"player/m.webm\""));
  sound = DecodedSound(dir, dir.Path("site/player/m.webm"));
  EXPECT_NEAR(ClickFrom(sound, 0).value_or(-1), ClickAt - 2.9, 0.003);
}

TEST(ExportSound, ASourceWithoutSoundOrAPictureOutputIsRefused) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string movie = SomeMovie(dir), silent = dir.Path("silent.mp4");
  ASSERT_TRUE(RunShell("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=64x48 -an " + Quoted(silent)));
  const struct {
    Arguments Words;
    std::string Output;
    int Code;
    std::string Error;
  } cases[] = {
      {{"--audio", silent}, "out.mp4", 255, "silent.mp4: has no sound"},
      {{"--audio", silent}, "out.html", 255, "silent.mp4: has no sound"},
      {{"--audio", dir.Path("none.wav")}, "out.webm", 255, "none.wav: cannot be read for its sound"},
      {{"--audio", silent}, "out.gif", 2, "'--audio' is for a video or a page"},
      {{"--audio", silent}, "out.png", 2, "'--audio' is for a video or a page"},
      {{"--audio-start", "2"}, "out.mp4", 2, "'--audio-start' is for a sound"},
      {{"--audio", silent, "--audio-start", "x"}, "out.mp4", 2, "audio-start"},
  };
  for (const auto& c : cases) {
    Arguments words = {"export", movie, "-o", dir.Path(c.Output)};
    words.insert(words.end(), c.Words.begin(), c.Words.end());
    const CliRun run = RunCli(words);
    if (c.Output.ends_with(".html") && Contains(run.Err, "without the web player")) continue;
    EXPECT_EQ(run.Code, c.Code) << c.Error << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Error)) << run.Err;
    EXPECT_FALSE(FileExists(dir.Path(c.Output))) << c.Error;
  }
}

}  // namespace
