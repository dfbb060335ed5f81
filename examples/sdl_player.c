/* A window player of PMV files on chunkmovie.h and SDL2: the viewer's
   320x200 screen, three times enlarged, at the viewer's pace.
     sdl_player [--once] [--pixel] [--fast] WIDTH HEIGHT FILE.pmv...
   Numbered files of one movie are given in order. A key or closing the
   window ends it; --once ends it after one pass. --pixel draws with the
   pixel chunks, --fast as the viewer's fast output mode. */
#define CHUNKMOVIE_IMPLEMENTATION
#include <SDL.h>
#include <chunkmovie.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint8_t* read_files(char** names, int count, size_t* size) {
  uint8_t* bytes = NULL;
  int i;
  *size = 0;
  for (i = 0; i < count; ++i) {
    FILE* file = fopen(names[i], "rb");
    size_t got;
    if (file == NULL) {
      fprintf(stderr, "sdl_player: %s: cannot open\n", names[i]);
      exit(1);
    }
    do {
      uint8_t* more = realloc(bytes, *size + 65536);
      if (more == NULL) exit(1);
      bytes = more;
      got = fread(bytes + *size, 1, 65536, file);
      *size += got;
    } while (got > 0);
    fclose(file);
  }
  return bytes;
}

/* True when a key or the window's closing asks to end. */
static int asked_to_end(void) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  static uint8_t frame[255 * 255], screen[CM_SCREEN_BYTES];
  int once = 0, type = CM_DITHER, fast = 0, first = 1, width, height, ended = 0, fast_row = 0;
  size_t size, at, frames = 0, k;
  uint8_t* movie;
  long used;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  for (; first < argc && strncmp(argv[first], "--", 2) == 0; ++first) {
    if (strcmp(argv[first], "--once") == 0)
      once = 1;
    else if (strcmp(argv[first], "--pixel") == 0)
      type = CM_PIXEL;
    else if (strcmp(argv[first], "--fast") == 0)
      fast = 1;
    else
      break;
  }
  if (argc < first + 3) {
    fprintf(stderr, "usage: sdl_player [--once] [--pixel] [--fast] WIDTH HEIGHT FILE.pmv...\n");
    return 2;
  }
  width = atoi(argv[first]);
  height = atoi(argv[first + 1]);
  movie = read_files(argv + first + 2, argc - first - 2, &size);
  for (at = 0; (used = cm_pmv_decode(movie + at, size - at, frame, width, height)) > 0; at += (size_t)used) ++frames;
  if (used < 0) {
    fprintf(stderr, "sdl_player: %dx%d frames have no PMV form\n", width, height);
    return 1;
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_player: %s\n", SDL_GetError());
    return 1;
  }
  window = SDL_CreateWindow("sdl_player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 3 * CM_SCREEN_WIDTH,
                            3 * CM_SCREEN_HEIGHT, 0);
  renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
  /* In RGB332 the screen's bytes are already their colours: 0 black, 255 white. */
  texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB332, SDL_TEXTUREACCESS_STREAMING, CM_SCREEN_WIDTH,
                                         CM_SCREEN_HEIGHT)
                     : NULL;
  if (texture == NULL) {
    fprintf(stderr, "sdl_player: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  do {
    memset(frame, 0, sizeof frame);
    memset(screen, CM_BLACK, sizeof screen); /* the viewer clears the screen at every pass */
    for (at = 0, k = 0; k < frames && !ended; ++k) {
      at += (size_t)cm_pmv_decode(movie + at, size - at, frame, width, height);
      cm_render(frame, width, height, type, fast ? fast_row : -1, screen);
      fast_row = (fast_row + 1) % 4; /* never reset, not even between passes */
      SDL_UpdateTexture(texture, NULL, screen, CM_SCREEN_WIDTH);
      SDL_RenderCopy(renderer, texture, NULL, NULL);
      SDL_RenderPresent(renderer);
      SDL_Delay((Uint32)(cm_frame_retraces(k, frames, CM_FRAME_DELAY, CM_REPEAT_DELAY) * 1000 / CM_RETRACE_HZ));
      ended = asked_to_end();
    }
    if (frames == 0) { /* an empty movie: a black screen for the repeat delay a pass */
      SDL_Delay((Uint32)(CM_REPEAT_DELAY * 1000 / CM_RETRACE_HZ));
      ended = asked_to_end();
    }
  } while (!once && !ended);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  free(movie);
  return 0;
}
