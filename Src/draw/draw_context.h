#pragma once
// What the drawing functions read of the layer being drawn and of its
// render-state nodes: the layer's wants-normals and texture-unit flags, the
// current rendering node's primitive and the current mapping node's texture
// rectangle. The module tree and the rendering set the services at start; a
// null entry reads as "no layer" / "no node". The drawing code never sets
// this state. View thread only.
#include "base/types.h"

// The current mapping node as the drawing functions read it.
struct draw_map {
    bool tex_implicit = true;  // the node sends implicit texture coordinates
    bool flip = false;         // its flip switch
    FLOAT32 u_start = 0, u_end = 1, v_start = 0, v_end = 1;
    // Its values for polygon fans: centre (s, c0) and rim (s, c1).
    FLOAT32 poly_s = 0.5f, poly_c0 = 0, poly_c1 = 1;
};

struct draw_context_services {
    // The current layer exists and wants normals / has a texture unit on.
    bool (*wants_normals)() = nullptr;
    bool (*has_tex_unit)() = nullptr;
    // The current rendering node's primitive (GL mode 0 .. 9); false when
    // there is no rendering node.
    bool (*primitive)(UINT32* mode) = nullptr;
    // The current mapping node; false when there is none.
    bool (*map)(draw_map* out) = nullptr;
    // Texture coordinates of a band or tube from the current mapping node:
    // rows x points pairs, rows closing on themselves with wrap, scales 1.
    void (*tube_uv)(FLOAT32* out, INT32 rows, INT32 points, bool wrap) = nullptr;
    // The four (u, v) corners in strip order that the current mapping node
    // holds as set (by a script or a reset) since its last update; false
    // when there are none, and the corners then follow its rectangle.
    bool (*quad_corners)(FLOAT32 out[8]) = nullptr;
    // The eight (s, t, r) corners c0 .. c7 of the current mapping node's 3D
    // table, rebuilt first from its range when it marks them changed; false
    // without a node.
    bool (*box_corners)(FLOAT32 out[24]) = nullptr;
};
extern draw_context_services draw_context;

bool draw_wants_normals();
bool draw_has_tex_unit();
// The rendering node's primitive, GL_TRIANGLE_STRIP (its inactive value)
// without a node.
UINT32 draw_primitive();
// The mapping node into out; false (out untouched) without one.
bool draw_map_current(draw_map* out);

// The texture-coordinate pairs of a polygon fan's centre and rim from the
// current mapping node: (s, c0) and (s, c1), or (c0, s) and (c1, s) with its
// flip. False (pairs untouched) without a node or when the node does not
// send implicit coordinates.
bool draw_map_fan_uv(FLOAT32 centre[2], FLOAT32 rim[2]);

// A caller's copy of the mapping node's settings; a new one differs from
// any node (and from none).
struct draw_map_cache {
    bool set = false;      // compared once already
    bool present = false;  // a node was current
    draw_map map;
};
// Compares the current mapping node with the copy, refreshes the copy and
// returns true when anything changed.
bool map_params_changed(draw_map_cache& cache);
// Band texture coordinates through the tube_uv service; false (nothing
// written) without it.
bool draw_tube_uv(FLOAT32* out, INT32 rows, INT32 points, bool wrap);

// The four (u, v) corners in strip order: the mapping node's table (with
// flip (ua, va), (ub, va), (ua, vb), (ub, vb); without (ua, vb), (ua, va),
// (ub, vb), (ub, va)) or, without a node, the default table.
extern const FLOAT32 draw_default_corners[8];
void draw_map_corners(const draw_map& map, FLOAT32 out[8]);
// The corners set on the current node, else its rectangle's corners, or the
// default table without a node.
void draw_corners_current(FLOAT32 out[8]);
