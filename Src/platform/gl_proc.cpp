// GL entry points looked up by name and the GLX side of the current context
// (its extension string, the swap interval). On the thread whose GL context
// is current; nothing is cached here.
#include "platform/gl_proc.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <cerrno>
#include <cstring>

namespace {

bool has_word(const char* list, const char* word)
{
    if (list == nullptr || word == nullptr || word[0] == 0)
        return false;
    const size_t n = std::strlen(word);
    // Accepts whole words only, since one extension's name can begin another's.
    // "GLX_EXT_swap_control" is also found in "GLX_EXT_swap_control_tear", but there p[20] is "_",
    // so the search goes on behind it. p[-1] is read only when p is not the start of the list.
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n) {
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[n] == 0 || p[n] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

template <class T>
T proc(const char* name)
{
    return reinterpret_cast<T>(system_gl_proc(name));
}

// X errors raised by one request, caught by a temporary handler.
int x_error_code = 0;
int catch_x_error(Display*, XErrorEvent* event)
{
    // Keeps the code for the caller and returns. Xlib's default handler would end the program
    // instead.
    x_error_code = event->error_code;
    return 0;
}

}  // namespace

void* system_gl_proc(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

const char* system_gl_window_extensions()
{
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    if (display == nullptr || context == nullptr)
        return nullptr;
    // The default screen stands in if the query below leaves the variable untouched.
    int screen = DefaultScreen(display);
    glXQueryContext(display, context, GLX_SCREEN, &screen);
    return glXQueryExtensionsString(display, screen);
}

const char* system_gl_swap_control_name()
{
    const char* list = system_gl_window_extensions();
    // EXT is tried first, so it wins when both are offered; the set and get functions branch on
    // the name returned here.
    if (has_word(list, "GLX_EXT_swap_control"))
        return "GLX_EXT_swap_control";
    if (has_word(list, "GLX_MESA_swap_control"))
        return "GLX_MESA_swap_control";
    return nullptr;
}

bool system_gl_swap_interval_set(int interval)
{
    const char* name = system_gl_swap_control_name();
    if (name == nullptr) {
        errno = ENOTSUP;
        return false;
    }
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (std::strcmp(name, "GLX_EXT_swap_control") == 0) {
        auto set = proc<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT");
        // A name can yield an address even when the call can't be used, and the EXT call needs a
        // drawable to act on.
        if (set == nullptr || drawable == 0) {
            errno = ENOTSUP;
            return false;
        }
        // Errors of earlier requests are delivered now, to the handler that was there before, and
        // are not mistaken for a failure of the swap interval.
        XSync(display, False);
        x_error_code = 0;
        XErrorHandler previous = XSetErrorHandler(&catch_x_error);
        set(display, drawable, interval);
        // The EXT call returns nothing, so a refusal shows only as an X error. Errors arrive late;
        // this round trip brings them in while catch_x_error is still installed. Without it they
        // would reach the previous handler and the function would report success.
        XSync(display, False);
        XSetErrorHandler(previous);
        if (x_error_code != 0) {
            errno = EINVAL;
            return false;
        }
        return true;
    }
    auto set = proc<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA");
    // The MESA call takes an unsigned interval, so a negative one is refused here; -1 would
    // otherwise turn into 4294967295.
    if (set == nullptr || interval < 0) {
        errno = set == nullptr ? ENOTSUP : EINVAL;
        return false;
    }
    int result = set(static_cast<unsigned int>(interval));
    // Unlike the EXT call, this one reports failure by its result, so no error handler is needed.
    if (result != 0) {
        errno = EINVAL;
        return false;
    }
    return true;
}

int system_gl_swap_interval_get()
{
    const char* name = system_gl_swap_control_name();
    if (name == nullptr)
        return -1;
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (std::strcmp(name, "GLX_EXT_swap_control") == 0) {
        if (drawable == 0)
            return -1;
        // Stays 0 when the query writes nothing.
        unsigned int value = 0;
        glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &value);
        return static_cast<int>(value);
    }
    auto get = proc<PFNGLXGETSWAPINTERVALMESAPROC>("glXGetSwapIntervalMESA");
    return get != nullptr ? get() : -1;
}

bool system_gl_swap_current()
{
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return false;
    glXSwapBuffers(display, drawable);
    return true;
}
