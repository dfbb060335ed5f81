#include "lib/pcx_writer.h"
