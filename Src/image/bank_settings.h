#pragma once
// Sizes of the image banks made at start (the starting preferences): the 2D
// texture bank "Texture Binds" and the 3D bank "Texture 3d Binds", each a
// number of banks and a number of images per bank. Each variable starts at
// the value of its preference row.
#include "base/types.h"

extern INT32 bank_2d_nb;
extern INT32 bank_2d_size;
extern INT32 bank_3d_nb;
extern INT32 bank_3d_size;
