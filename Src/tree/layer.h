#pragma once
// c_layer: one drawing step of a layers group. It selects a module by class
// (one instance kept per class used), and for each kind of render-state node
// uses the node current when its turn comes (CURRENT), none of that kind, or
// its own node (Owner), which it creates on first use; the order of layers
// is thus a chain of render state. Construction, table and small operations
// in layer.cpp; update and draw in layer_update.cpp; the shader path and the
// attribute stack in layer_update.cpp. View thread only.
#include <map>
#include <string>

#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_bdd;
class c_clip;
class c_speed;
class c_speed_ui;
class c_def_node;
class c_bdd_mocap;
class c_color;
class c_fog;
class c_model;
class c_multiple;
class c_render;
class c_shading;
class c_tex_anim;
class c_texturing;

class c_layer : public c_obj_ui {
public:
    explicit c_layer(c_factory_base* factory = get_factory());
    ~c_layer() override;
    // Registry name "layer", label "Layer", extension "layer".
    static c_factory_base* get_factory();

    void update() override;
    void draw() override;
    void update_then_draw() override { update_and_draw(); }
    void param_bind() override;
    // The layer's own file, then its module instances and nodes from the
    // files next to it that share its base name (B.<class extension>);
    // always 0.
    INT32 load_from_existing_file(C_PCHAR fname) override;
    // The layer's set of files: its module instances and nodes to
    // B.<class extension> (the transforms to B.transfo_trs1, B.transfo_three,
    // B.transfo_trs2), then its own parameters to the name given; B is that
    // name without its extension. 0 when its own file was written.
    INT32 save_to_this_file(C_PCHAR fname) override;
    const o_str& get_comment() const { return comment; }

    // ------------------------------------------------ user interface (layer_ui.cpp)
    // The own nodes, transforms, module and materials under their rows.
    void param_attach() override;
    void param_update_flags() override { param_update_ui(); }
    // The comments of the summary rows and the colour-material rows shown
    // only while material_use_color is on.
    void param_update_ui();
    // Activating bind_2d_out (codes 11 and 16): the image bank's current
    // slot becomes it and the image load dialog starts ("There is still a
    // load going on !\nFind the dialog." while one runs); true. Other rows
    // and codes: the base's answer.
    bool param_action(c_param* param, INT32 code) override;
    // The group selects this layer in the user interface.
    void become_ui() override;
    // The parameter focus goes to the layer's module ("Layer Can't focus on
    // empty BDD" for the empty module).
    static void bdd_set_focus(c_layer* layer);
    // 16 characters, one per switch (see the overview of the layers).
    void get_status_code(char out[16]) const;
    // "OFF ", the module, then one word per switch in use.
    void get_summary_text(o_str& out) const;
    // "%s %s": the label and the class of bdd_index_cur ("none" when < 0).
    void get_list_label(o_str& out);
    // The name of a logic_op value ("CLEAR" .. "SET"); "COPY" outside 0 .. 15.
    static C_PCHAR logic_op_name(INT32 op);

    // Update then draw, or the shader path when shader_bdd_only is on.
    void update_and_draw();
    // The reduced update and draw for a module that draws through its own
    // GLSL program: module and shading only.
    void update_draw_shader_bdd();
    // update, draw, update_and_draw and update_draw_shader_bdd count the
    // layer's depth (object/obj_nesting.h), whatever calls them: one drawn
    // inside itself nests 16 deep and no further. These run inside it.
    void update_run();
    void draw_run();
    void update_draw_shader_run();

    // layer_id_local = p and the label "Layer_A" .. "Layer_Z".
    void set_layer_id(INT32 p);
    // The module instance of that class, made on first use.
    c_obj_ui* get_sub_obj_of(c_factory_base* factory);
    // The own nodes, made on first use (null when they can't be made).
    c_color* get_color();
    c_fog* get_fog();
    c_clip* get_clip();
    // The own deformer node, without making it.
    c_def_node* get_def_node() const { return def_node; }
    // The node that bends the points of the layer's module: its own node
    // (Owner), the current node it claimed this frame (CURRENT), else null.
    c_def_node* get_bending_node() const
    {
        return use_deformer == 2 ? def_node : (use_deformer == 0 ? def_link.get() : nullptr);
    }
    c_model* get_model();
    c_render* get_render();
    c_multiple* get_multiple();
    // The own node of a class registered by name, made on first use under
    // the layer; null while the class is not registered or can't be made.
    c_obj_ui* get_named_node(c_obj_ui*& slot, C_PCHAR class_name);
    // bdd = i modulo the class count (0 without classes); shift from
    // bdd_index_cur.
    void set_bdd_index(INT32 i);
    void shift_bdd_index(INT32 step);
    void set_bdd(c_obj_ui* module);
    void reset_bdd();
    // Deletes the display list of the module's draw, when there is one.
    void delete_list();
    // The materials node a material is taken from: the current one (the
    // layer's own rows) or the user-interface one (the lights node's rows).
    enum class material_table { current, ui };
    // The material at material_front_res (material_back_res) of the given
    // materials node; null without that node (the current one's absence
    // said with "%s() trying to use a null c_materials"), and after
    // "Index out of range, can't get material %d" for an index outside it.
    c_obj_ui* get_material_front(material_table table = material_table::current);
    c_obj_ui* get_material_back(material_table table = material_table::current);
    // Resolves the bind rows against the CURRENT values (bind_1d_res,
    // bind_2d_out, bind_3d_res).
    void resolve_binds();
    // bank_2d, bind_2d and bind_2d_out from a flat 2D index.
    void set_bind_2d_from_index(INT32 x);
    // The flat 2D index of bank b, slot s (bank 6 reads the previous frame
    // buffer's table).
    static INT32 flat_2d_index(INT32 bank, INT32 slot);

    // The first row of the table whose name matches (first letter any case,
    // a lower-case letter also matches its upper case, "_" matches a blank,
    // the row may go on with "..." or "->"); -1 when none.
    static INT32 find_row(C_PCHAR name);

    // ------------------------------------------------ parameters
    INT32 use_bdd = 1;  // 0 CURRENT_draw, 1 none, 2 update_and_draw, 3 update, 4 draw
    INT32 bdd = 8;
    bool use_model = false, use_rendering = false, use_color = false;
    INT32 use_deformer = 1, use_multiple = 1, use_shading = 1;
    bool use_mapping = false;
    INT32 use_texturing = 1, use_tex_anim = 1;
    INT32 bind_1d = 0, bank_2d = 0, bind_2d = 0, bind_2d_offset = 0, bind_2d_out = 0, bind_3d = 0;
    bool use_tex_video = false, use_lights_switch = false, material_use_color = false;
    INT32 material_use_color_face = 1, material_use_color_dst = 2;
    INT32 material_front = -1, material_back = -1;
    bool push = true, camera_linked = false;
    INT32 trs_1 = 1, transfo_three = 1, mocap_channel = 0, mocap_node = 0, trs_2 = 1;
    bool pop = true;
    INT32 use_fog = 1;
    bool use_logic_op = false;
    INT32 logic_op = 3, clip_plane = 0, use_stencil = 1;
    o_str comment;
    bool shader_uniform_update = true, shader_bdd_only = false, origin_draw = true, use_list = false;
    UINT32 picking_ref = 0;
    bool debug_break_on = false;
    INT32 layer_id_local = 0;

    // ------------------------------------------------ state
    INT32 bdd_index_cur = -1;
    // The module drawn: one of bdd_by_class, or one a script gave
    // (set_bdd_external) that the layer does not hold; null once that one
    // is gone, and the next update selects by class again.
    c_obj_link<c_obj_ui> bdd_sel;
    // By class name: the instance (null once it was deleted elsewhere: the
    // next ask makes one again) and its object id (0: it could not be made).
    struct owned_module {
        c_obj_link<c_obj_ui> obj;
        UINT32 id;
    };
    std::map<std::string, owned_module> bdd_by_class;
    c_obj_link<c_obj_ui> bdd_prev;
    c_color* color = nullptr;
    c_fog* fog = nullptr;
    c_clip* clip = nullptr;
    c_def_node* def_node = nullptr;
    // The current deformer node a use_deformer CURRENT layer claimed.
    c_obj_link<c_def_node> def_link;
    // The motion-capture module of mocap_channel this frame, or null.
    c_obj_link<c_bdd_mocap> mocap;
    c_model* model = nullptr;
    c_render* render = nullptr;
    c_multiple* multiple = nullptr;
    c_shading* shading = nullptr;
    c_texturing* texturing = nullptr;
    // The own nodes of the classes registered by name ("mapping",
    // "lights_switch", "stencil", "tex_video"), made on first use when their
    // class exists; their update makes them current.
    c_obj_ui* map = nullptr;
    c_obj_ui* lights_switch = nullptr;
    c_obj_ui* stencil = nullptr;
    c_obj_ui* tex_video = nullptr;
    c_tex_anim* tex_anim = nullptr;
    // The own transforms of the classes registered by name ("transfo_trs"
    // twice, "transfo_three"), made on first use when their class exists.
    c_obj_ui* transfo_trs_1 = nullptr;
    c_obj_ui* transfo_three_node = nullptr;
    c_obj_ui* transfo_trs_2 = nullptr;
    INT32 bind_1d_res = 0, bind_3d_res = 0;
    INT32 material_front_res = 0, material_back_res = 0;
    // The nodes the last update found in effect: links, since they may be
    // another layer's own nodes, which go with that layer.
    c_obj_link<c_obj_ui> model_in_effect;
    c_obj_link<c_color> color_in_effect;
    c_obj_link<c_obj_ui> multiple_in_effect;
    c_obj_link<c_obj_ui> multiple_suspended;
    c_obj_link<c_obj_ui> tex_anim_prev;
    bool transfo_active = false, do_push = false, do_pop = false;
    bool need_normal_light = false, need_normal = false;
    // The module in effect decided by update: whether to update and draw it.
    bool bdd_update = false, bdd_draw = false;
    // The units with texture coordinates to send, taken each draw.
    UINT8 multitexcoord = 0;
    // The display list of the module's draw and the switch of the list path
    // (nothing sets it on: the module draws directly).
    UINT32 list_id = 0;
    bool list_in_use = false;
    // Optional meters around update-and-draw, update and draw (the layer
    // owns them; nothing makes them by default).
    c_speed* meter_layer = nullptr;
    c_speed* meter_update = nullptr;
    c_speed* meter_draw = nullptr;
    // Their views under the timing links, made by param_attach while
    // meter_layer exists.
    c_speed_ui* meter_layer_view = nullptr;
    c_speed_ui* meter_update_view = nullptr;
    c_speed_ui* meter_draw_view = nullptr;

    // ------------------------------------------------ process-wide
    // The layer being processed (layer_current()) and the user-interface
    // layer (c_layers::layer_ui).
    static c_layer* cur();
    static c_layer* ui();
    static INT32 bind_1d_cur, bind_2d_cur, bank_2d_cur, bind_3d_cur;
    static INT32 live;
    // The video texture updated last, and the one that was so when the
    // user-interface layer was updated (the class keeps no pointers of its
    // own; the layer that deletes one clears them).
    static c_obj_ui* tex_video_cur;
    static c_obj_ui* tex_video_ui;
    // The video texture whose update ran last, which the Video list menu
    // writes its choice into: unlike tex_video_cur, a layers group does not
    // give it back at its end, so the menu reaches the texture of the layer
    // that ran last, inside whatever group.
    static c_obj_link<c_obj_ui> tex_video_last;
    // Row count of the table.
    static constexpr INT32 ROW_NB = 56;
};

// What the layer asks of classes that come later (transforms, materials,
// the view camera's matrix hand-over, a motion-capture element's matrix);
// each class fills its entries when it exists. While an entry is null the
// layer takes its path for a missing object.
struct layer_services {
    // Transforms: the update (computes when active, else clears its
    // in-effect flag), the in-effect flag, and the product with the GL
    // matrix and its copy.
    void (*transfo_update)(c_obj_ui* transfo) = nullptr;
    bool (*transfo_in_effect)(c_obj_ui* transfo) = nullptr;
    void (*transfo_apply)(c_obj_ui* transfo) = nullptr;
    // The current transforms: the two translate-rotate-scale ones and the
    // motion-capture one; links, so they read null once theirs is deleted.
    c_obj_link<c_obj_ui> trs_cur_1;
    c_obj_link<c_obj_ui> trs_cur_2;
    c_obj_link<c_obj_ui> three_cur;
    // Materials: the current and user-interface nodes, a node's applied
    // index of a side, its apply of two indices, its count and an entry.
    c_obj_ui* (*materials_cur)() = nullptr;
    c_obj_ui* (*materials_ui)() = nullptr;
    INT32 (*materials_applied)(c_obj_ui* materials, bool back) = nullptr;
    void (*materials_apply)(c_obj_ui* materials, INT32 front, INT32 back) = nullptr;
    INT32 (*materials_count)(c_obj_ui* materials) = nullptr;
    c_obj_ui* (*material_at)(c_obj_ui* materials, INT32 index) = nullptr;
    // The view camera: its matrix-changed flag, and its taking of the
    // current model-view matrix (which clears the flag).
    bool* (*camera_matrix_changed)(c_obj_ui* camera) = nullptr;
    void (*camera_after_transfo)(c_obj_ui* camera) = nullptr;
};
extern layer_services layer_service;

// After the user-interface layer changed: the focus moves from the node or
// module it was on to the one of the same kind of the new layer.
void layer_bdd_focus_sync();
// The menu's new layer at the group's selected slot ("Can't create a layer
// outside an existing Layers" without a group), and the delete of the
// selected layer after the confirmation.
void layer_new_ui();
void layer_delete_ui();
// Flips the GL preference bounding_box_on_current, with its switch line.
void see_bbox_on_cur_toggle();

// The layer attribute stack: the current render-state pointers saved around
// nested layer drawing. At most seven levels; a push past them prints "Layer
// attribute stack full, too much multiple with layer" and saves nothing; a
// pop restores only a level a push filled.
struct layer_render_state {
    // Null for a node destroyed since the save.
    c_obj_link<c_obj_ui> ptr[24] = {};
};
void layer_attrib_save(layer_render_state& rec);
void layer_attrib_restore(const layer_render_state& rec);
// Makes the record's drawing nodes current again (render, mapping,
// texturing, shading, colour, fog, lights and lights switch, clip, model,
// texture animation, stencil, video texture); the transforms, the module, the layer, the deformer, the motion
// capture, the curve editor and the multiple node stay as they are (a
// layer copies through the multiple node only when it asks for it, and the
// global traxs read the one the frame's layers used last).
void layer_attrib_restore_drawing(const layer_render_state& rec);
// false when the stack is full (push) or holds no level (pop).
bool layer_attrib_push();
bool layer_attrib_pop();
INT32 layer_attrib_depth();
// The user-interface pointers from the current ones.
void layer_ui_snapshot_run();
// Plugs what the layers give the rest of the program: the snapshot of the
// groups, the image banks' layer slots, the render node's multiple link.
void layer_plug();

// The 2D bank's slot for the current layer (what -1 stands for in
// set_bind_2d_from_index); set by the application core at start, null: -1
// is kept.
extern INT32 (*layer_bank_2d_index_cur)();
