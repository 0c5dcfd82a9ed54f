// Opening a 10 s 16-bit stereo WAV file: libsndfile's open, header read and
// sample read in this process (as the player did it) beside the file's
// bytes read here and decoded in a decoder helper (as the player does it
// now), each into a buffer of the samples' size. The buffer the player then
// makes on its device is the same for both and left out. A program, not a
// test: prints the median and the fastest of each; the first helper call
// (its start) is timed apart.
// Usage: wav_open_bench [runs]   (QVK_DECODER_PROGRAM names the helper;
// build/quorvel by default)
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/decoder_host.h"
#include "sound/sound_decode.h"
#include "sound/wav_writer.h"

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The old open: the library reads the file by name into the buffer.
size_t open_in_process(const std::string& path, std::vector<uint8_t>& buffer)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return 0;
    const size_t bytes = static_cast<size_t>(info.frames) * info.channels * 2;
    buffer.assign(bytes, 0);
    const sf_count_t got = sf_read_raw(file, buffer.data(), static_cast<sf_count_t>(bytes));
    sf_close(file);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// The new open: the bytes read once, decoded in the helper, copied in.
size_t open_through_helper(const std::string& path, std::vector<uint8_t>& buffer)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    uint8_t block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    size_t copied = 0;
    const sound_taker take = [&](const sound_decoded& d, std::string&) {
        buffer.assign(static_cast<size_t>(d.frames * sound_frame_bytes(d)), 0);
        std::memcpy(buffer.data(), d.samples, std::min(buffer.size(), d.sample_bytes));
        copied = d.sample_bytes;
        return true;
    };
    sound_decoded decoded;
    std::string error;
    if (!sound_file_decode(bytes, take, decoded, error)) {
        std::fprintf(stderr, "helper: %s\n", error.c_str());
        return 0;
    }
    return copied;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    setenv(DECODER_PROGRAM_VARIABLE, QVK_BINARY_DIR "/quorvel", 0);
    const std::string path = "/tmp/qvk_wav_open_bench_" + std::to_string(getpid()) + ".wav";
    if (!sound_test::write_wav(path, SF_FORMAT_PCM_16, 44100, 2, sound_test::sine_frames(44100, 2, 441000, 440, 0.5)))
        return 1;
    std::vector<uint8_t> buffer;
    double t = now_ms();
    const size_t first = open_through_helper(path, buffer);
    const double first_ms = now_ms() - t;
    std::vector<double> old_ms, new_ms;
    for (int i = 0; i < runs; i++) {
        t = now_ms();
        const size_t a = open_in_process(path, buffer);
        old_ms.push_back(now_ms() - t);
        t = now_ms();
        const size_t b = open_through_helper(path, buffer);
        new_ms.push_back(now_ms() - t);
        if (a != 441000u * 4 || b != a || first != a) {
            std::fprintf(stderr, "read %zu / %zu / %zu bytes\n", a, b, first);
            return 1;
        }
    }
    std::printf("10 s 16-bit stereo WAV (%u bytes of samples), %d runs\n", 441000u * 4, runs);
    std::printf("in process (before):    median %.2f ms, fastest %.2f ms\n", median(old_ms),
                *std::min_element(old_ms.begin(), old_ms.end()));
    std::printf("decoder helper (after): median %.2f ms, fastest %.2f ms; first call (helper start) %.2f ms\n",
                median(new_ms), *std::min_element(new_ms.begin(), new_ms.end()), first_ms);
    decoder_pool_end();
    std::remove(path.c_str());
    return 0;
}
