// libFuzzer target: the in-place tokenizers (plain and with quoted strings)
// walked over any text with every reading call, the token each gives
// checked to lie inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "files/asc_parser.h"

namespace {

void walk(c_asc_parser& parser, const std::vector<char>& text, uint8_t pick)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    for (int step = 0; step < 4096; step++) {
        char* before = parser.get_cur();
        double d = 0;
        INT32 i = 0;
        bool quoted = false;
        char* token = nullptr;
        switch ((pick + step) % 4) {
        case 0: token = parser.get_word(); break;
        case 1: parser.get_double(d); break;
        case 2: parser.get_int(i); break;
        default: token = parser.get_arg(quoted); break;
        }
        if (token) {
            if (token < first || token >= last)
                __builtin_trap();
            (void)std::strlen(token);
        }
        char* after = parser.get_cur();
        if (after < first || after >= last)
            __builtin_trap();
        if (after == before) {
            // At the end of a line: step over it, or stop at the end.
            if (*after == 0)
                return;
            parser.set_text(after + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    std::vector<char> copy = text;
    c_asc_parser plain(text.data());
    walk(plain, text, data[0]);
    c_asc_parser_cstring quoted(copy.data());
    walk(quoted, copy, data[0]);
    return 0;
}
