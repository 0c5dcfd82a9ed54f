// libFuzzer target: the whole-file reader's token readers walked over an
// exact copy of the input; the first byte picks the order of the calls.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "files/file_io.h"

// Copies the input after its first byte into a buffer with a zero at its end and lets one reader
// walk it, calling eight token readers in rotation from the first byte modulo 8. After each call
// the cursor must still lie in the buffer, the final zero included, or the run traps. When the
// eighth call of a round leaves the cursor in place, one byte is skipped by hand, so bytes that no
// reader takes don't stall the walk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    std::vector<char> bytes(data + 1, data + size);
    bytes.push_back(0);
    c_file_io reader;
    // The size leaves out the added zero, which stays readable just past the end.
    reader.set_data(bytes.data(), static_cast<INT64>(bytes.size() - 1));
    static char quoted[FILE_IO_TOKEN_QUOTED_SIZE];
    const uint8_t pick = data[0];
    for (int step = 0; step < 2048; step++) {
        const char* before = reader.cursor;
        INT32 n = 0;
        float f3[3];
        switch ((pick + step) % 8) {
        case 0: (void)reader.get_double(); break;
        case 1: (void)reader.get_uint(); break;
        case 2: (void)reader.get_int(); break;
        case 3: reader.read_int(n); break;
        case 4:
            if (char* w = reader.get_word())
                (void)std::strlen(w);
            break;
        case 5:
            if (reader.read_token_quoted(quoted) == 0)
                (void)std::strlen(quoted);
            break;
        case 6: reader.read_floats_csv(f3); break;
        default: reader.read_int_csv(n); break;
        }
        if (reader.cursor < bytes.data() || reader.cursor > bytes.data() + bytes.size() - 1)
            __builtin_trap();
        if (reader.cursor == before && step % 8 == 7) {
            if (reader.cursor >= reader.end || *reader.cursor == 0)
                break;
            reader.cursor++;
        }
    }
    reader.set_data(nullptr, 0);
    return 0;
}
