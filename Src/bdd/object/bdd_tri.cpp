// The 3D object module (bdd_tri.h): its factory, built first, then its
// channel table, then its parameter table; the binding of the rows to the
// members (the legend rows to a sub-object's record); construction and
// destruction; the per-frame update and the transform; the sub-object
// accessors.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tri.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/tri_draw.h"
#include "gol/core/gol_settings.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tri::get_factory();

// The channel table, built right after the factory: entry i names the 3D
// object that serves channel i + 1, null when none does.
c_bdd_tri* channels[c_bdd_tri::CHANNEL_NB] = {};

// The position of a label is the value stored in the row, so the three labels match the 0 to 2
// range of tex_change. The null entry ends the list, and clipping_type_labels follows the same
// pattern.
const char* const tex_change_labels[] = {"No", "FROM_MTL", "FROM_TEX_ANIM", nullptr};
const char* const clipping_type_labels[] = {"BY OBJECT", "BY CLUSTER ONLY", "BY CLUSTER THEN BY OBJECT", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TRI_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&transform_point, Bool, "transform_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Geo...", 15, 0, 0, 0, nullptr, KEPT) \
    ROW(&model_load_trig, Bool, "model_load_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_x, Fp32, "scale_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_y, Fp32, "scale_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_z, Fp32, "scale_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_to_unit_trig, Bool, "scale_to_unit_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_by_object, Bool, "scale_by_object", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_object, Fp32, "scale_object", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_x, Fp32, "translation_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_y, Fp32, "translation_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_z, Fp32, "translation_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_trig, Bool, "center_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&flip_x_at_read, Bool, "flip_x_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(&flip_yz_at_read, Bool, "flip_yz_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(&unit_center_at_read, Bool, "unit_center_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Draw...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&vbo_use, Bool, "vbo_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&vbo_stream, Bool, "vbo_stream", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_contour, Bool, "draw_contour", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_contour_color_red, Fp32, "draw_contour_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_green, Fp32, "draw_contour_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_blue, Fp32, "draw_contour_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_alpha, Fp32, "draw_contour_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_file_normal, Bool, "draw_file_normal", 1, 0, 0, 1, nullptr, 0) \
    ROW(&force_normal, Bool, "force_normal", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_uv, Bool, "draw_uv", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_poly, Bool, "draw_poly", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tex_change, Symbolic, "tex_change", 1, 0, 0, 2, tex_change_labels, 0) \
    ROW(&draw_mtl_offset, Int32, "draw_mtl_offset", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&tex_object_rotation, Bool, "tex_object_rotation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tex_object_stick_bbox, Bool, "tex_object_stick_bbox", 1, 0, 0, 1, nullptr, 0) \
    ROW(&skip, Int32, "skip", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Morph...", 1, 0, 0, 0, nullptr, KEPT) \
    ROW(&morph_pre_process, Bool, "morph_pre_process", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Info...", 18, 0, 0, 0, nullptr, KEPT) \
    ROW(&channel_id, Int32, "channel_id", 2, 1, 1, 128, nullptr, 0) \
    ROW(&model_filename, File_name, "model_filename", 29, 0, 0, 0, nullptr, 0) \
    ROW(&model_object_nb, Int32, "model_object_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_point_nb, Int32, "model_point_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_normal_nb, Int32, "model_normal_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_uv_nb, Int32, "model_uv_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_triangle_nb, Int32, "model_triangle_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_poly_nb, Int32, "model_poly_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_x, Fp32, "bounding_box_center_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_y, Fp32, "bounding_box_center_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_z, Fp32, "bounding_box_center_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_x, Fp32, "bounding_box_min_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_y, Fp32, "bounding_box_min_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_z, Fp32, "bounding_box_min_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_x, Fp32, "bounding_box_max_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_y, Fp32, "bounding_box_max_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_z, Fp32, "bounding_box_max_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&prim_drawn, Int32, "prim_drawn", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "SVG...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&ignore_hidden_layer, Bool, "ignore_hidden_layer", 0, 1, 0, 1, nullptr, 0) \
    ROW(&export_layer_name, Bool, "export_layer_name", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tessellate_mesh, Bool, "tessellate_mesh", 0, 1, 0, 1, nullptr, 0) \
    ROW(&tessellate_tri_size, Int32, "tessellate_tri_size", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Clipping...", 22, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_by_object, Bool, "draw_by_object", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_by_id, Bool, "draw_by_id", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_by_name, Bool, "draw_by_name", 1, 0, 0, 1, nullptr, 0) \
    ROW(&name_selector, Reference, "name_selector", 0, 0, 0, 0, nullptr, 0) \
    ROW(&object_start, Int32, "object_start", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&object_stop, Int32, "object_stop", 0, I_MAX, 0, I_MAX, nullptr, 0) \
    ROW(&object_offset_id, Int32, "object_offset_id", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&random_color_by_id, Bool, "random_color_by_id", 1, 0, 0, 1, nullptr, 0) \
    ROW(&object_legend, Int32, "object_legend", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&object_legend_offset_x, Fp32, "object_legend_offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_offset_y, Fp32, "object_legend_offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_offset_z, Fp32, "object_legend_offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_scale, Fp32, "object_legend_scale", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clipping, Bool, "clipping", 0, 1, 0, 1, nullptr, 0) \
    ROW(&clipping_type, Symbolic, "clipping_type", 1, 0, 0, 2, clipping_type_labels, 0) \
    ROW(&cluster_nb_x, Int32, "cluster_nb_x", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_y, Int32, "cluster_nb_y", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_z, Int32, "cluster_nb_z", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_out, Int32, "cluster_nb_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&cluster_debug, Int32, "cluster_debug", 1, -1, I_MIN, I_MAX, nullptr, 0) \
    ROW(&clip_dist, Fp32, "clip_dist", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&clip_dist_alpha, Fp32, "clip_dist_alpha", 1, 0, -1, F_MAX, nullptr, 0)

// Only the descriptive columns of TRI_ROWS can be used here, because the member names in its
// storage column mean nothing outside the class. param_attach expands the same list again for the
// addresses, so one row edit changes both tables together.
const c_param_def params[] = {TRI_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tri::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tri::get_factory()
{
    // The parent's factory is an argument of this constructor, so it exists before this one is
    // built, whichever module asks first.
    static c_factory<c_bdd_tri> factory("bdd_tri", c_bdd_multiple::get_factory(), "3D Object", "tri",
                                     "sub_menu=\"Geometry\"; sel0=\"Object\";");
    return &factory;
}

c_bdd_tri::c_bdd_tri(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    draw_before_on = true;
    // The parameters are set up before force_transform, which reads the scale and translation
    // fields to derive applied values that differ from them.
    param_init_with(params, PARAM_NB);
    force_transform();
}

// A destroyed object leaves no entry behind, whatever channel it had.
c_bdd_tri::~c_bdd_tri()
{
    // The whole table is scanned because channel_enter fills a slot without emptying the one used
    // before. An object that moved from channel 3 to channel 7 can stand in entries 2 and 6 at
    // once, and channel_id names just the latter.
    for (c_bdd_tri*& entry : channels)
        if (entry == this)
            entry = nullptr;
    // Another object may have become current since, so the pointer is cleared only when it still
    // names this one.
    if (tri_current == this)
        tri_current = nullptr;
    free_mesh();
    delete_buffers();
}

c_bdd_tri* c_bdd_tri::tri_current = nullptr;

c_bdd_tri* c_bdd_tri::channel_find(INT32 channel)
{
    // Channels count from 1 and entries from 0: channel 1 reads entry 0 and channel 128 entry 127.
    // The range test comes first, so channel 0 never indexes entry -1.
    return (channel >= 1 && channel <= CHANNEL_NB) ? channels[channel - 1] : nullptr;
}

void c_bdd_tri::channel_enter()
{
    // The last object to enter a channel takes it over. A channel_id outside the range leaves the
    // table as it is.
    if (channel_id >= 1 && channel_id <= CHANNEL_NB)
        channels[channel_id - 1] = this;
}

namespace {
// Rows bound to the legend of one record (offset x, y, z, scale).
constexpr INT32 LEGEND_ROW = 73;
}  // namespace

void c_bdd_tri::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Expanded inside the class, the same row list now yields member addresses, in the order of
    // params, so values[i] belongs to row i. Group rows give null, as they store nothing.
    void* const values[] = {TRI_ROWS(BDD_ROW_VALUE)};
    // This binds the legend rows to the module's own fields first. The loop below then redirects
    // those four rows when a record can be selected, so the order of the two steps matters.
    bdd_rows::bind(this, values, PARAM_NB);
    // The legend rows show the record that object_legend names, found in
    // the records at each use; without one they keep the module's own
    // fields.
    const intptr_t selection = object_legend > 0 ? object_legend : 0;
    // LEGEND_ROW depends on the table order: rows 73 to 76 are the three offsets and the scale,
    // and the nine clipping rows after them end at 85, the last of 86. Adding, removing or moving
    // a row ahead of them requires changing that constant. The key packs record and field:
    // selection 3 with k = 2 gives 14.
    if (select_record(object_legend) != nullptr)
        for (INT32 k = 0; k < 4; ++k)
            _params.get_param(LEGEND_ROW + k)->bind_site(this, &legend_site, selection * 4 + k);
}

const param_site_kind c_bdd_tri::legend_site = {"bdd_tri legend", &c_bdd_tri::legend_storage};

void* c_bdd_tri::legend_storage(c_obj_ui* holder, intptr_t key)
{
    // Undoes the packing of param_attach: key 14 gives record 14 / 4 = 3 and field 14 % 4 = 2, the
    // z offset. The record is looked up again on each call instead of being kept as a pointer,
    // since a load replaces the records.
    tri_object* r = key >= 0 ? static_cast<c_bdd_tri*>(holder)->select_record(static_cast<INT32>(key / 4)) : nullptr;
    if (r == nullptr)
        return nullptr;
    const INT32 k = static_cast<INT32>(key % 4);
    return k < 3 ? static_cast<void*>(&r->legend_offset[k]) : static_cast<void*>(&r->legend_scale);
}

void c_bdd_tri::force_transform()
{
    // Adding one makes the stored values differ from the present ones, so the comparison in
    // apply_transform finds a change and runs the transform. A scale of 1 is stored as 2 and a
    // translation of 0 as 1, the same values the members start with in the header.
    applied_scale[0] = scale_x + 1;
    applied_scale[1] = scale_y + 1;
    applied_scale[2] = scale_z + 1;
    applied_scale[3] = scale_factor + 1;
    applied_translation[0] = translation_x + 1;
    applied_translation[1] = translation_y + 1;
    applied_translation[2] = translation_z + 1;
}

// ------------------------------------------------------------ operations

INT32 c_bdd_tri::load_do_after(C_PCHAR)
{
    // A mesh already in memory is kept. Without one, the file is not read here: the flag leaves
    // that to the next update or load_data.
    if (_corner_point.empty())
        load_pending = true;
    return 0;
}

INT32 c_bdd_tri::save_do_after(C_PCHAR)
{
    save_obj_info();
    return 0;
}

INT32 c_bdd_tri::load_data_from_filename(C_PCHAR fname)
{
    C_PCHAR dot = fname ? std::strrchr(fname, '.') : nullptr;
    // The extension is compared without regard to case, so "A.TRI" counts as a parameter file. In
    // "dir.tri/mesh" the last dot belongs to a directory, the slash after it rules it out, and the
    // name is taken as a model. A null name or one without a dot is also passed on as a model.
    const bool tri_file = dot && std::strchr(dot, '/') == nullptr && strcasecmp(dot + 1, "tri") == 0;
    return load_data_from_filename(fname, tri_file ? DATA_KIND_TRI : DATA_KIND_OBJ);
}

INT32 c_bdd_tri::load_data_from_filename(C_PCHAR fname, INT32 kind)
{
    if (kind == DATA_KIND_OBJ)
        return load_data_from_file(fname);
    if (kind == DATA_KIND_TRI) {
        // The checks run before the parameter file is opened, and a refusal returns -1 without
        // touching the object.
        if (!check_before_file_op(this, fname))
            return -1;
        return load_from_filename(fname);
    }
    return ERR_TYPE_UNUSED;
}

INT32 c_bdd_tri::load_data(C_PCHAR)
{
    // The argument is ignored: the name read is model_filename, and a call with no load pending
    // does nothing and reports success.
    if (!load_pending)
        return 0;
    return load_data_from_file(model_filename.c_str());
}

INT32 c_bdd_tri::get_point_nb()
{
    return _read_sets[0].has_points() ? _read_sets[0].point_nb : 0;
}

FLOAT32* c_bdd_tri::get_points()
{
    tri_arrays& s = _read_sets[0];
    // These are the points as read, not cur(), so the scale and translation rows have no effect on
    // what a caller gets. The pointer goes into the vector's own storage and must not be kept
    // across a load.
    return s.has_points() ? s.points.data() : nullptr;
}

FLOAT32* c_bdd_tri::get_point_pt(INT32 index)
{
    tri_arrays& s = _read_sets[0];
    if (index < 0 || index >= s.point_nb || s.points.empty())
        return nullptr;
    // The index is widened before the multiplication, so three times a large index can't overflow
    // a 32-bit integer.
    return s.points.data() + 3 * static_cast<size_t>(index);
}

// ------------------------------------------------------------ update

void c_bdd_tri::record_current()
{
    tri_current = this;
}

void c_bdd_tri::update()
{
    prim_drawn = 0;
    // The trigger is turned into load_pending and reset at once, so setting it asks for one load,
    // not one in each update.
    if (model_load_trig) {
        load_pending = true;
        model_load_trig = false;
    }
    // The flips are applied while the file is read, so changing one means reading the model again.
    // Recording the new value first makes each change ask for a single reload.
    if (flip_yz_at_read != read_flip_yz) {
        read_flip_yz = flip_yz_at_read;
        load_pending = true;
    }
    if (flip_x_at_read != read_flip_x) {
        read_flip_x = flip_x_at_read;
        load_pending = true;
    }
    if (vbo_use) {
        // The row alone is not enough: the global setting must allow buffer objects too. They are
        // created when neither a vertex array nor a position buffer exists yet, and switching the
        // row off stops their use without deleting them.
        vbo_in_use = GOL::VBO_allow;
        if (vbo_in_use && vao == 0 && vbo_pos == 0)
            create_buffers();
    } else {
        vbo_in_use = false;
    }
    if (load_pending)
        load_data_from_file(model_filename.c_str());
    // Everything below relies on a mesh, so an object without one neither enters the channel table
    // nor becomes tri_current here.
    if (!loaded)
        return;
    channel_enter();
    // Both triggers rewrite the translation or scale rows from the current points, so they have to
    // run before apply_transform, which then notices the new values in this same update.
    if (center_trig)
        center_now();
    if (scale_to_unit_trig)
        scale_to_unit();
    apply_transform();
    // Culling needs the module's own switch and the global one; either of them off disables the
    // frustum test.
    no_frustum_test = !(clipping && GOL::clipping_allow);
    // The rebuild comes after the transform, which can itself request it, so a changed scale or
    // translation reaches the drawing arrays in the same update.
    if (rebuild_pending) {
        try {
            build_draw_arrays();
        } catch (const std::bad_alloc&) {
            // Drawn empty until the next load or transform.
            ::print_error("%s() can't allocate the draw arrays of %d triangles", "c_bdd_tri::update", model_triangle_nb);
            for (tri_arrays& d : _draw_sets)
                d.free();
            // Swapping with an empty vector gives the memory back, whereas clear() would keep the
            // capacity. That matters here because memory has just run out.
            std::vector<UINT16>().swap(_tri_index16);
            std::vector<UINT32>().swap(_tri_index32);
            // Without this reset every update would try the same failing allocation and print the
            // message again.
            rebuild_pending = false;
        }
    }

    // From here the drawing view is set: plain pointers into set 0 and the index arrays. They are
    // taken again in each update because a load or rebuild can move or free the vectors behind
    // them.
    tri_arrays& d = _draw_sets[0];
    _draw_vertex_nb = d.point_nb;
    _draw_pos = d.cur();
    _draw_uv = d.uvs.empty() ? nullptr : d.uvs.data();
    _draw_normal = d.normals.empty() ? nullptr : d.normals.data();
    _p_tri_to_draw = _index_16 ? static_cast<const void*>(_tri_index16.data())
                               : static_cast<const void*>(_tri_index32.data());
    // data() of an empty vector need not be null, so the pointer is cleared explicitly when there
    // are no indices in either width.
    if (_tri_index16.empty() && _tri_index32.empty())
        _p_tri_to_draw = nullptr;
    const bool lit = wants_normals();
    // Normals are used when lighting wants them, force_normal is off and the mesh has some. With
    // force_normal on, missing normals are not reported either.
    normals_in_use = lit && !force_normal && _draw_normal != nullptr;
    if (lit && !force_normal && _draw_normal == nullptr)
        print_error("no normal to draw");
    // The deformed copy is made only while the layer's deformer node acts.
    const bool deformer_on =
        bdd_layer_service.deform && bdd_layer_service.deform_on && bdd_layer_service.deform_on();
    // The order of the tests matters: ensure_extra has to provide the array before deform writes
    // into it. If any step fails, _draw_pos keeps the undeformed points chosen above.
    if (deformer_on && d.has_points() && d.ensure_extra() == 0 &&
        bdd_layer_service.deform(d.extra.data(), d.cur(), d.point_nb))
        _draw_pos = d.extra.data();
    tri_current = this;
    clusters_update();
    // The service entry is tested before it is called, so without it the colours by id stay off.
    color_by_id = random_color_by_id && bdd_layer_service.random_colors && bdd_layer_service.random_colors();
}

void c_bdd_tri::apply_transform()
{
    const FLOAT32 now_scale[4] = {scale_x, scale_y, scale_z, scale_factor};
    const FLOAT32 now_translation[3] = {translation_x, translation_y, translation_z};
    // The comparison is on bytes, not values, so a NaN in a row equals its stored copy and doesn't
    // start a new transform in every update.
    if (std::memcmp(now_scale, applied_scale, sizeof(now_scale)) != 0 ||
        std::memcmp(now_translation, applied_translation, sizeof(now_translation)) != 0) {
        std::memcpy(applied_scale, now_scale, sizeof(now_scale));
        std::memcpy(applied_translation, now_translation, sizeof(now_translation));
        transform_pending = true;
        rebuild_pending = true;
    }
    // With transform_point on, the work below runs in each update even when no value has changed.
    if (!transform_pending && !transform_point)
        return;
    // The common factor multiplies each axis: a scale_factor of 2 with a scale_x of 3 enlarges x
    // by 6.
    const FLOAT32 s[3] = {scale_factor * scale_x, scale_factor * scale_y, scale_factor * scale_z};
    for (tri_arrays& set : _read_sets) {
        // Empty morph targets are passed over. A set whose second array can't be allocated is
        // skipped too and keeps the points it had, while the others go on.
        if (!set.has_points() || set.ensure_alternate() != 0)
            continue;
        // The source is the points as read and the result goes to the alternate array, so repeated
        // transforms don't add up. The morph targets get the same scale and offset as the mesh and
        // stay aligned with it.
        points_scale_offset(set.alternate.data(), set.points.data(), s, now_translation, set.point_nb);
        set.use_alternate(true);
    }
    // The outlines follow the same transform, into their records.
    INT32 k = 0;
    for (const svg_shape& shape : _svg_shapes) {
        // With several sub-objects record 0 stands for the whole mesh, so shape k goes to record k
        // + 1: among 4 records, shape 2 fills the last and a shape 3 finds none. A single record
        // takes the outline itself.
        tri_object* r = _objects.size() == 1 ? &_objects[0]
                        : (static_cast<size_t>(k + 1) < _objects.size() ? &_objects[static_cast<size_t>(k) + 1]
                                                                        : nullptr);
        ++k;
        if (r == nullptr)
            continue;
        // The contours are copied afresh from the shape before being scaled, for the same reason
        // as the points: scaling the record's own copy would compound.
        r->contours = shape.contours;
        for (svg_contour& c : r->contours)
            for (svg_vertex& v : c) {
                v.x = v.x * s[0] + now_translation[0];
                v.y = v.y * s[1] + now_translation[1];
                v.z = v.z * s[2] + now_translation[2];
            }
    }
    transform_pending = false;
    // The bounds must be known before the step below, which scales about the centres computed
    // here. They therefore describe the sub-objects before scale_object is applied.
    compute_bounds();
    // Each sub-object about its own centre, once a transform.
    if (scale_by_object && model_object_nb > 1 && _read_sets[0].has_points()) {
        FLOAT32* p = _read_sets[0].cur();
        // Record 0, the whole mesh, is left out, otherwise its points would be scaled a second
        // time about the common centre.
        for (INT32 o = model_object_nb; o >= 1 && static_cast<size_t>(o) < _objects.size(); --o) {
            const tri_object& r = _objects[static_cast<size_t>(o)];
            for (INT32 i = r.first_point; i < r.first_point + r.point_nb && i < _read_sets[0].point_nb; ++i)
                for (INT32 c = 0; c < 3; ++c) {
                    FLOAT32& v = p[3 * static_cast<size_t>(i) + c];
                    // The centre stays in place and the distance to it is scaled: with a centre of
                    // 10 and a scale_object of 0.5, a coordinate of 12 becomes 10 + 2 x 0.5 = 11.
                    v = r.center[c] + (v - r.center[c]) * scale_object;
                }
        }
    }
}

void c_bdd_tri::record_bounds(tri_object& r)
{
    const tri_arrays& set = _read_sets[0];
    const FLOAT32* p = set.cur();
    FLOAT32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    // The range is limited by the record and by the set, and a null p ends it at once. A record
    // without points gets a box of zero size at the origin.
    for (INT32 i = std::max(0, r.first_point); p && i < r.first_point + r.point_nb && i < set.point_nb; ++i)
        for (INT32 k = 0; k < 3; ++k) {
            const FLOAT32 v = p[3 * static_cast<size_t>(i) + k];
            if (!any || v < lo[k])
                lo[k] = v;
            if (!any || v > hi[k])
                hi[k] = v;
            // The flag is raised after the third axis, so the first point initialises all three
            // minima and maxima. Raised earlier, y and z would be compared with the initial zeros.
            if (k == 2)
                any = true;
        }
    FLOAT64 r2 = 0;
    for (INT32 k = 0; k < 3; ++k) {
        r.center[k] = (lo[k] + hi[k]) / 2;
        r.half[k] = (hi[k] - lo[k]) / 2;
        r2 += FLOAT64(r.half[k]) * r.half[k];
    }
    // The radius is half the diagonal of the box, so the sphere about the centre encloses it:
    // halves of 3, 4 and 0 give 5.
    r.radius = static_cast<FLOAT32>(std::sqrt(r2));
    // The centroid: the mean of its triangles' corners (the box centre
    // when it has none).
    FLOAT64 sum[3] = {0, 0, 0};
    INT64 n = 0;
    for (INT32 t = std::max(0, r.first_triangle); p && t < r.first_triangle + r.triangle_nb; ++t) {
        // Stops when the triangle's third corner would lie past the end of the list, so a triangle
        // range longer than the stored corners isn't read.
        if (3 * static_cast<size_t>(t) + 2 >= _corner_point.size())
            break;
        for (INT32 c = 0; c < 3; ++c) {
            const INT32 pi = _corner_point[3 * static_cast<size_t>(t) + c];
            if (pi < 0 || pi >= set.point_nb)
                continue;
            for (INT32 k = 0; k < 3; ++k)
                sum[k] += p[3 * static_cast<size_t>(pi) + k];
            // Only corners with a valid point are counted. A point shared by several triangles
            // counts once for each: in two triangles with a common edge, the two points of that
            // edge weigh double.
            ++n;
        }
    }
    for (INT32 k = 0; k < 3; ++k)
        r.centroid[k] = n > 0 ? static_cast<FLOAT32>(sum[k] / FLOAT64(n)) : r.center[k];
}

void c_bdd_tri::compute_bounds()
{
    // Without records the bounding box rows keep their previous values.
    if (_objects.empty())
        return;
    for (size_t i = _objects.size(); i-- > 0;)
        record_bounds(_objects[i]);
    // Record 0 covers the whole mesh, or is the single sub-object, so its box is the one shown in
    // the rows.
    const tri_object& all = _objects[0];
    bounding_box_center_x = all.center[0];
    bounding_box_center_y = all.center[1];
    bounding_box_center_z = all.center[2];
    bounding_box_min_x = all.center[0] - all.half[0];
    bounding_box_min_y = all.center[1] - all.half[1];
    bounding_box_min_z = all.center[2] - all.half[2];
    bounding_box_max_x = all.center[0] + all.half[0];
    bounding_box_max_y = all.center[1] + all.half[1];
    bounding_box_max_z = all.center[2] + all.half[2];
}

namespace {

// The box of the current points of a set: false without points.
bool set_box(const tri_arrays& s, FLOAT32 lo[3], FLOAT32 hi[3])
{
    const FLOAT32* p = s.cur();
    if (p == nullptr || s.point_nb <= 0)
        return false;
    // Starting from the first point instead of zero keeps the origin out of the box when the mesh
    // lies away from it. On a false return neither array is written.
    for (INT32 k = 0; k < 3; ++k)
        lo[k] = hi[k] = p[k];
    for (INT32 i = 1; i < s.point_nb; ++i)
        for (INT32 k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[3 * static_cast<size_t>(i) + k]);
            hi[k] = std::max(hi[k], p[3 * static_cast<size_t>(i) + k]);
        }
    return true;
}

}  // namespace

void c_bdd_tri::scale_to_unit()
{
    // The trigger is cleared before the points are checked, so a request made without points is
    // dropped rather than left waiting.
    scale_to_unit_trig = false;
    FLOAT32 lo[3], hi[3];
    if (!set_box(_read_sets[0], lo, hi))
        return;
    const FLOAT32 e = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // Dividing the present factor by the longest side brings that side to 1: a factor of 2 and a
    // longest side of 4 give 0.5. When all points coincide the side is 0, and the factor becomes 1
    // instead of dividing by zero.
    scale_factor = e != 0 ? scale_factor / e : 1;
}

void c_bdd_tri::center_now()
{
    center_trig = false;
    FLOAT32 lo[3], hi[3];
    if (!set_box(_read_sets[0], lo, hi))
        return;
    // The middle of the current box is subtracted from the translation already in force: with a
    // translation of 1 and a box from 2 to 6, it becomes 1 - 4 = -3 and the box then runs from -2
    // to 2.
    translation_x -= (lo[0] + hi[0]) / 2;
    translation_y -= (lo[1] + hi[1]) / 2;
    translation_z -= (lo[2] + hi[2]) / 2;
}

// ------------------------------------------------------------ sub-objects

tri_object* c_bdd_tri::select_record(INT32 i)
{
    // This comes before the lists are consulted, so a single sub-object is found whatever the
    // number and whatever draw_by_id says.
    if (_objects.size() == 1)
        return &_objects[0];
    std::vector<tri_object*>& list = draw_by_id ? _objects_by_id : _objects_by_index;
    // A count below 1 must be refused here, because std::clamp is undefined when its lower bound
    // exceeds the upper one.
    if (list.empty() || model_object_nb < 1)
        return nullptr;
    const INT32 n = std::min<INT32>(model_object_nb, static_cast<INT32>(list.size()));
    // Numbers outside the range give the nearest end: with 5 sub-objects, 0 gives the first and 9
    // the fifth, at entry 4. The legend rows rely on this when object_legend is 0.
    const INT32 at = std::clamp(i, 1, n);
    return list[static_cast<size_t>(at) - 1];
}

tri_object* c_bdd_tri::get_object(INT32 i)
{
    return select_record(i);
}

bool c_bdd_tri::get_object_center(INT32 i, FLOAT32 out[3])
{
    const tri_object* r = select_record(i);
    if (r == nullptr)
        return false;
    for (INT32 k = 0; k < 3; ++k)
        out[k] = r->center[k] + r->legend_offset[k];
    return true;
}

bool c_bdd_tri::get_object_size(INT32 i, FLOAT32 out[3])
{
    const tri_object* r = select_record(i);
    if (r == nullptr)
        return false;
    for (INT32 k = 0; k < 3; ++k)
        out[k] = static_cast<FLOAT32>(2.0 * FLOAT64(r->half[k]) * FLOAT64(r->legend_scale));
    return true;
}

bool c_bdd_tri::get_object_centroid(INT32 i, FLOAT32 out[3])
{
    const tri_object* r = select_record(i);
    if (r == nullptr)
        return false;
    std::memcpy(out, r->centroid, sizeof(r->centroid));
    return true;
}

bool c_bdd_tri::get_object_box_min(INT32 i, FLOAT32 out[3])
{
    const tri_object* r = select_record(i);
    if (r == nullptr)
        return false;
    for (INT32 k = 0; k < 3; ++k)
        out[k] = r->center[k] - r->half[k];
    return true;
}

bool c_bdd_tri::get_object_box_max(INT32 i, FLOAT32 out[3])
{
    const tri_object* r = select_record(i);
    if (r == nullptr)
        return false;
    for (INT32 k = 0; k < 3; ++k)
        out[k] = r->center[k] + r->half[k];
    return true;
}

C_PCHAR c_bdd_tri::get_object_name(INT32 i)
{
    const tri_object* r = select_record(i);
    return r ? r->name.c_str() : "";
}
