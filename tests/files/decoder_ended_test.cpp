// The files whose decoding ended a decoder helper: remembered against the
// file's stamp and the decoder's kind, forgotten once the file changes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/case_folder.h"
#include "files/decoder_ended.h"

namespace {

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(DecoderEnded, AFileIsRememberedUntilItChanges)
{
    decoder_ended_forget();
    qvk_test::case_folder folder;
    const std::string file = folder.at("hostile.wav");
    write(file, "RIFF");
    std::string why;
    EXPECT_FALSE(decoder_ended_before("sound", c_file::stamp_of(file.c_str()), why));
    decoder_ended_note("sound", c_file::stamp_of(file.c_str()), "its decoder crashed (signal 11)");
    ASSERT_TRUE(decoder_ended_before("sound", c_file::stamp_of(file.c_str()), why));
    EXPECT_EQ(why, "its decoder crashed (signal 11)");
    // Another decoder's read of the same file is its own.
    EXPECT_FALSE(decoder_ended_before("picture", c_file::stamp_of(file.c_str()), why));
    // The file changed (its size): tried again, and no longer remembered.
    write(file, "RIFF and more");
    EXPECT_FALSE(decoder_ended_before("sound", c_file::stamp_of(file.c_str()), why));
    write(file, "RIFF");
    EXPECT_FALSE(decoder_ended_before("sound", c_file::stamp_of(file.c_str()), why));
    decoder_ended_note("sound", c_file::stamp_of(file.c_str()), "its decoder timed out after 60 s");
    decoder_ended_forget();
    EXPECT_FALSE(decoder_ended_before("sound", c_file::stamp_of(file.c_str()), why));
}
