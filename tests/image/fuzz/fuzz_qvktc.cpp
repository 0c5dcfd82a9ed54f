// libFuzzer target: the compressed texture files (the program's own and DDS)
// read from a scratch file holding the input after its first byte, which
// picks the reader.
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
    if (size < 2)
        return 0;
    // A file on disk, as the readers measure what is left of it.
    FILE* f = std::fopen("fuzz.qvktc", "w+b");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::rewind(f);
    c_img_2d image;
    if (data[0] & 1)
        image.read_dds(f, "fuzz.dds");
    else
        image.read_qvktc(f, "fuzz");
    std::fclose(f);
    return 0;
}
