#pragma once
// WAV files read through libsndfile in a decoder helper: the player reads
// the file's bytes once and sends them; the helper opens them from memory,
// checks the header as the library reads it (a PCM WAV with the plain or the
// extensible header, at most 1 GiB of samples), reads the samples and
// hands back the format and the samples as the player's buffer takes them.
// Parent side: any thread. Helper side: the helper's handler.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

// The most sample bytes a file may hold (the player's buffer).
constexpr INT64 SOUND_SAMPLES_MAX = 0x40000000LL;
// How long a helper may take for one file.
constexpr double SOUND_DECODE_SECONDS = 60.0;

// What the helper made of a file.
enum class sound_outcome : UINT32 {
    decoded = 0,     // the format and the samples follow
    not_opened = 1,  // the library could not open it: its words in `text`
    refused = 2,     // the header was read and refused: why in `text`
    no_library = 3,  // the library could not be loaded: why in `text`
};

// A file's format and samples as the player takes them: `bits` a sample
// (8, 16, 24 or 32).
struct sound_decoded {
    sound_outcome outcome = sound_outcome::not_opened;
    UINT32 channels = 0;
    UINT32 rate = 0;
    UINT32 bits = 0;
    UINT64 frames = 0;     // as the library reports them
    std::string text;      // the library's words or the refusal, outcome not decoded
    const uint8_t* samples = nullptr;  // the bytes read (a short read gives fewer)
    size_t sample_bytes = 0;           // at most frames x channels x bits / 8
};

// The reply's bytes, little-endian: outcome, channels, rate, bits and the
// text's size, each 4 bytes; frames, 8 bytes; then the text and the samples.
constexpr size_t SOUND_REPLY_HEAD = 28;
std::vector<uint8_t> sound_reply_write(const sound_decoded& decoded);

// Reads and checks a reply: true with `decoded` pointing into `bytes` (its
// samples valid while they are); false with why in `error` for a reply that
// is broken or whose format the player can't take.
bool sound_reply_read(const uint8_t* bytes, size_t size, sound_decoded& decoded, std::string& error);

// The bytes of a frame of the format (channels x bits / 8).
INT64 sound_frame_bytes(const sound_decoded& decoded);

// Takes a decoded file (the player makes and fills its buffer); false with
// why in `error` when it can't.
typedef std::function<bool(const sound_decoded& decoded, std::string& error)> sound_taker;

// Parent side: decodes the file's bytes in a helper. True when the helper
// answered and, for a decoded file, `take` took it (while the helper holds
// the samples; they are gone after it); `decoded` then says the outcome and
// the library's words or the refusal. False with why in `error` (one clause
// without the file's name: "its decoder crashed (signal 11)", "its decoder
// timed out after 60 s", "its decoder broke its reply", or the taker's why).
bool sound_file_decode(const std::vector<uint8_t>& bytes, const sound_taker& take, sound_decoded& decoded,
                       std::string& error);

// Helper side: the handler of "sound" requests (the request is the file's
// bytes as they are). Refuses only when the reply can't be made.
bool sound_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
