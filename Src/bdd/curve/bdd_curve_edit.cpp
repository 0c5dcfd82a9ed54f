// The curve editors' registry and current editor (bdd_curve_edit.h). View
// thread only.
#include "bdd/curve/bdd_curve_edit.h"

#include "bdd/bdd_factory.h"
#include "object/factory.h"

c_bdd_curve_edit* c_bdd_curve_edit::numbers[NUMBER_NB] = {};
c_bdd_curve_edit* c_bdd_curve_edit::cur = nullptr;

c_factory_base* c_bdd_curve_edit::get_factory()
{
    static c_factory<c_bdd_curve_edit> factory("bdd_curve_edit", c_bdd::get_factory(), "Curve Edit", "curve_edit",
                                               nullptr);
    return &factory;
}

c_bdd_curve_edit::c_bdd_curve_edit(c_factory_base* factory) : c_bdd(factory)
{
}

c_bdd_curve_edit::~c_bdd_curve_edit()
{
    for (c_bdd_curve_edit*& entry : numbers)
        if (entry == this)
            entry = nullptr;
    if (cur == this)
        cur = nullptr;
}

void c_bdd_curve_edit::update()
{
    cur = this;
}

bool c_bdd_curve_edit::set_number(INT32 n)
{
    if (n < 1 || n > NUMBER_NB)
        return false;
    if (number >= 1 && numbers[number - 1] == this)
        numbers[number - 1] = nullptr;
    number = n;
    numbers[n - 1] = this;
    return true;
}

c_bdd_curve_edit* c_bdd_curve_edit::get(INT32 n)
{
    return (n >= 1 && n <= NUMBER_NB) ? numbers[n - 1] : nullptr;
}

FLOAT32 c_bdd_curve_edit::get_key_cur_value(INT32 n)
{
    const c_bdd_curve_edit* e = get(n);
    return e ? e->key_cur_value : 0;
}

c_control_key* c_bdd_curve_edit::new_control_key()
{
    keys.push_back(std::make_unique<c_control_key>());
    return keys.back().get();
}
