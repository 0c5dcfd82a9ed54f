#pragma once
// What the frame-buffer-object module tests share: a fresh object model, the
// GL layer started on a real Mesa context, the 2D image bank with its
// texture table, a pixel-buffer pool, and the process-wide switches put back
// afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/display_required.h"
#include "app/image_banks.h"
#include "files/file.h"
#include "gol/core/fbo.h"
#include "gol/fbo/fbo_module.h"
#include "gol/fbo/fbo_readback.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/tex_names.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_file.h"
// Last: the X headers define names such as None.
#include "gol/core/gl_test_context.h"

class fbo_module_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        saved_npot_allow = GOL::texture_npot_allow;
        saved_npot_can = GOL::b_npot_can;
        saved_viewport_x = GOL::viewport_max_x;
        saved_viewport_y = GOL::viewport_max_y;
        saved_fbo_can = GOL::fbo_can;
        saved_fbo_allow = GOL::fbo_allow;
        saved_dsa = GOL::direct_state_access_use;
        saved_use_pbo = move_from_gpu_use_pbo;
        saved_bgr = move_from_gpu_bgr;
        saved_memory = GOL::memory_used_fbo_MiB;
        // The read-back switches as the program declares them: a texture-flux
        // master made by an earlier case (its rows are bound to these) leaves
        // its own initial values, red and blue exchanged among them.
        move_from_gpu_use_pbo = true;
        move_from_gpu_bgr = false;
        GOL::error_check = false;
        GOL::fbo_color_attachment_max = GOL::FBO_COLOR_ATTACHMENT_LIMIT;
        GOL::fbo_outputs_reset();
    }
    void TearDown() override
    {
        for (c_fbo* m : modules)
            delete m;
        modules.clear();
        c_fbo::current = nullptr;
        c_fbo::previous = nullptr;
        c_fbo::clear_screen_factory = nullptr;
        c_fbo::viewport_make_current = nullptr;
        if (gl_started) {
            delete bind_img_2d;
            bind_img_2d = nullptr;
            GOL::tex_tables_release();
            GOL::pbo_deinit();
            GOL::bind_framebuffer(0);
        }
        GOL::state_cache = GOL::state_cache_rec();
        GOL::forget_renderbuffer_size_max();
        GOL::texture_npot_allow = saved_npot_allow;
        GOL::b_npot_can = saved_npot_can;
        GOL::viewport_max_x = saved_viewport_x;
        GOL::viewport_max_y = saved_viewport_y;
        GOL::fbo_can = saved_fbo_can;
        GOL::fbo_allow = saved_fbo_allow;
        GOL::direct_state_access_use = saved_dsa;
        move_from_gpu_use_pbo = saved_use_pbo;
        move_from_gpu_bgr = saved_bgr;
        GOL::memory_used_fbo_MiB = saved_memory;
        GOL::fbo_outputs_reset();
        GOL::fbo_color_attachment_max = GOL::FBO_COLOR_ATTACHMENT_LIMIT;
        context.reset();
        object_model_stop();
    }

    // A real context with the GL layer started, a 2D bank of 4 x 8 slots
    // with its texture table, and a pool of 8 pixel buffers. False when no
    // display opens (the test then skips).
    bool start_gl()
    {
        context.reset(new gl_test_context(64, 64));
        if (!context->display_opened())
            return false;
        EXPECT_TRUE(context->ok()) << context->reason();
        if (!context->ok())
            return false;
        GOL::state_cache = GOL::state_cache_rec();
        GOL::forget_renderbuffer_size_max();
        GOL::init();
        GOL::update_caps();
        GOL::reset_state();
        GOL::tex_filter_state_refresh();
        // The unit records and the viewport shadow outlive a context.
        for (GOL::texture_unit_state& unit : GOL::texture_unit_states) {
            unit.bind_2d = -128;
            unit.bind_3d = -128;
            unit.enabled = GOL::TEXTURE_TARGET_NONE;
        }
        GOL::activate_texture_unit(0);
        for (INT32& v : GOL::viewport_shadow)
            v = -1;
        GOL::fbo_color_attachment_max_update();
        GOL::fbo_outputs_reset();
        GOL::pbo_use_several = true;
        GOL::pbo_free_dealloc = false;
        GOL::pbo_check();
        GOL::pbo_alloc_buf(8);
        bind_img_2d = new c_bind_img_2d(4, 8);
        bind_img_2d->refresh();
        gl_started = true;
        return GOL::fbo_can;
    }

    c_fbo* new_module()
    {
        c_fbo* m = new c_fbo();
        modules.push_back(m);
        return m;
    }
    void destroy(c_fbo* m)
    {
        for (auto it = modules.begin(); it != modules.end(); ++it)
            if (*it == m) {
                modules.erase(it);
                break;
            }
        delete m;
    }

    // Renders into the module: update, draw, a clear of the colour.
    static void render_colour(c_fbo* m, float r, float g, float b, float a)
    {
        fbo::update(m);
        m->draw();
        qgl::glClearColor(r, g, b, a);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // What the next binder does: leave, then the current module becomes
    // the previous one.
    static void leave_current()
    {
        fbo::leave();
        c_fbo::previous = c_fbo::current;
        c_fbo::current = nullptr;
    }

    std::unique_ptr<gl_test_context> context;
    std::vector<c_fbo*> modules;
    bool gl_started = false;
    bool saved_npot_allow = true, saved_npot_can = false, saved_fbo_can = false, saved_fbo_allow = true;
    bool saved_dsa = false, saved_use_pbo = true, saved_bgr = false;
    INT32 saved_viewport_x = 0, saved_viewport_y = 0;
    double saved_memory = 0;
};

#define FBO_GL_OR_SKIP()                                                 \
    do {                                                                 \
        if (!start_gl()) {                                               \
            if (context && !context->display_opened())                   \
                QVK_DISPLAY_MISSING(context->reason());                   \
            FAIL() << "no frame buffer objects on this context";         \
        }                                                                \
    } while (0)
