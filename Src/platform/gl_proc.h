#pragma once
// GL entry points of the current GL implementation, looked up by name, and
// the window system's side of the current GL context (GLX): its extension
// string and the swap interval of the current drawable.

// The address of the GL entry point `name`, or null. On GLX the address does
// not depend on the context; the implementation may return an address for
// any name, so availability is decided from the version and extension
// strings, never from this result.
void* system_gl_proc(const char* name);

// The window system's extension names of the current context's screen
// (space separated), or null when no context is current.
const char* system_gl_window_extensions();

// The swap-control extension of the current context: "GLX_EXT_swap_control",
// else "GLX_MESA_swap_control"; null when neither is offered or no context
// is current.
const char* system_gl_swap_control_name();
// Sets the swap interval of the current drawable; false on failure (the
// reason in errno / the X error reported).
bool system_gl_swap_interval_set(int interval);
// Swaps the buffers of the current drawable; false when no context is
// current.
bool system_gl_swap_current();
// The swap interval of the current drawable, -1 when it can't be read.
int system_gl_swap_interval_get();
