#pragma once
// The category factories of the module bases live with their classes:
// c_bdd::get_factory ("bdd", bdd.h), c_bdd_multiple::get_factory
// ("bdd_multiple", bdd_multiple.h), c_bdd_uv::get_factory and
// c_bdd_uvw::get_factory ("bdd_uv", "bdd_uvw", bdd_uv.h).
#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
