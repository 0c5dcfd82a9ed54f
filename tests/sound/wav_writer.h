#pragma once
// Writes WAV files for the sound tests with libsndfile: a sine of the given
// frequency (or silence at 0 Hz) in any PCM or float subtype.
#include <sndfile.h>

#include <cmath>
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

// False when libsndfile refuses the file.
inline bool write_wav(const std::string& path, int subtype, int rate, int channels, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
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

}  // namespace sound_test
