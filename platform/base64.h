#pragma once
// Base64 (RFC 4648, with padding), as the terminal graphics protocol carries pictures
// and a web page carries its movie, its sound and the player's WebAssembly.

#include <cstddef>
#include <cstdint>
#include <string>

void AppendBase64(std::string& out, const std::uint8_t* bytes, std::size_t count);
