#pragma once
// A scratch file for fuzz inputs that the tools read by name.

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to a file of the given name in a per-process scratch directory; returns its path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string ScratchPath(const std::string& name);
