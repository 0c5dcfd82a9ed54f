// The traxs' values through the network hub: a trax's value queued as a
// TRAX record, its MAX/MSP controller as a MIDI record, both against bytes
// written by hand; a TRAX block sent on a loopback link and received back
// by the same hub fills the values a NET_IN trax reads; a loaded trax on a
// machine that follows the master becomes a receiver.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/free_port.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "tree/trax_net.h"
#include "object/connex.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "tree/trax_sources.h"
#include "tree/traxs.h"

namespace {

using bytes = std::vector<UINT8>;

// Builds the expected 12 bytes of a TRAX record: channel, number and value, four bytes each
// without padding. memcpy keeps the byte order of the machine, unlike the big-endian MIDI words
// checked further down.
bytes native_record(INT32 channel, INT32 id, FLOAT32 value)
{
    bytes b(12);
    memcpy(b.data(), &channel, 4);
    memcpy(b.data() + 4, &id, 4);
    memcpy(b.data() + 8, &value, 4);
    return b;
}

// A hub that is marked as running without any open link, so a queued record stays in its buffer
// where a test can compare it. Only the loopback test starts a link.
class TraxNetHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        // Saved before trax_net_plug() runs and put back in TearDown, so that other tests find the
        // source services they had.
        saved_sources = trax_source_service;
        hub = new c_net();
        hub->active = true;
        hub->running = true;
        hub->master = true;
        hub->use_ip_as_host_id = false;
        trax_net_plug();
        trax = c_obj_ui::obj_new<c_trax>(c_root::root);
        other = c_obj_ui::obj_new<c_trax>(c_root::root);
        ASSERT_NE(trax, nullptr);
        ASSERT_NE(other, nullptr);
        trax->_active = 1;
        // A constant value: Output MAX gives Max.
        trax->Output = 8;
        trax->Max = 0.75f;
        c_connex::connect(other, other->_params.get_param_by_name("Offset"), trax, nullptr);
    }
    void TearDown() override
    {
        // The traxs go first and the object model is stopped last, as they were made inside it.
        delete trax;
        delete other;
        delete hub;
        // These hooks are globals set for the hub just deleted. Cleared, they cannot lead a later
        // test's trax to it.
        trax_net_running = nullptr;
        trax_net_is_master = nullptr;
        trax_net_exists = nullptr;
        trax_net_send_value = nullptr;
        trax_max_send = nullptr;
        trax_midi_send = nullptr;
        trax_midi_control_read = nullptr;
        trax_source_service = saved_sources;
        object_model_stop();
    }
    c_net* hub = nullptr;
    c_trax* trax = nullptr;
    c_trax* other = nullptr;
    trax_source_services saved_sources;
};

}  // namespace

TEST_F(TraxNetHub, ValuesAndMaxMspControllersIntoTheHubsBuffers)
{
    // Mode 1 sends on master and slave alike, mode 3 only on the master, modes 2 and 0 not at all.
    // With channel 0 the record goes to channel 128 under the slot number, so index 4 gives number
    // 5. A channel of 9 is used for both channel and number.
    const struct {
        INT32 net_out, channel_id, index;
        bool master;
        INT32 channel, id;  // 0: no record
    } rows[] = {
        {1, 0, 4, false, 128, 5}, {1, 9, 4, false, 9, 9}, {3, 0, 0, true, 128, 1},
        {3, 0, 0, false, 0, 0},   {2, 0, 0, true, 0, 0},  {0, 3, 0, true, 0, 0},
    };
    for (const auto& r : rows) {
        // Records are appended, so the buffer must be empty for a comparison with exactly one
        // record.
        hub->trax_out_buffer.clear();
        hub->master = r.master;
        trax->net_out = r.net_out;
        trax->net_channel_id = r.channel_id;
        trax->index = r.index;
        trax->update();
        if (r.channel == 0) {
            EXPECT_TRUE(hub->trax_out_buffer.empty()) << r.net_out;
            continue;
        }
        EXPECT_EQ(hub->trax_out_buffer, native_record(r.channel, r.id, 0.75f)) << r.net_out << " " << r.channel_id;
    }
    // A hub that does not run queues nothing.
    hub->trax_out_buffer.clear();
    // Mode 1 would queue a record in the running state, so an empty buffer here is due to this
    // flag alone.
    hub->running = false;
    trax->net_out = 1;
    trax->update();
    EXPECT_TRUE(hub->trax_out_buffer.empty());
    hub->running = true;

    // MAX/MSP: five big-endian words 256, channel, controller, the value in
    // 16.16 fixed point, 0.
    trax->net_out = 0;
    trax->max_out = 1;
    trax->max_channel_id = 3;
    trax->max_control_id = 7;
    hub->midi_out_buffer.clear();
    trax->update();
    // In 16.16 fixed point 0.75 is 0.75 * 65536 = 49152 = 0xC000, hence the bytes 0, 0, 0xC0, 0 in
    // the fourth word. The first word, 256, is 0, 0, 1, 0.
    const bytes want = {0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0xC0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hub->midi_out_buffer, want);
    hub->midi_out_buffer.clear();
}

TEST_F(TraxNetHub, ATraxBlockOnALoopbackLinkReachesANetInTrax)
{
    // Link 0 sends to its own port; its own blocks on channel 1 are taken.
    hub->loop_reception_channel_non_0 = true;
    c_net_link* link = hub->links[0];
    ASSERT_NE(link, nullptr);
    link->active = true;
    link->enabled = true;
    link->dst_ip = "localhost";
    // A port picked at run time keeps the test from colliding with other programs or tests on the
    // same machine.
    link->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_GT(link->port_nb, 0u);
    ASSERT_EQ(link->start(), 0);

    trax->net_out = 1;
    // A channel other than 0 also serves as the number, so the value is expected at (12, 12).
    trax->net_channel_id = 12;
    trax->Max = 0.625f;
    trax->update();
    // update() only queues; the flush hands the records to the link and leaves the buffer empty.
    hub->flush_buffers();
    EXPECT_TRUE(hub->trax_out_buffer.empty());

    // The receiver: a NET_IN trax of channel 12, number 12.
    c_trax* receiver = c_obj_ui::obj_new<c_trax>(c_root::root);
    ASSERT_NE(receiver, nullptr);
    receiver->_active = 1;
    receiver->net_out = 3;
    receiver->net_channel_id = 12;
    // Turns the trax into type 98, which reads the received value instead of computing one. Its
    // address comes from net_channel_id, so that has to be set first.
    receiver->make_net_receiver();
    EXPECT_EQ(receiver->Fn, 98);
    c_connex::connect(other, other->_params.get_param_by_name("Gain"), receiver, nullptr);
    // The block arrives some time after the send, so this polls for up to 300 * 10 ms = 3 seconds.
    // A value of 0 counts as not yet received, which is why the value sent must not be 0.
    for (int i = 0; i < 300 && net_get_trax_value(12, 12) == 0; i++) {
        hub->process_received();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FLOAT_EQ(net_get_trax_value(12, 12), 0.625f);
    EXPECT_FLOAT_EQ(hub->net_control_get(12, 12), 0.625f);
    // Until now the value sits only in the hub; the update carries it through the receiver to the
    // connected Gain.
    receiver->update();
    EXPECT_FLOAT_EQ(other->Gain, 0.625f);
    hub->deactivate();
    delete receiver;

    // Set and read back through the matrix; outside 1..128 nothing.
    net_set_trax_value(128, 1, 0.5f);
    EXPECT_FLOAT_EQ(hub->net_control_get(128, 1), 0.5f);
    // The write is dropped and the read of the same address gives 0, so neither side reaches past
    // the matrix.
    net_set_trax_value(129, 1, 0.25f);
    EXPECT_FLOAT_EQ(net_get_trax_value(129, 1), 0.0f);
}

TEST_F(TraxNetHub, LoadedTraxsBecomeReceiversOnlyOnASlave)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps parallel runs of the test apart.
    const fs::path folder = fs::temp_directory_path() / ("qvk_trax_net_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The inner block closes the stream, so the file is complete on disk before the group
        // loads it.
        std::ofstream out(folder / "show.03.trax");
        out << "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SINUS ;\n\tnet_out = \"Master send Slave receive\" ;\n\t}\n";
    }
    {
        std::ofstream out(folder / "show.04.trax");
        out << "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = SINUS ;\n\tnet_out = Send ;\n\t}\n";
    }
    // No file of this name is written: the load derives the slot files from it, and show.03.trax
    // ends up in slot index 2.
    const std::string fname = (folder / "show.traxs").string();
    // Type 2 is the SINUS from the files, kept when nothing is converted; 98 is the receiver. Only
    // slot 3, with the master/slave mode, changes, and only with a hub that is not the master.
    // Slot 4 just sends and stays as loaded in every row.
    const struct {
        bool hub, master, made_before;  // made_before: a reference made slot 3's trax
        INT32 fn_3, fn_4;
    } rows[] = {{true, false, false, 98, 2}, {true, false, true, 98, 2}, {true, true, false, 2, 2},
                {false, false, false, 2, 2}};
    for (const auto& r : rows) {
        hub->master = r.master;
        c_net* kept = c_net::instance;
        if (!r.hub)
            c_net::instance = nullptr;
        c_traxs* group = c_obj_ui::obj_new<c_traxs>(c_root::root);
        ASSERT_NE(group, nullptr);
        if (r.made_before) {
            // Makes the trax before the load, which must then fill and convert the existing one
            // just as it does a new one.
            ASSERT_NE(group->get(2), nullptr);
        }
        group->load_do_after(fname.c_str());
        c_net::instance = kept;
        // The slot is looked up again after the load, so the checks see what the group really
        // holds.
        c_trax* t3 = group->find(2);
        c_trax* t4 = group->find(3);
        ASSERT_NE(t3, nullptr);
        ASSERT_NE(t4, nullptr);
        EXPECT_EQ(t3->Fn, r.fn_3) << r.hub << r.master;
        EXPECT_EQ(t4->Fn, r.fn_4);
        if (r.fn_3 == 98) {
            // The receiver listens where the master sends: a channel left at 0 becomes 128, and
            // the number is slot index 2 + 1 = 3.
            EXPECT_EQ(t3->Channel, 128);
            EXPECT_EQ(t3->Control_id, 3);
            EXPECT_EQ(t3->Output, 5);
        }
        delete group;
    }
    std::error_code error;
    // With the error argument a failed removal does not throw, so leftovers in the temporary
    // folder cannot fail the test.
    fs::remove_all(folder, error);
}
