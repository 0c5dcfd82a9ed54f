// c_hydra with its factory and 105-row parameter table. View thread only.
#include "device/hydra.h"

#include <limits>

#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 I = param_type::Int32;
constexpr INT32 F = param_type::Fp32;
constexpr INT32 L = PARAM_TYPE_LOCKED;
constexpr INT32 T = PARAM_TYPE_NOT_SAVED;
constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
const char* const empty_text[] = {"", ""};

#define HYDRA_CTL(ROW, k, n) \
    ROW(nullptr, param_type::Group | T, "Controller_" #n "...", 41, 0, 0, 0) \
    ROW(&controllers[k].zero_trig, B, "tra_" #n "_zero_trig", 1, 0, 0, 1) \
    ROW(&controllers[k].center_trig, B, "tra_" #n "_center_trig", 1, 0, 0, 1) \
    ROW(&controllers[k].tra[0], F, "tra_" #n "_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].tra[1], F, "tra_" #n "_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].tra[2], F, "tra_" #n "_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].sca[0], F, "sca_" #n "_x", 0, 1, -F_MAX, F_MAX) \
    ROW(&controllers[k].sca[1], F, "sca_" #n "_y", 0, 1, -F_MAX, F_MAX) \
    ROW(&controllers[k].sca[2], F, "sca_" #n "_z", 0, 1, -F_MAX, F_MAX) \
    ROW(&controllers[k].sca[3], F, "sca_" #n "_factor", 0, 1, -F_MAX, F_MAX) \
    ROW(&controllers[k].pos[0], F | L, "ctl_" #n "_pos_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].pos[1], F | L, "ctl_" #n "_pos_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].pos[2], F | L, "ctl_" #n "_pos_z", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, param_type::Group_closed | T, "Rot...", 13, 0, 0, 0) \
    ROW(&controllers[k].rot[0], F | L, "ctl_" #n "_rot_01", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[1], F | L, "ctl_" #n "_rot_02", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[2], F | L, "ctl_" #n "_rot_03", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[3], F | L, "ctl_" #n "_rot_04", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[4], F | L, "ctl_" #n "_rot_05", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[5], F | L, "ctl_" #n "_rot_06", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[6], F | L, "ctl_" #n "_rot_07", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[7], F | L, "ctl_" #n "_rot_08", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].rot[8], F | L, "ctl_" #n "_rot_09", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].quat[0], F | L, "ctl_" #n "_rot_quat_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].quat[1], F | L, "ctl_" #n "_rot_quat_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].quat[2], F | L, "ctl_" #n "_rot_quat_z", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].quat[3], F | L, "ctl_" #n "_rot_quat_w", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].joy_x, F | L, "ctl_" #n "_joy_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].joy_y, F | L, "ctl_" #n "_joy_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].trigger, F | L, "ctl_" #n "_trigger", 0, 0, -F_MAX, F_MAX) \
    ROW(&controllers[k].buttons[0], B | L, "ctl_" #n "_button_1", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[1], B | L, "ctl_" #n "_button_2", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[2], B | L, "ctl_" #n "_button_3", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[3], B | L, "ctl_" #n "_button_4", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[4], B | L, "ctl_" #n "_button_start", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[5], B | L, "ctl_" #n "_button_bumper", 0, 0, 0, 1) \
    ROW(&controllers[k].buttons[6], B | L, "ctl_" #n "_button_joystick", 0, 0, 0, 1) \
    ROW(&controllers[k].seq_nb, I | L, "ctl_" #n "_seq_nb", 0, 0, I_MIN, I_MAX) \
    ROW(&controllers[k].enabled, B | L, "ctl_" #n "_enabled", 0, 0, 0, 1) \
    ROW(&controllers[k].control_index, I | L, "ctl_" #n "_control_index", 0, 0, I_MIN, I_MAX) \
    ROW(&controllers[k].docked, B | L, "ctl_" #n "_docked", 0, 0, 0, 1) \
    ROW(&controllers[k].which_hand, I | L, "ctl_" #n "_which_hand", 0, 0, I_MIN, I_MAX)

#define HYDRA_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(&open_wanted, B, "open", 1, 0, 0, 1) \
    ROW(&opened, B | L, "opened", 0, 0, 0, 1) \
    ROW(&setup_txt, param_type::String | L, "setup_txt", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(nullptr, param_type::Group_closed | T, "Info...", 4, 0, 0, 0) \
    ROW(&firmware_revision, I | L, "firmware_revision", 0, 0, I_MIN, I_MAX) \
    ROW(&hardware_revision, I | L, "hardware_revision", 0, 0, I_MIN, I_MAX) \
    ROW(&hemi_tracking, I | L, "hemi_tracking", 0, 0, I_MIN, I_MAX) \
    ROW(&controller_nb, I | L, "controller_nb", 0, 0, I_MIN, I_MAX) \
    ROW(&base_rot_offset[0], F, "base_rot_offset_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&base_rot_offset[1], F, "base_rot_offset_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&base_rot_offset[2], F, "base_rot_offset_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&coor_one_space, B, "coor_one_space", 0, 1, 0, 1) \
    ROW(&translation_out_in_meter, B, "translation_out_in_meter", 0, 1, 0, 1) \
    ROW(nullptr, param_type::Group_closed | T, "Filter...", 5, 0, 0, 0) \
    ROW(&filter_active, B, "filter_active", 1, 0, 0, 1) \
    ROW(&filter_near_range, F, "filter_near_range", 1, 0, -F_MAX, F_MAX) \
    ROW(&filter_near_val, F, "filter_near_val", 1, 0, 0, 1) \
    ROW(&filter_far_range, F, "filter_far_range", 1, 0, -F_MAX, F_MAX) \
    ROW(&filter_far_val, F, "filter_far_val", 1, 0, 0, 1) \
    HYDRA_CTL(ROW, 0, 1) \
    HYDRA_CTL(ROW, 1, 2)

const c_param_def hydra_params[] = {
#define HYDRA_DEF(storage, ...) {__VA_ARGS__},
    HYDRA_ROWS(HYDRA_DEF)
#undef HYDRA_DEF
};
static_assert(sizeof(hydra_params) / sizeof(hydra_params[0]) == c_hydra::PARAM_NB, "the Hydra has 105 rows");

}  // namespace

c_factory_base* c_hydra::get_factory()
{
    static c_factory<c_hydra> factory("hydra", c_obj_ui::get_factory(), "Hydra Razor", "hydra", nullptr);
    return &factory;
}

c_hydra::c_hydra(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(hydra_params, PARAM_NB);
}

c_hydra::~c_hydra()
{
    opened = false;
}

void c_hydra::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define HYDRA_VALUE(storage, ...) storage,
        HYDRA_ROWS(HYDRA_VALUE)
#undef HYDRA_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
