#pragma once
// c_shader_master: the shader master, the single object that holds the
// switches of the GLSL path. It shows the GOL shader flags as parameters,
// keeps the names of the include files prepended to every shader source,
// registers the *.glsl files of up to eight include folders as GL named
// strings (GL_ARB_shading_language_include), sets the policy for watching
// shader files, switches program validation and can force every shading
// node to rebuild. Its four link rows show the four shader banks.
// It lives under the preference node and is saved and loaded with the user
// environment. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_param_def;

// Row lookup by key in a static parameter table (the shader master's and the
// shading node's tables use it): the 0-based row of the first row whose
// name matches, -1 when none. A row name matches when, character by
// character, an upper-case ASCII letter of the row matches the same letter
// in lower case in the key, a blank of the row matches '_' in the key, and
// where the key ends the row name ends too or ends with exactly "..." or
// "->". So "bind_vertex" finds "bind_vertex->" and "include_extension"
// finds "Include Extension...". The parameter index is the row + 1.
bool param_row_name_matches(C_PCHAR row_name, C_PCHAR key);
INT32 param_row_find(const c_param_def* rows, INT32 count, C_PCHAR key);

// The render frame counter of the frame start (the rendering's
// frame_render_index, gol/core/frame_counter.h). Shading nodes compare it with
// the master's force_reload_frame.
extern INT32& render_frame_counter;

// True at program start; cleared by the first update that runs with
// includes in use (the folders are registered then).
extern bool includes_pending;

class c_shader_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 49;
    static constexpr INT32 INCLUDE_NB = 16;
    static constexpr INT32 INCLUDE_DIR_NB = 8;
    // Values of file_check_change.
    enum : INT32 { FILE_CHECK_NO = 0, FILE_CHECK_ALLOW = 1, FILE_CHECK_FORCE = 2 };

    explicit c_shader_master(c_factory_base* factory = get_factory());
    ~c_shader_master() override;
    // Registry name "shader_master", label "Shader Master", extension "shader_master".
    static c_factory_base* get_factory();

    // Once per frame at render begin: registers the include folders when
    // due, and takes the forced-reload trigger.
    void update() override;
    void param_bind() override;
    // The four link rows to the four banks' c_bind objects (cleared when a
    // bank is missing).
    void param_attach() override;
    // Inactive marks and the "On" comment of "Include Extension...".
    void param_update_flags() override;

    // Registers every include folder a..h that is not empty (includes must
    // be in use).
    void reload_include();
    // Registers each *.glsl file of the folder as the named string
    // "/" + file name.
    void register_include_dir(C_PCHAR folder);

    // The name of prepend include i (0..15): for 0 the vendor's variant
    // (include_1_nvidia, _amd or _intel by the GOL vendor flags, else
    // include_1_general), else include[i]. Never null ("" when empty or out
    // of range).
    C_PCHAR get_include_name(INT32 i) const;

    // The static table of 49 rows.
    static const c_param_def* get_param_defs();
    // Parameter indices (row + 1) of the rows looked up by name at start:
    // "bind_vertex", "force_reload_trig", "include_extension",
    // "include_reload_trig".
    static INT32 index_bind_vertex();
    static INT32 index_force_reload_trig();
    static INT32 index_include_extension();
    static INT32 index_include_reload_trig();

    o_str include_1_amd;
    o_str include_1_intel;
    o_str include_1_nvidia;
    o_str include[INCLUDE_NB];         // 0 is include_1_general, 1..15 include_2..include_16
    o_str include_dir[INCLUDE_DIR_NB];  // include_dir_a .. include_dir_h
    bool do_validate = true;
    bool force_reload_trig = false;
    INT32 force_reload_frame = 0;
    bool include_reload_trig = false;
    INT32 file_check_change = FILE_CHECK_ALLOW;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_shader_master* instance;
};
