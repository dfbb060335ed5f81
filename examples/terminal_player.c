/* A terminal player of PMV files on chunkmovie.h: the screen the viewer
   shows, drawn in braille characters (2x4 pixels a character), at the
   viewer's pace. A PMV file does not hold its frame size; it is given.
     terminal_player [--once] WIDTH HEIGHT FILE.pmv...
   Numbered files of one movie (name01.pmv name02.pmv ...) are given in
   order. It plays until Ctrl-C, or one pass with --once. */
#define _POSIX_C_SOURCE 199309L
#define CHUNKMOVIE_IMPLEMENTATION
#include <chunkmovie.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stopped;

static void stop(int signal_number) {
  (void)signal_number;
  stopped = 1;
}

/* All the files, one after the other: their records make one movie. */
static uint8_t *read_files(char **names, int count, size_t *size) {
  uint8_t *bytes = NULL;
  int i;
  *size = 0;
  for (i = 0; i < count; ++i) {
    FILE *file = fopen(names[i], "rb");
    size_t got;
    if (file == NULL) {
      fprintf(stderr, "terminal_player: %s: cannot open\n", names[i]);
      exit(1);
    }
    do {
      uint8_t *more = realloc(bytes, *size + 65536);
      if (more == NULL) exit(1);
      bytes = more;
      got = fread(bytes + *size, 1, 65536, file);
      *size += got;
    } while (got > 0);
    fclose(file);
  }
  return bytes;
}

/* The movie's rectangle of the screen, a braille character for 2x4 pixels. */
static void draw(const uint8_t *screen, int width, int height) {
  static const uint8_t dot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  static char text[50 * (160 * 3 + 1) + 16];
  const int columns = 2 * (width < 80 ? width : 80), rows = height < 50 ? height : 50;
  size_t at = 0;
  int x, y, r, c;
  memcpy(text + at, "\033[H", 3);
  at += 3;
  for (y = 0; y < rows; ++y) {
    for (x = 0; x < columns; ++x) {
      unsigned bits = 0;
      for (r = 0; r < 4; ++r) {
        for (c = 0; c < 2; ++c) {
          if (screen[(4 * y + r) * CM_SCREEN_WIDTH + 2 * x + c] != CM_BLACK) bits |= dot[r][c];
        }
      }
      text[at++] = (char)0xE2; /* U+2800 + bits in UTF-8 */
      text[at++] = (char)(0xA0 | bits >> 6);
      text[at++] = (char)(0x80 | (bits & 0x3F));
    }
    text[at++] = '\n';
  }
  fwrite(text, 1, at, stdout);
  fflush(stdout);
}

static void wait_retraces(uint32_t retraces) {
  const double seconds = retraces / CM_RETRACE_HZ;
  struct timespec pause;
  pause.tv_sec = (time_t)seconds;
  pause.tv_nsec = (long)((seconds - (double)pause.tv_sec) * 1e9);
  nanosleep(&pause, NULL);
}

int main(int argc, char **argv) {
  static uint8_t frame[255 * 255], screen[CM_SCREEN_BYTES];
  const int once = argc > 1 && strcmp(argv[1], "--once") == 0;
  size_t size, at, frames = 0, k;
  uint8_t *movie;
  int width, height;
  long used;
  if (argc < 4 + once) {
    fprintf(stderr, "usage: terminal_player [--once] WIDTH HEIGHT FILE.pmv...\n");
    return 2;
  }
  width = atoi(argv[1 + once]);
  height = atoi(argv[2 + once]);
  movie = read_files(argv + 3 + once, argc - 3 - once, &size);
  /* A first reading counts the frames, for the play rule's last one. */
  for (at = 0; (used = cm_pmv_decode(movie + at, size - at, frame, width, height)) > 0; at += (size_t)used) ++frames;
  if (used < 0) {
    fprintf(stderr, "terminal_player: %dx%d frames have no PMV form\n", width, height);
    return 1;
  }
  if (at < size) fprintf(stderr, "terminal_player: the last record is cut; %lu frames are whole\n", (unsigned long)frames);

  signal(SIGINT, stop);
  fputs("\033[?25l\033[2J", stdout); /* no cursor, a clear terminal */
  do {
    memset(frame, 0, sizeof frame); /* each pass decodes from the first record */
    memset(screen, CM_BLACK, sizeof screen);
    for (at = 0, k = 0; k < frames && !stopped; ++k) {
      at += (size_t)cm_pmv_decode(movie + at, size - at, frame, width, height);
      cm_render(frame, width, height, CM_DITHER, -1, screen);
      draw(screen, width, height);
      wait_retraces(cm_frame_retraces(k, frames, CM_FRAME_DELAY, CM_REPEAT_DELAY));
    }
  } while (!once && !stopped && frames > 0);
  fputs("\033[?25h", stdout);
  free(movie);
  return 0;
}
