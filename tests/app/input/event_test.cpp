// Application events: the memory form, the network path, the script hook,
// the classes' own work.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "base/box.h"
#include "base/print_probe.h"
#include "files/files_async.h"
#include "files/env/quit.h"
#include "lua/lua_fixture.h"
#include "lua/lua_wrap.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_settings.h"
#include "platform/box.h"
#include "ui/display_info.h"
#include "common/net_link_sender.h"

namespace {

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class receiver {
public:
    // The zeroed address leaves the port at 0, which makes bind() pick a free one; getsockname()
    // then reads back the real number for the sender to use. The socket is bound before a hub is
    // pointed at it, so a datagram sent before next() is called waits in the socket's buffer.
    receiver()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~receiver() { close(fd); }
    // The next datagram, empty when none comes within the wait.
    std::vector<UINT8> next(int wait_ms = 1000)
    {
        pollfd p{fd, POLLIN, 0};
        // poll() gives 0 on a timeout and a negative value on an error, and both end as an empty
        // vector. Without the poll, recv() would block for good in the tests that expect silence.
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // Larger than the biggest UDP datagram, so recv() does not cut one short and the sizes
        // compared later are the real ones.
        std::vector<UINT8> data(70000);
        ssize_t n = recv(fd, data.data(), data.size(), 0);
        data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return data;
    }
    int fd;
    uint16_t port;
};

// Reads a block header field, which is in network byte order: 00 00 00 1C gives 28. The bytes are
// widened before the shift because a UINT8 would otherwise be promoted to a signed int. There is
// no bounds check, so the caller must know that at + 3 lies inside the vector.
UINT32 be32(const std::vector<UINT8>& d, size_t at)
{
    return static_cast<UINT32>(d[at]) << 24 | static_cast<UINT32>(d[at + 1]) << 16 |
           static_cast<UINT32>(d[at + 2]) << 8 | d[at + 3];
}

// Reads a word of the event's memory form, lowest byte first, whatever the byte order of the host.
// The bytes 04 00 03 00 give 0x00030004.
UINT32 le32(const UINT8* d)
{
    return static_cast<UINT32>(d[0]) | static_cast<UINT32>(d[1]) << 8 | static_cast<UINT32>(d[2]) << 16 |
           static_cast<UINT32>(d[3]) << 24;
}

// The inverse of le32(): 0x00030004 is appended as 04 00 03 00.
void put_le32(std::vector<UINT8>& out, UINT32 w)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<UINT8>(w >> (8 * i)));
}

// A payload written out by hand: type, sub-type, count word, values.
std::vector<UINT8> payload(UINT32 type, UINT32 sub_type, UINT32 count_word, std::vector<INT32> values)
{
    // The count word is written as given and is not derived from the values, so a test can build a
    // block whose count contradicts its length. The result has 12 bytes of head plus 4 for each
    // value.
    std::vector<UINT8> out;
    put_le32(out, type);
    put_le32(out, sub_type);
    put_le32(out, count_word);
    for (INT32 v : values)
        put_le32(out, static_cast<UINT32>(v));
    return out;
}

// An event class without work of its own.
class bare_event : public c_event {
public:
    C_PCHAR get_type_str() const override { return "bare"; }
    C_PCHAR get_sub_type_str() const override { return "bare"; }
};

// The codes live in a static because stop::process_end is a plain function hook that receives only
// the exit code. They outlast a single test, so a test that reads them clears them first.
std::vector<int>& process_ends()
{
    static std::vector<int> codes;
    return codes;
}
// Stands in for the real end of the process. It returns, so the code after a quit runs on and the
// test can look at the result.
void record_end(int code)
{
    process_ends().push_back(code);
}

// Puts the global switches and outputs that event processing reads and writes into a known state
// before a test, and supplies a render area, a UDP receiver and, on request, a hub. Tests see what
// an event did through these globals, keyboard_ascii_out above all.
class AppEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyboard_state = keyboard_state_rec();
        edit = false;
        keyboard_ascii_for_trax = true;
        keyboard_ascii_out = 0;
        keyboard_special_for_trax = true;
        keyboard_special_out = 0;
        verbose_event = false;
        verbose_callback = false;
        app_quitting = false;
        // The global points into the fixture itself, so TearDown() has to clear it before the
        // fixture is destroyed.
        render_area = &area;
    }
    void TearDown() override
    {
        render_area = nullptr;
        // Null when the test made no hub, and deleting null does nothing. A test that deletes the
        // hub itself must set the pointer to null.
        delete hub;
        app_quitting = false;
        system_box_set_script_hook(nullptr);
        stop::process_end = saved_end;
    }

    // A hub whose link 0 sends to the receiver.
    void start_hub(bool with_link = true)
    {
        // The constructor makes the new hub the global instance, as the next check confirms; the
        // events find the hub through that and are not handed it.
        hub = new c_net();
        ASSERT_EQ(c_net::instance, hub);
        hub->running = true;
        // Takes link 0 away explicitly, so the case without a link does not depend on what a new
        // hub starts with.
        if (!with_link)
            hub->link_delete(0);
        if (with_link) {
            c_net_link* link = hub->link_create(0);
            ASSERT_NE(link, nullptr);
            // A failed ASSERT here leaves only this helper, not the test that called it; such a
            // test goes on and then fails on the missing datagram.
            ASSERT_TRUE(qvk_test::link_sends_to(link, rx.port));
        }
    }

    // The payload of the next block received, after checking its header.
    std::vector<UINT8> next_event_payload()
    {
        // Returns an empty vector on a timeout or on a datagram shorter than the header. Callers
        // therefore have to assert the size before they read words from the result. The size test
        // also comes before be32(), which does not check its index.
        std::vector<UINT8> d = rx.next();
        if (d.size() < static_cast<size_t>(NET_BLK_HEADER_SIZE))
            return {};
        EXPECT_EQ(be32(d, 0), 1u) << "channel";
        EXPECT_EQ(be32(d, 20), static_cast<UINT32>(BLK_EVENT));
        // The header's length field counts the payload alone, so a 28-byte event gives 28 here
        // whatever the header size is.
        EXPECT_EQ(be32(d, 24), d.size() - NET_BLK_HEADER_SIZE);
        return std::vector<UINT8>(d.begin() + NET_BLK_HEADER_SIZE, d.end());
    }

    render_area_rec area;
    receiver rx;
    c_net* hub = nullptr;
    // Taken when the fixture is built, before a test can replace the hook, so TearDown() puts back
    // the real one even after a failed ASSERT.
    stop::process_end_fn saved_end = stop::process_end;
};

}  // namespace

// ---------------------------------------------------------------- codes and names

TEST(AppEventCodes, FourCharacterCodesPutTheFirstCharacterInTheHighByte)
{
    // K, E, Y and B are 4B, 45, 59 and 42 in ASCII, which gives 0x4B455942. These numbers travel
    // in blocks and are compared as whole words, so a changed code would no longer match what
    // another program sends.
    EXPECT_EQ(event_code::KEYB, 0x4B455942u);
    EXPECT_EQ(event_code::MOUS, 0x4D4F5553u);
    EXPECT_EQ(event_code::WIND, 0x57494E44u);
    EXPECT_EQ(event_code::MIDI, 0x4D494449u);
    EXPECT_EQ(event_code::none, 0x6E6F6E65u);
    EXPECT_EQ(event_code::RSZE, 0x52535A45u);
    EXPECT_EQ(event_code::CLOS, 0x434C4F53u);
    EXPECT_EQ(event_code::FCGT, 0x46434754u);
    EXPECT_EQ(event_code::FCLT, 0x46434C54u);
    EXPECT_EQ(event_code::BUTT, 0x42555454u);
    EXPECT_EQ(event_code::REGU, 0x52454755u);
    EXPECT_EQ(event_code::SPEC, 0x53504543u);
}

TEST(AppEventCodes, NewEventsAreUnset)
{
    // An unset type is the code 'none', which is not zero. Code that tests for an unset event has
    // to compare with event_code::none.
    c_event_keyboard e;
    EXPECT_EQ(e.type, event_code::none);
    EXPECT_EQ(e.sub_type, event_code::none);
    EXPECT_EQ(e.count, 0);
    for (INT32 v : e.values)
        EXPECT_EQ(v, 0);
    c_event_window w;
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
}

TEST(AppEventCodes, TypeAndSubTypeNames)
{
    // The classes differ in how they answer a sub-type they do not know: window and mouse return
    // "unknown" and print a line, keyboard returns null and prints a line, and midi returns null
    // without printing. Callers must be ready for a null name.
    struct row {
        c_event* event;
        UINT32 sub_type;
        const char* type_name;
        const char* sub_name;  // null: no name
        const char* error;     // the line printed, or null
    };
    c_event_window w;
    c_event_keyboard k;
    c_event_mouse m;
    c_event_midi midi;
    const row rows[] = {
        {&w, event_code::RSZE, "window", "resize", nullptr},
        {&w, event_code::MOVE, "window", "move", nullptr},
        {&w, event_code::FCGT, "window", "focus_got", nullptr},
        {&w, event_code::FCLT, "window", "focus_lost", nullptr},
        {&w, event_code::CLOS, "window", "close", nullptr},
        {&w, event_code::BUTT, "window", "unknown", "c_event_window::get_sub_type_str() unknown event sub_type"},
        {&k, event_code::REGU, "keyboard", "regular", nullptr},
        {&k, event_code::SPEC, "keyboard", "special", nullptr},
        {&k, event_code::MOVE, "keyboard", nullptr, "c_event_keyboard::get_sub_type_str() unknown event sub_type"},
        {&m, event_code::BUTT, "mouse", "button", nullptr},
        {&m, event_code::MOVE, "mouse", "move", nullptr},
        {&m, event_code::REGU, "mouse", "unknown", "c_event_mouse::get_sub_type_str() unknown event sub_type"},
        {&midi, event_code::CTRL, "midi", "control", nullptr},
        {&midi, event_code::NOFF, "midi", "note_off", nullptr},
        {&midi, event_code::NON_, "midi", "note_on", nullptr},
        {&midi, event_code::PROG, "midi", "program", nullptr},
        {&midi, event_code::VELO, "midi", "velocity", nullptr},
        {&midi, event_code::MOVE, "midi", nullptr, nullptr},
    };
    for (const row& r : rows) {
        // Only the sub-type is set and the type stays 'none', so the type name is shown to come
        // from the class and not from the type field. The events are shared between rows, which is
        // fine because each row sets the one field it depends on.
        r.event->sub_type = r.sub_type;
        print_probe probe;
        EXPECT_STREQ(r.event->get_type_str(), r.type_name);
        C_PCHAR name = r.event->get_sub_type_str();
        // Null has a branch of its own, so a row that expects no name is checked for a null
        // pointer and not compared as text.
        if (r.sub_name)
            EXPECT_STREQ(name, r.sub_name);
        else
            EXPECT_EQ(name, nullptr) << r.type_name;
        if (r.error)
            EXPECT_TRUE(probe.has(r.error)) << r.error;
        else
            EXPECT_TRUE(probe.quiet()) << r.type_name << " " << (name ? name : "(null)");
    }
}

// ---------------------------------------------------------------- memory form

TEST(AppEventMemory, KeyboardEventIs28BytesWithTheCountInBothHalves)
{
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::REGU, 4, 'q', 2, 100, -7);
    UINT8 buffer[c_event::MEMORY_SIZE_MAX] = {};
    UINT8* end = e.write_to_memory(buffer);
    // 12 bytes of head (type, sub-type, count word) and four values of 4 bytes make 28. The
    // returned pointer is one past the last byte written, which is how the caller learns the
    // length.
    ASSERT_EQ(end - buffer, 28);
    EXPECT_EQ(le32(buffer + 0), event_code::KEYB);
    EXPECT_EQ(le32(buffer + 4), event_code::REGU);
    // The count 4 stands in the low and the high 16 bits. The reader compares the two halves to
    // reject memory that does not hold an event.
    EXPECT_EQ(le32(buffer + 8), 0x00040004u);
    EXPECT_EQ(le32(buffer + 12), static_cast<UINT32>('q'));
    EXPECT_EQ(le32(buffer + 16), 2u);
    EXPECT_EQ(le32(buffer + 20), 100u);
    // A negative value travels as its two's complement bits: -7 is written as 0xFFFFFFF9 and comes
    // back as -7 below.
    EXPECT_EQ(le32(buffer + 24), static_cast<UINT32>(-7));

    c_event_keyboard back;
    EXPECT_EQ(back.read_from_memory(buffer, 28), buffer + 28);
    EXPECT_EQ(back.type, event_code::KEYB);
    EXPECT_EQ(back.sub_type, event_code::REGU);
    EXPECT_EQ(back.count, 4);
    EXPECT_EQ(back.values[0], 'q');
    EXPECT_EQ(back.values[3], -7);
    // With a count of 4 the fifth slot is not read, so it keeps the zero of a new event.
    EXPECT_EQ(back.values[4], 0);
}

TEST(AppEventMemory, WindowFieldsAreNotPartOfTheForm)
{
    // x and y belong to the window class, while the form holds only the common head and the
    // counted values. With a count of 0 that leaves the 12-byte head, so a window's size or
    // position is lost when the event is sent this way.
    c_event_window e;
    e.set(event_code::none, event_code::RSZE, 0);
    e.x = 640;
    e.y = 480;
    UINT8 buffer[c_event::MEMORY_SIZE_MAX] = {};
    EXPECT_EQ(e.write_to_memory(buffer) - buffer, 12);
    EXPECT_EQ(le32(buffer + 8), 0u);
}

TEST(AppEventMemory, ACountOutsideTheValueSlotsWritesNothing)
{
    // There are five value slots: 6 is the first count too many, and -1 covers the negative side.
    for (INT32 count : {-1, 6, 1000}) {
        c_event_mouse e;
        e.count = count;
        UINT8 buffer[c_event::MEMORY_SIZE_MAX] = {};
        print_probe probe;
        // Getting the start pointer back means that zero bytes were written; a caller that takes
        // the difference of the pointers sees a length of 0.
        EXPECT_EQ(e.write_to_memory(buffer), buffer) << count;
        EXPECT_TRUE(probe.has("c_event::write_to_memory() count")) << count;
    }
}

TEST(AppEventMemory, ReadsThatAreRefused)
{
    // Each row breaks one rule. The six-value block is complete at 36 bytes, so only its count can
    // be the reason for the refusal. The block with 0xFFFFFFFF has matching halves and far too few
    // bytes, yet the count is what gets reported, so the count is checked before the length. Three
    // values after the head make 24 bytes where a count of 4 needs 28.
    const struct {
        const char* what;
        std::vector<UINT8> bytes;
        const char* line;
    } cases[] = {
        {"halves differ", payload(event_code::KEYB, event_code::REGU, 0x00030004, {1, 2, 3, 4}),
         "bad format for event in memory, skipping"},
        {"six values", payload(event_code::KEYB, event_code::REGU, 0x00060006, {1, 2, 3, 4, 5, 6}),
         "c_event::read_from_memory() event with 6 values, at most 5 are taken, skipping"},
        {"count far above the slots", payload(event_code::KEYB, event_code::REGU, 0xFFFFFFFF, {1, 2}),
         "at most 5 are taken"},
        {"values missing", payload(event_code::KEYB, event_code::REGU, 0x00040004, {1, 2, 3}),
         "c_event::read_from_memory() event with 4 values needs 28 bytes, 24 received, skipping"},
        {"head cut", std::vector<UINT8>{1, 2, 3, 4, 5, 6, 7, 8}, "shorter than its 12-byte head"},
    };
    for (const auto& c : cases) {
        c_event_keyboard e;
        // The event is filled with a type, count and values that differ from those in the blocks,
        // so a read that stored something before refusing would show.
        e.set(event_code::MOUS, event_code::BUTT, 2, 11, 22);
        print_probe probe;
        EXPECT_EQ(e.read_from_memory(c.bytes.data(), static_cast<INT64>(c.bytes.size())), nullptr) << c.what;
        EXPECT_TRUE(probe.has(c.line)) << c.what;
        // A refused read leaves the event as it was.
        EXPECT_EQ(e.type, event_code::MOUS) << c.what;
        EXPECT_EQ(e.count, 2) << c.what;
        EXPECT_EQ(e.values[0], 11) << c.what;
    }
}

TEST(AppEventMemory, FiveValuesAndZeroValuesAreRead)
{
    // Five is the largest count accepted: 12 + 5 * 4 = 32 bytes, and the returned pointer is just
    // past them.
    std::vector<UINT8> five = payload(event_code::MIDI, event_code::CTRL, 0x00050005, {1, 2, 3, 4, 5});
    c_event_midi e;
    EXPECT_EQ(e.read_from_memory(five.data(), static_cast<INT64>(five.size())), five.data() + 32);
    EXPECT_EQ(e.values[4], 5);
    // An event without values is valid, and the bare 12-byte head is enough for it.
    std::vector<UINT8> none = payload(event_code::MIDI, event_code::CTRL, 0, {});
    c_event_midi z;
    EXPECT_EQ(z.read_from_memory(none.data(), 12), none.data() + 12);
    EXPECT_EQ(z.count, 0);
}

// ---------------------------------------------------------------- network

TEST_F(AppEvent, KeyboardEventGoesToLinkZeroAsAnEventBlockOf28Bytes)
{
    start_hub();
    hub->broadcast_keyboard = true;
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::SPEC, 4, KEY_F5, 1, 30, 40);
    // process() sends the event first and then lets the class do its work locally, so both results
    // can be checked after one call.
    e.process();
    std::vector<UINT8> p = next_event_payload();
    ASSERT_EQ(p.size(), 28u);
    EXPECT_EQ(le32(p.data()), event_code::KEYB);
    EXPECT_EQ(le32(p.data() + 4), event_code::SPEC);
    EXPECT_EQ(le32(p.data() + 8), 0x00040004u);
    // The value goes through the unsigned reader and is cast back, so that it compares as the
    // signed value it was stored as.
    EXPECT_EQ(static_cast<INT32>(le32(p.data() + 12)), KEY_F5);
    EXPECT_EQ(le32(p.data() + 24), 40u);
    // And it was processed here too.
    EXPECT_EQ(keyboard_special_out, KEY_F5);
}

TEST_F(AppEvent, EachClassFollowsItsOwnSwitch)
{
    start_hub();
    // This switch is a global and not a hub member, and SetUp() does not reset it, so the test
    // clears it at the start and again at the end.
    midi_send_to_net = false;
    // The first three columns are the switches and the last four the expected answers. Window
    // events have no switch of their own and follow the mouse one, as the third row shows.
    const struct {
        bool keyboard, mouse, midi;
        bool sent_keyboard, sent_mouse, sent_window, sent_midi;
    } cases[] = {
        {false, false, false, false, false, false, false},
        {true, false, false, true, false, false, false},
        {false, true, false, false, true, true, false},
        {false, false, true, false, false, false, true},
    };
    for (const auto& c : cases) {
        hub->broadcast_keyboard = c.keyboard;
        hub->broadcast_mouse = c.mouse;
        midi_send_to_net = c.midi;
        c_event_keyboard k;
        c_event_mouse m;
        c_event_window w;
        c_event_midi midi;
        EXPECT_EQ(k.should_send(), c.sent_keyboard);
        EXPECT_EQ(m.should_send(), c.sent_mouse);
        EXPECT_EQ(w.should_send(), c.sent_window);
        EXPECT_EQ(midi.should_send(), c.sent_midi);
    }
    midi_send_to_net = false;
    // Without a hub nothing is sent.
    delete hub;
    // Keeps TearDown() from deleting the same hub a second time.
    hub = nullptr;
    // MIDI is used here because its switch exists without a hub. The switch is on, so the refusal
    // can only come from the missing hub.
    midi_send_to_net = true;
    c_event_midi midi;
    EXPECT_FALSE(midi.should_send());
    midi_send_to_net = false;
}

TEST_F(AppEvent, NothingIsSentWhileNetworkingIsOff)
{
    start_hub();
    hub->broadcast_keyboard = true;
    // The keyboard switch stays on, so running alone is what holds the event back.
    hub->running = false;
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::REGU, 4, 'a', 0, 0, 0);
    e.process();
    // Silence can only be shown by waiting it out, so the wait is cut from one second to 200 ms.
    EXPECT_TRUE(rx.next(200).empty());
}

TEST_F(AppEvent, AMissingLinkZeroIsReportedAndTheEventStillProcessed)
{
    start_hub(false);
    hub->broadcast_keyboard = true;
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::REGU, 4, 'w', 0, 0, 0);
    print_probe probe;
    e.process();
    // The failed send is only printed and does not stop process(), so a key still works locally
    // when the link is gone.
    EXPECT_TRUE(probe.has("c_net::sendto() link_index 0 is out of range or net_link is null"));
    EXPECT_EQ(keyboard_ascii_out, 'w');
}

TEST_F(AppEvent, ReceivedBlocksAreProcessedByTheirClassOnlyFromAllowedPeers)
{
    // The key 'z' in the first value is what reaches keyboard_ascii_out when a block is accepted,
    // and the output stays 0 when it is refused.
    std::vector<UINT8> key = payload(event_code::KEYB, event_code::REGU, 0x00040004, {'z', 0, 5, 6});
    // Local and loopback senders are allowed.
    for (const char* sender : {NET_PEER_LOCAL, "127.0.0.1", "::1"}) {
        // Cleared for each sender, otherwise the 'z' left by the one before would let a refused
        // sender pass.
        keyboard_ascii_out = 0;
        c_event::new_from_blk(key.data(), static_cast<INT64>(key.size()), sender);
        EXPECT_EQ(keyboard_ascii_out, 'z') << sender;
    }
    // Another peer is refused and logged once.
    keyboard_ascii_out = 0;
    print_probe probe;
    c_event::new_from_blk(key.data(), static_cast<INT64>(key.size()), "203.0.113.9");
    c_event::new_from_blk(key.data(), static_cast<INT64>(key.size()), "203.0.113.9");
    EXPECT_EQ(keyboard_ascii_out, 0);
    // The same peer sends twice but the refusal is logged once, so a peer that keeps sending does
    // not fill the log.
    EXPECT_EQ(probe.count("203.0.113.9 refused"), 1);
    // Listed in allowed_peers, it is taken.
    start_hub(false);
    // The list of allowed peers belongs to the hub, which is why one is made only now. The
    // refusals above happened without a hub, so a missing hub does not open the door to other
    // peers.
    hub->peers.set_allowed("203.0.113.9");
    c_event::new_from_blk(key.data(), static_cast<INT64>(key.size()), "203.0.113.9");
    EXPECT_EQ(keyboard_ascii_out, 'z');
}

TEST_F(AppEvent, ReceivedBlocksAreNeitherSentOnNorOfferedToScripts)
{
    start_hub();
    // With this switch on, process() would send the key. A received block is not sent on, since
    // two programs that broadcast to each other would otherwise pass one key back and forth
    // without end.
    hub->broadcast_keyboard = true;
    std::vector<UINT8> key = payload(event_code::KEYB, event_code::REGU, 0x00040004, {'k', 0, 0, 0});
    c_event::new_from_blk(key.data(), static_cast<INT64>(key.size()), NET_PEER_LOCAL);
    EXPECT_EQ(keyboard_ascii_out, 'k');
    EXPECT_TRUE(rx.next(200).empty());
}

TEST_F(AppEvent, ReceivedBlocksThatAreRefused)
{
    // The first two rows are well-formed blocks refused for their type, because the type selects
    // the class before the rest is read. The others fail while being read: 0x00400040 claims 64
    // values, the cut block has 16 of its 28 bytes, and two bytes cannot even hold the type.
    const struct {
        const char* what;
        std::vector<UINT8> bytes;
        const char* line;
    } cases[] = {
        // A window event built by the renderer keeps the type 'none'.
        {"type none", payload(event_code::none, event_code::RSZE, 0, {}),
         "low level processing of a BLK_EVENT unimplemented for now"},
        {"unknown type", payload(0x12345678, event_code::RSZE, 0, {}),
         "low level processing of a BLK_EVENT unimplemented for now"},
        {"halves differ", payload(event_code::KEYB, event_code::REGU, 0x00030004, {'x', 0, 0, 0}),
         "bad format for event in memory, skipping"},
        {"count above the slots", payload(event_code::KEYB, event_code::REGU, 0x00400040, {'x', 0, 0, 0}),
         "at most 5 are taken"},
        {"values cut", payload(event_code::KEYB, event_code::REGU, 0x00040004, {'x'}), "received, skipping"},
        {"no type", std::vector<UINT8>{1, 2}, "c_event::new_from_blk() event block of 2 bytes, skipping"},
    };
    for (const auto& c : cases) {
        keyboard_ascii_out = 0;
        print_probe probe;
        c_event::new_from_blk(c.bytes.data(), static_cast<INT64>(c.bytes.size()), NET_PEER_LOCAL);
        EXPECT_TRUE(probe.has(c.line)) << c.what;
        // The malformed keyboard rows carry an 'x', so a zero here shows that no part of a refused
        // block reached the keyboard code.
        EXPECT_EQ(keyboard_ascii_out, 0) << c.what;
    }
}

TEST_F(AppEvent, AMouseBlockIsRebuiltAsAMouseEvent)
{
    // No mouse event was made locally before this one.
    mouse_state = mouse_record();
    // The values of a mouse move begin with x and y. The count is 3, so the word reads 0x00030003
    // and the block is 24 bytes long.
    std::vector<UINT8> move = payload(event_code::MOUS, event_code::MOVE, 0x00030003, {321, 123, 1});
    c_event::new_from_blk(move.data(), static_cast<INT64>(move.size()), NET_PEER_LOCAL);
    EXPECT_EQ(mouse_state.x, 321);
    EXPECT_EQ(mouse_state.y, 123);
}

TEST_F(AppEvent, TheFactoryMapTakesNewClasses)
{
    // Static, so the lambda below can count its calls without capturing anything.
    static int made = 0;
    c_event::factory_register(0x54455354, []() -> c_event* {
        made++;
        return new c_event_midi();
    });
    std::vector<UINT8> p = payload(0x54455354, event_code::CTRL, 0, {});
    c_event::new_from_blk(p.data(), static_cast<INT64>(p.size()), NET_PEER_LOCAL);
    EXPECT_EQ(made, 1);
    // The map is shared by the whole program, so the entry is taken out again. The size check then
    // shows that the four built-in classes remain.
    c_event::factory_map().erase(0x54455354);
    EXPECT_EQ(c_event::factory_map().size(), 4u);
}

// ---------------------------------------------------------------- script hook

namespace {

// The same keyboard reset as in AppEvent, but on top of lua_test, which supplies the Lua state and
// the master object whose hook_event switch lets scripts see events.
class AppEventLua : public lua_test {
protected:
    void SetUp() override
    {
        lua_test::SetUp();
        keyboard_state = keyboard_state_rec();
        edit = false;
        keyboard_ascii_for_trax = true;
        keyboard_ascii_out = 0;
        verbose_event = true;
        master->hook_event = true;
    }
    void TearDown() override
    {
        verbose_event = false;
        // The hub goes before the base fixture is torn down, the reverse of the order in which
        // they were set up.
        delete hub;
        lua_test::TearDown();
    }
    receiver rx;
    c_net* hub = nullptr;
};

}  // namespace

TEST_F(AppEventLua, AHookThatConsumesAKeyStopsItAfterTheNetwork)
{
    hub = new c_net();
    hub->running = true;
    hub->broadcast_keyboard = true;
    ASSERT_TRUE(qvk_test::link_sends_to(hub->link_create(0), rx.port));
    // The hook gets the type name, the sub-type name and then all five value slots. It stores what
    // it saw in a global for the test to read, and its return value of true marks the event as
    // consumed.
    ASSERT_EQ(lua_run(L, "EVENT = { hook = function(t, s, a, b, c, d, e) "
                         "seen = t .. ',' .. s .. ',' .. a .. ',' .. e return true end }"),
              "");
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::REGU, 4, 'm', 0, 1, 2);
    print_probe probe;
    e.process();
    // 109 is the code of 'm'. The last argument is the unused fifth slot, which arrives as 0 and
    // not as nil.
    EXPECT_EQ(lua_text(L, "return seen"), "keyboard,regular,109,0");
    EXPECT_TRUE(probe.has("Consumed by Lua"));
    EXPECT_EQ(keyboard_ascii_out, 0) << "the keyboard processing was reached";
    // The network comes before the script, so a consumed key has still been sent in full: the
    // header plus 28 bytes.
    EXPECT_EQ(rx.next().size(), static_cast<size_t>(NET_BLK_HEADER_SIZE + 28));
}

TEST_F(AppEventLua, AHookThatDeclinesLetsTheClassWork)
{
    // A hook that returns false leaves the event alone, and the class goes on with its own work.
    ASSERT_EQ(lua_run(L, "EVENT = { hook = function() return false end }"), "");
    c_event_keyboard e;
    e.set(event_code::KEYB, event_code::REGU, 4, 'm', 0, 0, 0);
    e.process();
    EXPECT_EQ(keyboard_ascii_out, 'm');
    // With the hook switched off the script is not asked.
    ASSERT_EQ(lua_run(L, "EVENT = { hook = function() error('asked') end }"), "");
    // The hook now raises an error if it is called, so its message missing from the output shows
    // that the script was not asked.
    master->hook_event = false;
    print_probe probe;
    // A different key, because the 'm' from the first half is still in keyboard_ascii_out and
    // would hide a key that was not processed.
    e.values[0] = 'n';
    e.process();
    EXPECT_EQ(keyboard_ascii_out, 'n');
    EXPECT_FALSE(probe.has("asked"));
}

// ---------------------------------------------------------------- the classes' work

TEST_F(AppEvent, AnEventWithNoWorkOfItsOwnSaysSo)
{
    // bare_event does not override process_low(), so the base version runs and prints a line
    // instead of passing the event over in silence.
    bare_event e;
    print_probe probe;
    e.process();
    EXPECT_TRUE(probe.has("c_event::process_low() try to process an event with no process code"));
}

TEST_F(AppEvent, UnknownSubTypesAreReported)
{
    // The table holds raw pointers, and the loop deletes each event after its checks. The loop
    // uses EXPECT and not ASSERT, so a failed check does not skip the delete.
    const struct {
        c_event* event;
        const char* line;
    } cases[] = {
        {new c_event_window(), "c_event_window::process_low() unknown event sub_type"},
        {new c_event_keyboard(), "c_event_keyboard::process_low() unknown event sub_type"},
        {new c_event_mouse(), "c_event_mouse::process_low() unknown event sub_type"},
        {new c_event_midi(), "c_event_midi::process_low() unknown midi event sub_type"},
    };
    for (const auto& c : cases) {
        c.event->sub_type = 0x41424344;
        print_probe probe;
        // Called directly, which bypasses the network and the script hook and tests the class
        // alone.
        c.event->process_low();
        EXPECT_TRUE(probe.has(c.line)) << c.line;
        delete c.event;
    }
    // The five MIDI sub-types do nothing here.
    for (UINT32 sub : {event_code::CTRL, event_code::NOFF, event_code::NON_, event_code::PROG, event_code::VELO}) {
        // These sub-types are known to the class, so unlike the one above they must not print the
        // unknown sub-type line.
        c_event_midi m;
        m.sub_type = sub;
        print_probe probe;
        m.process_low();
        EXPECT_TRUE(probe.quiet());
    }
}

TEST_F(AppEvent, ResizeAndMoveKeepTheRenderAreaAndTheWindowRectangle)
{
    // The display is a global that the window event updates. The test puts its own in place and
    // restores this one at the end.
    c_display_info* saved = c_display_info::instance;
    // The display master is a tree object; its rectangle is what is checked.
    object_model_start();
    c_display_info* display = c_obj_ui::obj_new<c_display_info>(nullptr);
    c_display_info::instance = display;
    // An origin away from zero separates size from position: a width of 800 from a left edge of 10
    // must give a right edge of 810, and a height of 600 from 20 a bottom edge of 620.
    display->window_left = 10;
    display->window_top = 20;

    verbose_callback = true;
    c_event_window e;
    e.set(event_code::none, event_code::RSZE, 0);
    // x and y are not among the arguments of set() and are assigned separately. They mean a size
    // for a resize and a position for a move.
    e.x = 800;
    e.y = 600;
    print_probe probe;
    e.process();
    EXPECT_EQ(area.width, 800);
    EXPECT_EQ(area.height, 600);
    EXPECT_EQ(area.enabled, 1);
    EXPECT_EQ(display->window_right, 810);
    EXPECT_EQ(display->window_bottom, 620);
    EXPECT_EQ(display->window_sx, 800);
    EXPECT_TRUE(probe.has("CALLBACK reshape Started 800x600"));
    EXPECT_TRUE(probe.has("CALLBACK reshape Done"));

    e.set(event_code::none, event_code::MOVE, 0);
    e.x = 100;
    e.y = 50;
    e.process();
    EXPECT_EQ(area.x, 100u);
    EXPECT_EQ(area.y, 50u);
    EXPECT_EQ(display->window_left, 100);
    // A move keeps the size and shifts all edges: 100 + 800 = 900 on the right and 50 + 600 = 650
    // at the bottom. A move that changed only left and top would leave 810 and 620 here.
    EXPECT_EQ(display->window_right, 900);
    EXPECT_EQ(display->window_bottom, 650);
    EXPECT_TRUE(probe.has("CALLBACK move Started 100x50"));

    // A size of nothing disables the area.
    e.set(event_code::none, event_code::RSZE, 0);
    e.x = 0;
    e.y = 0;
    e.process();
    EXPECT_EQ(area.enabled, 0);

    // Put back before the object model is stopped, so the global does not go on pointing at this
    // test's display.
    c_display_info::instance = saved;
    object_model_stop();
}

TEST_F(AppEvent, WhileQuittingOnlyTheCloseRequestIsProcessed)
{
    app_quitting = true;
    c_event_window e;
    e.set(event_code::none, event_code::RSZE, 0);
    e.x = 320;
    e.y = 200;
    e.process();
    // The resize was dropped, so the area keeps its initial width of 0.
    EXPECT_EQ(area.width, 0);

    // The recorder answers the box with Cancel, so the request is seen to be processed without
    // starting a real quit.
    box_recorder::start(BOX_RESULT_CANCEL);
    e.set(event_code::none, event_code::CLOS, 0);
    e.process();
    EXPECT_EQ(box_recorder::count, 1);
    EXPECT_EQ(box_recorder::title, "Confirmation");
    EXPECT_EQ(box_recorder::text, "Really exit without save ?");
    box_recorder::stop();
}

TEST_F(AppEvent, CloseAsksAndQuitsOnlyOnOk)
{
    // The list is static and may hold codes from an earlier test.
    process_ends().clear();
    // Without this replacement the OK below would end the whole test program.
    stop::process_end = record_end;
    c_event_window e;
    e.set(event_code::none, event_code::CLOS, 0);

    box_recorder::start(BOX_RESULT_CANCEL);
    e.process();
    EXPECT_TRUE(process_ends().empty());
    // After Cancel the flag must still be off, otherwise later events other than a close request
    // would be ignored.
    EXPECT_FALSE(app_quitting.load());

    box_recorder::start(BOX_RESULT_OK);
    print_probe probe;
    e.process();
    // Exactly one call with exit code 0; a second call would make the list longer and fail the
    // comparison.
    EXPECT_EQ(process_ends(), std::vector<int>{0});
    EXPECT_TRUE(app_quitting.load());
    EXPECT_TRUE(probe.has("in stop::quit() env_quit() is Done now calling exit."));
    box_recorder::stop();
}

TEST_F(AppEvent, CloseAsksNothingWhileAnotherBoxIsOpen)
{
    // Takes the guard that marks a dialog as open, as another box would. It has to be released
    // again with dialog_open_leave(), or later tests could not open a box.
    ASSERT_TRUE(dialog_open_try_enter());
    // OK is the prepared answer, so a box that was shown in spite of the guard would be counted
    // and would lead to a quit.
    box_recorder::start(BOX_RESULT_OK);
    c_event_window e;
    e.set(event_code::none, event_code::CLOS, 0);
    print_probe probe;
    e.process();
    dialog_open_leave();
    EXPECT_TRUE(probe.has("dialog already used will return 2"));
    EXPECT_EQ(box_recorder::count, 0);
    box_recorder::stop();
}

TEST_F(AppEvent, FocusEventsOnlyTrace)
{
    // Tracing is the only visible effect of a focus event, so it is switched on for the first
    // half. With it off, the same event has to stay silent.
    verbose_callback = true;
    for (UINT32 sub : {event_code::FCGT, event_code::FCLT}) {
        c_event_window e;
        e.set(event_code::none, sub, 0);
        print_probe probe;
        e.process();
        const std::string what = sub == event_code::FCGT ? "focus got" : "focus lost";
        EXPECT_TRUE(probe.has("CALLBACK " + what + " Started"));
        EXPECT_TRUE(probe.has("CALLBACK " + what + " Done"));
    }
    verbose_callback = false;
    c_event_window e;
    e.set(event_code::none, event_code::FCGT, 0);
    print_probe probe;
    e.process();
    EXPECT_TRUE(probe.quiet());
}

TEST_F(AppEvent, VerboseEventSwitch)
{
    print_probe probe;
    // SetUp() left the switch off, so one flip must turn it on. The flip and the setter both print
    // the new state.
    verbose_event_flip();
    EXPECT_TRUE(verbose_event);
    EXPECT_TRUE(probe.has("# Switch Verbose Event to On."));
    verbose_event_set(false);
    EXPECT_FALSE(verbose_event);
    EXPECT_TRUE(probe.has("# Switch Verbose Event to Off."));
}
