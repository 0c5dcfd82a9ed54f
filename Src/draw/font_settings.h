#pragma once
// Settings of the signed-distance-field fonts: the first and last slot of the
// 2D texture bank that font page images may occupy.
#include "base/types.h"

extern INT32 font_sdf_bind_2d_begin;
extern INT32 font_sdf_bind_2d_end;
