#pragma once
// The half-precision numbers the converters use are the image folder's.
#include "image/half.h"
