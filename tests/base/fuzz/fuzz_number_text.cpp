// libFuzzer target: numbers in text and the stream word and line readers of
// the base folder, on an exact copy of the input (zero-terminated for the
// text conversions, a memory stream for the readers).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/line_reader.h"
#include "base/number_text.h"
#include "base/print.h"
#include "base/strnum.h"

namespace {

// fmemopen() may refuse a size of 0, so empty input reads from /dev/null. Otherwise the stream
// uses the vector's own memory, which must outlive it.
FILE* stream_of(std::vector<char>& bytes)
{
    return bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression turns console printing off once, on the first call.
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const char* last = text.data() + text.size() - 1;
    // Starts a conversion at every offset of the input. For empty input last equals the start and
    // the loop does not run.
    for (const char* p = text.data(); p < last; p++) {
        char* end = nullptr;
        const int32_t i = text_to_int32(p, &end);
        // The end pointer must lie between p and the final zero, both included.
        if (end < p || end > last)
            __builtin_trap();
        const uint32_t u = text_to_uint32(p, &end);
        if (end < p || end > last)
            __builtin_trap();
        char digits[16];
        if (i >= 0) {
            strnum::make(digits, 8, i);
            strnum::sprint(digits, i);
            (void)strnum::digit_count(i);
        }
        // The remainder keeps the value within 0 to 999.
        strnum::make_with_blank(digits, static_cast<INT32>(u % 1000));
    }

    std::vector<char> bytes(data, data + size);
    char line[64];
    // Each reader gets a new stream and so starts at the first byte.
    if (FILE* f = stream_of(bytes)) {
        while (read_line_non_blank(f, line, sizeof line) == 1) {
        }
        std::fclose(f);
    }
    if (FILE* f = stream_of(bytes)) {
        // The limit ends the loop even if the reader keeps returning non-negative states.
        for (int n = 0; n < 100000 && read_line_state(f, line, sizeof line) >= 0; n++) {
        }
        std::fclose(f);
    }
    // file_read_word() is given no size, so the buffer must have this length.
    char word[FILE_WORD_SIZE];
    if (FILE* f = stream_of(bytes)) {
        while (file_read_word(f, word) == 1) {
        }
        std::fclose(f);
    }
    if (FILE* f = stream_of(bytes)) {
        file_find_word(f, "nbkeys");
        std::fclose(f);
    }
    return 0;
}
