// The FreeFrame GL plug-in instance: a library that is absent loads nothing
// (the only case on a machine without FreeFrame plug-ins); an instance
// deleted while its library is loaded reports the missing Unload(), the
// program's line before the base's; after Unload() deleting it says
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "bdd/hardware/ffgl_instance.h"

namespace {
// Any shared library serves as a loaded plug-in library.
const std::string some_library = std::string(QVK_BINARY_DIR) + "/fake_touch_lib/libPQMTClient.so";
}  // namespace

TEST(FfglInstance, AbsentLibraryLoadsNothing)
{
    print_probe probe;
    c_qvk_plugin_instance* plugin = new c_qvk_plugin_instance();
    EXPECT_FALSE(plugin->Load(QVK_BINARY_DIR "/no_such_folder/plugin.so"));
    EXPECT_FALSE(plugin->is_loaded());
    EXPECT_EQ(probe.count("can't load the plugin"), 1);
    delete plugin;
    EXPECT_EQ(probe.count("without calling Unload()"), 0);
}

TEST(FfglInstance, DeletedWhileLoadedReportsTheMissingUnload)
{
    const struct {
        bool unload_first;
        int reports;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        print_probe probe;
        FFGLPluginInstance* plugin = new c_qvk_plugin_instance();
        ASSERT_TRUE(plugin->Load(some_library.c_str())) << some_library;
        EXPECT_TRUE(plugin->is_loaded());
        if (c.unload_first)
            plugin->Unload();
        delete plugin;
        EXPECT_EQ(probe.count("FFGL plugin deleted without calling Unload()"), c.reports);
        EXPECT_EQ(probe.count("FFGLPluginInstance deleted without calling Unload()"), c.reports);
        if (c.reports) {
            const auto lines = probe.lines();
            size_t own = lines.size(), base = lines.size();
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].find("FFGL plugin deleted") != std::string::npos)
                    own = i;
                if (lines[i].find("FFGLPluginInstance deleted") != std::string::npos)
                    base = i;
            }
            ASSERT_LT(base, lines.size());
            EXPECT_LT(own, base) << "the program's line first";
        }
    }
}
