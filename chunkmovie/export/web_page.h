#pragma once
// The web pages chunkmovie export writes: the movie in the project's web
// player, as chunkplay plays it, on a black page. A self-contained page holds
// the player's script, the movie (packed as PMV, in base64) and its sound
// track, if any; a site's page loads them from files beside it.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/look/played_frame.h"

struct PageSettings {
  PlayTiming Timing;
  bool PixelChunks = false;
  bool FastOutput = false;
  std::uint32_t Passes = 0;  // 0 for ever, as chunkplay
};

// The movie's bytes as the page carries them: a PMV when its frames pack
// (a multiple of 8 chunks), else the CMV file itself, whose last chunks a
// PMV could not hold.
struct PageMovie {
  std::string Bytes;
  std::string Size;   // "80x50" for a PMV, empty for a CMV
  std::string Sound;  // a sound track to play with it (WebM), or none
};

// The page with the player's classic script and the movie inside.
std::string SelfContainedPage(std::string_view title, const PageMovie& movie, const PageSettings& settings);

// The page of a site: it loads chunk-movie.js, the movie file and the sound
// file (when the movie has sound) from the folder `assetsUrl` ("" for the
// page's own, else ending in "/").
std::string SitePage(std::string_view title, std::string_view assetsUrl, std::string_view movieFile,
                     std::string_view soundFile, const PageMovie& movie, const PageSettings& settings);

// Whether an output name asks for a page: .html or .htm, in either case.
bool IsPageName(std::string_view name);
