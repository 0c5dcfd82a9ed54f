// libFuzzer target: the volume readers through the 3D image's file reader.
// It takes a name, so the input goes to a scratch file in the current
// folder; the first byte picks its extension (raw cube, "dds", "vtk",
// "pvm"), the rest is the file. Bit 2 of it reads PVM content from memory
// directly instead.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/mem.h"
#include "base/print.h"
#include "image/format_3d/ddsbase.h"
#include "image/format_3d/volume_file.h"
#include "image/img_3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool plugged = (print_to_console = false, volume_files_plug(), true);
    (void)plugged;
    if (size < 1)
        return 0;
    if (data[0] & 4) {
        UINT32 w = 0, h = 0, d = 0, components = 0;
        FLOAT32 sx = 0, sy = 0, sz = 0;
        UINT8* volume = readPVMmemory(data + 1, size - 1, &w, &h, &d, &components, &sx, &sy, &sz);
        if (volume) {
            const UINT64 n = static_cast<UINT64>(w) * h * d * components;
            if (n)
                (void)*static_cast<volatile UINT8*>(volume + n - 1);
            mem::free(volume, "fuzz_volume");
        }
        return 0;
    }
    static const char* const names[4] = {"fuzz.raw", "fuzz.dds", "fuzz.vtk", "fuzz.pvm"};
    const char* name = names[data[0] & 3];
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    {
        c_img_3d image;
        if (image.read_from_existing_file(o_str(name)) == 0 && image.data && image.data_size) {
            volatile UINT8 last = image.data[image.data_size - 1];
            (void)last;
        }
    }
    std::remove(name);
    return 0;
}
