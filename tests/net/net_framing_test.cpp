// The TCP text framing: sized and unsized bodies, tags in any case and in
// any number of pieces, and the refusals with their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "net/net_framing.h"

namespace {

// Receives what the framing parser hands out: run() registers collect() with a sink as its
// context, feeds a stream and returns the bodies, which the framing tests compare with the
// expected list. The block stream tests further down work the same way with pieces, keep_piece()
// and a cutter.
struct sink {
    std::vector<std::string> bodies;  // each with its terminating zero
};

void collect(void* context, const char* body, INT32 length)
{
    // The length from the framing parser counts the terminating zero, so "hello" arrives as 6
    // bytes. The body is copied, so it outlives the callback.
    static_cast<sink*>(context)->bodies.emplace_back(body, (size_t)length);
}

// Feeds the stream whole, or byte by byte.
std::vector<std::string> run(const std::string& stream, bool byte_by_byte, bool verbose = true)
{
    // Declared before the parser, which keeps its address as callback context, so that it is
    // destroyed after it.
    sink out;
    c_net_framing parser(nullptr);
    parser.set_output(collect, &out);
    parser.set_verbose_in(verbose);
    if (byte_by_byte)
        for (char c : stream)
            parser.feed(&c, 1);
    else
        parser.feed(stream.data(), (INT32)stream.size());
    return out.bodies;
}

// The explicit length is needed: built from "\0" alone, the string would stop at the zero and be
// empty.
const std::string Z("\0", 1);

} // namespace

TEST(NetFraming, BodiesAreCutFromTheStream)
{
    // Size 6 covers exactly `<a></b`, so tags inside a sized body are plain data. An unsized body
    // ends at the next tag, whichever it is, which is why `ab<other>` yields "ab".
    const struct {
        const char* what;
        std::string stream;
        std::vector<std::string> bodies;
    } rows[] = {
        {"sized, capitals", "<PUB_BEGIN0 SIZE=5>hello<pub_end0>", {"hello" + Z}},
        {"unsized", "<pub_begin0>abc<PUB_END0>", {"abc" + Z}},
        {"sized body holding a tag", "<pub_begin0 size=6><a></b<pub_end0>", {"<a></b" + Z}},
        {"two messages, noise between", "xx<pub_begin0 size=1>a<pub_end0>yy<pub_begin0>bc<pub_end0>",
         {"a" + Z, "bc" + Z}},
        {"size 0 ignored", "<pub_begin0 size=0>abc<pub_end0>", {}},
        {"empty unsized body", "<pub_begin0><pub_end0>", {}},
        {"size 3, four bytes", "<pub_begin0 size=3>abcd<pub_end0>", {}},
        {"another tag inside an unsized body", "<pub_begin0>ab<other>ignored<pub_end0>", {"ab" + Z}},
        {"'<' restarts a tag", "<junk<pub_begin0>z<pub_end0>", {"z" + Z}},
        {"begin tag with other text", "<pub_begin0x>abc<pub_end0>", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(run(r.stream, false), r.bodies);
        // One byte per feed() splits each tag and body across calls, so this passes only if the
        // parser carries its state from call to call.
        EXPECT_EQ(run(r.stream, true), r.bodies);
    }
}

TEST(NetFraming, RefusalsAndTheirLines)
{
    {
        print_probe probe;
        EXPECT_TRUE(run("<pub_begin0 size=3>abcd<pub_end0>", false).empty());
        // After the three bytes "abc" the parser wants the end tag but meets 'd' and gives the
        // message up. The real end tag then finds no message open, which causes the second line.
        EXPECT_TRUE(probe.has("IN TCP. can't find end marker where expected."));
        EXPECT_TRUE(probe.has("IN TCP. end marker not expected."));
    }
    {
        print_probe probe;
        run("<pub_begin0 size=3>abcd<pub_end0>", false, false);
        EXPECT_FALSE(probe.has("can't find end marker"));  // only with verbose_in
        EXPECT_TRUE(probe.has("IN TCP. end marker not expected."));
    }
    {
        print_probe probe;
        EXPECT_TRUE(run("<pub_begin0 size=65380>abc<pub_end0>", false).empty());
        EXPECT_TRUE(probe.has("!!! ERR-> IN TCP. body size more 65380 than the 65379 maximum."));
    }
    {
        // Exactly the largest size is accepted; the size counts the text alone, so 65380 bytes
        // come out with the zero.
        std::string body(65379, 'b');
        EXPECT_EQ(run("<pub_begin0 size=65379>" + body + "<pub_end0>", false),
                  (std::vector<std::string>{body + Z}));
    }
    {
        print_probe probe;
        // A second begin tag abandons the open body and starts a new one, so "first" is lost.
        EXPECT_EQ(run("<pub_begin0>first<pub_begin0>second<pub_end0>", false),
                  (std::vector<std::string>{"second" + Z}));
        EXPECT_TRUE(probe.has("IN TCP. begin marker when end marker expected."));
    }
    {
        // A tag past its room and an unsized body past the largest size
        // drop the message; the parser goes on with the next one.
        print_probe probe;
        std::string stream = "<pub_begin0>x<" + std::string(200, 't') + ">" + "<pub_end0>";
        stream += "<pub_begin0>" + std::string(65380, 'u') + "<pub_end0><pub_begin0>ok<pub_end0>";
        EXPECT_EQ(run(stream, false), (std::vector<std::string>{"ok" + Z}));
        EXPECT_TRUE(probe.has("IN TCP. tag longer than 144 bytes, message dropped."));
        EXPECT_TRUE(probe.has("IN TCP. body longer than 65379 bytes, message dropped."));
    }
}

// ---------------------------------------------------------------- raw block stream

namespace {

// Writes the highest byte first: 65347 (0xFF43) becomes 00 00 FF 43. The four bytes must already
// exist in b.
void put_be32(std::string& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (char)(v >> (24 - 8 * i));
}

// A header block of `data_length` bytes whose data starts with its number.
std::string header_block(UINT32 number, UINT32 data_length)
{
    // Header bytes not set below stay 'x', the checksum at offset 28 among them, so the cutter
    // tests don't rely on a valid one.
    std::string b(32 + data_length, 'x');
    put_be32(b, 0, 5);
    put_be32(b, 4, 9);
    put_be32(b, 8, number);
    put_be32(b, 20, 7);
    put_be32(b, 24, data_length);
    const std::string tag = std::to_string(number) + ";";
    // The tag is cut to the data length, since a longer replacement would make the block outgrow
    // its stated length. Block 974 has 2 data bytes and keeps only "97".
    b.replace(32, std::min(tag.size(), (size_t)data_length), tag.substr(0, data_length));
    return b;
}

struct pieces {
    std::vector<std::string> got;
};

// Unlike in collect(), length leaves the zero out, so the stored piece equals the bytes that were
// sent.
void keep_piece(void* context, const char* bytes, INT32 length)
{
    // Each piece is followed by a zero byte that it does not count.
    EXPECT_EQ(bytes[length], 0);
    static_cast<pieces*>(context)->got.emplace_back(bytes, (size_t)length);
}

} // namespace

TEST(NetBlkStream, BlocksOfOneStreamComeOutOneByOne)
{
    // 1000 blocks of sizes from 1 byte to a full datagram, one stream.
    std::vector<std::string> blocks;
    std::string stream;
    for (UINT32 i = 0; i < 1000; i++) {
        // Each 97th block, from the first, fills a datagram: 65347 data bytes plus the 32 of the
        // header make 65379.
        const UINT32 size = i % 97 == 0 ? (UINT32)(65379 - 32) : 1 + (i * 37) % 1500;
        blocks.push_back(header_block(i + 1, size));
        stream += blocks.back();
    }
    // The whole stream in one call must yield all 1000 blocks; pieces of 1 and 7 bytes split
    // headers, and the larger ones can end anywhere in a block.
    for (const size_t piece : {stream.size(), (size_t)1, (size_t)7, (size_t)1440, (size_t)65379}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        pieces out;
        c_net_blk_stream cutter(keep_piece, &out);
        for (size_t at = 0; at < stream.size(); at += piece)
            cutter.feed(stream.data() + at, (INT32)std::min(piece, stream.size() - at));
        // Must stop the test on a mismatch, because the loop below indexes out.got by block
        // number.
        ASSERT_EQ(out.got.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); i++)
            ASSERT_EQ(out.got[i], blocks[i]) << "block " << i;
        EXPECT_EQ(cutter.pending(), 0);
    }
}

TEST(NetBlkStream, WhatHasNoLengthGoesOnAsItCame)
{
    const std::string a = header_block(1, 10);
    std::string bad_length = header_block(2, 10);
    put_be32(bad_length, 24, 0);
    std::string too_long = header_block(3, 10);
    // One more than fits: 32 + 65348 = 65380, past the largest block of 65379.
    put_be32(too_long, 24, 65348);
    // The lengths here and for ctrl are given because the literals hold zero bytes.
    const std::string osc("/a\0\0,i\0\0\0\0\0\1", 12);
    const std::string ctrl("CTRL1 2 3\0", 10);
    // Each entry of receives is one feed() call, and held is what remains buffered afterwards. A
    // 20-byte start must wait because the length field ends at byte 28; 35 bytes are a full header
    // with 3 of its 10 data bytes. An OSC message in front carries no block length to cut at, so
    // the block behind it leaves in the same piece.
    const struct {
        const char* what;
        std::vector<std::string> receives;
        bool raw;
        std::vector<std::string> out;
        INT32 held;
    } rows[] = {
        {"a block then an OSC message", {a + osc}, false, {a, osc}, 0},
        {"an OSC message and a block behind it", {osc + a}, false, {osc + a}, 0},
        {"CTRL text", {ctrl}, false, {ctrl}, 0},
        {"length 0: the rest at once", {bad_length + a}, false, {bad_length + a}, 0},
        {"length past the largest block", {too_long}, false, {too_long}, 0},
        {"raw mode: every receive as it came", {a + a, a.substr(0, 5)}, true, {a + a, a.substr(0, 5)}, 0},
        {"a header not all there waits", {a.substr(0, 20)}, false, {}, 20},
        {"a block not all there waits", {a + a.substr(0, 35)}, false, {a}, 35},
        {"the start of a bundle waits", {std::string("#bun")}, false, {}, 4},
        {"CT waits for the rest of its word", {std::string("CT"), std::string("RL1 2 3\0", 8)}, false, {ctrl}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        pieces out;
        c_net_blk_stream cutter(keep_piece, &out);
        cutter.set_raw(r.raw);
        for (const std::string& piece : r.receives)
            cutter.feed(piece.data(), (INT32)piece.size());
        EXPECT_EQ(out.got, r.out);
        EXPECT_EQ(cutter.pending(), r.held);
        // drop() returns the number of bytes it discards, so pending() has to be read before it
        // and is 0 after.
        EXPECT_EQ(cutter.drop(), r.held);
        EXPECT_EQ(cutter.pending(), 0);
    }
}
