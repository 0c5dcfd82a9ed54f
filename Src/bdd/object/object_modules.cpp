// The list of the object, tube and text module classes (object_modules.h).
// View thread only.
#include "bdd/object/object_modules.h"

#include <iterator>

#include "bdd/object/bdd_tex2d.h"
#include "bdd/object/bdd_text.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/bdd_tube.h"
#include "bdd/object/bdd_tube_path.h"

c_factory_base* const* object_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_text::get_factory(), c_bdd_tex2d::get_factory(),     c_bdd_tri::get_factory(),
        c_bdd_tube::get_factory(), c_bdd_tube_path::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
