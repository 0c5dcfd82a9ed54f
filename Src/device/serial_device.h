#pragma once
// The serial-port life shared by the one-way show-control devices and the
// NVision buttons: a wanted state `open`, a port number set by the device
// start-up, and a port object made when the port opens and deleted when it
// closes. c_analog_way sends the switcher's cut, c_doremi the player's start,
// stop and go-to-sequence frames. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_serial;

class c_serial_device : public c_obj_ui {
public:
    // speed: index of the port's baud; parity: its code; failure: the text
    // of the error box when the port does not open.
    c_serial_device(c_factory_base* factory, INT32 speed, INT32 parity, C_PCHAR failure);
    ~c_serial_device() override;

    // Once a frame: opens the port when `open` is set (a failure shows the
    // box and closes), then the class's work; closes when `open` is clear.
    void update() override;
    // Makes and opens the port object; false (box shown, closed) on failure.
    bool start();
    // Closes and deletes the port object, then clears `open`.
    void close();
    // The class's work while the port object exists.
    virtual void work() = 0;
    // The class's port preference into the port number.
    virtual void set_port_from_pref() = 0;

    bool open_wanted = false;  // `open`
    bool verbose = false;
    INT32 port_number = 0;
    c_serial* serial = nullptr;

private:
    INT32 speed_;
    INT32 parity_;
    C_PCHAR failure_;
};

class c_analog_way : public c_serial_device {
public:
    explicit c_analog_way(c_factory_base* factory = get_factory());
    // Registry name "analog_way", label "Analog Way", extension "analog_way".
    static c_factory_base* get_factory();
    void param_bind() override;
    // cut_trig: "8Y".
    void work() override;
    void set_port_from_pref() override;
    static constexpr INT32 PARAM_NB = 5;
    bool cut_trig = false;
};

class c_doremi : public c_serial_device {
public:
    explicit c_doremi(c_factory_base* factory = get_factory());
    // Registry name "doremi", label "Doremi", extension "doremi".
    static c_factory_base* get_factory();
    void param_bind() override;
    // start, stop, to_go, then seq_1 .. seq_20: one frame each, one write.
    void work() override;
    void set_port_from_pref() override;
    static constexpr INT32 PARAM_NB = 28;
    static constexpr INT32 SEQ_NB = 20;
    bool start_trig = false;
    bool stop_trig = false;
    INT32 to_go_seq = 1;
    bool to_go_trig = false;
    bool seq_trig[SEQ_NB] = {};
};

// The 8-byte go-to-sequence frame of the player for sequence n.
void doremi_seq_frame(INT32 n, UINT8 out[8]);
