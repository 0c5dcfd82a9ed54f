#pragma once
// The trax type names (0 to 229) and the 36 groups of the type menu.
#include "base/types.h"

constexpr INT32 TRAX_TYPE_NB = 230;
constexpr INT32 TRAX_GROUP_NB = 36;

struct trax_group_rec {
    C_PCHAR name;
    INT32 first;
    INT32 last;
};

// The names, indexed by type number (TRAX_TYPE_NB entries).
extern const char* const trax_type_names[TRAX_TYPE_NB];
extern const trax_group_rec trax_groups[TRAX_GROUP_NB];
// The name of a type; "" outside 0 .. 229.
C_PCHAR trax_type_name(INT32 type);

// Shows the type menu (app/menu/trax_menu.h) and gives its root id, 0 without a
// menu factory; set by the application core at start (null: no menu).
extern INT32 (*trax_type_menu_show)();
