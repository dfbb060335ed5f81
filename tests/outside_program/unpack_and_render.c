/* A program outside the tree, built against the installed chunkmovie.h: it
   reads the numbered PMV files of one movie in order onto one frame, writes
   every frame it decodes and every screen the viewer would show for it.
   Usage: unpack_and_render WIDTH HEIGHT FRAMES_OUT SCREENS_OUT PMV...
   Ends with 0, or 1 naming what failed. */
#define CHUNKMOVIE_IMPLEMENTATION
#include <chunkmovie.h>

#include <stdio.h>
#include <stdlib.h>

static uint8_t input[1 << 20];
static uint8_t frame[255 * 255];
static uint8_t screen[CM_SCREEN_BYTES];

static int fail(const char *what, const char *name) {
  fprintf(stderr, "unpack_and_render: %s: %s\n", name, what);
  return 1;
}

int main(int argc, char **argv) {
  int width, height, i;
  FILE *frames, *screens;
  if (argc < 6) return fail("usage: unpack_and_render WIDTH HEIGHT FRAMES_OUT SCREENS_OUT PMV...", "arguments");
  width = atoi(argv[1]);
  height = atoi(argv[2]);
  frames = fopen(argv[3], "wb");
  screens = fopen(argv[4], "wb");
  if (frames == NULL || screens == NULL) return fail("cannot create", "output");
  for (i = 5; i < argc; ++i) {
    FILE *file = fopen(argv[i], "rb");
    size_t size, at = 0;
    if (file == NULL) return fail("cannot open", argv[i]);
    size = fread(input, 1, sizeof input, file);
    fclose(file);
    while (at < size) {
      const long used = cm_pmv_decode(input + at, size - at, frame, width, height);
      if (used < 0) return fail("no PMV form for this frame size", argv[i]);
      if (used == 0) return fail("the file ends inside a record", argv[i]);
      at += (size_t)used;
      cm_render(frame, width, height, CM_DITHER, -1, screen);
      fwrite(frame, 1, (size_t)width * (size_t)height, frames);
      fwrite(screen, 1, sizeof screen, screens);
    }
  }
  return fclose(frames) == 0 && fclose(screens) == 0 ? 0 : fail("cannot write", "output");
}
