#pragma once
// c_placer: the point placer shared by the point modules: a plain object
// known by its name. Deleting it frees the name, then the object base.
// View thread only.
#include "base/o_str.h"
#include "object/obj.h"

class c_placer : public c_obj {
public:
    c_placer() = default;
    ~c_placer() override;
    c_placer(const c_placer&) = delete;
    c_placer& operator=(const c_placer&) = delete;

    o_str name;
};
