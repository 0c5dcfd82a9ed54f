#include "draw/font_settings.h"

INT32 font_sdf_bind_2d_begin = 216;
INT32 font_sdf_bind_2d_end = 223;
