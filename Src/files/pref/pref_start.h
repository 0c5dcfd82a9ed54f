#pragma once
// c_pref_start: the "Starting Preferences" object. Its 99 parameters show and
// edit the settings that must be known before the window, the GL context,
// the image banks and the devices exist (devices and cameras to start, the
// pixel format and context asked for, bank sizes, the start-up screen mode,
// ...). It owns none of them: each parameter is bound to the process-wide
// setting of the subsystem that reads it, so loading its file (base name
// "default", extension "pref_start", in the user folder) sets those
// settings, and a change takes effect at the next start. View thread only.
#include <memory>

#include "object/obj_ui.h"

struct pref_own_value;

class c_pref_start : public c_obj_ui {
public:
    explicit c_pref_start(c_factory_base* factory = get_factory());
    ~c_pref_start() override;
    // Registry name "pref_start", label "Starting Preferences", extension
    // "pref_start".
    static c_factory_base* get_factory();

    // Nothing to refresh.
    void update() override;
    // Binds every row but the group titles and the link to its setting
    // (through pref_start_services).
    void param_bind() override;
    // Points the "Directory Pool->" link at the folder pool (cleared when
    // there is none).
    void param_update_flags() override;
    INT32 load_do_before(C_PCHAR fname) override;
    // Sets the time-code frame duration from timecode_image_per_second
    // (through pref_start_services).
    INT32 load_do_after(C_PCHAR fname) override;
    // Takes the rows again from their settings (through
    // pref_start_services).
    INT32 save_do_before(C_PCHAR fname) override;

    // For the binder (pref_start_services.rows_bind): row `index` (from 0,
    // in table order) takes the setting at `value`; nothing out of range.
    void row_bind(INT32 index, void* value);

    // Number of rows of the table.
    static constexpr INT32 PARAM_NB = 99;

private:
    // The rows' own storage while no binder is plugged (null otherwise).
    std::unique_ptr<pref_own_value[]> _own;
};

// The parts of the starting preferences that reach the upper folders, set
// by the program's start. While one is null: the rows stay unbound, a load
// derives nothing.
struct pref_start_hooks {
    // Binds each row to its setting (c_pref_start::row_bind).
    void (*rows_bind)(c_pref_start& pref) = nullptr;
    // After a load: the settings derived from the rows (the time-code frame
    // duration from timecode_image_per_second, the dialogs' start folder
    // from file_dialog_path).
    void (*load_after)() = nullptr;
    // Before a save: the rows taken again from the settings they stand for
    // (file_dialog_path from the folder the dialogs last chose).
    void (*save_before)() = nullptr;
};
extern pref_start_hooks pref_start_services;

class c_param_def;

// The link row of the folder pool: a name that starts with "d" or "D", then
// "irectory_pool" where a lower-case letter may be in upper case and "_" may
// be a blank, and ends there or with exactly "..." or "->".
bool pref_start_name_is_dir_pool(C_PCHAR name);
// The index of the first row whose name matches, -1 when none.
INT32 pref_start_find_dir_pool_row(const c_param_def* rows, INT32 count);
// That index for the table of the starting preferences, found once at
// program start ("Directory Pool->"); -1 when no row matches.
extern const INT32 pref_start_dir_pool_row;
