#pragma once
// Texture coordinates for grids of points (tubes, strips, uv surfaces) that
// follow the current mapping node's settings (render/map_current.h),
// including its hexagonal mode. Coordinates are written as pairs of floats,
// one pair per point, rows one after the other. View thread only.
#include "base/types.h"

// The mirror fold of one coordinate: the coordinate folded back and forth
// into 0..1 with a period of 2, then kept inside 0.0005 .. 0.9999.
FLOAT32 uv_mirror_fold(FLOAT32 x);

// Fills rows x points coordinate pairs from the current mapping node's
// window. The u direction runs from u end to u start when the node's flip
// flag equals flip_expected, from u start to u end otherwise. wrap: the rows
// close on themselves (the u step divides by rows instead of rows - 1). The
// scales multiply the u and v steps (not used in hexagonal mode). Needs at
// least 2 points and 2 rows (1 with wrap); other counts, a null output or no
// current mapping node print an error (the last one fills zeros).
void tube_uv_from_map(FLOAT32* out, INT32 rows, INT32 points, bool wrap, bool flip_expected, FLOAT32 u_scale,
                      FLOAT32 v_scale);

// The hexagonal rule alone, with the window given by the caller (rows start
// at u = row_start and span across_extent; points start at v = along_start
// and span along_extent) and the current node's hexagonal settings. Writes
// rows x points pairs at *cursor and advances *cursor past them.
void tube_uv_hexa_grid(FLOAT32** cursor, INT32 rows, INT32 points, FLOAT32 row_start, FLOAT32 along_start,
                       FLOAT32 across_extent, FLOAT32 along_extent);
