#include "app/image_banks.h"

#include "gol/tex_names.h"
#include "image/bank_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "tree/layer_current.h"
#include "tree/trax_compute3.h"

bind_img_layer_access bind_img_layers;

c_bind_img_2d* bind_img_2d = nullptr;
c_bind_img_3d* bind_img_3d = nullptr;

namespace {

INT32 slot_of(c_layer* layer, INT32 (*reader)(const c_layer*))
{
    if (layer == nullptr || reader == nullptr)
        return 0;
    return reader(layer);
}

c_layer* layer_ui()
{
    return bind_img_layers.layer_ui ? bind_img_layers.layer_ui() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- 2D

c_bind_img_2d::c_bind_img_2d(INT32 nb, INT32 per_bank) : c_bind_img<c_img_2d>(nb, per_bank) {}

INT32 c_bind_img_2d::get_index_cur()
{
    return slot_of(layer_current(), bind_img_layers.slot_2d);
}

INT32 c_bind_img_2d::get_index_ui()
{
    return slot_of(layer_ui(), bind_img_layers.slot_2d);
}

void c_bind_img_2d::refresh()
{
    init_bank();
    c_tex2d_base::alloc(size);
}

// ---------------------------------------------------------------- 3D

c_bind_img_3d::c_bind_img_3d(INT32 nb, INT32 per_bank) : c_bind_img<c_img_3d>(nb, per_bank) {}

INT32 c_bind_img_3d::get_index_cur()
{
    return slot_of(layer_current(), bind_img_layers.slot_3d);
}

INT32 c_bind_img_3d::get_index_ui()
{
    return slot_of(layer_ui(), bind_img_layers.slot_3d);
}

void c_bind_img_3d::refresh()
{
    init_bank();
    c_tex3d_base::alloc(size);
}

// ---------------------------------------------------------------- trax colours

bool bind_img_2d_color_nearest(INT32 index, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3])
{
    if (bind_img_2d == nullptr)
        return false;
    c_img_2d* image = bind_img_2d->img_at_loaded(bind_img_2d->get_index_valid(index));
    if (image == nullptr)
        return false;
    out[0] = out[1] = out[2] = 0;
    c_img_2d::get_color3r_from_uv_nearest(image, out, u, v, clamp);
    return true;
}

// ---------------------------------------------------------------- process-wide banks

void bind_img_banks_create()
{
    g_trax_point_sources.image_color = &bind_img_2d_color_nearest;
    if (bind_img_2d == nullptr) {
        c_bind_img_2d* bank = new c_bind_img_2d(bank_2d_nb, bank_2d_size);
        bank->refresh();
        bind_img_2d = bank;
    }
    if (bind_img_3d == nullptr) {
        c_bind_img_3d* bank = new c_bind_img_3d(bank_3d_nb, bank_3d_size);
        bank->refresh();
        bind_img_3d = bank;
    }
}

void bind_img_banks_release()
{
    g_trax_point_sources.image_color = nullptr;
    if (bind_img_2d != nullptr) {
        delete bind_img_2d;
        bind_img_2d = nullptr;
    }
    if (bind_img_3d != nullptr) {
        delete bind_img_3d;
        bind_img_3d = nullptr;
    }
}
