#pragma once
// Four-vertex primitives: axis-plane rectangles and their outlines, quads on
// two axes, and sprites (rotated rectangles) in the XY, YZ and XZ planes.
// Quads are written in strip order (one side's two vertices, then the
// opposite side's in the same direction); outlines in loop order. The filled
// quads draw with the current rendering node's primitive, send a face normal
// when the layer wants normals and the mapping node's corner coordinates.
// An axis other than 0, 1 or 2 draws nothing. View thread, GL context current.
#include "base/types.h"

// Centre x, y, z; width; height; angle in turns.
struct sprite_rect {
    FLOAT32 x, y, z, w, h, angle;
};

// Width along the plane's u, height along v, centred on centre (or the
// origin); texture coordinates only with a mapping node whose implicit
// switch is on.
void draw_quad_at_axis(FLOAT32 w, FLOAT32 h, const FLOAT32* centre, INT32 axis);
void draw_quad_axis(FLOAT32 w, FLOAT32 h, INT32 axis);
void draw_rect_outline_axis(FLOAT32 w, FLOAT32 h, INT32 axis);
void draw_rect_outline_corners(FLOAT32 ua, FLOAT32 va, FLOAT32 ub, FLOAT32 vb, INT32 axis);
// centre +- U w/2 +- V h/2; the normal given, else U x V normalised ((0, 0,
// 0) when parallel). Always a vertex array; corner coordinates when the
// layer has a texture unit.
void draw_quad_oriented(FLOAT32 w, FLOAT32 h, const FLOAT32* centre, const FLOAT32* u, const FLOAT32* v,
                        const FLOAT32* normal);
// The caller's four points (12 floats) as they are.
void draw_quad_points(const FLOAT32* points);

// Textured sprites: GL_QUAD_STRIP with the mapping node's corners (the
// default table without a node).
void draw_sprite_quad_xy(const sprite_rect& r);
void draw_sprite_quad_yz(const sprite_rect& r);
void draw_sprite_quad_xz(const sprite_rect& r);
// The same rectangle in loop order (top-left, bottom-left, bottom-right,
// top-right before the turn) with the given primitive, no texture
// coordinates.
void draw_sprite_xy(UINT32 mode, const sprite_rect& r);
void draw_sprite_yz(UINT32 mode, const sprite_rect& r);
void draw_sprite_xz(UINT32 mode, const sprite_rect& r);
// Corners only (12 floats), strip order or loop order.
void sprite_corners_strip_xy(FLOAT32* out, const sprite_rect& r);
void sprite_corners_strip_yz(FLOAT32* out, const sprite_rect& r);
void sprite_corners_strip_xz(FLOAT32* out, const sprite_rect& r);
void sprite_corners_loop_xy(FLOAT32* out, const sprite_rect& r);
void sprite_corners_loop_yz(FLOAT32* out, const sprite_rect& r);
void sprite_corners_loop_xz(FLOAT32* out, const sprite_rect& r);
