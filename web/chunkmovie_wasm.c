/* chunkmovie.h as the web player's WebAssembly module: the CMV header, the
   PMV records, the chunk look and the play rule, with no C library. */
#define CHUNKMOVIE_IMPLEMENTATION
#include <chunkmovie.h>
