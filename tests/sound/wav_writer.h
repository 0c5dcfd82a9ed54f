#pragma once
// Writes WAV files for the sound tests with libsndfile: a sine of the given
// frequency (or silence at 0 Hz) in any PCM or float subtype.
#include <sndfile.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace sound_test {

// Frames of a sine at `hz` of amplitude `level` (0..1) on every channel;
// the samples as 16-bit values, whatever the file's subtype.
inline std::vector<short> sine_frames(int rate, int channels, int frames, double hz, double level)
{
    std::vector<short> v(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            v[static_cast<size_t>(i) * channels + c] =
                static_cast<short>(std::lround(32767 * level * std::sin(2 * M_PI * hz * i / rate)));
    return v;
}

// False when libsndfile refuses the file. `container` SF_FORMAT_WAVEX writes
// the extensible header.
inline bool write_wav(const std::string& path, int subtype, int rate, int channels, const std::vector<short>& samples,
                      int container = SF_FORMAT_WAV)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = container | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr)
        return false;
    const sf_count_t n = sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(samples.size());
}

// The bytes of the data chunk of a 16-bit PCM file: the samples, little end
// first.
inline std::string pcm16_bytes(const std::vector<short>& samples)
{
    std::string out;
    out.reserve(samples.size() * 2);
    for (short s : samples) {
        out.push_back(static_cast<char>(s & 0xFF));
        out.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    return out;
}

// Float samples as a WAV file's data holds them (little-endian IEEE).
inline std::string float_bytes(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values)
        out.append(reinterpret_cast<const char*>(&f), 4);
    return out;
}

// A WAV file with the extensible header, byte by byte: a "fmt " chunk of 40
// bytes (tag 0xFFFE, the valid bits, the channel mask and the sub-format
// GUID, PCM when `pcm` else IEEE float) and the data chunk as given.
inline std::string extensible_wav(int channels, int rate, int bits, bool pcm, const std::string& data)
{
    std::string out;
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned block = static_cast<unsigned>(channels * bits / 8);
    out += "RIFF";
    u32(static_cast<unsigned>(4 + 8 + 40 + 8 + data.size()));
    out += "WAVE";
    out += "fmt ";
    u32(40);
    u16(0xFFFE);
    u16(static_cast<unsigned>(channels));
    u32(static_cast<unsigned>(rate));
    u32(static_cast<unsigned>(rate) * block);
    u16(block);
    u16(static_cast<unsigned>(bits));
    u16(22);
    u16(static_cast<unsigned>(bits));
    u32(channels == 2 ? 3u : 4u);
    const unsigned char guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    u16(pcm ? 1 : 3);
    out.append(reinterpret_cast<const char*>(guid_tail), sizeof guid_tail);
    out += "data";
    u32(static_cast<unsigned>(data.size()));
    out += data;
    return out;
}

}  // namespace sound_test
