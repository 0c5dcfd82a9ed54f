// The FreeFrame GL plug-in instances (ffgl_instance.h): loading and
// unloading the plug-in library, and the reports of an instance deleted
// while its library is loaded. View thread only.
#include "bdd/hardware/ffgl_instance.h"

#include "base/print.h"
#include "platform/library.h"

FFGLPluginInstance::~FFGLPluginInstance()
{
    if (library == nullptr)
        return;
    print_error("FFGLPluginInstance deleted without calling Unload()");
    Unload();
}

bool FFGLPluginInstance::Load(C_PCHAR file_name)
{
    Unload();
    file.set(file_name ? file_name : "");
    if (file.len == 0) {
        print_error("%s() no plugin file given", "FFGLPluginInstance::Load");
        return false;
    }
    library = system_library_open(file.c_str());
    if (library == nullptr)
        print_error("%s() can't load the plugin %s", "FFGLPluginInstance::Load", file.c_str());
    return library != nullptr;
}

void FFGLPluginInstance::Unload()
{
    if (library)
        system_library_close(library);
    library = nullptr;
}

c_qvk_plugin_instance::~c_qvk_plugin_instance()
{
    if (is_loaded())
        print_error("FFGL plugin deleted without calling Unload()");
}
