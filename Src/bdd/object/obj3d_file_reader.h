#pragma once
// c_obj3d_file_reader: the reader of a Wavefront OBJ text already in memory
// into the 3D object module's arrays. A plain object made for each load: its
// state (the text cursor, the kind, the file name for messages, the counts,
// the outputs and the read settings), the counting pass and the reading
// pass. The text comes from outside: every count is checked in 64 bits and
// every index against the values read before it is used. View thread only.
#include "base/o_str.h"
#include "object/obj.h"

class c_bdd_tri;
struct tri_object;

// What the counting pass finds.
struct obj3d_counts {
    INT32 objects = 0, points = 0, normals = 0, uvs = 0;
    INT32 triangles = 0, faces = 0;
    bool polygons = false;  // some face has more than three corners
};

class c_obj3d_file_reader : public c_obj {
public:
    enum kind_t { KIND_NONE = 0, KIND_OBJ = 2, KIND_SVG = 3 };
    // Results: bad face line in the counting pass, bad data in the reading
    // pass, kind not OBJ.
    static constexpr INT32 ERR_FACE = 1024;
    static constexpr INT32 ERR_READ = -1;
    static constexpr INT32 ERR_KIND = -2;

    // The process-wide verbose switch: comment, mtllib, o, s and usemtl
    // lines are printed. Off at start.
    static bool verbose;

    c_obj3d_file_reader() = default;
    // Frees the file name, then the object base.
    ~c_obj3d_file_reader() override;
    c_obj3d_file_reader(const c_obj3d_file_reader&) = delete;
    c_obj3d_file_reader& operator=(const c_obj3d_file_reader&) = delete;

    // Resets the reader (counts and outputs cleared, translation 0, scale
    // 1), stores owner and path and sets the kind from the extension, with
    // the module's messages for "geo", "obj", "svg" and unknown kinds.
    INT32 open(c_bdd_tri* owner_, C_PCHAR path_);
    // The text to read: [start_, end_), with a zero byte at end_.
    void set_text(C_PCHAR start_, C_PCHAR end_);
    void set_outputs(FLOAT32* points, FLOAT32* uvs, FLOAT32* normals);
    // The kind named by a file name's extension (the text after the last
    // "." when no "/" or "\" follows it, any case): 2 obj, 3 svg, 1 geo,
    // 0 anything else or none.
    static INT32 kind_of_name(C_PCHAR name);

    // Counts everything; 0, or ERR_FACE after its message (a face line of
    // fewer than 3 corners, a face line before any vertex line, more
    // elements than 32-bit counts hold). Not OBJ: all zero and 0. The
    // cursor goes back to the start.
    INT32 count_elt(obj3d_counts& out);
    // Reads n objects into the outputs and, when given, the records from
    // `first` on (record_cap of them); 0, ERR_READ after its message (bad
    // face line or index, more values than counted), 1024 when n is 0,
    // ERR_KIND when the kind is not OBJ.
    INT32 load_data(INT32 n, tri_object* first);

    // The text being read: current position, end and start.
    C_PCHAR cur = nullptr;
    C_PCHAR end = nullptr;
    C_PCHAR start = nullptr;
    INT32 kind = KIND_NONE;
    o_str path;  // the file name, for messages

    // Points, normals, uvs and triangles of the objects already read, then
    // of the object being read, and the objects read.
    INT32 total_point_nb = 0, total_normal_nb = 0, total_uv_nb = 0, total_triangle_nb = 0;
    INT32 point_nb = 0, normal_nb = 0, uv_nb = 0, triangle_nb = 0;
    INT32 object_nb = 0;

    // Where the values go (a missing output skips that kind of value), and
    // the room of each output (values past it fail the read).
    FLOAT32* out_points = nullptr;   // 3 floats a point
    FLOAT32* out_uvs = nullptr;      // 2 floats a point
    FLOAT32* out_normals = nullptr;  // 3 floats a point
    INT64 cap_points = 0, cap_uvs = 0, cap_normals = 0;
    // The per-corner indices (3 a triangle, 0-based) and their room in
    // triangles; the uv and normal ones are written when the mesh has them.
    INT32* out_corner_point = nullptr;
    INT32* out_corner_uv = nullptr;
    INT32* out_corner_normal = nullptr;
    INT64 cap_triangles = 0;
    bool mesh_has_uvs = false;
    bool mesh_has_normals = false;
    bool faces_read = false;  // set at the end of a face block
    INT64 record_cap = 0;

    bool flip_x = false;
    bool flip_yz = false;
    bool read_faces = true;  // off: face lines are skipped (morph targets)
    c_bdd_tri* owner = nullptr;
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 scale[3] = {1, 1, 1};

    // Reader state of one load: group name and id, material number.
    o_str group_name;
    INT32 group_id = 0;
    INT32 material = -1;

private:
    INT32 read_vertex();
    INT32 read_tri(bool store);
    // Passes non-data lines (handling them) up to the next data line: 1
    // there, -1 at the end of the text.
    INT32 next_data_line();
    void handle_other(C_PCHAR line);
    void box(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    INT32 line_number(C_PCHAR at) const;
    INT32 unrecognized_nb = 0;  // unknown lines after the first one reported
};
