#pragma once
// The blob drawing helpers: boxes and ellipses of blobs (at their place or
// placed by an offset and a scale), centre crosses, outlines at a depth, fiducial
// numbers, the falloff of a point inside blob boxes, the scale and offset of a
// blob, and the packed six-word form of a blob. The drawing functions send
// their GL calls at once, in the caller's colour and line width; they change
// no module state. View thread only, with the GL context current for the
// drawing functions.
#include <vector>

#include "base/types.h"
#include "bdd/point/blob.h"

// The packed form of one blob: id, centre, width, height, angle (turns).
#pragma pack(push, 1)
struct st_blob_compact {
    INT32 id;
    FLOAT32 x, y;
    FLOAT32 width, height;
    FLOAT32 angle;
};
#pragma pack(pop)
static_assert(sizeof(st_blob_compact) == 24, "six packed 32-bit fields");

// The values the blob drawing shares with the blob module, which sets them
// from its parameters before it draws. View thread only.
struct blob_draw_state {
    INT32 ellipse_segments = 24;        // segments of a blob ellipse
    FLOAT32 instance_size_factor = 1;   // left by the blob module's copies
    FLOAT32 instance_size_min = 0;
    FLOAT32 cross[4][3] = {};           // the vertices of the last cross drawn
};
extern blob_draw_state g_blob_draw;

// A valid blob's box (or ellipse, phase its angle) centred at (x, y, z),
// width (x_max - x_min) fu and height (y_max - y_min) fv, neither below 0,
// with the render node's primitive; texture coordinates from the mapping
// node while the layer has a texture unit. Nothing for an invalid blob.
void draw_blob_box(const c_blob& blob, FLOAT32 fu, FLOAT32 fv, bool ellipse, FLOAT32 z);
void draw_blob_box_all(const std::vector<c_blob>& list, const FLOAT32 f[2], bool ellipse, FLOAT32 z);
// The same centred at ((x + offset x) scale x, (y + offset y) scale y,
// offset z scale z), each size at least `least` (not scaled).
void draw_blob_box_placed(const c_blob& blob, const FLOAT32 offset[3], const FLOAT32 scale[3], FLOAT32 fu,
                          FLOAT32 fv, FLOAT32 least, bool ellipse);
void draw_blob_box_placed_all(const std::vector<c_blob>& list, const FLOAT32 offset[3], const FLOAT32 scale[3],
                              FLOAT32 factor, FLOAT32 least, bool ellipse);
// Two lines of length s crossing at a valid blob's centre, at depth z.
void draw_blob_cross(const c_blob& blob, FLOAT32 s, FLOAT32 z);
void draw_blob_crosses(const std::vector<c_blob>& list, FLOAT32 s, FLOAT32 z);
// One outline at depth z (a translation there and back, none for 0): a band
// of its width when `band`, else a line strip (a loop when closed).
void draw_polyline_z(c_polyline_2d& line, bool band, FLOAT32 z);
// The outline of every blob, valid or not.
void draw_polylines_z(std::vector<c_blob>& list, bool band, FLOAT32 z);
// The decimal fiducial number at the blob: moved left by 0.05 a character and down by
// 0.05, scaled by 0.1, in font 0.
void draw_text_gl(const c_blob& blob);
// draw_text_gl for every blob whose fiducial number is not 0.
void draw_text_gl_all(const std::vector<c_blob>& list);
// The x offset draw_text_gl moves a text of that number by (-0.05 a character).
FLOAT32 blob_text_shift(INT32 fiducial);

// One copy of the layer's multiple node per blob, at
// ((x + offset x) scale x, (y + offset y) scale y, offset z scale z), sized by
// the box times the scale, the node's sizes and instance_size_factor (at
// least instance_size_min), the node's instance chosen by the blob's id. A
// blob that is not valid is drawn at the place and size of the blob before
// it (none before the first valid blob); nothing without a node.
void draw_multiple_at_blobs(const std::vector<c_blob>& list, const FLOAT32 offset[3], const FLOAT32 scale[3]);

// For every box holding (px, py), bounds included: 1 - r with r the point's
// distance from the centre in units of the inscribed ellipse; a value above
// 0 adds to *sum and counts one in *count.
void blobs_falloff_at(const std::vector<c_blob>& list, FLOAT32 px, FLOAT32 py, FLOAT32* sum, INT32* count);
// The outline and the six coordinates become v scale + offset, per axis.
void blob_scale_offset(c_blob& blob, const FLOAT32 scale[2], const FLOAT32 offset[2]);
// Fills id, centre, box and angle from a packed record (valid becomes true;
// area, fiducial and outline are left); gives the next record.
const st_blob_compact* blob_from_compact(c_blob& blob, const st_blob_compact* record);
// Writes the packed record at *write and moves *write past it.
void blob_to_compact(const c_blob& blob, UINT8** write);
