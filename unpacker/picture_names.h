#pragma once
// Names of the pictures framesplit writes: the directory and the first
// characters of the name part of the output base, then the frame number in
// as many digits as the frame count needs, then ".pcx". Name part and digits
// share 8 characters.

#include <cstdint>
#include <string>

class PictureNames {
 public:
  PictureNames(const std::string& outputBase, std::uint16_t frameCount);

  std::string NameOf(unsigned frameNumber) const;  // frame numbers count from 0

 private:
  std::string prefix_;
  unsigned digits_;
};
