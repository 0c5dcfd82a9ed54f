// libFuzzer target: the raw YUV frame reader on a memory stream of the input
// (a whole frame is 829440 bytes: shorter inputs take the short-file path,
// the first bytes of a frame its first rows).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_img_master();
    std::vector<char> bytes(data, data + size);
    FILE* file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
    if (file == nullptr)
        return 0;
    c_img_2d image;
    if (image.read_yuv(file) == 0 && image.data) {
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    std::fclose(file);
    return 0;
}
