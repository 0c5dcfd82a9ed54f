// libFuzzer target: a picture handed to the image library through the
// checks in front of it, as the program reads a PNG, JPEG, TIFF, BMP, GIF
// or TGA file: the first byte picks the file's name (one of those
// extensions, or one that says nothing), the rest is the file, written to a
// scratch file (the read takes a path). Whatever the checks pass, the
// library reads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/img_libs.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"
#include "image/img_picture_check.h"
#include "platform/freeimage_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_img_master();
    if (size < 1 || !img_freeimage_usable())
        return 0;
    // One scratch file a name, in the temporary folder, removed at exit.
    static const char* const names[] = {".png", ".jpg", ".bmp", ".tif", ".gif", ".dat"};
    constexpr size_t count = sizeof(names) / sizeof(names[0]);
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
    // A file of a format the program checks no header of (an icon, a PNM
    // picture, ...) goes to the library's own reader as it is: the target
    // leaves those to the library and reads the files the checks stand in
    // front of (PNG, JPEG, TIFF, BMP, GIF, TGA, and bytes that name none).
    const UINT8* bytes = data + 1;
    const size_t length = size - 1;
    if (picture_check::of_content(bytes, length) == picture_check::kind::none) {
        const freeimage_call_table& fi = freeimage();
        FIMEMORY* memory = fi.FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(length));
        if (memory == nullptr)
            return 0;
        const FREE_IMAGE_FORMAT seen = fi.FreeImage_GetFileTypeFromMemory(memory, 0);
        fi.FreeImage_CloseMemory(memory);
        if (seen != FIF_UNKNOWN && seen != FIF_TARGA)
            return 0;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 1)
            std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    c_img_2d image;
    if (image.read_freeimage(path.c_str()) == 0 && image.data) {
        // Every byte of the image is written.
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    return 0;
}
