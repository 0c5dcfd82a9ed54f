// libFuzzer target: the raw MIDI record files, "sequencer.data" lines and
// the dated lines of an object's ".data" file, read from a memory stream.
// The first byte picks the reader (bit 0) and the room given to it (the
// rest: a small room, so that the refusal of extra lines runs too).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/print.h"
#include "net/midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    std::vector<char> bytes(data + 1, data + size);
    FILE* file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
    if (file == nullptr)
        return 0;
    const INT32 room = (data[0] >> 1) == 0 ? MIDI_RAW_BUFFER_NB : (data[0] >> 1);
    static std::vector<midi_raw_record> records(MIDI_RAW_BUFFER_NB);
    const INT32 read = (data[0] & 1) ? midi_read_dated_records(file, records.data(), room)
                                     : midi_read_records(file, records.data(), room);
    std::fclose(file);
    if (read < 0 || read > room)
        __builtin_trap();
    return 0;
}
