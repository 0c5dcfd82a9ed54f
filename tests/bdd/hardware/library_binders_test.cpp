// The library binders' entry-point lookup: a PQLabs client lacking
// "GetGestureName" binds the other eleven and reports 11 of 12; a web engine
// lacking "wkeVersionString" 5 of 6; an absent library reports every entry
// and 0; unlinking clears every entry; the speech binder binds nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/hardware/touch_libs.h"
#include "bdd/sound/sound_modules.h"

namespace {
const std::string fake = std::string(QVK_BINARY_DIR) + "/fake_touch_lib/libPQMTClient.so";
}

TEST(LibraryBinders, MissingEntryIsReportedAndTheOthersBound)
{
    c_dll_pqlabs pq(fake.c_str());
    ASSERT_TRUE(pq.c_library_shared::load(fake.c_str()));
    print_probe probe;
    EXPECT_FALSE(pq.resolve(true));
    EXPECT_EQ(probe.count("Could not find method GetGestureName"), 1);
    EXPECT_EQ(probe.count("Could not find method"), 1);
    EXPECT_TRUE(probe.has("DLL PQMTClient Found 11 link(s) of 12"));
    for (INT32 i = 0; i < c_dll_pqlabs::ENTRY_NB; ++i)
        EXPECT_EQ(pq.entries[i] != nullptr, i != c_dll_pqlabs::GetGestureName) << c_dll_pqlabs::entry_names[i];

    c_dll_wke wke(fake.c_str());
    print_probe probe_wke;
    EXPECT_FALSE(wke.load());
    EXPECT_EQ(probe_wke.count("Could not find method wkeVersionString"), 1);
    EXPECT_TRUE(probe_wke.has("DLL wke Found 5 link(s) of 6"));

    EXPECT_TRUE(pq.resolve(false));
    for (void* e : pq.entries)
        EXPECT_EQ(e, nullptr);
    pq.c_library_shared::free();
}

TEST(LibraryBinders, AbsentLibraryAndUnlinking)
{
    c_dll_touchco tc(QVK_BINARY_DIR "/no_such_folder/libtouchco.so");
    {
        print_probe probe;
        EXPECT_FALSE(tc.load());
        EXPECT_TRUE(probe.has("LoadLibrary error"));
    }
    {
        // Resolving with no library: every entry reported, none found.
        print_probe probe;
        EXPECT_FALSE(tc.resolve(true));
        EXPECT_EQ(probe.count("Could not find method TC_"), c_dll_touchco::ENTRY_NB);
        EXPECT_TRUE(probe.has("DLL touchco Found 0 link(s) of 8"));
    }
    {
        print_probe probe;
        EXPECT_TRUE(tc.resolve(false));
        EXPECT_TRUE(probe.has("DLL touchco Removed 8 link(s) of 8"));
        for (void* e : tc.entries)
            EXPECT_EQ(e, nullptr);
    }
    {
        c_dll_whisper w("libwhisper.so");
        print_probe probe;
        EXPECT_TRUE(w.resolve(true));
        EXPECT_TRUE(w.resolve(false));
        EXPECT_TRUE(probe.has("Found 0 link(s) of 0"));
        EXPECT_TRUE(probe.has("Removed 0 link(s) of 0"));
    }
}
