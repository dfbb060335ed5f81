/*
 * Judges an output name by its extension alone and touches nothing on disk. CheckMovieOutputName
 * gets the lower-case extension from ExtensionOf and has three outcomes: nothing for .cmv or no
 * extension, an exception for a listed picture, video or web page, and a warning text for the
 * rest, which the caller has to show.
 */
#include "chunkmovie/import/movie_output_name.h"

#include <algorithm>
#include <string_view>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/export/screen_encoder.h"

namespace {

// Extensions of pictures, videos and web pages, in lower case.
constexpr std::string_view PictureAndVideoExtensions[] = {
    "gif", "png", "apng", "jpg", "jpeg", "bmp", "pcx", "tif", "tiff", "webp", "avif", "ppm", "pgm",
    "mp4", "m4v", "mov",  "mkv", "webm", "avi", "ogv", "mpg", "mpeg", "flv",  "wmv",  "ts",  "html",
};

// The extension of the name's last part, in lower case; empty when it has none.
std::string ExtensionOf(const std::string& name) {
  const std::size_t part = name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1;
  const std::size_t dot = name.find_last_of('.');
  // A dot inside a folder name ("a.b/clip") or at the very start of the last part (".gif") is no
  // extension. "clip." passes this test but yields an empty one too.
  if (dot == std::string::npos || dot <= part) return "";
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension;
}

}  // namespace

std::optional<std::string> CheckMovieOutputName(const std::string& name) {
  const std::string extension = ExtensionOf(name);
  if (extension.empty() || extension == "cmv") return std::nullopt;
  if (std::ranges::find(PictureAndVideoExtensions, extension) != std::end(PictureAndVideoExtensions)) {
    // OutputKindOf decides whether the hint can repeat the user's own name in an export command or
    // has to list extensions instead.
    const std::string hint = OutputKindOf(name)
                                 ? "'chunkmovie export MOVIE.cmv -o " + name + "' makes one of a movie"
                                 : "chunkmovie export makes a .gif, .png, .mp4, .webm or .html of a movie";
    throw UsageFailure("'" + name +
                       "' names a picture, a video or a web page, but a chunk movie is written here: name it .cmv (" +
                       hint + ")");
  }
  return name + ": a chunk movie is written under a name that does not end in .cmv";
}
