// c_censys_ui (censys_ui.h): its parameter table, factory, binding and the
// cameras' files. View thread only.
#include "capture/censys_ui.h"

#include <iterator>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_file.h"

namespace {

// A single macro list of rows describes the parameters and is expanded twice: once into the
// definition table, once into an array of member addresses. Row i of both is therefore the same
// parameter, and param_bind joins them by index. The constructor builds the parameter list from
// the table and takes charge of two camera members, which param_attach hangs on the two link rows.
// The cameras' settings stay out of this object's own rows: the save and load hooks keep them in
// two companion files named after the object's file.
constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest float below 2^31. The true INT32 maximum, 2147483647, would round up to 2147483648
// as a float and no longer fit when converted back.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
// Carries no value and is not saved: the cameras behind the links are written to files by
// save_do_after.
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
// A heading row without storage. Its fourth column holds the number of rows in the group: "Dot..."
// says 11, for send through scale_z. Adding or removing a row in a group means changing that
// number too.
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// ROW(storage, type, name, default, initial, min, max)
#define CENSYS_UI_ROWS(ROW) \
    ROW(&o->camera_id, I32, "camera_id", 1, 1, 0, 2) \
    ROW(&o->print_settings_trigger, BOOL, "print_settings_trigger", 1, 0, 0, 1) \
    ROW(&o->reset_background_trigger, BOOL, "reset_background_trigger", 1, 0, 0, 1) \
    ROW(&o->censys3d_param_no_update, BOOL, "censys3d_param_no_update", 1, 0, 0, 1) \
    ROW(&o->fps_tracking, I32 | LOCK, "fps_tracking", 0, 0, I32_MIN, I32_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Dot...", 11, 0, 0, 0) \
    ROW(&o->send, BOOL, "send", 1, 0, 0, 1) \
    ROW(&o->save, BOOL, "save", 1, 0, 0, 1) \
    ROW(&o->speed, I32, "speed", 1, 2, 2, 4) \
    ROW(&o->verbose_send, BOOL, "verbose_send", 1, 0, 0, 1) \
    ROW(&o->verbose_send_value, BOOL, "verbose_send_value", 1, 0, 0, 1) \
    ROW(&o->offset_x, FP32, "offset_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->offset_y, FP32, "offset_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->offset_z, FP32, "offset_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->scale_x, FP32, "scale_x", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->scale_y, FP32, "scale_y", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->scale_z, FP32, "scale_z", 0, 1, -F_MAX, F_MAX) \
    ROW(nullptr, LINK, "bumblebee_1->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "bumblebee_2->", 0, 0, 0, 0) \
    ROW(nullptr, GROUP_CLOSED, "Grabber...", 2, 0, 0, 0) \
    ROW(&o->stereo_resolution_x, I32, "stereo_resolution_x", 1, 320, 1, 640) \
    ROW(&o->stereo_resolution_y, I32, "stereo_resolution_y", 1, 240, 1, 480) \
    ROW(nullptr, GROUP_CLOSED, "Segmentor...", 10, 0, 0, 0) \
    ROW(&o->position_x, FP32, "position_x", 1, 5, -F_MAX, F_MAX) \
    ROW(&o->position_y, FP32, "position_y", 1, 5, -F_MAX, F_MAX) \
    ROW(&o->position_z, FP32, "position_z", 1, 5, -F_MAX, F_MAX) \
    ROW(&o->rotation_x, FP32, "rotation_x", 1, 3.141593f, -F_MAX, F_MAX) \
    ROW(&o->rotation_y, FP32, "rotation_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->rotation_z, FP32, "rotation_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->z_distance_min, FP32, "z_distance_min", 1, 0.5f, 0, F_MAX) \
    ROW(&o->z_distance_max, FP32, "z_distance_max", 1, 10, 0, F_MAX) \
    ROW(&o->creep_rate, FP32, "creep_rate", 1, 0.1f, 0, 1) \
    ROW(&o->depth_threshold, FP32, "depth_threshold", 1, 0.5f, 0, F_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Extractor...", 10, 0, 0, 0) \
    ROW(&o->point_threshold, I32, "point_threshold", 1, 25, 0, I32_MAX) \
    ROW(&o->granularity, FP32, "granularity", 1, 0.1f, 0, F_MAX) \
    ROW(&o->proximity_filter_radius, FP32, "proximity_filter_radius", 1, 1, 0, F_MAX) \
    ROW(&o->minimum_height_drop, FP32, "minimum_height_drop", 1, 0.05f, 0, F_MAX) \
    ROW(&o->voi_x_min, FP32, "voi_x_min", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->voi_x_max, FP32, "voi_x_max", 1, 10, -F_MAX, F_MAX) \
    ROW(&o->voi_y_min, FP32, "voi_y_min", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->voi_y_max, FP32, "voi_y_max", 1, 10, -F_MAX, F_MAX) \
    ROW(&o->height_people_min, FP32, "height_people_min", 1, 1, 0, F_MAX) \
    ROW(&o->height_people_max, FP32, "height_people_max", 1, 2.1f, 0, F_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Tracker...", 7, 0, 0, 0) \
    ROW(&o->minimum_path_points, I32, "minimum_path_points", 1, 3, 1, I32_MAX) \
    ROW(&o->minimum_path_points_penalty, I32, "minimum_path_points_penalty", 1, 3, 0, I32_MAX) \
    ROW(&o->frames_b4_del_person, I32, "frames_b4_del_person", 1, 5, 0, I32_MAX) \
    ROW(&o->frames_b4_del_candidate_person, I32, "frames_b4_del_candidate_person", 1, 5, 0, I32_MAX) \
    ROW(&o->frames_b4_del_person_in_border, I32, "frames_b4_del_person_in_border", 1, 5, 0, I32_MAX) \
    ROW(&o->max_velocity, FP32, "max_velocity", 1, 5, 0, F_MAX) \
    ROW(&o->max_velocity_angle, FP32, "max_velocity_angle", 1, 20, 0, F_MAX)

// Drops the storage column and keeps the rest as the initializer, so the table needs no object and
// is shared by all instances.
const c_param_def censys_ui_params[] = {
#define CENSYS_UI_DEF(storage, ...) {__VA_ARGS__},
    CENSYS_UI_ROWS(CENSYS_UI_DEF)
#undef CENSYS_UI_DEF
};
// Catches a row added without raising PARAM_NB. It checks the count only, not the order or the
// group sizes.
static_assert(std::size(censys_ui_params) == c_censys_ui::PARAM_NB);

// Positions in the row list, counted from 0: five leading rows (0 to 4), the "Dot..." heading (5)
// and its eleven rows (6 to 16) put the links at 17 and 18. A row inserted above them shifts both,
// and no assertion notices.
constexpr INT32 LINK_1 = 17, LINK_2 = 18;  // the rows "bumblebee_1->", "bumblebee_2->"

}  // namespace

c_factory_base* c_censys_ui::get_factory()
{
    // Built on the first call and shared from then on. The parent factory is fetched as an
    // argument, so it exists before this one.
    static c_factory<c_censys_ui> factory("censys_ui", c_obj_ui::get_factory(), "Capture Censys 3D", "cap_censys",
                                          nullptr);
    return &factory;
}

c_censys_ui::c_censys_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    // Gives the list its rows from the table; the addresses of the members are written by
    // param_bind.
    param_init_with(censys_ui_params, PARAM_NB);
    fps_tracking = 0;
    bumblebee_1.set_root(this);
    bumblebee_2.set_root(this);
    // Members of this object: nobody else may delete them.
    hold(&bumblebee_1);
    hold(&bumblebee_2);
}

c_censys_ui::~c_censys_ui() = default;

void c_censys_ui::param_bind()
{
    // The name must be o: the storage column is written as &o->member and is expanded in this
    // scope.
    c_censys_ui* const o = this;
    // Not static, because the addresses belong to this one object. Heading and link rows yield
    // null.
    void* const values[] = {
#define CENSYS_UI_VALUE(storage, ...) static_cast<void*>(storage),
        CENSYS_UI_ROWS(CENSYS_UI_VALUE)
#undef CENSYS_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // A list shorter than the table is bound as far as it goes; rows beyond the table keep the
    // value they have.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_censys_ui::param_attach()
{
    // All or nothing: in a shorter list, positions 17 and 18 might be missing, so neither camera
    // is attached.
    if (_params.nb < PARAM_NB)
        return;
    // The list receives the address of a member, which the constructor has marked as held so that
    // it is not deleted through the link.
    _params.get_param(LINK_1)->attach_obj(&bumblebee_1);
    _params.get_param(LINK_2)->attach_obj(&bumblebee_2);
}

// True as soon as one camera has something to write; the second is asked only when the first has
// not. This object's own parameters play no part in the answer.
bool c_censys_ui::save_when_empty()
{
    return param_list_save_writes_file(&bumblebee_1) || param_list_save_writes_file(&bumblebee_2);
}

// Writes each camera beside the object's file: "lobby" gives "lobbya" for the first and "lobbyb"
// for the second. A camera that fails is reported and the other is still tried.
INT32 c_censys_ui::save_do_after(C_PCHAR fname)
{
    c_bumblebee* cameras[2] = {&bumblebee_1, &bumblebee_2};
    const o_str base(fname);
    // A working string from the name stack, released by the pop at the end. A return added in
    // between would leave the stack one entry too deep.
    o_str* name = fname_stack_push_copy(&base);
    for (INT32 i = 0; i < 2; i++) {
        // Reset on each pass; otherwise the second name would become "lobbyab".
        name->set(fname);
        name->add(i == 0 ? "a" : "b");
        if (c_obj_ui::save_to_file(cameras[i], name->c_str(), c_bumblebee::get_factory()->short_name.c_str()) != 0)
            print_error("Error saving param for bumblebee_[%d] in %s().", i, "c_censys_ui::save_do_after");
    }
    fname_stack_pop();
    return 0;
}

INT32 c_censys_ui::load_do_after(C_PCHAR fname)
{
    // Camera order and suffixes must match save_do_after, or the two cameras would swap settings
    // on loading.
    c_bumblebee* cameras[2] = {&bumblebee_1, &bumblebee_2};
    const o_str base(fname);
    o_str* name = fname_stack_push_copy(&base);
    INT32 result = 0;
    for (INT32 i = 0; i < 2; i++) {
        name->set(fname);
        name->add(i == 0 ? "a" : "b");
        // A failure on the first camera does not end the loop, so the second is loaded all the
        // same.
        result = c_obj_ui::load_from_file(cameras[i], name->c_str());
        if (result != 0)
            print_error("Error loading param for bumblebee_[%d] in %s().", i, "c_censys_ui::load_do_after");
    }
    fname_stack_pop();
    return result;
}
