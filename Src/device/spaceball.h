#pragma once
// The 3D mice. c_spaceball is a six-axis sensor fed by the 3D-mouse service:
// its motion events become the six raw inputs, keys 4 and 5 the buttons 1
// and 2. Events are decoded on the thread that receives them and handed to
// the view thread as atomics, taken at the spaceball's update. c_magellan is
// a tracker holding one sensor saved beside its own file; opening its device
// is not available, so it never opens.
#include <atomic>

#include "device/space_mouse_events.h"
#include "base/types.h"
#include "device/sensor_6dof.h"
#include "device/tracker_base.h"

class c_spaceball : public c_sensor_6dof {
public:
    c_spaceball();
    ~c_spaceball() override;
    // Registry name "spaceball", label "Spaceball", extension "spaceball",
    // super factory "sensor_6dof"; the objects report the sensor's class.
    static c_factory_base* get_factory();

    // Connects when not connected, takes the inputs the events left, then
    // runs the sensor processing.
    void update() override;
    // 0 when connected (already or now), -1 when not.
    virtual INT32 connect();
    virtual void disconnect();
    // The inputs and buttons the events left, into the sensor's rows.
    void take_inputs();

    bool connected = false;
};

// The SDK loaded (never cleared); the spaceball the events go to.
extern bool space_mouse_loaded;
extern std::atomic<c_spaceball*> spaceball_current;
// The 3D mouse as the window's message filter sees it: the connection
// handle (null: none) and the values the events leave.
extern spaceball_device spaceball_events;
// Whether the application instance exists (false after the application's
// own "no instance" error line); set by the program at start. While null
// the instance is taken as there.
extern bool (*spaceball_app_instance)();
// Makes the spaceball the events' target (null: none) and offers the
// device to the message filter while there is one.
void spaceball_set_current(c_spaceball* ball);

// 1 when the message was an SDK event and was handled, 0 otherwise.
INT32 spaceball_process_msg(UINT32 msg, UINT64 wparam, INT64 lparam);
// The name of a 3Dconnexion key code.
C_PCHAR v3dk_name(INT32 code);

class c_magellan : public c_tracker {
public:
    c_magellan();
    ~c_magellan() override;
    // Registry name "magellan", label "Magellan 3D Controller", extension
    // "magellan", super factory "tracker".
    static c_factory_base* get_factory();

    void param_bind() override;
    void param_attach() override;
    // The sensor from / to fname + ".a" + ".sensor_6dof".
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Not available: "magellan_init() need implementation", -2.
    INT32 open() override;
    void close() override;
    // The sensor's processing.
    void poll() override;

    static constexpr INT32 PARAM_NB = 3;

    c_sensor_6dof* sensor = nullptr;
    FLOAT32 controller_1 = 0;

private:
    UINT32 sensor_id = 0;
};
