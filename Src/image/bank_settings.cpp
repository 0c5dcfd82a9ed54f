// The image bank sizes made at start.
#include "image/bank_settings.h"

INT32 bank_2d_nb = 32;
INT32 bank_2d_size = 32;
INT32 bank_3d_nb = 1;
INT32 bank_3d_size = 32;
