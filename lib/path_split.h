#pragma once
// Splits a path into the parts from which output names are formed: the
// directory (up to and including the last "/", "\" or ":"), the name (up to
// the first "." after the directory, at most 8 characters) and the
// extension (the rest, at most 4 characters), which the tools drop.

#include <string>
#include <string_view>

struct PathParts {
  std::string Directory;
  std::string Name;
  std::string Extension;
};

PathParts SplitPath(std::string_view path);
