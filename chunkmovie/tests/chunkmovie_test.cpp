#include "chunkmovie/chunkmovie.h"

#include <gtest/gtest.h>

#include "chunkmovie/subcommands.h"
#include "chunkmovie/tests/tool_files.h"
#include "tests/pcx_pictures.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Chunkmovie, HelpListsEverySubcommand) {
  for (const Arguments& arguments : {Arguments{}, Arguments{"--help"}, Arguments{"-h"}, Arguments{"help"}}) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.starts_with("Usage: chunkmovie SUBCOMMAND")) << run.Out;
    for (const Subcommand& subcommand : Subcommands()) {
      EXPECT_TRUE(Contains(run.Out, "  " + std::string(subcommand.Name) + "  ")) << subcommand.Name;
    }
    EXPECT_EQ(run.Err, "");
  }
}

TEST(Chunkmovie, VersionIsTheProjectsVersion) {
  for (const std::string flag : {"--version", "-V"}) {
    const CliRun run = RunCli({flag});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, "chunkmovie 1.0\n");
  }
}

TEST(Chunkmovie, EverySubcommandHasItsOwnHelpWithExamples) {
  for (const Subcommand& subcommand : Subcommands()) {
    const std::string name(subcommand.Name);
    const CliRun run = RunCli({name, "--help"});
    EXPECT_EQ(run.Code, 0) << name;
    EXPECT_TRUE(run.Out.starts_with("Usage: chunkmovie " + name)) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "-q, --quiet")) << name;
    EXPECT_TRUE(Contains(run.Out, "\nExamples:\n  chunkmovie " + name)) << name;
    EXPECT_EQ(RunCli({"help", name}).Out, run.Out) << "'chunkmovie help " << name << "' is the same";
  }
}

TEST(Chunkmovie, WrongCommandLinesGoToStandardErrorWithCodeTwo) {
  const std::pair<Arguments, std::string> cases[] = {
      {{"play", "x.cmv"}, "chunkmovie: no subcommand 'play' (see 'chunkmovie --help')\n"},
      {{"--frobnicate"}, "chunkmovie: unknown option '--frobnicate' (see 'chunkmovie --help')\n"},
      {{"info"}, "chunkmovie info: no file given (see 'chunkmovie info --help')\n"},
      {{"info", "--sizes", "x"}, "chunkmovie info: unknown option '--sizes' (see 'chunkmovie info --help')\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 2) << message;
    EXPECT_EQ(run.Err, message);
    EXPECT_EQ(run.Out, "");
  }
}

TEST(Chunkmovie, AnOutputThatNamesAnInputIsRefusedAndTheInputKept) {
  ScratchDir dir;
  const Bytes picture = PcxFileBytes(PlainPcx(FilledPixels(8, 2, 5), 8, 2));
  const Bytes movie = MovieBytes(1, 8, 1, {{1, 2, 3, 4, 5, 6, 7, 8}});
  const auto sameFile = [&](const std::string& name) { return dir.Root().string() + "/./" + name; };
  const struct {
    std::string Input;
    Bytes Content;
    Arguments Line;
  } cases[] = {
      {"title.pcx", picture, {"import", dir.Path("title.pcx"), "-o", dir.Path("title.pcx")}},
      {"title.pcx", picture, {"import", dir.Path("title.pcx"), "-o", sameFile("title.pcx")}},
      {"clip.pmv", movie, {"unpack", dir.Path("clip.pmv"), "--size", "8x1", "-o", sameFile("clip.pmv")}},
      {"clip.gif", movie, {"export", dir.Path("clip.gif"), "-o", dir.Path("clip.gif")}},
  };
  for (const auto& c : cases) {
    const std::string input = dir.Path(c.Input);
    WriteFile(input, c.Content);
    const CliRun run = RunCli(c.Line);
    EXPECT_EQ(run.Code, 2) << c.Line[0] << " " << c.Line.back() << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, "' is also an input")) << run.Err;
    EXPECT_EQ(ReadFile(input), c.Content) << c.Line[0];
  }
}

}  // namespace
