#pragma once
// The name a chunk movie is written under (import, unpack). A name that ends
// as a picture or a video (x.gif) would give a file that is neither, so it is
// refused, with a hint to export, which makes those; a name with any other
// extension than .cmv is written with a warning.

#include <optional>
#include <string>

// Throws UsageFailure for a picture or video name; gives the warning for another extension.
std::optional<std::string> CheckMovieOutputName(const std::string& name);
