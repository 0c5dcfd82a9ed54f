// MD5: the RFC 1321 test suite, split updates, block handling and the final
// clearing of the context.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/md5.h"
#include "print_probe.h"

namespace {

// Lower-case digits, two for each byte, to compare directly with the digests written in the table
// below.
std::string hex(const UINT8 digest[MD5_DIGEST_SIZE])
{
    std::string out;
    char two[3];
    for (int i = 0; i < MD5_DIGEST_SIZE; i++) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

// Digests the text in one update when step is 0, otherwise in pieces of step bytes with a shorter
// last one: 80 characters at step 63 go in as 63 and 17. An empty text with a step makes no update
// at all, and must still give the digest of nothing.
std::string md5_of(const std::string& text, size_t step = 0)
{
    md5_context context;
    md5_init(&context);
    const UINT8* bytes = reinterpret_cast<const UINT8*>(text.data());
    if (step == 0) {
        md5_update(&context, bytes, text.size());
    } else {
        for (size_t i = 0; i < text.size(); i += step)
            md5_update(&context, bytes + i, std::min(step, text.size() - i));
    }
    UINT8 digest[MD5_DIGEST_SIZE];
    md5_final(digest, &context);
    return hex(digest);
}

struct vector_case {
    const char* text;
    const char* digest;
};

// The 62-character text leaves no room for the padding and length in its first block, and the
// 80-character one fills a block and starts another, so both need two blocks.
const vector_case rfc1321_suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

TEST(Md5, Rfc1321SuiteInOneUpdate)
{
    for (const vector_case& c : rfc1321_suite)
        EXPECT_EQ(md5_of(c.text), c.digest) << "\"" << c.text << "\"";
}

// From step 63 on, only the 80-character text is really split, at 65 into 65 and 15; the shorter
// ones go in whole.
TEST(Md5, Rfc1321SuiteInPiecesOfEverySize)
{
    // Pieces that cross the 64-byte block edge at every position.
    for (const vector_case& c : rfc1321_suite)
        for (size_t step : {1u, 3u, 7u, 55u, 56u, 63u, 64u, 65u})
            EXPECT_EQ(md5_of(c.text, step), c.digest) << "\"" << c.text << "\" in pieces of " << step;
}

TEST(Md5, PaddingEdgesMatchOneUpdate)
{
    // Lengths around the 56-byte padding limit and the block size: the same
    // text in one update and byte by byte give the same digest, and
    // different lengths give different digests.
    std::vector<std::string> digests;
    // Padding adds at least one byte and an 8-byte length: 55 + 9 is exactly 64, while 56 needs a
    // second block. In the same way 119 fits two blocks and 120 needs a third.
    for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 121u, 128u}) {
        const std::string text(n, 'q');
        const std::string whole = md5_of(text);
        EXPECT_EQ(md5_of(text, 1), whole) << n;
        // Catches padding that loses the length, since these texts differ in nothing else.
        for (const std::string& other : digests)
            EXPECT_NE(whole, other) << n;
        digests.push_back(whole);
    }
}

// 4099 is 64 * 64 + 3, so each piece starts three bytes further into a block than the one before.
// The last of the 244 pieces is shorter, 3943 bytes.
TEST(Md5, MillionAs)
{
    // The long test of the FIPS 180 style suites, in uneven pieces.
    EXPECT_EQ(md5_of(std::string(1000000, 'a'), 4099), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, InitSetsTheChainingWords)
{
    md5_context context;
    // Filled with a pattern first, so that none of the words checked can be right by luck of what
    // the stack held.
    std::memset(&context, 0x5A, sizeof context);
    md5_init(&context);
    EXPECT_EQ(context.state[0], 0x67452301u);
    EXPECT_EQ(context.state[1], 0xEFCDAB89u);
    EXPECT_EQ(context.state[2], 0x98BADCFEu);
    EXPECT_EQ(context.state[3], 0x10325476u);
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 0u);
}

// A block that is just full must be transformed by the update itself, not held back for the next
// call, so the state equals that of a direct md5_transform.
TEST(Md5, OneBlockIsTransformedAndTheBufferLeftEmpty)
{
    UINT8 block[64];
    for (int i = 0; i < 64; i++)
        block[i] = static_cast<UINT8>(i * 7 + 1);

    md5_context by_update;
    md5_init(&by_update);
    md5_update(&by_update, block, 64);

    md5_context by_transform;
    md5_init(&by_transform);
    md5_transform(&by_transform, block);

    for (int i = 0; i < 4; i++)
        EXPECT_EQ(by_update.state[i], by_transform.state[i]) << i;
    // The count is in bits: 64 * 8 = 512. Shifted back to bytes and taken modulo 64 it gives the
    // buffer position, here 0.
    EXPECT_EQ(by_update.count[0], 512u);
    EXPECT_EQ(by_update.count[1], 0u);
    EXPECT_EQ((by_update.count[0] >> 3) & 63, 0u);  // buffer position

    // 63 bytes are kept, not transformed.
    md5_context partial;
    md5_init(&partial);
    md5_update(&partial, block, 63);
    EXPECT_EQ(partial.state[0], 0x67452301u);
    EXPECT_EQ(0, std::memcmp(partial.buffer, block, 63));
}

TEST(Md5, BitCountCarriesIntoTheHighWord)
{
    md5_context context;
    md5_init(&context);
    // The count also places the buffer at its last byte, 63. Two bytes add 16 bits: the low word
    // wraps from 0xFFFFFFF8 to 8 and the high word takes the carry.
    context.count[0] = 0xFFFFFFF8u;  // one byte short of the carry
    const UINT8 two[2] = {1, 2};
    md5_update(&context, two, 2);
    EXPECT_EQ(context.count[0], 8u);
    EXPECT_EQ(context.count[1], 1u);
}

TEST(Md5, FinalClearsTheContext)
{
    md5_context context;
    md5_init(&context);
    const UINT8 text[] = "some bytes to hash";
    md5_update(&context, text, sizeof text - 1);
    UINT8 digest[MD5_DIGEST_SIZE];
    md5_final(digest, &context);
    const md5_context zero{};
    // Compares the whole structure, so state, count and the buffered text must all be gone, not
    // just the chaining words.
    EXPECT_EQ(0, std::memcmp(&context, &zero, sizeof context));
}

TEST(Md5, NullArgumentsAreRefusedWithAMessage)
{
    md5_context context;
    md5_init(&context);
    // A byte copy of the context, to show that the refused update changed nothing in it.
    const md5_context before = context;

    print_probe probe;
    md5_update(&context, nullptr, 10);
    EXPECT_TRUE(probe.has("md5_update()"));
    EXPECT_EQ(0, std::memcmp(&context, &before, sizeof context));

    md5_update(&context, nullptr, 0);  // nothing to add: no complaint
    // Still 1, from the refused call above; a null pointer is accepted when the length is 0.
    EXPECT_EQ(probe.count("md5_update()"), 1);

    md5_init(nullptr);
    EXPECT_TRUE(probe.has("md5_init()"));
    md5_final(nullptr, &context);
    EXPECT_TRUE(probe.has("md5_final()"));
}
