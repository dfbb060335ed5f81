#include "chunkmovie/chunkmovie.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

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

// The exit code of a shell command run by bash.
int ShellCode(const std::string& command) {
  const int status = std::system(("bash -c " + Quoted(command) + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ChunkmovieProgram, AFailedWriteIsAnErrorAndLeavesNoFile) {
  ScratchDir dir;
  const std::string program = Quoted(CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie");
  const std::string movie = dir.Path("m.cmv");
  std::vector<Bytes> frames;
  std::uint32_t noise = 12345;  // frames that compress badly, so every output is large
  for (int i = 0; i < 20; ++i) {
    Bytes frame(4000);
    for (std::uint8_t& level : frame) level = static_cast<std::uint8_t>((noise = noise * 1103515245u + 12345u) >> 28);
    frames.push_back(frame);
  }
  WriteFile(movie, MovieBytes(20, 80, 50, frames));
  const std::string picture = dir.Path("p.pcx");
  WriteFile(picture, PcxFileBytes(PlainPcx(FilledPixels(80, 50, 7), 80, 50)));
  // bash counts ulimit -f in kilobytes: 2 KB, less than any of these outputs.
  const std::pair<std::string, std::string> jobs[] = {{"export " + Quoted(movie), "m.gif"},
                                                      {"export " + Quoted(movie), "m.mp4"},
                                                      {"import " + Quoted(picture), "p.cmv"}};
  for (const auto& [job, output] : jobs) {
    EXPECT_EQ(ShellCode("ulimit -f 2; " + program + " " + job + " -o " + Quoted(dir.Path(output))), 255) << output;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 2) << "only the inputs are left";
  // A reader that is gone before the report is written: the report is lost, the run still ends with 0.
  EXPECT_EQ(ShellCode("(sleep 0.2; exec " + program + " info " + Quoted(movie) + ") | true; exit ${PIPESTATUS[0]}"), 0);
}

}  // namespace
