#pragma once
// c_bdd_tri: the 3D object module ("bdd_tri", "3D Object", sub menu
// "Geometry"): a triangle mesh read from a Wavefront OBJ file or built from
// the outlines of an SVG drawing, divided into sub-objects, transformed,
// unified into drawable vertices and drawn whole or by sub-object with
// culling. Its factory, its 86-row parameter table and the members its rows
// bind, and the channel table through which traxs find the 3D object of a
// channel. View thread only; the factory and the table are built before
// main.
//
// The code is spread by concern: bdd_tri.cpp (table, binding, update,
// transform, accessors), bdd_tri_load.cpp (model loading, morph targets),
// bdd_tri_gpu.cpp (vertex unification, buffer objects), bdd_tri_draw.cpp
// (drawing, culling, clusters), bdd_tri_files.cpp (OBJ body, info file),
// bdd_tri_svg.cpp (SVG reading) and bdd_tri_tess.cpp (tessellation).
#include <cstdio>
#include <list>
#include <vector>

#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/object/tri_mesh.h"
#include "object/param.h"

class c_bdd_tri : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 86;
    static constexpr INT32 CHANNEL_NB = 128;

    explicit c_bdd_tri(c_factory_base* factory = get_factory());
    ~c_bdd_tri() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    // Data kinds handed to load_data_from_filename: a model file, the
    // module's parameter file.
    static constexpr INT32 DATA_KIND_OBJ = 29;
    static constexpr INT32 DATA_KIND_TRI = 30;
    // Load results.
    static constexpr INT32 LOAD_FAILED = 1024;
    static constexpr INT32 LOAD_NO_MEMORY = 256;
    static constexpr INT32 SET_NB = 5;  // the mesh and morph targets a to d

    void param_attach() override;
    void update() override;
    void record_current() override;
    void draw_single() override;
    // Copies of the multiple node's instance in place of the triangles of
    // every sub-object the drawing selects (draw_instances).
    void draw_multiple() override;
    void draw_bounding_box() override;
    void draw_before() override;
    void draw_normal_point(FLOAT32 length) override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while the save may write the objects' legend file, which is read
    // back only beside it.
    bool save_when_empty() override { return loaded && model_object_nb >= 2; }
    // By the file name's extension: "tri" loads the parameter file, any
    // other the model (load_data_from_file).
    INT32 load_data_from_filename(C_PCHAR fname) override;
    // Kind DATA_KIND_OBJ: the model; DATA_KIND_TRI: the parameter file (-1
    // when the checks refuse it); any other: ERR_TYPE_UNUSED.
    INT32 load_data_from_filename(C_PCHAR fname, INT32 kind) override;
    // The model named by model_filename when a load is pending; else 0.
    INT32 load_data(C_PCHAR fname) override;
    INT32 get_point_nb() override;
    // The points of the mesh as read, three floats each; null before a load.
    FLOAT32* get_points() override;
    // The "draw_uv" switch.
    bool get_class_flag() override { return draw_uv; }
    // Point i of the mesh as read; null outside the points.
    FLOAT32* get_point_pt(INT32 index) override;
    using c_bdd::save_obj_file;
    // The OBJ body: one block per sub-object; nothing with fewer than two.
    void save_obj_file(FILE* file) override;

    // ---- model loading (bdd_tri_load.cpp)
    // Replaces the mesh with the file's: 0, LOAD_FAILED (empty name,
    // unknown or refused kind, unreadable file, bad face, no object),
    // LOAD_NO_MEMORY, or the reader's own failure.
    INT32 load_data_from_file(C_PCHAR name);
    // The steps after a read: whole-mesh record, file name, sorted lists,
    // info file, message, rebuild.
    void load_done(C_PCHAR name, INT32 points, INT32 normals, INT32 uvs, INT32 triangles);
    // Frees and allocates the mesh arrays and records; false when memory
    // runs out.
    bool alloc_mesh(INT32 objects, INT32 points, INT32 normals, INT32 uvs, INT32 triangles);
    void free_mesh();
    void obj_do_sorts();
    void scale_to_unit();
    void center_now();
    void apply_transform();
    void compute_bounds();

    // ---- sub-objects: number i is 1-based and clamped; with one
    // sub-object every number gives it; null / false when there is none.
    tri_object* get_object(INT32 i);
    bool get_object_center(INT32 i, FLOAT32 out[3]);
    bool get_object_size(INT32 i, FLOAT32 out[3]);
    bool get_object_centroid(INT32 i, FLOAT32 out[3]);
    bool get_object_box_min(INT32 i, FLOAT32 out[3]);
    bool get_object_box_max(INT32 i, FLOAT32 out[3]);
    // "" when it has no name or does not exist.
    C_PCHAR get_object_name(INT32 i);

    // ---- vertex unification and buffer objects (bdd_tri_gpu.cpp)
    void build_draw_arrays();
    void create_buffers();
    void delete_buffers();
    void upload_vbo();
    void bind_vbo_arrays();

    // ---- drawing (bdd_tri_draw.cpp)
    void draw_object(tri_object& r);
    // Every (skip + 1)-th point of the record from its first: the instance of
    // its point number at its drawing position (the drawing vertex of its
    // first corner, deformed when the deformer acts; a point no triangle
    // uses stands at its transformed position), turned to that vertex's
    // normal when the node orients its copies and the mesh has normals.
    void draw_instances(const tri_object& r);
    void clusters_update();
    // The selection rule's number and name tests of a record (ids less
    // object_offset_id with draw_by_id, else the index and name_selector).
    bool selected(const tri_object& r) const;
    // The fade alpha of a record at the clip distance: 1 inside without a
    // fade band, the band's fraction in it; -1 when the record is beyond.
    FLOAT32 clip_alpha(const tri_object& r, const FLOAT32 eye[3]) const;
    // The object-linear s and t planes of a record seen from the eye for
    // the mapping axis (0 .. 2), scales and offsets: s across the view in
    // the axis's two plane axes, t along the remaining one over the
    // record's height.
    void object_tex_planes(const tri_object& r, const FLOAT32 eye[3], INT32 axis, const FLOAT32 scale[2],
                           const FLOAT32 offset[2], FLOAT32 s_plane[4], FLOAT32 t_plane[4]) const;

    // ---- files (bdd_tri_files.cpp)
    // The module's file name followed by ".more.csv".
    void info_file_name(o_str& out) const;
    void save_obj_info();
    void load_obj_info();

    // ---- SVG (bdd_tri_svg.cpp, bdd_tri_tess.cpp)
    // 0, or -1 when the document can't be read.
    INT32 svg_read(C_PCHAR name);
    // Path data and point lists as contours (appended to out); messages
    // for wrong counts and arcs.
    static void svg_parse_path(C_PCHAR d, svg_contour& out);
    static void svg_parse_points(C_PCHAR text, svg_contour& out);
    // The numbers of one command's parameter text.
    static void svg_parse_numbers(C_PCHAR text, size_t length, std::vector<FLOAT64>& out);
    // GLU tessellation of shape k: 0, or -1 without a tessellator.
    INT32 svg_tesselate(INT32 k);
    // Constrained Delaunay triangulation of shape k (nested contours are
    // holes, odd rule): 0, or -1 when it fails.
    INT32 svg_tessellate_mesh(INT32 k);
    void svg_fill_mesh();

    // The channel table: the 3D object that serves channel 1 to 128, null
    // outside that range or when none does.
    static c_bdd_tri* channel_find(INT32 channel);
    // Enters the object at its channel_id (1 to 128; nothing outside), in
    // place of any earlier one; the update does it once a model is loaded.
    void channel_enter();
    // The 3D object updated last; cleared by its destruction.
    static c_bdd_tri* tri_current;

    // Values of the rows, in table order.
    bool transform_point = false;
    bool model_load_trig = false;
    FLOAT32 scale_x = 0;
    FLOAT32 scale_y = 0;
    FLOAT32 scale_z = 0;
    FLOAT32 scale_factor = 0;
    bool scale_to_unit_trig = false;
    bool scale_by_object = false;
    FLOAT32 scale_object = 0;
    FLOAT32 translation_x = 0;
    FLOAT32 translation_y = 0;
    FLOAT32 translation_z = 0;
    bool center_trig = false;
    bool flip_x_at_read = false;
    bool flip_yz_at_read = false;
    bool unit_center_at_read = false;
    bool vbo_use = false;
    bool vbo_stream = false;
    bool draw_contour = false;
    FLOAT32 draw_contour_color_red = 0;
    FLOAT32 draw_contour_color_green = 0;
    FLOAT32 draw_contour_color_blue = 0;
    FLOAT32 draw_contour_color_alpha = 0;
    bool draw_file_normal = false;
    bool force_normal = false;
    bool draw_uv = false;
    bool draw_poly = false;
    INT32 tex_change = 0;
    INT32 draw_mtl_offset = 0;
    bool tex_object_rotation = false;
    bool tex_object_stick_bbox = false;
    INT32 skip = 0;
    bool morph_pre_process = false;
    INT32 channel_id = 0;
    o_str model_filename;
    INT32 model_object_nb = 0;
    INT32 model_point_nb = 0;
    INT32 model_normal_nb = 0;
    INT32 model_uv_nb = 0;
    INT32 model_triangle_nb = 0;
    INT32 model_poly_nb = 0;
    FLOAT32 bounding_box_center_x = 0;
    FLOAT32 bounding_box_center_y = 0;
    FLOAT32 bounding_box_center_z = 0;
    FLOAT32 bounding_box_min_x = 0;
    FLOAT32 bounding_box_min_y = 0;
    FLOAT32 bounding_box_min_z = 0;
    FLOAT32 bounding_box_max_x = 0;
    FLOAT32 bounding_box_max_y = 0;
    FLOAT32 bounding_box_max_z = 0;
    INT32 prim_drawn = 0;
    bool ignore_hidden_layer = false;
    bool export_layer_name = false;
    bool tessellate_mesh = false;
    INT32 tessellate_tri_size = 0;
    bool draw_by_object = false;
    bool draw_by_id = false;
    bool draw_by_name = false;
    o_str name_selector;
    INT32 object_start = 0;
    INT32 object_stop = 0;
    INT32 object_offset_id = 0;
    bool random_color_by_id = false;
    INT32 object_legend = 0;
    FLOAT32 object_legend_offset_x = 0;
    FLOAT32 object_legend_offset_y = 0;
    FLOAT32 object_legend_offset_z = 0;
    FLOAT32 object_legend_scale = 0;
    bool clipping = false;
    INT32 clipping_type = 0;
    INT32 cluster_nb_x = 0;
    INT32 cluster_nb_y = 0;
    INT32 cluster_nb_z = 0;
    INT32 cluster_nb_out = 0;
    INT32 cluster_debug = 0;
    FLOAT32 clip_dist = 0;
    FLOAT32 clip_dist_alpha = 0;

    // ---- mesh state
    tri_arrays _read_sets[SET_NB];  // 0 the mesh as read, 1..4 morph targets
    tri_arrays _draw_sets[SET_NB];  // one vertex per (point, uv) corner pair
    std::vector<INT32> _corner_point, _corner_normal, _corner_uv;  // 3 a triangle
    std::vector<INT32> _point_vertex;  // a point's first corner's drawing vertex, -1 none (build_draw_arrays)
    std::vector<UINT16> _tri_index16;  // unified indices, with at most 65536 vertices
    std::vector<UINT32> _tri_index32;  // unified indices, beyond
    bool _index_16 = true;
    // The drawing view, refreshed by update.
    INT32 _draw_vertex_nb = 0;
    const FLOAT32* _draw_pos = nullptr;
    const FLOAT32* _draw_normal = nullptr;
    const FLOAT32* _draw_uv = nullptr;
    const void* _p_tri_to_draw = nullptr;
    std::vector<tri_object> _objects;  // n + 1 records with n != 1, else 1
    std::vector<tri_object*> _objects_by_index, _objects_by_id;
    bool loaded = false;
    bool load_pending = true;
    bool faces_read = true;
    bool has_normals = false;
    bool has_uvs = false;
    bool transform_pending = true;
    bool rebuild_pending = true;
    bool normals_in_use = false;
    bool no_frustum_test = false;
    bool color_by_id = false;
    bool instance_pass = false;  // the walk draws copies, not triangles (draw_multiple)
    bool copy_random = false;    // each copy takes the next random colour (draw_multiple)
    INT32 copy_random_nb = 0;    // copies coloured in this pass
    FLOAT32 applied_scale[4] = {2, 2, 2, 2};  // x, y, z, factor last applied
    FLOAT32 applied_translation[3] = {1, 1, 1};
    bool read_flip_x = false, read_flip_yz = false;  // the mesh in memory was read so
    // Cluster grid.
    std::vector<tri_cluster> _clusters;
    INT32 cluster_size[3] = {0, 0, 0};
    std::vector<tri_cluster*> _clusters_used;
    // Buffer objects: positions, normals, uvs, indices; morph targets'
    // positions and normals; the vertex array; the generic attributes bound.
    UINT32 vbo_pos = 0, vbo_normal = 0, vbo_uv = 0, vbo_index = 0;
    UINT32 vbo_morph[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    UINT32 vao = 0;
    INT32 attrib_loc[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    INT32 attrib_nb = 0;
    bool buffers_filled = false;
    bool vbo_in_use = false;
    bool vao_used_last = false;
    UINT32 program_last = 0;
    // SVG import.
    std::list<svg_shape> _svg_shapes;
    std::list<svg_contour> _svg_contours;
    std::vector<o_str> _svg_group_path;
    FILE* _svg_names_file = nullptr;
    bool svg_hidden = false;
    bool svg_text = false;
    // GLU tessellation state: shape, primitive kind, vertices received,
    // index of the fan centre.
    svg_shape* tess_shape = nullptr;
    UINT32 tess_kind = 0;
    INT32 tess_count = 0;
    INT64 tess_fan_center = -1;
    // The view camera's eye for the clip distance.
    FLOAT32 clip_eye[3] = {0, 0, 0};
    bool clip_eye_known = false;

    // The site of the legend rows: a field of the record their selection
    // names, found in the records as they are at each use (a load makes
    // them anew); the key is the selection times 4 plus the field (0..2 the
    // offset, 3 the scale).
    static const param_site_kind legend_site;

private:
    // The record of number i in the list in force, by the selection rule.
    tri_object* select_record(INT32 i);
    static void* legend_storage(c_obj_ui* holder, intptr_t key);
    void force_transform();
    // The record's box among the current points of set 0.
    void record_bounds(tri_object& r);
    void walk_draw(bool boxes);
    void draw_one(tri_object& r, bool box);
    bool sphere_visible(const FLOAT32 c[3], FLOAT32 radius) const;
};
