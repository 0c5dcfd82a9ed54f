// The VR headset: its factory and rows, its sixteen sensors and their files,
// the tracker operations and the runtime start and stop. No VR runtime is
// bound on this platform: the runtime is reported absent and open fails.
// View thread only.
#include "device/qvkvr.h"

#include "base/print.h"
#include "device/sensor_6dof.h"
#include "object/factory.h"
#include "object/param.h"

c_qvkvr* c_qvkvr::instance = nullptr;
void* vr_system = nullptr;

namespace {

// 2^31 - 128, the largest 32-bit float below 2^31, so the limit still fits when turned into an
// INT32.
constexpr FLOAT32 BIND_MAX = 2147483520.0f;

// Expanded once into definitions and once into addresses, which keeps both in the same order. The
// five link rows have no storage: param_attach() gives them their sensors instead.
#define QVKVR_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&want_open, param_type::Bool, "open", 1, 0, 0, 1) \
    ROW(&submit, param_type::Bool, "submit", 1, 0, 0, 1) \
    ROW(&submit_bind_left, param_type::Int32, "submit_bind_left", 1, 104, 0, BIND_MAX) \
    ROW(&submit_bind_right, param_type::Int32, "submit_bind_right", 1, 105, 0, BIND_MAX) \
    ROW(&submit_clear_trig, param_type::Bool, "submit_clear_trig", 1, 0, 0, 1) \
    ROW(nullptr, param_type::None, "hmd->", 0, 0, 0, 0) \
    ROW(nullptr, param_type::None, "controller_1->", 0, 0, 0, 0) \
    ROW(nullptr, param_type::None, "controller_2->", 0, 0, 0, 0) \
    ROW(nullptr, param_type::None, "reference_1->", 0, 0, 0, 0) \
    ROW(nullptr, param_type::None, "reference_2->", 0, 0, 0, 0)

const c_param_def qvkvr_params[] = {
#define QVKVR_DEF(storage, ...) {__VA_ARGS__},
    QVKVR_ROWS(QVKVR_DEF)
#undef QVKVR_DEF
};
static_assert(sizeof(qvkvr_params) / sizeof(qvkvr_params[0]) == c_qvkvr::PARAM_NB, "the headset has 11 rows");

// Rows 0 to 5 hold values, so sensor k sits at row 6 + k, up to row 10. A value row added before
// the links must move this number.
constexpr INT32 FIRST_LINK_ROW = 6;
constexpr INT32 LINKED_SENSOR_NB = 5;
// In the order of the link rows, as both are indexed by the same k.
const char* const sensor_labels[LINKED_SENSOR_NB] = {"Vive_Hmd", "Vive_Ctl_1", "Vive_Ctl_2", "Vive_Ref_1",
                                                     "Vive_Ref_2"};


}  // namespace

c_factory_base* c_qvkvr::get_factory()
{
    static c_factory<c_qvkvr> factory("qvkvr", c_tracker::get_factory(), "openvr", "qvkvr", nullptr);
    return &factory;
}

c_qvkvr::c_qvkvr() : c_tracker(get_factory())
{
    for (INT32 k = 0; k < SENSOR_NB; k++) {
        // The sensors are made before the rows are set up, so param_attach() has real pointers to
        // attach.
        c_sensor_6dof* s = new c_sensor_6dof();
        sensors[k] = s;
        // The id is kept beside the pointer so that the destructor can tell whether the pointer
        // still means this object.
        sensor_ids[k] = s->_id;
        s->set_root(this);
        hold(s);
        // Has to come after construction: the sensor's constructor ends in reset_inputs(), which
        // sets absolute to false.
        s->absolute = true;
        if (k < LINKED_SENSOR_NB)
            s->set_name_ui(sensor_labels[k]);
    }
    param_init_with(qvkvr_params, PARAM_NB);
}

c_qvkvr::~c_qvkvr()
{
    // The teardown may have deleted some sensors already, and leaves them in
    // the children while objects do not detach.
    for (INT32 k = 0; k < SENSOR_NB; k++) {
        c_sensor_6dof* s = sensors[k];
        // The table is asked first, and s->_id is read only if the table still holds this pointer,
        // so a sensor already deleted is not touched. The id then rules out a newer object at the
        // same address.
        if (s && obj_table_get(sensor_ids[k] & OBJ_INDEX_MASK) == s && s->_id == sensor_ids[k])
            delete s;
        if (_branch && s)
            _branch->remove(s);
        sensors[k] = nullptr;
    }
    // Destroying a headset that is not the current one leaves the current one in place.
    if (instance == this)
        instance = nullptr;
}

void c_qvkvr::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define QVKVR_VALUE(storage, ...) storage,
        QVKVR_ROWS(QVKVR_VALUE)
#undef QVKVR_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_qvkvr::param_attach()
{
    // Rows 6 to 10 are reached by index, so a missing or short table is left alone.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    for (INT32 k = 0; k < LINKED_SENSOR_NB; k++)
        _params.get_param(FIRST_LINK_ROW + k)->attach_obj(sensors[k]);
}

INT32 c_qvkvr::load_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    // A failure doesn't end the loop: the remaining sensors are still loaded, and the result
    // reports that at least one failed.
    for (INT32 k = 0; k < LINKED_SENSOR_NB; k++) {
        o_str name;
        tracker_sub_file_name(name, fname, k);
        if (c_obj_ui::load_from_file(sensors[k], name.c_str()) < 0)
            result = -1;
    }
    return result;
}

INT32 c_qvkvr::save_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    for (INT32 k = 0; k < LINKED_SENSOR_NB; k++) {
        o_str name;
        tracker_sub_file_name(name, fname, k);
        // A missing sensor hands over a null extension here instead of being dereferenced for one.
        if (c_obj_ui::save_to_file(sensors[k], name.c_str(), sensors[k] ? sensors[k]->get_file_ext() : nullptr) < 0)
            result = -1;
    }
    return result;
}

INT32 c_qvkvr::open()
{
    // No runtime is bound on this platform, so there is never a system
    // interface: the start-up lines already told why.
    initialised = false;
    return -1;
}

void c_qvkvr::close()
{
    // A null compositor makes submit_eye() and wait_poses() return at their first test, whatever
    // the other flags say.
    compositor = nullptr;
    initialised = false;
}

void c_qvkvr::poll()
{
    // Drops the trigger again, so a request set from outside lasts until the next poll.
    if (submit_clear_trig)
        submit_clear_trig = false;
}

void c_qvkvr::submit_eye(INT32 eye)
{
    if (!is_open || !_active || !submit || compositor == nullptr || eye < 0 || eye > 1)
        return;
}

void c_qvkvr::wait_poses()
{
    if (!is_open || !_active || compositor == nullptr)
        return;
}

void c_qvkvr::runtime_start()
{
    // No VR runtime can be bound on this platform.
    const bool installed = false;
    const bool present = false;
    // Both flags are constants, so the two lines print "No" whatever hardware is attached.
    print_prefixed_magenta("# VR ", "Runtime installed : %s", installed ? "Yes" : "No");
    print_prefixed_magenta("# VR ", "Hmd is present : %s", present ? "Yes" : "No");
    vr_system = nullptr;
}

void c_qvkvr::runtime_stop()
{
    // Has no precondition: it may run without a start before it, or twice.
    vr_system = nullptr;
}

void vr_submit_eyes()
{
    c_qvkvr* vr = c_qvkvr::instance;
    // instance is null when there is no headset, so that test comes first. submit_eye() repeats
    // the others for callers that come to it directly.
    if (vr && vr->is_open && vr->_active && vr->submit) {
        vr->submit_eye(0);
        vr->submit_eye(1);
    }
}

void vr_frame_end()
{
    c_qvkvr* vr = c_qvkvr::instance;
    // Unlike the submission above, this doesn't look at submit: the wait for poses goes on while
    // submitting is switched off.
    if (vr && vr->is_open && vr->_active)
        vr->wait_poses();
}
