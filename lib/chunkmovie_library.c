/* The one compiled copy of chunkmovie.h that the tools link. */
#define CHUNKMOVIE_IMPLEMENTATION
#include "chunkmovie.h"
