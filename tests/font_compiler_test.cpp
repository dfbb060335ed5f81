// The build step that turns font art into tables: it must stop the build on
// art it cannot read exactly, and say where.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/test_files.h"

namespace {

const std::string CompilerPath = CHUNKMOVIE_PROGRAM_DIR "/font_compiler";

// A 2 x 2 font with every code, glyph 65 written as given.
std::string TinyFont(const std::string& glyph65) {
  std::string art = "; a test font\nfont TinyFont 2 2\n";
  for (int code = 32; code <= 255; ++code) {
    if (code == 65) {
      // Used exactly as given, so the text must bring its own 'glyph' line and closing newline. An
      // empty string leaves code 65 out of the font.
      art += glyph65;
    } else {
      art += "\nglyph " + std::to_string(code) + " some name\n.#\n#.\n";
    }
  }
  return art;
}

// Swapping rows and columns would show: read by rows the pixels are 255, 255, 0, 255, read by
// columns 255, 0, 255, 255.
const std::string Plain65 = "glyph 65 capital A\n##\n.#\n";

struct CompilerRun {
  bool Succeeded;
  std::string Messages;
  bool OutputWritten;
  std::string Output;
};

// Runs the real program on the art in a fresh scratch directory and copies its messages and output
// into strings while the directory object still lives.
CompilerRun Compile(const std::string& art) {
  ScratchDir dir;
  WriteTextFile(dir.Path("font.txt"), art);
  const std::string output = dir.Path("tables.cpp");
  // The output path comes before the art path. The single quotes keep a path with blanks together,
  // so no path may itself hold a single quote.
  const std::string command =
      "'" + CompilerPath + "' '" + output + "' '" + dir.Path("font.txt") + "' 2>'" + dir.Path("messages") + "'";
  const int status = std::system(command.c_str());
  const Bytes messages = ReadFile(dir.Path("messages"));
  // Only a status of 0 counts as success; a shell that cannot find the program reports a nonzero
  // one.
  CompilerRun run{status == 0, std::string(messages.begin(), messages.end()), FileExists(output), ""};
  if (run.OutputWritten) {
    const Bytes bytes = ReadFile(output);
    run.Output.assign(bytes.begin(), bytes.end());
  }
  return run;
}

TEST(FontCompiler, WritesTheTableOfWellFormedArt) {
  const CompilerRun run = Compile(TinyFont(Plain65));
  ASSERT_TRUE(run.Succeeded) << run.Messages;
  EXPECT_EQ(run.Messages, "");
  // Each glyph takes 2 x 2 = 4 bytes. The text is matched exactly, so a new layout of the written
  // source needs a change here.
  EXPECT_NE(run.Output.find("const std::array<std::uint8_t, FontGlyphs * 4> TinyFont = {"), std::string::npos);
  // Glyph 65 in code order: ink, ink, background, ink.
  EXPECT_NE(run.Output.find("// 65\n    255, 255,\n    0, 255,\n"), std::string::npos) << run.Output;
}

struct BadArt {
  std::string What;
  std::string Glyph65;
  std::string Message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadArt.
void PrintTo(const BadArt& bad, std::ostream* out) { *out << bad.What; }

class MalformedArt : public testing::TestWithParam<BadArt> {};

TEST_P(MalformedArt, FailsWithAMessageAndNoTable) {
  const CompilerRun run = Compile(TinyFont(GetParam().Glyph65));
  EXPECT_FALSE(run.Succeeded);
  EXPECT_NE(run.Messages.find(GetParam().Message), std::string::npos) << run.Messages;
  EXPECT_NE(run.Messages.find("font.txt:"), std::string::npos) << run.Messages;
  EXPECT_FALSE(run.OutputWritten);
}

// The cases for a repeated code and a code out of range begin with the good glyph 65, so that what
// follows it is the fault; 256 is the first code past the end.
INSTANTIATE_TEST_SUITE_P(
    EveryFault, MalformedArt,
    testing::Values(BadArt{"row too wide", "glyph 65 A\n##.\n.#\n", "row 1 of glyph 65 is 3 columns wide, not 2"},
                    BadArt{"row too narrow", "glyph 65 A\n##\n#\n", "row 2 of glyph 65 is 1 columns wide, not 2"},
                    BadArt{"too few rows", "glyph 65 A\n##\n", "glyph 65 has 1 rows, not 2"},
                    BadArt{"too many rows", "glyph 65 A\n##\n.#\n#.\n", "glyph 65 has more than 2 rows"},
                    BadArt{"code missing", "", "glyph 65 is missing"},
                    BadArt{"code twice", Plain65 + Plain65, "glyph 65 appears twice"},
                    BadArt{"other character", "glyph 65 A\n#o\n.#\n", "row 1 of glyph 65 holds 'o'"},
                    BadArt{"space inside a row", "glyph 65 A\n #\n.#\n", "holds ' '"},
                    BadArt{"code out of range", Plain65 + "glyph 256 X\n##\n##\n", "glyph code 256 is outside 32..255"},
                    BadArt{"code not a number", "glyph A\n##\n.#\n", "expected 'glyph CODE NAME'"}));

TEST(FontCompiler, RefusesArtWithoutAFontLine) {
  const CompilerRun run = Compile("glyph 32 space\n..\n..\n");
  EXPECT_FALSE(run.Succeeded);
  EXPECT_NE(run.Messages.find("a glyph before the 'font' line"), std::string::npos) << run.Messages;
}

}  // namespace
