// The sound players (sound_player.h): the base's holder, the BASS file
// stream player and the DirectSound player, which reads a PCM WAV file with
// libsndfile into a buffer of its output device. View thread only.
// libsndfile (and the codecs it brings) is loaded at the first file opened,
// not at the program's start.
#include "sound/sound_player.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "base/print.h"
#include "platform/audio_device.h"
#include "platform/library.h"
#include "sound/dll_bass.h"
#include "sound/sound.h"

namespace {

#define SNDFILE_CALLS(F) \
    F(sf_close)          \
    F(sf_open)           \
    F(sf_read_float)     \
    F(sf_read_raw)       \
    F(sf_strerror)

struct sndfile_call_table {
    SNDFILE_CALLS(LIBRARY_CALL_MEMBER)
};

sndfile_call_table sndfile_calls;

// False when the library cannot be loaded, told once: no file opens then.
bool sndfile_bound()
{
    static library_binding binding;
    const C_PCHAR files[] = {"libsndfile.so.1"};
#define SNDFILE_CALL_ROW(name) LIBRARY_CALL_ROW(sndfile_calls, name)
    const library_call rows[] = {SNDFILE_CALLS(SNDFILE_CALL_ROW)};
#undef SNDFILE_CALL_ROW
    std::string why;
    if (binding.bind(files, std::size(files), rows, std::size(rows), &why))
        return true;
    // Said at each try; the print layer counts the repeats.
    ::print_error("No sound file library: %s", why.c_str());
    return false;
}

// Reads float samples into the buffer as 32-bit integers, in place: each
// one clamped to -1..1 and scaled to the whole range.
void read_float_as_int32(SNDFILE* file, void* data, UINT32 size)
{
    const sf_count_t n = sndfile_calls.sf_read_float(file, static_cast<float*>(data), size / 4);
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (sf_count_t i = 0; i < n; i++) {
        float f = 0;
        std::memcpy(&f, bytes + i * 4, 4);
        const double v = std::isfinite(f) ? std::clamp(static_cast<double>(f), -1.0, 1.0) : 0.0;
        const int32_t out = static_cast<int32_t>(std::lround(v * 2147483647.0));
        std::memcpy(bytes + i * 4, &out, 4);
    }
}

}  // namespace

INT32 sound_rate_index(INT32 rate)
{
    static const INT32 rates[6] = {11025, 22050, 44100, 48000, 96000, 192000};
    for (INT32 i = 0; i < 6; i++)
        if (rates[i] == rate)
            return i;
    return 6;
}

INT32 sound_bits_index(INT32 bits)
{
    switch (bits) {
    case 8:
        return 0;
    case 16:
        return 1;
    case 24:
        return 2;
    case 32:
        return 3;
    default:
        return 5;
    }
}

c_sound_player::~c_sound_player()
{
    if (holder && *holder == this)
        *holder = nullptr;
    holder = nullptr;
}

// ---------------------------------------------------------------- BASS

namespace {

void bass_player_error(C_PCHAR what)
{
    const INT32 code = dll_bass.BASS_ErrorGetCode ? dll_bass.BASS_ErrorGetCode() : -1;
    print_error("sound_bass %s() error %s : %s.", what, bass_error_name(code), bass_error_text(code));
}

constexpr UINT32 BASS_POS_BYTE = 0;
constexpr UINT32 BASS_ATTRIB_VOL = 2;
constexpr UINT32 BASS_ATTRIB_PAN = 3;
constexpr UINT32 BASS_SAMPLE_LOOP = 4;

}  // namespace

c_sound_player_bass::~c_sound_player_bass()
{
    if (stream != 0 && dll_bass.BASS_StreamFree)
        dll_bass.BASS_StreamFree(stream);
    stream = 0;
}

void c_sound_player_bass::init()
{
    opened = false;
    loop = false;
    rate_index = bits_index = 0;
    length = volume = pan = 0;
    channels = 0;
}

INT32 c_sound_player_bass::open(const o_str& file_name)
{
    if (!dll_bass.linked || dll_bass.BASS_StreamCreateFile == nullptr)
        return -1;
    if (stream != 0) {
        dll_bass.BASS_StreamFree(stream);
        stream = 0;
        opened = false;
    }
    stream = dll_bass.BASS_StreamCreateFile(0, file_name.c_str() ? file_name.c_str() : "", 0, 0, 0);
    if (stream == 0) {
        bass_player_error("c_sound_player_bass::open() ");
        return -1;
    }
    length = static_cast<FLOAT32>(
        dll_bass.BASS_ChannelBytes2Seconds(stream, dll_bass.BASS_ChannelGetLength(stream, BASS_POS_BYTE)));
    BASS_CHANNELINFO info;
    if (!dll_bass.BASS_ChannelGetInfo(stream, &info))
        bass_player_error("c_sound_player_bass::load_from_file");
    channels = static_cast<INT32>(info.chans);
    bits_index = sound_bits_index(static_cast<INT32>(info.origres));
    rate_index = sound_rate_index(static_cast<INT32>(info.freq));
    opened = true;
    return 1;
}

void c_sound_player_bass::set_device(INT32 index)
{
    if (driver)
        driver->init_output(index);
}

void c_sound_player_bass::set_loop(bool on)
{
    if (!opened)
        return;
    loop = on;
    dll_bass.BASS_ChannelFlags(stream, on ? BASS_SAMPLE_LOOP : 0, BASS_SAMPLE_LOOP);
}

void c_sound_player_bass::set_volume(FLOAT32 v)
{
    if (!opened)
        return;
    dll_bass.BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, v);
    dll_bass.BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &volume);
}

void c_sound_player_bass::set_pan(FLOAT32 p)
{
    if (!opened)
        return;
    dll_bass.BASS_ChannelSetAttribute(stream, BASS_ATTRIB_PAN, p);
    dll_bass.BASS_ChannelGetAttribute(stream, BASS_ATTRIB_PAN, &pan);
}

void c_sound_player_bass::set_position(FLOAT32 seconds)
{
    if (!opened)
        return;
    dll_bass.BASS_ChannelSetPosition(stream, dll_bass.BASS_ChannelSeconds2Bytes(stream, seconds), BASS_POS_BYTE);
}

FLOAT32 c_sound_player_bass::get_position()
{
    if (!opened)
        return 0;
    return static_cast<FLOAT32>(
        dll_bass.BASS_ChannelBytes2Seconds(stream, dll_bass.BASS_ChannelGetPosition(stream, BASS_POS_BYTE)));
}

void c_sound_player_bass::play()
{
    if (opened)
        dll_bass.BASS_ChannelPlay(stream, loop ? 1 : 0);
}

void c_sound_player_bass::pause()
{
    if (opened)
        dll_bass.BASS_ChannelPause(stream);
}

void c_sound_player_bass::stop()
{
    if (opened)
        dll_bass.BASS_ChannelStop(stream);
}

INT32 c_sound_player_bass::get_state()
{
    if (!opened)
        return 4;
    switch (dll_bass.BASS_ChannelIsActive(stream)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 5;
    }
}

// ---------------------------------------------------------------- DirectSound

c_sound_player_ds::~c_sound_player_ds()
{
    audio_output_buffer_release(buffer);
    buffer = nullptr;
}

void c_sound_player_ds::init()
{
    opened = false;
    device = nullptr;
    buffer = nullptr;
    bytes_per_second = 0;
    loop = false;
    rate_index = bits_index = 0;
    length = volume = pan = 0;
    channels = 0;
}

void c_sound_player_ds::set_device(INT32 index)
{
    if (driver == nullptr || index < 0 || index >= c_sound::OUTPUT_NB)
        return;
    driver->init_output(index);
    device = driver->output_ready[index] ? driver->outputs[index] : nullptr;
}

INT32 c_sound_player_ds::open(const o_str& file_name)
{
    if (device == nullptr)
        return -1;
    // A failed open leaves the player closed.
    audio_output_buffer_release(buffer);
    buffer = nullptr;
    opened = false;
    if (!sndfile_bound())
        return -1;
    SF_INFO info{};
    C_PCHAR name = file_name.c_str() ? file_name.c_str() : "";
    SNDFILE* file = sndfile_calls.sf_open(name, SFM_READ, &info);
    if (file == nullptr) {
        ::print_debug("ds_load can't mmioOpen");
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, sndfile_calls.sf_strerror(nullptr));
        return -1;
    }
    // PCM WAV files: 8-bit unsigned, 16-, 24- and 32-bit integers, with the
    // plain header or the extensible one (as most tools write 24 bits and
    // more channels); the extensible header's float samples too, played as
    // 32-bit integers.
    INT32 bits = 0;
    bool from_float = false;
    const INT32 container = info.format & SF_FORMAT_TYPEMASK;
    const INT32 samples = info.format & SF_FORMAT_SUBMASK;
    switch (samples) {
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
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        if (container == SF_FORMAT_WAVEX) {
            bits = 32;
            from_float = true;
        }
        break;
    default:
        break;
    }
    C_PCHAR why = nullptr;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        why = "not a WAV file";
    else if (bits == 0)
        why = "its samples are neither PCM integers nor, in the extensible header, floats";
    else if (info.channels < 1 || info.samplerate <= 0)
        why = "no channel or no sample rate";
    else if (info.frames <= 0)
        why = "it holds no sample (a header alone)";
    else if (info.frames > 0x40000000LL / (static_cast<INT64>(info.channels) * (bits / 8)))
        why = "its samples pass 1 GiB";
    if (why) {
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, why);
        sndfile_calls.sf_close(file);
        return -1;
    }
    const INT64 frame_bytes = static_cast<INT64>(info.channels) * (bits / 8);
    bytes_per_second = static_cast<INT32>(frame_bytes * info.samplerate);
    bits_index = from_float ? 4 : sound_bits_index(bits);
    channels = info.channels;
    rate_index = sound_rate_index(info.samplerate);
    file_rate = info.samplerate;
    // A new buffer plays at its file's rate: the next speed is applied to it.
    speed_set = false;
    // The buffer holds the frames the file reports, never more than 1 GiB.
    const INT64 bytes = static_cast<INT64>(info.frames) * frame_bytes;
    audio_wave_format format;
    format.channels = info.channels;
    format.rate = info.samplerate;
    format.bits = bits;
    const INT32 r = bytes > 0 && bytes <= 0x40000000LL
                        ? audio_output_buffer_create(device, format, static_cast<UINT32>(bytes), &buffer)
                        : static_cast<INT32>(audio_result::invalid_param);
    if (r != audio_result::ok) {
        ds_print_error(r, "in ds_load_from_file() CreateSoundBuffer()");
        buffer = nullptr;
        sndfile_calls.sf_close(file);
        return -1;
    }
    void* data = nullptr;
    UINT32 size = 0;
    if (audio_output_buffer_lock(buffer, &data, &size) == audio_result::ok) {
        // The file's bytes as they are (a short read leaves silence); float
        // samples scaled to the whole 32-bit range.
        if (from_float)
            read_float_as_int32(file, data, size);
        else
            sndfile_calls.sf_read_raw(file, data, size);
        audio_output_buffer_unlock(buffer);
    }
    sndfile_calls.sf_close(file);
    INT32 level = 0;
    audio_output_buffer_get_pan(buffer, &level);
    pan = level * 0.0001f;
    audio_output_buffer_get_volume(buffer, &level);
    volume = level * 0.0001f + 1;
    length = static_cast<FLOAT32>(bytes) / static_cast<FLOAT32>(bytes_per_second);
    opened = true;
    return 0;
}

void c_sound_player_ds::set_loop(bool on)
{
    if (buffer)
        loop = on;
}

void c_sound_player_ds::play()
{
    if (buffer == nullptr)
        return;
    const INT32 r = audio_output_buffer_play(buffer, loop);
    if (r == audio_result::out_of_memory)
        print_error("Could not start wave playback in sound_player_ds : E_OUTOFMEMORY");
    else if (r != audio_result::ok)
        print_error("Could not start wave playback in sound_player_ds");
}

void c_sound_player_ds::pause()
{
    if (buffer)
        audio_output_buffer_stop(buffer);
}

void c_sound_player_ds::stop()
{
    if (buffer)
        audio_output_buffer_stop(buffer);
}

INT32 c_sound_player_ds::get_state()
{
    if (buffer == nullptr)
        return 4;
    UINT32 status = 0;
    if (audio_output_buffer_get_status(buffer, &status) != audio_result::ok)
        return 4;
    if (status & AUDIO_BUFFER_LOOPING)
        return 3;
    return (status & AUDIO_BUFFER_PLAYING) ? 1 : 0;
}

FLOAT32 c_sound_player_ds::get_position()
{
    if (buffer == nullptr || bytes_per_second <= 0)
        return 0;
    UINT32 bytes = 0;
    audio_output_buffer_get_position(buffer, &bytes);
    return static_cast<FLOAT32>(bytes) / static_cast<FLOAT32>(bytes_per_second);
}

void c_sound_player_ds::set_position(FLOAT32 seconds)
{
    if (buffer == nullptr)
        return;
    const double at = static_cast<double>(bytes_per_second) * seconds;
    audio_output_buffer_set_position(buffer, at > 0 && at < 4294967295.0 ? static_cast<UINT32>(at) : 0);
}

void c_sound_player_ds::set_volume(FLOAT32 v)
{
    if (buffer == nullptr)
        return;
    audio_output_buffer_set_volume(buffer, static_cast<INT32>(v * 10000 - 10000));
    INT32 level = 0;
    audio_output_buffer_get_volume(buffer, &level);
    volume = level * 0.0001f + 1;
}

void c_sound_player_ds::set_pan(FLOAT32 p)
{
    if (buffer == nullptr)
        return;
    audio_output_buffer_set_pan(buffer, -10000 - static_cast<INT32>(p * -20000));
    INT32 level = 0;
    audio_output_buffer_get_pan(buffer, &level);
    pan = level * 0.0001f;
}

void c_sound_player_ds::set_speed(FLOAT32 factor)
{
    if (buffer == nullptr || (speed_set && factor == speed))
        return;
    // The factor scales the file's own rate: 1 plays it as recorded.
    const double hz = static_cast<double>(factor) * file_rate;
    audio_output_buffer_set_frequency(buffer, hz > 0 && hz < 4294967295.0 ? static_cast<UINT32>(hz) : 0);
    speed = factor;
    speed_set = true;
}
