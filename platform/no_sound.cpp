// Built without SDL2: there is no sound output.
#include "platform/sound_output.h"

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string& why) {
  why = "built without SDL2";
  return nullptr;
}
