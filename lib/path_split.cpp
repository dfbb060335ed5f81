/*
 * Cuts the path after its last separator, so dots in directory names are ignored, then splits the
 * rest at its first dot: "a.b/picture01.pcx" gives "a.b/", "picture0" and ".pcx".
 */
#include "lib/path_split.h"

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const std::size_t lastSeparator = path.find_last_of("/\\:");
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  parts.Directory = std::string(path.substr(0, nameStart));

  const std::string_view rest = path.substr(nameStart);
  const std::size_t dot = rest.find('.');
  parts.Name = std::string(rest.substr(0, dot).substr(0, 8));
  if (dot != std::string_view::npos) parts.Extension = std::string(rest.substr(dot, 4));
  return parts;
}
