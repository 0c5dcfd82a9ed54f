#pragma once
// A row's own storage for the preference tables while the program's start has
// not plugged their binder: the rows keep their values in the object itself,
// so that they are edited, saved and loaded as usual. View thread only.
#include <memory>

#include "base/o_str.h"
#include "base/types.h"

struct pref_own_value {
    UINT64 word = 0;  // a byte, a 32-bit number or a float, from its start
    o_str text;       // a text
};

// The storage of a row of that type word in `own`; null for a row without a
// value (a group title, a link).
void* pref_own_value_of(pref_own_value& own, UINT32 type_word);

// The own storage of a table of `count` rows: made on the first call, kept by
// `slot`; null when it can't be allocated (the rows then stay unbound).
pref_own_value* pref_own_values(std::unique_ptr<pref_own_value[]>& slot, INT32 count);
