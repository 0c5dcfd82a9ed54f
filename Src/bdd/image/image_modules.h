#pragma once
// The list of every image module class of this folder; building it
// registers them. View thread only.
#include "object/factory.h"

// The factories of every image module class of this folder (each built on
// first use), and their count.
c_factory_base* const* image_module_factories(INT32* count);
