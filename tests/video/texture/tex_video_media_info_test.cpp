// The movie information's wire: requests and replies round trip, bytes
// written by hand read as they say, broken ones are refused; the handler,
// run here in the test's own process, reads a movie's fields and says a
// library it can't bind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/case_folder.h"
#include "video/stream/movie_test_files.h"
#include "video/texture/tex_video_media_info.h"

namespace {

// Holds the writers and readers of the movie information against each other and against bytes
// composed by hand, so that a mistake shared by a writer and its reader still shows. The helpers
// build 32-bit words followed by text, and the tests feed these to the readers, both well formed
// and broken in one place. The last test sends a written request through the handler and reads the
// reply back with the same reader.
typedef std::vector<uint8_t> bytes_t;

// The least significant byte goes first, whatever the machine: 70000 is 0x00011170 and gives 70 11
// 01 00.
void put32(bytes_t& b, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Takes its vector by value, so a caller's bytes stay as they were: the reply rows below append to
// "good" without changing it for the others.
bytes_t with(bytes_t b, const std::string& tail)
{
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

bytes_t words(std::initializer_list<UINT32> values)
{
    bytes_t b;
    for (UINT32 v : values)
        put32(b, v);
    return b;
}

// A reply of every field, field i holding "f<i>".
media_info_reply every_field()
{
    media_info_reply r;
    r.available = true;
    // One field for each index, since the reader refuses a reply with fewer; distinct texts show a
    // field that lands in the wrong place.
    for (int i = 0; i < MEDIA_INFO_FIELD_NB; i++)
        r.fields.push_back("f" + std::to_string(i));
    return r;
}

}  // namespace

TEST(MediaInfoWire, RequestsAndRepliesRoundTrip)
{
    media_info_request request;
    request.library = "libmediainfo.so.0";
    // The space and the accented letter check that the path is counted in bytes: in UTF-8 the é
    // takes two.
    request.path = "/a folder/movie é.avi";
    const bytes_t written = media_info_request_write(request);
    media_info_request back;
    std::string error;
    ASSERT_TRUE(media_info_request_read(written.data(), written.size(), back, error)) << error;
    EXPECT_EQ(back.library, request.library);
    EXPECT_EQ(back.path, request.path);

    // The two shapes a reply can have: available with every field, or not available with none.
    for (const media_info_reply& reply : {every_field(), media_info_reply{}}) {
        const bytes_t bytes = media_info_reply_write(reply);
        media_info_reply read;
        ASSERT_TRUE(media_info_reply_read(bytes.data(), bytes.size(), read, error)) << error;
        EXPECT_EQ(read.available, reply.available);
        EXPECT_EQ(read.fields, reply.fields);
    }
}

TEST(MediaInfoWire, BytesWrittenByHandReadAsTheySay)
{
    // Both sizes come first and the texts follow with no separator, so 3 and 5 cut "libmovie" into
    // "lib" and "movie".
    const bytes_t request = with(words({3, 5}), "libmovie");
    media_info_request r;
    std::string error;
    ASSERT_TRUE(media_info_request_read(request.data(), request.size(), r, error)) << error;
    EXPECT_EQ(r.library, "lib");
    EXPECT_EQ(r.path, "movie");

    const bytes_t unavailable = words({0, 0});
    media_info_reply reply;
    ASSERT_TRUE(media_info_reply_read(unavailable.data(), unavailable.size(), reply, error)) << error;
    EXPECT_FALSE(reply.available);
    EXPECT_TRUE(reply.fields.empty());

    bytes_t full = words({1, MEDIA_INFO_FIELD_NB});
    // Each field is its own size followed by its text. The literal needs its explicit length of 4,
    // because a string built from it alone would end at the first zero byte.
    for (int i = 0; i < MEDIA_INFO_FIELD_NB; i++)
        full = with(with(full, std::string("\x02\x00\x00\x00", 4)), "f" + std::string(1, static_cast<char>('a' + i)));
    ASSERT_TRUE(media_info_reply_read(full.data(), full.size(), reply, error)) << error;
    ASSERT_TRUE(reply.available);
    ASSERT_EQ(reply.fields.size(), static_cast<size_t>(MEDIA_INFO_FIELD_NB));
    // Field i holds "f" and the letter 'a' + i, so these two lines pin the profile to index 0 and
    // the audio size to index 14; a reordered enumeration fails here.
    EXPECT_EQ(reply.fields[MEDIA_INFO_PROFILE], "fa");
    EXPECT_EQ(reply.fields[MEDIA_INFO_AUDIO_SIZE], "fo");
}

TEST(MediaInfoWire, BrokenBytesAreRefused)
{
    struct row {
        const char* name;
        bytes_t bytes;
    };
    // Each row breaks one rule: six bytes can't hold two 4-byte sizes, and seven letters fall
    // short of 3 + 5. The last row really carries its 70000 letters, so only the bound on a name
    // can refuse it.
    const row requests[] = {
        {"no bytes", {}},
        {"a size cut short", bytes_t(6, 0)},
        {"names past the bytes", with(words({3, 5}), "libmovi")},
        {"bytes after the names", with(words({3, 5}), "libmovie!")},
        {"a name past its bound", with(words({70000, 0}), std::string(70000, 'a'))},
    };
    for (const row& r : requests) {
        SCOPED_TRACE(r.name);
        media_info_request request;
        std::string error;
        EXPECT_FALSE(media_info_request_read(r.bytes.data(), r.bytes.size(), request, error));
        EXPECT_EQ(error, "its request is broken");
    }
    const bytes_t good = media_info_reply_write(every_field());
    // The size 0xffffffff would wrap round if added to a 32-bit position, so it must be held
    // against the bytes left. The row with fields while not available is well formed apart from
    // its flag.
    const row replies[] = {
        {"no bytes", {}},
        {"available 2", words({2, 0})},
        {"fields while not available", with(words({0, 1, 1}), "a")},
        {"one field too few", words({1, MEDIA_INFO_FIELD_NB - 1})},
        {"a field cut short", bytes_t(good.begin(), good.end() - 1)},
        {"bytes after the fields", with(good, "x")},
        {"a field past the bytes", with(words({1, MEDIA_INFO_FIELD_NB, 0xffffffffu}), "abc")},
    };
    for (const row& r : replies) {
        SCOPED_TRACE(r.name);
        media_info_reply reply;
        std::string error;
        EXPECT_FALSE(media_info_reply_read(r.bytes.data(), r.bytes.size(), reply, error));
        EXPECT_EQ(error, "its decoder broke its reply");
    }
}

TEST(MediaInfoHandler, AMovieGivesItsFieldsAndAMissingLibraryNone)
{
    qvk_test::case_folder folder;
    const std::string avi = folder.at("small.avi");
    ASSERT_TRUE(movie_test::make_mjpeg_avi(avi, 64, 48));
    struct row {
        const char* library;
        bool available;
    } const rows[] = {{"libmediainfo.so.0", true}, {"libqvk_missing_mediainfo.so.0", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.library);
        media_info_request request;
        request.library = r.library;
        request.path = avi;
        bytes_t reply_bytes;
        std::string error;
        // The handler succeeds in both rows: a library it can't bind is an answer, with available
        // false, and not an error.
        ASSERT_TRUE(media_info_handler(media_info_request_write(request), reply_bytes, error)) << error;
        media_info_reply reply;
        ASSERT_TRUE(media_info_reply_read(reply_bytes.data(), reply_bytes.size(), reply, error)) << error;
        EXPECT_EQ(reply.available, r.available);
        // A reply that isn't available has no fields, so indexing them would read past the end.
        if (!r.available)
            continue;
        EXPECT_EQ(reply.fields[MEDIA_INFO_FORMAT], "AVI");
        EXPECT_EQ(reply.fields[MEDIA_INFO_VIDEO_WIDTH], "64");
        EXPECT_EQ(reply.fields[MEDIA_INFO_VIDEO_HEIGHT], "48");
    }
    // A request the handler can't read is refused.
    bytes_t reply;
    std::string error;
    EXPECT_FALSE(media_info_handler(bytes_t{1, 2}, reply, error));
    EXPECT_EQ(error, "its request is broken");
}
