// OSC packets routed to an object: c_obj_ui::osc_receive walks a packet with
// the OSC codec (bundles depth first, checked before they are entered) and
// osc_receive_all takes the hub's waiting packets of an address. The hub
// plugs both when it is made, as in the running program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/osc.h"
#include "object/command.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

// An object that records the messages it is given.
class c_osc_listener : public c_obj_ui {
public:
    c_osc_listener() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_osc_listener> factory("osc_listener", c_obj_ui::get_factory(), "OSC Listener",
                                                 "osc_listener", nullptr);
        return &factory;
    }
    void osc_process_message(const osc_message_view* message) override
    {
        addresses.emplace_back(message->address);
        std::string tags;
        INT32 first = 0;
        for (osc_arg_iterator it = osc_arg_begin(*message); !osc_arg_at_end(it, *message);
             osc_arg_iterator_next(it)) {
            if (tags.empty() && *it.type_tag == 'i')
                first = osc_arg_as_int32(it);
            tags += *it.type_tag;
        }
        this->tags.push_back(tags);
        values.push_back(first);
    }
    std::vector<std::string> addresses;
    std::vector<std::string> tags;
    std::vector<INT32> values;
};

// OSC byte builders, written by hand from the format: padded strings,
// big-endian sizes and arguments.
void put_padded(std::vector<unsigned char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    while (out.size() % 4)
        out.push_back(0);
}

void put_be32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

std::vector<unsigned char> message(const std::string& address, int32_t argument)
{
    std::vector<unsigned char> out;
    put_padded(out, address);
    put_padded(out, ",i");
    put_be32(out, static_cast<uint32_t>(argument));
    return out;
}

std::vector<unsigned char> bundle(const std::vector<std::vector<unsigned char>>& elements)
{
    std::vector<unsigned char> out;
    put_padded(out, "#bundle");
    for (int i = 0; i < 8; i++)
        out.push_back(i == 7 ? 1 : 0);
    for (const auto& element : elements) {
        put_be32(out, static_cast<uint32_t>(element.size()));
        out.insert(out.end(), element.begin(), element.end());
    }
    return out;
}

class OscRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        hub = new c_net();
        hub->active = true;
        hub->running = true;
        obj = c_obj_ui::obj_new<c_osc_listener>(nullptr);
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        delete obj;
        delete hub;
        object_model_stop();
    }
    void receive(const std::vector<unsigned char>& bytes, INT32 length = -1)
    {
        c_obj_ui::osc_receive(obj, bytes.data(), length < 0 ? static_cast<INT32>(bytes.size()) : length);
    }
    // A packet arriving on link 0 from 127.0.0.1, kept in the hub's OSC list.
    void arrive(const std::vector<unsigned char>& bytes)
    {
        hub->links[0]->receive(bytes.data(), static_cast<INT32>(bytes.size()), "127.0.0.1");
    }
    c_net* hub = nullptr;
    c_osc_listener* obj = nullptr;
};

TEST_F(OscRoute, MessagesAndNestedBundlesReachTheObjectInPacketOrder)
{
    ASSERT_NE(osc_packet_route, nullptr) << "the hub plugs the routing";
    receive(bundle({message("/a", 1), bundle({message("/b", 2), message("/c", 3)})}));
    EXPECT_EQ(obj->addresses, (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(obj->tags, (std::vector<std::string>{"i", "i", "i"}));
    EXPECT_EQ(obj->values, (std::vector<INT32>{1, 2, 3}));

    receive(message("/tuio/2Dcur", 7));
    ASSERT_EQ(obj->addresses.size(), 4u);
    EXPECT_EQ(obj->addresses[3], "/tuio/2Dcur");
    EXPECT_EQ(obj->values[3], 7);

    // Nested as deep as the walk enters, and one level deeper.
    std::vector<unsigned char> deep = message("/deep", 1);
    for (int i = 0; i < OSC_BUNDLE_DEPTH_MAX + 1; i++)
        deep = bundle({deep});
    obj->addresses.clear();
    {
        print_probe probe;
        receive(deep);
        EXPECT_TRUE(probe.has("bundles nested too deep"));
    }
    EXPECT_TRUE(obj->addresses.empty());
    deep = message("/deep", 1);
    for (int i = 0; i < OSC_BUNDLE_DEPTH_MAX; i++)
        deep = bundle({deep});
    receive(deep);
    EXPECT_EQ(obj->addresses, (std::vector<std::string>{"/deep"}));
}

// An object that does not take OSC still says what it was given while the
// hub traces the OSC it processes, and only its refusal otherwise.
TEST_F(OscRoute, AnObjectWithoutOscTracesTheMessageWithTheHub)
{
    c_obj_ui* plain = c_obj_ui::obj_new<c_node_ui>(nullptr);
    ASSERT_NE(plain, nullptr);
    const auto packet = message("/plain/x", 5);
    for (const bool traced : {false, true}) {
        hub->verbose_osc_processed = traced;
        print_probe probe;
        c_obj_ui::osc_receive(plain, packet.data(), static_cast<INT32>(packet.size()));
        EXPECT_EQ(probe.has("OSC Process : /plain/x"), traced) << traced;
        EXPECT_TRUE(probe.has("c_obj_ui::osc_process_message() this object don't deal with OSC.")) << traced;
    }
    hub->verbose_osc_processed = false;
    delete plain;
}

TEST_F(OscRoute, DamagedPacketsAreCheckedBeforeUseAndNotEntered)
{
    struct row {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* line;
    };
    auto too_long = bundle({message("/a", 1), message("/b", 2)});
    too_long[16 + 4 + 12 + 3] = 200;  // the second element's size
    auto top_bit = bundle({message("/a", 1), message("/b", 2)});
    top_bit[16 + 4 + 12] = 0x80;
    const row rows[] = {
        {"element past the end", too_long, "packet too short for bundle element"},
        {"element size with its top bit", top_bit, "packet too short for bundle element"},
        {"address without its end", {'/', 'a', 'b', 'c'}, "unterminated address pattern"},
        {"bundle without room for its head", {'#', 'b', 'u', 'n'}, "packet too short for bundle"},
    };
    for (const row& r : rows) {
        obj->addresses.clear();
        print_probe probe;
        receive(r.bytes);
        EXPECT_TRUE(probe.has(r.line)) << r.name;
        EXPECT_TRUE(obj->addresses.empty()) << r.name;
    }
    // Nothing to route: no line, no message.
    const auto packet = message("/a", 1);
    print_probe quiet;
    c_obj_ui::osc_receive(obj, nullptr, 4);
    receive(packet, 0);
    c_obj_ui::osc_receive(nullptr, packet.data(), static_cast<INT32>(packet.size()));
    EXPECT_TRUE(quiet.quiet());
    EXPECT_TRUE(obj->addresses.empty());
}

TEST_F(OscRoute, ReceiveAllTakesTheHubsPacketsOfAnAddress)
{
    arrive(message("/tuio/2Dcur", 1));
    arrive(message("/other", 2));
    arrive(bundle({message("/TUIO/2Dobj", 3), message("/tuio/x", 4)}));
    EXPECT_EQ(c_obj_ui::osc_receive_all(obj, "/tuio"), 2);
    EXPECT_EQ(obj->addresses, (std::vector<std::string>{"/tuio/2Dcur", "/TUIO/2Dobj", "/tuio/x"}));
    EXPECT_EQ(obj->values, (std::vector<INT32>{1, 3, 4}));
    EXPECT_EQ(c_obj_ui::osc_receive_all(obj, "/tuio"), 0);
    EXPECT_EQ(c_obj_ui::osc_receive_all(nullptr, "/other"), 0);
    EXPECT_EQ(c_obj_ui::osc_receive_all(obj, nullptr), 0);
    // The other address still waits.
    c_net_blk* other = hub->osc_take_by_start("/other");
    ASSERT_NE(other, nullptr);
    hub->give_back_block(other);
}

// Every object taking an address in a frame gets its packets, one made
// after another that took them was deleted too (it may be given the
// deleted one's memory).
TEST_F(OscRoute, AnObjectMadeAfterATakerWentGetsThePacketsToo)
{
    arrive(message("/tuio/2Dcur", 1));
    c_osc_listener* first = c_obj_ui::obj_new<c_osc_listener>(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(c_obj_ui::osc_receive_all(first, "/tuio"), 1);
    delete first;
    c_osc_listener* next = c_obj_ui::obj_new<c_osc_listener>(nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(c_obj_ui::osc_receive_all(next, "/tuio"), 1);
    EXPECT_EQ(next->values, (std::vector<INT32>{1}));
    EXPECT_EQ(c_obj_ui::osc_receive_all(next, "/tuio"), 0) << "once per object";
    delete next;
}

TEST_F(OscRoute, ReceiveBufferRoutesTheBufferBytes)
{
    const auto packet = bundle({message("/a", 1), message("/b", 2)});
    o_str buffer;
    buffer.set_n(reinterpret_cast<const char*>(packet.data()), static_cast<INT32>(packet.size()), -1);
    c_obj_ui::osc_receive_buffer(obj, buffer);
    EXPECT_EQ(obj->addresses, (std::vector<std::string>{"/a", "/b"}));
    o_str empty;
    c_obj_ui::osc_receive_buffer(obj, empty);
    EXPECT_EQ(obj->addresses.size(), 2u);
}

}  // namespace
