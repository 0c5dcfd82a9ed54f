#pragma once
// The geometry module classes as one list: building it makes sure every
// class of this folder is in the program and registered. View thread only.
#include "base/types.h"

class c_factory_base;

// The factories of the geometry module classes (each built on first use),
// and their count.
c_factory_base* const* geometry_module_factories(INT32* count);
