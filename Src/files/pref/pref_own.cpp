// The rows' own storage of the preference tables while no binder is plugged.
// View thread only.
#include "files/pref/pref_own.h"

#include <new>

#include "object/param.h"

void* pref_own_value_of(pref_own_value& own, UINT32 type_word)
{
    switch (param_type_kind(type_word)) {
    case param_kind::None:
    case param_kind::Unimplemented:
        return nullptr;
    case param_kind::Str:
        return &own.text;
    default:
        return &own.word;
    }
}

pref_own_value* pref_own_values(std::unique_ptr<pref_own_value[]>& slot, INT32 count)
{
    if (!slot && count > 0)
        slot.reset(new (std::nothrow) pref_own_value[count]);
    return slot.get();
}
