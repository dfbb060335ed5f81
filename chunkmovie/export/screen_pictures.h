#pragma once
// export's single pictures: the screen of one moment (--frame, --at) as a
// PNG picture, or every shown screen as a numbered one when the output's
// name holds a number field as sequences are named (f%04d.png: f0001.png,
// f0002.png and on, from 1). Each picture appears under its name only when
// complete.

#include <cstdint>
#include <string>
#include <string_view>

#include "chunkmovie/export/screen_encoder.h"

// Whether a name holds a number field: %d, or %0Nd.
bool NamesNumberedPictures(std::string_view name);

// The name with its first number field filled in with number.
std::string NumberedPictureName(std::string_view pattern, std::uint64_t number);

// One screen (320x200, 0 black and 255 white) as a PNG picture at name, scaled as settings say.
void WriteScreenPicture(const std::string& name, const std::uint8_t* screen, const EncoderSettings& settings);
