// libFuzzer target: the EXR reader. It takes a path (the OpenEXR library
// opens the file), so the input goes to a scratch file in the current folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_img_master();
    FILE* f = std::fopen("fuzz.exr", "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    c_img_2d image;
    if (image.read_exr("fuzz.exr") == 0 && image.data) {
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    std::remove("fuzz.exr");
    return 0;
}
