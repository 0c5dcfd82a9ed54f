#pragma once
// The whole-file reader c_file_io sits in the object folder (object/file_io.h),
// below the parameter files that read through it; the files folder plugs its
// file services (object/file_access.h) at start.
#include "object/file_io.h"
