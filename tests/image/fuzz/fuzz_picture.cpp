// libFuzzer target: a picture read as the program reads it through the
// image library, the decoder helper included: the first byte picks the
// file's name (a PNG, JPEG, TIFF, BMP, GIF, TGA, ICO, PSD, PNM or WebP
// extension, or one that says nothing), the rest is the file, written to a
// scratch file and read by c_img_2d::read_freeimage, which sends its bytes
// to a helper (this executable started with the helper argument) and takes
// back the header and pixels it checks. What the library does to the helper
// (a crash, a time-out) is a refusal here; what the program takes is
// checked whole. A sanitizer's report from the helper is its own (stderr).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/img_libs.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"
#include "image/img_picture_decode.h"
#include "platform/decoder_host.h"

namespace {

const decoder_handler_rec handlers[] = {
    {"picture", img_picture_decode_handler},
    {"exr", img_exr_decode_handler},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Started as the helper: its loop instead of the fuzzer.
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
    if (size < 1 || !img_freeimage_usable())
        return 0;
    // One scratch file a name, in the temporary folder, removed at exit.
    static const char* const names[] = {".png", ".jpg", ".bmp", ".tif", ".gif", ".tga",
                                        ".ico", ".psd", ".pgm", ".webp", ".dat"};
    constexpr size_t count = std::size(names);
    static std::string paths[count];
    const size_t pick = data[0] % count;
    std::string& path = paths[pick];
    if (path.empty()) {
        path = "/tmp/qvk_fuzz_picture_" + std::to_string(getpid()) + names[pick];
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit([] {
                for (const std::string& p : paths)
                    if (!p.empty())
                        std::remove(p.c_str());
            });
        }
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 1)
            std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    c_img_2d image;
    if (image.read_freeimage(path.c_str(), pick == 5) == 0 && image.data) {
        // Every byte of the image is written.
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    img_read_failure_take();
    return 0;
}
