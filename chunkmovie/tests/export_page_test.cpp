// chunkmovie export to a web page: the page carries the player and the movie
// exactly as deltapress packs it, with chunkplay's options, within the size
// the base64 of the PMV and the player take; a movie whose frames do not
// pack whole travels as its CMV. The page playing in real browsers is
// tests/web/web_player_test.py's.
#include <gtest/gtest.h>

#include <string>

#include "chunkmovie/tests/tool_files.h"
#include "packer/deltapress.h"

namespace {

// Runs the export command on small generated movies and reads the written pages back as text.
// Attribute picks values out of the page's movie element, and MovieInPage builds on it and on
// Base64Decoded to recover the embedded bytes. These are compared with the movie file itself or
// with what the packer makes of the same movie. Each test writes its input into its own ScratchDir
// before the tool runs, and the last one checks that refused commands leave no output behind.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The attribute's value in the page's <chunk-movie> element, or "absent".
std::string Attribute(const std::string& page, const std::string& name) {
  // The search starts at the body, so a mention of the tag earlier in the page, say in a script,
  // is not taken for the element.
  const std::size_t element = page.find("<chunk-movie", page.find("<body>"));
  // The tag ends at the first '>', so no attribute value before it may contain that character.
  const std::size_t end = page.find('>', element);
  const std::string tag = page.substr(element, end - element);
  // The leading space keeps "delay" from matching inside "repeat-delay". A hit that turns out to
  // be the start of a longer name is passed over and the search goes on.
  for (std::size_t at = tag.find(" " + name); at != std::string::npos; at = tag.find(" " + name, at + 1)) {
    const std::size_t after = at + 1 + name.size();
    // In <chunk-movie delay="3" the space is at 12 and after is 18, so the value starts at 20 and
    // the closing quote at 21 leaves one character, "3".
    if (tag.compare(after, 2, "=\"") == 0) return tag.substr(after + 2, tag.find('"', after + 2) - after - 2);
    // An attribute without a value gives "", which callers can tell from "absent".
    if (after == tag.size() || tag[after] == ' ' || tag[after] == '\n') return "";
  }
  return "absent";
}

// Takes six bits per character and emits a byte whenever eight are waiting: "TWE=" gives 19, 22
// and 4, hence "Ma", and the two bits left over are dropped. The text may hold only the 64 digits
// and the padding.
std::string Base64Decoded(const std::string& text) {
  static const std::string Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Old bits run off the top of the unsigned group harmlessly, as no more than the lowest 12 are
    // still needed.
    group = group << 6 | static_cast<unsigned>(Digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

std::string MovieInPage(const std::string& page) {
  const std::string src = Attribute(page, "src");
  const std::string prefix = "data:application/octet-stream;base64,";
  // An ASSERT_ macro cannot be used in a function that returns a value, so a wrong prefix is only
  // recorded here.
  EXPECT_EQ(src.compare(0, prefix.size(), prefix), 0) << "the movie is inside the page";
  return Base64Decoded(src.substr(prefix.size()));
}

// A movie of changing frames, width x height chunks.
Bytes SomeMovie(int frames, int width, int height) {
  std::vector<Bytes> levels;
  for (int k = 0; k < frames; ++k) {
    Bytes frame(static_cast<std::size_t>(width * height));
    // Chunk 3 of frame 2 is (21 + 6) % 16 = 11. Chunks whose index is a multiple of 5 stay the
    // same throughout, while the others change with every frame.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 7 + k * (i % 5)) % 16);
    levels.push_back(frame);
  }
  return MovieBytes(static_cast<std::uint16_t>(frames), static_cast<std::uint8_t>(width),
                    static_cast<std::uint8_t>(height), levels);
}

TEST(ExportPage, HoldsThePlayerAndTheMovieAsDeltapressPacksItWithTheViewersOptions) {
  ScratchDir dir;
  const std::string movie = dir.Path("wave.cmv"), page = dir.Path("wave.html"), packed = dir.Path("wave.pmv");
  WriteFile(movie, SomeMovie(200, 80, 50));
  // The packer's own output is the reference for every case below, so the test stops if it fails.
  ASSERT_EQ(RunTool(RunDeltaPress, {movie, packed}).ExitCode, 0);
  struct Case {
    Arguments Options;
    // An empty string here means the attribute stands without a value; "absent" means it must not
    // appear.
    std::string Delay, RepeatDelay, Type, Fast, Loop;
  };
  const Case cases[] = {
      {{}, "1", "10", "dither", "absent", ""},  // chunkplay's defaults, again and again
      {{"-d", "3", "-b", "0", "--type", "pixel", "--fast"}, "3", "0", "pixel", "", ""},
      {{"--passes", "4"}, "1", "10", "dither", "absent", "4"},
      {{"--once"}, "1", "10", "dither", "absent", "1"},
  };
  for (const Case& c : cases) {
    Arguments arguments{"export", movie, "-o", page};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.Code, 0) << run.Err;
    const std::string html = Text(ReadFile(page));
    EXPECT_EQ(Attribute(html, "delay"), c.Delay);
    EXPECT_EQ(Attribute(html, "repeat-delay"), c.RepeatDelay);
    EXPECT_EQ(Attribute(html, "type"), c.Type);
    EXPECT_EQ(Attribute(html, "fast"), c.Fast);
    EXPECT_EQ(Attribute(html, "loop"), c.Loop);
    EXPECT_EQ(Attribute(html, "autoplay"), "");
    EXPECT_EQ(Attribute(html, "size"), "80x50");
    EXPECT_EQ(MovieInPage(html), Text(ReadFile(packed)));
    EXPECT_NE(html.find("customElements.define(\"chunk-movie\""), std::string::npos) << "the player is in the page";
    EXPECT_EQ(html.find("<script src"), std::string::npos) << "nothing is loaded from elsewhere";
    // Base64 turns 3 bytes into 4 characters; the other 40 KiB are for the player and the markup.
    // A PMV of 3000 bytes would allow 4000 + 40960 = 44960.
    EXPECT_LE(html.size(), ReadFile(packed).size() * 4 / 3 + 40 * 1024);
  }
}

TEST(ExportPage, FramesThatDoNotPackWholeTravelAsTheMovieItself) {
  ScratchDir dir;
  // The capital extension also checks that the output's kind is recognised whatever its case.
  const std::string movie = dir.Path("odd.cmv"), page = dir.Path("odd.HTML");
  WriteFile(movie, SomeMovie(5, 7, 3));  // 21 chunks: a PMV would lose the last 5 of every frame
  const CliRun run = RunCli({"export", movie, "-o", page});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::string html = Text(ReadFile(page));
  EXPECT_EQ(MovieInPage(html), Text(ReadFile(movie)));
  EXPECT_EQ(Attribute(html, "size"), "absent");
}

TEST(ExportPage, ForASiteThePageLoadsThePlayerAndTheMovieFromTheAssetsFolder) {
  ScratchDir dir;
  // The assets folder lies inside the site's, so the page is expected to name its files relative
  // to itself, as player/...
  const std::string movie = dir.Path("wave.cmv"), site = dir.Path("site"), assets = dir.Path("site/player");
  WriteFile(movie, SomeMovie(20, 16, 10));
  const CliRun run = RunCli({"export", movie, "-o", site + "/wave.html", "--html-assets", assets, "--type", "pixel"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  ASSERT_EQ(RunTool(RunDeltaPress, {movie, dir.Path("wave.pmv")}).ExitCode, 0);
  EXPECT_EQ(ReadFile(assets + "/wave.pmv"), ReadFile(dir.Path("wave.pmv")));
  // The player is written in two forms: a classic script that sets a global and a module that
  // exports the same class.
  const std::string classic = Text(ReadFile(assets + "/chunk-movie.js"));
  const std::string module = Text(ReadFile(assets + "/chunk-movie.mjs"));
  EXPECT_NE(classic.find("globalThis.ChunkMovie = ChunkMovie;"), std::string::npos);
  EXPECT_NE(module.find("export { ChunkMovie };"), std::string::npos);
  const std::string html = Text(ReadFile(site + "/wave.html"));
  EXPECT_NE(html.find("<script src=\"player/chunk-movie.js\"></script>"), std::string::npos);
  EXPECT_EQ(Attribute(html, "src"), "player/wave.pmv");
  EXPECT_EQ(Attribute(html, "size"), "16x10");
  EXPECT_EQ(Attribute(html, "type"), "pixel");
  // The page beside its assets reaches them in its own folder.
  ASSERT_EQ(RunCli({"export", movie, "-o", assets + "/here.html", "--html-assets", assets}).Code, 0);
  EXPECT_EQ(Attribute(Text(ReadFile(assets + "/here.html")), "src"), "wave.pmv");
}

TEST(ExportPage, OptionsForPicturesOrBothOutputsAreRefused) {
  ScratchDir dir;
  const std::string movie = dir.Path("wave.cmv");
  WriteFile(movie, SomeMovie(2, 8, 1));
  // Without frames only the repeat delay could fill any time, so the case using this movie sets it
  // to 0 to leave nothing at all.
  WriteFile(dir.Path("none.cmv"), MovieBytes(0, 8, 1, {}));
  const std::pair<Arguments, std::string> cases[] = {
      {{"export", movie, "-o", dir.Path("p.html"), "--scale", "2"}, "option '--scale' is for pictures and videos"},
      {{"export", movie, "-o", dir.Path("p.html"), "--crop"}, "option '--crop' is for pictures and videos"},
      {{"export", movie, "-o", dir.Path("p.html"), "--at", "0.5"}, "option '--at' is for pictures and videos"},
      {{"export", movie, "-o", dir.Path("p.gif"), "--html-assets", dir.Path("s")}, "is for a page (-o PAGE.html)"},
      {{"export", dir.Path("none.cmv"), "-o", dir.Path("p.html"), "-b", "0"}, "nothing to show"},
  };
  for (const auto& [arguments, message] : cases) {
    const CliRun run = RunCli(arguments);
    EXPECT_NE(run.Code, 0) << message;
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    // The cases share these two output names, so both are checked each time, whichever one the
    // command named.
    EXPECT_FALSE(FileExists(dir.Path("p.html")) || FileExists(dir.Path("p.gif"))) << message;
  }
}

}  // namespace
