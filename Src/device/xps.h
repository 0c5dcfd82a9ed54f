#pragma once
// c_xps: an XPS LED lighting object: the colour numbers of the machine's
// back, side and front lights and their intensity, passed to the lighting
// driver whenever they change while the object is active. The preferences
// keep two: the lights while the program runs, and the lights it leaves when
// it ends (the "off" lights). They live under the preference node and are
// saved and loaded with the user environment. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_xps : public c_obj_ui {
public:
    explicit c_xps(c_factory_base* factory = get_factory());
    ~c_xps() override;
    // Registry name "xps", label "Xps LED", extension "xps".
    static c_factory_base* get_factory();
    void param_bind() override;
    // While active: set_xps_colors with the four values.
    void update() override;

    static constexpr INT32 PARAM_NB = 5;
    INT32 color_back = 0;
    INT32 color_side = 0;
    INT32 color_front = 0;
    INT32 intensity = 0;

    // The two instances the preferences keep: the lights while the program
    // runs and the "off" lights. Set when the preferences create them,
    // null before and once each ends.
    static c_xps* instance;
    static c_xps* instance_off;
};

// Sends the four values (low 8 bits each) to the lighting driver when they
// differ from those sent last: 1 when a request went out and was accepted,
// else 0. Opens the driver on first use; a failed request switches it off
// until the next run.
INT32 set_xps_colors(INT32 back, INT32 side, INT32 front, INT32 intensity);
// The process-wide driver state back to program start (for tests).
void xps_driver_reset();
// The request buffer as last filled (44 bytes).
const UINT8* xps_request();

// Each frame: the running lights' update. At quit: when the running lights
// are active, the "off" lights' values are set.
void xps_frame_update();
void xps_colors_restore();
