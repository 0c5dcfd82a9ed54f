// WAV files read through libsndfile in a decoder helper: the library bound
// at run time, its reads from memory, the header's checks, the reply's
// bytes and the parent's call with its checks of what comes back.
// Parent side: any thread. Helper side: the helper's main thread.
#include "sound/sound_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/decoder_host.h"
#include "platform/library.h"

namespace {

#define SNDFILE_CALLS(F) \
    F(sf_close)          \
    F(sf_open_virtual)   \
    F(sf_read_raw)       \
    F(sf_strerror)

struct sndfile_call_table {
    SNDFILE_CALLS(LIBRARY_CALL_MEMBER)
};

sndfile_call_table sndfile_calls;

// False with why when the library cannot be loaded (the same why at each
// call: it is bound once for the process).
bool sndfile_bound(std::string& why)
{
    static library_binding binding;
    const C_PCHAR files[] = {"libsndfile.so.1"};
#define SNDFILE_CALL_ROW(name) LIBRARY_CALL_ROW(sndfile_calls, name)
    const library_call rows[] = {SNDFILE_CALLS(SNDFILE_CALL_ROW)};
#undef SNDFILE_CALL_ROW
    return binding.bind(files, std::size(files), rows, std::size(rows), &why);
}

// The file's bytes as the library reads them.
struct memory_file {
    const uint8_t* data = nullptr;
    sf_count_t size = 0;
    sf_count_t at = 0;
};

memory_file& file_of(void* user)
{
    return *static_cast<memory_file*>(user);
}

sf_count_t memory_length(void* user)
{
    return file_of(user).size;
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* user)
{
    memory_file& f = file_of(user);
    sf_count_t from = 0;
    if (whence == SEEK_CUR)
        from = f.at;
    else if (whence == SEEK_END)
        from = f.size;
    else if (whence != SEEK_SET)
        return -1;
    // As a file on disk: no place before the start, any place past the end
    // (where reads give nothing).
    if (offset < -from || offset > INT64_MAX - from)
        return -1;
    f.at = from + offset;
    return f.at;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user)
{
    memory_file& f = file_of(user);
    if (count <= 0 || f.at >= f.size)
        return 0;
    const sf_count_t n = std::min(count, f.size - f.at);
    std::memcpy(out, f.data + f.at, static_cast<size_t>(n));
    f.at += n;
    return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memory_tell(void* user)
{
    return file_of(user).at;
}

void put32(uint8_t* at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

UINT32 get32(const uint8_t* at)
{
    UINT32 v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<UINT32>(at[i]) << (8 * i);
    return v;
}

void write_head(uint8_t* at, const sound_decoded& d, size_t text_size)
{
    put32(at, static_cast<UINT32>(d.outcome));
    put32(at + 4, d.channels);
    put32(at + 8, d.rate);
    put32(at + 12, d.bits);
    put32(at + 16, static_cast<UINT32>(text_size));
    put32(at + 20, static_cast<UINT32>(d.frames));
    put32(at + 24, static_cast<UINT32>(d.frames >> 32));
}

// The longest text a reply carries.
constexpr size_t TEXT_MAX = 1024;

// A reply that says the file was not decoded.
std::vector<uint8_t> failure_reply(sound_outcome outcome, const std::string& text)
{
    sound_decoded d;
    d.outcome = outcome;
    d.text = text;
    return sound_reply_write(d);
}

}  // namespace

INT64 sound_frame_bytes(const sound_decoded& decoded)
{
    return static_cast<INT64>(decoded.channels) * (decoded.bits / 8);
}

std::vector<uint8_t> sound_reply_write(const sound_decoded& decoded)
{
    const size_t text_size = std::min(decoded.text.size(), TEXT_MAX);
    std::vector<uint8_t> out(SOUND_REPLY_HEAD + text_size + decoded.sample_bytes);
    write_head(out.data(), decoded, text_size);
    if (text_size > 0)
        std::memcpy(out.data() + SOUND_REPLY_HEAD, decoded.text.data(), text_size);
    if (decoded.sample_bytes > 0)
        std::memcpy(out.data() + SOUND_REPLY_HEAD + text_size, decoded.samples, decoded.sample_bytes);
    return out;
}

bool sound_reply_read(const uint8_t* bytes, size_t size, sound_decoded& decoded, std::string& error)
{
    decoded = sound_decoded{};
    error = "its decoder broke its reply";
    if (bytes == nullptr || size < SOUND_REPLY_HEAD)
        return false;
    const UINT32 outcome = get32(bytes);
    const UINT32 text_size = get32(bytes + 16);
    if (outcome > static_cast<UINT32>(sound_outcome::no_library) || text_size > TEXT_MAX ||
        text_size > size - SOUND_REPLY_HEAD)
        return false;
    decoded.outcome = static_cast<sound_outcome>(outcome);
    decoded.channels = get32(bytes + 4);
    decoded.rate = get32(bytes + 8);
    decoded.bits = get32(bytes + 12);
    decoded.frames = get32(bytes + 20) | (static_cast<UINT64>(get32(bytes + 24)) << 32);
    // The library's words are said as text: control bytes replaced.
    decoded.text.assign(reinterpret_cast<const char*>(bytes) + SOUND_REPLY_HEAD, text_size);
    for (char& c : decoded.text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    const size_t samples_at = SOUND_REPLY_HEAD + text_size;
    if (decoded.outcome != sound_outcome::decoded)
        return samples_at == size;
    const bool bits_read = decoded.bits == 8 || decoded.bits == 16 || decoded.bits == 24 || decoded.bits == 32;
    if (text_size != 0 || !bits_read || decoded.channels < 1 || decoded.rate < 1 || decoded.rate > 0x7fffffffu || decoded.frames < 1)
        return false;
    const INT64 frame_bytes = sound_frame_bytes(decoded);
    if (decoded.frames > static_cast<UINT64>(SOUND_SAMPLES_MAX / frame_bytes))
        return false;
    const size_t sample_bytes = size - samples_at;
    if (sample_bytes > decoded.frames * static_cast<UINT64>(frame_bytes))
        return false;
    decoded.samples = bytes + samples_at;
    decoded.sample_bytes = sample_bytes;
    error.clear();
    return true;
}

bool sound_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    (void)error;
    std::string why;
    if (!sndfile_bound(why)) {
        reply = failure_reply(sound_outcome::no_library, why);
        return true;
    }
    memory_file bytes;
    bytes.data = request.data();
    bytes.size = static_cast<sf_count_t>(request.size());
    SF_VIRTUAL_IO io{};
    io.get_filelen = &memory_length;
    io.seek = &memory_seek;
    io.read = &memory_read;
    io.write = &memory_write;
    io.tell = &memory_tell;
    SF_INFO info{};
    SNDFILE* file = sndfile_calls.sf_open_virtual(&io, SFM_READ, &info, &bytes);
    if (file == nullptr) {
        const char* words = sndfile_calls.sf_strerror(nullptr);
        reply = failure_reply(sound_outcome::not_opened, words != nullptr ? words : "");
        return true;
    }
    // PCM WAV files: 8-bit unsigned, 16-, 24- and 32-bit integers, with the
    // plain header or the extensible one (as most tools write 24 bits and
    // more channels). Samples of any other kind, floats among them, are
    // refused whichever header names them.
    INT32 bits = 0;
    const INT32 container = info.format & SF_FORMAT_TYPEMASK;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        bits = 8;
        break;
    case SF_FORMAT_PCM_16:
        bits = 16;
        break;
    case SF_FORMAT_PCM_24:
        bits = 24;
        break;
    case SF_FORMAT_PCM_32:
        bits = 32;
        break;
    default:
        break;
    }
    C_PCHAR refused = nullptr;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        refused = "not a WAV file";
    else if (bits == 0)
        refused = "its samples are not PCM integers";
    else if (info.channels < 1 || info.samplerate <= 0)
        refused = "no channel or no sample rate";
    else if (info.frames <= 0)
        refused = "it holds no sample (a header alone)";
    else if (info.frames > SOUND_SAMPLES_MAX / (static_cast<INT64>(info.channels) * (bits / 8)))
        refused = "its samples pass 1 GiB";
    if (refused != nullptr) {
        sndfile_calls.sf_close(file);
        reply = failure_reply(sound_outcome::refused, refused);
        return true;
    }
    sound_decoded decoded;
    decoded.outcome = sound_outcome::decoded;
    decoded.channels = static_cast<UINT32>(info.channels);
    decoded.rate = static_cast<UINT32>(info.samplerate);
    decoded.bits = static_cast<UINT32>(bits);
    decoded.frames = static_cast<UINT64>(info.frames);
    // The samples are read into the reply where they go (a short read
    // leaves fewer; the player's buffer is silence past them).
    const size_t wanted = static_cast<size_t>(decoded.frames * static_cast<UINT64>(sound_frame_bytes(decoded)));
    reply.assign(SOUND_REPLY_HEAD + wanted, 0);
    uint8_t* into = reply.data() + SOUND_REPLY_HEAD;
    const sf_count_t got = sndfile_calls.sf_read_raw(file, into, static_cast<sf_count_t>(wanted));
    sndfile_calls.sf_close(file);
    const size_t read = got > 0 ? std::min(static_cast<size_t>(got), wanted) : 0;
    reply.resize(SOUND_REPLY_HEAD + read);
    write_head(reply.data(), decoded, 0);
    return true;
}

bool sound_file_decode(const std::vector<uint8_t>& bytes, const sound_taker& take, sound_decoded& decoded,
                       std::string& error)
{
    decoded = sound_decoded{};
    // What the helper hands back is checked as any outside bytes are.
    const decoder_reply_view view = [&](const uint8_t* reply, size_t size, std::string& why) {
        if (!sound_reply_read(reply, size, decoded, why))
            return false;
        const bool taken = decoded.outcome != sound_outcome::decoded || take(decoded, why);
        // The samples lie in the helper's reply: gone after this call.
        decoded.samples = nullptr;
        return taken;
    };
    std::string why;
    if (!decoder_call_view("sound", bytes, view, why, SOUND_DECODE_SECONDS)) {
        error = decoder_call_ended_helper() ? "its decoder " + why : why;
        return false;
    }
    return true;
}
