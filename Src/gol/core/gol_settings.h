#pragma once
// The GL layer's process-wide settings: one variable per row of the GL
// preferences (c_gol_ui) and the GL rows of the starting preferences, all
// listed once in gol/core/gol_settings_rows.h. The user's switches are read by the
// GL layer, the renderer and the drawing modules on every use; the read-outs
// (capabilities, limits, counters) are written by the GL layer once a context
// exists. Each variable starts at the
// value that its preference row gives it, so the layer behaves the same
// before the preference objects exist. View thread only.
#include "base/o_str.h"
#include "base/types.h"

namespace GOL {

// The fixed-function texture units and the samplers that the layer handles.
constexpr INT32 TEXTURE_UNIT_NB_MAX_GOL = 4;
constexpr INT32 TEXTURE_SAMPLER_NB_MAX_GOL = 16;
// The most vertices a drawing the program makes itself from a count asked
// for (a script's sphere, grid or strip) may emit: a larger one draws
// nothing, with an error line. Counts that GL reads from arrays are bound by
// those arrays instead.
constexpr UINT64 DRAW_VERTEX_NB_MAX = 1u << 24;

#define GOL_GROUP_ROW(title, count, type)
#define GOL_SETTING(ctype, name, initial, type, def, row_initial, min, max, options) extern ctype name;
#define GOL_SHOWN(name, type, def, row_initial, min, max, options, storage)
#define GOL_PLAIN(ctype, name, initial) extern ctype name;
#include "gol/core/gol_settings_rows.h"

}  // namespace GOL
