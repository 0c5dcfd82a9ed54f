// The TCP text framing: sized and unsized bodies, tags in any case and in
// any number of pieces, and the refusals with their lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "net/net_framing.h"

namespace {

struct sink {
    std::vector<std::string> bodies;  // each with its terminating zero
};

void collect(void* context, const char* body, INT32 length)
{
    static_cast<sink*>(context)->bodies.emplace_back(body, (size_t)length);
}

// Feeds the stream whole, or byte by byte.
std::vector<std::string> run(const std::string& stream, bool byte_by_byte, bool verbose = true)
{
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

const std::string Z("\0", 1);

} // namespace

TEST(NetFraming, BodiesAreCutFromTheStream)
{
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
        EXPECT_EQ(run(r.stream, true), r.bodies);
    }
}

TEST(NetFraming, RefusalsAndTheirLines)
{
    {
        print_probe probe;
        EXPECT_TRUE(run("<pub_begin0 size=3>abcd<pub_end0>", false).empty());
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
        std::string body(65379, 'b');
        EXPECT_EQ(run("<pub_begin0 size=65379>" + body + "<pub_end0>", false),
                  (std::vector<std::string>{body + Z}));
    }
    {
        print_probe probe;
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
