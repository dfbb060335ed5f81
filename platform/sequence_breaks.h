#pragma once
// Where what a painter wrote may be split, for a question to go in between:
// before a control sequence that stands by itself (the cursor's place, the
// colours), never inside a string of commands (a sixel image, a graphics
// command), a sequence or a character. Pictures of text cells have breaks
// all along; an image has none inside.

#include <cstddef>
#include <string_view>
#include <vector>

// The places to split `bytes` at, each at least `every` bytes after the one
// before (the start), in order; none at the start or the end.
std::vector<std::size_t> SequenceBreaks(std::string_view bytes, std::size_t every);
