#pragma once
// c_bdd_curve_edit: the curve editor module. It owns numbered control key
// sets (1, 2, ...; one current) and its own phase set "The Phase", runs the
// phase clock (play forward or backward, stop, step from key to key, loop,
// variable speed from the phase set's keys) and evaluates every set at its
// phase. An editor with phase_control on publishes its phase and phase set;
// the others follow them. Traxs reach editors through a table of 128
// channels; scripts by reference. The last editor updated is the current
// curve editor, which the layer attribute stack saves. The sets are saved
// beside the module file (n.000.control_key for the phase set, then
// n.001.control_key, ...). View thread only.
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bdd/bdd_multiple.h"
#include "bdd/curve/control_key.h"
#include "object/obj_link.h"

class c_bdd_curve_edit : public c_bdd_multiple {
public:
    static constexpr INT32 NUMBER_NB = 128;  // channels
    static constexpr INT32 PARAM_NB = 81;

    explicit c_bdd_curve_edit(c_factory_base* factory = get_factory());
    ~c_bdd_curve_edit() override;
    // Registry name "bdd_curve_edit", label "Curve Edit", extension
    // "bdd_curve_edit", under "bdd_multiple".
    static c_factory_base* get_factory();
    // The view rectangle back to (0, 0)-(1, 1), set 1 current, and the
    // parameters made when they are not yet.
    void reset_view();

    void update() override;
    void record_current() override;
    void param_attach() override;
    void dealloc() override;
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Kept while the save writes the key sets, which are read back only
    // beside the parameter file.
    bool save_when_empty() override { return alive; }
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y) override;
    // The view (1D; the 2D and 3D views report what they lack), the current
    // set's name and the crosshair (curve_edit_draw.cpp).
    void draw_single() override;
    // One instance of the multiple node per set whose loop range holds the
    // phase (with ui_draw_last, only the draw_last_nb sets before control_id
    // and that one; with ui_draw_curve_current_only, set control_id alone).
    void draw_multiple() override;

    // ---- channels and the process-wide state
    // The editor on channel n (1 .. 128); null outside or when none is.
    static c_bdd_curve_edit* get(INT32 n);
    // Set 1's value at the phase of the editor on channel n; 0 without one.
    static FLOAT32 get_key_cur_value(INT32 n);
    static c_bdd_curve_edit* cur;                // the last editor updated
    static FLOAT32 published_phase;
    // The publishing editor's phase set (a link: null once that set goes).
    static c_obj_link<c_control_key> published_phase_set;

    // ---- accessors (set numbers 1-based, clamped; a set made when none)
    FLOAT32 get_key_value(INT32 a, INT32 column);
    FLOAT32 get_key_value_at(INT32 a, FLOAT32 x, INT32 column);
    FLOAT32 get_key_value_by_name(C_PCHAR name);
    FLOAT32 get_key_x_value(INT32 a, FLOAT32 x) { return get_key_value_at(a, x, 0); }
    FLOAT32 get_key_cur_value_of(INT32 a) { return get_key_value(a, 0); }
    FLOAT32 get_named_value_at(C_PCHAR name, FLOAT32 x);

    // ---- sets
    c_control_key* new_control_key();
    c_control_key* add_set();
    void remove_current_set();
    void delete_all_sets();
    c_control_key* previous_set();
    c_control_key* next_set();
    c_control_key* set_at(INT32 a);
    c_control_key* find_set(C_PCHAR name);
    // The sets' file name of a module file and a set number.
    static std::string set_file_name(C_PCHAR fname, INT32 number);

    // ---- mouse editing, in view coordinates
    bool get_ui_pos(FLOAT64& u, FLOAT64& v);
    void set_ui_pos(FLOAT64 u, FLOAT64 v);
    void end_ui_pos();
    // The mouse route of the editing modules: a press grabs the current key
    // (get_ui_pos), each move brings it by the mouse's motion in the view's
    // plane (set_ui_pos), the release ends the drag (end_ui_pos).
    bool ui_is_over() override { return ui_intercept; }
    bool ui_mouse_down(FLOAT64& x, FLOAT64& y) override;
    void ui_mouse_move() override;
    void ui_mouse_up(FLOAT64 x, FLOAT64 y) override;

    // ---- state
    std::vector<std::unique_ptr<c_control_key>> sets;  // set n is entry n - 1
    std::unique_ptr<c_control_key> phase_set;
    // Links: the phase set in use may be another editor's, and the current
    // set may be that one; each reads null once its set is destroyed.
    c_obj_link<c_control_key> phase_set_in_use;
    c_obj_link<c_control_key> current_set;
    INT32 channel_id = 1, channel_written = -1;
    INT32 control_id = 1, control_nb = 1, default_type = 0;
    INT32 visu_type = 0, visu_axe = 0;
    FLOAT32 phase = 0;
    bool phase_control = true, phase_variable = false, play = false, stop_on_phase = true, loop = true,
         forward = true;
    bool restart_trig = false, play_trig = false, stop_trig = false, previous_trig = false, next_trig = false,
         previous_step_trig = false, next_step_trig = false;
    bool key_backward_trig = false, key_previous_step_trig = false, key_next_step_trig = false;
    timer_stamp timer{3.4028234663852886e+38, 0};
    bool alive = false;
    bool clear_trig = false;
    FLOAT32 view[4] = {0, 0, 1, 1};  // left, bottom, right, top
    FLOAT32 draw_u_min = 0, draw_u_max = 1, draw_v_min = 0, draw_v_max = 1;
    bool ui_draw = false, ui_draw_axe = false, ui_draw_phase_cur = false, ui_draw_curve = true,
         ui_draw_curve_current_only = false, ui_draw_last = false, ui_draw_point = true, ui_draw_phase = true,
         ui_color_auto = false, ui_draw_follow_phase = false, crosshair_draw = false, grid_draw = false;
    INT32 draw_last_nb = 10, color_loop_max = 8;
    FLOAT32 crosshair_u = 0, crosshair_v = 0;
    FLOAT32 grid_left = 0, grid_right = 1, grid_bottom = 0, grid_top = 1;
    INT32 grid_nb_u = 0, grid_nb_u_sub = 1, grid_nb_v = 0, grid_nb_v_sub = 1;
    FLOAT32 ui_marker_size_u = 1, ui_marker_size_v = 1, ui_marker_size_factor = 1;
    FLOAT32 center_x = 0, center_y = 0, center_z = 0;
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 text_line_width = 1, text_offset_u = 0, text_offset_v = 0, text_scale_u = 1, text_scale_v = 1;
    bool ui_intercept = false, ui_lock_u = false, ui_lock_v = false, ui_phase = false;
    bool ui_grid_lock_u = false, ui_grid_lock_v = false;
    FLOAT32 ui_grid_lock_u_size = 0, ui_grid_lock_v_size = 0;
    // The marker sizes every update publishes: u, v, u / 2, v / 2.
    static FLOAT32 marker_size[4];

    // The automatic colour given to the current set by the last 1D drawing.
    INT32 auto_color_cur = 0;

    // The view camera taken at the last update (0: none), and the drag: the
    // grabbed key's view position, its place in the world and the mouse
    // there when the drag started.
    UINT32 camera_id = 0;
    bool dragging = false;
    FLOAT64 grab_uv[2] = {0, 0};
    FLOAT32 grab_world[3] = {0, 0, 0}, grab_mouse[3] = {0, 0, 0};

private:
    void draw_1d();
    void draw_2d();
    void draw_set(c_control_key* set, const FLOAT32* rgba, bool highlight);
    void draw_label();
    void draw_axes();
    void draw_grid();
    void draw_phase_set();
    // The keys of the set on a strip of the 2D view, its cursor among them,
    // inside a level of the attribute stack.
    void draw_phase_strip(const c_control_key& set);
    void make_phase_set();
    void run_phase_clock();
    void choose_current_set();
    // The "control->" row shows the current set's parameters: attached
    // again when the current set is another one.
    void follow_current_set();
    void leave_channel();
    // Forgets a set or phase set about to be destroyed wherever it is named.
    void forget(const c_control_key* set);
};
