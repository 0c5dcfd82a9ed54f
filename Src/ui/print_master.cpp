// The print master (print_master.h): its 10 rows and its update.
// View thread only.
#include "ui/print_master.h"

#include "base/print.h"
#include "bdd/image/bdd_img.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_print.h"
#include "object/factory.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"

c_print_master* c_print_master::instance = nullptr;
INT32 (*c_print_master::print_image)(c_img_2d*, INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32) = img_print;

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;

// Each row: storage, type, name, default, initial, minimum, maximum.
#define PRINT_ROWS(ROW) \
    ROW(&print_trig, BOOL, "print_trig", 1, 0, 0, 1) \
    ROW(&dialog_then_print_trig, BOOL, "dialog_then_print_trig", 1, 0, 0, 1) \
    ROW(&setup_then_print_trig, BOOL, "setup_then_print_trig", 1, 0, 0, 1) \
    ROW(&from_texture, BOOL, "from_texture", 1, 0, 0, 1) \
    ROW(&from_texture_bind, I32, "from_texture_bind", 1, 0, 0, 2147483520.f) \
    ROW(&justify_x, FP, "justify_x", 1, 0, -1, 1) \
    ROW(&justify_y, FP, "justify_y", 1, 0, -1, 1) \
    ROW(&scale_x, FP, "scale_x", 0, 1, -F_MAX, F_MAX) \
    ROW(&scale_y, FP, "scale_y", 0, 1, -F_MAX, F_MAX) \
    ROW(&scale_factor, FP, "scale_factor", 0, 1, -F_MAX, F_MAX)

const c_param_def print_params[] = {
#define PRINT_DEF(storage, type, name, def, ina, min, max) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, nullptr),
    PRINT_ROWS(PRINT_DEF)
#undef PRINT_DEF
};
static_assert(sizeof(print_params) / sizeof(print_params[0]) == c_print_master::PARAM_NB,
              "the print master has 10 rows");

}  // namespace

c_factory_base* c_print_master::get_factory()
{
    static c_factory<c_print_master> factory("print_master", c_obj_ui::get_factory(),
                                             "Print Master", "print_master", nullptr);
    return &factory;
}

c_print_master::c_print_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(print_params, PARAM_NB);
}

c_print_master::~c_print_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_print_master::param_bind()
{
    void* const values[] = {
#define PRINT_VALUE(storage, ...) storage,
        PRINT_ROWS(PRINT_VALUE)
#undef PRINT_VALUE
    };
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_print_master::update()
{
    bool asked = false;
    if (print_trig) {
        print_trig = false;
        print_mode = 0;
        asked = true;
    }
    if (dialog_then_print_trig) {
        dialog_then_print_trig = false;
        print_mode = 1;
        asked = true;
    }
    if (setup_then_print_trig) {
        setup_then_print_trig = false;
        print_mode = 2;
        asked = true;
    }
    if (!asked)
        return;
    print_scale_x = scale_factor * scale_x;
    print_scale_y = scale_factor * scale_y;
    if (from_texture) {
        c_bind_img<c_img_2d>* bank = bdd_img_bank;
        if (bank == nullptr || !bank->is_index_valid(from_texture_bind))
            return;
        // The slot's image, read again from the bank's file list when it
        // holds nothing to print.
        c_img_2d* image = bank->img_at_loaded(from_texture_bind);
        if (image == nullptr || print_image == nullptr)
            return;
        if (print_image(image, print_mode, print_scale_x, print_scale_y, justify_x, justify_y) == 0)
            print_good_news("Texture Sent to Printer");
        return;
    }
    // The snapshot print: the render area read from the buffer the frame
    // was drawn in (the front buffer when the frame does not swap), placed
    // as this master says.
    snapshot_print_render_area(draw_buffer);
}

void print_master_plug()
{
    // The snapshot prints take the master's settings as they are at the print.
    snapshot_print_place_get = [](snapshot_print_place* out) {
        const c_print_master* m = c_print_master::instance;
        if (m == nullptr)
            return false;
        out->mode = m->print_mode;
        out->scale_x = m->scale_factor * m->scale_x;
        out->scale_y = m->scale_factor * m->scale_y;
        out->justify_x = m->justify_x;
        out->justify_y = m->justify_y;
        return true;
    };
}
