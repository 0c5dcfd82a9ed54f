#pragma once
// What the current GL context can do: the loader start, the context's
// identity strings and version, extension and version tests, one check per
// optional feature, and the use flags (offered by the context AND allowed by
// the GL preferences). The flags themselves are the GL layer's settings
// (gol/core/gol_settings.h). GOL::OS::init runs on the window thread right after
// the context is made; everything else on the view thread with the context
// current.
#include "base/types.h"

namespace GOL {

namespace OS {

// Set while the loader has not started (a failed start leaves it set).
extern bool init_pending;

// Starts the GL entry-point loader on the current context, once per process.
void init();
// The loader's GL 3.0 flag: the context is 3.0 or later, so the extension
// lookup walks the indexed list. Set by init.
extern bool gl_version_3_0;
bool loader_gl_3_0();
// The context is a core profile (read by init).
extern bool core_profile;
// The loader's version text.
C_PCHAR loader_version();

// Swap control: sets vsync_can (the second form only answers).
bool check_swap_control();
bool query_swap_control();
// Swap interval 1 or 0; nothing unless vsync_can.
void enable_vsync();
void disable_vsync();
// "Extensions WGL : " and the window system's extension names.
void print_wgl_extensions();

}  // namespace OS

// Version M.m is reached by the context's version.
bool is_version_reached(INT32 major, INT32 minor);
// True when the context lists the extension; a null or empty name is false
// without a line.
bool is_extension_supported(C_PCHAR name);
// True when the version is reached (a required major of 0 never is) or one
// of the extensions is present; a null extension ends the list. Prints the
// "Need version" line when all are missing.
bool need_version_or_ext(INT32 major, INT32 minor, C_PCHAR ext_1 = nullptr, C_PCHAR ext_2 = nullptr,
                         C_PCHAR ext_3 = nullptr);

// Vendor flags from a vendor text (at most one is set).
void detect_vendor(C_PCHAR vendor);
// Identity texts, version, profile, context flags and the version-only
// capability flags.
void read_context_strings();
// Texture unit and sampler counts, then the texture feature checks.
void init_texture_caps();

// Feature checks, each callable alone.
void check_texture_env_combine();
void check_blend_equation_advanced();
void check_texture_swizzle();
void check_texture_anisotropic();
void check_texture_float();
void check_texture_npot();
void check_texture_rectangle();
void check_texture_compression();
void check_vao();
void check_point_sprite();

// Use flags.
void update_caps();
bool update_shader_caps();
void update_vao_use();

// "Extensions : " and the extension names.
void print_extensions();

// Accessors.
INT32 get_version_major();
INT32 get_version_minor();
bool is_forward_compatible();
bool is_debug();
bool is_robust_access();
bool is_no_error();
C_PCHAR get_vendor();
C_PCHAR get_renderer();
C_PCHAR get_version();
C_PCHAR get_shading();
C_PCHAR get_profile();
// True when the context is a core profile: the fixed-function queries and
// calls (light count, fixed texture units, bit planes of the window, matrix
// stack depths, client arrays) do not exist there and are not sent.
bool is_core_profile();


}  // namespace GOL
