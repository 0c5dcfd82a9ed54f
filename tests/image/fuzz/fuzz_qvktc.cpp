// libFuzzer target: the compressed texture files (the program's own and DDS)
// read from a memory stream over an exact copy of the input; the first byte
// picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/img_master.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static c_img_master* master = [] {
        print_to_console = false;
        c_img_master* m = new c_img_master();
        c_img_master::instance = m;
        return m;
    }();
    (void)master;
    if (size < 2)
        return 0;
    std::vector<char> bytes(data + 1, data + size);
    FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    if (!f)
        return 0;
    c_img_2d image;
    if (data[0] & 1)
        image.read_dds(f, "fuzz.dds");
    else
        image.read_qvktc(f, "fuzz");
    std::fclose(f);
    return 0;
}
