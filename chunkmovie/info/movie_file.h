#pragma once
// A chunk movie opened for reading its frames, its header read and checked:
// the signature, and that the file holds every frame the header promises.

#include <string>

#include "lib/formats/chunk_movie.h"

struct OpenedMovie {
  BinaryFile File;  // at the first frame
  MovieHeader Header;
};

// Throws CommandFailure naming the file when it is not a whole chunk movie.
OpenedMovie OpenWholeMovie(const std::string& name);
