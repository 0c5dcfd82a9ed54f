#pragma once
// c_qvkvr: the VR headset tracker. It shows the headset, two controllers and
// two base stations as six-axis sensors (16 children, the first five behind
// its links) and hands one texture per eye to the VR compositor. On this
// platform no VR runtime is bound: the runtime start reports it absent and
// every open fails, so the headset stays closed. View thread only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_sensor_6dof;

class c_qvkvr : public c_tracker {
public:
    c_qvkvr();
    ~c_qvkvr() override;
    // Registry name "qvkvr", label "openvr", extension "qvkvr", super
    // factory "tracker".
    static c_factory_base* get_factory();

    void param_bind() override;
    void param_attach() override;
    // Sensors 0..4 from / to fname + "." + ('a' + k) + ".sensor_6dof"; -1
    // when any of the five fails.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    // 0 when the compositor is had; -1 without a runtime.
    INT32 open() override;
    void close() override;
    void poll() override;
    // Eye 0 left, 1 right: only while open, active and submitting.
    void submit_eye(INT32 eye);
    // The poses of the frame end (open and active only).
    void wait_poses();

    // Prints whether a runtime is installed and a headset present, and
    // connects when both are.
    static void runtime_start();
    // Forgets the runtime's interfaces and shuts the runtime down.
    static void runtime_stop();

    static constexpr INT32 PARAM_NB = 11;
    static constexpr INT32 SENSOR_NB = 16;

    bool submit = false;
    INT32 submit_bind_left = 104, submit_bind_right = 105;
    bool submit_clear_trig = false;
    bool initialised = false;
    void* compositor = nullptr;
    c_sensor_6dof* sensors[SENSOR_NB] = {};

    // The single headset (null when none).
    static c_qvkvr* instance;

private:
    UINT32 sensor_ids[SENSOR_NB] = {};
};

// The runtime's system interface (null: not connected).
extern void* vr_system;
// The render pass's submission of both eyes, and the frame end's wait.
void vr_submit_eyes();
void vr_frame_end();
