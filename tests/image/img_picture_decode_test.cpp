// Pictures decoded in the decoder helper (the program built beside the
// tests): a file whose decoding ends the helper is one refusal, not tried
// again until it changes; the helper's bounds hold on what the library
// reads of the header.
#include "image/img_picture_decode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/case_folder.h"
#include "image/img_2d.h"
#include "platform/decoder_host.h"

namespace {

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A grey run-length TGA of 2 x 2 whose one run of 7 pixels runs past it:
// the library's reader writes past its bitmap, which ends its helper.
std::vector<unsigned char> overrunning_tga(unsigned char value)
{
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 11;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 8;
    bytes.push_back(0x86);
    bytes.push_back(value);
    return bytes;
}

class PictureDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_img_2d::c_init();
        img_read_failure_take();
    }
    void TearDown() override { img_read_failure_take(); }
    qvk_test::case_folder folder{"picture_decode"};
};

TEST_F(PictureDecode, AFileThatEndedItsHelperIsNotDecodedAgainUntilItChanges)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The library's overrun of the run below ends its helper where the C
    // library's heap checks catch it (SIGABRT in the plain build); under a
    // sanitizer's allocator the bytes it writes past its buffer land in
    // memory that allocator keeps aside, and nothing ends. The memory of
    // ended files has its own case (DecoderEnded).
    GTEST_SKIP() << "no heap check of the C library in a sanitizer build";
#endif
    const std::string path = folder.at("run.pic");
    write_bytes(path, overrunning_tga(0xC8));
    c_img_2d image;
    ASSERT_NE(image.read_freeimage(path.c_str()), 0);
    const std::string first = img_read_failure_take();
    ASSERT_EQ(first.rfind("its decoder crashed (signal ", 0), 0u) << first;
    const uint64_t started = decoder_helpers_started();
    // Unchanged: refused without a helper's work.
    EXPECT_NE(image.read_freeimage(path.c_str()), 0);
    EXPECT_EQ(img_read_failure_take(), first + " at an earlier read, and the file has not changed since");
    EXPECT_EQ(decoder_helpers_started(), started);
    // Changed (other bytes, a later time): decoded again.
    write_bytes(path, overrunning_tga(0x10));
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_NE(image.read_freeimage(path.c_str()), 0);
    EXPECT_EQ(img_read_failure_take().rfind("its decoder crashed (signal ", 0), 0u);
    EXPECT_GT(decoder_helpers_started(), started);
}

TEST_F(PictureDecode, EachSideIsBoundedByTheLimitGiven)
{
    // A grey PNM picture of 300 x 2 against bounds of 299 and 300 a side.
    const std::string head = "P5\n300 2\n255\n";
    std::vector<unsigned char> bytes(head.begin(), head.end());
    bytes.resize(bytes.size() + 600, 7);
    struct row {
        UINT32 side;
        bool taken;
        const char* why;
    };
    const row rows[] = {{299, false, "its size 300 x 2 is past this machine's texture limit of 299 a side"},
                        {300, true, ""}};
    for (const row& r : rows) {
        std::string why;
        UINT32 width = 0;
        const picture_taker take = [&](const decoded_picture& picture, std::string&) {
            width = picture.width;
            return picture.pixels[0] == 7;
        };
        EXPECT_EQ(img_picture_decode("grey.pgm", bytes.data(), bytes.size(), false, r.side, take, why), r.taken)
            << r.side;
        EXPECT_EQ(why, r.why) << r.side;
        EXPECT_EQ(width, r.taken ? 300u : 0u) << r.side;
    }
}

}  // namespace
