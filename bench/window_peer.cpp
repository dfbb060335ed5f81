// The peer for chunkplay's start in a window: the least an SDL2 program does
// to show one picture, a 320x200 picture stretched onto a 960x720 window's
// surface, and it ends once the picture is out.
// Usage: window_peer

#include <SDL.h>

#include <cstdint>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
  SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ARGB8888);
  if (screen == nullptr || picture == nullptr) return 1;
  auto* pixels = static_cast<std::uint32_t*>(picture->pixels);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      pixels[y * picture->pitch / 4 + x] = (x / 4 + y / 4) % 2 != 0 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  SDL_Rect whole{0, 0, 960, 720};
  SDL_BlitScaled(picture, nullptr, screen, &whole);
  SDL_UpdateWindowSurface(window);
  SDL_Quit();
  return 0;
}
