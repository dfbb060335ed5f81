#pragma once
// Small files in the scratch folder that fuzzed command lines and data files
// can name with one letter: a movie, pictures of several sizes, a data file
// and an empty file.

#include <cstdint>
#include <vector>

struct PictureFixture {
  const char* Name;
  int Width;
  int Height;
};

// Levels above 15 included, so that forcing them to 0 is exercised.
inline constexpr PictureFixture FixturePictures[] = {
    {"a", 16, 2}, {"b", 16, 2}, {"c", 8, 3}, {"d", 1, 1}, {"e", 255, 200}, {"f", 321, 1},
};

// The pixels of a fixture picture, row after row.
std::vector<std::uint8_t> FixturePixels(const PictureFixture& picture);

// Writes, once per process: the pictures above, "M" (a movie of 3 frames of
// 16 x 2 chunks), "L" (a data file naming a and b) and "E" (empty).
void WriteToolFixtures();
