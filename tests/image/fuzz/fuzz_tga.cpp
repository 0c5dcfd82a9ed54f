// libFuzzer target: the TGA reader on an exact copy of the input, read from
// memory; the first byte picks the master's switches (keep blue-green-red,
// add alpha).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/print.h"
#include "files/file_io.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "image/img_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static c_img_master* master = [] {
        print_to_console = false;
        c_img_master* m = new c_img_master();
        c_img_master::instance = m;
        return m;
    }();
    if (size < 1)
        return 0;
    master->read_bgr_keep = data[0] & 1;
    master->read_rgb_add_alpha = (data[0] & 2) != 0;
    std::vector<char> bytes(data + 1, data + size);
    c_file_io file;
    file.set_data(bytes.data(), static_cast<INT64>(bytes.size()));
    c_img_2d image;
    tga::read(&image, file);
    if (image.data) {
        // Every byte of the image is written.
        volatile UINT8 last = image.data[static_cast<size_t>(image.stride) * image.height - 1];
        (void)last;
    }
    return 0;
}
