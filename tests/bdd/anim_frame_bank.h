#pragma once
// Texture-animation frames under a GL test context: the program's bank of
// four slots and a texture table standing in while a case runs, and the
// first pixel of the bound 2D texture read back, so a case sees which
// picture a frame binds.
// Include it after the other headers: the GL test context's X headers
// define short names.
#include <algorithm>
#include <vector>

#include "bdd/img_bank.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_test_context.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/root.h"
#undef Bool
#undef None

// The program's bank of four slots, its current slot 0.
struct frame_bank : c_bind_img<c_img_2d> {
    frame_bank() : c_bind_img<c_img_2d>(1, 4) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return get_index_cur(); }
};

// The first pixel of the bound 2D texture's level 0, or (1, 2, 3, 4) when
// it has none.
inline std::vector<int> bound_pixel()
{
    GLint width = 0, height = 0;
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return {1, 2, 3, 4};
    std::vector<UINT8> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    qgl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

// The bank, the animation node and the texture settings in use for a case
// (plain settings, a texture table of four slots), put back after it.
// Made once the case's GL context is.
struct frames_in_use {
    tex_settings_saved settings;
    frame_bank bank;
    c_tex_anim* const saved_current = c_tex_anim::current;
    frames_in_use()
    {
        tex_settings_plain();
        c_tex2d_base::alloc(4);
        bdd_img_bank = &bank;
    }
    // A slot's picture: one pixel of that colour, kept on the CPU side and
    // never uploaded yet; false when it can't be made.
    bool picture(INT32 slot, const UINT8 rgba[4])
    {
        c_img_2d* image = bank.get_img(slot);
        if (image == nullptr || image->set_format_and_alloc(1, 1, qvk::RGBA_INT8, "test") != 0)
            return false;
        std::copy(rgba, rgba + 4, image->data);
        image->cpu_keep = 1;
        image->no_data = 0;
        image->stamp();
        return true;
    }
    // An animation node over frames 0 to `stop`, running per element from
    // `phase` by `step` an element, made the current one; null when it
    // can't be made.
    static c_tex_anim* run_per_element(INT32 stop, FLOAT32 phase, FLOAT32 step)
    {
        c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
        if (anim == nullptr)
            return nullptr;
        anim->start = 0, anim->stop = stop;
        anim->compute_range();
        anim->_active = 1, anim->several = true;
        anim->phase = phase, anim->step_per_element = step;
        c_tex_anim::current = anim;
        return anim;
    }
    ~frames_in_use()
    {
        bdd_img_bank = nullptr;
        c_tex_anim::current = saved_current;
        tex_tables_reset();
        settings.restore();
    }
    frames_in_use(const frames_in_use&) = delete;
    frames_in_use& operator=(const frames_in_use&) = delete;
};
