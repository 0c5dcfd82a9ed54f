/*
 * Lets a test change the global texture switches of the GL layer and leave them as it found them.
 * A tex_settings_saved object copies the switches when it is built, so it must exist before
 * tex_settings_plain() or tex_mipmaps_on() changes them. Those two end by refreshing the filter
 * state, which the texture tables derive from the switches. The query helpers need a current GL
 * context and report on whichever texture is bound to the target, while gl_counting measures the
 * GL calls made during its own lifetime.
 */
#pragma once
// Shared set-up of the texture tests: the texture switches of the GL layer
// saved and put back, the texture tables released, unit 0 current, and GL
// helpers that read the bound texture's state back.
#include <gtest/gtest.h>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/tex_names.h"

// The member initialisers do the saving, so building the object is the snapshot. There is no
// destructor: the owner has to call restore().
struct tex_settings_saved {
    bool mono_is_alpha = GOL::texture_mono_is_alpha;
    bool swizzle_can = GOL::b_swizzle_can;
    bool fbo_can = GOL::fbo_can;
    bool mipmap_allow = GOL::texture_mipmap_generate_allow;
    bool mip_1d = GOL::texture_1d_mipmap_generate;
    bool mip_2d = GOL::texture_2d_mipmap_generate;
    bool mip_3d = GOL::texture_3d_mipmap_generate;
    bool near_2d = GOL::texture_2d_force_nearest;
    bool lin_2d = GOL::texture_2d_force_linear;
    bool near_3d = GOL::texture_3d_force_nearest;
    bool lin_3d = GOL::texture_3d_force_linear;
    UINT32 min_2d = GOL::texture_2d_minification;
    UINT32 mag_2d = GOL::texture_2d_magnification;
    UINT32 default_format = GOL::texture_default_format;
    bool compression = GOL::texture_compression;
    bool compression_can = GOL::texture_compression_can;
    bool filtering_can = GOL::texture_filtering_can;
    bool anisotropic = GOL::texture_filtering_anisotropic;
    bool error_check = GOL::error_check;
    bool verbose = GOL::texture_verbose;
    bool unit_verbose = GOL::texture_unit_verbose;
    // This saves which unit was current, as a pointer, and not the contents of that unit.
    GOL::texture_unit_state* unit = GOL::texture_unit_cur;

    void restore() const
    {
        GOL::texture_mono_is_alpha = mono_is_alpha;
        GOL::b_swizzle_can = swizzle_can;
        GOL::fbo_can = fbo_can;
        GOL::texture_mipmap_generate_allow = mipmap_allow;
        GOL::texture_1d_mipmap_generate = mip_1d;
        GOL::texture_2d_mipmap_generate = mip_2d;
        GOL::texture_3d_mipmap_generate = mip_3d;
        GOL::texture_2d_force_nearest = near_2d;
        GOL::texture_2d_force_linear = lin_2d;
        GOL::texture_3d_force_nearest = near_3d;
        GOL::texture_3d_force_linear = lin_3d;
        GOL::texture_2d_minification = min_2d;
        GOL::texture_2d_magnification = mag_2d;
        GOL::texture_default_format = default_format;
        GOL::texture_compression = compression;
        GOL::texture_compression_can = compression_can;
        GOL::texture_filtering_can = filtering_can;
        GOL::texture_filtering_anisotropic = anisotropic;
        GOL::error_check = error_check;
        GOL::texture_verbose = verbose;
        GOL::texture_unit_verbose = unit_verbose;
        GOL::texture_unit_cur = unit;
    }
};

// Plain settings for a test: no forced filters, no mipmaps, no compression,
// error checking off, unit 0 current with no slot recorded.
inline void tex_settings_plain()
{
    GOL::texture_mono_is_alpha = false;
    GOL::b_swizzle_can = true;
    GOL::fbo_can = false;
    GOL::texture_mipmap_generate_allow = false;
    GOL::texture_2d_force_nearest = false;
    GOL::texture_2d_force_linear = false;
    GOL::texture_3d_force_nearest = false;
    GOL::texture_3d_force_linear = false;
    GOL::texture_default_format = 0;
    GOL::texture_compression = false;
    GOL::texture_filtering_can = false;
    GOL::error_check = false;
    GOL::texture_verbose = false;
    GOL::texture_unit_verbose = false;
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    // Slot numbers start at 0, so a negative value matches none of them.
    GOL::texture_unit_states[0].bind_2d = -128;
    GOL::texture_unit_states[0].bind_3d = -128;
    // The refresh comes last because it computes from the switches above; run earlier, it would
    // work from the previous test's values.
    GOL::tex_filter_state_refresh();
}

// Mipmap generation of all dimensions on.
inline void tex_mipmaps_on()
{
    // A dimension generates mipmaps when its own switch, the general permission and framebuffer
    // support are all true, so setting one of them is not enough.
    GOL::fbo_can = true;
    GOL::texture_mipmap_generate_allow = true;
    GOL::texture_2d_mipmap_generate = true;
    GOL::texture_3d_mipmap_generate = true;
    GOL::tex_filter_state_refresh();
}

// Tables released and the memory total back to 0 after a test.
inline void tex_tables_reset()
{
    GOL::tex_tables_release();
    // The total is cleared after the release, which itself subtracts the bytes recorded in the
    // tables. This drops what a test added to the total without recording it in a table.
    GOL::texture_memory_total = 0;
    GOL::memory_used_texture_MiB = 0;
}

inline GLint tex_parameter(GLenum target, GLenum name)
{
    // GL leaves the variable untouched when a query fails, so a rejected name reads as 0.
    GLint value = 0;
    qgl::glGetTexParameteriv(target, name, &value);
    return value;
}

inline GLint tex_level_parameter(GLenum target, GLenum name)
{
    GLint value = 0;
    // The query is for level 0, the base image.
    qgl::glGetTexLevelParameteriv(target, 0, name, &value);
    return value;
}

inline GLint gl_int(GLenum name)
{
    GLint value = 0;
    qgl::glGetIntegerv(name, &value);
    return value;
}

// Counts GL calls for a scope.
class gl_counting {
public:
    gl_counting()
    {
        // The counters are global. Scopes must not be nested, because the inner one clears the
        // outer one's counts at both ends.
        qgl::reset_counts();
        qgl::set_counting(true);
    }
    ~gl_counting()
    {
        qgl::set_counting(false);
        qgl::reset_counts();
    }
    std::uint64_t operator()(qgl::entry e) const { return qgl::call_count(e); }
};
