#pragma once
// c_obj3d_file_reader: the reader of a Wavefront OBJ text already in memory
// into the 3D object module's arrays. A plain object made for each load; here
// its state (the text cursor, the kind, the file name for messages, the
// counts, the outputs and the read settings). View thread only.
#include "base/o_str.h"
#include "object/obj.h"

class c_bdd_tri;

class c_obj3d_file_reader : public c_obj {
public:
    enum kind_t { KIND_NONE = 0, KIND_OBJ = 2, KIND_SVG = 3 };

    c_obj3d_file_reader() = default;
    // Frees the file name, then the object base.
    ~c_obj3d_file_reader() override;
    c_obj3d_file_reader(const c_obj3d_file_reader&) = delete;
    c_obj3d_file_reader& operator=(const c_obj3d_file_reader&) = delete;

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

    // Where the values go (a missing output skips that kind of value).
    FLOAT32* out_points = nullptr;   // 3 floats a point
    FLOAT32* out_uvs = nullptr;      // 2 floats a point
    FLOAT32* out_normals = nullptr;  // 3 floats a point

    bool flip_x = false;
    bool flip_yz = false;
    bool read_faces = true;  // off: face lines are skipped (morph targets)
    c_bdd_tri* owner = nullptr;
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 scale[3] = {1, 1, 1};
};
