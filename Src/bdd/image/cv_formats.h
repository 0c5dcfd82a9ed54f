#pragma once
// Pixel formats of the image bank and OpenCV matrix types, both ways.
#include "base/types.h"

// The OpenCV matrix type (depth and channels) of a pixel format; -1 when
// OpenCV has none.
INT32 cv_type_from_pixel_format(INT32 pixel_format);
// The pixel format of an OpenCV type: three and four channels become the
// BGR / BGRA formats with red_third, RGB / RGBA without; 50 ("Unknown") for a
// type without a format.
INT32 pixel_format_from_cv_type(INT32 cv_type, bool red_third);
