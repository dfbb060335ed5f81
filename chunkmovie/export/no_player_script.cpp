// A build without the web player (no clang and wasm-ld for WebAssembly): no
// scripts, and export says so when a page is asked for.
#include "chunkmovie/export/player_script.h"

const std::string_view PlayerScript;
const std::string_view PlayerModule;
