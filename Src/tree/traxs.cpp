#include "tree/traxs.h"

#include <new>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"

c_obj_ui* traxs_app_object = nullptr;
c_traxs* traxs_global = nullptr;
c_obj_ui* layers_being_loaded = nullptr;
c_obj_ui* module_being_loaded = nullptr;
c_traxs* (*layers_get_traxs)(c_obj_ui* layers) = nullptr;
c_traxs* (*module_get_traxs)(c_obj_ui* module) = nullptr;
c_obj_ui* module_current = nullptr;

namespace {

const c_param_def trax_defs[] = {
    {param_type::Fp32, "output", 0, 0, -1e30f, 1e30f},
    {param_type::Fp32, "input", 0, 0, -1e30f, 1e30f},
};
constexpr INT32 TRAX_DEFS_NB = 2;

// The object of an id when it is still the live object of its table slot.
c_obj_ui* obj_of_id(UINT32 id)
{
    if (!obj_id_is_live(id))
        return nullptr;
    c_obj_ui* obj = obj_table_get(id & OBJ_INDEX_MASK);
    return obj && obj->_id == id ? obj : nullptr;
}

}  // namespace

bool is_trax(const c_obj_ui* obj)
{
    if (obj == nullptr || obj_table_get(obj->_id & OBJ_INDEX_MASK) != obj || !obj_id_is_live(obj->_id))
        return false;
    return obj->_factory == c_trax::get_factory();
}

// ---------------------------------------------------------------- c_trax

c_factory_base* c_trax::get_factory()
{
    static c_factory<c_trax> factory("trax", c_obj_ui::get_factory(), "Trax", "trax", nullptr);
    return &factory;
}

c_trax::c_trax(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(trax_defs, TRAX_DEFS_NB);
}

c_trax::~c_trax() = default;

void c_trax::param_bind()
{
    if (_params.nb < TRAX_DEFS_NB)
        return;
    _params.get_param(0)->value = &_output;
    _params.get_param(1)->value = &_input;
}

// ---------------------------------------------------------------- c_traxs

c_factory_base* c_traxs::get_factory()
{
    static c_factory<c_traxs> factory("traxs", c_obj_ui::get_factory(), "Traxs", "traxs", nullptr);
    return &factory;
}

c_traxs::c_traxs(C_PCHAR name, INT32 count, c_factory_base* factory) : c_obj_ui(factory)
{
    set_name_ui(name ? name : "");
    param_init_with(nullptr, 0);
    _trax_ids.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
}

c_traxs::~c_traxs()
{
    if (traxs_global == this)
        traxs_global = nullptr;
    for (UINT32& id : _trax_ids) {
        c_obj_ui* trax = obj_of_id(id);
        id = 0;
        if (trax == nullptr)
            continue;
        // The trax leaves the branch table itself while detaching is on.
        delete trax;
    }
}

void c_traxs::make_trax_name(o_str& out, INT32 i) const
{
    C_PCHAR group = get_label();
    out.clear();
    for (int k = 0; k < 3 && group[k]; k++)
        out.add_char(group[k]);
    out.add_char('T');
    out.add_digits(i + 1, 2);
    out.add("  None  ");
}

c_trax* c_traxs::find(INT32 i) const
{
    if (i < 0 || i >= get_nb())
        return nullptr;
    return static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(i)]));
}

c_trax* c_traxs::get(INT32 i)
{
    if (i < 0 || i >= get_nb()) {
        box_error("Index out of range, can't get trax %d", i);
        return nullptr;
    }
    c_trax* trax = find(i);
    if (trax)
        return trax;
    trax = obj_new<c_trax>(this);
    if (trax == nullptr)
        return nullptr;
    _trax_ids[static_cast<size_t>(i)] = trax->_id;
    o_str name;
    make_trax_name(name, i);
    if (c_param* header = trax->get_param_header())
        header->set_name(name.c_str());
    // The display name is the name without its "  None  " tail.
    o_str label;
    label.set_n(name.c_str(), name.len < 6 ? name.len : 6, 1);
    trax->set_name_ui(label.c_str());
    return trax;
}

void c_traxs::unplug_all()
{
    for (INT32 i = 0; i < get_nb(); i++) {
        c_trax* trax = find(i);
        if (trax == nullptr)
            continue;
        trax->unplug_all_ins();
        trax->unplug_all_outs();
    }
}
