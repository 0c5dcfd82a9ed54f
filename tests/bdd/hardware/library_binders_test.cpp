// The library binders' entry-point lookup: a PQLabs client lacking
// "GetGestureName" binds the other eleven and reports 11 of 12; a web engine
// lacking "wkeVersionString" 5 of 6; an absent library reports every entry
// and 0; unlinking clears every entry; the speech binder binds nothing.
#include <gtest/gtest.h>

#include <cstring>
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

// The PQLabs module's side of the client library: the error codes' lines,
// a frame's points without the lifted ones (event 2), the device and
// resolution answers, the break handler, and no connection while the
// library can't be bound.
TEST(PqlabsModule, HandlersAndNoConnectionWithoutTheLibrary)
{
    c_bdd_pqlabs m;
    const struct {
        UINT32 code;
        const char* line;
    } errors[] = {
        {0x31000001u, "PQLabs error: received invalidate data."},
        {0x31000002u, "the multi-touch server is old for this client"},
        {0x31000003u, "PQLabs **** some exceptions thrown from the call back functions."},
        {10061u, "PQLabs socket error, socket error code: 10061"},
    };
    for (const auto& e : errors) {
        print_probe probe;
        c_bdd_pqlabs::on_receive_error(static_cast<INT32>(e.code), &m);
        EXPECT_TRUE(probe.has(e.line)) << e.line;
    }

    unsigned char record[8 + 64] = {};
    const INT32 values[2] = {4, 5};
    std::memcpy(record, values, sizeof values);
    std::memcpy(record + 8, "PQ-123", 6);
    {
        print_probe probe;
        c_bdd_pqlabs::on_device_info(record, &m);
        EXPECT_TRUE(probe.has("PQLabs, SerialNumber : PQ-123,( 4, 5 )"));
        c_bdd_pqlabs::on_server_resolution(1920, 1080, &m);
        EXPECT_TRUE(probe.has("Server Resolution 1920x1080"));
    }
    EXPECT_STREQ(m.serial.c_str(), "PQ-123");
    EXPECT_EQ(m.screen_size_x, 4);
    EXPECT_EQ(m.server_size_x, 1920);

    const c_bdd_pqlabs::touch_point points[3] = {{0, 1, 10, 20, 5, 5}, {2, 2, 30, 40, 5, 5}, {1, 3, 50, 60, 5, 5}};
    c_bdd_pqlabs::on_point_frame(7, 100, 3, points, &m);
    ASSERT_EQ(m.touches.size(), 2u);
    EXPECT_EQ(m.touches[0].id, 2);
    EXPECT_EQ(m.touches[1].id, 4);

    m.opened = true;
    c_bdd_pqlabs::on_server_break(nullptr, &m);
    EXPECT_FALSE(m.opened);

    ASSERT_FALSE(dll_pqlabs.linked);
    const C_PCHAR file = dll_pqlabs.name;
    dll_pqlabs.name = QVK_BINARY_DIR "/no_such_folder/libPQMTClient.so";
    EXPECT_NE(m.connect(), 0) << "never connects through unbound entries";
    dll_pqlabs.name = file;
    EXPECT_FALSE(m.opened);
}

// The web interface works without the web engine: its texts are empty.
TEST(LibraryBinders, WebInterfaceTextsAreEmpty)
{
    const c_web_interface_wke web;
    ASSERT_NE(web.get_url(), nullptr);
    EXPECT_STREQ(web.get_url(), "");
    ASSERT_NE(web.get_title(), nullptr);
    EXPECT_STREQ(web.get_title(), "");
}
