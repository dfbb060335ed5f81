/*
 * Holds the fixed table that ties each subcommand's name and help to its rules and its function.
 * Subcommands hands the rows out as a read-only view; a row's LineRules are what CheckLine applies
 * before the row's function gets the line.
 */
#include "chunkmovie/command_line/subcommands.h"

#include <array>

#include "chunkmovie/export/export_command.h"
#include "chunkmovie/export/screen_encoder.h"
#include "chunkmovie/export/web_page.h"
#include "chunkmovie/import/import_command.h"
#include "chunkmovie/info/info_command.h"
#include "chunkmovie/play/play_command.h"
#include "chunkmovie/unpack/unpack_command.h"

namespace {

// The inner braces fill LineRules by position: no input, a second input, no output, the test of
// the output's name, the complaint when that fails. The export row accepts a name that has an
// output kind or is a page's; RunExport relies on this and takes a name without a kind for a page.
constexpr std::array SubcommandTable = {
    Subcommand{"import",
               "make a chunk movie of pictures and videos",
               &ImportHelp,
               {"no input given", "", "no output given (add -o OUTPUT.cmv)", nullptr, ""},
               RunImport},
    Subcommand{"info",
               "show what movies hold and whether they are sound",
               &InfoHelp,
               {"no file given", "", "", nullptr, ""},
               RunInfo},
    Subcommand{"export",
               "write what chunkplay shows as a GIF, an animated PNG, a video or a web page",
               &ExportHelp,
               {"no movie given", "one movie at a time", "no output given (-o OUTPUT.gif, .png, .mp4, .webm or .html)",
                [](std::string_view output) { return OutputKindOf(output).has_value() || IsPageName(output); },
                "name the output .gif, .png, .mp4, .webm or .html"},
               RunExport},
    Subcommand{"unpack",
               "turn packed movies (PMV) back into a chunk movie",
               &UnpackHelp,
               {"no packed movie given", "", "no output given (-o MOVIE.cmv)", nullptr, ""},
               RunUnpack},
    Subcommand{"play", "play videos, pictures and movies live in the chunk look, with keys to tune it", &PlayHelp,
               PlayLine, RunPlay},
};

}  // namespace

std::span<const Subcommand> Subcommands() { return SubcommandTable; }
