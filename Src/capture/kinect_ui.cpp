// The Kinect settings object: its 273-row parameter table, factory, target
// resolution, skeleton selection and player statistics. View thread, but
// for the records skel_mutex guards.
#include "capture/kinect_ui.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "base/print.h"
#include "base/spy.h"
#include "capture/kinect_skeleton.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/params.h"

// Keeps the settings and read-outs of a Kinect object in one row list, which is expanded twice:
// once into the shared parameter definitions, once into the addresses of one object's members. The
// constructor sets up the parameters, resets the records and only then announces the object to the
// motion-capture side. After that, update turns the six target names into object pointers while
// skeletons are on, select_skeleton copies one body out of the records, and depth_params gathers
// the depth settings into a value. The records and target slots are shared with other threads, so
// resolve_targets changes the slots under two locks.
INT32 kinect_camera_nb_present = 0;
// While this is false, c_kinect_ui::update returns at once and the target slots keep what they
// held.
bool kinect_enum_sdk = false;

namespace {

constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest float below 2^31, which is 2^31 - 128. Writing 2147483647 here would round up to
// 2147483648, and a limit converted back to INT32 would then overflow.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 DBL = param_type::Double;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 REF = param_type::Reference;
// Group rows carry no storage, their address being null, so they are marked as not saved.
constexpr INT32 GROUP_OPEN = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// The stored number is the index into these lists, so their order must not change. Some rows start
// their range at 1 to keep the first name out of the choice: version_asked takes 1 to 3 and cannot
// be set to "Undefined", while the read-out version_used may show it.
const char* const version_names[] = {"Undefined", "Kinect_1", "Kinect_v2", "Kinect_Azure"};
// depth_start_k4_asked runs from 1 to 5, so "No" cannot be picked there. Its default 2 is "Narrow"
// and its initial value 3 is "Wide_2x2".
const char* const k4_depth_names[] = {"No", "Narrow_2x2", "Narrow", "Wide_2x2", "Wide", "Passive_IR_Only"};
// rgb_start_k4_asked runs from 1 to 6, again without "No". Its default 2 is "HD_1080p" and its
// initial value 3 is "HD_1440p".
const char* const k4_rgb_names[] = {"No",       "HD_720p",      "HD_1080p",  "HD_1440p",
                                    "2048_by_1536", "4K_2160p", "4096_by_3072"};
// Index 0 is the value c_skel::clear leaves, so a cleared record reads "Unknown" for both hands.
const char* const hand_names[] = {"Unknown", "Not_Tracked", "Open", "Close", "Lasso"};
const char* const confidence_names[] = {"Low", "High"};

// Switch (initial 0, default 1), on switch (initial 1, default 0), value
// rows (initial 0 or 1, default the other, lowest..highest), read-outs.
#define SW0(f, n) ROW(&o->f, BOOL, n, 1, 0, 0, 1)
// The four numbers after the name are default, initial, lowest and highest, in that order. The
// default comes first, so SW1 passes 0, 1 for a switch that starts on.
#define SW1(f, n) ROW(&o->f, BOOL, n, 0, 1, 0, 1)
#define F0(f, n) ROW(&o->f, FP32, n, 1, 0, -F_MAX, F_MAX)
#define F1(f, n) ROW(&o->f, FP32, n, 0, 1, -F_MAX, F_MAX)
// Read-outs carry the lock flag and have 0 as both default and initial value.
#define RO_B(f, n) ROW(&o->f, BOOL | LOCK, n, 0, 0, 0, 1)
#define RO_I(f, n) ROW(&o->f, I32 | LOCK, n, 0, 0, I32_MIN, I32_MAX)
#define RO_F(f, n) ROW(&o->f, FP32 | LOCK, n, 0, 0, -F_MAX, F_MAX)
#define RO_D(f, n) ROW(&o->f, DBL | LOCK, n, 0, 0, -F_MAX, F_MAX)
// An index chosen by the user: it starts at 0, defaults to 1 and cannot go negative.
#define BANK(f, n) ROW(&o->f, I32, n, 1, 0, 0, I32_MAX)
// The count stands in the default's place and tells how many of the following rows belong to the
// group. Rows inside nested groups and the nested headers themselves are counted too.
#define GRP(n, count) ROW(nullptr, GROUP_CLOSED, n, count, 0, 0, 0)
// Expands to five rows for one rectangle: its switch, then x, y, sx and sy. k must be a plain
// digit, because it is turned into text for the names and also reduced by 1 for the index:
// ERASE(2) stores in depth_erase[1] under the name "depth_erase_2".
#define ERASE(k)                                                                                   \
    SW0(depth_erase[k - 1], "depth_erase_" #k)                                                     \
    F0(depth_erase_rect[k - 1][0], "depth_erase_" #k "_x")                                         \
    F0(depth_erase_rect[k - 1][1], "depth_erase_" #k "_y")                                         \
    F0(depth_erase_rect[k - 1][2], "depth_erase_" #k "_sx")                                        \
    F0(depth_erase_rect[k - 1][3], "depth_erase_" #k "_sy")
// Expands to 14 rows for one body record: 3 rows, the position header with its 4, the hand header
// with its 4, and the restricted flag. s is the member's path without the object, and p must be a
// string literal, since the names are built by joining literals. A row added here raises the count
// of both groups that contain records, by 1 for the selection and by 7 for the data.
#define SKEL(s, p)                                                                                 \
    RO_B(s.tracked, p "_tracked")                                                                  \
    RO_I(s.id, p "_id")                                                                            \
    RO_I(s.mocap_target_dst, p "_mocap_target_dst")                                                \
    GRP(p "_pos...", 4)                                                                            \
    RO_F(s.x, p "_x")                                                                              \
    RO_F(s.y, p "_y")                                                                              \
    RO_F(s.z, p "_z")                                                                              \
    RO_F(s.w, p "_w")                                                                              \
    GRP(p "_hand...", 4)                                                                           \
    ROW(&o->s.hand_left, SYM | LOCK, p "_hand_left", 0, 0, 0, 1, nullptr, hand_names)              \
    ROW(&o->s.hand_left_confidence, SYM | LOCK, p "_hand_left_confidence", 0, 0, 0, 1, nullptr,    \
        confidence_names)                                                                          \
    ROW(&o->s.hand_right, SYM | LOCK, p "_hand_right", 0, 0, 0, 1, nullptr, hand_names)            \
    ROW(&o->s.hand_right_confidence, SYM | LOCK, p "_hand_right_confidence", 0, 0, 0, 1, nullptr,  \
        confidence_names)                                                                          \
    RO_B(s.restricted, p "_restricted")

// The one list behind both the definitions and the addresses, so a row's position is its identity:
// param_bind pairs row i with address i. When a row is added or removed, correct the count of each
// group around it and PARAM_NB as well. The counts add up by hand: "RGB camera..." holds the
// control header with 11 rows and the info header with 16, thus 1 + 11 + 1 + 16 = 29. "Skeleton
// data..." holds 7 records of 14 rows, thus 98. "Depth erase..." follows the 42 rows of "Depth
// stuff..." and is not part of them.
#define KINECT_UI_ROWS(ROW)                                                                               \
    ROW(&o->_name_symbo, REF, "name_symbo", 0, 0, 0, 0)                                                   \
    ROW(&o->version_asked, SYM, "version_asked", 1, 2, 1, 3, nullptr, version_names)                      \
    ROW(&o->version_used, SYM | LOCK, "version_used", 0, 0, 0, 3, nullptr, version_names)                 \
    ROW(&kinect_camera_nb_present, I32 | LOCK, "camera_nb_present", 0, 0, I32_MIN, I32_MAX)               \
    SW0(motor_active, "motor_active")                                                                     \
    ROW(&o->motor_position, FP32, "motor_position", 0, 1, 0, 1)                                           \
    GRP("Settings...", 1)                                                                                 \
    SW0(emitter_ir, "emitter_ir")                                                                         \
    RO_B(depth, "depth")                                                                                  \
    GRP("Depth stuff...", 42)                                                                             \
    SW0(depth_start_with_near_mode, "depth_start_with_near_mode")                                         \
    SW0(depth_start_640_480, "depth_start_640_480")                                                       \
    ROW(&o->depth_start_k4_asked, SYM, "depth_start_k4_asked", 2, 3, 1, 5, nullptr, k4_depth_names)       \
    SW1(depth_asked, "depth_asked")                                                                       \
    SW1(depth_use, "depth_use")                                                                           \
    SW1(depth_process, "depth_process")                                                                   \
    SW0(depth_force_read, "depth_force_read")                                                             \
    BANK(depth_deform_bind, "depth_deform_bind")                                                          \
    SW0(depth_range_extended, "depth_range_extended")                                                     \
    ROW(&o->depth_render_type, SYM, "depth_render_type", 2, 0, 0, 17, nullptr, kinect_depth_render_names) \
    SW0(depth_clip_side, "depth_clip_side")                                                               \
    ROW(&o->depth_clip_left, FP32, "depth_clip_left", 1, 0, 0, 1)                                         \
    ROW(&o->depth_clip_right, FP32, "depth_clip_right", 0, 1, 0, 1)                                       \
    ROW(&o->depth_clip_bottom, FP32, "depth_clip_bottom", 1, 0, 0, 1)                                     \
    ROW(&o->depth_clip_top, FP32, "depth_clip_top", 0, 1, 0, 1)                                           \
    F1(depth_invalid[0], "depth_invalid_red")                                                             \
    F1(depth_invalid[1], "depth_invalid_green")                                                           \
    F1(depth_invalid[2], "depth_invalid_blue")                                                            \
    F1(depth_invalid[4], "depth_invalid_grey")                                                            \
    F1(depth_invalid[3], "depth_invalid_alpha")                                                           \
    F0(depth_skew_vert, "depth_skew_vert")                                                                \
    F0(depth_raw_min, "depth_raw_min")                                                                    \
    ROW(&o->depth_raw_max, FP32, "depth_raw_max", 0, 0.888f, -F_MAX, F_MAX)                               \
    SW0(depth_raw_clamp, "depth_raw_clamp")                                                               \
    F1(depth_near[0], "depth_near_red")                                                                   \
    F1(depth_near[1], "depth_near_green")                                                                 \
    F1(depth_near[2], "depth_near_blue")                                                                  \
    F1(depth_near[4], "depth_near_grey")                                                                  \
    F1(depth_near[3], "depth_near_alpha")                                                                 \
    F1(depth_far[0], "depth_far_red")                                                                     \
    F1(depth_far[1], "depth_far_green")                                                                   \
    F1(depth_far[2], "depth_far_blue")                                                                    \
    F1(depth_far[4], "depth_far_grey")                                                                    \
    F1(depth_far[3], "depth_far_alpha")                                                                   \
    F0(depth_meter_min, "depth_meter_min")                                                                \
    F0(depth_meter_central, "depth_meter_central")                                                        \
    F1(depth_meter_max, "depth_meter_max")                                                                \
    RO_D(depth_fov_x, "depth_fov_x")                                                                      \
    RO_D(depth_fov_y, "depth_fov_y")                                                                      \
    SW0(depth_debug_skip_acquire, "depth_debug_skip_acquire")                                             \
    SW0(depth_debug_skip_process, "depth_debug_skip_process")                                             \
    RO_I(depth_index, "depth_index")                                                                      \
    GRP("Depth erase...", 15)                                                                             \
    ERASE(1) ERASE(2) ERASE(3)                                                                            \
    RO_B(rgb, "rgb")                                                                                      \
    RO_I(rgb_index, "rgb_index")                                                                          \
    GRP("RGB stuff...", 10)                                                                               \
    ROW(&o->rgb_start_k4_asked, SYM, "rgb_start_k4_asked", 2, 3, 1, 6, nullptr, k4_rgb_names)             \
    SW0(rgb_asked, "rgb_asked")                                                                           \
    SW1(rgb_use, "rgb_use")                                                                               \
    SW1(rgb_process, "rgb_process")                                                                       \
    SW0(rgb_force_read, "rgb_force_read")                                                                 \
    SW0(rgb_sync_with_depth_asked, "rgb_sync_with_depth_asked")                                           \
    RO_B(rgb_sync_with_depth_use, "rgb_sync_with_depth_use")                                              \
    BANK(rgb_bind, "rgb_bind")                                                                            \
    SW0(rgb_cpu, "rgb_cpu")                                                                               \
    SW1(rgb_gpu, "rgb_gpu")                                                                               \
    GRP("RGB camera...", 29)                                                                              \
    ROW(nullptr, GROUP_OPEN, "RGB camera control...", 11, 0, 0, 0)                                        \
    SW1(exposure_auto, "exposure_auto")                                                                   \
    ROW(&o->exposure_ms, FP32, "exposure_ms", 8, 33.33f, 0.5f, 133.33f)                                   \
    ROW(&o->gain_value, I32, "gain_value", 10, 128, 0, 255)                                               \
    ROW(&o->brightness_value, I32, "brightness_value", 10, 128, 0, 255)                                   \
    ROW(&o->contrast_value, I32, "contrast_value", 2, 5, 0, 10)                                           \
    ROW(&o->saturation_value, I32, "saturation_value", 15, 32, 0, 63)                                     \
    SW1(white_balance_auto, "white_balance_auto")                                                         \
    ROW(&o->white_balance_value, I32, "white_balance_value", 4500, 5000, 2500, 12500)                     \
    SW1(backlight_compensation, "backlight_compensation")                                                 \
    ROW(&o->sharpness_value, I32, "sharpness_value", 1, 2, 0, 4)                                          \
    SW0(enum_control_trig, "enum_control_trig")                                                           \
    GRP("RGB camera info...", 16)                                                                         \
    RO_F(rgb_camera_rotation[0], "rgb_camera_rotation_1")                                                 \
    RO_F(rgb_camera_rotation[1], "rgb_camera_rotation_2")                                                 \
    RO_F(rgb_camera_rotation[2], "rgb_camera_rotation_3")                                                 \
    RO_F(rgb_camera_rotation[3], "rgb_camera_rotation_4")                                                 \
    RO_F(rgb_camera_rotation[4], "rgb_camera_rotation_5")                                                 \
    RO_F(rgb_camera_rotation[5], "rgb_camera_rotation_6")                                                 \
    RO_F(rgb_camera_rotation[6], "rgb_camera_rotation_7")                                                 \
    RO_F(rgb_camera_rotation[7], "rgb_camera_rotation_8")                                                 \
    RO_F(rgb_camera_rotation[8], "rgb_camera_rotation_9")                                                 \
    RO_F(rgb_camera_translation[0], "rgb_camera_translation_1")                                           \
    RO_F(rgb_camera_translation[1], "rgb_camera_translation_2")                                           \
    RO_F(rgb_camera_translation[2], "rgb_camera_translation_3")                                           \
    RO_F(rgb_camera_c_x, "rgb_camera_c_x")                                                                \
    RO_F(rgb_camera_c_y, "rgb_camera_c_y")                                                                \
    RO_F(rgb_camera_f_x, "rgb_camera_f_x")                                                                \
    RO_F(rgb_camera_f_y, "rgb_camera_f_y")                                                                \
    RO_B(rgb_aligned, "rgb_aligned")                                                                      \
    RO_I(rgb_aligned_index, "rgb_aligned_index")                                                          \
    GRP("RGB aligned stuff...", 5)                                                                        \
    SW0(rgb_aligned_asked, "rgb_aligned_asked")                                                           \
    SW0(rgb_aligned_only_valid, "rgb_aligned_only_valid")                                                 \
    BANK(rgb_aligned_bind, "rgb_aligned_bind")                                                            \
    SW0(rgb_aligned_cpu, "rgb_aligned_cpu")                                                               \
    SW1(rgb_aligned_gpu, "rgb_aligned_gpu")                                                               \
    RO_B(skeleton, "skeleton")                                                                            \
    GRP("Skeleton stuff...", 15)                                                                          \
    SW0(seated, "seated")                                                                                 \
    SW0(skeleton_asked, "skeleton_asked")                                                                 \
    SW1(skeleton_use, "skeleton_use")                                                                     \
    SW0(skeleton_smooth, "skeleton_smooth")                                                               \
    SW0(skeleton_full_body, "skeleton_full_body")                                                         \
    SW0(skeleton_x_flip, "skeleton_x_flip")                                                               \
    F0(skeleton_rot_x, "skeleton_rot_x")                                                                  \
    ROW(&o->mocap_target_names[0], REF, "skeleton_mocap_target_1", 0, 0, 0, 0)                            \
    ROW(&o->mocap_target_names[1], REF, "skeleton_mocap_target_2", 0, 0, 0, 0)                            \
    ROW(&o->mocap_target_names[2], REF, "skeleton_mocap_target_3", 0, 0, 0, 0)                            \
    ROW(&o->mocap_target_names[3], REF, "skeleton_mocap_target_4", 0, 0, 0, 0)                            \
    ROW(&o->mocap_target_names[4], REF, "skeleton_mocap_target_5", 0, 0, 0, 0)                            \
    ROW(&o->mocap_target_names[5], REF, "skeleton_mocap_target_6", 0, 0, 0, 0)                            \
    RO_I(skeleton_nb_tracked, "skeleton_nb_tracked")                                                      \
    RO_I(skeleton_nb_tracked_not, "skeleton_nb_tracked_not")                                              \
    GRP("Skeleton selection...", 24)                                                                      \
    SW0(skeleton_select_circle, "skeleton_select_circle")                                                 \
    F0(skeleton_select_circle_x, "skeleton_select_circle_x")                                              \
    F0(skeleton_select_circle_z, "skeleton_select_circle_z")                                              \
    F1(skeleton_select_circle_radius, "skeleton_select_circle_radius")                                    \
    ROW(&o->skeleton_select_min_x, FP32, "skeleton_select_min_x", 0, -1, -F_MAX, F_MAX)                   \
    F1(skeleton_select_max_x, "skeleton_select_max_x")                                                    \
    ROW(&o->skeleton_select_min_y, FP32, "skeleton_select_min_y", 0, -1, -F_MAX, F_MAX)                   \
    F1(skeleton_select_max_y, "skeleton_select_max_y")                                                    \
    ROW(&o->skeleton_select_min_z, FP32, "skeleton_select_min_z", 0, -1, -F_MAX, F_MAX)                   \
    F1(skeleton_select_max_z, "skeleton_select_max_z")                                                    \
    SKEL(selected, "skeleton_selected")                                                                   \
    GRP("Skeleton data...", 98)                                                                           \
    SKEL(skels[0], "skeleton_01") SKEL(skels[1], "skeleton_02") SKEL(skels[2], "skeleton_03")             \
    SKEL(skels[3], "skeleton_04") SKEL(skels[4], "skeleton_05") SKEL(skels[5], "skeleton_06")             \
    SKEL(skels[6], "skeleton_07")                                                                         \
    GRP("Body stuff...", 8)                                                                               \
    RO_I(body_seen_nb, "body_seen_nb")                                                                    \
    RO_B(body_seen[0], "body_01")                                                                         \
    RO_B(body_seen[1], "body_02")                                                                         \
    RO_B(body_seen[2], "body_03")                                                                         \
    RO_B(body_seen[3], "body_04")                                                                         \
    RO_B(body_seen[4], "body_05")                                                                         \
    RO_B(body_seen[5], "body_06")                                                                         \
    RO_B(body_seen[6], "body_07")                                                                         \
    GRP("Head Position Texture...", 3)                                                                    \
    SW0(head_pos_compute, "head_pos_compute")                                                             \
    F0(head_pos_u, "head_pos_u")                                                                          \
    F0(head_pos_v, "head_pos_v")

// Drops the storage argument and keeps the rest as one initializer. The addresses name an object
// `o` that does not exist at this scope, so they must vanish before the compiler sees them.
#define KINECT_UI_DEF(storage, ...) {__VA_ARGS__},
// Needed besides the macro's own parameter of the same name. Helpers such as SW0 and GRP produce
// their ROW(...) only when the list is scanned again, after the parameter has been replaced, so a
// real macro called ROW must exist at that point. It is undefined afterwards because param_bind
// gives it another meaning.
#define ROW KINECT_UI_DEF
const c_param_def kinect_ui_params[] = {KINECT_UI_ROWS(KINECT_UI_DEF)};
#undef ROW
// Stops the build when the list and PARAM_NB in the class differ. It does not check the group
// counts, which a wrong number would leave silently shifted.
static_assert(std::size(kinect_ui_params) == c_kinect_ui::PARAM_NB);

// The class name a target must have; resolve_target passes it to each of its searches.
constexpr C_PCHAR MOCAP_CLASS = "bdd_mocap";
constexpr UINT32 RANGE_COLOR_KINECT = 0xFF2080FFu;

}  // namespace

// Valid indices are 0 to JOINT_NB - 1. Anything else is reported and answered with false, and both
// joint accessors then leave their data alone.
bool c_kinect_ui::c_skel::check_index(INT32 index) {
    if (index >= 0 && index < JOINT_NB)
        return true;
    debug_break("%s() index %d invalid", "c_kinect_ui::c_skel::check_index", index);
    return false;
}

// Copies all four values of the joint. On a bad index it returns false and out keeps its previous
// content, so the caller must test the result before using it.
bool c_kinect_ui::c_skel::get_joint(INT32 index, FLOAT32 out[4]) const {
    if (!check_index(index))
        return false;
    std::memcpy(out, joints[index], sizeof(joints[index]));
    return true;
}

// The fourth value is set to 1 with each write. A bad index changes nothing, and the caller is not
// told, as there is no return value.
void c_kinect_ui::c_skel::set_joint(INT32 index, FLOAT32 jx, FLOAT32 jy, FLOAT32 jz) {
    if (!check_index(index))
        return;
    joints[index][0] = jx;
    joints[index][1] = jy;
    joints[index][2] = jz;
    joints[index][3] = 1;
}

// An id of 0 is what marks the record as empty: select_skeleton skips such records. The joint
// positions are not wiped, so get_joint on a cleared record still gives the last ones written;
// check the id or the tracked flag first.
void c_kinect_ui::c_skel::clear() {
    id = mocap_target_dst = 0;
    x = y = z = w = 0;
    tracked = restricted = false;
    hand_left = hand_left_confidence = hand_right = hand_right_confidence = 0;
}

// The factory is built on the first call and shared by all later ones. The parent class's factory
// is fetched as an argument, so it exists before this one is constructed.
c_factory_base* c_kinect_ui::get_factory() {
    static c_factory<c_kinect_ui> factory("kinect_ui", c_obj_ui::get_factory(), "Microsoft Kinect", "kinect_ui",
                                          nullptr);
    return &factory;
}

c_kinect_ui::c_kinect_ui(c_factory_base* factory) : c_obj_ui(factory) {
    clear_skeletons();
    param_init_with(kinect_ui_params, PARAM_NB);
    // Repeated after the parameter setup because the records are themselves rows of the table.
    // This way they end up empty whatever the setup stored in them.
    clear_skeletons();
    reset_player_stats();
    // Comes last: from here on kinect_mocap_target_gone walks this object's target slots, so they
    // must already be in a valid state.
    kinect_mocap_ui_live(this, true);
}

c_kinect_ui::~c_kinect_ui()
{
    // Runs before the members are destroyed, so a target that ends later does not make
    // kinect_mocap_target_gone write into the slots of a dead object. The list only serves that
    // walk: kinect_mocap_send does not consult it, so its caller must keep the object alive for
    // the length of the call.
    kinect_mocap_ui_live(this, false);
}

// Points each parameter at its storage in this object. The row list is expanded a second time, now
// keeping only the addresses, which gives the same order as the definitions. Group rows get null.
// The camera count row gets the address of the process-wide variable, so all Kinect objects show
// the same number.
void c_kinect_ui::param_bind() {
    // The rows write their addresses as &o->member, so this name is required by the macros even
    // though it is only another name for this.
    c_kinect_ui* const o = this;
    void* const values[] = {
#define KINECT_UI_VALUE(storage, ...) static_cast<void*>(storage),
#define ROW KINECT_UI_VALUE
        KINECT_UI_ROWS(KINECT_UI_VALUE)
#undef ROW
#undef KINECT_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Bounded by both sizes, so a parameter table with fewer rows is filled as far as it goes and
    // one with more rows keeps its extra entries as they are.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// Shows the resolved objects in the six target rows. The rows are looked up by name, so moving
// them within the table does not disturb this, but renaming one does: a name that is not found is
// skipped without a message. names[i] must stay in step with mocap_targets[i].
void c_kinect_ui::param_attach() {
    static const C_PCHAR names[TARGET_NB] = {"skeleton_mocap_target_1", "skeleton_mocap_target_2",
                                             "skeleton_mocap_target_3", "skeleton_mocap_target_4",
                                             "skeleton_mocap_target_5", "skeleton_mocap_target_6"};
    for (INT32 i = 0; i < TARGET_NB; ++i)
        if (c_param* p = _params.get_param_by_name(names[i]))
            p->attach_obj(mocap_targets[i]);
}

// Finds the motion-capture object a name stands for, going from near to far: the present target,
// this object's own branch, the parent, the parent's branch, then further up the tree. The first
// hit wins, so with two objects of the same name the one below this object is taken before one
// beside it. An empty name or no match gives null, which unbinds the slot.
c_obj_ui* c_kinect_ui::resolve_target(const o_str& name, c_obj_ui* current) {
    if (name.len == 0)
        return nullptr;
    // Spares the tree search while nothing has changed, which matters as update runs this for six
    // slots. It also makes the choice stick: a nearer object that takes the same name later does
    // not replace the present one. Reading current's name requires that it still exists, which
    // holds because an ending target is first cleared from the slots by kinect_mocap_target_gone.
    if (current && current->_name_symbo.len == name.len && std::strcmp(current->_name_symbo.c_str(), name.c_str()) == 0)
        return current;
    if (c_obj_ui* hit = find_in_branch(MOCAP_CLASS, name.c_str()))
        return hit;
    c_obj_ui* parent = _root;
    if (!parent)
        return nullptr;
    // The parent is tested on its own, by exact name and by class without regard to case.
    if (std::strcmp(parent->_name_symbo.c_str(), name.c_str()) == 0 &&
        strcasecmp(parent->get_class_name(), MOCAP_CLASS) == 0)
        return parent;
    // Passes this object as the branch to leave out, since it has just been searched without a
    // hit.
    if (c_obj_ui* hit = parent->find_in_branch_skip(MOCAP_CLASS, name.c_str(), this))
        return hit;
    // Continues from the grandparent and passes the parent as the part already covered. Without a
    // grandparent the search ends with null.
    if (parent->_root)
        return parent->_root->find_in_tree_up(MOCAP_CLASS, name.c_str(), parent);
    return nullptr;
}

void c_kinect_ui::resolve_targets() {
    // The order is skel_mutex first, then the targets' lock. Code that needs both must take them
    // in the same order, or two threads can block each other.
    std::lock_guard<qvk::c_mutex> g(skel_mutex);
    // Must be a named variable: an unnamed temporary would release the lock at the end of this
    // statement. While it is held, kinect_mocap_send on another thread waits, so it sees the slots
    // either before or after the whole pass.
    const kinect_mocap_targets_lock targets;
    for (INT32 i = 0; i < TARGET_NB; ++i)
        mocap_targets[i] = resolve_target(mocap_target_names[i], mocap_targets[i]);
    // Done after all six slots are final and still under both locks, so the rows show the same set
    // of pointers.
    param_attach();
}

void c_kinect_ui::update() {
    // Leaves before the first range is pushed, so pushes and pops stay balanced. Names edited
    // while skeletons are off take effect at the first update after they come on.
    if (!kinect_enum_sdk || !skeleton)
        return;
    PUSH_RANGE_DIRECT("kinect_ui::update", RANGE_COLOR_KINECT);
    PUSH_RANGE_DIRECT("kinect_ui::find targets", RANGE_COLOR_KINECT);
    resolve_targets();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

// Picks the first body, in slot order, that lies in the chosen zone; it does not look for the
// nearest one. Returns its id, or 0 for none, which cannot be mistaken for a body because records
// with id 0 are skipped. It takes no lock itself, although the records it reads are those
// skel_mutex guards.
INT32 c_kinect_ui::select_skeleton() {
    for (const c_skel& s : skels) {
        if (s.id == 0)
            continue;
        bool in;
        if (skeleton_select_circle) {
            // The circle lies in the x-z plane, so height plays no part. Squares are compared to
            // avoid a root, and the edge is outside: with centre (0, 2) and radius 1, a body at x
            // = 0.6, z = 2.6 gives 0.72 and is in, one at x = 1, z = 2 gives 1 and is out. A
            // radius of 0 selects nobody.
            const FLOAT32 dx = s.x - skeleton_select_circle_x, dz = s.z - skeleton_select_circle_z;
            in = dx * dx + dz * dz < skeleton_select_circle_radius * skeleton_select_circle_radius;
        } else {
            // The limits may be given in either order, since the smaller one is taken as the
            // lower: limits 1 and -1 accept 0.5 just as -1 and 1 do. Unlike the circle, a value
            // exactly on a limit is in.
            auto between = [](FLOAT32 v, FLOAT32 a, FLOAT32 b) { return v >= std::min(a, b) && v <= std::max(a, b); };
            in = between(s.x, skeleton_select_min_x, skeleton_select_max_x) &&
                 between(s.y, skeleton_select_min_y, skeleton_select_max_y) &&
                 between(s.z, skeleton_select_min_z, skeleton_select_max_z);
        }
        if (in) {
            // A full copy, joints included, so later changes to the slot do not show in it until
            // the next call.
            selected = s;
            return s.id;
        }
    }
    // Resets the id and the read-outs so the rows do not go on showing a body that has left the
    // zone.
    selected.clear();
    return 0;
}

// Covers the slots only. The separate copy in `selected` stays until select_skeleton runs again.
void c_kinect_ui::clear_skeletons() {
    for (c_skel& s : skels)
        s.clear();
}

void c_kinect_ui::reset_player_stats() {
    for (INT32 i = 0; i < SKEL_NB; ++i) {
        // The pair starts with its first value above its second, which an ordinary low-to-high
        // range never has, so a slot still at its reset state can be told from a filled one.
        player_range[i][0] = 10000;
        player_range[i][1] = -1;
        body_seen[i] = false;
    }
}

// Gives the texture format that fits the chosen rendering: one float channel, one 16-bit channel,
// or four 8-bit channels for the rest. A new rendering type with a single channel needs its own
// case here, as it would otherwise fall into the four-channel default.
INT32 c_kinect_ui::depth_pixel_format() const {
    switch (depth_render_type) {
    case KINECT_DEPTH_DISTANCE_FLOAT_32:
    case KINECT_DEPTH_RANGE_FLOAT_32: return qvk::RED_FP32;
    case KINECT_DEPTH_DISTANCE_INT16:
    case KINECT_DEPTH_RANGE_INT16: return qvk::RED_INT16;
    default: return qvk::RGBA_INT8;
    }
}

// Gathers the depth settings into a value of its own, so the code that uses it does not read the
// object's members while they are being edited. Values are passed on as they are, without range
// checks. A new depth setting must be copied here too, or it has no effect on the result.
kinect_depth_params c_kinect_ui::depth_params() const {
    kinect_depth_params p;
    p.render_type = depth_render_type;
    p.raw_min = depth_raw_min;
    p.raw_max = depth_raw_max;
    p.raw_clamp = depth_raw_clamp;
    p.clip_side = depth_clip_side;
    p.clip_left = depth_clip_left;
    p.clip_right = depth_clip_right;
    p.clip_bottom = depth_clip_bottom;
    p.clip_top = depth_clip_top;
    p.skew_vert = depth_skew_vert;
    // The colour arrays hold red, green, blue and alpha at 0 to 3 and grey at 4. The table lists
    // grey before alpha, so go by the index and not by the row order. The grey value has a field
    // of its own in the result.
    for (INT32 i = 0; i < 4; ++i)
        p.invalid[i] = depth_invalid[i];
    p.invalid_grey = depth_invalid[4];
    p.meter_min = depth_meter_min;
    p.meter_central = depth_meter_central;
    p.meter_max = depth_meter_max;
    for (INT32 i = 0; i < 4; ++i) {
        p.near_colour[i] = depth_near[i];
        p.far_colour[i] = depth_far[i];
    }
    p.near_grey = depth_near[4];
    p.far_grey = depth_far[4];
    // Filled by position: switch, x, y, sx, sy. The order must match the members of the erase
    // record, or the values land in the wrong fields without an error.
    for (INT32 k = 0; k < 3; ++k)
        p.erase[k] = {depth_erase[k], depth_erase_rect[k][0], depth_erase_rect[k][1], depth_erase_rect[k][2],
                      depth_erase_rect[k][3]};
    return p;
}
