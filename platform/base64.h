#pragma once
// Base64 (RFC 4648, with padding), as the terminal graphics protocol carries pictures.

#include <cstddef>
#include <cstdint>
#include <string>

void AppendBase64(std::string& out, const std::uint8_t* bytes, std::size_t count);
