#pragma once
// c_joy: one joystick turned into parameters: six raw axes, six normalised
// inputs, six shaped outputs (dead zone, gain and bias curves, end
// saturation, smoothing, scale and offset, per axis), 32 buttons with a
// press and a release edge each. The object's own active flag tells the
// device answered; the "active" parameter asks for reading. View thread
// only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_joy : public c_obj_ui {
public:
    explicit c_joy(c_factory_base* factory = get_factory());
    ~c_joy() override;
    // Registry name "joy", label "Joystick", extension "joy".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_init_done() override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Connects when asked, reads, calibrates, shapes and steps the buttons.
    void update() override;
    // Calibration ranges to minimum 65535, maximum 0.
    void reset_ranges();
    // Shapes axis n from its input into its output.
    void shape(INT32 n);

    static constexpr INT32 AXIS_NB = 6;
    static constexpr INT32 BUTTON_NB = 32;
    static constexpr INT32 PARAM_NB = 198;

    struct axis_rec {
        bool active = true;
        FLOAT32 neutral_center = 1;
        FLOAT32 neutral_extreme = 0;
        FLOAT32 gain = 0.5f;
        FLOAT32 bias = 0.5f;
        FLOAT32 filter = 0;
        FLOAT32 factor = 1;
        FLOAT32 offset = 0;
        bool calibrate = false;
        bool calibrate_auto_min = false;
        bool calibrate_auto_max = false;
        INT32 min = 0, max = 0;
        FLOAT64 acc = 0, value = 0, stored = 0;
    };

    INT32 number = -1;
    bool started_by_load = false;
    bool open_at_load = false;
    bool wanted = false;
    bool reconnect = false;
    FLOAT32 in[AXIS_NB] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    FLOAT32 out[AXIS_NB] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    axis_rec axes[AXIS_NB];
    bool button[BUTTON_NB] = {};
    bool trig_down[BUTTON_NB] = {};
    bool trig_up[BUTTON_NB] = {};
    INT32 hex[AXIS_NB] = {};
    INT32 hex_button = 0;
    INT32 hex_button_number = 0;
};
