// The extension loader (gl_loader.h). This file alone sees GLEW's
// declarations: they name the GL functions as macros, which the dispatch
// table's forwarders may not meet.
#include <GL/glew.h>

#include "gol/core/gl_entries.h"
#include "gol/core/gl_loader.h"

namespace GOL::OS {

bool glew_start(C_PCHAR* error)
{
    // Every entry point the implementation gives, not only those of the
    // extensions it lists.
    glewExperimental = GL_TRUE;
    const GLenum code = glewInit();
    if (code == GLEW_OK)
        return true;
    if (error != nullptr)
        *error = reinterpret_cast<C_PCHAR>(glewGetErrorString(code));
    return false;
}

C_PCHAR glew_version()
{
    const GLubyte* text = glewGetString(GLEW_VERSION);
    return text != nullptr ? reinterpret_cast<C_PCHAR>(text) : "";
}

bool glew_gl_3_0()
{
    return GLEW_VERSION_3_0 != GL_FALSE;
}

void glew_addresses(void** out)
{
    int i = 0;
    // A GL 1.1 function is the library's own symbol; the others are the
    // pointers the loader filled.
#define QVK_GL_ADDRESS(ret, name, params, args) out[i++] = reinterpret_cast<void*>(name);
    QVK_GL_ENTRIES(QVK_GL_ADDRESS)
#undef QVK_GL_ADDRESS
}

}  // namespace GOL::OS
