#pragma once
// A whole chunk movie packed as PMV in memory, for the pages that carry it.

#include <string>

#include "lib/formats/chunk_movie.h"

// Reads every frame from a file positioned at its first; a failed read ends through the file layer.
std::string PackedMovieBytes(BinaryFile& movie, const MovieHeader& header);

// The movie as a CMV file holds it: the header, then every frame.
std::string WholeMovieBytes(BinaryFile& movie, const MovieHeader& header);
