#pragma once
// The overlay preferences ("Dadozidi Pref"): the settings of the overlay that
// draws the two-dimensional user interface over the rendered frame (focus
// panel with the parameter list, information panel, messages, clock, frame
// number, time code, curves). The settings are one process-wide record read
// by the overlay, the parameter lists and the input handling; c_dadozidi
// shows and edits them through its 71 parameters, each bound to one field,
// and saves them in the user folder's "default.dadozidi". View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

// The parameter-edit keys of the keyboard processing are on; read by the
// keyboard (view thread).
extern bool param_keyboard_change;

// Colours of the overlay text, four RGBA colours in one array.
constexpr INT32 OVERLAY_COLOR_INFO = 0;
constexpr INT32 OVERLAY_COLOR_ERROR = 4;
constexpr INT32 OVERLAY_COLOR_OFF = 8;
constexpr INT32 OVERLAY_COLOR_ON = 12;

// The settings, at the start values of their rows until the object sets
// them. Three rows are bound to switches kept by their readers: Draw_Focus
// to the overlay's (files/ui_settings.h), param_keyboard_change to the one below,
// message_print_to_console to the print layer's print_to_console
// (base/print.h).
struct overlay_pref_rec {
    FLOAT32 character_size_x = 6;  // pixels
    FLOAT32 character_size_y = 12;
    INT32 character_zone = 66;     // columns of the parameter list

    // What the overlay draws; offsets in pixels, scales of the panel size.
    bool draw_focus_lua = false;  // the script hook "qvk.dadozidi.hook_draw_focus" draws it
    INT32 draw_focus_offset_x = 0;
    INT32 draw_focus_offset_y = 0;
    FLOAT32 draw_focus_scale_x = 1;
    FLOAT32 draw_focus_scale_y = 1;
    bool Draw_Info = false;
    bool draw_info_lua = false;  // the script hook "qvk.dadozidi.hook_draw_info" draws it
    INT32 draw_info_offset_x = 0;
    INT32 draw_info_offset_y = 0;
    FLOAT32 draw_info_scale_x = 1;
    FLOAT32 draw_info_scale_y = 1;
    bool Draw_Fps = true;
    bool Draw_mess = true;
    bool Draw_Clock = true;
    bool Draw_Frame = false;
    bool Draw_TimeCode = false;
    bool Draw_Logo = true;
    bool Draw_Curve = false;

    // Text of the overlay and of the parameter lists.
    FLOAT32 character_comment_scale_x = 1;
    FLOAT32 character_comment_scale_y = 1;
    FLOAT32 character_comment_trax_scale_x = 1;
    FLOAT32 character_comment_trax_scale_y = 1;
    bool character_Slider = false;
    bool character_Blend = true;
    bool character_Line_Smooth = true;
    FLOAT32 character_Line_Size = 1;
    FLOAT32 message_character_size_factor_x = 1;
    FLOAT32 message_character_size_factor_y = 1;
    INT32 message_line_nb = 4;
    // Information yellow, error and OFF red, ON green.
    FLOAT32 character_color[16] = {1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};

    // Background of the panels.
    bool Interface_Gradient = true;
    bool Interface_Back_Focus = true;
    bool Interface_Back_Curve = false;
    FLOAT32 back_color_high[4] = {1, 0, 1, 1};
    FLOAT32 back_color_low[4] = {0, 0, 1, 0};
    bool Back_line = false;
    FLOAT32 back_line_color[4] = {1, 1, 1, 1};
};
extern overlay_pref_rec overlay_pref;

class c_dadozidi : public c_obj_ui {
public:
    // Creates the parameters and gives every row its start value. The first
    // object made is the one the preferences' "Dadozidi->" row shows.
    explicit c_dadozidi(c_factory_base* factory = get_factory());
    ~c_dadozidi() override;
    // Registry name "dadozidi", label "Dadozidi Pref", extension "dadozidi".
    static c_factory_base* get_factory();

    void param_bind() override;

    static constexpr INT32 PARAM_NB = 71;
};
