// libFuzzer target: the EXR reader as the program runs it, the decoder
// helper included (this executable started with the helper argument). It
// takes a path (the OpenEXR library opens the file, in the helper), so the
// input goes to a scratch file in the current folder, which the helper
// shares. A sanitizer's report from the helper is its own (stderr).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"
#include "image/img_picture_decode.h"
#include "platform/decoder_host.h"

namespace {

const decoder_handler_rec handlers[] = {
    {"exr", img_exr_decode_handler},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (*argc > 1 && std::strcmp((*argv)[1], DECODER_ARGUMENT) == 0) {
        decoder_handlers_set(handlers, std::size(handlers));
        std::_Exit(decoder_host_main());
    }
    setenv(DECODER_PROGRAM_VARIABLE, "/proc/self/exe", 1);
    return 0;
}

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
    img_read_failure_take();
    std::remove("fuzz.exr");
    return 0;
}
