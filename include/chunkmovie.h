/* chunkmovie.h - chunk movies (CMV), packed movies (PMV) and the chunk look,
   in one file of C99.

   Copyright 2026 chunkmovie developers. MIT licence: free to use, copy,
   change and pass on with this notice kept, without any warranty (the full
   text is the file LICENSE of the chunkmovie sources).

   A chunk movie is a small animation whose frames are grids of chunks, each
   chunk one byte holding a brightness level from 0 (dark) to 15 (bright).
   This file reads the header of a CMV file, turns the records of a PMV file
   back into frames, and draws a frame onto a 320x200 screen of black and
   white pixels exactly as the chunkplay viewer does, with the viewer's rule
   for how long each frame stays.

   Use: in exactly one C or C++ file of a program,

       #define CHUNKMOVIE_IMPLEMENTATION
       #include "chunkmovie.h"

   and include it plainly elsewhere. The library allocates nothing and does
   no input or output of its own: the caller hands in buffers and their
   lengths, and it never reads or writes past them. It needs nothing beyond
   <stddef.h>, <stdint.h> and <string.h>.


   CMV FILES

   A CMV file is a 14-byte header followed by the frames, nothing else:

       offset  size  field
       0       10    the ASCII characters "ChunkMovie" (no length byte, no
                     terminator; compared exactly, letter case too)
       10      2     frames: the frame count, unsigned, low byte first
       12      1     width: the frame width in chunks, unsigned
       13      1     height: the frame height in chunks, unsigned
       14      ...   frames x width x height level bytes

   Frame k (counted from 0) starts at 14 + k x width x height. Each frame is
   its chunk rows from the top down, each row left to right: the chunk in
   column x and row y is byte y x width + x of the frame. So a movie is at
   most 255 x 255 chunks and 65535 frames. There is no frame header, no
   length, no checksum and no trailer; bytes after the last frame are never
   read. A file that ends inside a frame holds the frames before it whole;
   the cut frame is not one. Width or height may be 0: every frame is then
   empty. A chunk byte above 15 counts by its low four bits when drawn.


   PMV FILES

   A PMV file is a plain sequence of records, one per frame, with no header,
   no signature, no frame count and no trailer: the frame size comes from the
   CMV file that was packed, and each record's length from its mask. For
   frames of S = width x height chunks, let G = S div 8, the whole groups of
   eight chunks. A record is:

       ChangeMask    G bytes. Byte g covers chunks 8g..8g+7 in frame order:
                     bit 7 (the highest) is chunk 8g, bit 6 chunk 8g+1, down
                     to bit 0 for chunk 8g+7. A bit is 1 when the chunk's
                     byte differs from the frame before.
       PackedLevels  (N + 1) div 2 bytes for the N one bits of the mask: the
                     new levels of the changed chunks in chunk order, two to
                     a byte, the first in the high four bits. An odd last
                     level has 0 in the low four bits (a reader ignores them).

   So a record is G to 5G bytes long, and a frame where nothing changed is G
   zero bytes. The frame before the first record is all zero. The last
   S mod 8 chunks of every frame are never stored: a reader leaves them 0.
   A movie of fewer than 8 chunks a frame has no PMV form (its records would
   take no bytes).

   A movie packed into several numbered files (name01.pmv, name02.pmv, ...)
   is one sequence of records cut between records: the frame before the
   first record of a file is the last frame of the file before, so the files
   are read in order onto one frame, and a file alone is not a movie. A
   record never spans two files. A file that ends inside a record was cut;
   the frames before the cut are whole.


   THE CHUNK LOOK

   The screen is 320 x 200 pixels, one byte each, row after row: pixel (x, y)
   is byte 320y + x. It holds 0 (black) or 255 (white). Chunk (cx, cy) of a
   frame is drawn as the 4x4 block of pixels x 4cx..4cx+3, y 4cy..4cy+3, at
   the top-left corner without scaling; a movie wider than 80 chunks or
   higher than 50 shows its top-left 80 x 50 chunks, and pixels outside the
   movie are not touched. The block is a pattern chosen by the chunk's level
   (the low four bits of its byte) from one of two tables, CM_DITHER (the
   viewer's default) or CM_PIXEL. A table is 16 patterns of 16 bytes: level
   L's pattern row r (0 at the top) is bytes 16L + 4r .. 16L + 4r + 3, left
   pixel first. CM_DITHER_PATTERNS and CM_PIXEL_PATTERNS below give them.

   The fast output mode draws only one pattern row of every chunk a frame,
   row 0 for the first frame drawn, then 1, 2, 3, 0 and so on, never reset
   (not even when the movie starts again); the other rows keep what earlier
   frames drew. The viewer clears the screen to black at the start of every
   pass of the movie.


   THE PLAY RULE

   Time is counted in retraces of the screen, CM_RETRACE_HZ a second. The
   viewer draws a frame, shows it at the next retrace and then waits the
   frame delay (default 1 retrace); after the last frame of a pass it also
   waits the repeat delay (default 10), then starts again from the first
   frame. So frame k of n stays cm_frame_retraces(k, n, delay, repeat)
   retraces: 1 + delay, and 1 + delay + repeat for the last. A movie of no
   frames shows a black screen. */

#ifndef CHUNKMOVIE_H
#define CHUNKMOVIE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes: 0 or a count for success, these for failure. */
#define CM_E_SHORT (-1)     /* fewer bytes than a CMV header */
#define CM_E_SIGNATURE (-2) /* the bytes do not start with "ChunkMovie" */
#define CM_E_SIZE (-3)      /* a frame size with no PMV form: not 1..255 by 1..255, or under 8 chunks */

#define CM_HEADER_BYTES 14
#define CM_MAX_SIZE 255 /* chunks across or down */

#define CM_SCREEN_WIDTH 320
#define CM_SCREEN_HEIGHT 200
#define CM_SCREEN_BYTES 64000
#define CM_CHUNK_PIXELS 4 /* a chunk is 4x4 pixels */
#define CM_BLACK 0x00
#define CM_WHITE 0xFF

/* The two pattern tables (the numbers of the viewer's /T option). */
#define CM_DITHER 1
#define CM_PIXEL 2

/* The play rule's clock and the viewer's delays when none are given. */
#define CM_RETRACE_HZ 70.086
#define CM_FRAME_DELAY 1
#define CM_REPEAT_DELAY 10

typedef struct cm_header {
  unsigned frames; /* 0..65535 */
  int width;       /* chunks across, 0..255 */
  int height;      /* chunks down, 0..255 */
} cm_header;

/* Reads a CMV header from the first `size` bytes of a file. Returns 0, or
   CM_E_SHORT for fewer than 14 bytes, or CM_E_SIGNATURE. `out` is written
   only on success. */
int cm_read_header(const uint8_t* bytes, size_t size, cm_header* out);

/* The whole frames a CMV file of `size` bytes holds, at most the header's
   count: fewer when the file was cut. */
unsigned cm_whole_frames(const cm_header* header, size_t size);

/* The length of the PMV record at `record` for frames of width x height
   chunks: 0 when `available` does not hold its mask, CM_E_SIZE for a frame
   size with no PMV form. A record holds the levels it needs or is cut; no
   record is impossible in itself. */
long cm_pmv_record_bytes(const uint8_t* record, size_t available, int width, int height);

/* Applies the PMV record at `record` to `frame` (width x height bytes, the
   frame before on entry, all zero before the first record). Returns the
   bytes used (the record's length); 0, leaving the frame as it was, when
   `available` holds less than the whole record; CM_E_SIZE for a frame size
   with no PMV form. Reads at most `available` bytes and writes only the
   first 8 x (width x height div 8) bytes of `frame`. */
long cm_pmv_decode(const uint8_t* record, size_t available, uint8_t* frame, int width, int height);

/* The 256-byte pattern table of CM_DITHER or CM_PIXEL; NULL for any other type. */
const uint8_t* cm_patterns(int type);

/* Draws a frame of width x height chunks onto `screen` as the viewer does,
   with the patterns of CM_DITHER or CM_PIXEL (any other type draws
   nothing). `fast_row` is -1 for the whole frame, or the pattern row 0..3
   the fast output mode draws (taken mod 4). */
void cm_render(const uint8_t* frame, int width, int height, int type, int fast_row, uint8_t screen[64000]);

/* The same with a pattern table of one's own, in the layout above. */
void cm_render_patterns(const uint8_t* frame, int width, int height, const uint8_t patterns[256], int fast_row,
                        uint8_t screen[64000]);

/* The retraces frame k (from 0) of a pass of `frames` stays on the screen,
   with the frame delay and the repeat delay in retraces. */
uint32_t cm_frame_retraces(size_t k, size_t frames, uint16_t frame_delay, uint16_t repeat_delay);

/* The pattern tables as data, one line per level from 0, each the level's
   four pattern rows left pixel first: X white, _ black. */
/* clang-format off */
#define CM_DITHER_PATTERNS \
  CM_PATTERN(____, ____, ____, ____), /*  0 */ \
  CM_PATTERN(X___, ____, ____, ____), /*  1 */ \
  CM_PATTERN(X___, ____, __X_, ____), /*  2 */ \
  CM_PATTERN(X_X_, ____, __X_, ____), /*  3 */ \
  CM_PATTERN(X_X_, ____, X_X_, ____), /*  4 */ \
  CM_PATTERN(X_X_, _X__, X_X_, ____), /*  5 */ \
  CM_PATTERN(X_X_, _X__, X_X_, ___X), /*  6 */ \
  CM_PATTERN(X_X_, _X_X, X_X_, ___X), /*  7 */ \
  CM_PATTERN(X_X_, _X_X, X_X_, _X_X), /*  8 */ \
  CM_PATTERN(XXX_, _X_X, X_X_, _X_X), /*  9 */ \
  CM_PATTERN(XXX_, _X_X, X_XX, _X_X), /* 10 */ \
  CM_PATTERN(XXXX, _X_X, X_XX, _X_X), /* 11 */ \
  CM_PATTERN(XXXX, _X_X, XXXX, _X_X), /* 12 */ \
  CM_PATTERN(XXXX, XX_X, XXXX, _X_X), /* 13 */ \
  CM_PATTERN(XXXX, XX_X, XXXX, _XXX), /* 14 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, XXXX)  /* 15 */

#define CM_PIXEL_PATTERNS \
  CM_PATTERN(____, ____, ____, ____), /*  0 */ \
  CM_PATTERN(____, _XX_, ____, ____), /*  1 */ \
  CM_PATTERN(____, _XX_, _X__, ____), /*  2 */ \
  CM_PATTERN(____, _XX_, _XX_, ____), /*  3 */ \
  CM_PATTERN(____, _XX_, _XXX, ____), /*  4 */ \
  CM_PATTERN(____, _XXX, _XXX, ____), /*  5 */ \
  CM_PATTERN(___X, _XXX, _XXX, ____), /*  6 */ \
  CM_PATTERN(__XX, _XXX, _XXX, ____), /*  7 */ \
  CM_PATTERN(_XXX, _XXX, _XXX, ____), /*  8 */ \
  CM_PATTERN(XXXX, _XXX, _XXX, ____), /*  9 */ \
  CM_PATTERN(XXXX, XXXX, _XXX, ____), /* 10 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, ____), /* 11 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, X___), /* 12 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, XX__), /* 13 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, XXX_), /* 14 */ \
  CM_PATTERN(XXXX, XXXX, XXXX, XXXX)  /* 15 */

/* One pattern: its four rows of four pixels, each row written as above. */
#define CM_PATTERN(row0, row1, row2, row3) CM_ROW_##row0, CM_ROW_##row1, CM_ROW_##row2, CM_ROW_##row3
#define CM_ROW_____ 0x00, 0x00, 0x00, 0x00
#define CM_ROW____X 0x00, 0x00, 0x00, 0xFF
#define CM_ROW___X_ 0x00, 0x00, 0xFF, 0x00
#define CM_ROW___XX 0x00, 0x00, 0xFF, 0xFF
#define CM_ROW__X__ 0x00, 0xFF, 0x00, 0x00
#define CM_ROW__X_X 0x00, 0xFF, 0x00, 0xFF
#define CM_ROW__XX_ 0x00, 0xFF, 0xFF, 0x00
#define CM_ROW__XXX 0x00, 0xFF, 0xFF, 0xFF
#define CM_ROW_X___ 0xFF, 0x00, 0x00, 0x00
#define CM_ROW_X__X 0xFF, 0x00, 0x00, 0xFF
#define CM_ROW_X_X_ 0xFF, 0x00, 0xFF, 0x00
#define CM_ROW_X_XX 0xFF, 0x00, 0xFF, 0xFF
#define CM_ROW_XX__ 0xFF, 0xFF, 0x00, 0x00
#define CM_ROW_XX_X 0xFF, 0xFF, 0x00, 0xFF
#define CM_ROW_XXX_ 0xFF, 0xFF, 0xFF, 0x00
#define CM_ROW_XXXX 0xFF, 0xFF, 0xFF, 0xFF
/* clang-format on */

#ifdef __cplusplus
}
#endif

#endif /* CHUNKMOVIE_H */

#ifdef CHUNKMOVIE_IMPLEMENTATION
#ifndef CHUNKMOVIE_IMPLEMENTED
#define CHUNKMOVIE_IMPLEMENTED

/* gcc and clang copy a fixed few bytes inline without a C library, as
   WebAssembly built with -nostdlib has none; other compilers use memcpy. */
#if defined(__GNUC__) || defined(__clang__)
#define CM_MEMCPY __builtin_memcpy
#else
#include <string.h>
#define CM_MEMCPY memcpy
#endif

#ifdef __cplusplus
extern "C" {
#endif

static const uint8_t cm_dither_table[256] = {CM_DITHER_PATTERNS};
static const uint8_t cm_pixel_table[256] = {CM_PIXEL_PATTERNS};

/* ---- CMV header ---- */

int cm_read_header(const uint8_t* bytes, size_t size, cm_header* out) {
  static const char signature[10] = {'C', 'h', 'u', 'n', 'k', 'M', 'o', 'v', 'i', 'e'};
  int i;
  if (size < CM_HEADER_BYTES) return CM_E_SHORT;
  for (i = 0; i < 10; ++i) {
    if (bytes[i] != (uint8_t)signature[i]) return CM_E_SIGNATURE;
  }
  out->frames = (unsigned)bytes[10] | (unsigned)bytes[11] << 8;
  out->width = bytes[12];
  out->height = bytes[13];
  return 0;
}

unsigned cm_whole_frames(const cm_header* header, size_t size) {
  const size_t frame_bytes = (size_t)header->width * (size_t)header->height;
  size_t whole;
  if (frame_bytes == 0) return header->frames;
  if (size < CM_HEADER_BYTES) return 0;
  whole = (size - CM_HEADER_BYTES) / frame_bytes;
  return whole < header->frames ? (unsigned)whole : header->frames;
}

/* ---- PMV records: the mask, then the levels ---- */

/* The mask bytes of a record, or 0 for a frame size with no PMV form. */
static size_t cm_groups(int width, int height) {
  if (width < 1 || width > CM_MAX_SIZE || height < 1 || height > CM_MAX_SIZE) return 0;
  return (size_t)width * (size_t)height / 8;
}

static unsigned cm_ones(uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return (unsigned)__builtin_popcountll(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (unsigned)((bits * 0x0101010101010101u) >> 56);
#endif
}

/* The changed chunks a mask marks: its one bits, eight mask bytes at a time. */
static size_t cm_changed_chunks(const uint8_t* mask, size_t groups) {
  size_t changed = 0, g = 0;
  for (; g + 8 <= groups; g += 8) {
    uint64_t eight;
    CM_MEMCPY(&eight, mask + g, 8);
    changed += cm_ones(eight);
  }
  for (; g < groups; ++g) changed += cm_ones(mask[g]);
  return changed;
}

long cm_pmv_record_bytes(const uint8_t* record, size_t available, int width, int height) {
  const size_t groups = cm_groups(width, height);
  if (groups == 0) return CM_E_SIZE;
  if (available < groups) return 0;
  return (long)(groups + (cm_changed_chunks(record, groups) + 1) / 2);
}

/* Puts the eight levels of one wholly changed group, from level `at` on,
   into its chunks. */
static void cm_whole_group(const uint8_t* levels, size_t at, uint8_t* chunks) {
  const uint8_t* pair = levels + at / 2;
  int c;
  if (at % 2 == 0) {
    for (c = 0; c < 8; c += 2) {
      chunks[c] = (uint8_t)(pair[c / 2] >> 4);
      chunks[c + 1] = (uint8_t)(pair[c / 2] & 0x0F);
    }
  } else {
    for (c = 0; c < 8; c += 2) {
      chunks[c] = (uint8_t)(pair[c / 2] & 0x0F);
      chunks[c + 1] = (uint8_t)(pair[c / 2 + 1] >> 4);
    }
  }
}

long cm_pmv_decode(const uint8_t* record, size_t available, uint8_t* frame, int width, int height) {
  const long bytes = cm_pmv_record_bytes(record, available, width, height);
  const size_t groups = cm_groups(width, height);
  const uint8_t* levels;
  size_t at = 0; /* the next level, counted in half bytes */
  size_t g = 0;
  if (bytes <= 0) return bytes;
  if ((size_t)bytes > available) return 0; /* cut in its levels */
  levels = record + groups;                /* only now: an empty record may be no pointer at all */
  while (g < groups) {
    unsigned bits;
    int b;
    /* Most of a frame stays: eight unchanged groups are passed at once. */
    if (g + 8 <= groups) {
      uint64_t eight;
      CM_MEMCPY(&eight, record + g, 8);
      if (eight == 0) {
        g += 8;
        continue;
      }
    }
    bits = record[g];
    if (bits == 0xFF) {
      cm_whole_group(levels, at, frame + 8 * g);
      at += 8;
    } else {
      for (b = 0; b < 8; ++b) {
        if (bits & (0x80u >> b)) {
          const uint8_t pair = levels[at / 2];
          frame[8 * g + (size_t)b] = (uint8_t)(at % 2 == 0 ? pair >> 4 : pair & 0x0F);
          ++at;
        }
      }
    }
    ++g;
  }
  return bytes;
}

/* ---- The chunk look ---- */

const uint8_t* cm_patterns(int type) {
  if (type == CM_DITHER) return cm_dither_table;
  if (type == CM_PIXEL) return cm_pixel_table;
  return NULL;
}

/* A pattern row moves as one 32-bit unit. */
static void cm_copy_row(const uint8_t* row, uint8_t* pixels) {
  uint32_t unit;
  CM_MEMCPY(&unit, row, 4);
  CM_MEMCPY(pixels, &unit, 4);
}

void cm_render_patterns(const uint8_t* frame, int width, int height, const uint8_t patterns[256], int fast_row,
                        uint8_t screen[64000]) {
  const int columns = width < CM_SCREEN_WIDTH / 4 ? width : CM_SCREEN_WIDTH / 4;
  const int rows = height < CM_SCREEN_HEIGHT / 4 ? height : CM_SCREEN_HEIGHT / 4;
  int cx, cy;
  if (columns <= 0) return; /* an empty frame may be no pointer at all */
  for (cy = 0; cy < rows; ++cy) {
    const uint8_t* chunk = frame + (size_t)width * (size_t)cy;
    uint8_t* block = screen + (size_t)CM_SCREEN_WIDTH * 4 * (size_t)cy;
    if (fast_row < 0) {
      for (cx = 0; cx < columns; ++cx, block += 4) {
        /* The pattern is found by a shift: only the low four bits count. */
        const uint8_t* pattern = patterns + ((chunk[cx] << 4) & 0xF0);
        cm_copy_row(pattern, block);
        cm_copy_row(pattern + 4, block + CM_SCREEN_WIDTH);
        cm_copy_row(pattern + 8, block + 2 * CM_SCREEN_WIDTH);
        cm_copy_row(pattern + 12, block + 3 * CM_SCREEN_WIDTH);
      }
    } else {
      const int row = fast_row % 4;
      uint8_t* pixels = block + CM_SCREEN_WIDTH * row;
      for (cx = 0; cx < columns; ++cx, pixels += 4) cm_copy_row(patterns + ((chunk[cx] << 4) & 0xF0) + 4 * row, pixels);
    }
  }
}

void cm_render(const uint8_t* frame, int width, int height, int type, int fast_row, uint8_t screen[64000]) {
  const uint8_t* patterns = cm_patterns(type);
  if (patterns != NULL) cm_render_patterns(frame, width, height, patterns, fast_row, screen);
}

/* ---- The play rule ---- */

uint32_t cm_frame_retraces(size_t k, size_t frames, uint16_t frame_delay, uint16_t repeat_delay) {
  return 1u + (uint32_t)frame_delay + (k + 1 == frames ? (uint32_t)repeat_delay : 0u);
}

#ifdef __cplusplus
}
#endif

#endif /* CHUNKMOVIE_IMPLEMENTED */
#endif /* CHUNKMOVIE_IMPLEMENTATION */
