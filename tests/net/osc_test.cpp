// The OSC codec: packets written against bytes from the format, the writer's
// refusals, the reader's checks, the argument accessors and the packet walk,
// and packets exchanged with liblo's oscsend and oscdump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "common/display_required.h"
#include "base/print_probe.h"
#include "net/osc.h"
#include "net/sock.h"

namespace {

// Size() is what bounds the copy, so NUL padding inside the packet is kept and compared too. Only
// compare after EndMessage or EndBundle, since an open message's tag string is counted in Size()
// but still pending.
std::string packet(const OutboundPacketStream& s)
{
    return std::string(s.Data(), s.Size());
}

// The length is passed because the expected packets hold NUL bytes, at which a string built from
// the pointer alone would end: b("/a\0\0,\0\0\0", 8) would shrink to "/a". n may reach the
// literal's own closing NUL but not past it.
std::string b(const char* bytes, size_t n)
{
    return std::string(bytes, n);
}

// Callback for osc_walk_packet. The context must point to a vector of std::string; the address
// text is copied into it, so the list doesn't depend on the packet buffer afterwards.
void collect(const osc_message_view& message, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(message.address);
}

} // namespace

TEST(OscWriter, MessagesAsTheFormatWritesThem)
{
    char buffer[256];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginMessage("/a").EndMessage();
    EXPECT_EQ(packet(s), b("/a\0\0,\0\0\0", 8));
    EXPECT_TRUE(s.IsReady());

    const struct {
        // An address takes its closing NUL before it is padded to four bytes, and the lone ","
        // adds four more. "/ab" is 3 + 1 = 4, so 8 in all; "/abc" is 4 + 1, padded to 8, so 12;
        // the empty address still takes 4, so 8.
        const char* address;
        UINT32 size;
    } addresses[] = {{"/ab", 8}, {"/abc", 12}, {"", 8}};
    for (const auto& a : addresses) {
        s.Clear();
        s.BeginMessage(a.address).EndMessage();
        EXPECT_EQ(s.Size(), a.size) << a.address;
    }

    s.Clear();
    s.BeginMessage("/a").AddInt32(5).AddString("hi");
    // 4 for the address, 4 for ",i" "s" and its NUL, 4 for the integer and 4 for "hi" padded.
    // EndMessage then leaves the size at 16.
    EXPECT_EQ(s.Size(), 16u);  // pending tag string counted
    s.EndMessage();
    EXPECT_EQ(packet(s), b("/a\0\0,is\0\0\0\0\5hi\0\0", 16));

    s.Clear();
    // True, false and nil exist only as tags and add no argument bytes. The sum is 4 (address) + 8
    // (",TFNfs" with NUL and padding) + 4 (float) + 4 (empty string, a NUL padded) = 20.
    s.BeginMessage("/x").AddBool(true).AddBool(false).AddNil().AddFloat(1.0f).AddString("").EndMessage();
    EXPECT_EQ(packet(s), b("/x\0\0,TFNfs\0\0\x3f\x80\0\0\0\0\0\0", 20));
}

TEST(OscWriter, BundlesAndNestedBundles)
{
    char buffer[256];
    OutboundPacketStream s(buffer, sizeof buffer);
    // 16 bytes of bundle header ("#bundle", its NUL and the 8-byte time tag), a 4-byte element
    // size of 8, then the 8-byte message: 28.
    s.BeginBundle(OSC_TIME_TAG_IMMEDIATE).BeginMessage("/a").EndMessage().EndBundle();
    EXPECT_EQ(packet(s), b("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x08/a\0\0,\0\0\0", 28));

    s.Clear();
    // Closing the inner bundle makes the outer one current again, so "/b" becomes the second
    // element of the outer bundle.
    s.BeginBundle(1).BeginBundle(1).BeginMessage("/a").EndMessage().EndBundle().BeginMessage("/b").EndMessage()
        .EndBundle();
    ASSERT_TRUE(s.IsReady());
    const std::string p = packet(s);
    // Outer bundle (16), inner element: size 28 = its 16 + (4 + 8); then /b.
    ASSERT_EQ(p.size(), 16u + 4 + 28 + 4 + 8);
    // The inner bundle's size field sits at 16 and its contents at 20. Its own header takes 16,
    // which puts the size of "/a" at 36; 20 + 28 = 48 is the size of "/b", whose contents start at
    // 52.
    EXPECT_EQ(p.substr(16, 4), b("\0\0\0\x1c", 4));
    EXPECT_EQ(p.substr(20, 8), b("#bundle\0", 8));
    EXPECT_EQ(p.substr(36, 4), b("\0\0\0\x08", 4));
    EXPECT_EQ(p.substr(48, 4), b("\0\0\0\x08", 4));
    EXPECT_EQ(p.substr(52, 2), "/b");
    std::vector<std::string> seen;
    // The walk goes into the nested bundle in packet order and counts messages, not bundles, hence
    // 2.
    EXPECT_EQ(osc_walk_packet(p.data(), (INT32)p.size(), collect, &seen), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"/a", "/b"}));
}

TEST(OscWriter, MisuseAndFullBufferChangeNothing)
{
    char buffer[24];
    OutboundPacketStream s(buffer, sizeof buffer);
    // One probe serves the whole test, so the counts below add up over the calls and over both
    // streams.
    print_probe probe;
    s.EndBundle();
    EXPECT_TRUE(probe.has("OSC : call to EndBundle when bundle is not in progress"));
    s.EndMessage();
    EXPECT_TRUE(probe.has("OSC : call to EndMessage when message is not in progress"));
    s.AddInt32(3);
    EXPECT_TRUE(probe.has("OSC : argument added when message is not in progress"));
    EXPECT_EQ(s.Size(), 0u);

    s.BeginMessage("/a");
    s.BeginMessage("/b");
    EXPECT_TRUE(probe.has("OSC : opening or closing bundle or message while message is in progress"));
    s.BeginBundle(1);
    // One line from the refused BeginMessage("/b") and one from the refused BeginBundle.
    EXPECT_EQ(probe.count("while message is in progress"), 2);
    s.AddInt32(1).AddInt32(2).AddInt32(3);  // 4 + 8 (tags) + 12 = 24
    const UINT32 size = s.Size();
    EXPECT_EQ(size, 24u);
    s.AddInt32(4);  // would need 4 + 8 + 16 = 28 > 24
    EXPECT_TRUE(probe.has("OSC : Out of Memory"));
    EXPECT_EQ(s.Size(), size);
    // A string that doesn't fit is refused whole, neither cut short nor given a tag.
    s.AddString("a long text that does not fit");
    EXPECT_EQ(s.Size(), size);
    s.EndMessage();
    // The message is still "/a" with three integers: none of the refused calls left a tag, a byte
    // or a changed address behind.
    EXPECT_EQ(packet(s), b("/a\0\0,iii\0\0\0\0", 12) + b("\0\0\0\1\0\0\0\2\0\0\0\3", 12));

    // Too small for the 16-byte bundle header. This third out-of-memory line follows those of
    // AddInt32(4) and the long string, and the stream stays ready because no bundle was opened.
    char tiny[12];
    OutboundPacketStream t(tiny, sizeof tiny);
    t.BeginBundle(1);
    EXPECT_EQ(probe.count("OSC : Out of Memory"), 3);
    EXPECT_TRUE(t.IsReady());
}

TEST(OscWriter, ManyArgumentsStayInOrder)
{
    // The packet needs 8 (address) + 104 (101 tag characters with NUL and padding) + 400
    // (arguments) = 512 bytes, so space is never what this test meets.
    std::vector<char> buffer(4096);
    OutboundPacketStream s(buffer.data(), (UINT32)buffer.size());
    s.BeginMessage("/many");
    for (int i = 0; i < 100; i++)
        s.AddInt32(i);
    s.EndMessage();
    osc_message_view m;
    osc_parse_message(m, s.Data(), (INT32)s.Size());
    ASSERT_TRUE(m.valid);
    ASSERT_EQ(osc_message_argument_count(m), 100u);
    osc_arg_stream args(m);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(args.read_int32(), i);
    EXPECT_TRUE(args.end_check());
}

TEST(OscReader, MessagesAndTheirArguments)
{
    // The 8 characters of ",ifsTdhc" leave no room for a NUL, so the tags take 12 bytes. T has no
    // bytes of its own: the double follows "hi" directly. The character is held in the last of its
    // four bytes.
    const std::string p = b("/a\0\0", 4) + b(",ifsTdhc\0\0\0\0", 12) + b("\0\0\0\5", 4) + b("\x3f\x80\0\0", 4) +
                          b("hi\0\0", 4) + b("\x40\0\0\0\0\0\0\0", 8) + b("\0\0\0\0\0\0\0\x07", 8) +
                          b("\0\0\0x", 4);
    osc_message_view m;
    osc_parse_message(m, p.data(), (INT32)p.size());
    ASSERT_TRUE(m.valid);
    EXPECT_STREQ(m.address, "/a");
    EXPECT_EQ(osc_message_argument_count(m), 7u);
    osc_arg_iterator it = osc_arg_begin(m);
    EXPECT_EQ(osc_arg_as_int32(it), 5);
    osc_arg_iterator_next(it);
    EXPECT_EQ(osc_arg_as_float(it), 1.0f);
    osc_arg_iterator_next(it);
    EXPECT_STREQ(osc_arg_as_string(it), "hi");
    osc_arg_iterator_next(it);
    EXPECT_TRUE(osc_arg_as_bool(it));
    osc_arg_iterator_next(it);
    EXPECT_EQ(osc_arg_as_double(it), 2.0);
    osc_arg_iterator_next(it);
    EXPECT_EQ(osc_arg_as_int64(it), 7);
    osc_arg_iterator_next(it);
    EXPECT_EQ(osc_arg_as_char(it), 'x');
    osc_arg_iterator_next(it);
    EXPECT_TRUE(osc_arg_at_end(it, m));
    osc_arg_iterator_next(it);  // stays at the end
    EXPECT_TRUE(osc_arg_at_end(it, m));

    print_probe probe;
    osc_arg_iterator first = osc_arg_begin(m);
    // The accessors look at the tag first: an integer asked for as a float prints a line and gives
    // 0, not the reinterpreted bits. The iterator doesn't move, so the string read below meets the
    // same integer.
    EXPECT_EQ(osc_arg_as_float(first), 0.0f);
    EXPECT_TRUE(probe.has("OSC received message : Wrong Argument"));
    EXPECT_STREQ(osc_arg_as_string(first), "");
    // A default iterator points at no argument, which is told apart from one of the wrong kind.
    osc_arg_iterator none;
    EXPECT_EQ(osc_arg_as_int32(none), 0);
    EXPECT_TRUE(probe.has("OSC received message : Missing Argument"));

    // The stream: a wrong kind still uses up its argument.
    osc_arg_stream args(m);
    EXPECT_EQ(args.read_float(), 0.0f);
    EXPECT_EQ(args.read_float(), 1.0f);
    // Two of the seven arguments are used up, so five remain and the check fails.
    EXPECT_FALSE(args.end_check());
    EXPECT_TRUE(probe.has("OSC received message : too many arguments"));

    // No type tags, or "," alone: valid without arguments.
    for (const std::string& q : {b("/abc", 4) + b("\0\0\0\0", 4), b("/ab\0,\0\0\0", 8)}) {
        osc_message_view e;
        osc_parse_message(e, q.data(), (INT32)q.size());
        EXPECT_TRUE(e.valid);
        // A lone "," gives a null tag pointer just as absent tags do, so code that reads the tags
        // must allow for null in a valid message.
        EXPECT_EQ(e.type_tags_begin, nullptr);
        osc_arg_stream none_left(e);
        EXPECT_TRUE(none_left.at_end());
    }
}

TEST(OscReader, MalformedMessagesAreRefused)
{
    // The sizes end where the bytes do: "/abc" is passed as four bytes, so a NUL beyond them must
    // not count as its end. In the last row the blob size is -4 if read as signed, a multiple of
    // four that must still be refused.
    const struct {
        std::string bytes;
        const char* line;
    } rows[] = {
        {"", "zero length messages not permitted"},
        {b("/ab\0\0", 5), "size must be multiple of four"},
        {"/abc", "unterminated address pattern"},
        {b("/ab\0xi\0\0", 8), "type tags not present"},
        {b("/ab\0,iii", 8), "type tags were not terminated before end of message"},
        {b("/ab\0,[\0\0", 8), "unknown type tag"},
        {b("/ab\0,i\0\0", 8), "arguments exceed message size"},
        {b("/ab\0,d\0\0\0\0\0\0", 12), "arguments exceed message size"},
        {b("/ab\0,s\0\0abcd", 12), "unterminated string argument"},
        {b("/ab\0,b\0\0\0\0\0\x09xxxx", 16), "arguments exceed message size"},
        {b("/ab\0,b\0\0\xff\xff\xff\xfc", 12), "arguments exceed message size"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        // A fresh probe for each row, so a line printed for an earlier row can't satisfy this one.
        print_probe probe;
        osc_message_view m;
        osc_parse_message(m, r.bytes.data(), (INT32)r.bytes.size());
        EXPECT_FALSE(m.valid);
        EXPECT_TRUE(probe.has(std::string("OSC received message : ") + r.line));
    }
}

TEST(OscReader, BundleChecksAndTheWalk)
{
    // Each row gets past the checks before its own. 0xfffffffc is a multiple of four and so fails
    // on length instead, and the last row announces 8 bytes where 4 follow.
    const struct {
        std::string bytes;
        const char* line;
    } rows[] = {
        {b("#bundle\0\0\0\0\0\0\0\0", 15), "packet too short for bundle"},
        {b("#bundle\0\0\0\0\0\0\0\0\1\0", 18), "bundle size must be multiple of four"},
        {b("#bundlx\0\0\0\0\0\0\0\0\1", 16), "bad bundle address pattern"},
        {b("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x05", 20), "bundle element size must be multiple of four"},
        {b("#bundle\0\0\0\0\0\0\0\0\1\xff\xff\xff\xfc", 20), "packet too short for bundle element"},
        {b("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x08/a\0\0", 24), "packet too short for bundle element"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        print_probe probe;
        osc_bundle_view v;
        osc_parse_bundle(v, r.bytes.data(), (INT32)r.bytes.size());
        EXPECT_FALSE(v.valid);
        EXPECT_TRUE(probe.has(std::string("OSC received message : ") + r.line));
        // A bundle that failed is not walked.
        EXPECT_EQ(osc_walk_packet(r.bytes.data(), (INT32)r.bytes.size(), nullptr, nullptr), 0);
    }
    osc_bundle_view empty;
    // The header alone is a complete bundle: 16 bytes and no elements.
    const std::string e = b("#bundle\0\0\0\0\0\0\0\0\1", 16);
    osc_parse_bundle(empty, e.data(), 16);
    EXPECT_TRUE(empty.valid);
    EXPECT_EQ(empty.element_count, 0u);

    // Elements of size 0 or with the top bit set are not bundles.
    const std::string zero = b("\0\0\0\0", 4);
    // The pointer is to the element's size field. Here nothing follows those four bytes, so the
    // size must be judged before the contents are looked at.
    EXPECT_FALSE(osc_element_is_bundle(zero.data()));
    const std::string top = b("\x80\0\0\x04#bun", 8);
    EXPECT_FALSE(osc_element_is_bundle(top.data()));

    // Bundles nested deeper than the walk enters.
    char buffer[2048];
    // The writer nests deeper than the walk goes; each inner level costs 20 bytes, a size field
    // and a header.
    OutboundPacketStream s(buffer, sizeof buffer);
    for (int i = 0; i < OSC_BUNDLE_DEPTH_MAX + 2; i++)
        s.BeginBundle(1);
    s.BeginMessage("/deep").EndMessage();
    for (int i = 0; i < OSC_BUNDLE_DEPTH_MAX + 2; i++)
        s.EndBundle();
    ASSERT_TRUE(s.IsReady());
    print_probe probe;
    // The only message lies below the depth limit, so none is counted.
    EXPECT_EQ(osc_walk_packet(s.Data(), (INT32)s.Size(), nullptr, nullptr), 0);
    EXPECT_TRUE(probe.has("bundles nested too deep"));
}

TEST(OscReader, RoundTripThroughTheReader)
{
    char buffer[512];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginBundle(1);
    s.BeginMessage("/qvk/lua").AddString("print(1)").EndMessage();
    s.BeginMessage("/v").AddInt32(-7).AddFloat(0.25f).AddBool(false).AddNil().AddString("abcd").EndMessage();
    s.EndBundle();
    osc_bundle_view v;
    osc_parse_bundle(v, s.Data(), (INT32)s.Size());
    ASSERT_TRUE(v.valid);
    EXPECT_EQ(v.element_count, 2u);
    // Elements are passed around as pointers to their size field; osc_element_contents gives the
    // message after it, which is what the parser takes.
    const char* second = osc_element_next(osc_bundle_first_element(v));
    osc_message_view m;
    osc_parse_message(m, osc_element_contents(second), (INT32)osc_element_size(second));
    ASSERT_TRUE(m.valid);
    osc_arg_stream a(m);
    EXPECT_EQ(a.read_int32(), -7);
    EXPECT_EQ(a.read_float(), 0.25f);
    EXPECT_FALSE(a.read_bool());
    osc_arg_iterator nil;  // N has no accessor: skipped
    (void)nil;
    // Without this read the next one would meet the N and "abcd" would not be returned.
    a.read_bool();  // N: wrong kind, used up
    EXPECT_STREQ(a.read_string(), "abcd");
    EXPECT_TRUE(a.end_check());
}

// liblo's tools: oscsend's packets parse here, and oscdump reads ours.
TEST(OscLiblo, OscsendPacketsParseAndOscdumpReadsOurs)
{
    if (system("command -v oscsend >/dev/null 2>&1 && command -v oscdump >/dev/null 2>&1") != 0)
        QVK_TOOL_MISSING("liblo-tools");
    c_sock receiver;
    // Port 0 lets the system choose, and port() gives the number to oscsend. The socket is open
    // before the tool runs, so the datagram waits in it until it is received.
    ASSERT_EQ(receiver.open_broadcast(0, 0, 1), 0);
    receiver.set_receive_timeout(5000);
    const std::string command =
        "oscsend 127.0.0.1 " + std::to_string(receiver.port()) + " /test/path ifsT 42 0.5 hello";
    ASSERT_EQ(system(command.c_str()), 0);
    std::vector<char> data(SOCK_RECV_BUFFER_SIZE);
    INT32 n = receiver.recv_broadcast(data.data());
    ASSERT_GT(n, 0);
    std::vector<std::string> seen;
    // The walk also takes a bare message, which counts as 1.
    ASSERT_EQ(osc_walk_packet(data.data(), n, collect, &seen), 1);
    osc_message_view m;
    osc_parse_message(m, data.data(), n);
    ASSERT_TRUE(m.valid);
    EXPECT_STREQ(m.address, "/test/path");
    osc_arg_stream a(m);
    EXPECT_EQ(a.read_int32(), 42);
    EXPECT_EQ(a.read_float(), 0.5f);
    EXPECT_STREQ(a.read_string(), "hello");
    EXPECT_TRUE(a.read_bool());
    EXPECT_TRUE(a.end_check());

    // Ours to oscdump: a bundle of two messages.
    const UINT16 port = 43000 + (UINT16)(getpid() % 2000);
    char log_name[] = "/tmp/qvk_oscdump_XXXXXX";
    // Only the unique name is needed: the descriptor is closed and the shell reopens the file for
    // oscdump's output.
    int fd = mkstemp(log_name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Line buffering makes each line appear in the file while oscdump still runs, and timeout ends
    // it after 5 seconds. With the trailing & the status says only that the shell started it.
    const std::string dump = "timeout 5 stdbuf -oL oscdump -L " + std::to_string(port) + " > " + log_name + " 2>&1 &";
    ASSERT_EQ(system(dump.c_str()), 0);
    char buffer[256];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginBundle(1);
    s.BeginMessage("/qvk/one").AddInt32(5).AddString("hi").EndMessage();
    s.BeginMessage("/qvk/two").AddFloat(1.5f).EndMessage();
    s.EndBundle();
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 loopback;
    // Copying the bytes keeps the address in network order on any host.
    memcpy(&loopback, lo, 4);
    std::string text;
    // A datagram sent before oscdump listens is lost, so the bundle is sent again every 100 ms, up
    // to 40 times, about 4 seconds and within oscdump's 5. Repeats in the log do no harm, as the
    // text is only searched. "/qvk/two" is the later message, so finding it ends the wait.
    for (int i = 0; i < 40 && text.find("/qvk/two") == std::string::npos; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sender.sendto(loopback, s.Data(), (INT32)s.Size());
        FILE* f = fopen(log_name, "r");
        if (f) {
            char line[512];
            // The whole file is read again on each pass, so the earlier text is dropped first.
            text.clear();
            while (fgets(line, sizeof line, f))
                text += line;
            fclose(f);
        }
    }
    unlink(log_name);
    EXPECT_NE(text.find("/qvk/one is 5 \"hi\""), std::string::npos) << text;
    EXPECT_NE(text.find("/qvk/two f 1.5"), std::string::npos) << text;
}
