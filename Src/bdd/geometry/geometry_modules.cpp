// The list of the geometry module classes (geometry_modules.h).
// View thread only.
#include "bdd/geometry/geometry_modules.h"

#include <iterator>

#include "bdd/geometry/bdd_algo_wux.h"
#include "bdd/geometry/bdd_circle.h"
#include "bdd/geometry/bdd_cone.h"
#include "bdd/geometry/bdd_face.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/geometry/bdd_gene.h"
#include "bdd/geometry/bdd_grid.h"
#include "bdd/geometry/bdd_line.h"
#include "bdd/geometry/bdd_mesh.h"
#include "bdd/geometry/bdd_null.h"
#include "bdd/geometry/bdd_polygon.h"
#include "bdd/geometry/bdd_proj_cone.h"
#include "bdd/geometry/bdd_sphere.h"
#include "bdd/geometry/bdd_terrain.h"
#include "bdd/geometry/bdd_torus.h"
#include "bdd/geometry/bdd_voronoi.h"

// Hands out one fixed array of the module classes' factories and its length, for callers that walk
// the classes without naming them. The array is filled on the first call, which runs each listed
// get_factory once; later calls return the same pointer. The array belongs to this function, so
// callers must not free it.
c_factory_base* const* geometry_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_field_gene::get_factory(), c_bdd_voronoi::get_factory(), c_bdd_algo_wux::get_factory(),
        c_bdd_circle::get_factory(),     c_bdd_cone::get_factory(),    c_bdd_face::get_factory(),
        c_bdd_gene::get_factory(),       c_bdd_grid::get_factory(),    c_bdd_line::get_factory(),
        c_bdd_null::get_factory(),       c_bdd_polygon::get_factory(), c_bdd_proj_cone::get_factory(),
        c_bdd_sphere::get_factory(),     c_bdd_torus::get_factory(),   c_bdd_terrain::get_factory(),
        c_bdd_mesh::get_factory(),
    };
    // A null count is allowed and skipped; the length comes from the array itself, so a new entry
    // needs no other edit.
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
