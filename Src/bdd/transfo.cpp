// The transformation base and the translate-rotate-scale transformation
// (transfo.h): factories, the 18-row table, compute (with the billboard
// angles) and the GL calls of apply. View thread only.
#include "bdd/transfo.h"

#include <cmath>
#include <cstring>

#include "gol/core/gol_matrix_ops.h"
#include "object/factory.h"
#include "object/param.h"

transfo_services transfo_service;

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 TWO_PI = 6.28318530717958647f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 FP32 = param_type::Fp32;

const char* const order_names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX", nullptr};

// Each row: its storage, type, name, default, initial, minimum, maximum,
// options.
#define TRS_ROWS(ROW) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1, nullptr) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(&translate, BOOL, "translate", 1, 0, 0, 1, nullptr) \
    ROW(&translate_x, FP32, "translate_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&translate_y, FP32, "translate_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&translate_z, FP32, "translate_z", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&rotate, BOOL, "rotate", 1, 0, 0, 1, nullptr) \
    ROW(&rotate_first, BOOL, "rotate_first", 1, 0, 0, 1, nullptr) \
    ROW(&rotate_billboard, BOOL, "rotate_billboard", 1, 0, 0, 1, nullptr) \
    ROW(&rotate_order, param_type::Symbolic, "rotate_order", 0, 5, 0, 5, order_names) \
    ROW(&rotate_x, FP32, "rotate_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&rotate_y, FP32, "rotate_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&rotate_z, FP32, "rotate_z", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&scale, BOOL, "scale", 1, 0, 0, 1, nullptr) \
    ROW(&scale_x, FP32, "scale_x", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&scale_y, FP32, "scale_y", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&scale_z, FP32, "scale_z", 0, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&scale_factor, FP32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr)

const c_param_def trs_params[] = {
#define TRS_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    TRS_ROWS(TRS_DEF)
#undef TRS_DEF
};
static_assert(sizeof(trs_params) / sizeof(trs_params[0]) == c_transfo_trs::PARAM_NB, "the TRS table has 18 rows");

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

INT32 c_transfo_trs::find_row(const c_param_def* rows, INT32 count, C_PCHAR wanted)
{
    if (rows == nullptr || wanted == nullptr)
        return -1;
    for (INT32 i = 0; i < count; ++i) {
        C_PCHAR r = rows[i].name.c_str();
        C_PCHAR w = wanted;
        for (; *w && *r; ++w, ++r)
            if (!(lower(*w) == lower(*r) || (*w == '_' && *r == ' ')))
                break;
        if (*w)
            continue;
        if (*r == 0 || std::strcmp(r, "...") == 0 || std::strcmp(r, "->") == 0)
            return i;
    }
    return -1;
}

INT32 c_transfo_trs::translate_row = c_transfo_trs::find_row(trs_params, c_transfo_trs::PARAM_NB, "translate");
INT32 c_transfo_trs::rotate_row = c_transfo_trs::find_row(trs_params, c_transfo_trs::PARAM_NB, "rotate");
INT32 c_transfo_trs::scale_row = c_transfo_trs::find_row(trs_params, c_transfo_trs::PARAM_NB, "scale");

// ------------------------------------------------------------ base

c_factory_base* c_transfo::get_factory()
{
    static c_factory_abstract<c_transfo> factory("transfo", c_obj_ui::get_factory(), "Transformation", nullptr,
                                                 nullptr);
    return &factory;
}

c_transfo::c_transfo(c_factory_base* factory) : c_obj_ui(factory)
{
}

c_transfo::~c_transfo()
{
    if (transfo_service.forget)
        transfo_service.forget(this);
}

void c_transfo::update()
{
    if (_active)
        compute();
    else
        to_apply = false;
}

void c_transfo::draw()
{
    if (to_apply)
        apply();
}

// ------------------------------------------------------------ TRS

c_factory_base* c_transfo_trs::get_factory()
{
    static c_factory<c_transfo_trs> factory("transfo_trs", c_transfo::get_factory(), "Transfo TRS", "transfo_trs",
                                            nullptr);
    return &factory;
}

c_transfo_trs::c_transfo_trs(c_factory_base* factory) : c_transfo(factory)
{
    param_init_with(trs_params, PARAM_NB);
    to_apply = false;
}

c_transfo_trs::~c_transfo_trs() = default;

void c_transfo_trs::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define TRS_VALUE(storage, ...) storage,
        TRS_ROWS(TRS_VALUE)
#undef TRS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; ++i)
        _params.get_param(i)->value = values[i];
}

void c_transfo_trs::param_update_flags()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    auto mark = [this](INT32 row, bool off) {
        if (row < 0 || row >= PARAM_NB)
            return;
        c_param* p = _params.get_param(row);
        if (off)
            p->flags |= PARAM_UNAVAILABLE;
        else
            p->flags &= ~PARAM_UNAVAILABLE;
    };
    const bool inactive = !_active;
    for (INT32 row : {translate_row, rotate_row, scale_row})
        mark(row, inactive);
    for (INT32 k = 1; k <= 3; ++k)
        mark(translate_row < 0 ? -1 : translate_row + k, inactive || !translate);
    for (INT32 k = 1; k <= 6; ++k)
        mark(rotate_row < 0 ? -1 : rotate_row + k, inactive || !rotate);
    for (INT32 k = 1; k <= 4; ++k)
        mark(scale_row < 0 ? -1 : scale_row + k, inactive || !scale);
}

void c_transfo_trs::compute()
{
    translate_on = translate && (translate_x != 0 || translate_y != 0 || translate_z != 0);
    rotate_on = rotate && (rotate_billboard || rotate_x != 0 || rotate_y != 0 || rotate_z != 0);
    scale_on = scale && (scale_x != 1 || scale_y != 1 || scale_z != 1 || scale_factor != 1);
    if (rotate_billboard && rotate_on) {
        FLOAT32 c[3] = {0, 0, 0};
        if (transfo_service.camera_position)
            transfo_service.camera_position(c);
        const bool linked = transfo_service.layer_camera_linked && transfo_service.layer_camera_linked();
        FLOAT32 d[3];
        bool face = true;
        if (!translate_on || rotate_first) {
            if (linked) {
                rotate_x = rotate_y = rotate_z = 0;
                face = false;
            } else {
                d[0] = c[0];
                d[1] = c[1];
                d[2] = c[2];
            }
        } else {
            const FLOAT32 t[3] = {translate_x, translate_y, translate_z};
            for (int k = 0; k < 3; ++k)
                d[k] = linked ? t[k] : t[k] - c[k];
        }
        if (face) {
            rotate_y = std::atan2(d[0], d[2]) / TWO_PI + 0.25f;
            rotate_z = -std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])) / TWO_PI;
        }
    }
    to_apply = translate_on || rotate_on || scale_on;
}

void c_transfo_trs::rotation_block()
{
    auto turn = [](FLOAT32 angle, FLOAT32 sign, FLOAT32 x, FLOAT32 y, FLOAT32 z) {
        if (angle != 0)
            GOL::rotatef(angle * 360.f * sign, x, y, z);
    };
    if (rotate_billboard) {
        turn(rotate_y, 1, 0, 1, 0);
        turn(rotate_z, 1, 0, 0, 1);
        turn(rotate_x, 1, 1, 0, 0);
        return;
    }
    const FLOAT32 sx = (rotate_order & 0x10) ? -1.f : 1.f;
    const FLOAT32 sy = (rotate_order & 0x20) ? -1.f : 1.f;
    const FLOAT32 sz = (rotate_order & 0x40) ? -1.f : 1.f;
    static const char* const orders[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};
    const INT32 order = rotate_order & 0x0F;
    if (order > 5)
        return;
    for (const char* a = orders[order]; *a; ++a) {
        if (*a == 'X')
            turn(rotate_x, sx, 1, 0, 0);
        else if (*a == 'Y')
            turn(rotate_y, sy, 0, 1, 0);
        else
            turn(rotate_z, sz, 0, 0, 1);
    }
}

void c_transfo_trs::apply()
{
    if (rotate_on && rotate_first)
        rotation_block();
    if (translate_on)
        GOL::translatef(translate_x, translate_y, translate_z);
    if (rotate_on && !rotate_first)
        rotation_block();
    if (scale_on) {
        if (scale_factor != 1)
            GOL::scalef(scale_x * scale_factor, scale_y * scale_factor, scale_z * scale_factor);
        else
            GOL::scalef(scale_x, scale_y, scale_z);
    }
}
