// Splits arbitrary text as a path: the parts are always pieces of the path in
// their places, the directory ends at a separator, the name holds no dot and
// keeps to 8 characters, the extension starts at the dot and keeps to 4.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/oracle.h"
#include "lib/path_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const PathParts parts = SplitPath(path);
  Require(path.starts_with(parts.Directory), "the directory is not where the path starts");
  Require(parts.Directory.empty() || std::string_view("/\\:").find(parts.Directory.back()) != std::string_view::npos,
          "the directory does not end at a separator");
  const std::string_view rest = path.substr(parts.Directory.size());
  Require(rest.find_first_of("/\\:") == std::string_view::npos, "a separator after the directory");
  Require(rest.starts_with(parts.Name) && parts.Name.size() <= 8, "the name is not the rest's start");
  Require(parts.Name.find('.') == std::string_view::npos, "a dot in the name");
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) {
    Require(parts.Extension.empty(), "an extension without a dot");
    Require(parts.Name.size() == std::min<std::size_t>(rest.size(), 8), "the name stops early");
  } else {
    Require(rest.substr(dot).starts_with(parts.Extension), "the extension is not at the dot");
    Require(parts.Extension.size() == std::min<std::size_t>(rest.size() - dot, 4), "the extension stops early");
  }
  return 0;
}
