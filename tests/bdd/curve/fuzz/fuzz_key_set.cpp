// libFuzzer target: a key set file ("control_key_data") through the key set's
// reader, as loading a show reads it (its first byte gives the key count the
// parameter file would, 1 .. 64, the rest is the file), then the set
// evaluated along its phases. Round trip: what was read is written, read
// back and written again, the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/print.h"
#include "bdd/curve/control_key.h"
#include "common/fuzz_scratch_file.h"
#include "object/obj_ui.h"

namespace {

std::string text_of(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, c_obj_ui::c_init(), true);
    (void)quiet;
    if (size < 1)
        return 0;
    // The reader takes "<base>.control_key_data" beside the parameter file.
    const std::string& data_path = fuzz_scratch::write("key_set", ".control_key_data", data + 1, size - 1);
    const std::string base = data_path.substr(0, data_path.size() - 17) + ".control_key";
    const INT32 count = 1 + data[0] % 64;
    c_control_key keys;
    keys.key_nb = count;
    const INT32 read = keys.load_do_after(base.c_str());
    if (keys.key_nb < 0 || keys.key_nb > count)
        std::abort();
    for (FLOAT32 x : {-1.f, 0.f, 0.25f, 0.5f, 1.f, 2.f, 1e30f}) {
        FLOAT32 u = 0, v = 0;
        keys.eval_2d(x, &u, &v);
        volatile FLOAT32 sink = keys.get_value(x, 2) + u + v;
        (void)sink;
    }
    // Only a set that was read whole (a file without its first line is not
    // read at all, and the set keeps what it had).
    if (read == 0 && keys.key_nb > 0 && keys.keys.size() == static_cast<size_t>(keys.key_nb)) {
        const std::string again = base + "_again";
        if (keys.save_do_after(again.c_str()) != 0)
            std::abort();
        const std::string first = text_of(c_control_key::key_file_name(again.c_str()));
        c_control_key back;
        back.key_nb = keys.key_nb;
        if (back.load_do_after(again.c_str()) != 0 || back.save_do_after(again.c_str()) != 0)
            std::abort();
        if (text_of(c_control_key::key_file_name(again.c_str())) != first)
            std::abort();
        std::remove(c_control_key::key_file_name(again.c_str()).c_str());
    }
    return 0;
}
