// The Quandrel navigation object (quandrel.h): its rows and its navigation
// step. View thread only.
#include "bdd/object/quandrel.h"

#include <algorithm>
#include <cmath>

#include "draw/sin_table.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Moves a ship and its camera along a tube path, one time step per call. A single row list feeds
// both the parameter table and param_bind, which ties the rows to the object's members, so inputs
// and results are plain fields. navigation_step takes the time difference, refreshes the track
// length, turns the ship, advances s along the track and t across it, then derives the camera. It
// keeps the last time, the cached channel and the previous camera position between calls, and
// reset forces the length to be read again.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr INT32 LOCK = static_cast<INT32>(PARAM_TYPE_LOCKED);
// A group row has no storage, and its default column matches the number of rows listed under it:
// "In..." has 6, from left_right to camera_deform. A row added to a group changes that number and
// PARAM_NB.
constexpr INT32 GROUP = param_type::Group_closed | static_cast<INT32>(PARAM_TYPE_NOT_SAVED);
using namespace param_type;

// Each row: storage, type, name, default, initial, minimum, maximum.
#define QUANDREL_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1) \
    ROW(&navigation_with_ship, Bool, "navigation_with_ship", 1, 0, 0, 1) \
    ROW(&tube_channel, Int32, "tube_channel", 2, 1, 1, 1024) \
    ROW(nullptr, GROUP, "In...", 6, 0, 0, 0) \
    ROW(&left_right, Fp32, "left_right", 0.5f, 0, -F_MAX, F_MAX) \
    ROW(&forward, Fp32, "forward", 1, 0, -F_MAX, F_MAX) \
    ROW(&hmd_yaw, Fp32, "hmd_yaw", 0.5f, 0, -1, 1) \
    ROW(&hmd_pitch, Fp32, "hmd_pitch", 0.5f, 0, -1, 1) \
    ROW(&hmd_roll, Fp32, "hmd_roll", 0.5f, 0, -1, 1) \
    ROW(&camera_deform, Bool, "camera_deform", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Out...", 3, 0, 0, 0) \
    ROW(&cam_yaw, Fp32 | LOCK, "cam_yaw", 0, 0, -F_MAX, F_MAX) \
    ROW(&cam_pitch, Fp32 | LOCK, "cam_pitch", 0, 0, -F_MAX, F_MAX) \
    ROW(&cam_roll, Fp32 | LOCK, "cam_roll", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, GROUP, "Navigation In...", 3, 0, 0, 0) \
    ROW(&t_size, Fp32, "t_size", 1, 0, -F_MAX, F_MAX) \
    ROW(&rot_factor, Fp32, "rot_factor", 1, 0, -F_MAX, F_MAX) \
    ROW(&tra_factor, Fp32, "tra_factor", 1, 0, -F_MAX, F_MAX) \
    ROW(nullptr, GROUP, "Navigation Out...", 15, 0, 0, 0) \
    ROW(&s_size, Fp32 | LOCK, "s_size", 0, 0, -F_MAX, F_MAX) \
    ROW(&s, Fp32, "s", 1, 0, -F_MAX, F_MAX) \
    ROW(&s_normalized, Fp32, "s_normalized", 1, 0, -F_MAX, F_MAX) \
    ROW(&y, Fp32, "y", 1, 0, -F_MAX, F_MAX) \
    ROW(&t, Fp32, "t", 1, 0, -F_MAX, F_MAX) \
    ROW(&cam_x, Fp32 | LOCK, "cam_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&cam_y, Fp32 | LOCK, "cam_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&cam_z, Fp32 | LOCK, "cam_z", 0, 0, -F_MAX, F_MAX) \
    ROW(&angle_ship, Fp32 | LOCK, "angle_ship", 0, 0, -F_MAX, F_MAX) \
    ROW(&angle_camera, Fp32 | LOCK, "angle_camera", 0, 0, -F_MAX, F_MAX) \
    ROW(&angle_ship_to_tube, Fp32 | LOCK, "angle_ship_to_tube", 0, 0, -F_MAX, F_MAX) \
    ROW(&angle_camera_to_tube, Fp32 | LOCK, "angle_camera_to_tube", 0, 0, -F_MAX, F_MAX) \
    ROW(&phase_in_front, Fp32 | LOCK, "phase_in_front", 0, 0, -F_MAX, F_MAX) \
    ROW(&pitch, Fp32 | LOCK, "pitch", 0, 0, -F_MAX, F_MAX) \
    ROW(&speed, Fp32 | LOCK, "speed", 0, 0, -F_MAX, F_MAX)

const c_param_def quandrel_params[] = {
#define QUANDREL_DEF(storage, type, name, def, ina, min, max) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, nullptr),
    QUANDREL_ROWS(QUANDREL_DEF)
#undef QUANDREL_DEF
};
static_assert(sizeof(quandrel_params) / sizeof(quandrel_params[0]) == c_quandrel::PARAM_NB,
              "the navigation object has 34 rows");

constexpr double TWO_PI = 6.283185307179586;

// Angles here are in turns, not radians: 0.25 is a right angle. The cosine is the sine a quarter
// turn further on, so cos_turns(0) is sin_turn(0.25), which is 1.
FLOAT32 sin_turns(double a)
{
    return sin_turn(a);
}
FLOAT32 cos_turns(double a)
{
    return sin_turn(a + 0.25);
}

}  // namespace

quandrel_services quandrel_service;

c_factory_base* c_quandrel::get_factory()
{
    static c_factory<c_quandrel> factory("quandrel", c_obj_ui::get_factory(), "Quandrel", "quandrel", nullptr);
    return &factory;
}

c_quandrel::c_quandrel(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(quandrel_params, PARAM_NB);
    reset();
}

c_quandrel::~c_quandrel() = default;

void c_quandrel::param_bind()
{
    // Expands the same row list as quandrel_params, so entry i is the storage of row i; the group
    // rows give null.
    void* const values[] = {
#define QUANDREL_VALUE(storage, ...) storage,
        QUANDREL_ROWS(QUANDREL_VALUE)
#undef QUANDREL_VALUE
    };
    for (INT32 i = 0; i < _params.nb && i < PARAM_NB; ++i)
        _params.get_param(i)->value = values[i];
}

void c_quandrel::reset()
{
    // The channel row has a minimum of 1, so -1 matches no valid channel.
    channel_cached = -1;
    reread = true;
}

void quandrel_nav::navigation_step(FLOAT64 now, FLOAT64 previous)
{
    if (path == nullptr)
        return;
    // Module only: back to the start of the track.
    if (module_form && restart_trig) {
        s = 0;
        restart_trig = false;
    }
    // Elapsed time; a clock that went back was restarted.
    if (now != last_time) {
        dt = now - last_time;
        last_time = now;
        if (dt < 0) {
            // The restarted clock makes the stored time useless, so the caller's previous time is
            // used: last 10, now 0.02 and previous 0 give 0.02. If that is negative as well, the
            // step takes no time.
            dt = now - previous;
            if (dt < 0)
                dt = 0;
            s_normalized = y = t = angle_ship = 0;
        }
    }
    const FLOAT32 dtf = static_cast<FLOAT32>(dt);
    // Track length: every step for the module, when asked for the object.
    if (module_form || s_size == 0 || reread || tube_channel != channel_cached) {
        if (!path->has_data()) {
            // A zero length makes the next step try again, so a path that gets its data later is
            // picked up without a reset.
            s_size = 0;
            return;
        }
        // The inner max keeps the upper bound at 1 or more, as std::clamp requires. Channel 5 on a
        // path of 3 elements reads the third, at 0-based index 2.
        const INT32 element = std::clamp(tube_channel, 1, std::max(path->element_nb(), 1));
        s_size = path->length(element - 1);
        // The unclamped channel is kept, as that is what the test above compares; the clamped one
        // would cause a reread at every step.
        channel_cached = tube_channel;
        reread = false;
    }
    if (s_size == 0)
        return;
    // Track direction.
    FLOAT32 pos[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
    path->point_tangent_s(tube_channel, s_normalized, pos, tangent);
    // The heading in turns around the vertical axis: 0 along +z, 0.25 along +x.
    const double heading = std::atan2(static_cast<double>(tangent[0]), static_cast<double>(tangent[2])) / TWO_PI;
    pitch = static_cast<FLOAT32>(
        std::atan2(static_cast<double>(tangent[1]),
                   std::sqrt(static_cast<double>(tangent[2]) * tangent[2] + static_cast<double>(tangent[0]) * tangent[0])) /
        TWO_PI);
    const bool frozen = module_form ? freeze_position : frozen_object;
    // Ship heading.
    if (navigation_with_ship) {
        // A positive left_right lowers the angle: 0.5 s at a factor of 1 and an input of 0.1 turns
        // by -0.05.
        if (!frozen)
            angle_ship = std::fma(-dtf, rot_factor * left_right, angle_ship);
        angle_ship_to_tube = static_cast<FLOAT32>(angle_ship - heading);
    } else {
        angle_ship = static_cast<FLOAT32>(heading);
        // Aligned with the track, the cosine is 1 and the sine 0, so the whole movement goes along
        // s and none sideways.
        angle_ship_to_tube = 0;
    }
    const FLOAT32 c = cos_turns(angle_ship_to_tube);
    const FLOAT32 n = sin_turns(angle_ship_to_tube);
    // Freezing zeroes the movement but not the step: the camera angles and position are still
    // worked out.
    const FLOAT32 v = frozen ? 0.0f : forward * tra_factor;
    const FLOAT32 f = frozen ? 0.0f : forward;
    // Along the track, wrapped into [0, s_size).
    const double sd = static_cast<double>(s) + static_cast<double>(c) * static_cast<double>(v * dtf);
    double q = sd / s_size;
    // Taking off the floor wraps both ways: on a track of 10, 11 becomes 1 and -1 becomes 9.
    q -= std::floor(q);
    s = static_cast<FLOAT32>(q * s_size);
    // A q just below 1 can round up to s_size as a float; the negated test also turns a NaN into
    // 0.
    if (!(s < s_size))
        s = 0;
    s_normalized = s / s_size;
    // Sideways, inside the tube.
    t = std::clamp(t + n * (dtf * v), -std::fabs(t_size), std::fabs(t_size));
    // Camera angles: the yaw uses the camera heading of the step before.
    phase_in_front = f * c;
    // The track's slope counts fully when the ship faces along it, not at all sideways, and with
    // the opposite sign when it faces back.
    cam_pitch = static_cast<FLOAT32>(hmd_pitch - pitch * c);
    cam_roll = hmd_roll;
    cam_yaw = hmd_yaw + angle_camera + 0.5f;
    angle_camera_to_tube = static_cast<FLOAT32>(-heading - cam_yaw);
    angle_camera = -angle_ship;
    // Module only: the camera looks along the track from where it was.
    if (module_form) {
        // camera_prev still holds the position of the step before, as it is updated further down.
        cam_target_x = camera_prev[0] + tangent[0];
        cam_target_y = camera_prev[1] + tangent[1];
        cam_target_z = camera_prev[2] + tangent[2];
    }
    // Camera position.
    FLOAT32 cam[3] = {0, 0, 0};
    path->coor_to_world(tube_channel, s_normalized, y, t, cam);
    cam_x = cam[0];
    cam_y = cam[1];
    cam_z = cam[2];
    // Speed; 0 for a step without time.
    const FLOAT32 dx = cam[0] - camera_prev[0], dy = cam[1] - camera_prev[1], dz = cam[2] - camera_prev[2];
    speed = dtf > 0 ? std::sqrt(dx * dx + dy * dy + dz * dz) / dtf : 0;
    // Stored before the deformer runs, so speed and the camera target follow the undeformed path.
    camera_prev[0] = cam[0];
    camera_prev[1] = cam[1];
    camera_prev[2] = cam[2];
    // Through the deformer.
    if (deform_point && camera_deform) {
        deform_point(cam);
        cam_x = cam[0];
        cam_y = cam[1];
        cam_z = cam[2];
    }
}
