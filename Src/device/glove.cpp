// c_glove with its factory and 34-row parameter table. View thread only.
#include "device/glove.h"

#include <limits>

#include "object/factory.h"
#include "object/param.h"
#include "tree/trax_averager.h"

namespace {

constexpr INT32 F = param_type::Fp32;
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();
const char* const order_names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};

#define GLOVE_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&want_open, param_type::Bool, "open", 1, 0, 0, 1) \
    ROW(&verbose, param_type::Bool, "verbose", 1, 0, 0, 1) \
    ROW(&rotation_order, param_type::Symbolic, "rotation_order", 0, 5, 0, 5, nullptr, order_names) \
    ROW(nullptr, G, "Sensibility_Flexion...", 6, 0, 0, 0) \
    ROW(&bias[0], F, "bias_thumb", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&bias[1], F, "bias_index", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&bias[2], F, "bias_middle", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&bias[3], F, "bias_ring", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&bias[4], F, "bias_little", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&filter_finger, F, "filter_finger", 1, 0, 0, 0.99999f) \
    ROW(nullptr, G, "Sensibility_Rotation...", 5, 0, 0, 0) \
    ROW(&rotation_factor[0], F, "rotation_factor_pitch", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor[1], F, "rotation_factor_yaw", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor[2], F, "rotation_factor_roll", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor[3], F, "rotation_factor_global", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_filter, F, "rotation_filter", 1, 0, 0, 0.99999f) \
    ROW(nullptr, G, "Out...", 16, 0, 0, 0) \
    ROW(&flexion[0], F, "flexion_thumb", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion[1], F, "flexion_index", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion[2], F, "flexion_middle", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion[3], F, "flexion_ring", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion[4], F, "flexion_little", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion_speed[0], F, "flexion_speed_thumb", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion_speed[1], F, "flexion_speed_index", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion_speed[2], F, "flexion_speed_middle", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion_speed[3], F, "flexion_speed_ring", 1, 0, -F_MAX, F_MAX) \
    ROW(&flexion_speed[4], F, "flexion_speed_little", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation[0], F, "rotation_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation[1], F, "rotation_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation[2], F, "rotation_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_speed[0], F, "rotation_speed_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_speed[1], F, "rotation_speed_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_speed[2], F, "rotation_speed_z", 1, 0, -F_MAX, F_MAX)

const c_param_def glove_params[] = {
#define GLOVE_DEF(storage, ...) {__VA_ARGS__},
    GLOVE_ROWS(GLOVE_DEF)
#undef GLOVE_DEF
};
static_assert(sizeof(glove_params) / sizeof(glove_params[0]) == c_glove::PARAM_NB, "a glove has 34 rows");

}  // namespace

c_factory_base* c_glove::get_factory()
{
    static c_factory<c_glove> factory("glove_5DT", c_tracker::get_factory(), "Glove 5DT", "glove5dt", nullptr);
    return &factory;
}

c_glove::c_glove() : c_tracker(get_factory())
{
    sensor = new c_sensor(8);
    param_init_with(glove_params, PARAM_NB);
    reset_channels();
}

c_glove::~c_glove()
{
    delete sensor;
    sensor = nullptr;
}

void c_glove::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define GLOVE_VALUE(storage, ...) storage,
        GLOVE_ROWS(GLOVE_VALUE)
#undef GLOVE_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_glove::reset_channels()
{
    rotation_order = 5;
    if (sensor == nullptr || sensor->filters == nullptr || sensor->values == nullptr)
        return;
    for (INT32 i = 0; i < 8 && i < sensor->count; i++) {
        sensor->filters[i].put(0.0f, this);
        sensor->values[i] = sensor->filters[i].value();
    }
}
