#pragma once
// c_app: the application object, root of the module tree and holder of the
// program-wide settings in one parameter list: links to every program-wide
// bank and master, the quit and save triggers, the calendar and program
// clock, the sleep and frame-timing settings, the grid and origin display,
// free values for scripts. It owns the module list and makes the
// multi-screen object. One instance while the program runs. View thread.
#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_modules;

class c_app : public c_obj_ui {
public:
    static constexpr INT32 ROW_NB = 126;

    explicit c_app(c_factory_base* factory = get_factory());
    ~c_app() override;
    // Registry name "app", label "Application", extension "app".
    static c_factory_base* get_factory();

    // Once a frame: calendar, requested save, quit triggers.
    void update() override;
    void param_bind() override;
    void param_attach() override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    // The multi-screen object and the module list when missing, the list
    // pointers set, save_trig cleared.
    void children_create();
    void modules_free();
    // The trax curves of the module list (the overlay draws them).
    void draw_traxs();

    // Values modulo 3 (negative wrapped), with the switch line "Origin" /
    // "Axe" and the option's name.
    void origin_set(INT32 value);
    void axe_set(INT32 value);
    void origin_prev() { origin_set(origin - 1); }
    void origin_next() { origin_set(origin + 1); }
    void axe_prev() { axe_set(axe - 1); }
    void axe_next() { axe_set(axe + 1); }
    INT32 view_type_flip();

    // The quit triggers of the application in their order (quit_trig with
    // its confirmation, quit_no_save_trig, quit_no_shutdown_trig); each
    // that acts ends the program. Nothing without an application.
    static void quit_step();

    // ------------------------------------------------ fields
    INT32 view_type = 0;
    INT32 axe = 0;
    FLOAT32 grid_size = 1;
    INT32 origin = 0;
    FLOAT32 origin_size = 1;
    FLOAT32 global_resolution = 1;
    FLOAT32 global_size_factor = 1;
    bool save_trig = false;
    c_modules* modules = nullptr;

    bool quit_trig = false;
    bool quit_no_save_trig = false;
    bool quit_no_shutdown_trig = false;
    bool exit_heap_check_dialog = false;
    FLOAT32 time_delta_message_min = 0.1f;
    bool vbl_count_active = false;
    INT32 vbl_count = 0;
    INT32 vbl_frame_count = 0;
    INT32 vbl_frame_count_min = 0;
    bool dummy_bool[4] = {};
    INT32 dummy_int32[4] = {};
    double dummy_double[4] = {};
    o_str dummy_string[4];
    INT32 dummy_lua_int32[8] = {};
    double dummy_lua_double[8] = {};
    o_str dummy_lua_string[8];

    static c_app* cur;
    // The multi-screen object the application made; null once deleted (a
    // script may delete it).
    static c_obj_link<c_obj_ui> multi_screen;
};

// Whether a live object was made by the factory; when so it gets the
// parameter focus.
bool param_focus_if_class(c_factory_base* factory, c_obj_ui* obj);
