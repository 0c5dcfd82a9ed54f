#pragma once
// The script tables qvk.img (33 functions over the 2D bank) and qvk.img3d
// (18 functions over the 3D bank): slots read at once or by the banks'
// loader threads, readiness, names, erase and swap, saves, the script's
// current images, pixels, colours and gradients, sizes and formats, CPU
// copies and GPU transfers. No help texts. View thread (the thread that runs
// the scripts).
#include "base/o_str.h"
#include "base/types.h"

struct lua_State;

// What the tables need of folders above them, set at start by the
// application; a missing entry gives an empty text.
struct lua_img_hooks {
    // The next free numbered snapshot name; false when there is none.
    bool (*snap_filename)(o_str& out) = nullptr;
};
extern lua_img_hooks lua_img_service;

namespace qvklua::n_img {

// With `qvk` on top of the stack: creates qvk.img, then qvk.img3d; the stack
// is left as found.
void register_all(lua_State* L);

}  // namespace qvklua::n_img

// Plugs register_all into the builder's "img" slot (before the state is made).
void lua_img_plug();
