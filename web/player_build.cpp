// Builds the web player from its script and chunkmovie.h: the header's
// code built for WebAssembly reads the movies, draws them and times them,
// and its constants (the retrace rate, the default delays, the chunk types)
// are written into the script from the header itself, so the page and
// chunkplay cannot drift apart.
//
//   player_build PLAYER.js CHUNKMOVIE.wasm OUT_DIR
//
// writes OUT_DIR/chunk-movie.mjs (an ES module), OUT_DIR/chunk-movie.js (a
// classic script that defines ChunkMovie) and OUT_DIR/player_script.cpp
// (both as text, for the pages chunkmovie export writes).
#include <chunkmovie.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/base64.h"

namespace {

std::string Base64(const std::string& bytes) {
  std::string text;
  AppendBase64(text, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return text;
}

std::string LookScript(const std::string& wasm) {
  std::ostringstream look;
  look << "const LOOK = {\n"
       << "  refreshRate: " << CM_RETRACE_HZ << ",\n"
       << "  frameDelay: " << CM_FRAME_DELAY << ",\n"
       << "  repeatDelay: " << CM_REPEAT_DELAY << ",\n"
       << "  dither: " << CM_DITHER << ",\n"
       << "  pixel: " << CM_PIXEL << ",\n"
       << "  wasm: \"" << Base64(wasm) << "\",\n"
       << "};\n";
  return look.str();
}

std::string ReadBytes(const char* path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    std::cerr << "player_build: cannot read " << path << "\n";
    ok = false;
  }
  return bytes.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "player_build: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

// A text as a C++ array of its bytes (a raw string may not hold every script).
std::string CppText(const std::string& name, const std::string& text) {
  std::ostringstream cpp;
  cpp << "constexpr char " << name << "Bytes[] = {";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 24 == 0) cpp << "\n";
    cpp << static_cast<int>(static_cast<unsigned char>(text[i])) << ",";
  }
  cpp << "0};\n";
  return cpp.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: player_build PLAYER.js CHUNKMOVIE.wasm OUT_DIR\n";
    return 2;
  }
  bool ok = true;
  const std::string player = ReadBytes(argv[1], ok);
  const std::string wasm = ReadBytes(argv[2], ok);
  if (!ok) return 1;
  const std::string body = LookScript(wasm) + player;
  std::string lower = body;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("</script") != std::string::npos) {
    std::cerr << "player_build: the player may not hold \"</script\", as a page holds it in a script element\n";
    return 1;
  }
  const std::string dir = argv[3];
  const std::string banner = "// chunk-movie: a player for chunk movies (CMV and PMV), made by player_build.\n";
  const std::string module = banner + body + "export { ChunkMovie };\nexport default ChunkMovie;\n";
  const std::string classic = banner + "(() => {\n" + body + "globalThis.ChunkMovie = ChunkMovie;\n})();\n";
  const std::string cpp =
      "// The web player's scripts, made by player_build.\n#include \"chunkmovie/export/player_script.h\"\n\nnamespace "
      "{\n" +
      CppText("Classic", classic) + CppText("Module", module) +
      "}  // namespace\n\n"
      "const std::string_view PlayerScript{ClassicBytes, sizeof ClassicBytes - 1};\n"
      "const std::string_view PlayerModule{ModuleBytes, sizeof ModuleBytes - 1};\n";
  const bool written = WriteText(dir + "/chunk-movie.mjs", module) && WriteText(dir + "/chunk-movie.js", classic) &&
                       WriteText(dir + "/player_script.cpp", cpp);
  return written ? 0 : 1;
}
