// The trax type names and menu groups, built from the rows file.
// Constant data; any thread.
#include "tree/trax_types.h"

#define TRAX_GROUP(name, first, last)
#define TRAX_TYPE(number, name) name,
const char* const trax_type_names[TRAX_TYPE_NB] = {
#include "tree/trax_types_rows.h"
};
#undef TRAX_GROUP
#undef TRAX_TYPE

#define TRAX_GROUP(name, first, last) {name, first, last},
#define TRAX_TYPE(number, name)
const trax_group_rec trax_groups[TRAX_GROUP_NB] = {
#include "tree/trax_types_rows.h"
};
#undef TRAX_GROUP
#undef TRAX_TYPE

#define TRAX_GROUP(name, first, last)
#define TRAX_TYPE(number, name) +1
static_assert(0
#include "tree/trax_types_rows.h"
              == TRAX_TYPE_NB);
#undef TRAX_GROUP
#undef TRAX_TYPE

C_PCHAR trax_type_name(INT32 type)
{
    return type >= 0 && type < TRAX_TYPE_NB ? trax_type_names[type] : "";
}
