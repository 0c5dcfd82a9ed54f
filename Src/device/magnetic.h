#pragma once
// The magnetic trackers, kept for their parameters and settings files:
// c_polhemus with two absolute sensors saved beside its own file, c_pcbird
// with one, and the run-time binding of the Bird library. Neither reads a
// device: open fails, close and poll do nothing. View thread only.
#include "base/types.h"
#include "device/tracker_base.h"

class c_sensor_6dof;
class c_dll_vendor;

// Deletes a sensor the owner made, unless the teardown deleted it already,
// and takes it out of the owner's children.
void tracker_sensor_release(c_obj_ui* owner, c_sensor_6dof*& sensor, UINT32 id);

class c_polhemus : public c_tracker {
public:
    c_polhemus();
    ~c_polhemus() override;
    // Registry name "polhemus", label "Polhemus", extension "polhemus".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;
    // Sensor i from / to name + "." + ('a' + i) + ".sensor_6dof", both
    // tried; -1 when either failed, else 0.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // No device: -1.
    INT32 open() override { return -1; }
    void close() override {}
    void poll() override {}

    static constexpr INT32 PARAM_NB = 4;
    c_sensor_6dof* sensors[2] = {};

private:
    UINT32 sensor_ids_[2] = {};
};

class c_pcbird : public c_tracker {
public:
    c_pcbird();
    ~c_pcbird() override;
    // Registry name "pcbird", label "Bird from Ascension Technology",
    // extension "pcbird".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;
    INT32 open() override { return -1; }
    void close() override {}
    void poll() override {}

    static constexpr INT32 PARAM_NB = 3;
    c_sensor_6dof* sensor = nullptr;
    FLOAT32 controller_1 = 0;

private:
    UINT32 sensor_id_ = 0;
};

// The process-wide binding of the Bird library ("bird", 8 entry points).
c_dll_vendor& bird_library();
