#pragma once
// c_shading: the shading node, the object that puts a GLSL program on a
// layer. It has four stages (vertex, geometry, fragment, compute); each takes
// its shader from a slot of the stage's shader bank or from a file named by
// a parameter (next to the node's own file, or in the kernel folder),
// reloads it when asked or when the file changed, and shows its state in
// parameters. When the vertex and fragment stages (and the geometry stage
// when it is used) compile, the node links its render program; when the
// compute stage compiles, it links its compute program and publishes it in
// one of the eight process-wide compute slots.
//
// A layer creates its node, calls update while updating, then while drawing
// binds the render program (c_program_render_glsl::use) and calls
// update_uniform_render. View thread only, with the GL context current.
//
// The 313 parameters, their display and the script table qvk.shading are in
// shading_params.cpp and lua/lua_shading.cpp.
#include "base/o_str.h"
#include "base/types.h"
#include "gol/shader/uniforms.h"
#include "object/obj.h"
#include "object/obj_ui.h"

class c_param_def;
class c_program_compute_glsl;
class c_program_render_glsl;
class c_shader_glsl;
class c_shaders;

class c_shading : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 313;
    static constexpr INT32 COMPUTE_SLOT_NB = 8;
    // Value of location_used and file_time before any load.
    static constexpr INT32 NOT_SET = -42;

    // Where a stage takes its shader from (parameter <stage>_file_location).
    enum : INT32 { LOCATION_BIND = 0, LOCATION_LOCAL = 1, LOCATION_QVK = 2 };
    // Stage indices of stage_of().
    enum : INT32 { STAGE_VERTEX = 0, STAGE_GEOMETRY = 1, STAGE_FRAGMENT = 2, STAGE_COMPUTE = 3 };

    // One stage: where its shader comes from and what was loaded.
    class c_shader_data : public c_obj {
    public:
        c_shader_data() = default;
        ~c_shader_data() override;
        c_shader_data(const c_shader_data&) = delete;
        c_shader_data& operator=(const c_shader_data&) = delete;

        INT32 location = LOCATION_BIND;
        INT32 location_used = NOT_SET;  // location of the last load
        INT32 bind = 0;                 // bank slot 0..511
        bool loaded = false;            // the current shader's file was read
        bool dirty = false;             // reload at the next update (reload trigger)
        bool valid = false;             // the current shader compiled
        o_str fname_asked;              // file asked for locations 1 and 2
        o_str dir_used;                 // folder of the file loaded
        o_str fname_used;               // file name loaded
        bool file_check_change = false; // watch the file's time (as the shader master allows)
        INT64 file_time = NOT_SET;      // time of the loaded file
        c_shader_glsl* current = nullptr;  // shader in use: a bank's, or own
        c_shader_glsl* own = nullptr;      // owned: the shader of locations 1 and 2
        // The last asked name could not be used: it leads out of the shader
        // folders. The stage stays empty until another name or location.
        bool refused = false;
    };

    explicit c_shading(c_factory_base* factory = get_factory());
    ~c_shading() override;
    // Registry name "shading", label "Shading", extension "shading".
    static c_factory_base* get_factory();

    // Loads what changed, links the render program (when active) and the
    // compute program (when compute_active), publishes the compute slot.
    void update() override;
    // True when the stage's shader changed (another shader, or reloaded).
    bool load_stage(c_shader_data& stage, c_shaders* bank);
    // "Valid ", "Invalid " or (not active) "OFF "; one process-wide text.
    C_PCHAR status_text() const;
    // glGetAttribLocation on the render program while the node is valid,
    // else -1.
    INT32 attrib_location(C_PCHAR name);
    // The folder that a stage of that location reads from: the folder part
    // of the node's file name (1), the kernel folder (2); "" for 0.
    void location_folder(INT32 location, o_str& folder) const;

    // Parameters (shading_params.cpp).
    void param_bind() override;
    void param_update_flags() override;
    // Codes 11 and 16 on a stage's title, "..._used" or "..._file" row open
    // the stage's current shader file in the external editor.
    bool param_action(c_param* param, INT32 code) override;

    // Uniform uploads (the render program must be the bound one; nothing
    // while the node is not valid).
    void update_uniform_render();
    void update_uniform_vertex_float();
    void update_uniform_vertex_int();
    void update_uniform_vertex_vec4();
    void update_uniform_vertex();
    // The geometry uploads only while the geometry stage is valid.
    void update_uniform_geometry_float();
    void update_uniform_geometry_int();
    void update_uniform_geometry_vec4();
    void update_uniform_geometry();
    void update_uniform_fragment_float();
    void update_uniform_fragment_int();
    void update_uniform_fragment_vec4();
    void update_uniform_fragment();
    // glProgramUniform to the compute program; nothing while the compute
    // stage is not valid.
    void update_uniform_compute();
    void update_uniform_compute_float();
    void update_uniform_compute_int();
    void update_uniform_compute_vec4();

    // The stage record by index (STAGE_...), null outside 0..3.
    c_shader_data* stage_of(INT32 index);
    // The stage kind (SHADER_TYPE_...) of a stage index.
    static INT32 stage_kind(INT32 index);

    // The static table of 313 rows.
    static const c_param_def* get_param_defs();
    // Parameter indices (row + 1) of the rows looked up by name at start:
    // per stage its title, its three uniform titles and its location, bind
    // and asked-name rows.
    struct stage_rows {
        INT32 title;
        INT32 uniform_float;
        INT32 uniform_int;
        INT32 uniform_vec4;
        INT32 file_location;
        INT32 bind;
        INT32 fname_asked;
    };
    static const stage_rows& rows_of(INT32 stage);

    // ------------------------------------------------ members
    bool valid = false;                     // the render program is linked and usable
    // The render program reads generic vertex attributes of its own (an
    // active attribute not named gl_...), as found at its last link.
    bool uses_generic_attributes = false;
    UINT32 change_id = 0;                   // new at construction and after each render link
    c_program_render_glsl* render_program = nullptr;    // owned, made at the first render build
    c_program_compute_glsl* compute_program = nullptr;  // owned, made at the first compute build
    bool reload_all = false;                // trigger: reload every stage
    INT32 last_build_frame = 0;             // render frame of the last build
    bool fu_mouse_time_auto = false;        // mouse uniforms from the real mouse
    shading_uniform_values uniform;         // vu_float .. fu_out
    c_shader_data vertex;
    c_shader_data geometry;
    bool geometry_shader_active = false;
    INT32 geometry_input_type = 1;
    INT32 geometry_output_type = 1;
    INT32 geometry_vertices_out = 0;
    c_shader_data fragment;
    INT32 compute_slot = 0;                 // 0..7
    c_shader_data compute;
    bool compute_active = false;
};

// The node whose program the current layer uses (set by the layer code), and
// the copy of the previous value that the layer code keeps. A node clears
// both when it goes.
// Opens a stage file in the script master's editor; false when there is no
// script master to do it. Plugged by the script layer at start; null: no
// editor.
extern bool (*shading_file_edit)(C_PCHAR path);

// The linked program has an active vertex attribute of its own (a name not
// beginning with gl_); false for 0. GL context current.
bool program_reads_generic_attributes(UINT32 program);

extern c_shading* shading_current;
extern c_shading* shading_previous;
// The node that was current when the user-interface layer was updated.
extern c_shading* shading_ui;
// The default node, made with the first layer and deleted with the last.
extern c_shading* shading_default;

// The compute slots: the node that published last and its compute program
// (null when its compute stage is not valid). A node clears the slots it
// holds when it goes.
struct shading_compute_slot {
    c_shading* shading = nullptr;
    c_program_compute_glsl* program = nullptr;
};
extern shading_compute_slot compute_slots[c_shading::COMPUTE_SLOT_NB];

// True while a file dialog thread of the environment runs (parameter name
// or load by value): shading nodes then reload nothing.
bool shading_file_dialog_running();

// The shader file of an asked name for a stage that reads from `folder`:
// folder + "/" + name. A name with a ".." element, or an absolute name that
// does not lie inside the folder, is refused (false, with the reason in
// `why`); an absolute name inside the folder is taken as it is. "\" counts
// as "/". An empty folder gives "/" + name, refused as well: it would read
// from the file system's root.
bool shading_make_stage_path(const o_str& folder, const o_str& name, o_str& path, C_PCHAR* why);
