#pragma once
// c_gol_ui: the "GOL Preferences" object. Its 186 parameters show what the
// OpenGL driver offers and switch the GL layer's optional paths on and off
// (flushing and synchronisation, error checking, the debug output and its
// filters, global enables, vertex paths, buffer and state-access styles,
// frame buffers, textures and their filtering, memory figures). It owns
// none of them: each parameter is bound to the GL layer's process-wide
// setting (gol/core/gol_settings.h), so editing a row changes the setting at once
// and the file (base name "default", extension "gol_ui", in the user folder)
// keeps them across runs. Read-only rows show what the GL layer writes.
// View thread only.
#include "object/obj_ui.h"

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

    // Number of rows of the table.
    static constexpr INT32 PARAM_NB = 186;
};
