// c_obj_value: the object of 128 free values in four groups of 32 that layer
// groups, modules and the module container own and their traxs read.
// View thread only.
#include "object/obj_value.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"

view_placement (*view_placement_current)() = nullptr;

namespace {

constexpr INT32 GROUP_NB = c_obj_value::VALUE_NB / c_obj_value::GROUP_SIZE;
constexpr INT32 VALUE_PARAM_NB = c_obj_value::VALUE_NB + GROUP_NB;

// Four closed groups of 32 values, each title followed by its members.
const std::vector<c_param_def>& value_params()
{
    static const std::vector<c_param_def> table = [] {
        std::vector<c_param_def> defs;
        defs.reserve(VALUE_PARAM_NB);
        char name[32];
        for (INT32 g = 0; g < GROUP_NB; g++) {
            const INT32 first = g * c_obj_value::GROUP_SIZE;
            std::snprintf(name, sizeof name, "value_%02d_to_%02d...", first, first + c_obj_value::GROUP_SIZE - 1);
            defs.emplace_back(param_type::Group_closed | PARAM_TYPE_NOT_SAVED, name,
                              static_cast<FLOAT32>(c_obj_value::GROUP_SIZE), 0.f, 0.f, 0.f);
            for (INT32 i = first; i < first + c_obj_value::GROUP_SIZE; i++) {
                std::snprintf(name, sizeof name, "value_%02d", i);
                defs.emplace_back(param_type::Fp32, name, 1.f, 0.f, -FLT_MAX, FLT_MAX);
            }
        }
        return defs;
    }();
    return table;
}

INT32 clamp_index(INT32 i)
{
    if (i < 0 || i >= c_obj_value::VALUE_NB) {
        print_error("%s() index %d out of range 0..%d", "c_obj_value::rank_from_low", i, c_obj_value::VALUE_NB - 1);
        return std::clamp(i, 0, c_obj_value::VALUE_NB - 1);
    }
    return i;
}

}  // namespace

c_factory_base* c_obj_value::get_factory()
{
    static c_factory<c_obj_value> factory("values", c_obj_ui::get_factory(), "Values", "values", nullptr);
    return &factory;
}

c_obj_value::c_obj_value() : c_obj_ui(get_factory())
{
    const std::vector<c_param_def>& defs = value_params();
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
}

c_obj_value::~c_obj_value() = default;

void c_obj_value::param_attach()
{
    if (_params.data == nullptr)
        return;
    for (INT32 i = 0; i < VALUE_NB; i++) {
        const INT32 position = param_position(i);
        if (position <= _params.nb)
            _params.data[position].value = &values[i];
    }
}

c_param* c_obj_value::get_param(INT32 i) const
{
    INT32 index = i % VALUE_NB;
    if (index < 0)
        index += VALUE_NB;
    const INT32 position = param_position(index);
    if (_params.data == nullptr || position > _params.nb)
        return nullptr;
    return &_params.data[position];
}

INT32 c_obj_value::rank_from_low(const c_obj_value* obj, INT32 n, INT32 a, INT32 k)
{
    if (obj == nullptr) {
        print_null_pointer("c_obj_value::rank_from_low");
        return 0;
    }
    const INT32 lo = clamp_index(std::min(n, a));
    const INT32 hi = clamp_index(std::max(n, a));
    k = std::clamp(k, 0, hi - lo);

    std::vector<const FLOAT32*> refs;
    refs.reserve(static_cast<size_t>(hi - lo + 1));
    for (INT32 i = lo; i <= hi; i++)
        refs.push_back(&obj->values[i]);
    std::nth_element(refs.begin(), refs.begin() + k, refs.end(),
                     [](const FLOAT32* x, const FLOAT32* y) {
                         // A NaN sorts above every number, so the order stays strict.
                         return *x < *y || (std::isnan(*y) && !std::isnan(*x));
                     });
    return static_cast<INT32>(refs[static_cast<size_t>(k)] - &obj->values[lo]);
}

INT32 c_obj_value::rank_from_high(const c_obj_value* obj, INT32 n, INT32 a, INT32 k)
{
    const INT32 d = std::max(n, a) - std::min(n, a);
    return rank_from_low(obj, n, a, k < 0 ? d : d - std::min(d, k));
}

void pointer_in_view(const view_placement& view, double x, double y, double& out_x, double& out_y)
{
    out_x = view.width > 0 ? (x - view.left) / view.width : 0.0;
    out_y = view.height > 0 ? (view.window_height - view.bottom - y) / view.height : 0.0;
}

void pointer_in_view(double x, double y, double& out_x, double& out_y)
{
    const view_placement view = view_placement_current ? view_placement_current() : view_placement{};
    pointer_in_view(view, x, y, out_x, out_y);
}
