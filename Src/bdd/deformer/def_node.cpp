// The deformer node (def_node.h): its table (the fixed rows naming their
// storage, the deformer rows bound as the deformers come and go), the
// deformer list and the field. View thread only.
#include "bdd/deformer/def_node.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/spy.h"
#include "draw/points.h"
#include "object/factory.h"
#include "object/param.h"

c_def_node* c_def_node::cur = nullptr;
c_def_node* c_def_node::prev = nullptr;
c_def_node* c_def_node::ui = nullptr;
bool c_def_node::on = false;
c_def_node* deform_field = nullptr;

namespace {

constexpr UINT32 COLOR_FIELD = 0xFF8040C0;

// Each row: storage, type, name, default, inactive, min, max. The node
// starts active, chaining its deformers, allowed to split.
#define NODE_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 0, 1, 0, 1) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0) \
    ROW(&src_fixed, param_type::Bool, "src_fixed", 1, 0, 0, 1) \
    ROW(&parallel, param_type::Bool, "parallel", 0, 1, 0, 1)
#define NODE_DEF(storage, ...) {__VA_ARGS__},
#define NODE_VALUE(storage, ...) storage,

// The fixed rows, then one row per deformer, each starting on; param_attach
// binds them to the deformers' switches. Their names come from the
// factory's parameter prefix "def".
const std::vector<c_param_def>& node_defs()
{
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d = {NODE_ROWS(NODE_DEF)};
        for (INT32 i = 0; i < c_def_node::CHILD_ROW_NB; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "def_%02d", i);
            d.emplace_back(param_type::Bool, name, 0.f, 1.f, 0.f, 1.f);
        }
        return d;
    }();
    return defs;
}

// A class name without its control characters.
std::string shown_name(C_PCHAR text)
{
    std::string out;
    for (const char* c = text; c && *c; ++c)
        if (static_cast<unsigned char>(*c) >= 32)
            out += *c;
    return out;
}

}  // namespace

void c_def_node::get_field(const c_def_node* node, FLOAT32* out, const FLOAT32* in, INT32 count)
{
    if (node == nullptr || out == nullptr || in == nullptr || count <= 0)
        return;
    PUSH_RANGE_DIRECT("get_field", COLOR_FIELD);
    if (out != in)
        std::memmove(out, in, sizeof(FLOAT32) * 3 * static_cast<size_t>(count));
    node->apply_dst(out, count);
    POP_RANGE_DIRECT();
}

void deform_field_plug()
{
    points_field_get = [](FLOAT32* out, const FLOAT32* in, INT32 count) {
        const c_def_node* field = deform_field;
        if (field == nullptr || !field->_active)
            return false;
        c_def_node::get_field(field, out, in, count);
        return true;
    };
}

c_factory_base* c_def_node::get_factory()
{
    static c_factory<c_def_node> factory("def_node", c_obj_ui::get_factory(), "Deformer Node", "dfl",
                                         "param_hook=\"def\";");
    return &factory;
}

c_def_node::c_def_node(c_factory_base* factory) : c_obj_ui(factory)
{
    init_name_with("def_node");
    const std::vector<c_param_def>& defs = node_defs();
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
    param_attach();
}

c_def_node::~c_def_node()
{
    delete_deformers();
    if (cur == this)
        cur = nullptr;
    if (prev == this)
        prev = nullptr;
    if (ui == this)
        ui = nullptr;
}

void c_def_node::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {NODE_ROWS(NODE_VALUE)};
    static_assert(sizeof values / sizeof values[0] == FIXED_ROW_NB, "one row per fixed parameter");
    for (INT32 i = 0; i < FIXED_ROW_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_def_node::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    const INT32 bound = deformer_count() < CHILD_ROW_NB ? deformer_count() : CHILD_ROW_NB;
    const std::vector<c_param_def>& defs = node_defs();
    for (INT32 i = 0; i < CHILD_ROW_NB; i++) {
        c_param* p = _params.get_param(FIXED_ROW_NB + i);
        if (i < bound) {
            c_obj_ui* d = deformers[static_cast<size_t>(i)];
            p->value = &enabled[static_cast<size_t>(i)];
            p->set_name(shown_name(d ? d->get_class_name() : "").c_str());
            p->attach_obj(d);
        } else {
            p->value = nullptr;
            p->set_name(defs[static_cast<size_t>(FIXED_ROW_NB + i)].name.c_str());
            p->attach_obj(nullptr);
        }
    }
    _params.set_param_nb(FIXED_ROW_NB + bound);
}

void c_def_node::update()
{
    in_effect = false;
    if (_active)
        for (size_t i = 0; i < deformers.size(); i++)
            if (deformers[i] && deformers[i]->_active && enabled[i])
                in_effect = true;
    if (cur != this) {
        prev = cur;
        cur = this;
    }
}

void c_def_node::delete_deformers()
{
    while (!deformers.empty()) {
        c_obj_ui* d = deformers.back();
        deformers.pop_back();
        enabled.pop_back();
        delete d;
    }
    param_attach();
}

bool c_def_node::remove_deformer(INT32 i)
{
    if (i < 0 || i >= deformer_count())
        return false;
    c_obj_ui* d = deformers[static_cast<size_t>(i)];
    deformers.erase(deformers.begin() + i);
    enabled.erase(enabled.begin() + i);
    delete d;
    param_attach();
    return true;
}

void c_def_node::insert_deformer(INT32 position, c_obj_ui* deformer)
{
    if (deformer == nullptr)
        return;
    if (position < 0)
        position = 0;
    if (position > deformer_count())
        position = deformer_count();
    deformers.insert(deformers.begin() + position, deformer);
    enabled.insert(enabled.begin() + position, 1);
    deformer->place_under(this);
    param_attach();
}

void c_def_node::apply_dst(FLOAT32* points, INT32 count) const
{
    if (points == nullptr || count <= 0)
        return;
    for (size_t i = 0; i < deformers.size(); i++)
        if (const c_deformer* k = dynamic_cast<const c_deformer*>(deformers[i]);
            k && k->_active && i < enabled.size() && enabled[i])
            k->deform(points, count);
}
