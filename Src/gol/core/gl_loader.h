#pragma once
// The extension loader of the GL layer (GLEW, its GLX build): started once
// with a GL context current, it looks every GL entry point up; the dispatch
// table (gl_dispatch.h) takes the addresses it found, so that the entry
// points are looked up once. View thread or window thread, with the
// context current.
#include "base/types.h"

namespace GOL::OS {

// Starts the loader; false with the loader's error text in `error` (a
// static text) when it can't.
bool glew_start(C_PCHAR* error);
// The loader's version text ("2.2.0").
C_PCHAR glew_version();
// The loader's flag that the context reaches GL 3.0.
bool glew_gl_3_0();
// The address the loader found for each dispatch entry, in entry order
// (null where it found none): `out` holds qgl::entry_count pointers.
void glew_addresses(void** out);

}  // namespace GOL::OS
