// The FreeFrame GL plug-in instance: a library that is absent loads nothing
// (the only case on a machine without FreeFrame plug-ins); an instance
// deleted while its library is loaded reports the missing Unload(), the
// program's line before the base's; after Unload() deleting it says
// nothing. The FreeFrame module tries each plug-in file once.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "bdd/hardware/ffgl_instance.h"
#include "bdd/hardware/hardware_modules.h"
#include "object/object_model_fixture.h"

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

// The module's update tries each plug-in file once: a failure is reported
// once however many frames pass, a new name is tried again, a library that
// loads stays loaded, and destroying the module unloads it without reports.
namespace {
class FfglModule : public object_model_test {};
}  // namespace

TEST_F(FfglModule, EachFileIsTriedOnceAndTheModuleUnloadsIt)
{
    auto* m = c_obj_ui::obj_new<c_bdd_ffgl>(c_root::root);
    ASSERT_NE(m, nullptr);
    const std::string absent = std::string(QVK_BINARY_DIR) + "/no_such_folder/plugin.so";
    const struct {
        std::string path;
        const char* report;  // printed once over the frames, or null
        bool loaded;
    } steps[] = {
        {"", "FFGLPluginInstance::Load() no plugin file given", false},
        {absent, "FFGLPluginInstance::Load() can't load the plugin", false},
        {some_library, nullptr, true},
    };
    for (const auto& s : steps) {
        print_probe probe;
        m->plugin_path.set(s.path.c_str());
        for (int frame = 0; frame < 5; ++frame)
            m->update();
        EXPECT_EQ(m->plugin.is_loaded(), s.loaded) << s.path;
        if (s.report) {
            EXPECT_EQ(probe.count(s.report), 1) << s.path;
        }
        EXPECT_EQ(probe.count("FFGLPluginInstance::Load()"), s.report ? 1 : 0) << s.path;
    }
    print_probe probe;
    delete m;
    EXPECT_EQ(probe.count("without calling Unload()"), 0);
}
