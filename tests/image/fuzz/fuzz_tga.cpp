// libFuzzer target: the TGA reader and its layout check on an exact copy of
// the input, read from memory; the first byte picks the master's switches
// (keep blue-green-red, add alpha). A file the check passes is then read
// by the picture library behind it as a TGA file, as the program reads a
// TGA file through the library (from a scratch file: the library takes a
// path).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "files/file_io.h"
#include "image/img_2d.h"
#include "image/img_libs.h"
#include "image/fuzz/fuzz_img_master.h"
#include "image/img_master.h"
#include "image/img_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    c_img_master* master = fuzz_img_master();
    if (size < 1)
        return 0;
    master->read_bgr_keep = data[0] & 1;
    master->read_rgb_add_alpha = (data[0] & 2) != 0;
    std::vector<char> bytes(data + 1, data + size);
    c_file_io file;
    file.set_data(bytes.data(), static_cast<INT64>(bytes.size()));
    // The layout check that runs before an image library reads a file
    // never passes a file whose bytes the reader finds ending early.
    c_img_2d checked;
    const INT32 layout = tga::check(&checked, file);
    c_img_2d image;
    const INT32 code = tga::read(&image, file);
    if (layout == 0 && (code == 1025 || code == 1030))
        __builtin_trap();
    if (image.data) {
        // Every byte of the image is written.
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    if (layout == 0 && img_freeimage_usable()) {
        const std::string& path = fuzz_scratch::write("tga", ".tga", data + 1, size - 1);
        c_img_2d library;
        if (library.read_freeimage(path.c_str(), true) == 0 && library.data) {
            volatile UINT8 last = library.data[static_cast<size_t>(library.stride) * library.height - 1];
            (void)last;
        }
    }
    return 0;
}
