// The WAV decoder's wire and handler: the reply's bytes round trip, a reply
// written by hand reads as its bytes say, every broken reply is refused
// with one clause, and the handler (run here in the test's own process)
// makes of a file's bytes what the player took from the file itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/case_folder.h"
#include "sound/sound_decode.h"
#include "sound/wav_writer.h"

namespace {

using namespace sound_test;
// Checks the decoder's reply from both ends: replies built by the writer or byte by byte go
// through the reader, and WAV images go through the handler and then the same reader. A reply is a
// 28-byte head followed either by samples (decoded) or by a text saying why there are none. The
// reader copies no samples: what it returns points into the reply, so each test keeps the reply's
// bytes alive while it looks at them. Fewer samples than the head's frame count are accepted as a
// short read, more are refused.
typedef std::vector<uint8_t> bytes_t;

// Lowest byte first whatever the host's own order: 44100 (0xAC44) goes out as 44 AC 00 00.
void put32(bytes_t& b, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A reply head written byte by byte.
bytes_t head(UINT32 outcome, UINT32 channels, UINT32 rate, UINT32 bits, UINT32 text_size, UINT64 frames)
{
    // Seven 32-bit words make the 28 bytes. The frame count fills the last two, low word first:
    // 0x100000001 is written as 1, then 1. Nothing is checked here, so a test can build heads that
    // contradict themselves.
    bytes_t b;
    put32(b, outcome);
    put32(b, channels);
    put32(b, rate);
    put32(b, bits);
    put32(b, text_size);
    put32(b, static_cast<UINT32>(frames));
    put32(b, static_cast<UINT32>(frames >> 32));
    return b;
}

// Takes the head by value and returns the longer copy. The tail is a std::string, so it can hold
// zero bytes when built with an explicit length.
bytes_t with(bytes_t b, const std::string& tail)
{
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A file that can't be opened gives an empty vector and no error, which is why the callers assert
// that the file was written first.
bytes_t file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SoundDecodeWire, RepliesRoundTrip)
{
    // None of these bytes is zero, so building the string from a plain literal keeps all 8.
    const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08";
    sound_decoded decoded;
    decoded.outcome = sound_outcome::decoded;
    decoded.channels = 2;
    decoded.rate = 48000;
    decoded.bits = 16;
    decoded.frames = 3;  // 12 bytes, 8 read: a short read
    // Borrowed from the string above, which must live until the reply is written.
    decoded.samples = reinterpret_cast<const uint8_t*>(samples.data());
    decoded.sample_bytes = samples.size();
    struct row {
        sound_outcome outcome;
        const char* text;
    } const failures[] = {
        {sound_outcome::not_opened, "Format not recognised."},
        {sound_outcome::refused, "not a WAV file"},
        {sound_outcome::no_library, "libsndfile.so.1: cannot open shared object file"},
    };
    {
        const bytes_t written = sound_reply_write(decoded);
        ASSERT_EQ(written.size(), SOUND_REPLY_HEAD + samples.size());
        sound_decoded back;
        std::string error;
        ASSERT_TRUE(sound_reply_read(written.data(), written.size(), back, error)) << error;
        EXPECT_EQ(back.outcome, sound_outcome::decoded);
        EXPECT_EQ(back.channels, 2u);
        EXPECT_EQ(back.rate, 48000u);
        EXPECT_EQ(back.bits, 16u);
        EXPECT_EQ(back.frames, 3u);
        ASSERT_EQ(back.sample_bytes, samples.size());
        EXPECT_EQ(std::memcmp(back.samples, samples.data(), samples.size()), 0);
        // 2 channels * 16 bits / 8 = 4 bytes a frame.
        EXPECT_EQ(sound_frame_bytes(back), 4);
    }
    for (const row& r : failures) {
        SCOPED_TRACE(r.text);
        sound_decoded failed;
        failed.outcome = r.outcome;
        failed.text = r.text;
        // A failure sets just its outcome and text; the format fields keep their defaults, and the
        // reader must not hold them to the rules for decoded sound.
        const bytes_t written = sound_reply_write(failed);
        sound_decoded back;
        std::string error;
        ASSERT_TRUE(sound_reply_read(written.data(), written.size(), back, error)) << error;
        EXPECT_EQ(back.outcome, r.outcome);
        EXPECT_EQ(back.text, r.text);
        EXPECT_EQ(back.sample_bytes, 0u);
    }
}

TEST(SoundDecodeWire, RepliesWrittenByHandReadAsTheirBytesSay)
{
    {
        // 32-bit samples of one channel at 44100 Hz: 2 frames, both read.
        const bytes_t b = with(head(0, 1, 44100, 32, 0, 2), std::string("\x00\x00\x00\x40\xff\xff\xff\x7f", 8));
        // 28 bytes of head, then 2 frames * 1 channel * 4 bytes.
        ASSERT_EQ(b.size(), 36u);
        sound_decoded d;
        std::string error;
        ASSERT_TRUE(sound_reply_read(b.data(), b.size(), d, error)) << error;
        EXPECT_EQ(d.outcome, sound_outcome::decoded);
        EXPECT_EQ(d.channels, 1u);
        EXPECT_EQ(d.rate, 44100u);
        EXPECT_EQ(d.bits, 32u);
        EXPECT_EQ(d.frames, 2u);
        EXPECT_EQ(d.sample_bytes, 8u);
        // The samples are read in place: the pointer lands just past the head in the caller's own
        // buffer.
        EXPECT_EQ(d.samples, b.data() + 28);
    }
    {
        // A refusal: its words follow the head, control bytes said as '?'.
        const bytes_t b = with(head(2, 0, 0, 0, 15, 0), "not a WAV\nfile");
        // The text has 14 bytes while the head claims 15, so reading it would run one byte past
        // the end.
        ASSERT_EQ(b.size(), 28u + 14u);
        sound_decoded d;
        std::string error;
        // The text's size passes the bytes there.
        EXPECT_FALSE(sound_reply_read(b.data(), b.size(), d, error));
        const bytes_t fits = with(head(2, 0, 0, 0, 14, 0), "not a WAV\nfile");
        ASSERT_TRUE(sound_reply_read(fits.data(), fits.size(), d, error)) << error;
        EXPECT_EQ(d.outcome, sound_outcome::refused);
        EXPECT_EQ(d.text, "not a WAV?file");
    }
    {
        // A frame count past 4 Gi frames is read whole (and refused).
        const bytes_t b = head(0, 1, 8000, 8, 0, 0x100000001ull);
        // A reader that dropped the high word would see 1 frame of 1 byte and accept it, as a
        // decoded reply may come without its samples.
        sound_decoded d;
        std::string error;
        EXPECT_FALSE(sound_reply_read(b.data(), b.size(), d, error));
        EXPECT_EQ(error, "its decoder broke its reply");
    }
}

TEST(SoundDecodeWire, BrokenRepliesAreRefused)
{
    // Each row breaks one rule and keeps to the others, so no other check can hide a missing one.
    // The 2000-byte text is really there, so only the bound on texts can refuse it. (2^28 + 1)
    // frames of 4 bytes come to 4 bytes over 1 GiB. The huge channel count passes that limit with
    // a single frame, about 16 GiB. Three bytes after a head of one 2-byte frame are one too many.
    struct row {
        const char* name;
        bytes_t bytes;
    } const rows[] = {
        {"no bytes", {}},
        {"a head cut short", bytes_t(27, 0)},
        {"an outcome past the last", head(4, 0, 0, 0, 0, 0)},
        {"a text past the bytes", with(head(1, 0, 0, 0, 5, 0), "abc")},
        {"a text past its bound", with(head(1, 0, 0, 0, 2000, 0), std::string(2000, 'a'))},
        {"a refusal with bytes after its text", with(head(2, 0, 0, 0, 3, 0), "abcdef")},
        {"12-bit samples", head(0, 1, 44100, 12, 0, 1)},
        {"no channel", head(0, 0, 44100, 16, 0, 1)},
        {"no rate", head(0, 1, 0, 16, 0, 1)},
        {"a rate past 2^31", head(0, 1, 0x80000000u, 16, 0, 1)},
        {"no frame", head(0, 1, 44100, 16, 0, 0)},
        {"samples past 1 GiB", head(0, 2, 44100, 16, 0, (1ull << 28) + 1)},
        {"a huge channel count", head(0, 0xffffffffu, 44100, 32, 0, 1)},
        {"more samples than frames", with(head(0, 1, 44100, 16, 0, 1), "abc")},
        {"decoded with a text", with(head(0, 1, 44100, 16, 1, 1), "a")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sound_decoded d;
        std::string error;
        EXPECT_FALSE(sound_reply_read(r.bytes.data(), r.bytes.size(), d, error));
        EXPECT_EQ(error, "its decoder broke its reply");
    }
    // At the bound itself: 1 GiB of samples is taken.
    const bytes_t at_bound = head(0, 2, 44100, 16, 0, 1ull << 28);
    sound_decoded d;
    std::string error;
    EXPECT_TRUE(sound_reply_read(at_bound.data(), at_bound.size(), d, error)) << error;
}

class SoundDecodeHandler : public ::testing::Test {
protected:
    // The handler's reply to `bytes`, read back.
    static sound_decoded decode(const bytes_t& bytes, bytes_t& reply)
    {
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning sound_decoded can't do. The reply is the caller's because the result's samples
        // point into it.
        std::string error;
        EXPECT_TRUE(sound_decode_handler(bytes, reply, error)) << error;
        sound_decoded d;
        EXPECT_TRUE(sound_reply_read(reply.data(), reply.size(), d, error)) << error;
        return d;
    }
    qvk_test::case_folder folder;
    // Declared after folder, since members are initialised in order and this one reads its path.
    const std::string folder_ = folder.path().string();
};

TEST_F(SoundDecodeHandler, AFilesBytesGiveItsFormatAndSamples)
{
    struct row {
        const char* name;
        int subtype, container, rate, channels;
        UINT32 bits;
    } const rows[] = {
        {"8 bits", SF_FORMAT_PCM_U8, SF_FORMAT_WAV, 22050, 1, 8},
        {"16 bits", SF_FORMAT_PCM_16, SF_FORMAT_WAV, 44100, 2, 16},
        {"24 bits extensible", SF_FORMAT_PCM_24, SF_FORMAT_WAVEX, 48000, 2, 24},
        {"32 bits", SF_FORMAT_PCM_32, SF_FORMAT_WAV, 32000, 1, 32},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = folder_ + "/" + r.name + ".wav";
        const int frames = 1000;
        ASSERT_TRUE(write_wav(path, r.subtype, r.rate, r.channels, sine_frames(r.rate, r.channels, frames, 440, 0.5),
                              r.container));
        bytes_t reply;
        const sound_decoded d = decode(file_bytes(path), reply);
        ASSERT_EQ(d.outcome, sound_outcome::decoded) << d.text;
        EXPECT_EQ(d.channels, static_cast<UINT32>(r.channels));
        EXPECT_EQ(d.rate, static_cast<UINT32>(r.rate));
        EXPECT_EQ(d.bits, r.bits);
        EXPECT_EQ(d.frames, static_cast<UINT64>(frames));
        // Samples keep the file's width and aren't widened: 1000 frames of 2 channels at 24 bits
        // give 1000 * 2 * 24 / 8 = 6000 bytes, three to a sample.
        EXPECT_EQ(d.sample_bytes, static_cast<size_t>(frames) * r.channels * r.bits / 8);
    }
    // 16-bit samples come back as the file holds them.
    const std::vector<short> samples = sine_frames(44100, 2, 500, 1000, 0.5);
    const std::string path = folder_ + "/raw.wav";
    ASSERT_TRUE(write_wav(path, SF_FORMAT_PCM_16, 44100, 2, samples));
    bytes_t reply;
    const sound_decoded d = decode(file_bytes(path), reply);
    ASSERT_EQ(d.outcome, sound_outcome::decoded);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.samples), d.sample_bytes), pcm16_bytes(samples));
}

TEST_F(SoundDecodeHandler, RefusalsKeepTheirWords)
{
    // Float samples are tried under the plain and the extensible header, and both must end in the
    // same refusal.
    const std::string floats = folder_ + "/plain_float.wav";
    ASSERT_TRUE(write_wav(floats, SF_FORMAT_FLOAT, 44100, 1, sine_frames(44100, 1, 100, 440, 0.5)));
    const std::string floats_extensible = folder_ + "/extensible_float.wav";
    ASSERT_TRUE(write_wav(floats_extensible, SF_FORMAT_FLOAT, 44100, 2, sine_frames(44100, 2, 100, 440, 0.5),
                          SF_FORMAT_WAVEX));
    // Floats under the extensible header written byte by byte: its format
    // tag 0xFFFE and the IEEE float sub-format.
    const std::string floats_by_hand = extensible_wav(1, 44100, 32, false, float_bytes({0.5f, -0.25f, 1.0f}));
    // libsndfile can open an AIFF file, so this one is refused for its container and not reported
    // as not opened.
    const std::string aiff = folder_ + "/sound.aiff";
    ASSERT_TRUE(write_wav(aiff, SF_FORMAT_PCM_16, 44100, 1, sine_frames(44100, 1, 100, 440, 0.5), SF_FORMAT_AIFF));
    // A valid format with zero frames: it opens, and is then refused for having nothing to play.
    const std::string empty = folder_ + "/empty.wav";
    ASSERT_TRUE(write_wav(empty, SF_FORMAT_PCM_16, 44100, 1, {}));
    const std::string words = "these are words in a file named as a wave, no sound at all";
    const std::string empty_extensible = extensible_wav(1, 44100, 16, true, "");
    // An empty text means the wording isn't fixed: the row asks only that some reason is given.
    struct row {
        const char* name;
        bytes_t bytes;
        sound_outcome outcome;
        const char* text;
    } const rows[] = {
        {"words", bytes_t(words.begin(), words.end()), sound_outcome::not_opened, "Format not recognised."},
        {"no bytes", {}, sound_outcome::not_opened, ""},
        {"plain float", file_bytes(floats), sound_outcome::refused, "its samples are not PCM integers"},
        {"extensible float", file_bytes(floats_extensible), sound_outcome::refused, "its samples are not PCM integers"},
        {"extensible float by hand", bytes_t(floats_by_hand.begin(), floats_by_hand.end()), sound_outcome::refused,
         "its samples are not PCM integers"},
        {"AIFF", file_bytes(aiff), sound_outcome::refused, "not a WAV file"},
        {"a header alone", file_bytes(empty), sound_outcome::refused, "it holds no sample (a header alone)"},
        {"an extensible header alone", bytes_t(empty_extensible.begin(), empty_extensible.end()),
         sound_outcome::refused, "it holds no sample (a header alone)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        bytes_t reply;
        const sound_decoded d = decode(r.bytes, reply);
        EXPECT_EQ(d.outcome, r.outcome);
        if (r.text[0] != 0)
            EXPECT_EQ(d.text, r.text);
        else
            EXPECT_FALSE(d.text.empty());
    }
}
