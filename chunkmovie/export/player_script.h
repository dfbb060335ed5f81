#pragma once
// The web player, built from web/player.js and chunkmovie.h: the classic
// script, which defines ChunkMovie and the <chunk-movie> element, and the
// same as an ES module.

#include <string_view>

extern const std::string_view PlayerScript;
extern const std::string_view PlayerModule;
