// The sound players (sound_player.h): the base's holder, the BASS file
// stream player and the DirectSound player, which has a PCM WAV file read
// by libsndfile in a decoder helper (sound/sound_decode.h) into a buffer of
// its output device. View thread only.
#include "sound/sound_player.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/print.h"
#include "files/decoder_ended.h"
#include "files/file.h"
#include "files/vfile.h"
#include "platform/audio_device.h"
#include "platform/decoder_host.h"
#include "sound/dll_bass.h"
#include "sound/sound.h"
#include "sound/sound_decode.h"

namespace {

// The file's bytes, read once; false with the words the library gives for
// a file it cannot open.
bool read_bytes(C_PCHAR path, std::vector<uint8_t>& bytes, std::string& why)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        why = std::string("System error : ") + std::strerror(errno) + ".";
        return false;
    }
    // The size is only a hint to reserve memory. The loop below reads to the end whatever fstat
    // said, so a file that grew meanwhile is still read whole.
    struct stat about = {};
    if (::fstat(fileno(file), &about) == 0 && about.st_size > 0)
        bytes.reserve(static_cast<size_t>(about.st_size));
    uint8_t block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at the end and on an error; ferror tells them apart. errno is saved
    // here because fclose may change it.
    const int failed = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (failed != 0) {
        why = std::string("System error : ") + std::strerror(failed) + ".";
        return false;
    }
    return true;
}

}  // namespace

// The index is the rate's place in the table: 44100 gives 2, and an unlisted rate such as 8000
// gives 6.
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
    // Any other size gives 5; index 4 is not used.
    default:
        return 5;
    }
}

c_sound_player::~c_sound_player()
{
    // Cleared only while the slot still points here: the keeper may have put another player in it,
    // which must stay.
    if (holder && *holder == this)
        *holder = nullptr;
    holder = nullptr;
}

// ---------------------------------------------------------------- BASS

namespace {

void bass_player_error(C_PCHAR what)
{
    // The code is read before anything else calls BASS, as a later call replaces it. Without the
    // function bound, -1 stands in.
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
    // The function pointer is tested too, so a player can be deleted when the binder has no
    // BASS_StreamFree.
    if (stream != 0 && dll_bass.BASS_StreamFree)
        dll_bass.BASS_StreamFree(stream);
    stream = 0;
}

// Resets the reported values but leaves the stream handle alone; open and the destructor are what
// free it.
void c_sound_player_bass::init()
{
    opened = false;
    loop = false;
    rate_index = bits_index = 0;
    length = volume = pan = 0;
    channels = 0;
}

// Success is 1 here but 0 in the DirectSound player, so a caller has to test for -1 rather than
// for zero.
INT32 c_sound_player_bass::open(const o_str& file_name)
{
    if (!dll_bass.linked || dll_bass.BASS_StreamCreateFile == nullptr)
        return -1;
    // The old stream is freed before the new one is tried, so a refused file leaves the player
    // closed instead of on the earlier file.
    if (stream != 0) {
        dll_bass.BASS_StreamFree(stream);
        stream = 0;
        opened = false;
    }
    // Offset 0 and length 0 mean the whole file, and no flags means the stream starts out without
    // looping.
    stream = dll_bass.BASS_StreamCreateFile(0, file_name.c_str() ? file_name.c_str() : "", 0, 0, 0);
    if (stream == 0) {
        bass_player_error("c_sound_player_bass::open() ");
        return -1;
    }
    // BASS measures in bytes of decoded data, so the length is converted to seconds with the
    // stream's own format.
    length = static_cast<FLOAT32>(
        dll_bass.BASS_ChannelBytes2Seconds(stream, dll_bass.BASS_ChannelGetLength(stream, BASS_POS_BYTE)));
    BASS_CHANNELINFO info;
    if (!dll_bass.BASS_ChannelGetInfo(stream, &info))
        bass_player_error("c_sound_player_bass::load_from_file");
    channels = static_cast<INT32>(info.chans);
    // origres is the file's own sample size, not that of the decoded stream. BASS gives 0 when it
    // doesn't know it, which becomes index 5.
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
    // The last argument is the mask: only the loop bit changes, and the stream's other flags stay
    // as they are.
    dll_bass.BASS_ChannelFlags(stream, on ? BASS_SAMPLE_LOOP : 0, BASS_SAMPLE_LOOP);
}

void c_sound_player_bass::set_volume(FLOAT32 v)
{
    if (!opened)
        return;
    dll_bass.BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, v);
    // Read back, so that volume holds the value BASS has in effect, even when it did not take v.
    dll_bass.BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &volume);
}

void c_sound_player_bass::set_pan(FLOAT32 p)
{
    if (!opened)
        return;
    dll_bass.BASS_ChannelSetAttribute(stream, BASS_ATTRIB_PAN, p);
    // Read back for the same reason as the volume.
    dll_bass.BASS_ChannelGetAttribute(stream, BASS_ATTRIB_PAN, &pan);
}

void c_sound_player_bass::set_position(FLOAT32 seconds)
{
    if (!opened)
        return;
    // BASS positions are in bytes, so the seconds are converted first; get_position does the
    // reverse.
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
    // Maps the BASS states onto the player's: BASS has 2 for stalled and 3 for paused, so 3
    // becomes 2 and a stall is reported as 4. Looping is not told apart: a looping stream gives 1,
    // not 3.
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
    // The buffer is owned and released here; the device belongs to the driver and is left alone.
    audio_output_buffer_release(buffer);
    buffer = nullptr;
}

// Sets the buffer to null without releasing it, so it is meant for a player that holds none, as in
// the constructor.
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
    // An index out of range keeps the current device.
    if (driver == nullptr || index < 0 || index >= c_sound::OUTPUT_NB)
        return;
    driver->init_output(index);
    // An output that did not come up leaves the device null, and open then returns -1. A buffer
    // already open is not moved: the new device counts from the next open.
    device = driver->output_ready[index] ? driver->outputs[index] : nullptr;
}

// Runs in stages: stamp the file, read its bytes, decode them in the helper while the take
// callback fills a new buffer, then publish the format. opened is set last, so each early return
// leaves the player closed.
INT32 c_sound_player_ds::open(const o_str& file_name)
{
    // The buffer is created on the device, so set_device has to come before open.
    if (device == nullptr)
        return -1;
    // A failed open leaves the player closed.
    audio_output_buffer_release(buffer);
    buffer = nullptr;
    opened = false;
    C_PCHAR name = file_name.c_str() ? file_name.c_str() : "";
    // A file that ended a helper is tried again once it changed.
    c_file::vfile_push_off();
    // Taken before the bytes are read. The same stamp is noted below if the helper ends on this
    // file, and the check that follows looks it up.
    const c_file::stamp stamp = c_file::stamp_of(name);
    c_file::vfile_pop();
    std::string why;
    if (decoder_ended_before("sound", stamp, why)) {
        ::print_error("%s() can't read %s: %s at an earlier read, and the file has not changed since",
                      "c_sound_player_ds::open", name, why.c_str());
        return -1;
    }
    // The bytes are read once here and decoded in a helper: the bytes whose
    // header is checked are the bytes whose samples are read.
    std::vector<uint8_t> bytes;
    if (!read_bytes(name, bytes, why)) {
        ::print_debug("ds_load can't mmioOpen");
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, why.c_str());
        return -1;
    }
    // Filled in by the callback and used after the decode for the rate in bytes and the length.
    INT64 frame_bytes = 0;
    INT64 buffer_bytes = 0;
    bool buffer_failed = false;
    // The buffer is made at the file's format and the samples copied in
    // while the helper holds them.
    const sound_taker take = [&](const sound_decoded& decoded, std::string& failed) {
        frame_bytes = sound_frame_bytes(decoded);
        // Computed in 64 bits, so the range test below sees the true size: 441000 frames of 4
        // bytes are 1764000 bytes.
        buffer_bytes = static_cast<INT64>(decoded.frames) * frame_bytes;
        audio_wave_format format;
        format.channels = static_cast<INT32>(decoded.channels);
        format.rate = static_cast<INT32>(decoded.rate);
        format.bits = static_cast<INT32>(decoded.bits);
        // An empty or too large size skips the device call and takes the same failure path, which
        // also keeps the cast to 32 bits within range.
        const INT32 r = buffer_bytes > 0 && buffer_bytes <= SOUND_SAMPLES_MAX
                            ? audio_output_buffer_create(device, format, static_cast<UINT32>(buffer_bytes), &buffer)
                            : static_cast<INT32>(audio_result::invalid_param);
        if (r != audio_result::ok) {
            ds_print_error(r, "in ds_load_from_file() CreateSoundBuffer()");
            buffer = nullptr;
            // Tells the code after the decode that the error line has been printed, so it returns
            // without a second one.
            buffer_failed = true;
            failed = "its buffer could not be made";
            return false;
        }
        void* data = nullptr;
        UINT32 size = 0;
        // The file's bytes as they are (a short read leaves silence).
        if (audio_output_buffer_lock(buffer, &data, &size) == audio_result::ok) {
            // The smaller of the two sizes, so the copy neither runs past the locked memory nor
            // reads past the samples.
            std::memcpy(data, decoded.samples, std::min<size_t>(size, decoded.sample_bytes));
            audio_output_buffer_unlock(buffer);
        }
        return true;
    };
    sound_decoded decoded;
    // False also when the callback refused. The buffer may already have been made by then, so it
    // is released here.
    if (!sound_file_decode(bytes, take, decoded, why)) {
        audio_output_buffer_release(buffer);
        buffer = nullptr;
        if (buffer_failed)
            return -1;
        // Only a file that ended the helper is noted; one that failed in another way is read again
        // at the next open.
        if (decoder_call_ended_helper())
            decoder_ended_note("sound", stamp, why);
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, why.c_str());
        return -1;
    }
    // The call itself worked; the outcome now says what became of the file, with its words in
    // decoded.text instead of why.
    switch (decoded.outcome) {
    case sound_outcome::decoded:
        break;
    case sound_outcome::no_library:
        // Said at each try; the print layer counts the repeats.
        ::print_error("No sound file library: %s", decoded.text.c_str());
        return -1;
    case sound_outcome::not_opened:
        ::print_debug("ds_load can't mmioOpen");
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, decoded.text.c_str());
        return -1;
    case sound_outcome::refused:
        ::print_error("%s() can't read %s: %s", "c_sound_player_ds::open", name, decoded.text.c_str());
        return -1;
    }
    bytes_per_second = static_cast<INT32>(frame_bytes * decoded.rate);
    bits_index = sound_bits_index(static_cast<INT32>(decoded.bits));
    channels = static_cast<INT32>(decoded.channels);
    rate_index = sound_rate_index(static_cast<INT32>(decoded.rate));
    file_rate = static_cast<INT32>(decoded.rate);
    // A new buffer plays at its file's rate: the next speed is applied to it.
    speed_set = false;
    // Starts from the levels the new buffer has. They are in steps of 1/10000: level 0 gives pan 0
    // and volume 1, level -5000 gives pan -0.5 and volume 0.5.
    INT32 level = 0;
    audio_output_buffer_get_pan(buffer, &level);
    pan = level * 0.0001f;
    audio_output_buffer_get_volume(buffer, &level);
    volume = level * 0.0001f + 1;
    // For example 1764000 bytes at 176400 bytes per second are 10 seconds.
    length = static_cast<FLOAT32>(buffer_bytes) / static_cast<FLOAT32>(bytes_per_second);
    opened = true;
    return 0;
}

// Only stored: the buffer gets it at the next play, so a sound already playing keeps its mode.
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
    // A status that can't be read counts as the error state, like having no buffer.
    if (audio_output_buffer_get_status(buffer, &status) != audio_result::ok)
        return 4;
    // Tested before the playing bit, because a looping buffer has both set and would otherwise
    // read as 1. State 2 is not reported here: a buffer halted by pause reads 0, as after stop.
    if (status & AUDIO_BUFFER_LOOPING)
        return 3;
    return (status & AUDIO_BUFFER_PLAYING) ? 1 : 0;
}

FLOAT32 c_sound_player_ds::get_position()
{
    // The rate is 0 until a file has been opened, and it is the divisor below.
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
    // In double, as a float can't hold large byte offsets exactly: 1.5 s at 176400 bytes per
    // second is byte 264600.
    const double at = static_cast<double>(bytes_per_second) * seconds;
    // Casting a value outside the range of UINT32 is undefined, so a negative, too large or NaN
    // position goes to the start.
    audio_output_buffer_set_position(buffer, at > 0 && at < 4294967295.0 ? static_cast<UINT32>(at) : 0);
}

void c_sound_player_ds::set_volume(FLOAT32 v)
{
    if (buffer == nullptr)
        return;
    // Maps 0..1 onto -10000..0: 1 gives 0, which is full level, and 0.5 gives -5000. The level
    // read back is turned into the same 0..1 scale.
    audio_output_buffer_set_volume(buffer, static_cast<INT32>(v * 10000 - 10000));
    INT32 level = 0;
    audio_output_buffer_get_volume(buffer, &level);
    volume = level * 0.0001f + 1;
}

void c_sound_player_ds::set_pan(FLOAT32 p)
{
    if (buffer == nullptr)
        return;
    // Maps 0..1 onto -10000..10000: 0 is full left, 0.5 gives 0, the centre, and 1 is full right.
    // The pan field is on the other scale, -1..1, so setting 0.75 gives level 5000 and pan 0.5.
    audio_output_buffer_set_pan(buffer, -10000 - static_cast<INT32>(p * -20000));
    INT32 level = 0;
    audio_output_buffer_get_pan(buffer, &level);
    pan = level * 0.0001f;
}

void c_sound_player_ds::set_speed(FLOAT32 factor)
{
    // An unchanged factor makes no device call. speed_set is false after each open, so the first
    // factor goes through even when it equals the one used for the previous file.
    if (buffer == nullptr || (speed_set && factor == speed))
        return;
    // The factor scales the file's own rate: 1 plays it as recorded.
    const double hz = static_cast<double>(factor) * file_rate;
    // Factor 0.5 on a 44100 Hz file gives 22050. A result outside the range of UINT32 is passed as
    // 0, which keeps the cast defined.
    audio_output_buffer_set_frequency(buffer, hz > 0 && hz < 4294967295.0 ? static_cast<UINT32>(hz) : 0);
    speed = factor;
    speed_set = true;
}
