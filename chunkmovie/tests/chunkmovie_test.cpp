/*
 * Checks the chunkmovie command line as a user meets it: exit codes, the exact text on each output
 * stream, and the files left behind. Most tests go through RunCli, which hands back the code and
 * both streams of a run. The ChunkmovieProgram tests start the built binary through bash instead,
 * because they need a real process: a file size limit, a closed pipe, the loader's trace. Inputs
 * are written into a scratch folder first, and tests of refused or failed runs count its entries
 * afterwards, so a stray or half-written output shows up as one file too many.
 */
#include "chunkmovie/chunkmovie.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "chunkmovie/command_line/subcommands.h"
#include "chunkmovie/tests/tool_files.h"
#include "tests/pcx_pictures.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Chunkmovie, HelpListsEverySubcommand) {
  // No arguments at all counts as asking for help: code 0 and standard output, not an error.
  for (const Arguments& arguments : {Arguments{}, Arguments{"--help"}, Arguments{"-h"}, Arguments{"help"}}) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.starts_with("Usage: chunkmovie SUBCOMMAND")) << run.Out;
    for (const Subcommand& subcommand : Subcommands()) {
      // The two spaces on either side tie the match to the name's own column, so a summary that
      // merely mentions the word does not pass for its row.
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
  // The loop runs over the table itself, so a new subcommand is held to these rules without a
  // change here.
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
      {{"view", "x.cmv"}, "chunkmovie: no subcommand 'view' (see 'chunkmovie --help')\n"},
      {{"--frobnicate"}, "chunkmovie: unknown option '--frobnicate' (see 'chunkmovie --help')\n"},
      {{"info"}, "chunkmovie info: no file given (see 'chunkmovie info --help')\n"},
      {{"info", "--sizes", "x"}, "chunkmovie info: unknown option '--sizes' (see 'chunkmovie info --help')\n"},
      // An empty name (an unset shell variable) names no file.
      {{"info", "x.cmv", ""}, "chunkmovie info: an empty file name was given (see 'chunkmovie info --help')\n"},
      {{"import", "", "-o", "x.cmv"},
       "chunkmovie import: an empty file name was given (see 'chunkmovie import --help')\n"},
      {{"export", "", "-o", "x.gif"},
       "chunkmovie export: an empty file name was given (see 'chunkmovie export --help')\n"},
      {{"unpack", "", "--size", "8x1", "-o", "x.cmv"},
       "chunkmovie unpack: an empty file name was given (see 'chunkmovie unpack --help')\n"},
      {{"import", "x.png", "-o", "x.cmv", "--pictures", ""},
       "chunkmovie import: option '--pictures' takes a folder name, not '' (see 'chunkmovie import --help')\n"},
      {{"import", "x.png", "-o", "x.cmv", "--look", "bright"},
       "chunkmovie import: option '--look' takes scene or linear, not 'bright' (see 'chunkmovie import --help')\n"},
      {{"import", "x.png", "-o", "x.cmv", "--look", "scene", "--gamma", "2"},
       "chunkmovie import: --gamma and --levels are settings of the linear look (add --look linear) "
       "(see 'chunkmovie import --help')\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 2) << message;
    // The whole text is compared, closing newline included, so a second message or a usage text
    // printed after the first would fail too.
    EXPECT_EQ(run.Err, message);
    EXPECT_EQ(run.Out, "");
  }
}

// An empty output name (an unset shell variable) is no output given, the same
// mistake with the same answer in every subcommand that writes one.
TEST(Chunkmovie, AnEmptyOutputIsNoOutputGivenInEverySubcommand) {
  ScratchDir dir;
  // A real movie of one frame, 8 by 1, so that the empty output name is the only mistake on each
  // line.
  WriteFile(dir.Path("clip.pmv"), MovieBytes(1, 8, 1, {{1, 2, 3, 4, 5, 6, 7, 8}}));
  const std::pair<Arguments, std::string> cases[] = {
      {{"import", dir.Path("clip.pmv"), "-o", ""}, "no output given (add -o OUTPUT.cmv)"},
      {{"export", dir.Path("clip.pmv"), "-o", ""}, "no output given (-o OUTPUT.gif, .png, .mp4, .webm or .html)"},
      {{"unpack", dir.Path("clip.pmv"), "--size", "8x1", "-o", ""}, "no output given (-o MOVIE.cmv)"},
  };
  for (const auto& [arguments, cause] : cases) {
    const CliRun run = RunCli(arguments);
    // The first argument is the subcommand, and the prefix and the help hint are built from it:
    // for import the line reads "chunkmovie import: no output given (add -o OUTPUT.cmv) (see
    // 'chunkmovie import --help')".
    const std::string& name = arguments[0];
    EXPECT_EQ(run.Code, 2) << name;
    EXPECT_EQ(run.Err, "chunkmovie " + name + ": " + cause + " (see 'chunkmovie " + name + " --help')\n");
  }
  // A subcommand that writes a file is known by its non-empty NoOutput text. Their number must
  // equal the rows above, three, so a new writing subcommand fails here until it gets a row of its
  // own. Both calls have to view the same table, or begin and end would not form a range.
  const auto writers = std::count_if(Subcommands().begin(), Subcommands().end(),
                                     [](const Subcommand& subcommand) { return !subcommand.Line.NoOutput.empty(); });
  EXPECT_EQ(writers, std::ssize(cases)) << "every subcommand that writes an output is here";
  // The default-constructed iterator is the end, so the distance is the number of entries:
  // clip.pmv alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1) << "nothing but the input";
}

TEST(Chunkmovie, AnOutputThatNamesAnInputIsRefusedAndTheInputKept) {
  ScratchDir dir;
  const Bytes picture = PcxFileBytes(PlainPcx(FilledPixels(8, 2, 5), 8, 2));
  const Bytes movie = MovieBytes(1, 8, 1, {{1, 2, 3, 4, 5, 6, 7, 8}});
  // The same file under another spelling: "/./" changes the text of the path but not where it
  // leads, so a plain comparison of the two names would not notice the clash.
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
    // Written anew for each case, since title.pcx is used twice and a run that spoiled it must not
    // affect the next.
    WriteFile(input, c.Content);
    const CliRun run = RunCli(c.Line);
    EXPECT_EQ(run.Code, 2) << c.Line[0] << " " << c.Line.back() << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, "' is also an input")) << run.Err;
    // The refusal has to come before the output is opened: opening it for writing would already
    // have emptied the input, whatever the message says.
    EXPECT_EQ(ReadFile(input), c.Content) << c.Line[0];
  }
}

TEST(Chunkmovie, ADashForAStandardStreamIsRefusedAndNoFileOfThatNameMade) {
  // "-" is read as standard input or output by many programs; here it would
  // name a file "-", so a pipe into a player got nothing and a stray file.
  ScratchDir dir;
  WriteFile(dir.Path("title.pcx"), PcxFileBytes(PlainPcx(FilledPixels(8, 2, 5), 8, 2)));
  WriteFile(dir.Path("clip.pmv"), MovieBytes(1, 8, 1, {{1, 2, 3, 4, 5, 6, 7, 8}}));
  const std::string output = "the output '-' is not standard output: give a file name (./- for a file of that name)";
  const std::string input = "the input '-' is not standard input: give /dev/stdin (./- for a file of that name)";
  const struct {
    Arguments Line;
    std::string Message;
  } cases[] = {
      {{"import", "title.pcx", "-o", "-"}, output},
      {{"unpack", "clip.pmv", "--size", "8x1", "-o", "-"}, output},
      {{"import", "-", "-o", "m.cmv"}, input},
      {{"export", "-", "-o", "m.gif"}, input},
      {{"unpack", "-", "--size", "8x1", "-o", "m.cmv"}, input},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  // The names in the cases are relative, so a file "-" would appear in the current folder. That is
  // made the scratch folder, where the count at the end can see it.
  std::filesystem::current_path(dir.Root());
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.Line);
    EXPECT_EQ(run.Code, 2) << c.Line[0] << ": " << run.Err;
    // Only the cause is looked for, as the same text serves several subcommands with different
    // prefixes.
    EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
  }
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  // The loop uses EXPECT and not ASSERT, so a failed case still gets here.
  std::filesystem::current_path(before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 2) << "nothing but the inputs";
}

// A name that would set the terminal's title and clear its screen if its bytes reached it.
TEST(Chunkmovie, OutsideTextIsShownWithItsControlBytesInCaretForm) {
  ScratchDir dir;
  const std::string odd = "x\x1b]0;t\a\x1b[2J\x7f";
  // Caret form writes a control byte as ^ and the character 64 away from it: ESC 27 becomes ^[
  // (91), BEL 7 becomes ^G (71), and DEL 127 becomes ^? (63).
  const std::string shown = "x^[]0;t^G^[[2J^?";
  const std::string cut = dir.Path(odd + ".cmv");
  Bytes cutBytes = MovieBytes(2, 8, 1, {Bytes(8, 1), Bytes(8, 2)});
  // One byte short, so that info has an error to report besides the movie itself.
  cutBytes.pop_back();
  WriteFile(cut, cutBytes);
  const std::string colours = dir.Path(odd + ".pcx");
  WriteFile(colours, PcxFileBytes(PlainPcx(FilledPixels(8, 2, 200), 8, 2)));
  // A plain name on purpose: in the import case the odd text can then come only from the output's
  // name.
  const std::string levels = dir.Path("levels.pcx");
  WriteFile(levels, PcxFileBytes(PlainPcx(FilledPixels(8, 2, 5), 8, 2)));
  const std::string packed = dir.Path(odd + ".pmv");
  WriteFile(packed, {});
  const struct {
    std::string What;
    Arguments Line;
  } cases[] = {
      {"an error naming a missing file", {"info", dir.Path(odd + "gone.cmv")}},
      {"info's report of a movie and its error", {"info", cut}},
      {"info's report of a picture and its warning", {"info", colours}},
      {"info's report of a packed movie", {"info", "--size", "8x1", packed}},
      {"an unknown subcommand", {odd}},
      {"an option's value", {"info", "--size", odd, cut}},
      {"an unknown option", {"info", "--" + odd}},
      {"unpack's note naming its output", {"unpack", packed, "--size", "9x1", "-o", dir.Path(odd + "back.cmv")}},
      {"import's summary naming its output", {"import", levels, "-o", dir.Path(odd + "new.cmv")}},
  };
  // Newlines are left out because reports have lines; a tab would count. The cast matters where
  // char is signed: a UTF-8 byte such as 0xC3 would be -61 there and pass for a control byte below
  // 32.
  const auto controlBytes = [](const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 32 && byte != '\n') || byte == 127;
    });
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.Line);
    // The streams are joined because the name may turn up in either: reports go to one, errors to
    // the other.
    EXPECT_TRUE(Contains(run.Out + run.Err, shown)) << c.What << ":\n" << run.Out << run.Err;
    EXPECT_EQ(controlBytes(run.Out), 0) << c.What;
    EXPECT_EQ(controlBytes(run.Err), 0) << c.What;
  }
}

// The exit code of a shell command run by bash.
int ShellCode(const std::string& command) {
  // std::system hands the line to sh, which need not be bash, while the callers rely on bash's
  // PIPESTATUS and its unit for ulimit. Quoting makes the whole command one argument of bash -c.
  const int status = std::system(("bash -c " + Quoted(command) + " >/dev/null 2>&1").c_str());
  // A shell ended by a signal has no exit code; -1 is none that a test expects.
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
    // A linear congruential generator: the product wraps at 32 bits, and the shift keeps the top
    // four bits, a level from 0 to 15. The first step from 12345 gives 3554416254, so the first
    // level is 13. The fixed seed makes the same frames on every run.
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
    // The limit holds only for this one bash and what it starts. Writing past it raises SIGXFSZ,
    // which by default ends a process and would show as 128 plus the signal's number; 255 means
    // the program outlived the signal and reported the failed write itself.
    EXPECT_EQ(ShellCode("ulimit -f 2; " + program + " " + job + " -o " + Quoted(dir.Path(output))), 255) << output;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 2) << "only the inputs are left";
  // A reader that is gone before the report is written: the report is lost, the run still ends with 0.
  EXPECT_EQ(ShellCode("(sleep 0.2; exec " + program + " info " + Quoted(movie) + ") | true; exit ${PIPESTATUS[0]}"), 0);
}

// FFmpeg's libraries are loaded only by commands that decode or encode
// pictures with them: the loader's own account of each run (LD_DEBUG) names
// them for an import and never for help, version, info of chunk movies and
// pictures, unpack, or an export to GIF, which has a coder of its own.
TEST(ChunkmovieProgram, OnlyCommandsThatCodePicturesLoadFFmpeg) {
  ScratchDir dir;
  const std::string program = Quoted(CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie");
  const std::string movie = dir.Path("m.cmv");
  WriteFile(movie, MovieBytes(2, 80, 50, {Bytes(4000, 3), Bytes(4000, 9)}));
  // The packed movie is made by the deltapress tool. ASSERT, because the info and unpack runs
  // below cannot do without it.
  ASSERT_TRUE(RunShell(Quoted(CHUNKMOVIE_BINARY_DIR "/bin/deltapress") + " " + Quoted(movie) + " " +
                       Quoted(dir.Path("m.pmv")) + " >/dev/null"));
  const std::string picture = dir.Path("p.pcx");
  WriteFile(picture, PcxFileBytes(PlainPcx(FilledPixels(80, 50, 7), 80, 50)));
  const std::string loads = dir.Path("loads.txt");
  // Runs the program once under the loader's trace and tells whether libavcodec is named in it.
  // The run itself must succeed, since one that stopped early might not have got as far as loading
  // the library.
  const auto loadsFFmpeg = [&](const std::string& arguments) {
    EXPECT_EQ(ShellCode("LD_DEBUG=libs LD_DEBUG_OUTPUT=" + Quoted(loads) + " " + program + " " + arguments), 0)
        << arguments;
    std::string account;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
      // The loader adds a dot and the process number to the name it is given, so the file is found
      // by its beginning.
      if (entry.path().filename().string().rfind("loads.txt.", 0) == 0) {
        const Bytes text = ReadFile(entry.path().string());
        account.append(text.begin(), text.end());
        // Removed once read, or the account of the import would still be there for the next run
        // and count against it.
        std::filesystem::remove(entry.path());
      }
    }
    // An empty account names no library either, and would let every check for its absence pass
    // without having tested anything.
    EXPECT_FALSE(account.empty()) << "the loader wrote no account of " << arguments;
    return account.find("libavcodec") != std::string::npos;
  };
  // The import comes first as the counterpart: it shows that the search does find the library when
  // it is loaded, which gives the negative answers below their meaning.
  EXPECT_TRUE(loadsFFmpeg("import " + Quoted(picture) + " -q -o " + Quoted(dir.Path("p.cmv"))));
  const std::string withoutPictures[] = {
      "--help",
      "--version",
      "import --help",
      "info " + Quoted(movie),
      "info " + Quoted(dir.Path("m.pmv")) + " --size 80x50",
      "info " + Quoted(picture),
      "unpack " + Quoted(dir.Path("m.pmv")) + " --size 80x50 -o " + Quoted(dir.Path("u.cmv")),
      "export " + Quoted(movie) + " -q -o " + Quoted(dir.Path("m.gif")),
  };
  for (const std::string& arguments : withoutPictures) EXPECT_FALSE(loadsFFmpeg(arguments)) << arguments;
}

}  // namespace
