// The six-axis sensor: its factory and parameter rows, the frame processing
// that turns raw inputs into outputs and camera moves, and the reading of a
// pose matrix into raw inputs. View thread only.
#include "device/sensor_6dof.h"

#include <cfloat>
#include <cmath>

#include "base/clock.h"
#include "base/print.h"
#include "device/tracker_base.h"
#include "object/factory.h"
#include "object/param.h"
#include "render/camera.h"
#include "tree/trax_averager.h"

namespace {

// Just under the largest 32-bit float: in the rows it stands for no limit.
constexpr FLOAT32 F_MAX = 3.40282e+38f;
// Indexed by rotation_order, whose row allows 0 to 5, one for each name. The null entry ends the
// list.
const char* const rotation_order_names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX", nullptr};

// Each row starts with the member its value is bound to (null: none).
#define SENSOR_6DOF_ROWS(ROW) \
    ROW(&absolute, param_type::Bool | PARAM_TYPE_LOCKED, "absolute", 0, 0, 0, 1) \
    ROW(&camera_influence, param_type::Bool, "camera_influence", 1, 0, 0, 1) \
    ROW(&camera_influence_target, param_type::Bool, "camera_influence_target", 1, 0, 0, 1) \
    ROW(nullptr, param_type::None | PARAM_TYPE_NOT_SAVED, "camera_target->", 0, 0, 0, 0) \
    ROW(&camera_influence_tra, param_type::Bool, "camera_influence_tra", 0, 1, 0, 1) \
    ROW(&camera_influence_rot, param_type::Bool, "camera_influence_rot", 0, 1, 0, 1) \
    ROW(&sensibility, param_type::Fp32, "sensibility", 0, 1, -F_MAX, F_MAX) \
    ROW(&sensibility_tra, param_type::Fp32, "sensibility_tra", 0, 1, -F_MAX, F_MAX) \
    ROW(&sensibility_rot, param_type::Fp32, "sensibility_rot", 0, 1, -F_MAX, F_MAX) \
    ROW(nullptr, param_type::Group_closed | PARAM_TYPE_NOT_SAVED, "Matrix...", 16, 0, 0, 0) \
    ROW(&m[0], param_type::Fp32, "m00", 0, 1, -F_MAX, F_MAX) \
    ROW(&m[1], param_type::Fp32, "m01", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[2], param_type::Fp32, "m02", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[3], param_type::Fp32, "m03", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[4], param_type::Fp32, "m10", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[5], param_type::Fp32, "m11", 0, 1, -F_MAX, F_MAX) \
    ROW(&m[6], param_type::Fp32, "m12", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[7], param_type::Fp32, "m13", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[8], param_type::Fp32, "m20", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[9], param_type::Fp32, "m21", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[10], param_type::Fp32, "m22", 0, 1, -F_MAX, F_MAX) \
    ROW(&m[11], param_type::Fp32, "m23", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[12], param_type::Fp32, "m30", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[13], param_type::Fp32, "m31", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[14], param_type::Fp32, "m32", 1, 0, -F_MAX, F_MAX) \
    ROW(&m[15], param_type::Fp32, "m33", 0, 1, -F_MAX, F_MAX) \
    ROW(nullptr, param_type::Group_closed | PARAM_TYPE_NOT_SAVED, "Translation...", 13, 0, 0, 0) \
    ROW(&translation_in_x, param_type::Fp32, "translation_in_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_in_y, param_type::Fp32, "translation_in_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_in_z, param_type::Fp32, "translation_in_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_factor_x, param_type::Fp32, "translation_factor_x", 0, 1, -F_MAX, F_MAX) \
    ROW(&translation_factor_y, param_type::Fp32, "translation_factor_y", 0, 1, -F_MAX, F_MAX) \
    ROW(&translation_factor_z, param_type::Fp32, "translation_factor_z", 0, 1, -F_MAX, F_MAX) \
    ROW(&translation_factor_global, param_type::Fp32, "translation_factor_global", 0, 1, -F_MAX, F_MAX) \
    ROW(&translation_offset_x, param_type::Fp32, "translation_offset_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_offset_y, param_type::Fp32, "translation_offset_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_offset_z, param_type::Fp32, "translation_offset_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_offset_trig, param_type::Bool, "translation_offset_trig", 1, 0, 0, 1) \
    ROW(&translation_bias, param_type::Fp32, "translation_bias", 0.7f, 0.5f, 1e-05f, 0.99999f) \
    ROW(&translation_filter, param_type::Fp32, "translation_filter", 1, 0, 0, 0.99999f) \
    ROW(nullptr, param_type::Group_closed | PARAM_TYPE_NOT_SAVED, "Rotation...", 12, 0, 0, 0) \
    ROW(&rotation_in_yaw, param_type::Fp32, "rotation_in_yaw", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_in_pitch, param_type::Fp32, "rotation_in_pitch", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_in_roll, param_type::Fp32, "rotation_in_roll", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_factor_pitch, param_type::Fp32, "rotation_factor_pitch", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor_yaw, param_type::Fp32, "rotation_factor_yaw", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor_roll, param_type::Fp32, "rotation_factor_roll", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_factor_global, param_type::Fp32, "rotation_factor_global", 0, 1, -F_MAX, F_MAX) \
    ROW(&rotation_offset_x, param_type::Fp32, "rotation_offset_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_offset_y, param_type::Fp32, "rotation_offset_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_offset_z, param_type::Fp32, "rotation_offset_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_bias, param_type::Fp32, "rotation_bias", 0.7f, 0.5f, 1e-05f, 0.99999f) \
    ROW(&rotation_filter, param_type::Fp32, "rotation_filter", 1, 0, 0, 0.99999f) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "OUT_TRANSLATION...", 6, 0, 0, 0) \
    ROW(&translation_speed_x, param_type::Fp32, "translation_speed_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_speed_y, param_type::Fp32, "translation_speed_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_speed_z, param_type::Fp32, "translation_speed_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_x, param_type::Fp32, "translation_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_y, param_type::Fp32, "translation_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&translation_z, param_type::Fp32, "translation_z", 1, 0, -F_MAX, F_MAX) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "OUT_ROTATION...", 7, 0, 0, 0) \
    ROW(&rotation_order, param_type::Symbolic, "rotation_order", 0, 5, 0, 5, nullptr, rotation_order_names) \
    ROW(&rotation_speed_x, param_type::Fp32, "rotation_speed_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_speed_y, param_type::Fp32, "rotation_speed_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_speed_z, param_type::Fp32, "rotation_speed_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_x, param_type::Fp32, "rotation_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_y, param_type::Fp32, "rotation_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&rotation_z, param_type::Fp32, "rotation_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&vibrate, param_type::Bool, "vibrate", 1, 0, 0, 1) \
    ROW(&vibrate_len, param_type::Int32, "vibrate_len", 100, 1000, 0, 3999) \
    ROW(&button_changed, param_type::Bool | PARAM_TYPE_LOCKED, "button_changed", 0, 0, 0, 1) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "OUT_VALUE...", 8, 0, 0, 0) \
    ROW(&value[0], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_1", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[1], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_2", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[2], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_3", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[3], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_4", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[4], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_5", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[5], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_6", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[6], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_7", 0, 0, -F_MAX, F_MAX) \
    ROW(&value[7], param_type::Fp32 | PARAM_TYPE_LOCKED, "value_8", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "OUT_BUTTON...", 8, 0, 0, 0) \
    ROW(&button[0], param_type::Bool | PARAM_TYPE_LOCKED, "button_1", 0, 0, 0, 1) \
    ROW(&button[1], param_type::Bool | PARAM_TYPE_LOCKED, "button_2", 0, 0, 0, 1) \
    ROW(&button[2], param_type::Bool | PARAM_TYPE_LOCKED, "button_3", 0, 0, 0, 1) \
    ROW(&button[3], param_type::Bool | PARAM_TYPE_LOCKED, "button_4", 0, 0, 0, 1) \
    ROW(&button[4], param_type::Bool | PARAM_TYPE_LOCKED, "button_5", 0, 0, 0, 1) \
    ROW(&button[5], param_type::Bool | PARAM_TYPE_LOCKED, "button_6", 0, 0, 0, 1) \
    ROW(&button[6], param_type::Bool | PARAM_TYPE_LOCKED, "button_7", 0, 0, 0, 1) \
    ROW(&button[7], param_type::Bool | PARAM_TYPE_LOCKED, "button_8", 0, 0, 0, 1) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "OUT_TOUCH...", 8, 0, 0, 0) \
    ROW(&touch[0], param_type::Bool | PARAM_TYPE_LOCKED, "touch_1", 0, 0, 0, 1) \
    ROW(&touch[1], param_type::Bool | PARAM_TYPE_LOCKED, "touch_2", 0, 0, 0, 1) \
    ROW(&touch[2], param_type::Bool | PARAM_TYPE_LOCKED, "touch_3", 0, 0, 0, 1) \
    ROW(&touch[3], param_type::Bool | PARAM_TYPE_LOCKED, "touch_4", 0, 0, 0, 1) \
    ROW(&touch[4], param_type::Bool | PARAM_TYPE_LOCKED, "touch_5", 0, 0, 0, 1) \
    ROW(&touch[5], param_type::Bool | PARAM_TYPE_LOCKED, "touch_6", 0, 0, 0, 1) \
    ROW(&touch[6], param_type::Bool | PARAM_TYPE_LOCKED, "touch_7", 0, 0, 0, 1) \
    ROW(&touch[7], param_type::Bool | PARAM_TYPE_LOCKED, "touch_8", 0, 0, 0, 1)

// The first argument of each row, its member, is dropped here; param_bind() takes that one and
// drops the rest.
const c_param_def sensor_6dof_params[] = {
#define SENSOR_6DOF_DEF(storage, ...) {__VA_ARGS__},
    SENSOR_6DOF_ROWS(SENSOR_6DOF_DEF)
#undef SENSOR_6DOF_DEF
};
static_assert(sizeof(sensor_6dof_params) / sizeof(sensor_6dof_params[0]) == c_sensor_6dof::PARAM_NB,
              "a six-axis sensor has 98 rows");

// Index of the "camera_target->" row, counted from "absolute" as 0. param_attach() and
// camera_choose() both rely on it, so a row added above that one must change it.
constexpr INT32 CAMERA_TARGET_ROW = 3;

// Schlick's bias of |v| with the sign of v.
FLOAT32 bias_curve(FLOAT32 v, FLOAT32 b)
{
    // With b = 0.5, l is 0 and the curve is the identity. With b = 0.25, l is 2 and 0.5 becomes
    // 0.5 / (2 * 0.5 + 1) = 0.25, while 0 and 1 stay put. For b strictly between 0 and 1 and |v|
    // up to 1 the divisor below stays positive; the bias rows keep b within 1e-05 to 0.99999.
    const FLOAT32 l = 1.0f / b - 2.0f;
    const FLOAT32 a = std::fabs(v);
    const FLOAT32 s = a / (l * (1.0f - a) + 1.0f);
    return v < 0 ? -s : s;
}

void filter_follow(c_averager& filter, FLOAT32 factor)
{
    // A NaN setting compares as no different: the factor stays, and the
    // averager is not asked.
    if (factor < filter.factor || factor > filter.factor)
        filter.set_filter_factor_low(factor);
}

}  // namespace

c_factory_base* c_sensor_6dof::get_factory()
{
    static c_factory<c_sensor_6dof> factory("sensor_6dof", c_obj_ui::get_factory(), "Sensor 6 Degree Of Freedom",
                                            "sensor_6dof", nullptr);
    return &factory;
}

c_sensor_6dof::c_sensor_6dof(c_factory_base* factory) : c_obj_ui(factory), last_time(FLT_MAX)
{
    // Channels 0 to 2 carry translation and 3 to 5 rotation. process() gives up before computing
    // outputs if there are fewer than six.
    sensor = new c_sensor(6);
    param_init_with(sensor_6dof_params, PARAM_NB);
    // Comes after the sensor is made, as it feeds zeros through the sensor's filters. It also sets
    // absolute to false, so an owner that wants absolute mode must set it after construction.
    reset_inputs();
}

c_sensor_6dof::~c_sensor_6dof()
{
    // The channels belong to this object alone: made in the constructor, freed here.
    delete sensor;
}

void c_sensor_6dof::param_bind()
{
    // Without a full table of 98 rows nothing is bound, as the loop would index past its end.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Same list as the definitions, so address i belongs to row i. Headings and the camera link
    // give null.
    void* const values[] = {
#define SENSOR_6DOF_VALUE(storage, ...) storage,
        SENSOR_6DOF_ROWS(SENSOR_6DOF_VALUE)
#undef SENSOR_6DOF_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_sensor_6dof::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // The way from member to row; camera_choose() goes the other way, reading the row back into
    // camera_target.
    _params.get_param(CAMERA_TARGET_ROW)->attach_obj(camera_target);
}

// Brings the raw inputs to rest: pose inputs, buttons, touches and values. Settings such as
// factors and offsets are kept, but absolute falls back to false.
void c_sensor_6dof::reset_inputs()
{
    absolute = false;
    for (INT32 i = 0; sensor && i < sensor->count; i++) {
        // The zero goes through the filter and the filter's answer is stored, so that the channel
        // value and the filter's state agree.
        sensor->filters[i].put(0, this);
        sensor->values[i] = sensor->filters[i].value();
    }
    translation_in_x = translation_in_y = translation_in_z = 0;
    rotation_in_yaw = rotation_in_pitch = rotation_in_roll = 0;
    for (INT32 k = 0; k < 8; k++) {
        button[k] = false;
        touch[k] = false;
        value[k] = 0;
    }
}

// Picks the camera that process() will move. Null means that none is moved; the sensor's outputs
// are computed all the same.
c_quorvelcam* c_sensor_6dof::camera_choose()
{
    if (!camera_influence)
        return nullptr;
    if (!camera_influence_target) {
        // Without a chosen target the sensor drives the interface's camera, unless that one is
        // locked.
        c_quorvelcam* cam = c_quorvelcam::get_ui_cam();
        return (cam && !cam->ui_lock) ? cam : nullptr;
    }
    c_obj_ui* target = nullptr;
    if (_params.data && _params.nb >= PARAM_NB) {
        c_param* link = _params.get_param(CAMERA_TARGET_ROW);
        // A link row with no extra data has no attached object, which counts as no target.
        target = link->more ? link->more->get_attached_obj() : nullptr;
    }
    // Stored before the type check, so the member follows the link even when the object is not a
    // camera, and param_attach() can attach it again.
    camera_target = target;
    // A cast of null gives null, so an empty link passes quietly and the message below is for an
    // object of the wrong type.
    c_quorvelcam* cam = dynamic_cast<c_quorvelcam*>(target);
    if (target && !cam)
        print_error("%s() %s is not a view camera, the link camera_target-> is left alone", "c_sensor_6dof::process",
                    target->get_label());
    return cam;
}

// Order matters: buttons may reset the camera or change its mode first, then the time step is
// taken, then translation and rotation go through bias, gain, offset and filter, and last the
// results move the camera.
void c_sensor_6dof::process()
{
    c_quorvelcam* cam = camera_choose();
    if (cam) {
        // Button index 0 resets the view and comes first, so it resets in the mode held before
        // this call. Each of the other seven toggles flying, so two of them set together cancel
        // out.
        for (INT32 i = 0; i < 8; i++) {
            if (!button[i])
                continue;
            if (i == 0) {
                // A flying camera is placed by its matrix, an ordinary one by angles, scale and
                // translation, so the reset writes the set that is in use.
                if (cam->flying) {
                    for (INT32 k = 0; k < 16; k++)
                        cam->m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
                    // Indices 0, 5, 10 and 15 were just set to 1, giving the identity; element 14
                    // is the z translation.
                    cam->m[14] = -3;
                } else {
                    cam->focal = 60;
                    cam->rot[0] = cam->rot[1] = cam->rot[2] = 0;
                    cam->sca[0] = cam->sca[1] = cam->sca[2] = 1;
                    cam->sca_factor = 1;
                    cam->tra[0] = cam->tra[1] = 0;
                    cam->tra[2] = -3.33f;
                    cam->pitch = cam->yaw = cam->roll = 0;
                    cam->ortho_size = 8;
                }
            } else {
                cam->flying = !cam->flying;
                print_switch("Camera Flying ", "%s", cam->flying ? "On." : "Off.");
            }
        }
    }

    // The time step: a clock that went back (and the first processing, the
    // last time starting at the largest float) counts from the clock's last
    // reset; an unchanged time keeps the last step.
    clock_step_restart(clock_time, clock_reset_time, last_time, dt);
    const FLOAT32 step = static_cast<FLOAT32>(dt);

    c_averager* f = sensor ? sensor->filters : nullptr;
    FLOAT32* v = sensor ? sensor->values : nullptr;
    // Without six channels the outputs keep their last values and the camera isn't moved, though
    // buttons and clock have been handled by now.
    if (f == nullptr || sensor->count < 6)
        return;

    for (INT32 c = 0; c < 3; c++)
        filter_follow(f[c], translation_filter);
    // The three gains multiply, so a zero in any one of them leaves the offset as the sole input
    // of the filters.
    const FLOAT32 kt = translation_factor_global * sensibility_tra * sensibility;
    FLOAT32 s[3] = {translation_in_x, translation_in_y, translation_in_z};
    // The curve is made for inputs from -1 to 1. Absolute inputs are positions that may go beyond
    // that, so they stay linear.
    if (!absolute)
        for (FLOAT32& x : s)
            x = bias_curve(x, translation_bias);
    // Pointers to the members let one loop serve the three axes and write its results straight
    // into the bound values.
    FLOAT32* const t_factor[3] = {&translation_factor_x, &translation_factor_y, &translation_factor_z};
    FLOAT32* const t_offset[3] = {&translation_offset_x, &translation_offset_y, &translation_offset_z};
    FLOAT32* const t_speed[3] = {&translation_speed_x, &translation_speed_y, &translation_speed_z};
    FLOAT32* const t_out[3] = {&translation_x, &translation_y, &translation_z};
    // Makes the present input the zero point: the offset is the negative of the scaled input, so
    // the sum sent to the filter below is 0. With factor and gain 1, an input of 2 gives an offset
    // of -2, and a later input of 2.5 comes out as 0.5. The old offset is replaced, not added to.
    if (translation_offset_trig) {
        for (INT32 c = 0; c < 3; c++)
            *t_offset[c] = -(s[c] * *t_factor[c] * kt);
        // Cleared at once, or each later call would take the zero point again and the sensor would
        // seem not to move.
        translation_offset_trig = false;
    }
    for (INT32 c = 0; c < 3; c++) {
        // Must use the same product as the offset trigger above, or the zero point would be off.
        f[c].put(s[c] * *t_factor[c] * kt + *t_offset[c], this);
        v[c] = f[c].value();
        // A relative sensor delivers a speed, and the output is the distance covered in this step:
        // a filtered 2 with a step of 0.02 gives a speed of 2 and an output of 0.04. An absolute
        // sensor delivers the position itself.
        if (!absolute) {
            *t_speed[c] = v[c];
            *t_out[c] = v[c] * step;
        } else {
            *t_out[c] = v[c];
            // A zero step would divide by zero; the last speed is kept instead.
            if (dt != 0)
                *t_speed[c] = v[c] / step;
        }
    }

    for (INT32 c = 3; c < 6; c++)
        filter_follow(f[c], rotation_filter);
    const FLOAT32 kr = rotation_factor_global * sensibility_rot * sensibility;
    // Slots are matched by index, not by name: rotation_in_yaw is scaled by rotation_factor_pitch
    // and ends in rotation_x. set_from_matrix() fits this by storing the pitch angle in
    // rotation_in_yaw and the yaw angle in rotation_in_pitch.
    FLOAT32 r[3] = {rotation_in_yaw, rotation_in_pitch, rotation_in_roll};
    if (!absolute)
        for (FLOAT32& x : r)
            x = bias_curve(x, rotation_bias);
    const FLOAT32 r_factor[3] = {rotation_factor_pitch, rotation_factor_yaw, rotation_factor_roll};
    // Plain copies are enough here: rotation has no offset trigger, so the offsets are only read.
    const FLOAT32 r_offset[3] = {rotation_offset_x, rotation_offset_y, rotation_offset_z};
    FLOAT32* const r_speed[3] = {&rotation_speed_x, &rotation_speed_y, &rotation_speed_z};
    FLOAT32* const r_out[3] = {&rotation_x, &rotation_y, &rotation_z};
    // The same scheme as for translation, on channels 3 to 5.
    for (INT32 c = 0; c < 3; c++) {
        f[3 + c].put(r[c] * r_factor[c] * kr + r_offset[c], this);
        v[3 + c] = f[3 + c].value();
        if (!absolute) {
            *r_speed[c] = v[3 + c];
            *r_out[c] = v[3 + c] * step;
        } else {
            *r_out[c] = v[3 + c];
            if (dt != 0)
                *r_speed[c] = static_cast<FLOAT32>(v[3 + c] * (1.0 / dt));
        }
    }

    // Outputs are complete by now, so a sensor that moves no camera still serves whoever reads its
    // values.
    if (cam == nullptr)
        return;
    // Relative outputs are steps and are added to the camera's state on each call; the absolute
    // case below overwrites that state.
    if (!absolute) {
        const FLOAT32 tx = camera_influence_tra ? translation_x : 0;
        const FLOAT32 ty = camera_influence_tra ? translation_y : 0;
        const FLOAT32 tz = camera_influence_tra ? translation_z : 0;
        // An ordinary camera takes translation as orbit and distance: x and y turn it, z moves it
        // along its axis. The rotation outputs are not used in this mode.
        if (!cam->flying) {
            cam->rot[1] += tx;
            cam->rot[0] -= ty;
            cam->tra[2] += tz;
        } else {
            // Flight steps are scaled to the depth of the view: with clip planes at 1 and 1000 the
            // depth is 999, and an output of 0.01 moves the matrix by 9.99.
            const FLOAT32 depth = cam->clip_far_perspective - cam->clip_close_perspective;
            cam->m[12] += tx * depth;
            cam->m[13] += ty * depth;
            cam->m[14] += tz * depth;
            const FLOAT32 rx = camera_influence_rot ? rotation_x : 0;
            const FLOAT32 ry = camera_influence_rot ? rotation_y : 0;
            const FLOAT32 rz = camera_influence_rot ? rotation_z : 0;
            // Called even when rotation influence is off, then with three zero angles.
            cam->rotate_by_angles(rx, ry, rz);
        }
        return;
    }
    if (camera_influence_rot) {
        // Signs are flipped because the camera values move the scene opposite to the sensor. The
        // angles were made with a negative factor in set_from_matrix(), so for those the two flips
        // cancel.
        cam->pitch = -rotation_x;
        cam->yaw = -rotation_y;
        cam->roll = -rotation_z;
        // The angles mean little without their order, so it's handed over with them; the value is
        // the index used by rotation_order_names.
        cam->euler_order = rotation_order;
        // Orbit angles left from earlier relative moves would otherwise add to the pose.
        cam->rot[0] = cam->rot[1] = cam->rot[2] = 0;
    }
    if (camera_influence_tra) {
        // A sensor at x = 0.5 gives the camera a translation of -0.5.
        cam->tra[0] = -translation_x;
        cam->tra[1] = -translation_y;
        cam->tra[2] = -translation_z;
    }
}

// Splits a pose matrix into translation and three angles for the next process(). On false the raw
// inputs keep their earlier values, though m already holds the new matrix.
bool c_sensor_6dof::set_from_matrix(const FLOAT32 matrix[16])
{
    // Copied before the checks, so the matrix rows show a rejected matrix too.
    for (INT32 k = 0; k < 16; k++)
        m[k] = matrix[k];
    constexpr double e = 1.1920929e-7;
    double a[4][4];
    // Four values in a row form one column: a[3] is the translation column, elements 12 to 14.
    for (INT32 c = 0; c < 4; c++)
        for (INT32 r = 0; r < 4; r++)
            a[c][r] = matrix[4 * c + r];
    // The whole matrix is divided by this element next, so one close to zero has to be refused.
    if (std::fabs(a[3][3]) < e)
        return false;
    // A matrix multiplied throughout by 2 therefore gives the same pose as the plain one.
    const double w33 = a[3][3];
    for (auto& col : a)
        for (double& x : col)
            x /= w33;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // A determinant near zero means that an axis is flattened and no rotation can be found. Very
    // small scales are refused as well: a uniform 0.004 gives 6.4e-8, below e, while 0.005 gives
    // 1.25e-7 and passes.
    if (std::fabs(det) < e)
        return false;
    const double t[3] = {a[3][0], a[3][1], a[3][2]};
    double c[3][3];
    for (INT32 i = 0; i < 3; i++)
        for (INT32 j = 0; j < 3; j++)
            c[i][j] = a[i][j];
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // A vector of length zero is left as it is rather than divided by zero.
    auto normalize = [&](double* x) {
        const double n = std::sqrt(dot(x, x));
        if (n > 0)
            for (INT32 k = 0; k < 3; k++)
                x[k] /= n;
    };
    // Gram-Schmidt: the first axis keeps its direction, the second loses its part along the first,
    // the third its parts along both. This strips scale and shear. With axes (1, 0, 0) and (0.5,
    // 1, 0), sxy is 0.5 and the second becomes (0, 1, 0).
    normalize(c[0]);
    const double sxy = dot(c[0], c[1]);
    for (INT32 k = 0; k < 3; k++)
        c[1][k] -= sxy * c[0][k];
    // Has to happen before c[2] is projected on it, as the subtraction below is right only for an
    // axis of length 1.
    normalize(c[1]);
    const double sxz = dot(c[0], c[2]);
    for (INT32 k = 0; k < 3; k++)
        c[2][k] -= sxz * c[0][k];
    const double syz = dot(c[1], c[2]);
    for (INT32 k = 0; k < 3; k++)
        c[2][k] -= syz * c[1][k];
    normalize(c[2]);
    const double cross[3] = {c[1][1] * c[2][2] - c[1][2] * c[2][1], c[1][2] * c[2][0] - c[1][0] * c[2][2],
                             c[1][0] * c[2][1] - c[1][1] * c[2][0]};
    // A negative product means a mirrored set of axes, which no quaternion can express. Negating
    // all three makes it a rotation: the diagonal (1, 1, -1) becomes (-1, -1, 1), a half turn
    // about z.
    if (dot(c[0], cross) < 0)
        for (auto& row : c)
            for (double& x : row)
                x = -x;
    double q[4];  // x, y, z, w
    const double trace = c[0][0] + c[1][1] + c[2][2];
    // For a rotation the trace is 4w² - 1, so root is twice |w| and above 1 here. The identity has
    // trace 3, root 2 and w = 1, with x, y and z at 0.
    if (trace > 0) {
        const double root = std::sqrt(trace + 1);
        q[3] = root / 2;
        const double k = 0.5 / root;
        q[0] = (c[1][2] - c[2][1]) * k;
        q[1] = (c[2][0] - c[0][2]) * k;
        q[2] = (c[0][1] - c[1][0]) * k;
    } else {
        // Here w may be zero and can't serve as divisor, so the largest of x, y and z is found
        // first through the largest diagonal element. Its root is then at least about 1. For the
        // half turn about z, i is 2, root is 2, z is 1 and w is 0.
        INT32 i = 0;
        if (c[1][1] > c[0][0])
            i = 1;
        if (c[2][2] > c[i][i])
            i = 2;
        // The other two axes in cyclic order, which fixes the sign of w below: i = 2 gives j = 0
        // and k = 1.
        const INT32 j = (i + 1) % 3;
        const INT32 k = (j + 1) % 3;
        const double root = std::sqrt(c[i][i] - c[j][j] - c[k][k] + 1);
        q[i] = root / 2;
        const double h = 0.5 / root;
        q[j] = (c[i][j] + c[j][i]) * h;
        q[k] = (c[i][k] + c[k][i]) * h;
        q[3] = (c[j][k] - c[k][j]) * h;
    }
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double roll_y = 2 * (x * y + w * z), roll_x = w * w + x * x - y * y - z * z;
    // When yaw reaches a quarter turn both arguments vanish and atan2 would return an angle made
    // of rounding noise, so roll is set to 0.
    const double roll = (std::fabs(roll_y) <= e && std::fabs(roll_x) <= e) ? 0 : std::atan2(roll_y, roll_x);
    double sin_yaw = -2 * (x * z - w * y);
    // Rounding can push the value just past 1, for which asin gives NaN.
    sin_yaw = sin_yaw < -1 ? -1 : (sin_yaw > 1 ? 1 : sin_yaw);
    const double yaw = std::asin(sin_yaw);
    const double pitch_y = 2 * (y * z + w * x), pitch_x = w * w - x * x - y * y + z * z;
    // At a quarter turn of yaw, pitch and roll turn about the same axis. As roll was set to 0,
    // pitch takes the whole of that turn from x and w.
    const double pitch = (std::fabs(pitch_y) <= e && std::fabs(pitch_x) <= e) ? 2 * std::atan2(x, w)
                                                                                : std::atan2(pitch_y, pitch_x);
    // -1 / (2 pi): turns radians into whole turns and flips the sign. A pitch of a quarter turn,
    // 1.5708, is stored as -0.25; with unit factors, no offset and a settled filter, process()
    // then gives the camera a pitch of 0.25.
    constexpr double k = -0.15915494;
    translation_in_x = static_cast<FLOAT32>(t[0]);
    translation_in_y = static_cast<FLOAT32>(t[1]);
    translation_in_z = static_cast<FLOAT32>(t[2]);
    rotation_in_yaw = static_cast<FLOAT32>(pitch * k);
    rotation_in_pitch = static_cast<FLOAT32>(yaw * k);
    rotation_in_roll = static_cast<FLOAT32>(roll * k);
    return true;
}
