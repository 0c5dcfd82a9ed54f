// libFuzzer target: an HRC motion file (one node) through the reader's two
// passes as the motion-capture loader makes them: the key count, then the
// keys into a store of that many records (a count past 65536 keys is not
// read, as the loader's store bound refuses it). The store is a copy of
// exactly that size, so a write past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "files/file_hrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("hrc", ".hrc", data, size);
    INT32 files = 1, keys = 0;
    hrc_read_info(path.c_str(), &files, &keys);
    if (keys <= 0 || keys > 65536)
        return 0;
    const INT32 stride = 4;
    std::vector<FLOAT32> store(static_cast<size_t>(keys) * stride, 0.f);
    hrc_read_points(path.c_str(), 1, keys, stride, store.data());
    return 0;
}
