// The deformer node (def_node.h). View thread only.
#include "bdd/deformer/def_node.h"

#include <cstring>

#include "base/spy.h"
#include "draw/points.h"
#include "object/factory.h"

c_def_node* c_def_node::cur = nullptr;
c_def_node* c_def_node::prev = nullptr;
bool c_def_node::on = false;
c_def_node* deform_field = nullptr;

namespace {

constexpr UINT32 COLOR_FIELD = 0xFF8040C0;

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
    static c_factory<c_def_node> factory("def_node", c_obj_ui::get_factory(), "Deformer Node", "dfl", nullptr);
    return &factory;
}

c_def_node::c_def_node(c_factory_base* factory) : c_obj_ui(factory)
{
}

c_def_node::~c_def_node()
{
    delete_deformers();
    if (cur == this)
        cur = nullptr;
    if (prev == this)
        prev = nullptr;
}

void c_def_node::update()
{
    in_effect = false;
    for (const c_obj_ui* d : deformers)
        if (d && d->_active)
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
        delete d;
    }
}

bool c_def_node::remove_deformer(INT32 i)
{
    if (i < 0 || i >= deformer_count())
        return false;
    c_obj_ui* d = deformers[static_cast<size_t>(i)];
    deformers.erase(deformers.begin() + i);
    delete d;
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
    deformer->place_under(this);
}

void c_def_node::apply_dst(FLOAT32* points, INT32 count) const
{
    if (points == nullptr || count <= 0)
        return;
    for (const c_obj_ui* d : deformers)
        if (const c_deformer* k = dynamic_cast<const c_deformer*>(d); k && k->_active)
            k->deform(points, count);
}
