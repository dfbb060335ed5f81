#include "lib/bitmap_text.h"
