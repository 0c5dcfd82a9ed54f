#pragma once
// The FreeFrame GL plug-in host's instance: FFGLPluginInstance holds the
// plug-in library once loaded; c_qvk_plugin_instance is the program's own
// instance. Deleting either while the library is still loaded reports the
// missing Unload() (the program's line first, then the base's) and the base
// closes the library. Without a FreeFrame plug-in library nothing loads.
// View thread only.
#include "base/o_str.h"

class FFGLPluginInstance {
public:
    FFGLPluginInstance() = default;
    virtual ~FFGLPluginInstance();
    FFGLPluginInstance(const FFGLPluginInstance&) = delete;
    FFGLPluginInstance& operator=(const FFGLPluginInstance&) = delete;

    // Opens the plug-in library; false (nothing loaded) when it can't be.
    bool Load(C_PCHAR file_name);
    // Closes the library (nothing when none is loaded).
    void Unload();
    bool is_loaded() const { return library != nullptr; }

protected:
    void* library = nullptr;
    o_str file;
};

class c_qvk_plugin_instance : public FFGLPluginInstance {
public:
    ~c_qvk_plugin_instance() override;
};
