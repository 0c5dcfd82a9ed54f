#pragma once
// Solid shapes: axis-aligned boxes and cubes (corners c0 .. c7: c0 (+,+,+),
// c1 (+,+,-), c2 (+,-,-), c3 (+,-,+), c4 (-,+,+), c5 (-,+,-), c6 (-,-,-),
// c7 (-,-,+), + the second corner's coordinate), boxes by eight corners or
// on three axes, box edges, elliptic and frustum bands, the corner cut, the
// flat triangle, and shape::init, which sizes the shared buffers at start.
// They send normals when the layer wants them and texture coordinates when
// it has a texture unit. View thread, GL context current.
#include "base/types.h"
#include "draw/guf.h"

namespace shape {
// Grows both scratch vertex arrays to at least 1024 vertices and gives
// shape_cube_set its 24 points with the face normals and fixed texture
// coordinates (tag "shape::init"). When that fails the set stays empty and
// the boxes draw face by face from their eight corners.
void init();
}  // namespace shape

// The 24 face corners of the last box drawn through arrays, with the face
// normals and fixed texture coordinates.
extern c_guf shape_cube_set;

// The corner stores (24 floats each, c0 .. c7). View thread only.
struct shape_corners_rec {
    FLOAT32 default_cube[24] = {};  // the unit cube, made on first use
    bool default_made = false;
    FLOAT32 sized_cube[24] = {};    // the cube of side sized_side
    FLOAT32 sized_side = -42.4242439f;  // no caller passes it: the first call computes
    UINT32 sized_computes = 0;      // times the sized corners were computed
    FLOAT32 box[24] = {};           // written by draw_box, the edge functions and set_box_corners
    bool set_normals_faces = false;  // shape_cube_set holds the face-table normals
};
extern shape_corners_rec shape_corners;

// The face table: four corners a face (GL_QUADS), the faces' normals.
extern const UINT8 box_face_index[24];
extern const FLOAT32 box_face_normal[6][3];

void draw_cube_textured();
// The cube of side s centred on the origin; the corners are recomputed
// only when s changes (a NaN keeps them).
void draw_cube(FLOAT32 s);
// The box between (x0, y0, z0) and (x1, y1, z1), stored as the box corners;
// with a 3D texture enabled on the current unit, faces with 3D coordinates.
void draw_box(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);
void draw_box_corners(const FLOAT32* corners);
void draw_box_corners_flags(const FLOAT32* corners, bool normals, bool texture);
// Face normals b, a, -c, -b, -a, c for faces 0 .. 5; no texture coordinates.
void draw_box_corners_normals(const FLOAT32* corners, const FLOAT32* a, const FLOAT32* b, const FLOAT32* c);
// size (3), centre, axes X, Y, Z: the box centre +- size/2 along the axes.
void draw_box_oriented(const FLOAT32* size, const FLOAT32* centre, const FLOAT32* x, const FLOAT32* y,
                       const FLOAT32* z);
// The box corners as faces with 3D texture coordinates by corner.
void draw_box_tex3d();
// The eight edges (z edges and the z+ outline) / all twelve.
void draw_box_edges(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);
void draw_box_edges_all(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);
void set_box_corners(FLOAT32 unused, FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);
// c0 .. c7 of a cube of side s centred on the origin into out (24 floats).
void cube_corners(FLOAT32* out, FLOAT32 s);
void box_corners_make(FLOAT32* out, FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1);

// Elliptic band along z: n angles at 0, -1/(n-1), ... and exactly 1 turn.
void draw_band(const FLOAT32* size, const FLOAT32* centre, INT32 n);
// Truncated elliptic cone band on three axes (radius 0.75 at the base, 0.25
// at the top, times the half size).
void draw_frustum_band(const FLOAT32* size, const FLOAT32* centre, const FLOAT32* x, const FLOAT32* y,
                       const FLOAT32* z, INT32 n);
// Band of 12 segments around an axis; nothing for another axis.
void draw_band_axis(const FLOAT32* size, const FLOAT32* centre, INT32 axis);
// The three inner faces and the cut of a truncated octant corner.
void draw_corner_cut();

// One triangle with its face normal (the normalised (b - a) x (c - a)).
void draw_flat_triangle(const FLOAT32* a, const FLOAT32* b, const FLOAT32* c);
