// The module tree's plug of the module bases (bdd_plug.h): the layer and
// render-state services of the modules, the multiple node's operations, the
// transformations' layer hooks and the class menu's layer setter. View
// thread only.
#include "tree/bdd_plug.h"
#include "tree/multiple_draw.h"

#include <cstring>

#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/curve/bdd_tree.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/boid_deform_plug.h"
#include "bdd/deformer/def_node.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/geometry/bdd_gene.h"
#include "bdd/geometry/fn_3d.h"
#include "bdd/geometry/geometry_modules.h"
#include "bdd/gl/fbx_records.h"
#include "bdd/gl/gl_modules.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "bdd/image/image_modules.h"
#include "bdd/multitouch/multitouch_modules.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/object_modules.h"
#include "bdd/object/quandrel.h"
#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "bdd/sound/sound_modules.h"
#include "bdd/transfo.h"
#include "bdd/object/transfo_three.h"
#include "draw/draw_context.h"
#include "object/factory.h"
#include "render/camera.h"
#include "render/color.h"
#include "render/map.h"
#include "render/materials.h"
#include "render/map_current.h"
#include "render/map_uv.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/random_color.h"
#include "render/render_state_helpers.h"
#include "render/snapshot.h"
#include "tree/app_object.h"
#include "tree/clear_screen_plug.h"
#include "tree/layer.h"
#include "tree/mocap_group_plug.h"
#include "tree/viewport.h"
#include "files/ui_settings.h"
#include "render/frame_pass.h"

namespace {

// A module's draw switched the layer's deformer node off (deform_suspend).
bool deform_suspended = false;

// The current layer's deformer node when it bends its module now, else null.
c_def_node* bending_node_on()
{
    // A node is only found through a layer, so a non-null node also means that l is non-null. That
    // is why l->def_link can be read behind the node test without testing l again.
    const c_layer* l = c_layer::cur();
    c_def_node* node = l ? l->get_bending_node() : nullptr;
    // The node a CURRENT layer claimed has its ready flag cleared for the
    // layer's update and draw; the layer's own module still bends by it.
    const bool claimed = node != nullptr && node == l->def_link;
    // Suspension wins over everything else, even over a claimed node. A node that is neither ready
    // nor claimed by this layer counts as absent, so callers need a single null test to know
    // whether points will be bent.
    if (deform_suspended || node == nullptr || !(node->ready || claimed))
        return nullptr;
    return node;
}

// Gives null for a null object and for an object that is not a layer. The services built on it
// turn that into their own "no layer" answer: -1, null, false or no action.
c_layer* as_layer(c_obj_ui* obj)
{
    return dynamic_cast<c_layer*>(obj);
}

// Unchecked cast: node must be the pointer that bdd_multiple_service.node handed out, passed back
// unchanged and not null. The entries that use it dereference the result at once.
c_multiple* as_multiple(void* node)
{
    return static_cast<c_multiple*>(node);
}

// Fills the table through which the modules query their layer and its render state. The entries
// look up the current layer, model, map or camera when they are called, not here, so an answer
// holds only for what is current at that moment and should not be kept across layers.
void plug_layer_services()
{
    bdd_layer_services& s = bdd_layer_service;
    s.class_index = [](c_obj_ui* obj) -> INT32 {
        const c_layer* l = as_layer(obj);
        return l ? l->bdd_index_cur : -1;
    };
    s.prev_module = [](c_obj_ui* obj) -> c_obj_ui* {
        const c_layer* l = as_layer(obj);
        return l ? l->bdd_prev.get() : nullptr;
    };
    // The first two outputs are addresses of the layer's own fields, so writing through them
    // changes the layer, and they are valid only as long as it lives. On false none of the four
    // outputs is written.
    s.standard_rows = [](c_obj_ui* obj, void** use_model, void** use_multiple, c_obj_ui** model,
                         c_obj_ui** multiple) -> bool {
        c_layer* l = as_layer(obj);
        if (l == nullptr)
            return false;
        *use_model = &l->use_model;
        *use_multiple = &l->use_multiple;
        *model = l->model;
        *multiple = l->multiple;
        return true;
    };
    s.wants_normals = [] {
        const c_layer* l = c_layer::cur();
        return l && l->need_normal_light;
    };
    // Reads need_normal, a different flag from the need_normal_light behind wants_normals. The two
    // entries can disagree for the same layer and are not interchangeable.
    s.needs_normals = [] {
        const c_layer* l = c_layer::cur();
        return l && l->need_normal;
    };
    s.model = [](INT32* axis, FLOAT32 size[3]) -> bool {
        const c_model* m = c_model::cur();
        if (m == nullptr)
            return false;
        *axis = m->axe_object;
        for (int k = 0; k < 3; ++k)
            size[k] = m->scaled[k];
        return true;
    };
    // False means that dst was not written. No plain copy of src is made in that case, so a caller
    // with separate buffers must go on with src or copy the points itself.
    s.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) -> bool {
        c_def_node* node = bending_node_on();
        if (node == nullptr || dst == nullptr || src == nullptr || count <= 0)
            return false;
        // A claimed node arrives here with ready cleared although it must bend this module. The
        // flag is raised just for the call and then put back, so that other readers of ready, such
        // as meca_deform_service.active, still see the claimed state.
        const bool was_ready = node->ready;
        node->ready = true;
        // Equal pointers mean bending in place, which has its own function with a single buffer.
        // Only exact equality is tested, so buffers that partly overlap take the two-buffer path.
        if (dst == src) {
            c_def_node::apply_dst(node, dst, count);
        } else {
            c_def_node::apply(node, dst, src, count);
        }
        node->ready = was_ready;
        return true;
    };
    s.deform_on = [] { return bending_node_on() != nullptr; };
    // A plain flag and not a counter: two suspensions followed by one release leave the deformer
    // on. It is shared by the whole file and does not reset itself on a change of layer, so a
    // module that suspends must also release.
    s.deform_suspend = [](bool suspended) { deform_suspended = suspended; };
    // Always yields a usable mode: without a render node, or with a value outside 0 to 9 such as
    // -1 or 12, the answer is 5. The draw context's primitive entry applies the same range but
    // reports false and leaves the fallback to its caller.
    s.primitive = []() -> UINT32 {
        const c_render* r = c_render::cur;
        return (r && r->primitive >= 0 && r->primitive <= 9) ? static_cast<UINT32>(r->primitive) : 5u;
    };
    s.color = [](FLOAT32 rgba[4]) -> bool {
        const c_color* c = c_color::cur();
        if (c == nullptr)
            return false;
        for (int k = 0; k < 4; ++k)
            rgba[k] = c->out_color[k];
        return true;
    };
    s.tex_implicit = [] {
        const c_map* map = c_map::cur();
        return map != nullptr && map->tex_implicit;
    };
    // The fourth argument is the wrap choice, fixed to false here. The draw context's tube_uv
    // makes the same call but lets its caller choose.
    s.uv_from_map = [](FLOAT32* uv, INT32 u, INT32 v) { tube_uv_from_map(uv, u, v, false, true, 1.f, 1.f); };
    // Draws on two places: the settings come from map_current() and the uv source from the current
    // map node. Settings without a node are accepted; the source is then null and the dataset -1,
    // while the other values are still filled in.
    s.map_state = [](bdd_map_state* out) -> bool {
        const map_settings* m = map_current();
        if (m == nullptr)
            return false;
        // The module named by the mapping's uv source rows gives the
        // coordinates when there is one (found by the mapping's update).
        c_map* node = c_map::cur();
        out->source = node ? node->uv_source() : nullptr;
        out->dataset = node ? node->uv_src_bdd_dataset_id : -1;
        out->flip_uv = m->tex_flip_uv;
        out->mirror_u = m->tex_mirror_u;
        out->mirror_v = m->tex_mirror_v;
        out->hexa = m->tex_hexa;
        // The order is part of the contract with the modules: u start, u end, v start, v end.
        const FLOAT32 corners[4] = {m->u_start, m->u_end, m->v_start, m->v_end};
        for (int k = 0; k < 4; ++k)
            out->corners[k] = corners[k];
        const FLOAT32 f = m->tex_offset_factor;
        // Only the three offsets are scaled by the factor; du and dv pass through as they are.
        // With a factor of 0.5 and tex_offset_2 at 0.2, the first value is 0.1. Readers rely on
        // the positions, offsets at 0 to 2 and du, dv at 3 and 4.
        const FLOAT32 hexa[5] = {m->tex_offset_2 * f, m->tex_offset_4 * f, m->tex_offset_6 * f, m->tex_hexa_du,
                                 m->tex_hexa_dv};
        for (int k = 0; k < 5; ++k)
            out->hexa_values[k] = hexa[k];
        return true;
    };
    // The application's and the model's resolutions multiply, and a missing one counts as 1. A
    // global 0.5 with a model at 2 gives 1; without a model the result is 0.5.
    s.resolution = []() -> FLOAT32 {
        const c_model* m = c_model::cur();
        const FLOAT32 global = c_app::cur ? c_app::cur->global_resolution : 1.f;
        return global * (m ? m->resolution : 1.f);
    };
    s.global_size = []() -> FLOAT32 { return c_app::cur ? c_app::cur->global_size_factor : 1.f; };
    s.tex_extent = [](FLOAT32* u, FLOAT32* v) -> bool {
        const c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        // With centred coordinates the extent is measured from the middle, hence half the size. A
        // factor of 2 and a size of 3 give 6, or 3 when centred.
        const FLOAT32 half = m->tex_coor_centered ? 0.5f : 1.f;
        *u = m->tex_factor * m->tex_size[0] * half;
        *v = m->tex_factor * m->tex_size[1] * half;
        return true;
    };
    // Hands over this table's own deform entry, so the cloud's points go through the same node
    // choice and the same suspension as the module's other points.
    s.draw_dust = [](INT32 n) { draw_random_point_cloud(n, bdd_layer_service.deform); };
    s.random_colors_begin = [] { get_random_color_fn(); };
    s.random_colors_end = &end_random_color;
    s.eye = [](FLOAT32 out[3]) -> bool {
        const c_quorvelcam* cam = c_quorvelcam::cur;
        if (cam == nullptr)
            return false;
        for (int k = 0; k < 3; ++k)
            out[k] = cam->block.position[k];
        return true;
    };
    // Converts p in place. On false p still holds camera coordinates, so the result has to be
    // tested before p is used as a world position.
    s.cam_to_world = [](FLOAT32 p[3]) -> bool {
        const c_quorvelcam* cam = c_quorvelcam::cur;
        if (cam == nullptr)
            return false;
        cam->cam_to_world(p);
        return true;
    };
    // The dot product of this row with (x, y, z, 1) is the point's z in camera space, which lets a
    // caller compute depths without the whole matrix.
    s.view_depth_row = [](FLOAT32 out[4]) -> bool {
        const c_quorvelcam* cam = c_quorvelcam::cur;
        if (cam == nullptr)
            return false;
        // Column-major: the third row is elements 2, 6, 10 and 14.
        for (int k = 0; k < 4; ++k)
            out[k] = cam->block.view[2 + 4 * k];
        return true;
    };
    s.layer_from_identity = [] {
        const c_layer* l = c_layer::cur();
        return l && l->camera_linked;
    };
    s.line_color = [](FLOAT32 rgba[4]) -> bool {
        const c_render* r = c_render::cur;
        if (r == nullptr)
            return false;
        rgba[0] = r->top_red, rgba[1] = r->top_green, rgba[2] = r->top_blue, rgba[3] = r->top_alpha;
        return true;
    };
    s.gouraud = [] { return c_render::cur && c_render::cur->gouraud; };
    s.lighting_on = [] { return c_render::cur && c_render::cur->lighting_on; };
    s.apply_tex_params_2d = [] {
        if (c_map* m = c_map::cur())
            m->apply_tex_params_2d();
    };
    // Without a camera there is nothing to cull against, so the sphere counts as visible and the
    // caller draws it.
    s.sphere_visible = [](const FLOAT32 centre[3], FLOAT32 radius) -> bool {
        const c_quorvelcam* cam = c_quorvelcam::cur;
        return cam == nullptr || cam->is_sphere_visible(centre, radius);
    };
    // Answers only when the coordinates follow from the object's position by axis, scale and
    // offset. Coordinates taken from a module or from a camera do not fit that form, so those
    // cases report false and leave the outputs alone.
    s.map_planes = [](INT32* axis, FLOAT32 scale[2], FLOAT32 offset[2]) -> bool {
        const c_map* m = c_map::cur();
        if (m == nullptr || m->uv_src_bdd_use || m->camera_use != 0)
            return false;
        *axis = m->tex_axe;
        for (int k = 0; k < 2; ++k) {
            // Unlike tex_extent, this takes the full size whether or not the coordinates are
            // centred: a size of 4 with a factor of 0.25 gives 1.
            scale[k] = m->tex_size[k] * m->tex_factor;
            offset[k] = m->tex_ori[k];
        }
        return true;
    };
    // Changes rgba in place. False covers both no modifier and an inactive one, and the colour
    // then stays as the caller passed it.
    s.color_modify = [](FLOAT32 rgba[4]) -> bool {
        const c_color_mod* m = c_color_mod::instance;
        if (m == nullptr || !m->active)
            return false;
        m->apply(rgba);
        return true;
    };
    s.snap_filename = [](o_str* out) { return build_snap_filename(*out); };
    s.line_style = [](FLOAT32* width, bool* smooth) -> bool {
        const c_render* r = c_render::cur;
        if (r == nullptr)
            return false;
        *width = r->line_size;
        *smooth = r->line_smooth;
        return true;
    };
}

// Gives the modules the multiple node as an opaque pointer: they take it from node and pass it
// back to the other entries. The entries that step through the copies only update counters and
// draw nothing, so a module must call them in step with what it draws.
void plug_multiple_services()
{
    bdd_multiple_services& m = bdd_multiple_service;
    m.node = []() -> void* { return c_multiple::cur(); };
    m.render = [](void* node) { return as_multiple(node)->render; };
    // Only reads whether the node is prepared. The work itself is done by prepare_node, further
    // down.
    m.prepare = [](void* node) { return as_multiple(node)->prepared; };
    // The total nb is stored as given and not worked out from nb_u, nb_v and nb_w, so the caller
    // has to keep the four values consistent.
    m.set_grid = [](void* node, const bdd_multiple_grid& g) {
        c_multiple* n = as_multiple(node);
        n->nb_u = g.nb_u;
        n->nb_v = g.nb_v;
        n->nb_w = g.nb_w;
        n->nb = g.nb;
    };
    m.sizes = [](void* node, FLOAT32* sizes, INT32* axis) {
        const c_multiple* n = as_multiple(node);
        for (int k = 0; k < 3; ++k)
            sizes[k] = n->scaled[k];
        *axis = n->axe;
    };
    m.prepare_node = [](void* node) { as_multiple(node)->prepare(); };
    m.orients = [](void* node) { return as_multiple(node)->alignment != 0; };
    m.alignment = [](void* node) { return as_multiple(node)->alignment; };
    // index runs over all the copies, while index_v advances only when the step goes along v.
    // After three steps along v from zero, both are 3.
    m.next = [](void* node, bool along_v) {
        c_multiple* n = as_multiple(node);
        ++n->index;
        if (along_v)
            ++n->index_v;
    };
    // Leaves index alone, because next has already counted the copies of the finished row. After a
    // first row of three, index stays 3, index_u becomes 1 and index_v returns to 0.
    m.next_row = [](void* node) {
        c_multiple* n = as_multiple(node);
        ++n->index_u;
        n->index_v = 0;
    };
    // number cycles through first to last, both included: with first 2 and last 4 it runs 2, 3, 4,
    // 2. index does not wrap and goes on counting.
    m.next_point = [](void* node) {
        c_multiple* n = as_multiple(node);
        n->number = n->number >= n->last ? n->first : n->number + 1;
        ++n->index;
        ++n->index_u;
    };
    // For polylines the roles are the reverse of a grid's rows: index_v counts the lines and
    // index_u the points along one, so it is index_u that restarts here.
    m.next_polyline = [](void* node) {
        c_multiple* n = as_multiple(node);
        ++n->index_v;
        n->index_u = 0;
    };
    m.set_index_w = [](void* node, INT32 w) { as_multiple(node)->index_w = w; };
    // Jumps straight to the start of a row without stepping through the earlier ones. Row 2 with a
    // row length of 5 gives index 10, the value next would have reached after two full rows.
    m.set_row = [](void* node, INT32 row, INT32 row_length) {
        c_multiple* n = as_multiple(node);
        n->index_u = row;
        n->index_v = 0;
        n->index = row * row_length;
    };
    m.draw_allow = [] { return multiple_draw_allow; };
    m.list_drawable = [] { return c_multiple::is_list_drawable(); };
    // The current material table's applied faces: kept around a list
    // compilation, forgotten after random colours so the next use applies.
    m.material_selection = [](INT32* front, INT32* back) {
        // Without a table both faces read -1. material_select ignores its values when there is no
        // table, so a pair read here can be handed back either way.
        const c_materials* table = c_materials::cur;
        *front = table ? table->applied_front : -1;
        *back = table ? table->applied_back : -1;
    };
    m.material_select = [](INT32 front, INT32 back) {
        if (c_materials* table = c_materials::cur) {
            table->applied_front = front;
            table->applied_back = back;
        }
    };
}

// Lets the layer code drive transformations without knowing their class. Null and objects of
// another class are ignored by update and apply, and count as not in effect.
void plug_transfo()
{
    layer_service.transfo_update = [](c_obj_ui* t) {
        if (c_transfo* x = dynamic_cast<c_transfo*>(t))
            x->update();
    };
    layer_service.transfo_in_effect = [](c_obj_ui* t) {
        const c_transfo* x = dynamic_cast<c_transfo*>(t);
        return x && x->to_apply;
    };
    layer_service.transfo_apply = [](c_obj_ui* t) {
        if (c_transfo* x = dynamic_cast<c_transfo*>(t))
            x->apply();
    };
    transfo_service.forget = [](c_obj_ui* t) {
        // One object may be held by more than one of these links, so the loop does not stop at the
        // first match. A link left behind would still name the forgotten transformation as
        // current.
        for (c_obj_link<c_obj_ui>* p : {&layer_service.trs_cur_1, &layer_service.trs_cur_2, &layer_service.three_cur})
            if (p->get() == t)
                *p = nullptr;
    };
    transfo_service.layer_camera_linked = [] {
        const c_layer* l = c_layer::cur();
        return l && l->camera_linked;
    };
}

// What the drawing functions read of the layer being drawn and of its
// rendering and mapping nodes.
void plug_draw_context()
{
    // A second table, for the drawing functions. wants_normals reads the same flag as the modules'
    // entry of that name, and a change to one must be made to the other or modules and drawing
    // functions will disagree.
    draw_context_services& d = draw_context;
    d.wants_normals = [] {
        const c_layer* l = c_layer::cur();
        return l && l->need_normal_light;
    };
    d.has_tex_unit = [] {
        const c_layer* l = c_layer::cur();
        return l && l->multitexcoord != 0;
    };
    d.primitive = [](UINT32* mode) {
        const c_render* r = c_render::cur;
        if (r == nullptr || r->primitive < 0 || r->primitive > 9)
            return false;
        *mode = static_cast<UINT32>(r->primitive);
        return true;
    };
    // Needs a current map node, unlike map_state, which is content with the current settings.
    // tex_implicit is the node's own field; the other values come from its settings.
    d.map = [](draw_map* out) {
        const c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        out->tex_implicit = m->tex_implicit;
        out->flip = m->settings.tex_flip_uv;
        out->u_start = m->settings.u_start;
        out->u_end = m->settings.u_end;
        out->v_start = m->settings.v_start;
        out->v_end = m->settings.v_end;
        out->poly_s = m->settings.poly_s;
        out->poly_c0 = m->settings.poly_c0;
        out->poly_c1 = m->settings.poly_c1;
        return true;
    };
    d.tube_uv = [](FLOAT32* out, INT32 rows, INT32 points, bool wrap) {
        tube_uv_from_map(out, rows, points, wrap, true, 1.f, 1.f);
    };
}

// The mouse over the render view, normalised (y upwards); with four views
// the origin is the view's centre and the extent its halves.
bool fluid_mouse_in_view(FLOAT32* u, FLOAT32* v)
{
    const c_viewport* view = viewport_render;
    if (view == nullptr || viewport_window == nullptr)
        return false;
    FLOAT32 x0 = static_cast<FLOAT32>(view->x), y0 = static_cast<FLOAT32>(view->y);
    FLOAT32 w = static_cast<FLOAT32>(view->size_x), h = static_cast<FLOAT32>(view->size_y);
    // Moves the origin to the centre and makes the extent a half, so the results run from about -1
    // to 1 instead of 0 to 1. The new origin is cut to a whole pixel: a view at 0 that is 801 wide
    // gives w = 400.5 and x0 = 400.
    if (c_app::cur != nullptr && c_app::cur->view_type == VIEW_TYPE_FOUR) {
        w *= 0.5f;
        h *= 0.5f;
        x0 = static_cast<FLOAT32>(static_cast<INT32>(x0 + w));
        y0 = static_cast<FLOAT32>(static_cast<INT32>(y0 + h));
    }
    // The subtraction turns the mouse's downward y into one counted from the bottom, like the
    // view's own y. With a window height of 600, a view at y 100 that is 400 high and the mouse at
    // 300, v is (600 - 100 - 300) / 400 = 0.5.
    const FLOAT32 window_h = static_cast<FLOAT32>(viewport_window->size_y);
    *u = w > 0 ? (static_cast<FLOAT32>(mouse_x) - x0) / w : 0;
    *v = h > 0 ? (window_h - y0 - static_cast<FLOAT32>(mouse_y)) / h : 0;
    // True says only that a view exists. Nothing is clamped, so a mouse outside the view gives
    // values beyond the normal range, and a view without width or height gives 0 on that axis.
    return true;
}

// The boid sets' birth placer, dots module and deformer nodes, which sit
// above their folder.
void plug_boid_services()
{
    boid_point_services& p = boid_point_service;
    // The caller owns the placer and must give it back through placer_free, which knows the real
    // type; deleting the void pointer directly would not run the destructor.
    p.placer_make = []() -> void* { return new c_placer(); };
    p.placer_free = [](void* placer) { delete static_cast<c_placer*>(placer); };
    // Copies the rows field by field, so a field added to c_boid_placer_rows has no effect until
    // it is copied here too.
    p.placer_update = [](void* placer, const c_boid_placer_rows& rows) {
        c_placer& x = *static_cast<c_placer*>(placer);
        x.type = rows.type;
        x.sphere = rows.sphere;
        x.bind = rows.bind;
        x.min = rows.min;
        x.max = rows.max;
        x.use_min_max = rows.use_min_max;
        x.outside = rows.outside;
        x.try_max = rows.try_max;
        x.try_always = rows.try_always;
        x.offset_u = rows.offset_u;
        x.offset_v = rows.offset_v;
        x.offset_axe = rows.offset_axe;
        x.scale_u = rows.scale_u;
        x.scale_v = rows.scale_v;
        x.scale_axe = rows.scale_axe;
        x.scale_factor = rows.scale_factor;
        x.uv_clamped = rows.uv_clamped;
        x.harmonique_nb = rows.harmonique_nb;
        x.phase_speed = rows.phase_speed;
        x.lua_fn = rows.lua_fn;
        // Runs last so that the placer works from the complete new set of values and not from a
        // mix of old and new ones.
        x.update();
    };
    p.placer_place = [](void* placer, INT32 number, FLOAT32 out[4]) {
        return static_cast<c_placer*>(placer)->place_one(number, out);
    };
    // The dot entries cast this pointer back without a check, so only a non-null pointer obtained
    // here may be passed to them.
    p.dots = []() -> void* { return c_bdd_point::current; };
    p.dot_new = [](void* dots, INT32 id) { static_cast<c_bdd_point*>(dots)->new_dot(id); };
    p.dot_set = [](void* dots, INT32 id, const FLOAT32* pos, FLOAT32 value) {
        static_cast<c_bdd_point*>(dots)->set_dot(id, pos, value);
    };
    p.dot_delete = [](void* dots, INT32 id) { static_cast<c_bdd_point*>(dots)->delete_dot(id); };
    meca_deform_services& d = meca_deform_service;
    d.current = []() -> void* { return c_def_node::cur; };
    d.previous = []() -> void* { return c_def_node::prev; };
    // Reads ready alone, so a node claimed by a layer shows as inactive here while that layer is
    // updated and drawn, even though bdd_layer_service.deform would bend by it.
    d.active = [](void* node) { return static_cast<c_def_node*>(node)->ready; };
    d.apply_dst = [](void* node, FLOAT32* points, INT32 count) {
        c_def_node::apply_dst(static_cast<c_def_node*>(node), points, count);
    };
    d.get_field = [](void* node, FLOAT32* field, const FLOAT32* points, INT32 count) {
        c_def_node::get_field(static_cast<c_def_node*>(node), field, points, count);
    };
}

// The global transform of a static mesh module's current mesh node (16
// floats, four columns), for the field generator whose source it is; false
// when the source is no static mesh module, has no file loaded or no such
// mesh or node.
bool mesh_node_transform(c_obj_ui* source, FLOAT32 m[16])
{
    const auto* mesh = dynamic_cast<const c_bdd_mesh_static*>(source);
    if (mesh == nullptr || !mesh->fbx_loaded || !mesh->scene.loaded)
        return false;
    // The index comes from the module's report and not from the scene, so it is checked against
    // the loaded meshes before it is used to look up a node.
    const INT32 index = mesh->report.mesh_index;
    if (index < 0 || static_cast<size_t>(index) >= mesh->scene.meshes.size())
        return false;
    const FLOAT32* global = mesh->scene.get_node_matrix(qvk::fbx_find_node_of_mesh(mesh->scene.data, index));
    if (global == nullptr)
        return false;
    // Copied only after every test has passed, so m keeps its previous content whenever the
    // function returns false.
    std::memcpy(m, global, 16 * sizeof(FLOAT32));
    return true;
}

}  // namespace

// The returned factories are dropped on purpose: the calls are made so that the classes are
// registered. A new module base class needs its call here, and a new service table its plug
// function.
void bdd_plug()
{
    clear_screen_tree_plug();
    c_bdd::get_factory();
    c_bdd_multiple::get_factory();
    c_bdd_uv::get_factory();
    c_bdd_uvw::get_factory();
    c_bdd_gene::get_factory();
    geometry_module_factories(nullptr);
    c_fn_3d::get_factory();
    c_quandrel::get_factory();
    object_module_factories(nullptr);
    curve_module_factories(nullptr);
    c_bdd_tree::get_factory();
    gl_module_factories(nullptr);
    hardware_module_factories(nullptr);
    image_module_factories(nullptr);
    c_bdd_img_gradient::get_factory();
    multitouch_module_factories(nullptr);
    point_module_factories(nullptr);
    simulation_module_factories(nullptr);
    sound_module_factories(nullptr);
    c_transfo_trs::get_factory();
    c_transfo_three::get_factory();
    plug_layer_services();
    plug_multiple_services();
    multiple_draw_plug();
    plug_transfo();
    plug_draw_context();
    deform_field_plug();
    def_node_plug();
    mocap_kinect_plug();
    deformer_factories();
    plug_boid_services();
    boid_deform_plug();
    mocap_group_plug();
    // The field generator's grid follows its static mesh source's node.
    c_bdd_field_gene::source_transform = &mesh_node_transform;
    // The sound visualisation module reads the first data grid's numbers.
    bdd_sound_source.grid_number = [](INT32 row, INT32 column, double* out) {
        // The source is asked by row then column, but the grid takes the column first: row 2,
        // column 5 becomes is_numeric(5, 2). Cells that hold no number report false and leave out
        // untouched.
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(0);
        if (grid == nullptr || !grid->is_numeric(column, row))
            return false;
        *out = grid->get_number(column, row);
        return true;
    };
    c_bdd_fluid::mouse_in_view = &fluid_mouse_in_view;
    // Goes through set_bdd_index and does not write the layer's index field directly. An object
    // that is not a layer is ignored.
    c_menu::layer_set_class_index = [](c_obj_ui* obj, INT32 index) {
        if (c_layer* l = as_layer(obj))
            l->set_bdd_index(index);
    };
    // The menu takes its layer from ui(), whereas the drawing services above take theirs from
    // cur().
    c_menu::layer_current = []() -> c_obj_ui* { return c_layer::ui(); };
}
