// Images over the network: the opcode words, the run-length form against
// bytes written by hand, the blocks an image is cut into (laid out by hand),
// their reception into bank images (plain and compressed, change stamps),
// and the refusals of damaged or oversized payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "image/img_net.h"

namespace {

using bytes = std::vector<UINT8>;

// What the hub and the bank would be: blocks captured, counts kept, four
// bank slots (ids from 4 on are refused).
struct fake_world {
    std::vector<bytes> sent;
    INT32 counts[3] = {};
    INT32 link_result = 0;
    c_img_2d slots[4];
};
fake_world* world = nullptr;

// On the profiler's fixture: the ranges opened go to its stand-in library.
class ImageNet : public Spy {
protected:
    void SetUp() override
    {
        Spy::SetUp();
        saved = img_net_hooks;
        world = &w;
        img_net_hooks.link_state = [](INT32) { return world->link_result; };
        img_net_hooks.send = [](INT32, UINT32, const void* data, INT32 length) {
            const UINT8* b = static_cast<const UINT8*>(data);
            world->sent.emplace_back(b, b + length);
            fake_calls.push_back({'S', "", 0, {}});
        };
        img_net_hooks.count = [](INT32, img_net_count what) { world->counts[what]++; };
        img_net_hooks.bank_image = [](UINT32 id) -> c_img_2d* { return id < 4 ? &world->slots[id] : nullptr; };
        c_img_master::instance = &master;
        c_img_2d::c_init();
        img_net_refusals_reset();
    }
    void TearDown() override
    {
        img_net_hooks = saved;
        c_img_master::instance = nullptr;
        world = nullptr;
        Spy::TearDown();
    }
    img_net_services saved;
    fake_world w;
    c_img_master master;
};

UINT32 le32(const bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<UINT32>(b[at + 3]) << 24);
}
INT32 le16(const bytes& b, size_t at)
{
    return static_cast<INT16>(b[at] | (b[at + 1] << 8));
}
void put32(bytes& b, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<UINT8>(v >> (8 * i)));
}
void put16(bytes& b, INT32 v)
{
    b.push_back(static_cast<UINT8>(v));
    b.push_back(static_cast<UINT8>(v >> 8));
}
// The word as bytes: variant, 0x42, opcode, 0x01.
void word(bytes& b, UINT8 opcode)
{
    b.insert(b.end(), {1, 0x42, opcode, 0x01});
}

void fill_pattern(c_img_2d& image, UINT32 seed)
{
    for (UINT32 i = 0; i < image.data_size; i++) {
        seed = seed * 1103515245u + 12345u;
        image.data[i] = static_cast<UINT8>(seed >> 16);
    }
}

}  // namespace

TEST_F(ImageNet, OpcodeWords)
{
    EXPECT_EQ(img_op_pack(IMG_OP_DEFINE, 1), 0x01014201u);
    EXPECT_EQ(img_op_pack(IMG_OP_END_BLOCK, 2), 0x01054202u);
    INT32 op = -1, variant = -1;
    img_op_unpack(0x01044202u, op, variant);
    EXPECT_EQ(op, 4);
    EXPECT_EQ(variant, 2);
    img_op_unpack(0x01044302u, op, variant);
    EXPECT_EQ(op, 0);
    EXPECT_EQ(variant, 0);
}

TEST_F(ImageNet, RunLengthForm)
{
    UINT8 out[400];
    // 300 equal bytes: the bitmap flags 7, then 7, 0xFF, 44.
    const bytes run(300, 7);
    ASSERT_EQ(blk_img_compress(run.data(), 300, out), 35);
    bytes bitmap(32, 0);
    bitmap[0] = 0x80;
    EXPECT_EQ(bytes(out, out + 32), bitmap);
    EXPECT_EQ(bytes(out + 32, out + 35), (bytes{7, 0xFF, 44}));
    ASSERT_EQ(blk_img_decompress(out, 35, 300), 35);
    EXPECT_EQ(bytes(blk_img_decompressed(), blk_img_decompressed() + 300), run);

    // Nothing repeats: an empty bitmap and the bytes themselves.
    const bytes plain = {1, 2, 3};
    ASSERT_EQ(blk_img_compress(plain.data(), 3, out), 35);
    EXPECT_EQ(bytes(out, out + 32), bytes(32, 0));
    EXPECT_EQ(bytes(out + 32, out + 35), plain);

    // A run-coded value that also occurs once: v, 0 (written by hand).
    bytes form(32, 0);
    form[9 >> 3] |= 1 << (9 & 7);
    form.insert(form.end(), {9, 0, 5, 9, 3});
    ASSERT_EQ(blk_img_decompress(form.data(), static_cast<INT32>(form.size()), 6), 37);
    EXPECT_EQ(bytes(blk_img_decompressed(), blk_img_decompressed() + 6), (bytes{9, 5, 9, 9, 9, 9}));

    // Forms that end early or run past the length are refused.
    EXPECT_EQ(blk_img_decompress(form.data(), 35, 6), -1);
    EXPECT_EQ(blk_img_decompress(form.data(), static_cast<INT32>(form.size()), 5), -1);

    // Round trip of mixed data, runs of every length around 255.
    bytes mixed;
    for (INT32 n = 1; n < 600; n += 37)
        mixed.insert(mixed.end(), static_cast<size_t>(n), static_cast<UINT8>(n));
    for (INT32 i = 0; i < 300; i++)
        mixed.push_back(static_cast<UINT8>(i * 7));
    std::vector<UINT8> packed(mixed.size() + 32);
    const INT32 size = blk_img_compress(mixed.data(), static_cast<INT32>(mixed.size()), packed.data());
    EXPECT_LE(size, static_cast<INT32>(mixed.size()) + 32);
    ASSERT_EQ(blk_img_decompress(packed.data(), size, static_cast<INT32>(mixed.size())), size);
    EXPECT_EQ(bytes(blk_img_decompressed(), blk_img_decompressed() + mixed.size()), mixed);
}

// 100 x 100 RGBA with blocks of at most 16384 bytes: 40, 40 and 20 rows.
TEST_F(ImageNet, BlocksOfAnImageAndTheirReception)
{
    master.net_out_blk_size_max = 16384;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(100, 100, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(image, 1);
    st_img_send options;
    options.link_index = 2;
    options.dst_id = 3;
    ASSERT_EQ(image.send(options), 0);
    ASSERT_EQ(w.sent.size(), 3u);
    EXPECT_EQ(options.blk_nb, 3);
    EXPECT_EQ(w.counts[IMG_NET_SENT], 1);

    // The first block, field by field.
    const bytes& first = w.sent[0];
    ASSERT_EQ(first.size(), 32u + 40 * 400 + 4);
    bytes head;
    put32(head, 0);
    word(head, IMG_OP_DEFINE);
    put32(head, 3);
    put16(head, 100);
    put16(head, 100);
    put32(head, qvk::RGBA_INT8);
    word(head, IMG_OP_ROWS);
    put16(head, 0);
    put16(head, 0);
    put16(head, 100);
    put16(head, 40);
    EXPECT_EQ(bytes(first.begin(), first.begin() + 32), head);
    EXPECT_EQ(std::memcmp(first.data() + 32, image.data, 40 * 400), 0);
    EXPECT_EQ(bytes(first.end() - 4, first.end()), (bytes{1, 0x42, IMG_OP_END_BLOCK, 1}));
    // Later blocks select the image; the last one ends it.
    const bytes& second = w.sent[1];
    EXPECT_EQ(bytes(second.begin() + 4, second.begin() + 8), (bytes{1, 0x42, IMG_OP_SELECT, 1}));
    EXPECT_EQ(le32(second, 8), 3u);
    EXPECT_EQ(le16(second, 18), 40);  // y
    EXPECT_EQ(le16(second, 22), 40);  // n
    const bytes& third = w.sent[2];
    EXPECT_EQ(le16(third, 18), 80);
    EXPECT_EQ(le16(third, 22), 20);
    EXPECT_EQ(bytes(third.end() - 4, third.end()), (bytes{1, 0x42, IMG_OP_END_IMAGE, 1}));
    EXPECT_EQ(options.memory_size, static_cast<INT32>(first.size() + second.size() + third.size()));

    // Received: byte for byte, stamped once at the end.
    c_img_2d& slot = w.slots[3];
    ASSERT_EQ(c_img_2d::process_blk(first.data(), static_cast<INT32>(first.size()), 2), 0);
    const UINT32 after_first = slot.unique_id;
    ASSERT_EQ(c_img_2d::process_blk(second.data(), static_cast<INT32>(second.size()), 2), 0);
    EXPECT_EQ(slot.unique_id, after_first);
    ASSERT_EQ(c_img_2d::process_blk(third.data(), static_cast<INT32>(third.size()), 2), 0);
    EXPECT_NE(slot.unique_id, after_first);
    EXPECT_EQ(w.counts[IMG_NET_RECEIVED], 1);
    EXPECT_EQ(slot.format, qvk::RGBA_INT8);
    ASSERT_EQ(slot.width, 100);
    EXPECT_EQ(std::memcmp(slot.data, image.data, 100 * 400), 0);
    EXPECT_EQ(slot.no_data, 0);

    // Updated continuously: a new stamp at every rows record.
    master.net_in_update_continuous = true;
    UINT32 previous = slot.unique_id;
    for (const bytes& b : w.sent) {
        ASSERT_EQ(c_img_2d::process_blk(b.data(), static_cast<INT32>(b.size()), 2), 0);
        EXPECT_NE(slot.unique_id, previous);
        previous = slot.unique_id;
    }
}

// The blocks of an image are built and sent inside one profiling range
// "img::send()"; a send that does nothing opens none.
TEST_F(ImageNet, SendingIsOneProfilingRange)
{
    start_fakes();
    master.net_out_blk_size_max = 16384;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(100, 100, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(image, 2);
    struct range_case {
        const char* name;
        bool out_active;
        INT32 link_result;
        bool compress;
        const char* want;  // P push, S block sent, p pop
    };
    const range_case cases[] = {
        {"plain", true, 0, false, "PSSSp"},
        {"compressed", true, 0, true, "PSSSp"},
        {"sending off", false, 0, false, ""},
        {"link not started", true, -1, false, ""},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_calls.clear();
        w.sent.clear();
        master.net_out_active = c.out_active;
        w.link_result = c.link_result;
        st_img_send options;
        options.link_index = 2;
        options.dst_id = 1;
        options.compress = c.compress;
        image.send(options);
        // The outermost ranges and the blocks sent (the copies open ranges
        // of their own inside).
        std::string seen;
        INT32 depth = 0;
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'S') {
                seen += 'S';
            } else if (call.kind == 'p') {
                if (--depth == 0)
                    seen += 'p';
            } else if (call.kind == 'P' || call.kind == 'A') {
                if (depth++ == 0) {
                    seen += 'P';
                    EXPECT_EQ(call.message, "img::send()");
                }
            }
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(seen, c.want);
    }
}

// Compressed blocks, a crop, and blocks that never pass the data limit even
// when their content does not compress.
TEST_F(ImageNet, CompressedAndCroppedImages)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(64, 48, qvk::RGB_INT8, "test"), 0);
    std::memset(image.data, 0, image.data_size);
    for (INT32 y = 0; y < 48; y++)
        image.data[y * image.stride + 3 * (y % 64)] = 200;
    st_img_send options;
    options.dst_id = 1;
    options.compress = 1;
    options.crop = 1;
    options.crop_left = 4;
    options.crop_right = 10;
    options.crop_bottom = 2;
    options.crop_top = 6;
    ASSERT_EQ(image.send(options), 0);
    ASSERT_EQ(w.sent.size(), 1u);
    EXPECT_GT(le32(w.sent[0], 0), 0u);            // the stream length
    EXPECT_LT(w.sent[0].size(), 50u * 40 * 3 / 4);  // it did compress
    EXPECT_EQ(w.sent[0][36], 2);                  // the words carry variant 2
    ASSERT_EQ(c_img_2d::process_blk(w.sent[0].data(), static_cast<INT32>(w.sent[0].size()), 0), 0);
    const c_img_2d& slot = w.slots[1];
    ASSERT_EQ(slot.width, 50);
    ASSERT_EQ(slot.height, 40);
    for (INT32 y = 0; y < 40; y++)
        EXPECT_EQ(std::memcmp(slot.data + y * slot.stride, image.data + (y + 2) * image.stride + 4 * 3, 50 * 3), 0)
            << y;

    // Noise does not compress: every block stays within 65347 bytes.
    master.net_out_blk_size_max = 65379;
    c_img_2d noise;
    ASSERT_EQ(noise.set_format_and_alloc(256, 300, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(noise, 5);
    w.sent.clear();
    st_img_send all;
    all.compress = 1;
    all.dst_id = 2;
    ASSERT_EQ(noise.send(all), 0);
    ASSERT_GT(w.sent.size(), 1u);
    for (const bytes& b : w.sent) {
        EXPECT_LE(b.size(), 65347u);
        ASSERT_EQ(c_img_2d::process_blk(b.data(), static_cast<INT32>(b.size()), 0), 0);
    }
    EXPECT_EQ(std::memcmp(w.slots[2].data, noise.data, noise.data_size), 0);
}

TEST_F(ImageNet, SendRefusals)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(10, 10, qvk::RGBA_INT8, "test"), 0);
    st_img_send options;
    options.crop = 1;
    options.crop_left = 6;
    options.crop_right = 4;
    {
        print_probe probe;
        EXPECT_EQ(image.send(options), -4);
        EXPECT_TRUE(probe.has("Image have null or negative size to send"));
        EXPECT_EQ(options.blk_nb, 0);
    }
    options.crop_left = -1;
    options.crop_right = 0;
    EXPECT_EQ(image.send(options), -4);

    // A row longer than a block can carry: nothing sent, reported.
    master.net_out_blk_size_max = 1024;
    c_img_2d wide;
    ASSERT_EQ(wide.set_format_and_alloc(300, 2, qvk::RGBA_INT8, "test"), 0);
    st_img_send plain;
    {
        print_probe probe;
        EXPECT_EQ(wide.send(plain), -4);
        EXPECT_TRUE(probe.has("c_img_2d::send() a row of 1200 bytes does not fit a block of 1024 bytes"));
        EXPECT_TRUE(w.sent.empty());
    }

    // No link there; sending switched off.
    w.link_result = -2;
    {
        print_probe probe;
        plain.link_index = 20;
        EXPECT_EQ(image.send(plain), -1);
        EXPECT_TRUE(probe.has("c_img_2d::send() link_index 20 is out of range or net_link is null"));
    }
    master.net_out_active = false;
    EXPECT_EQ(image.send(plain), 0);
    EXPECT_TRUE(w.sent.empty());
}

TEST_F(ImageNet, ReceiveRefusals)
{
    auto stream = [](std::initializer_list<bytes> records) {
        bytes b;
        put32(b, 0);
        for (const bytes& r : records)
            b.insert(b.end(), r.begin(), r.end());
        return b;
    };
    auto define = [](UINT32 id, INT32 width, INT32 height, UINT32 format) {
        bytes r;
        word(r, IMG_OP_DEFINE);
        put32(r, id);
        put16(r, width);
        put16(r, height);
        put32(r, format);
        return r;
    };
    auto rows = [](INT32 x, INT32 y, INT32 width, INT32 n, size_t payload) {
        bytes r;
        word(r, IMG_OP_ROWS);
        put16(r, x);
        put16(r, y);
        put16(r, width);
        put16(r, n);
        r.insert(r.end(), payload, 0xAB);
        return r;
    };
    const bytes end_image = {1, 0x42, IMG_OP_END_IMAGE, 1};
    bytes select;
    word(select, IMG_OP_SELECT);
    put32(select, 99);

    struct row {
        const char* what;
        bytes payload;
        INT32 result;
        const char* line;
    };
    const row cases[] = {
        {"invalid word", stream({{0, 0, 0, 0}}), -7, "opcode IMG_OP_INVALID for BLK_IMG"},
        {"unknown opcode", stream({{1, 0x42, 9, 1}}), -7, "Unknown opcode for BLK_IMG : 9"},
        {"rows without image", stream({rows(0, 0, 1, 1, 4), end_image}), -1, nullptr},
        {"unknown format", stream({define(0, 4, 4, 99), end_image}), -7, "BLK_IMG image definition refused"},
        {"too large", stream({define(0, 30000, 30000, qvk::RGBA_FP32)}), -7, "BLK_IMG image definition refused"},
        {"no size", stream({define(0, 0, 4, qvk::RGBA_INT8)}), -7, "BLK_IMG image definition refused"},
        {"sub-byte pixels", stream({define(0, 8, 4, qvk::BINARY)}), -7, "BLK_IMG image definition refused"},
        {"id refused", stream({define(7, 4, 4, qvk::RGBA_INT8)}), -1, "BLK_IMG image id 7 refused"},
        {"rows past the block", stream({define(0, 4, 4, qvk::RGBA_INT8), rows(0, 0, 4, 4, 40)}), -7,
         "BLK_IMG rows record of 4 rows of 4 pixels does not fit the block"},
        {"negative x", stream({define(0, 4, 4, qvk::RGBA_INT8), rows(-1, 0, 1, 1, 4), end_image}), -4, nullptr},
        {"no end", stream({define(0, 4, 4, qvk::RGBA_INT8)}), -7, "BLK_IMG ends without an end record"},
        {"cut definition", stream({{1, 0x42, 1, 1, 0, 0}}), -7, "past the end of the block"},
    };
    for (const row& c : cases) {
        img_net_refusals_reset();  // each case's line said in full
        print_probe probe;
        const INT32 before = w.counts[IMG_NET_REFUSED];
        EXPECT_EQ(c_img_2d::process_blk(c.payload.data(), static_cast<INT32>(c.payload.size()), 0), c.result)
            << c.what;
        EXPECT_EQ(w.counts[IMG_NET_REFUSED], before + 1) << c.what;
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line)) << c.what;
        }
    }
    // A peer sending refused blocks again and again (numbers changing):
    // each kind's line in full once, the others counted, every block
    // refused.
    img_net_refusals_reset();
    {
        print_probe probe;
        const INT32 before = w.counts[IMG_NET_REFUSED];
        for (UINT16 k = 1; k <= 5; k++) {
            const bytes p = stream({define(0, 0, k, qvk::RGBA_INT8)});
            EXPECT_EQ(c_img_2d::process_blk(p.data(), static_cast<INT32>(p.size()), 0), -7) << k;
        }
        EXPECT_EQ(w.counts[IMG_NET_REFUSED], before + 5);
        EXPECT_EQ(probe.count("BLK_IMG image definition refused : 0 x "), 1);
        EXPECT_TRUE(probe.has("BLK_IMG image definition refused : 0 x 1 format"));
        const bytes cut = stream({{1, 0x42, 1, 1, 0, 0}});
        EXPECT_EQ(c_img_2d::process_blk(cut.data(), static_cast<INT32>(cut.size()), 0), -7);
        EXPECT_TRUE(probe.has("past the end of the block")) << "another kind is said in full";
    }

    // Rows past the image's end: the rows that fit are copied, 0.
    const bytes partial = stream({define(1, 4, 4, qvk::RED_INT8), rows(0, 2, 4, 5, 20), end_image});
    EXPECT_EQ(c_img_2d::process_blk(partial.data(), static_cast<INT32>(partial.size()), 0), 0);
    EXPECT_EQ(w.slots[1].data[2 * w.slots[1].stride], 0xAB);
    EXPECT_EQ(w.slots[1].data[3 * w.slots[1].stride + 3], 0xAB);

    // A selection the bank refuses, then the end: 0, nothing counted.
    const INT32 received = w.counts[IMG_NET_RECEIVED];
    const INT32 refused = w.counts[IMG_NET_REFUSED];
    const bytes lost = stream({select, end_image});
    EXPECT_EQ(c_img_2d::process_blk(lost.data(), static_cast<INT32>(lost.size()), 0), 0);
    EXPECT_EQ(w.counts[IMG_NET_RECEIVED], received);
    EXPECT_EQ(w.counts[IMG_NET_REFUSED], refused);

    // Stream lengths: 65347 passes the length test, 65348 does not.
    bytes big(40, 0);
    big[0] = 0x43, big[1] = 0xFF;  // 65347
    {
        print_probe probe;
        EXPECT_EQ(c_img_2d::process_blk(big.data(), static_cast<INT32>(big.size()), 0), -7);
        EXPECT_FALSE(probe.has("too big len"));
        EXPECT_TRUE(probe.has("BLK_IMG compressed stream damaged"));
    }
    big[0] = 0x44;  // 65348
    {
        print_probe probe;
        EXPECT_EQ(c_img_2d::process_blk(big.data(), static_cast<INT32>(big.size()), 0), -7);
        EXPECT_TRUE(probe.has("BLK_IMG with a too big len : 65348"));
    }
    big[3] = 0x80;
    {
        print_probe probe;
        EXPECT_EQ(c_img_2d::process_blk(big.data(), static_cast<INT32>(big.size()), 0), -7);
        EXPECT_TRUE(probe.has("BLK_IMG got a negative len"));
    }
}
