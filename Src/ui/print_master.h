#pragma once
// c_print_master: the print master: sends the render area, or an image of
// the 2D image bank, to the printer. Three one-shot triggers choose how the
// printer is picked; the other rows place and scale the picture on the page.
// The single instance lives under the preference node and is saved and
// loaded with the user environment; the preferences' per-frame checks (at
// every frame end) run its update. View thread only.
#include "object/obj_ui.h"

class c_img_2d;

class c_print_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 10;

    explicit c_print_master(c_factory_base* factory = get_factory());
    ~c_print_master() override;
    // Registry name "print_master", label "Print Master", extension "print_master".
    static c_factory_base* get_factory();

    void param_bind() override;
    // The triggers (cleared; the last set gives the mode), then one print:
    // the bank image at from_texture_bind when from_texture is on, else the
    // render area. Nothing without a trigger.
    void update() override;

    // The printer of the bank image (default: the image printer), 0 when
    // the page was sent; replaced by the tests. The render area goes
    // through the snapshot print (snapshot_print_render_area).
    static INT32 (*print_image)(c_img_2d* image, INT32 mode, FLOAT32 scale_x, FLOAT32 scale_y, FLOAT32 justify_x,
                                FLOAT32 justify_y);

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_print_master* instance;

    // Rows, in table order.
    bool print_trig = false;
    bool dialog_then_print_trig = false;
    bool setup_then_print_trig = false;
    bool from_texture = false;
    INT32 from_texture_bind = 0;
    FLOAT32 justify_x = 0;
    FLOAT32 justify_y = 0;
    FLOAT32 scale_x = 1;
    FLOAT32 scale_y = 1;
    FLOAT32 scale_factor = 1;

    // 0 default printer, 1 print dialog, 2 print-setup dialog.
    INT32 print_mode = 0;
    FLOAT32 print_scale_x = 1;
    FLOAT32 print_scale_y = 1;
};

// Gives the snapshot prints the print master's mode, scales and
// justification (read at each print). At program start.
void print_master_plug();
