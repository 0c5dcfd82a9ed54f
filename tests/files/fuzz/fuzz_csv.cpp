// libFuzzer target: the CSV readers on any text: one line of floats and of
// integers, whole files of floats and integers and their dimensions (read
// from memory streams), the integer pairs (from a scratch file, as that
// reader takes a name) and the key count of a motion file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/print.h"
#include "files/file_csv.h"

namespace {

// A read-only stream over an exact copy of the input.
FILE* stream_of(std::vector<char>& bytes)
{
    return bytes.empty() ? fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    std::vector<char> bytes(data, data + size);
    std::string line(bytes.begin(), bytes.end());

    std::vector<float> floats(64);
    file_csv::read_line_of_float(line.c_str(), floats.data(), 64);
    file_csv::read_line_of_float(line.c_str(), nullptr, 8);
    std::vector<INT32> ints(file_csv::INT_CELLS * file_csv::INT_LINES);
    file_csv::read_int_line(line.c_str(), ints.data());

    if (FILE* f = stream_of(bytes)) {
        std::vector<float> table(16 * 16);
        file_csv::read_float(f, table.data(), 16, 16);
        fclose(f);
    }
    if (FILE* f = stream_of(bytes)) {
        INT32 columns = 0, rows = 0;
        file_csv::get_dims(f, columns, rows);
        fclose(f);
    }
    if (FILE* f = stream_of(bytes)) {
        file_csv::read_int(f, ints.data());
        fclose(f);
    }
    if (FILE* f = stream_of(bytes)) {
        INT32 one = 0, count = 0;
        hrc_read_nbkeys(f, one, count);
        fclose(f);
    }
    if (FILE* f = fopen("fuzz_pairs.csv", "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        std::vector<INT32> pairs(2 * file_csv::INT_PAIRS);
        file_csv::scan_int_pairs("fuzz_pairs.csv", pairs.data());
    }
    return 0;
}
