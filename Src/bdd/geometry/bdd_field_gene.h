#pragma once
// c_bdd_field_gene: the field generator module ("bdd_field_gene", "Field
// generator", sub menu "Field"). It turns the points and normals of a source
// module into a grid of signed squared distances around the source's
// bounding box, which always holds the walls of a fixed room too; it saves
// and loads the grid in a file named after itself, and draws it as coloured
// cells or as trails that follow the field. Scripts add spheres to it; the
// distance-field deformer samples it. Grid changes happen on the view thread;
// the samplers only read and may run on worker threads while it waits.
#include "base/o_str.h"
#include "bdd/bdd.h"
#include "object/obj_link.h"

class c_file_io;

class c_bdd_field_gene : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 14;
    // The value of a cell nothing reached: the largest finite float.
    static constexpr FLOAT32 FAR_VALUE = 3.4028234663852886e+38f;
    // The folder of the field files, relative to the default directory.
    static constexpr C_PCHAR FIELD_FOLDER = "../../Media/Ostera/Distance_fields/";

    explicit c_bdd_field_gene(c_factory_base* factory = get_factory());
    ~c_bdd_field_gene() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();
    // The unit's whole-file reader, with its file-name string (the name of
    // the file it read last), shared by every field generator; made at
    // program start with the factory and the table, a live object from then
    // on. The field files themselves are read by their record
    // (c_bdd_field_gene_file).
    static c_file_io& file_reader();

    void param_attach() override;
    void update() override;
    void draw() override;

    // The source's current mesh transform (16 floats, four columns); set by
    // the module that owns meshes. False when it has none to give.
    static bool (*source_transform)(c_obj_ui* source, FLOAT32 m[16]);

    // ------------------------------------------------ grid
    // Sizes the grid from a bounding box, a transform and `precision`.
    void compute_bounds(const FLOAT32 box_min[3], const FLOAT32 box_max[3], const FLOAT32 m[16]);
    // Fills the grid with the room walls, then the source's points.
    void compute();
    void add_sphere(const FLOAT32 center[3], FLOAT32 radius);
    FLOAT32 get_distance(const FLOAT32 p[3]) const;
    void get_gradient(const FLOAT32 p[3], FLOAT32 out[3]) const;
    void get_cell_gradient(INT32 i, INT32 j, INT32 k, FLOAT32 out[3]) const;
    FLOAT32 get_force(const FLOAT32 p[3]) const;
    bool is_inside(const FLOAT32 p[3]) const;
    void get_cell_pos(INT32 i, INT32 j, INT32 k, FLOAT32 out[3]) const;
    void get_nearest_cell(const FLOAT32 p[3], INT32 out[3]) const;
    FLOAT32 cell_value(INT32 i, INT32 j, INT32 k) const
    {
        return cells[i + (INT64)j * nx + (INT64)k * nx * ny];
    }
    // transform applied to a point (w = 1) / a normal (w = 0).
    void transform_point(const FLOAT32 s[3], FLOAT32 out[3]) const;
    void transform_normal(const FLOAT32 s[3], FLOAT32 out[3]) const;
    INT64 cell_count() const { return (INT64)nx * ny * nz; }

    // ------------------------------------------------ field file
    // The file name: folder, object name, ".bin"; false (with a message)
    // for a name that would leave the folder.
    bool file_name(o_str& out);
    // Reads the file into the grid; false when it is missing or unreadable.
    bool load();
    // Writes the grid; false when there is none or the write failed.
    bool save();

    // Values of the rows, in table order.
    bool draw_on = false;
    bool draw_particle = false;
    bool compute_trig = false;
    bool save_mesh = false;
    FLOAT32 field_draw_size_factor = 1;
    FLOAT32 scale = 1;
    FLOAT32 max_threshold = 1;
    FLOAT32 min_threshold = 0;
    FLOAT32 decay_factor = 1;
    FLOAT32 precision = 0.2f;
    FLOAT32 draw_count = 1;
    FLOAT32 draw_steps = 1;
    o_str bdd_src;

    // The source module (not owned): null once it is deleted.
    c_obj_link<c_obj_ui> source;

    // The grid.
    FLOAT32* cells = nullptr;
    INT64 capacity = 0;
    FLOAT32* colours = nullptr;  // 3 floats a capacity cell
    INT32 nx = 0, ny = 0, nz = 0, nxy = 0;
    INT32 prev_n[3] = {0, 0, 0};
    FLOAT32 origin[3] = {0, 0, 0};
    FLOAT32 size[3] = {0, 0, 0};
    FLOAT32 transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool loaded = false;

private:
    void resolve_source();
    // One computation request: sizing from the source, then compute.
    void compute_from_source();
    void draw_cells();
    void draw_trails();
    // Replaces the grid's arrays (frees the old ones).
    void free_grid(C_PCHAR tag);
};

// A field file: its 128-byte header and its data block, which the record
// owns until the module takes it over.
class c_bdd_field_gene_file {
public:
    static constexpr INT32 HEADER_SIZE = 128;
    struct header_t {
        INT32 one_a = 1;
        INT32 one_b = 1;
        INT64 data_size = 0;
        INT32 n[3] = {0, 0, 0};
        FLOAT32 origin[3] = {0, 0, 0};
        FLOAT32 size[3] = {0, 0, 0};
        FLOAT32 transform[16] = {};
    };
    header_t header;
    void* data = nullptr;

    c_bdd_field_gene_file() = default;
    ~c_bdd_field_gene_file();
    c_bdd_field_gene_file(const c_bdd_field_gene_file&) = delete;
    c_bdd_field_gene_file& operator=(const c_bdd_field_gene_file&) = delete;

    // Header and data from a file; false for a missing, short or
    // inconsistent one.
    bool read(C_PCHAR fname);
    // The module's grid into a file.
    static bool write(C_PCHAR fname, const c_bdd_field_gene* module);
    void* take_data()
    {
        void* d = data;
        data = nullptr;
        return d;
    }
    // The little-endian bytes of a header / a header from them.
    static void encode(const header_t& h, unsigned char out[HEADER_SIZE]);
    static void decode(const unsigned char in[HEADER_SIZE], header_t& h);
};
