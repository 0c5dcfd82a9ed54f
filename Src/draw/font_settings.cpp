// The signed-distance-field font settings: the first and last slot of the 2D
// texture bank that font pages may use. Written by the preferences on the
// view thread.
#include "draw/font_settings.h"

INT32 font_sdf_bind_2d_begin = 216;
INT32 font_sdf_bind_2d_end = 223;
