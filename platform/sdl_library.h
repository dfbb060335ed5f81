#pragma once
// SDL2, loaded when the first window opens rather than when a program starts:
// linked in, it would bring some fifty libraries (X11, Wayland, sound, ...)
// into every run of every tool, milliseconds of start-up spent mostly for
// nothing. The window backend and the sound output call SDL through this table.

#include <SDL.h>

// The SDL functions the window backend uses, one a line (the formatter would
// fold the list differently on every run).
// clang-format off
#define CHUNKMOVIE_SDL_FUNCTIONS(F) \
  F(SetHint) \
  F(InitSubSystem) \
  F(QuitSubSystem) \
  F(WasInit) \
  F(CreateWindow) \
  F(DestroyWindow) \
  F(CreateRenderer) \
  F(DestroyRenderer) \
  F(GetRendererInfo) \
  F(GL_GetProcAddress) \
  F(CreateTexture) \
  F(DestroyTexture) \
  F(LockTexture) \
  F(UnlockTexture) \
  F(RenderSetLogicalSize) \
  F(SetRenderDrawColor) \
  F(RenderClear) \
  F(RenderCopy) \
  F(RenderPresent) \
  F(PollEvent) \
  F(GetCurrentVideoDriver) \
  F(OpenAudioDevice) \
  F(CloseAudioDevice) \
  F(PauseAudioDevice) \
  F(QueueAudio) \
  F(GetQueuedAudioSize) \
  F(ClearQueuedAudio) \
  F(GetCurrentAudioDriver) \
  F(GetError)
// clang-format on

struct SdlLibrary {
#define CHUNKMOVIE_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  CHUNKMOVIE_SDL_FUNCTIONS(CHUNKMOVIE_SDL_POINTER)
#undef CHUNKMOVIE_SDL_POINTER
};

// The loaded library, or null when this machine has no SDL2.
const SdlLibrary* Sdl();
