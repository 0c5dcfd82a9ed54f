// libFuzzer target: the MIDI files. The first byte picks the reader: the
// bank file from a memory stream (0, and 1 with its takes), a take file of
// bank 5 and the input patch table (2 and 3: those readers take names, so
// the rest of the input goes to a scratch file in the current folder).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/print.h"
#include "net/midi_files.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net_settings.h"

namespace {

bool write_scratch(const char* name, const std::vector<char>& bytes)
{
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, midi_send_to_net = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    std::vector<char> bytes(data + 1, data + size);
    midi_store_reset();
    midi_take_folder_set("");
    switch (data[0] % 4) {
    case 0:
    case 1: {
        FILE* f = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
        if (f) {
            midi_control_file_read(f, data[0] % 4 == 1);
            std::fclose(f);
        }
        break;
    }
    case 2:
        if (write_scratch("record_data.005.csv", bytes)) {
            midi_takes_load(&midi_banks[5], 5);
            std::remove("record_data.005.csv");
        }
        break;
    default:
        if (write_scratch("fuzz.midi_control_patch.csv", bytes))
            midi_control_patch_read(midi_patcher_in, "fuzz");
        break;
    }
    midi_store_reset();
    return 0;
}
