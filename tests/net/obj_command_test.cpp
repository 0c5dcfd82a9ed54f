// Text commands: the parser of received lines, the sender's check, the
// parameter setter by name, the lines sent to the peers (checked on a real
// UDP socket).
#include <gtest/gtest.h>
#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "bdd/hardware/hardware_modules.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_peer.h"
#include "net/net_peer_errors.h"
#include "net/obj_command.h"
#include "object/bind.h"
#include "object/command.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_origin.h"
#include "object/registry.h"
#include "object/root.h"
#include "object/object_model_fixture.h"
#include "common/net_link_sender.h"

namespace {

// The index of a name is the value stored for it, so "fast" is 2. The upper bound of the "mode"
// row below has to follow when a name is added.
const char* const mode_names[] = {"off", "slow", "fast"};

// The position of a row is the index that param_bind() and the tests use, so a new row belongs at
// the end. The last two numbers are the bounds: 99 sent to the first value_40 is stored as 10.
const c_param_def cmd_defs[] = {
    {param_type::Fp32, "value_40", 0, 0, 0, 10},
    {param_type::Int32, "count", 0, 0, -100, 100},
    {param_type::String, "title", 0, 0, 0, 0},
    {param_type::Symbolic, "mode", 0, 0, 0, 2, nullptr, mode_names},
    {param_type::Int32 | PARAM_TYPE_LOCKED, "fixed", 0, 3, 0, 10},
    {param_type::Double, "value_40", 0, 0, 0, 100},  // a second parameter of the same name
};
// Has to equal the number of rows above, since param_init_with() gets the table as a bare pointer
// and this count.
constexpr INT32 CMD_DEFS_NB = 6;

// An object that records its commands and attach calls.
class c_cmd_thing : public c_obj_ui {
public:
    c_cmd_thing() : c_obj_ui(get_factory()) { param_init_with(cmd_defs, CMD_DEFS_NB); }
    // The factory is a local static, built at the first call and shared by every object of the
    // class. The constructor calls this function too, so the factory exists before the first
    // object is complete.
    static c_factory_base* get_factory()
    {
        static c_factory<c_cmd_thing> factory("cmd_thing", c_obj_ui::get_factory(), "Command Thing", "cmd_thing",
                                              nullptr);
        return &factory;
    }
    // Ties row i of cmd_defs to a member. The setters write through these pointers according to
    // the row's type, so each member's C++ type has to match it, with a symbolic row held as
    // INT32. The second value_40 has its own member, which shows whether a line set the wrong one.
    void param_bind() override
    {
        _params.get_param(0)->value = &value;
        _params.get_param(1)->value = &count;
        _params.get_param(2)->value = &title;
        _params.get_param(3)->value = &mode;
        _params.get_param(4)->value = &fixed;
        _params.get_param(5)->value = &shadow;
    }
    // Counts calls only. The tests compare the count before and after a line, so attach calls made
    // earlier don't matter.
    void param_attach() override { attach_nb++; }
    // Records a null text as "(null)", so that it can't be confused with the empty text that a
    // line ending at "do_command(" gives. The true returned here is what makes parse() report
    // success for a command.
    bool do_command(C_PCHAR text) override
    {
        commands.emplace_back(text ? text : "(null)");
        return true;
    }

    FLOAT32 value = 0;
    INT32 count = 0;
    o_str title;
    INT32 mode = 0;
    INT32 fixed = 0;
    double shadow = 0;
    INT32 attach_nb = 0;
    // Holds copies, because the text handed to do_command() points into the line buffer, which
    // parse() frees when it returns.
    std::vector<std::string> commands;
};

// The lines that the parser prints besides its "COMMAND : " debug line.
std::vector<std::string> other_lines(const print_probe& probe)
{
    std::vector<std::string> out;
    // Matches the marker anywhere in a line, so an error that quoted "COMMAND : " would be dropped
    // from the result as well.
    for (const std::string& line : probe.lines())
        if (line.find("COMMAND : ") == std::string::npos)
            out.push_back(line);
    return out;
}

// Runs the parser on a private copy of the text. The parser writes zeros into the line it is
// given, so it needs a writable buffer with a closing zero, and the rows of a test stay intact for
// its messages.
bool parse(const std::string& text, C_PCHAR sender = NET_PEER_LOCAL)
{
    std::vector<char> line(text.begin(), text.end());
    line.push_back(0);
    return obj_command_parse(line.data(), sender);
}

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class receiver {
public:
    receiver()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        // The zeroed address leaves the port at 0, which makes bind() pick a free one.
        // getsockname() then reads back the port chosen, in network byte order, and ntohs() turns
        // it into the number a link takes as its destination.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~receiver() { close(fd); }
    // The destructor closes fd, so a copy would close the same descriptor twice, the second time
    // perhaps one that had been reused.
    receiver(const receiver&) = delete;
    receiver& operator=(const receiver&) = delete;
    // The next datagram, empty when none comes within the wait.
    std::vector<unsigned char> next(int wait_ms = 1000)
    {
        pollfd p{fd, POLLIN, 0};
        // poll() gives 0 when the wait runs out and a negative value on an error; both read as "no
        // datagram". Tests that expect silence pass a short wait, since they always wait it out in
        // full.
        if (poll(&p, 1, wait_ms) <= 0)
            return {};
        // Larger than any UDP datagram, whose length field ends at 65535, so recv() never cuts one
        // short and the size seen is the size sent.
        std::vector<unsigned char> data(70000);
        const ssize_t n = recv(fd, data.data(), data.size(), 0);
        data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return data;
    }
    int fd;
    uint16_t port;
};

// Reads four bytes, highest first: 00 00 00 0e gives 14. Each byte is widened to unsigned before
// the shift, because a byte of 0x80 or more shifted by 24 would not fit an int. There is no bounds
// check, so callers check the block's size first.
uint32_t be32(const std::vector<unsigned char>& d, size_t at)
{
    return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
           static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

// A hub that is the process-wide instance for the test's duration.
class hub_scope {
public:
    // The constructor of c_net registers the hub as c_net::instance, which is where the parser and
    // the senders find it. An earlier hub still registered would blur which settings a test runs
    // on, hence the check before a new one is made.
    hub_scope()
    {
        EXPECT_EQ(c_net::instance, nullptr) << "a hub was left by an earlier test";
        hub = std::make_unique<c_net>();
    }
    c_net* operator->() { return hub.get(); }
    c_net* get() { return hub.get(); }

private:
    // Deletes the hub when the test ends, also when an ASSERT leaves it early. In the sending
    // tests the receiver is declared before the hub, so the hub goes first and the socket outlives
    // its links.
    std::unique_ptr<c_net> hub;
};

// Gives each test one c_cmd_thing that a line can reach in two ways: by its key "shows/KEY.cmd" or
// by its index in the object table.
class command_test : public object_model_test {
protected:
    void SetUp() override
    {
        // Has to come first: the object below is created under c_root::root, which needs the
        // object model to be running.
        object_model_test::SetUp();
        obj = c_obj_ui::obj_new<c_cmd_thing>(c_root::root->_node_global);
        obj->_name.set("shows/KEY.cmd");
        obj->_filename.set("KEY.cmd");
        // The number is the length of the key without its zero: "shows/" is 6, "KEY" 3 and ".cmd"
        // 4, which makes 13. It has to change along with the key.
        obj_registry().sign_in("shows/KEY.cmd", 13, obj);
        // The id holds more than the table index, so the mask cuts it down to the number that
        // obj_find( n ) takes.
        index = obj->_id & OBJ_INDEX_MASK;
    }
    c_cmd_thing* obj = nullptr;
    UINT32 index = 0;
};

}  // namespace

// ---------------------------------------------------------------- setting parameters

TEST_F(command_test, set_param_by_key_or_by_table_index)
{
    struct row {
        std::string line;
        FLOAT32 value;
    };
    const std::string by_index = "obj_find( " + std::to_string(index) + " )";
    const row rows[] = {
        {"obj_find( \"shows/KEY.cmd\" )->set_param( \"value_40\", 2.5);", 2.5f},
        {by_index + "->set_param( \"value_40\", 3.25);", 3.25f},
        {by_index + "->set_param( \"VALUE_40\", 4);", 4.f},                   // name without case
        {by_index + "->set_param( value_40, 5)", 5.f},                        // bare words
        {by_index + "->set_param( \"value_40\", 99);", 10.f},                 // clamped
        {by_index + "->set_param( \"value_40\", \"6.5\");", 6.5f},            // quoted number
        {"  obj_find(\t\"shows/KEY.cmd\"  )->set_param(  \"value_40\",\t7.75);\n", 7.75f},  // any blanks
        {by_index + "->set_param( \"value_40\", 1e0x);", 1.f},                // the number's leading part
    };
    for (const row& r : rows) {
        // A value outside the bounds 0 to 10 that no row expects, so a line that sets nothing
        // can't pass on the result of the row before.
        obj->value = -1;
        const INT32 attached = obj->attach_nb;
        print_probe probe;
        EXPECT_TRUE(parse(r.line)) << r.line;
        EXPECT_FLOAT_EQ(obj->value, r.value) << r.line;
        EXPECT_EQ(obj->attach_nb, attached + 1) << "param_attach before the setter";
        EXPECT_TRUE(probe.has("COMMAND : ")) << r.line;
        EXPECT_TRUE(other_lines(probe).empty()) << r.line;
    }
    // The row that sent 99 would show here too: the second value_40 allows up to 100 and would
    // have kept it.
    EXPECT_EQ(obj->shadow, 0.0) << "the first parameter of the name is the one set";

    // The received text is printed with its control bytes replaced.
    print_probe probe;
    // The tab does two jobs here: it is a blank that ends the word "obj_find(", and a control byte
    // that must come out as "?" in the printed line.
    parse("obj_find(\t" + std::to_string(index) + " )->set_param( \"value_40\", 1);");
    EXPECT_TRUE(probe.has("COMMAND : obj_find(?" + std::to_string(index) + " )"));
}

TEST_F(command_test, values_go_through_the_setter_of_their_type)
{
    const std::string head = "obj_find( " + std::to_string(index) + " )->set_param( ";
    EXPECT_TRUE(parse(head + "\"mode\", \"fast\");"));
    EXPECT_EQ(obj->mode, 2) << "a quoted value goes through the type's text parser";
    EXPECT_TRUE(parse(head + "\"mode\", 1);"));
    EXPECT_EQ(obj->mode, 1) << "an unquoted value is a number";
    EXPECT_TRUE(parse(head + "\"title\", hello);"));
    EXPECT_STREQ(obj->title.c_str(), "hello") << "a text parameter takes the word as text";
    EXPECT_TRUE(parse(head + "\"title\", \"a(b),c;\");"));
    EXPECT_STREQ(obj->title.c_str(), "a(b),c;") << "a quoted value keeps its inner punctuation";
    // The fraction is dropped towards zero; rounding down would give -43.
    EXPECT_TRUE(parse(head + "\"count\", -42.9);"));
    EXPECT_EQ(obj->count, -42);

    // A locked parameter refuses through its setter.
    obj->fixed = 3;
    print_probe probe;
    // True means that the object was found and its setter called, not that the value changed. The
    // refusal shows only in the printed line and in the member.
    EXPECT_TRUE(parse(head + "\"fixed\", 7);"));
    EXPECT_EQ(obj->fixed, 3);
    EXPECT_TRUE(probe.has("is locked, will not change it"));
}

TEST_F(command_test, set_param_value_directly)
{
    // The last argument says whether the value was quoted. With false "12" is read as a number;
    // with true "slow" goes through the type's text parser and gives index 1.
    EXPECT_EQ(c_obj_ui::set_param_value(obj, "Count", "12", false), QVK_OK);
    EXPECT_EQ(obj->count, 12);
    EXPECT_EQ(c_obj_ui::set_param_value(obj, "mode", "slow", true), QVK_OK);
    EXPECT_EQ(obj->mode, 1);
    // Called directly, the setter returns the reason for a refusal, which the parser's plain true
    // or false does not pass on.
    EXPECT_EQ(c_obj_ui::set_param_value(obj, "fixed", "1", false), ERR_LOCKED);
    const INT32 attached = obj->attach_nb;
    // The whole name has to match apart from case: neither a longer nor a shorter form of "count"
    // finds it. The search comes before param_attach(), so a miss leaves the object untouched.
    EXPECT_EQ(c_obj_ui::set_param_value(obj, "count_", "1", false), ERR_ANY);
    EXPECT_EQ(c_obj_ui::set_param_value(obj, "coun", "1", false), ERR_ANY);
    EXPECT_EQ(obj->attach_nb, attached) << "nothing happens without a parameter of that name";

    print_probe probe;
    EXPECT_EQ(c_obj_ui::set_param_value(nullptr, "count", "1", false), ERR_OBJ_NULL);
    EXPECT_TRUE(probe.has("c_obj_ui::set_param_value() called with a null pointer, returning"));
}

// ---------------------------------------------------------------- commands

TEST_F(command_test, do_command_gets_the_rest_of_the_line)
{
    print_probe probe;
    EXPECT_TRUE(parse("obj_find( " + std::to_string(index) + " )->do_command( \"reset\" );"));
    EXPECT_TRUE(parse("obj_find( \"shows/KEY.cmd\" )->do_command( set_control_point( 1, 2, 0.5, 0.25, 0 ) )"));
    EXPECT_TRUE(parse("obj_find( \"shows/KEY.cmd\" )->do_command("));
    // The text starts after the blank that follows "do_command(" and runs to the end of the line,
    // closing bracket and semicolon included; taking those off is left to the object. A line that
    // ends at the bracket still calls the object, with an empty text.
    const std::vector<std::string> expected = {
        "\"reset\" );",
        "set_control_point( 1, 2, 0.5, 0.25, 0 ) )",
        "",
    };
    EXPECT_EQ(obj->commands, expected);
    EXPECT_TRUE(other_lines(probe).empty());
}

TEST_F(command_test, lines_that_dont_start_with_obj_find_are_refused_with_the_word)
{
    struct row {
        std::string line;
        std::string error;
    };
    // Words end at blanks only. Without a blank after "obj_find(" the key becomes part of the
    // first word, which is then unknown. The word is compared with its case, unlike a parameter's
    // name.
    const row rows[] = {
        {"OBJ_FIND( \"shows/KEY.cmd\" )->do_command( \"reset\" );", "command_do() dont understand : OBJ_FIND("},
        {"obj_find(\"shows/KEY.cmd\" )->do_command( \"reset\" );",
         "command_do() dont understand : obj_find(\"shows/KEY.cmd\""},
        {"set_param( \"value_40\", 2)", "command_do() dont understand : set_param("},
        {"obj_find(\x7f \"shows/KEY.cmd\" )", "command_do() dont understand : obj_find(?"},  // printed safe
    };
    for (const row& r : rows) {
        print_probe probe;
        EXPECT_FALSE(parse(r.line)) << r.line;
        EXPECT_EQ(probe.count(r.error), 1) << r.line;
        // Together with the count above, this proves that the error is the only extra line: the
        // parser stops at the first word and adds no second complaint.
        EXPECT_EQ(other_lines(probe).size(), 1u) << r.line;
    }
    EXPECT_TRUE(obj->commands.empty());
}

TEST_F(command_test, malformed_or_unmatched_lines_are_dropped_silently)
{
    const std::string idx = std::to_string(index);
    // Each line passes the first-word check or has no word at all, and fails later. 4294967301 is
    // 2^32 + 5, so an index cut to 32 bits would wrongly reach slot 5.
    const std::string lines[] = {
        "",
        "   ",
        "\nobj_find( " + idx + " )->do_command( x )",             // newline before any word
        "obj_find(",
        "obj_find( 1048576 )->set_param( \"value_40\", 2);",      // above 0xFFFFF
        "obj_find( 4294967301 )->set_param( \"value_40\", 2);",   // far above
        "obj_find( -1 )->set_param( \"value_40\", 2);",
        "obj_find( 0 )->set_param( \"value_40\", 2);",            // slot 0 holds nothing
        "obj_find( abc )->set_param( \"value_40\", 2);",
        "obj_find( \"shows/other.cmd\" )->set_param( \"value_40\", 2);",
        "obj_find( \"\" )->set_param( \"value_40\", 2);",
        "obj_find( " + idx + " )->get_param( \"value_40\", 2);",  // another call word
        "obj_find( " + idx + " )",                                // no call word
        "obj_find( " + idx + " )->set_param( \"value_40\",",      // no value
        "obj_find( " + idx + " )->set_param( \"value_40\", \"\");",  // empty value
        "obj_find( " + idx + " )->set_param( \"\", 2);",          // empty name
        "obj_find( " + idx + " )->set_param(",
    };
    // Differs from the 2 that the lines carry, so a line that was applied after all would show in
    // the check after the loop.
    obj->value = 1.5f;
    for (const std::string& line : lines) {
        print_probe probe;
        EXPECT_FALSE(parse(line)) << line;
        EXPECT_TRUE(other_lines(probe).empty()) << line;
    }
    EXPECT_FLOAT_EQ(obj->value, 1.5f);
    EXPECT_TRUE(obj->commands.empty());

    // A parameter name that the object doesn't have reaches the object's
    // setter, which finds nothing and says nothing.
    print_probe probe;
    // True, unlike the lines above: the parser's part ends once the object is found and the call
    // has a name and a value. A wrong parameter name can't be told from the return value.
    EXPECT_TRUE(parse("obj_find( " + idx + " )->set_param( \"value_41\", 2);"));
    EXPECT_TRUE(other_lines(probe).empty());
    EXPECT_FLOAT_EQ(obj->value, 1.5f);
}

TEST_F(command_test, the_line_is_cut_in_place)
{
    char line[] = "obj_find( \"shows/KEY.cmd\" )->set_param( \"value_40\", 2.5);";
    EXPECT_TRUE(obj_command_parse(line, NET_PEER_LOCAL));
    // The comparison stops at the first zero, which the parser wrote over the blank after
    // "obj_find(". A caller that still needs the whole line has to copy it before parsing.
    EXPECT_STREQ(line, "obj_find(") << "the first blank became the end of the first word";
    EXPECT_FALSE(obj_command_parse(nullptr, NET_PEER_LOCAL));
}

// ---------------------------------------------------------------- senders

TEST_F(command_test, lines_from_a_peer_change_objects_only_when_the_peer_is_allowed)
{
    hub_scope hub;
    ASSERT_NE(hub->link_create(3)->set_destination("192.0.2.7", 9), -1);
    // The return value is the number of addresses kept from the list, so 1 shows that the entry
    // was understood.
    ASSERT_EQ(hub->peers.set_allowed("198.51.100.4"), 1);

    struct row {
        const char* sender;
        bool allowed;
    };
    const row rows[] = {
        {NET_PEER_LOCAL, true},
        {"127.0.0.1", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"192.0.2.7", true},            // a link's destination
        {"198.51.100.4", true},         // listed in the hub setting
        {"::ffff:198.51.100.4", true},
        {"203.0.113.50", false},
        {"192.0.2.8", false},
        {"Local", false},
        {"", false},
        {nullptr, false},
    };
    for (const row& r : rows) {
        const std::string name = r.sender ? r.sender : "(none)";
        // Without this, the 2.5 set by an allowed row would still be there when a refused row
        // checks for 0.
        obj->value = 0;
        print_probe probe;
        const bool applied = parse("obj_find( \"shows/KEY.cmd\" )->set_param( \"value_40\", 2.5);", r.sender);
        EXPECT_EQ(applied, r.allowed) << name;
        EXPECT_FLOAT_EQ(obj->value, r.allowed ? 2.5f : 0.f) << name;
        // The sender is checked before anything is printed, so a refused peer can't fill the log
        // with its text.
        EXPECT_EQ(probe.has("COMMAND : "), r.allowed) << "a refused line is not printed: " << name;
        if (!r.allowed) {
            // Exactly one line works here because no refused sender appears twice in the table and
            // the hub is new. A null sender is printed as "(none)".
            EXPECT_EQ(probe.count("net_peer_is_allowed() peer " + name + " refused"), 1) << name;
        }
    }

    // A refused peer is logged once.
    print_probe again;
    EXPECT_FALSE(parse("obj_find( \"shows/KEY.cmd\" )->do_command( reset )", "203.0.113.50"));
    EXPECT_TRUE(again.quiet());
    EXPECT_TRUE(obj->commands.empty());
}

TEST_F(command_test, without_a_hub_only_local_and_loopback_senders_are_taken)
{
    ASSERT_EQ(c_net::instance, nullptr);
    EXPECT_TRUE(parse("obj_find( \"shows/KEY.cmd\" )->do_command( a )", "127.0.0.1"));
    EXPECT_TRUE(parse("obj_find( \"shows/KEY.cmd\" )->do_command( b )", NET_PEER_LOCAL));
    EXPECT_FALSE(parse("obj_find( \"shows/KEY.cmd\" )->do_command( c )", "10.9.8.7"));
    EXPECT_EQ(obj->commands, (std::vector<std::string>{"a )", "b )"}));
}

// ---------------------------------------------------------------- sending

TEST_F(command_test, lines_are_sent_as_command_blocks_and_read_back)
{
    receiver peer;
    hub_scope hub;
    // Lines go out only with both running and remote on; the end of the test switches each off in
    // turn.
    hub->running = true;
    hub->remote = true;
    // Has to name the link that is pointed at the receiver on the next line.
    hub->remote_link = 2;
    ASSERT_TRUE(qvk_test::link_sends_to(hub->link_create(2), peer.port));

    // Has neither a name nor a registry key, so the sender has to fall back to its table index in
    // the line.
    c_cmd_thing* unnamed = c_obj_ui::obj_new<c_cmd_thing>(c_root::root->_node_global);
    const UINT32 unnamed_index = unnamed->_id & OBJ_INDEX_MASK;
    struct row {
        c_obj_ui* target;
        const char* call;
        std::string line;
    };
    const row rows[] = {
        {obj, "set_param( \"value_40\", 7.5)", "obj_find( \"shows/KEY.cmd\" )->set_param( \"value_40\", 7.5);"},
        {unnamed, "set_param( \"count\", -3)",
         "obj_find( " + std::to_string(unnamed_index) + " )->set_param( \"count\", -3);"},
        {obj, "do_command( \"set_control_point( 1, 2, 0.5, 0.25, 0 )\" )",
         "obj_find( \"shows/KEY.cmd\" )->do_command( \"set_control_point( 1, 2, 0.5, 0.25, 0 )\" );"},
    };
    for (const row& r : rows) {
        print_probe probe;
        // The caller gives only the call. The sender puts the obj_find part and "->" in front and
        // adds the closing ";".
        obj_command_send(r.target, r.call);
        EXPECT_TRUE(probe.has(r.line)) << "the line is printed";
        std::vector<unsigned char> block = peer.next();
        // A block is a 32-byte header, the text and its zero. The first row's line has 57
        // characters, so its block has 32 + 58 = 90 bytes and the length field at offset 24 holds
        // 58. An ASSERT, because the reads below need the header to be there.
        ASSERT_EQ(block.size(), 32 + r.line.size() + 1) << r.line;
        EXPECT_EQ(be32(block, 0), 0u) << "channel 0";
        EXPECT_EQ(be32(block, 20), 14u) << "type 14";
        EXPECT_EQ(be32(block, 24), r.line.size() + 1) << "text and its zero";
        EXPECT_EQ(block.back(), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 32), r.line);

        // The receiving side applies it.
        EXPECT_TRUE(obj_command_parse(reinterpret_cast<char*>(block.data()) + 32, "127.0.0.1"));
    }
    EXPECT_FLOAT_EQ(obj->value, 7.5f);
    EXPECT_EQ(unnamed->count, -3);
    ASSERT_EQ(obj->commands.size(), 1u);
    EXPECT_EQ(obj->commands[0], "\"set_control_point( 1, 2, 0.5, 0.25, 0 )\" );");

    // Nothing goes out with "remote" off, for a null object, or with the hub stopped.
    hub->remote = false;
    // Each of these calls has one reason not to send while the other conditions hold, so each
    // check is tested by itself. The last one calls net_send_text() directly, which has to respect
    // a stopped hub too.
    obj_command_send(obj, "do_command( x )");
    hub->remote = true;
    obj_command_send(nullptr, "do_command( x )");
    hub->running = false;
    obj_command_send(obj, "do_command( x )");
    net_send_text("text");
    // One short wait covers all the calls above, since a datagram from any of them would be queued
    // on the socket.
    EXPECT_TRUE(peer.next(100).empty());
}

TEST_F(command_test, a_line_that_does_not_fit_is_not_sent)
{
    receiver peer;
    hub_scope hub;
    hub->running = true;
    hub->remote = true;
    // remote_link keeps its initial value here, and the line is expected on link 0.
    ASSERT_TRUE(qvk_test::link_sends_to(hub->link_create(0), peer.port));

    // "obj_find( \"shows/KEY.cmd\" )->" and ";" take 30 bytes; with the zero
    // 2048 bytes hold a call of 2017 bytes.
    const std::string fits = "do_command( " + std::string(2017 - 14, 'a') + " )";
    ASSERT_EQ(fits.size(), 2017u);
    obj_command_send(obj, fits.c_str());
    EXPECT_EQ(peer.next().size(), 32u + 2048u);

    // One character more makes a line of 2048 without its zero, the number the message gives. The
    // line is dropped whole; a shortened one could still be parsed by the peer as a different
    // command.
    const std::string too_long = fits + "b";
    print_probe probe;
    obj_command_send(obj, too_long.c_str());
    EXPECT_TRUE(probe.has("obj_command_send() command line of 2048 bytes is longer than 2047 bytes, not sent"));
    EXPECT_TRUE(peer.next(100).empty());
}

TEST_F(command_test, a_missing_command_link_is_reported)
{
    hub_scope hub;
    hub->running = true;
    hub->remote = true;
    // A new hub already has its links, so link 4 has to be deleted to leave an empty entry inside
    // the table. The rows 17 and -1 test the two ends of the range, with the same message.
    hub->link_delete(4);
    struct row {
        INT32 link;
        std::string error;
    };
    const row rows[] = {
        {4, "c_net::sendto() link_index 4 is out of range or net_link is null"},
        {17, "c_net::sendto() link_index 17 is out of range or net_link is null"},
        {-1, "c_net::sendto() link_index -1 is out of range or net_link is null"},
    };
    for (const row& r : rows) {
        hub->remote_link = r.link;
        print_probe probe;
        net_send_text("obj_find( 3 )->do_command( x );");
        EXPECT_TRUE(probe.has(r.error)) << r.link;
    }
    print_probe quiet;
    // remote_link is still -1 from the last row, so the silence shows that a null text is dropped
    // before the link is looked up.
    net_send_text(nullptr);
    EXPECT_TRUE(quiet.quiet());
}

TEST_F(command_test, parameter_changes_go_out_once_installed)
{
    receiver peer;
    hub_scope hub;
    hub->running = true;
    hub->remote = true;
    ASSERT_TRUE(qvk_test::link_sends_to(hub->link_create(0), peer.port));

    // The hook and the focus object are shared by the whole process. Both are put back at the end,
    // or later tests would send their parameter changes through this one's hook.
    void (*saved)(c_obj_ui*, C_PCHAR) = param_command_send;
    c_obj_ui* saved_focus = param_focus.focus_obj;
    obj_command_init();
    EXPECT_EQ(param_command_send, &obj_command_send);
    param_focus.focus_obj = obj;
    // Writing the member directly sends nothing. send_change() on parameter 1, which is "count",
    // then builds the line from the value the member holds at that moment.
    obj->count = 17;
    obj->_params.get_param(1)->send_change();
    std::vector<unsigned char> block = peer.next();
    ASSERT_GT(block.size(), 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data()) + 32,
                 "obj_find( \"shows/KEY.cmd\" )->set_param( \"count\", 17);");
    param_focus.focus_obj = saved_focus;
    param_command_send = saved;
}

// ---------------------------------------------------------------- names from peers

// A bank's item names and file names set by a peer stay inside the user
// folders; the same lines made here are taken.
TEST_F(command_test, names_from_a_peer_that_leave_the_user_folders_are_refused)
{
    c_bind* bank = c_bind_abstract::new_bank("peer_bank");
    ASSERT_NE(bank, nullptr);
    bank->set(4, "Peer", "bind", 1, false, false);
    bank->_name.set("shows/BANK.bind");
    // 15 is the length of "shows/BANK.bind" without its zero.
    obj_registry().sign_in("shows/BANK.bind", 15, bank);
    struct row {
        const char* name;
        C_PCHAR sender;
        bool taken;
    };
    // The refused names climb out with "..", start at a root, a home folder or a drive. The
    // backslash row shows that "\\" separates elements as "/" does. The last row would climb out
    // as well and is taken only because of its sender.
    const row rows[] = {
        {"shows/show2/default", "127.0.0.1", true},
        {"../../etc/passwd", "127.0.0.1", false},
        {"shows/../../x", "127.0.0.1", false},
        {"shows\\..\\..\\x", "127.0.0.1", false},
        {"/etc/passwd", "127.0.0.1", false},
        {"~/x", "127.0.0.1", false},
        {"C:/x", "127.0.0.1", false},
        {"a..b/c", "127.0.0.1", true},   // ".." inside a name is no element
        {"../local/ok", NET_PEER_LOCAL, true},  // made in this process
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " from " + r.sender);
        // The row "Bind_01" is items[1]. It is reset for each name, so that a refused one is seen
        // to leave the old text in place.
        bank->items[1].set("before");
        net_peer_errors_reset();  // each refusal is a first one
        print_probe probe;
        const bool applied = parse(std::string("obj_find( \"shows/BANK.bind\" )->set_param( \"Bind_01\", \"") + r.name +
                                       "\");",
                                   r.sender);
        // A refused name makes the parser return false, unlike a locked parameter, where the line
        // still counts as applied.
        EXPECT_EQ(applied, r.taken);
        EXPECT_STREQ(bank->items[1].c_str(), r.taken ? r.name : "before");
        EXPECT_EQ(probe.has(std::string("names \"") + r.name + "\", outside the user folders"), !r.taken);
    }
    obj_registry().sign_out("shows/BANK.bind");
}

// ---------------------------------------------------------------- libraries named by peers

// The file name of a library the program would load is set only on this
// machine: a peer's line is refused with a line naming the row, the same
// line made here is taken.
TEST_F(command_test, a_library_name_from_a_peer_is_refused)
{
    auto* dll = c_obj_ui::obj_new<c_bdd_dll>(c_root::root->_node_global);
    ASSERT_NE(dll, nullptr);
    dll->_name.set("shows/LIB.bdd_dll");
    // 17 is the length of "shows/LIB.bdd_dll" without its zero.
    obj_registry().sign_in("shows/LIB.bdd_dll", 17, dll);
    const struct {
        C_PCHAR sender;
        bool taken;
    } rows[] = {{"127.0.0.1", false}, {NET_PEER_LOCAL, true}};
    // The peer's row runs first, so the local row also shows that the refusal does not stay in
    // force for the next line.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sender);
        dll->dll_path.set("before.so");
        print_probe probe;
        // The return value is left aside: what counts is whether dll_path, the member behind the
        // row "dll_name", changed.
        parse("obj_find( \"shows/LIB.bdd_dll\" )->set_param( \"dll_name\", \"/tmp/peer.so\");", r.sender);
        EXPECT_STREQ(dll->dll_path.c_str(), r.taken ? "/tmp/peer.so" : "before.so");
        EXPECT_EQ(probe.has("dll_name refused from 127.0.0.1"), !r.taken);
        // The module's other rows still follow the peer.
        dll->block.ints[0] = 0;
        // Rows are numbered from 1 here, so "int_01" is ints[0]. Only the library's name is closed
        // to peers, not the whole object.
        parse("obj_find( \"shows/LIB.bdd_dll\" )->set_param( \"int_01\", 5);", r.sender);
        EXPECT_EQ(dll->block.ints[0], 5);
    }
    // The scope that marks a change as coming from a peer has to end with the line it was opened
    // for, or later changes made in this process would be treated as a peer's.
    EXPECT_EQ(param_remote_scope::current(), nullptr);
    // The key goes before the object does, so that the registry never holds a pointer to a deleted
    // object.
    obj_registry().sign_out("shows/LIB.bdd_dll");
    delete dll;
}
