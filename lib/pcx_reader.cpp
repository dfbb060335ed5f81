#include "lib/pcx_reader.h"
