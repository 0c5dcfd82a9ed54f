// The script tables qvk.net (OSC out and in, raw sends, link restart),
// qvk.net.requests (HTTP against a local echo server, JSON texts) and
// qvk.midi (controller store, short messages out of a MIDI object).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/http_echo_server.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "lua/lua_call.h"
#include "lua/lua_net.h"
#include "lua/lua_wrap.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"
#include "net/midi.h"
#include "net/midi_notes.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_osc_out.h"
#include "net/net_settings.h"
#include "net/osc.h"
#include "object/root.h"
#include "platform/midi_device.h"

namespace {

using bytes = std::vector<unsigned char>;

// A UDP socket on 127.0.0.1 that the test reads.
class udp_listener {
public:
    udp_listener()
    {
        // Port 0 in the zeroed address lets the system choose, so tests running side by side don't
        // collide; getsockname() gives the number that goes into the link.
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, (sockaddr*)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, (sockaddr*)&a, &n);
        port_ = ntohs(a.sin_port);
    }
    ~udp_listener() { close(fd_); }
    UINT32 port() const { return port_; }
    // The next datagram, empty after the wait.
    bytes next(int wait_ms = 1000)
    {
        pollfd p{fd_, POLLIN, 0};
        // A time limit and an error both end here. Tests use a short wait with an empty result as
        // proof that nothing was sent.
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // No UDP datagram is longer than this, so the size checks in the tests see the true
        // length.
        unsigned char buffer[70000];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? bytes(buffer, buffer + n) : bytes{};
    }

private:
    int fd_ = -1;
    UINT32 port_ = 0;
};

// Built from the iterators, so zero bytes inside the datagram are kept. The texts compared with it
// therefore give their length explicitly.
std::string as_text(const bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Gives each test its own hub, with link 0 started and sending to the listener on loopback. The
// hub takes the place of c_net::instance while the test runs, so script calls reach it.
class lua_net_test : public lua_test {
protected:
    void SetUp() override
    {
        // The tables are plugged in before the base SetUp and taken out of the registrar after the
        // base TearDown, so they are registered for as long as the base fixture is up.
        lua_net_plug();
        lua_test::SetUp();
        hub = new c_net();
        hub->active = true;
        hub->running = true;
        saved = c_net::instance;
        c_net::instance = hub;
        // Only link 0 is set up here; the other links stay without a socket, which
        // RestartStartsTheLinkAgain relies on.
        c_net_link* link = hub->links[0];
        link->active = true;
        link->enabled = true;
        link->dst_ip = "127.0.0.1";
        link->port_nb = 0;
        link->port_nb_udp_dst = listener.port();
        link->udp_send_only = true;
        // The settings above come first, since start() opens the link with them; it returns 0 on
        // success.
        ASSERT_EQ(link->start(), 0);
        // The four OSC destinations all lead to link 0, so osc_send(2, ...) arrives at the same
        // listener as osc_send(0, ...).
        for (int i = 0; i < 4; i++)
            osc_net_dst[i] = 0;
    }
    void TearDown() override
    {
        // The old instance goes back before the hub is deleted, so that c_net::instance doesn't
        // point at freed memory.
        c_net::instance = saved;
        delete hub;
        lua_test::TearDown();
        lua_registrar_set("net", nullptr);
        lua_registrar_set("midi", nullptr);
    }
    // A member, so it is bound before SetUp() asks for its port and closed only after TearDown()
    // has deleted the hub.
    udp_listener listener;
    c_net* hub = nullptr;
    c_net* saved = nullptr;
};

}  // namespace

TEST_F(lua_net_test, TablesHoldTheirFunctionsWithoutHelp)
{
    const struct {
        const char* table;
        int count;
    } tables[] = {{"qvk.net", 9}, {"qvk.net.requests", 17}, {"qvk.midi", 11}};
    for (const auto& t : tables) {
        // Packs two counts into one number: functions times 1000 plus the names containing
        // "_help". For qvk.net 9000 is right; one help entry among nine would give 9001.
        const std::string code = "local n, help = 0, 0 for k, v in pairs(" + std::string(t.table) +
                                 ") do n = n + 1 if tostring(k):find('_help') then help = help + 1 end end "
                                 "return n * 1000 + help";
        EXPECT_EQ(lua_number(L, code), t.count * 1000) << t.table;
    }
    for (const char* name : {"osc_send", "osc_send_no_bundle", "osc_flush", "osc_take_by_start", "lua_send",
                             "send_text8", "send_magic_packet", "restart"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.net.") + name + ")"), "function") << name;
    EXPECT_EQ(lua_text(L, "return type(qvk.net.requests.json_to_table)"), "function");
    EXPECT_EQ(lua_text(L, "return type(qvk.midi.add_patch_global)"), "function");
}

TEST_F(lua_net_test, OscSendGathersOneBundlePerAddress)
{
    // Written by hand: "#bundle", time tag 1, one element of 12 bytes.
    const unsigned char one[] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                 0,   0,   0,   12,  '/', 'b', 0,   0, ',', 'i', 0, 0, 0, 0, 0, 9};
    // Same destination and same address twice: both messages join one waiting bundle, and the 100
    // ms of silence after them shows that neither left on its own.
    ASSERT_EQ(lua_run(L, "qvk.net.osc_send(0, '/a', 1, 2.5, 's', true, nil)"), "");
    ASSERT_EQ(lua_run(L, "qvk.net.osc_send(0, '/a', 3)"), "");
    EXPECT_TRUE(listener.next(100).empty());
    // A different address closes the "/a" bundle and sends it; the "/b" message starts the next
    // one, which waits in turn.
    ASSERT_EQ(lua_run(L, "qvk.net.osc_send(0, '/b', 9)"), "");
    const bytes first = listener.next();
    ASSERT_GT(first.size(), 16u);
    // Sixteen bytes: "#bundle" with its closing zero, then the 8-byte big-endian time tag with
    // value 1, which in OSC means "at once".
    EXPECT_EQ(memcmp(first.data(), "#bundle\0\0\0\0\0\0\0\0\1", 16), 0);
    osc_bundle_view bundle;
    osc_parse_bundle(bundle, first.data(), (INT32)first.size());
    ASSERT_TRUE(bundle.valid);
    EXPECT_EQ(bundle.element_count, 2u);
    osc_message_view message;
    const char* slot = osc_bundle_first_element(bundle);
    osc_parse_message(message, osc_element_contents(slot), (INT32)osc_element_size(slot));
    ASSERT_TRUE(message.valid);
    EXPECT_STREQ(message.address, "/a");
    EXPECT_EQ(std::string(message.type_tags_begin, message.type_tags_end), "ifsTN");
    // The values are read in the order of the tags. The T and N at the end need no read, as they
    // have no data.
    osc_arg_stream args(message);
    EXPECT_EQ(args.read_int32(), 1);
    EXPECT_FLOAT_EQ(args.read_float(), 2.5f);
    EXPECT_STREQ(args.read_string(), "s");
    // The "/b" bundle leaves at the flush.
    ASSERT_EQ(lua_run(L, "qvk.net.osc_flush(0)"), "");
    const bytes second = listener.next();
    // 16 bytes of bundle head, 4 of element size and 12 of message make 32, compared byte for byte
    // with the packet written by hand.
    ASSERT_EQ(second.size(), sizeof one);
    EXPECT_EQ(memcmp(second.data(), one, sizeof one), 0);
    // Nothing left: the next flush sends nothing.
    hub->osc_flush(0);
    EXPECT_TRUE(listener.next(100).empty());
}

TEST_F(lua_net_test, OscdumpShowsTheScriptBundleAtFrameEnd)
{
    if (access("/usr/bin/oscdump", X_OK) != 0)
        QVK_TOOL_MISSING("oscdump (liblo-tools)");
    int port = 0;
    {
        // The probe only finds a free port. It is closed at the end of this block, since oscdump
        // has to bind the same port.
        udp_listener probe;
        port = (int)probe.port();
    }
    const std::string out = lua_test_folder() / "oscdump.txt";
    // Runs in the background and is ended by timeout after 5 s, so it can't outlive a failed test
    // for long. -L writes line by line, which lets the file be read while oscdump still runs.
    const std::string command = "timeout 5 /usr/bin/oscdump -L " + std::to_string(port) + " > " + out + " 2>&1 &";
    // With the trailing & the shell returns at once: 0 says that the command was launched, not
    // that oscdump is listening. The pause after it gives oscdump time to bind, as a datagram sent
    // earlier would be lost.
    ASSERT_EQ(system(command.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Link 0 sends to oscdump now.
    c_net_link* link = hub->links[0];
    // Stopped and started again so that the link takes up the new destination port.
    link->stop();
    link->port_nb_udp_dst = (UINT32)port;
    ASSERT_EQ(link->start(), 0);
    ASSERT_EQ(lua_run(L, "qvk.net.osc_send(2, '/a', 1, 2.5, 's', true, nil) qvk.net.osc_send(2, '/a', 3)"), "");
    // No flush in the script: the end of the frame sends what was gathered, as it does in the
    // running program.
    net_frame_end();
    std::string text;
    // Up to 50 looks, 50 ms apart. "/a i 3" is the second message of the bundle, so once it shows,
    // the first line is in the file too.
    for (int i = 0; i < 50 && text.find("/a i 3") == std::string::npos; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        FILE* in = fopen(out.c_str(), "r");
        if (in) {
            char buffer[2048] = {};
            // One byte less than the zeroed buffer, so the text always ends in a zero.
            fread(buffer, 1, sizeof buffer - 1, in);
            fclose(in);
            text = buffer;
        }
    }
    EXPECT_NE(text.find("/a ifsTN 1 2.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"s\""), std::string::npos) << text;
    EXPECT_NE(text.find("/a i 3"), std::string::npos) << text;
}

TEST_F(lua_net_test, OscSendErrors)
{
    {
        print_probe probe;
        // A table can't be sent as an OSC argument. The call doesn't fail: it prints a line and
        // puts a nil in the argument's place, so the message keeps its number of arguments.
        ASSERT_EQ(lua_run(L, "qvk.net.osc_send(0, '/t', {})"), "");
        EXPECT_TRUE(probe.has("osc_send() don't deal with argument of type Table, pushing nil instead"));
        hub->osc_flush(0);
        const bytes b = listener.next();
        // Bundle head 16, element size 4, message 8: the message starts at byte 20 and holds only
        // the address and the tag N.
        ASSERT_EQ(b.size(), 16u + 4 + 8);
        EXPECT_EQ(memcmp(b.data() + 20, "/t\0\0,N\0\0", 8), 0);
    }
    {
        print_probe probe;
        // A destination outside 0 to 3 is a printed line and not a Lua error, so lua_run() gives
        // back an empty text. The argument errors below do stop the script.
        ASSERT_EQ(lua_run(L, "qvk.net.osc_send(4, '/t', 1)"), "");
        EXPECT_TRUE(probe.has("4 is not a valid OSC destination should be between 0 and 3."));
    }
    EXPECT_NE(lua_run(L, "qvk.net.osc_send(0)").find("not enough arguments : 1 instead of 2 at least."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.net.osc_send('x', '/a')").find("at position 1 no number but a String"),
              std::string::npos);
    // A bundle past blk_size_max is refused when it is sent, and lost.
    hub->blk_size_max = 100;
    {
        print_probe probe;
        // Each message takes 8 bytes of address, 4 of tags and 8 of values, plus 4 for its size:
        // 10 * 24 + 16 = 256 bytes, well past 100. The gathering itself raises no error; the line
        // comes from the send.
        ASSERT_EQ(lua_run(L, "for i = 1, 10 do qvk.net.osc_send(0, '/big', i, i + 0.5) end qvk.net.osc_flush(0)"),
                  "");
        EXPECT_TRUE(probe.has("c_net_link::send_raw() Block to send with data len"));
        EXPECT_TRUE(probe.has("bigger than max 100 : Skipping."));
        EXPECT_TRUE(listener.next(100).empty());
    }
}

TEST_F(lua_net_test, OscSendNoBundleLeavesAtOnce)
{
    // The bare message without the "#bundle" head: address, tags and text, each padded with zeros
    // to a multiple of 4, 12 bytes in total.
    ASSERT_EQ(lua_run(L, "qvk.net.osc_send_no_bundle(0, '/x', 'hi')"), "");
    const bytes b = listener.next();
    const unsigned char expected[] = {'/', 'x', 0, 0, ',', 's', 0, 0, 'h', 'i', 0, 0};
    ASSERT_EQ(b.size(), sizeof expected);
    EXPECT_EQ(memcmp(b.data(), expected, sizeof expected), 0);
}

TEST_F(lua_net_test, OscTakeByStartGivesTables)
{
    // With nothing waiting the function returns no value at all, not an empty table. A script that
    // assigns the result gets nil.
    EXPECT_EQ(lua_number(L, "return select('#', qvk.net.osc_take_by_start('/tuio'))"), 0);
    char buffer[512];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginMessage("/tuio/2Dcur").AddString("set").AddInt32(7).AddFloat(0.5f).AddBool(true).EndMessage();
    // Handed straight to the link, since link 0 only sends and has no peer here. The buffer is
    // cleared and written again right after, so the test also relies on the waiting message not
    // pointing into it.
    hub->links[0]->receive(buffer, (INT32)s.Size(), "127.0.0.1");
    s.Clear();
    s.BeginMessage("/other").AddInt32(1).EndMessage();
    hub->links[0]->receive(buffer, (INT32)s.Size(), "127.0.0.1");
    // The prefix is compared without regard to case. tags holds the parts of the address between
    // the slashes and args the values in order. "/other" doesn't match and stays waiting.
    EXPECT_EQ(lua_text(L, "local t = qvk.net.osc_take_by_start('/TUIO') local m = t[1] "
                          "return #t .. ' ' .. m.tags[1] .. ' ' .. m.tags[2] .. ' ' .. m.args[1] .. ' ' .. "
                          "m.args[2] .. ' ' .. m.args[3] .. ' ' .. tostring(m.args[4])"),
              "1 tuio 2Dcur set 7 0.5 true");
    // A nested bundle is left out with its line; the message beside it is taken.
    char inner[256];
    OutboundPacketStream in(inner, sizeof inner);
    // Built in a stream of its own and appended by hand below as a second element of the outer
    // bundle.
    in.BeginBundle(1).BeginMessage("/n").AddInt32(2).EndMessage().EndBundle();
    s.Clear();
    s.BeginBundle(1).BeginMessage("/tuio/x").EndMessage().EndBundle();
    std::string packet(buffer, s.Size());
    const UINT32 inner_size = in.Size();
    // An OSC element starts with its size as a big-endian 32-bit number. The inner bundle has 16 +
    // 4 + 12 = 32 bytes, so the word is 0, 0, 0, 32.
    const unsigned char size_word[4] = {(unsigned char)(inner_size >> 24), (unsigned char)(inner_size >> 16),
                                        (unsigned char)(inner_size >> 8), (unsigned char)inner_size};
    packet += std::string((const char*)size_word, 4) + std::string(inner, inner_size);
    hub->links[0]->receive(packet.data(), (INT32)packet.size(), "127.0.0.1");
    print_probe probe;
    // A message without arguments has no args table: the field is nil, which a script must check
    // before indexing it.
    EXPECT_EQ(lua_text(L, "local t = qvk.net.osc_take_by_start('/tuio') return #t .. ' ' .. t[1].tags[2] .. ' ' "
                          ".. tostring(t[1].args)"),
              "1 x nil");
    EXPECT_TRUE(probe.has("this is bundle in Bundle Osc, can't treat this for now"));
    // Without a prefix every waiting message is taken.
    EXPECT_EQ(lua_number(L, "return #qvk.net.osc_take_by_start()"), 1);
    EXPECT_NE(lua_run(L, "qvk.net.osc_take_by_start('a', 'b')").find("2 arguments instead of 0 or 1."),
              std::string::npos);
}

TEST_F(lua_net_test, RawSendsOnTheLink)
{
    ASSERT_EQ(lua_run(L, "qvk.net.send_magic_packet(0, '01:23:45:67:89:ab')"), "");
    bytes b = listener.next();
    // Six bytes of 0xFF, then the MAC address 16 times: 6 + 16 * 6 = 102.
    ASSERT_EQ(b.size(), 102u);
    const unsigned char mac[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b[i], 0xFF);
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(memcmp(b.data() + 6 + 6 * r, mac, 6), 0) << r;
    // A dash separates as well as a colon, and bytes that the text doesn't give are zero: "fe-01"
    // becomes fe 01 00 00 00 00. The packet keeps its full size.
    ASSERT_EQ(lua_run(L, "qvk.net.send_magic_packet(0, 'fe-01')"), "");
    b = listener.next();
    ASSERT_EQ(b.size(), 102u);
    const unsigned char short_mac[6] = {0xfe, 0x01, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(b.data() + 6, short_mac, 6), 0);

    // One datagram per text argument. Each is the byte 0x12, the text and a closing zero: 1 + 5 +
    // 1 = 7 bytes for "hello".
    ASSERT_EQ(lua_run(L, "qvk.net.send_text8(0, 'hello', 'x')"), "");
    EXPECT_EQ(as_text(listener.next()), std::string("\x12hello\0", 7));
    EXPECT_EQ(as_text(listener.next()), std::string("\x12x\0", 3));

    ASSERT_EQ(lua_run(L, "qvk.net.lua_send(0, 5, 'print(1)')"), "");
    b = listener.next();
    // A 32-byte head, then the script text with its closing zero: 8 + 1 bytes for "print(1)".
    ASSERT_EQ(b.size(), 32u + 9);
    EXPECT_EQ(b[3], 5);    // channel
    EXPECT_EQ(b[23], 15);  // LUA block
    EXPECT_EQ(as_text(bytes(b.begin() + 32, b.end())), std::string("print(1)\0", 9));

    print_probe probe;
    // A link index that doesn't exist prints a line and lets the script go on; the empty results
    // of lua_run() here and for both restart() calls show that, and the last check shows that
    // nothing was sent.
    ASSERT_EQ(lua_run(L, "qvk.net.lua_send(17, 1, 'x')"), "");
    EXPECT_TRUE(probe.has("c_net::sendto() link_index 17 is out of range or net_link is null"));
    ASSERT_EQ(lua_run(L, "qvk.net.restart(17) qvk.net.restart(-1)"), "");
    EXPECT_TRUE(probe.has("link_index 17 is out of range or net_link is null"));
    EXPECT_TRUE(probe.has("link_index -1 is out of range or net_link is null"));
    EXPECT_TRUE(listener.next(100).empty());
}

TEST_F(lua_net_test, RestartStartsTheLinkAgain)
{
    // A link the fixture left alone. It gets the settings but no start(), so the socket must come
    // from the script's restart().
    c_net_link* link = hub->links[2];
    link->active = true;
    link->enabled = true;
    link->dst_ip = "127.0.0.1";
    link->port_nb = 0;
    link->port_nb_udp_dst = listener.port();
    link->udp_send_only = true;
    EXPECT_FALSE(link->has_socket());
    ASSERT_EQ(lua_run(L, "qvk.net.restart(2)"), "");
    EXPECT_TRUE(link->has_socket());
    // Now the link is already running. restart() must replace the socket without harm, and the
    // text arriving afterwards shows that the new one sends.
    ASSERT_EQ(lua_run(L, "qvk.net.restart(2) qvk.net.send_text8(2, 'again')"), "");
    // The literal is split because a hex escape takes all hex digits that follow: in one piece,
    // the "a" of "again" would be read as part of \x12.
    EXPECT_EQ(as_text(listener.next()), std::string("\x12" "again\0", 7));
}

// ---------------------------------------------------------------- JSON

TEST_F(lua_net_test, JsonToTable)
{
    // true and false become 1 and 0. A null leaves a hole but keeps its position, so b[3] is still
    // 3 although b[2] is nil. When a key comes twice the later value counts: a2 is 2.
    EXPECT_EQ(lua_text(L, "local t = qvk.net.requests.json_to_table('{\"a\":true,\"b\":[1,null,3],\"c\":null,"
                          "\"d\":{\"e\":\"x\",\"f\":false},\"g\":1.5,\"a2\":1,\"a2\":2}') "
                          "return t.a .. ' ' .. t.b[1] .. ' ' .. tostring(t.b[2]) .. ' ' .. t.b[3] .. ' ' .. "
                          "tostring(t.c) .. ' ' .. t.d.e .. ' ' .. t.d.f .. ' ' .. t.g .. ' ' .. t.a2"),
              "1 1 nil 3 nil x 0 1.5 2");
    // 2^53 + 1 has no exact double, so the number arrives as 2^53. Large integer ids have to
    // travel as JSON strings if their last digits matter.
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.json_to_table('{\"n\":9007199254740993}').n"),
              9007199254740992.0);
    // Only an object at the top gives a table. Arrays and single values are valid JSON but give
    // nil, as do an empty text, single quotes and anything but blanks after the object.
    const struct {
        const char* text;
        bool table;
    } cases[] = {{"", false}, {"  \t\r\n ", false}, {"{} x", false}, {"{} ", true}, {"[1,2]", false},
                 {"\"s\"", false}, {"3", false}, {"null", false}, {"{'a':1}", false}};
    for (const auto& c : cases)
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.net.requests.json_to_table([==[") + c.text + "]==]))"),
                  c.table ? "table" : "nil")
            << c.text;
    // 64 levels convert, 65 give nil; far deeper texts fail without harm.
    for (const int depth : {64, 65, 100000}) {
        // The object is the first level and the arrays are the rest: depth 64 has 63 arrays around
        // the 1.
        const std::string text = "{\"a\":" + std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']') + "}";
        // Passed as a global, since the deepest text is about 200000 characters long and would
        // otherwise become part of the Lua source.
        lua_pushstring(L, text.c_str());
        lua_setglobal(L, "deep");
        EXPECT_EQ(lua_text(L, "return type(qvk.net.requests.json_to_table(deep))"), depth <= 64 ? "table" : "nil")
            << depth;
    }
    EXPECT_NE(lua_run(L, "qvk.net.requests.json_to_table()").find("not the right arguments number : 0 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.net.requests.json_to_table(nil)").find("at position 1 nil where string needed"),
              std::string::npos);
}

// ---------------------------------------------------------------- HTTP

namespace {

// Polls the id until it gives a table (or gives up); the table as global R.
bool wait_result(lua_State* L, int id)
{
    // At most 200 polls 25 ms apart, about 5 s plus the calls. A running request and a failed one
    // both poll false, so a failed request is only noticed when the polls run out.
    for (int i = 0; i < 200; i++) {
        if (lua_text(L, "R = qvk.net.requests.get_request_result_if_done(" + std::to_string(id) +
                            ") return type(R)") == "table")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

TEST_F(lua_net_test, RequestsAgainstALocalServer)
{
    echo_server server;
    ASSERT_GT(server.port(), 0);
    lua_pushstring(L, server.url("").c_str());
    lua_setglobal(L, "BASE");
    // Ids count up from 1 over the process (other tests may have asked
    // before); a held request polls false and stays listed 0.
    const int first = (int)lua_number(L, "HELD = qvk.net.requests.get(BASE .. '/hold') return HELD");
    ASSERT_GE(first, 1);
    // Gives the request time to reach the server, which holds the answer to "/hold" until
    // "/release" is fetched. Without the hold, the request could be done before the two checks of
    // the running state.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done(HELD))"), "false");
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.get_request_list()[HELD]"), 0);
    // Sent by the server helper and not through qvk.net.requests, so it takes no id from the count
    // checked below.
    server.fetch("/release");
    ASSERT_TRUE(wait_result(L, first));
    EXPECT_EQ(lua_number(L, "return R.status_code"), 200);
    EXPECT_EQ(lua_text(L, "return R.text:sub(1, 9)"), "GET /hold");
    EXPECT_EQ(lua_text(L, "return R.url"), server.url("/hold"));
    EXPECT_EQ(lua_text(L, "return type(R.elapsed)"), "number");
    // A result is handed out once. The poll that returned the table also removed the id, so a
    // second poll gives false and the list has no entry; a script must keep the table it got.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done(HELD))"), "false");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_list()[HELD])"), "nil");

    // Header texts, the names shown as sent. Headers go in the order of
    // their names' letters, whatever their case; a name given twice keeps
    // its first spelling and the later value.
    const struct {
        // Spliced into the call right after the body, with its own comma, so an empty text means
        // that the argument is left out. Left out, nil and '' give the default accept header; '{}'
        // asks for no headers and drops that too.
        const char* third;
        // The texts with line breaks at both ends check whole lines next to each other, which
        // fixes the order of the headers. A null here or in absent skips that check.
        const char* present;
        const char* absent;
    } headers[] = {
        {"", "accept: application/json", nullptr},
        {", nil", "accept: application/json", nullptr},
        {", ''", "accept: application/json", nullptr},
        {", '{}'", nullptr, "accept: application/json"},
        {", 'a: 1, A: 2'", "a: 2", "a: 1"},
        {", '{Authorization: Basic x:y}'", "Authorization: Basic x:y", nullptr},
        {", 'zeta: 1, Beta: 2, alpha: 3'", "\nalpha: 3\nBeta: 2\nzeta: 1\n", nullptr},
        {", 'x-Tag: 1, b: 0, X-TAG: 2'", "\nb: 0\nx-Tag: 2\n", "X-TAG"},
    };
    int previous = first;
    for (const auto& h : headers) {
        const int id = (int)lua_number(L, std::string("return qvk.net.requests.post(BASE .. '/names', 'body'") +
                                              h.third + ")");
        // Each post takes exactly the next id, so nothing else in the process may start a request
        // during this loop.
        EXPECT_EQ(id, previous + 1) << h.third;
        previous = id;
        ASSERT_TRUE(wait_result(L, id)) << h.third;
        const std::string text = lua_text(L, "return R.text");
        EXPECT_NE(text.find("POST /names"), std::string::npos);
        EXPECT_NE(text.find("\nbody"), std::string::npos) << text;
        if (h.present) {
            EXPECT_NE(text.find(h.present), std::string::npos) << h.third << "\n" << text;
        }
        if (h.absent) {
            EXPECT_EQ(text.find(h.absent), std::string::npos) << h.third << "\n" << text;
        }
    }
    // The other verbs, a redirect, an error status and credentials.
    const struct {
        const char* call;
        const char* line;
        int status;
    } verbs[] = {{"put(BASE .. '/p', 'x')", "PUT /p", 200},
                 {"patch(BASE .. '/q', 'x')", "PATCH /q", 200},
                 {"delete(BASE .. '/d')", "DELETE /d", 200},
                 {"get(BASE .. '/redirect')", "GET /echo", 200},
                 {"get(BASE .. '/missing')", "GET /missing", 404}};
    for (const auto& v : verbs) {
        // The redirect row ends with "GET /echo", so redirects are followed before the result is
        // given. A 404 is a finished request with a table like the others, not a failure.
        const int id = (int)lua_number(L, std::string("return qvk.net.requests.") + v.call);
        ASSERT_TRUE(wait_result(L, id)) << v.call;
        EXPECT_EQ(lua_number(L, "return R.status_code"), v.status) << v.call;
        EXPECT_EQ(lua_text(L, "return R.text"). find(v.line), 0u) << v.call;
    }
    // 0 means that there are no credentials to switch on; the calls that return 1 had an effect.
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.enable_auth()"), 0);
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.set_basic_auth('u', 'p')"), 1);
    int id = (int)lua_number(L, "return qvk.net.requests.get(BASE .. '/auth')");
    ASSERT_TRUE(wait_result(L, id));
    // "dTpw" is the Base64 form of "u:p".
    EXPECT_NE(lua_text(L, "return R.text").find("authorization: Basic dTpw"), std::string::npos);
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.disable_auth()"), 1);
    id = (int)lua_number(L, "return qvk.net.requests.get(BASE .. '/auth')");
    ASSERT_TRUE(wait_result(L, id));
    EXPECT_EQ(lua_text(L, "return R.text").find("authorization"), std::string::npos);
    // Disabling only stopped the header from being sent. The credentials were kept, so enabling
    // them again succeeds without a new set_basic_auth().
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.enable_auth()"), 1);
    // Replaces the basic credentials: the next request carries a Bearer token instead.
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.set_oauth('tok')"), 1);
    id = (int)lua_number(L, "return qvk.net.requests.get(BASE .. '/auth')");
    ASSERT_TRUE(wait_result(L, id));
    EXPECT_NE(lua_text(L, "return R.text").find("authorization: Bearer tok"), std::string::npos);
    // Clearing forgets the credentials, so enable_auth() has nothing left and returns 0, as at the
    // start.
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.clear_auth()"), 1);
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.enable_auth()"), 0);

    // A download goes into the file, with an empty text.
    const std::string file = lua_test_folder() / "got.txt";
    lua_pushstring(L, file.c_str());
    lua_setglobal(L, "FILE");
    id = (int)lua_number(L, "return qvk.net.requests.download(BASE .. '/file', FILE)");
    ASSERT_TRUE(wait_result(L, id));
    EXPECT_EQ(lua_text(L, "return R.text"), "");
    EXPECT_EQ(lua_text(L, "local f = io.open(FILE) local t = f:read('*a') f:close() return t:sub(1, 9)"),
              "GET /file");
    // The "and 0" only asks whether the list is still returned: a table gives 0, while nil would
    // not give a number.
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.get_request_list() and 0"), 0);
}

TEST_F(lua_net_test, RequestsFailuresAndRefusals)
{
    // A refused connection polls false and leaves the list.
    int port = 0;
    {
        // Bound but never listening, then closed: the port was free a moment ago and nobody
        // answers on it, so the connection is refused at once.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, (sockaddr*)&a, &n);
        port = ntohs(a.sin_port);
        close(fd);
    }
    const int id = (int)lua_number(L, "return qvk.net.requests.get('http://127.0.0.1:" + std::to_string(port) + "/')");
    // The list shows 0 while a request runs and 1 when it has ended. This has to be read before
    // the poll, because the poll takes the id off the list and gives false for a running request
    // as well.
    for (int i = 0; i < 200 && lua_number(L, "return qvk.net.requests.get_request_list()[" + std::to_string(id) +
                                                 "]") == 0;
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(lua_number(L, "return qvk.net.requests.get_request_list()[" + std::to_string(id) + "]"), 1);
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done(" + std::to_string(id) + "))"),
              "false");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_list()[" + std::to_string(id) + "])"), "nil");
    // Other schemes fail without a response.
    const int file_id = (int)lua_number(L, "return qvk.net.requests.get('file:///etc/hostname')");
    for (int i = 0; i < 200 && lua_number(L, "return qvk.net.requests.get_request_list()[" +
                                                 std::to_string(file_id) + "]") == 0;
         i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done(" + std::to_string(file_id) +
                              "))"),
              "false");
    // Argument errors and refusals.
    const struct {
        const char* code;
        const char* message;
    } errors[] = {
        {"qvk.net.requests.get_request_result_if_done('abc')", "at position 1 no number but a String"},
        {"qvk.net.requests.get()", "not the right arguments number : 0 instead of 1."},
        {"qvk.net.requests.post('u')", "1 arguments instead of 2 or 3."},
        {"qvk.net.requests.download('u', nil)", "at position 2 nil where string needed"},
        {"qvk.net.requests.set_basic_auth('u')", "not the right arguments number : 1 instead of 2."},
    };
    for (const auto& e : errors)
        EXPECT_NE(lua_run(L, e.code).find(e.message), std::string::npos) << e.code;
    // A string that reads as a number is accepted as an id, unlike 'abc' above. There is no result
    // for it, so it polls false.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done('5'))"), "false");
    print_probe probe;
    // The doubled backslashes reach Lua as \r\n inside its string, which makes a real line break
    // there. A refused call returns no value, so a script gets nil in place of an id.
    EXPECT_EQ(lua_number(L, "return select('#', qvk.net.requests.get('http://127.0.0.1/\\r\\nX: y'))"), 0);
    EXPECT_EQ(lua_number(L, "return select('#', qvk.net.requests.post('http://127.0.0.1/', 'b', 'a: 1\\r\\nX: y'))"),
              0);
    EXPECT_EQ(probe.count("n_net_requests::get() : refused: line break in the URL"), 1);
    EXPECT_EQ(probe.count("n_net_requests::post() : refused: line break in a header"), 1);
}

TEST_F(lua_net_test, NetworkScriptsDownloadOnlyIntoTheUserFolder)
{
    // The wrapper of scripts received over the network, as the start makes it.
    c_lua_wrap* const saved_net = g_lua_wrap_net;
    // Made only when no such wrapper exists yet; the end of the test deletes it under the same
    // condition, so a wrapper from elsewhere is left alone.
    if (g_lua_wrap_net == nullptr)
        g_lua_wrap_net = c_obj_ui::obj_new<c_lua_wrap>(c_root::root);
    ASSERT_NE(g_lua_wrap_net, nullptr);
    const std::string user = lua_test_folder();
    const o_str saved_user = dir_user;
    // The user folder is global state that decides which paths are allowed, so it points at the
    // test's folder here and is put back at the end.
    dir_user.set(user.c_str());
    {
        // While the network's script runs.
        lua_wrap_stack_entry entry(g_lua_wrap_net);
        print_probe probe;
        for (const char* name : {"/tmp/x", "../x", "a/../../x", "a\\..\\..\\x", "C:/x"}) {
            // Each refusal from a script place of its own.
            lua_error_flood_reset();
            // The names cover an absolute path, a step up, a path that enters a folder and then
            // climbs out of it, the same with backslashes, and a drive letter. The [[ ]] keeps Lua
            // from reading the backslashes as escapes.
            EXPECT_EQ(lua_number(L, std::string("return select('#', qvk.net.requests.download("
                                                "'http://127.0.0.1:1/', [[") + name + "]]))"),
                      0)
                << name;
        }
        EXPECT_EQ(probe.count("refused: a network script may only write inside the user folder"), 5);
        // A relative name that stays inside the user folder is taken: one value, the id, comes
        // back. Nothing needs to answer on port 1, as only the acceptance counts.
        EXPECT_EQ(lua_number(L, "return select('#', qvk.net.requests.download('http://127.0.0.1:1/', 'sub_x'))"),
                  1);
    }
    // The program's own scripts name any file.
    EXPECT_EQ(lua_number(L, "return select('#', qvk.net.requests.download('http://127.0.0.1:1/', '/tmp/qvk_none/x'))"),
              1);
    dir_user.set(saved_user.c_str());
    if (saved_net == nullptr) {
        delete g_lua_wrap_net;
        g_lua_wrap_net = nullptr;
    }
}

// ---------------------------------------------------------------- MIDI

TEST_F(lua_net_test, MidiTable)
{
    midi_set_control(16, 512, 0.25f, 0, false, false);
    // A different value at the first position, so that an index wrongly falling back to (1, 1)
    // would read 0.75 and not 0.25.
    midi_set_control(1, 1, 0.75f, 0, false, false);
    // Indices past the end are held at the last entry: channel 20 reads 16 and controller 600
    // reads 512.
    EXPECT_FLOAT_EQ(lua_number(L, "return qvk.midi.get_control(20, 600)"), 0.25f);
    EXPECT_FLOAT_EQ(lua_number(L, "return qvk.midi.get_control(16, 512)"), 0.25f);
    ASSERT_EQ(lua_run(L, "qvk.midi.set_control(3, 4, true)"), "");
    EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_live, 3, 4), 1.0f);
    midi_set_velocity(16, 1, 127, 0, false);
    // Clamped at both ends: channel 17 reads 16 and note 0 reads 1. The stored 127 comes back
    // scaled to 1.0.
    EXPECT_FLOAT_EQ(lua_number(L, "return qvk.midi.get_velocity(17, 0)"), 1.0f);
    midi_done_with_neat = true;
    EXPECT_EQ(lua_number(L, "return qvk.midi.get_control(1, 17)"), 0);
    EXPECT_EQ(lua_number(L, "return qvk.midi.get_control(3, 1)"), 0);
    // The flag is global and changes what get_control() returns, so it is reset before anything
    // else reads the store.
    midi_done_with_neat = false;

    // The test backend records the words that are sent and needs no hardware. It must be on before
    // open_out(), and it goes off only after the object is deleted.
    midi_device::test_backend_on(1, 1);
    c_midi* midi = c_obj_ui::obj_new<c_midi>(c_root::root);
    ASSERT_NE(midi, nullptr);
    midi->_active = 1;
    midi->open_out(0);
    ASSERT_TRUE(midi->out_open);
    lua_push_obj_ref(L, midi);
    lua_setglobal(L, "M");
    midi_device::test_sent_clear();
    // Channels and notes count from 1 in scripts. The calls mix ordinary values with ones out of
    // range to show how each is brought into range.
    ASSERT_EQ(lua_run(L, "qvk.midi.send_note_pressure(M, 1, 60, 0.5) qvk.midi.send_note_pressure(M, 1, 60, 2) "
                         "qvk.midi.send_note_pressure(M, 1, 60, nil) qvk.midi.send_note_on(M, 2, 61, 100) "
                         "qvk.midi.send_note_off(M, 17, 1, 0) qvk.midi.send_control_change(M, 1, 300, 999) "
                         "qvk.midi.send_program_change(M, 1, 0) qvk.midi.send_note_on(M, 1, 129, -5)"),
              "");
    // Status is the lowest byte, then the two data bytes. Note 60 goes out as 0x3B (59) and
    // pressure 0.5 as 0x40 (64); 2 is held at 0x7F and nil gives 0. Channel 17 wraps round to the
    // first, hence 0x80. Controller 300, value 999 and note 129 end at 0x7F, and velocity -5 at 0.
    const std::vector<UINT32> expected = {0x403BA0, 0x7F3BA0, 0x003BA0, 0x643C91, 0x000080,
                                          0x7F7FB0, 0x00C0,   0x007F90};
    EXPECT_EQ(midi_device::test_sent_words(0), expected);
    // The channel given in a call goes into that message only and doesn't change the object's own
    // out_channel.
    EXPECT_EQ(midi->out_channel, 0);
    const std::string wrong = lua_run(L, "qvk.midi.send_note_on(qvk, 1, 1, 1)");
    EXPECT_NE(wrong.find("at position 1"), std::string::npos) << wrong;
    // An object of another class (the hub) in the MIDI object's place.
    lua_push_obj_ref(L, hub);
    lua_setglobal(L, "HUB");
    // A valid object isn't enough: its class is checked, and the error names both classes.
    const std::string other = lua_run(L, "qvk.midi.send_note_on(HUB, 1, 1, 1)");
    EXPECT_NE(other.find("at position 1 object is not from class midi but of class net"), std::string::npos)
        << other;
    EXPECT_NE(lua_run(L, "qvk.midi.save_global()").find("0 arguments instead of 1."), std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.midi.load_global()").find("not the right arguments number : 0 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.midi.add_patch_global(1, 2, 3)").find("3 arguments instead of 4."), std::string::npos);
    const size_t before = midi_patches_global.patches.size();
    ASSERT_EQ(lua_run(L, "qvk.midi.add_patch_global(1, 2, 3, 4) qvk.midi.add_patch_global(1, 2, 3, 4)"), "");
    // The same patch added twice is stored once, so the list grows by one. The resize after it
    // removes that entry from the global list again.
    EXPECT_EQ(midi_patches_global.patches.size(), before + 1);
    midi_patches_global.patches.resize(before);
    delete midi;
    midi_device::test_backend_off();
}

TEST_F(lua_net_test, RequestTimeOutIsASettingOfSeconds)
{
    const struct {
        const char* argument;
        const char* result;
        const char* line;  // the refusal, empty when taken
    } rows[] = {
        {"5", "1", ""},
        {"0", "1", ""},  // no limit
        {"-1", "nil", "a time-out of -1 s: from 0 (none) to a year"},
        {"'x'", "nil", "the time-out is a number of seconds"},
        {"1e12", "nil", "a time-out of 1e+12 s: from 0 (none) to a year"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.argument);
        // Every row calls from the same script place: each on its own.
        lua_error_flood_reset();
        print_probe probe;
        // The inner parentheses cut the call to exactly one value. A refusal that returns nothing
        // then reads as nil, where tostring() without an argument would be an error.
        EXPECT_EQ(lua_text(L, std::string("return tostring((qvk.net.requests.set_timeout(") + r.argument + ")))"),
                  r.result);
        if (r.line[0])
            EXPECT_TRUE(probe.has(r.line));
        else
            EXPECT_FALSE(probe.has("time-out"));
    }
    // Back to no time-out, as a fresh program has it.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.set_timeout(0))"), "1");
}

// A request that a script gave no time-out waits as long as its server: a
// server that takes its connection and says nothing for more than half a
// minute still has the request running, with no time-out line; the request
// ends when the server closes.
TEST_F(lua_net_test, ARequestWithoutASetTimeOutWaitsForItsServer)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr*)&a, sizeof a), 0);
    // The test doesn't call accept() yet: the system completes the connection from the backlog, so
    // the client is connected and waits for an answer that doesn't come.
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t n = sizeof a;
    getsockname(fd, (sockaddr*)&a, &n);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/slow";
    // Opened before the request starts, so that a time-out line printed at any moment of the wait
    // would be caught.
    print_probe probe;
    const int id = (int)lua_number(L, "return qvk.net.requests.get('" + url + "')");
    ASSERT_GE(id, 1);
    const std::string listed = "return qvk.net.requests.get_request_list()[" + std::to_string(id) + "]";
    const auto start = std::chrono::steady_clock::now();
    // 32 s, just over the half minute the test is about, checked every 250 ms so that an early end
    // is reported with the time it took. This makes the test a slow one.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(32)) {
        ASSERT_EQ(lua_number(L, listed), 0) << "ended after "
                                             << std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count()
                                             << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_FALSE(probe.has("ended by its time-out"));
    // The server goes: the request ends without a response.
    const int taken = accept(fd, nullptr, nullptr);
    // accept() finds the connection that has been waiting in the backlog. Closing it and then the
    // listening socket is what ends the request.
    if (taken >= 0)
        close(taken);
    close(fd);
    // Up to 400 looks 25 ms apart, about 10 s, for the closed connection to be noticed.
    for (int i = 0; i < 400 && lua_number(L, listed) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(lua_number(L, listed), 1);
    // Ended without a response, so the poll gives false and not a table, the same as for a refused
    // connection.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.net.requests.get_request_result_if_done(" + std::to_string(id) + "))"),
              "false");
    EXPECT_FALSE(probe.has("ended by its time-out"));
}
