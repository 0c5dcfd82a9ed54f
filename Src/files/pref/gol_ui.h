#pragma once
// c_gol_ui: the "GOL Preferences" object. Its 186 parameters show what the
// OpenGL driver offers and switch the GL layer's optional paths on and off
// (flushing and synchronisation, error checking, the debug output and its
// filters, global enables, vertex paths, buffer and state-access styles,
// frame buffers, textures and their filtering, memory figures). It owns
// none of them: each parameter is bound to the GL layer's process-wide
// setting (through gol_ui_services, from the GL layer), so editing a row changes the setting at once
// and the file (base name "default", extension "gol_ui", in the user folder)
// keeps them across runs. Read-only rows show what the GL layer writes.
// View thread only.
#include "object/obj_ui.h"

class c_param_def;

class c_gol_ui : public c_obj_ui {
public:
    explicit c_gol_ui(c_factory_base* factory = get_factory());
    ~c_gol_ui() override;
    // Registry name "gol_ui", label "GOL Preferences", extension "gol_ui".
    static c_factory_base* get_factory();

    // Binds every row but the group titles to its setting.
    void param_bind() override;

    // Refreshes the GPU memory figures, then the process's working-set
    // sizes (preferences working_set_size_MB, working_set_size_peak_MB).
    static void update_info();
    // Recomputes the GL use flags, applies the debug-output preferences,
    // then derives the copy layer's choices from the memory preferences and
    // the processor.
    static void update_caps();

    // For the binder (gol_ui_services.bind): row `index` (from 0, in table
    // order) takes the setting at `value`; nothing out of range.
    void row_bind(INT32 index, void* value);

    // Number of rows of the table.
    static constexpr INT32 PARAM_NB = 186;
};

// The GL layer's part, plugged by it at start (gol_ui_plug). While null: the
// object has no rows, and the refreshes do only the memory part.
struct gol_ui_hooks {
    // The PARAM_NB descriptions, in table order.
    const c_param_def* (*rows)() = nullptr;
    // Binds every row but the group titles to its setting (row_bind).
    void (*bind)(c_gol_ui& ui) = nullptr;
    // The GPU memory figures.
    void (*info_update)() = nullptr;
    // The GL use flags and the debug-output preferences.
    void (*caps_update)() = nullptr;
};
extern gol_ui_hooks gol_ui_services;
