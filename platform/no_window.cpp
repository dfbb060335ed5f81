// Built without SDL2: there is no window backend.
#include "platform/window_backend.h"

std::unique_ptr<WindowBackend> MakeWindowBackend() { return nullptr; }
