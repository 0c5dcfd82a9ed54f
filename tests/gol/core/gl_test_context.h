#pragma once
// A small X window with a GLX context, current on the calling thread, for
// tests that draw with real GL (Mesa's software renderer under Xvfb).
// Tests call GL_TEST_CONTEXT_OR_SKIP(ctx): when no display opens the case
// fails under CI and scripts/test.sh and is skipped elsewhere
// (common/display_required.h).
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include "common/display_required.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"

class gl_test_context {
public:
    gl_test_context(int width = 64, int height = 64, bool debug = false)
    {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            reason_ = "no X display";
            return;
        }
        static const int attribs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                      GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                      GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24,
                                      GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
        int nb = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attribs, &nb);
        if (configs == nullptr || nb <= 0) {
            reason_ = "no GLX frame-buffer configuration";
            return;
        }
        GLXFBConfig config = configs[0];
        XFree(configs);
        XVisualInfo* vi = glXGetVisualFromFBConfig(display_, config);
        if (vi == nullptr) {
            reason_ = "no visual";
            return;
        }
        Window root = RootWindow(display_, vi->screen);
        XSetWindowAttributes swa{};
        swa.colormap = colormap_ = XCreateColormap(display_, root, vi->visual, AllocNone);
        swa.border_pixel = 0;
        window_ = XCreateWindow(display_, root, 0, 0, width, height, 0, vi->depth, InputOutput,
                                vi->visual, CWColormap | CWBorderPixel, &swa);
        XFree(vi);
        using create_fn = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        auto create = reinterpret_cast<create_fn>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        if (create != nullptr) {
            // A compatibility context: the system draws with fixed-function GL too.
            const int ctx_attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0,
                                       GLX_CONTEXT_FLAGS_ARB, debug ? GLX_CONTEXT_DEBUG_BIT_ARB : 0, None};
            context_ = create(display_, config, nullptr, True, ctx_attribs);
        }
        if (context_ == nullptr)
            context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
        if (context_ == nullptr) {
            reason_ = "no GLX context";
            return;
        }
        if (!glXMakeCurrent(display_, window_, context_)) {
            reason_ = "make current failed";
            return;
        }
        qgl::load();
        // A new context holds GL's initial state: the GL layer's shadows
        // start from it, whatever an earlier case's context left in them.
        GOL::state_cache = GOL::state_cache_rec();
        ok_ = true;
    }
    ~gl_test_context()
    {
        if (display_ == nullptr) return;
        if (context_ != nullptr) {
            glXMakeCurrent(display_, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (window_ != 0) XDestroyWindow(display_, window_);
        if (colormap_ != 0) XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
    }
    gl_test_context(const gl_test_context&) = delete;
    gl_test_context& operator=(const gl_test_context&) = delete;

    bool ok() const { return ok_; }
    // A display opened but no context could be made current: a real failure.
    bool display_opened() const { return display_ != nullptr; }
    const char* reason() const { return reason_; }
    void swap() { glXSwapBuffers(display_, window_); }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    bool ok_ = false;
    const char* reason_ = "";
};

// Ends the test when no X display opens (a failure under CI and
// scripts/test.sh, a skip elsewhere); fails when a display opened but no GL
// context could be made current.
#define GL_TEST_CONTEXT_OR_SKIP(ctx)                                    \
    if (!(ctx).display_opened()) {                                      \
        QVK_DISPLAY_MISSING((ctx).reason());                            \
    }                                                                   \
    ASSERT_TRUE((ctx).ok()) << (ctx).reason()
