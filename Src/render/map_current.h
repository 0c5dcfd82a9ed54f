#pragma once
// The settings of the mapping node in use, as the texture-coordinate
// generators read them: the record of the current mapping node, which the
// node fills from its parameters and from its update (the window
// is its coordinate range: the scrolling offset minus the origin, then the
// size after its factor and centring, as its corner tables). View thread only.
#include "base/types.h"

struct map_settings {
    bool tex_flip_uv = false;
    bool tex_mirror_u = false;
    bool tex_mirror_v = false;
    bool tex_hexa = false;
    FLOAT32 tex_hexa_du = 1.0f;
    FLOAT32 tex_hexa_dv = 1.0f;
    FLOAT32 tex_offset_2 = 0.0f;
    FLOAT32 tex_offset_4 = 0.0f;
    FLOAT32 tex_offset_6 = 0.0f;
    FLOAT32 tex_offset_factor = 0.0f;
    // The current coordinate window.
    FLOAT32 u_start = 0.0f;
    FLOAT32 u_end = 1.0f;
    FLOAT32 v_start = 0.0f;
    FLOAT32 v_end = 1.0f;
    // The three values of polygon fans: the centre takes (s, c0) and the rim
    // (s, c1), or (c0, s) and (c1, s) with the flip. s is the middle of the
    // u window, c0 and c1 the ends of the v window.
    FLOAT32 poly_s = 0.5f;
    FLOAT32 poly_c0 = 0.0f;
    FLOAT32 poly_c1 = 1.0f;
};

// The current mapping node's settings (those of c_map::cur()); null while no
// mapping node is in use. Making a node current makes its record current.
map_settings* map_current();
