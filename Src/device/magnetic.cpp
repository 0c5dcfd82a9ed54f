// The Polhemus and Bird trackers with their factories, parameter tables and
// sensors, and the Bird library's binding. View thread only.
#include "device/magnetic.h"

#include <limits>

#include "device/sensor_6dof.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/vendor_library.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Builds the two magnetic tracker objects and looks after the sensors they own. A constructor
// makes its sensors, notes their ids and then sets up the parameter table; param_bind points the
// rows at members, and param_attach hangs the sensors on their rows. The Polhemus sensors are
// loaded and saved through files of their own. The destructors deactivate the tracker first, while
// its sensors still exist, and then pass them with the noted ids to tracker_sensor_release.
constexpr INT32 B = param_type::Bool;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;
// The lower bound of a row is written as -F_MAX because numeric_limits::min() is the smallest
// positive float, not the most negative one.
constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();

// The list is expanded twice so that table row i and bound value i stay the same parameter.
// MAG_DEF drops the storage column, since no object exists at namespace scope for &_active;
// MAG_VALUE keeps nothing else. The link rows have no storage, and param_attach finds them by
// position, 2 and 3, so a row inserted before them changes those numbers.
#define POLHEMUS_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&want_open, B, "open", 1, 0, 0, 1) \
    ROW(nullptr, LINK, "controller_1->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "controller_2->", 0, 0, 0, 0)

const c_param_def polhemus_params[] = {
#define MAG_DEF(storage, ...) {__VA_ARGS__},
    POLHEMUS_ROWS(MAG_DEF)
};
// param_bind runs to PARAM_NB over an array expanded from the same rows, so a differing count
// would read past its end or leave rows unbound.
static_assert(sizeof(polhemus_params) / sizeof(polhemus_params[0]) == c_polhemus::PARAM_NB);

#define PCBIRD_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&want_open, B, "open", 1, 0, 0, 1) \
    ROW(&controller_1, param_type::Fp32, "controller_1", 1, 0, -F_MAX, F_MAX)

const c_param_def pcbird_params[] = {
    PCBIRD_ROWS(MAG_DEF)
#undef MAG_DEF
};
static_assert(sizeof(pcbird_params) / sizeof(pcbird_params[0]) == c_pcbird::PARAM_NB);

const C_PCHAR bird_entries[] = {"birdFrameReady",      "birdStopFrameStream", "birdShutDown",
                                "birdISAWakeUp",       "birdGetSystemConfig", "birdGetDeviceConfig",
                                "birdStartFrameStream", "birdGetFrame"};

}  // namespace

// The id must be the copy taken when the sensor was made. The sensor may be gone, so its own _id
// is read only after the object table has shown this pointer in that slot; the order of the tests
// matters.
void tracker_sensor_release(c_obj_ui* owner, c_sensor_6dof*& sensor, UINT32 id)
{
    // The teardown may have deleted the sensor already, and leaves it in the
    // children while objects do not detach.
    if (sensor && obj_table_get(id & OBJ_INDEX_MASK) == sensor && sensor->_id == id)
        delete sensor;
    // Taken out of the children if still there (a pointer compare only).
    if (owner->_branch && sensor)
        owner->_branch->remove(sensor);
    // The reference clears the owner's own pointer, so a second call finds null and deletes
    // nothing.
    sensor = nullptr;
}

c_dll_vendor& bird_library()
{
    // Built on the first call and shared from then on; the 8 is the length of bird_entries and has
    // to follow it.
    static c_dll_vendor library("bird", "libbird.so", bird_entries, 8);
    return library;
}

// ---------------------------------------------------------------- Polhemus

c_factory_base* c_polhemus::get_factory()
{
    static c_factory<c_polhemus> factory("polhemus", c_tracker::get_factory(), "Polhemus", "polhemus", nullptr);
    return &factory;
}

c_polhemus::c_polhemus() : c_tracker(get_factory())
{
    // The sensors are made before param_init_with, so param_attach has objects to put on rows 2
    // and 3 whenever it runs.
    for (INT32 i = 0; i < 2; i++) {
        sensors[i] = new c_sensor_6dof();
        sensor_ids_[i] = sensors[i]->_id;
        sensors[i]->absolute = true;
        sensors[i]->set_root(this);
        hold(sensors[i]);
    }
    param_init_with(polhemus_params, PARAM_NB);
}

c_polhemus::~c_polhemus()
{
    set_active(false);
    for (INT32 i = 0; i < 2; i++)
        tracker_sensor_release(this, sensors[i], sensor_ids_[i]);
}

void c_polhemus::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define MAG_VALUE(storage, ...) storage,
        POLHEMUS_ROWS(MAG_VALUE)
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_polhemus::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    _params.get_param(2)->attach_obj(sensors[0]);
    _params.get_param(3)->attach_obj(sensors[1]);
}

INT32 c_polhemus::load_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    // A failure is noted without leaving the loop, so sensor 1 is still tried after sensor 0 fails
    // and the pushed name is popped in both turns.
    for (INT32 i = 0; i < 2; i++) {
        o_str* name = fname_stack_push_empty();
        tracker_sub_file_name(*name, fname, i);
        if (c_obj_ui::load_from_file(sensors[i], name->c_str()) != 0)
            result = -1;
        fname_stack_pop();
    }
    return result;
}

INT32 c_polhemus::save_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    for (INT32 i = 0; i < 2; i++) {
        o_str* name = fname_stack_push_empty();
        tracker_sub_file_name(*name, fname, i);
        if (c_obj_ui::save_to_file(sensors[i], name->c_str(), sensors[i] ? sensors[i]->get_file_ext() : nullptr) != 0)
            result = -1;
        fname_stack_pop();
    }
    return result;
}

// ---------------------------------------------------------------- Bird

c_factory_base* c_pcbird::get_factory()
{
    static c_factory<c_pcbird> factory("pcbird", c_tracker::get_factory(), "Bird from Ascension Technology", "pcbird",
                                       nullptr);
    return &factory;
}

c_pcbird::c_pcbird() : c_tracker(get_factory())
{
    sensor = new c_sensor_6dof();
    sensor_id_ = sensor->_id;
    sensor->absolute = true;
    sensor->rotation_order = 3;
    param_init_with(pcbird_params, PARAM_NB);
}

c_pcbird::~c_pcbird()
{
    set_active(false);
    tracker_sensor_release(this, sensor, sensor_id_);
}

void c_pcbird::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
        PCBIRD_ROWS(MAG_VALUE)
#undef MAG_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_pcbird::param_attach()
{
    // Row 2 is controller_1, which carries both the number bound by param_bind and the sensor
    // attached here.
    if (_params.data && _params.nb >= PARAM_NB)
        _params.get_param(2)->attach_obj(sensor);
}
