#pragma once
// The records of the 3D object module's mesh: a vertex set (tri_arrays), a
// sub-object (tri_object), a cell of the cluster grid (tri_cluster) and the
// outline shapes of an SVG import (svg_vertex, svg_shape). View thread only.
#include <list>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

// One vertex set: file points, their transformed copy, a third copy (the
// deformed positions), normals and uvs. Every array is replaced whole; a
// count is set only with its array.
struct tri_arrays {
    INT32 point_nb = 0;
    INT32 normal_nb = 0;
    INT32 uv_nb = 0;
    std::vector<FLOAT32> points;     // 3 floats a point, as read
    std::vector<FLOAT32> alternate;  // 3 floats a point, transformed (made on demand)
    std::vector<FLOAT32> extra;      // 3 floats a point (made on demand)
    bool use_alt = false;            // current points are the alternate ones
    std::vector<FLOAT32> normals;    // 3 floats a normal
    std::vector<FLOAT32> uvs;        // 2 floats a uv

    // The current points: the alternate ones when selected and present,
    // else the file points; null when there are none.
    FLOAT32* cur();
    const FLOAT32* cur() const;
    bool has_points() const { return point_nb > 0 && !points.empty(); }

    // Frees the three point arrays, clears the alternate flag and makes n
    // file points current; with normals / uvs, those arrays for n too. False
    // when memory runs out (the set is then empty).
    bool alloc(INT32 n, bool with_normals, bool with_uvs);
    bool alloc_points(INT32 n);
    bool alloc_normals(INT32 n);
    bool alloc_uv(INT32 n);
    // 0 when present or made, -1 without points, 256 when memory runs out.
    INT32 ensure_alternate();
    INT32 ensure_extra();
    // Stores the flag and gives the new current points.
    FLOAT32* use_alternate(bool flag);
    void free_points();
    void free_normals();
    void free_uv();
    void free();
};

// One point of an imported outline.
struct svg_vertex {
    FLOAT64 x = 0, y = 0, z = 0;
};
typedef std::vector<svg_vertex> svg_contour;

// One imported SVG shape: its closed contours, then (after tessellation)
// its vertices and three indices a triangle, and its name (the ids of the
// enclosing groups, each followed by "_").
struct svg_shape {
    std::list<svg_contour> contours;
    std::vector<UINT32> indices;
    std::vector<svg_vertex> vertices;
    o_str name;
};

// One sub-object of the mesh, or the whole mesh (record 0 with several).
struct tri_object {
    INT32 first_point = 0;
    INT32 point_nb = 0;
    INT32 first_triangle = 0;
    INT32 triangle_nb = 0;
    INT32 spare[3] = {0, 0, 0};
    INT32 material = -1;  // material number in force at its faces; -1 none
    INT32 index = 0;      // 0-based position in the file
    INT32 id = 0;         // number of its group name (index + 1 when 0)
    FLOAT32 centroid[3] = {0, 0, 0};
    FLOAT32 legend_offset[3] = {0, 0, 0};
    FLOAT32 legend_scale = 1;
    std::list<svg_contour> contours;  // transformed SVG outlines; empty for OBJ
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 radius = 0;
    FLOAT32 half[3] = {0, 0, 0};
    o_str name;
};

// A cell of the cluster grid: its objects and the box around theirs.
struct tri_cluster {
    std::vector<tri_object*> objects;
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 radius = 0;
    FLOAT32 half[3] = {0, 0, 0};
};
