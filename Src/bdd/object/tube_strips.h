#pragma once
// The tube's rings as GL strips: the per-ring settings record, the ring
// index rule, the walk over a range of rings, and the strip between two
// rings (positions, normals and texture coordinates, open or closed). The
// tube module draws with them (c_bdd_tube_path::draw_sections and
// draw_sections_textured). View thread only.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

class c_obj_ui;
class c_circle;

// The settings of one ring, which scripts change at run time.
struct st_tube_ring {
    bool enabled = true;                 // the strip from this ring to the next is drawn
    FLOAT32 center_offset[3] = {0, 0, 0};
    FLOAT32 radius[2] = {1.0f, 1.0f};
    FLOAT32 angle_offset = 0;
    FLOAT32 angle_range = 1.0f;
    bool normals_stale = true;           // the ring's normals are computed again
    INT32 texture = -1;                  // bank slot; below 0 the module chooses
    bool own_uv = false;                 // the coordinates below replace the uv table
    FLOAT32 u_this = 0, u_next = 0;
    FLOAT32 v_start_this = 0, v_step_this = 0;
    FLOAT32 v_start_next = 0, v_step_next = 0;
    INT32 marker_id = 0;
    o_str marker;                        // a function of the qvk table; empty: none

    // The script's own-uv call: u on both sides, then the v range of this
    // side and of the next one (each v_end - v_begin spread over the
    // section's points).
    void set_own_uv(FLOAT32 u_a, FLOAT32 u_b, FLOAT32 v_begin, FLOAT32 v_end, FLOAT32 v_begin_next,
                    FLOAT32 v_end_next, INT32 section_point_nb);
};

// The rings a drawing reads.
struct tube_rings {
    INT32 ring_nb = 0;         // R
    INT32 point_nb = 0;        // n, points per ring
    bool loop = false;         // rings wrap around
    bool ring_open = true;     // the built open flag; clear: each strip is closed
    const st_tube_ring* rings = nullptr;
    // R rings: drawing points (outline.current), their normals
    // (outline.third) and centres.
    const c_circle* circles = nullptr;
    // (n + 1) rows of (R + 1) (u, v) pairs: the pair of ring r at point k
    // is entry k x (R + 1) + r.
    const FLOAT32* uv_table = nullptr;

    // Ring index rule: with loop, i modulo R made non-negative (0 when R is
    // 0); without, 0 below 1 and at most R - 1 above.
    INT32 ring_index(INT32 i) const;
    // The strips from ring `from` towards ring `to`, as (a, b) pairs: a this
    // ring, b the next; from > to gives the same strips in the opposite
    // order; from = to none.
    void steps(INT32 from, INT32 to, std::vector<std::pair<INT32, INT32>>& out) const;
};

// One strip's vertices, built for one path of the drawing.
struct tube_strip {
    std::vector<FLOAT32> pos;     // 3 floats a vertex
    std::vector<FLOAT32> normal;  // 3 floats a vertex (when asked)
    std::vector<FLOAT32> uv;      // 2 floats a vertex (when asked)
    INT32 vertex_nb = 0;          // 2n, or 2n + 2 for a closed ring
};

// The strip between rings a and b: pairs (a point k, b point k) in order,
// then the closing pair (a point 0, b point 0) when the ring is not open.
// Texture coordinates when textured: ring a's own uv when set and
// own_uv_allowed (the vertex-array path), else the uv table's entries (k, a)
// and (k, a + 1), the closing pair taking row n.
void tube_build_strip(const tube_rings& t, INT32 a, INT32 b, bool normals, bool textured, bool own_uv_allowed,
                      tube_strip& out);
// The vertex count of that strip: 2n, 2n + 2 for a closed ring; 0 when a
// ring lacks its points (or its normals, when asked).
INT32 tube_strip_vertex_nb(const tube_rings& t, INT32 a, INT32 b, bool normals);
// The same strip written into arrays of the caller that hold
// tube_strip_vertex_nb vertices (normal and uv may be null when not asked);
// gives the vertex count written.
INT32 tube_build_strip(const tube_rings& t, INT32 a, INT32 b, bool normals, bool textured, bool own_uv_allowed,
                       FLOAT32* pos, FLOAT32* normal, FLOAT32* uv);
