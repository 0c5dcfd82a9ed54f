// The module base (bdd.h): its current pointers, the empty module and the
// module class branch. View thread only.
#include "bdd/bdd.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "base/print.h"
#include "bdd/bdd_factory.h"
#include "object/factory.h"
#include "object/param.h"

c_obj_ui* c_bdd::cur = nullptr;
c_obj_ui* c_bdd::ui = nullptr;
c_obj_ui* c_bdd::multiple_src = nullptr;
c_bdd* c_bdd::empty = nullptr;

namespace {

// The module classes: "bdd_empty" first, then the other concrete classes
// under "bdd" by registry name. Rebuilt when the class count changes.
std::vector<c_factory_base*>& classes()
{
    static std::vector<c_factory_base*> list;
    std::vector<c_factory_base*> now;
    bdd_factory()->collect_concrete(now);
    if (now.size() != list.size()) {
        std::sort(now.begin(), now.end(), [](c_factory_base* a, c_factory_base* b) {
            const bool ea = a == c_bdd_empty::get_factory(), eb = b == c_bdd_empty::get_factory();
            if (ea != eb)
                return ea;
            return std::strcmp(a->class_name.c_str(), b->class_name.c_str()) < 0;
        });
        list = now;
    }
    return list;
}

class bdd_class_branch : public c_param_class_branch {
public:
    INT32 get_nb() const override { return c_bdd::class_count(); }
    INT32 index_of(C_PCHAR text) const override
    {
        if (text == nullptr)
            return -1;
        const std::vector<c_factory_base*>& list = classes();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->matches(text))
                return static_cast<INT32>(i);
        return -1;
    }
    C_PCHAR get_text_ui(INT32 i) const override
    {
        c_factory_base* f = c_bdd::class_at(i);
        return f ? f->label.c_str() : nullptr;
    }
    C_PCHAR get_text_file(INT32 i) const override
    {
        c_factory_base* f = c_bdd::class_at(i);
        return f ? f->class_name.c_str() : nullptr;
    }
    C_PCHAR get_text_other(INT32 i) const override { return get_text_file(i); }
};

bdd_class_branch branch;

}  // namespace

c_factory_base* c_bdd::get_factory()
{
    return bdd_factory();
}

c_bdd::c_bdd(c_factory_base* factory) : c_obj_ui(factory)
{
}

c_bdd::~c_bdd()
{
    for (c_obj_ui** p : {&cur, &ui, &multiple_src})
        if (*p == this)
            *p = nullptr;
    if (empty == this)
        empty = nullptr;
}

void c_bdd::ensure_base()
{
    param_class_branch_modules = &branch;
    if (empty)
        return;
    empty = new (std::nothrow) c_bdd_empty();
    if (empty == nullptr)
        ::print_error("%s() can't allocate object", "c_bdd::ensure_base");
}

void c_bdd::release_base()
{
    delete empty;
    empty = nullptr;
}

INT32 c_bdd::class_count()
{
    return static_cast<INT32>(classes().size());
}

c_factory_base* c_bdd::class_at(INT32 i)
{
    const std::vector<c_factory_base*>& list = classes();
    return (i >= 0 && i < static_cast<INT32>(list.size())) ? list[static_cast<size_t>(i)] : nullptr;
}

c_factory_base* c_bdd_empty::get_factory()
{
    static c_factory<c_bdd_empty> factory("bdd_empty", bdd_factory(), "Bdd empty", "bdd_empty",
                                          nullptr);
    return &factory;
}

c_bdd_empty::c_bdd_empty(c_factory_base* factory) : c_bdd(factory)
{
}
