/* Times chunkmovie.h as a player uses it, on one core, beside a plain copy of
   the same bytes: decoding a whole PMV file in place onto one frame (frame
   bytes made a second, in GB/s), and cm_render of an 80x50 frame, whole and
   one fast row (nanoseconds a frame). Each figure is the best of five rounds.
   Usage: library_speed MOVIE.PMV WIDTH HEIGHT
   Prints: decode_GBps copy_GBps render_ns render_fast_ns screen_copy_ns */
#define _POSIX_C_SOURCE 199309L
#define CHUNKMOVIE_IMPLEMENTATION
#include <chunkmovie.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static uint8_t *read_whole(const char *name, size_t *size) {
  FILE *file = fopen(name, "rb");
  uint8_t *bytes;
  long length;
  if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0) return NULL;
  rewind(file);
  bytes = malloc((size_t)length + 1);
  if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) return NULL;
  fclose(file);
  *size = (size_t)length;
  return bytes;
}

/* Keeps a result alive, so that the compiler cannot drop the work. */
static volatile uint8_t sink;

int main(int argc, char **argv) {
  static uint8_t frame[255 * 255], screen[CM_SCREEN_BYTES], shown[CM_SCREEN_BYTES], movie[2][80 * 50];
  const int rounds = 5, draws = 20000;
  double decode = 1e30, copy = 1e30, full = 1e30, fast = 1e30, screen_copy = 1e30;
  size_t size, frames = 0, i;
  uint8_t *pmv, *copied;
  int width, height, round;
  if (argc != 4) {
    fprintf(stderr, "usage: library_speed MOVIE.PMV WIDTH HEIGHT\n");
    return 2;
  }
  width = atoi(argv[2]);
  height = atoi(argv[3]);
  pmv = read_whole(argv[1], &size);
  if (pmv == NULL) return 1;

  for (round = 0; round < rounds; ++round) {
    size_t at = 0;
    double start = now_seconds();
    long used;
    memset(frame, 0, sizeof frame);
    frames = 0;
    while ((used = cm_pmv_decode(pmv + at, size - at, frame, width, height)) > 0) {
      at += (size_t)used;
      ++frames;
    }
    if (at != size) return 1;
    start = now_seconds() - start;
    if (start < decode) decode = start;
  }
  sink = frame[0];
  /* The peer: every frame's bytes copied once, from a movie held in memory. */
  copied = malloc(frames * (size_t)width * (size_t)height);
  if (copied == NULL) return 1;
  memset(copied, 1, frames * (size_t)width * (size_t)height);
  for (round = 0; round < rounds; ++round) {
    double start = now_seconds();
    for (i = 0; i < frames; ++i) memcpy(frame, copied + i * (size_t)width * (size_t)height, (size_t)width * height);
    sink = frame[i % 64];
    start = now_seconds() - start;
    if (start < copy) copy = start;
  }

  for (i = 0; i < sizeof movie; ++i) movie[i / 4000][i % 4000] = (uint8_t)(i * 7 + i / 80);
  for (round = 0; round < rounds; ++round) {
    double start = now_seconds();
    for (i = 0; i < (size_t)draws; ++i) cm_render(movie[i & 1], 80, 50, CM_DITHER, -1, screen);
    start = now_seconds() - start;
    if (start < full) full = start;
    start = now_seconds();
    for (i = 0; i < (size_t)draws; ++i) cm_render(movie[i & 1], 80, 50, CM_DITHER, (int)(i & 3), screen);
    start = now_seconds() - start;
    if (start < fast) fast = start;
    start = now_seconds();
    for (i = 0; i < (size_t)draws; ++i) {
      memcpy(shown, screen, sizeof shown);
      screen[i % 64] ^= 1;
    }
    start = now_seconds() - start;
    if (start < screen_copy) screen_copy = start;
  }
  sink = screen[5] ^ shown[7];
  {
    const double bytes = (double)frames * width * height;
    printf("%.2f %.2f %.0f %.0f %.0f\n", bytes / decode / 1e9, bytes / copy / 1e9, full / draws * 1e9,
           fast / draws * 1e9, screen_copy / draws * 1e9);
  }
  return 0;
}
