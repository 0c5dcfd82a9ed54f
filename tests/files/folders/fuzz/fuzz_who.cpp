// libFuzzer target: the who file read into its lines (the reader takes a
// name, so the input goes to a scratch file first), then the three lines
// used as the start does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/o_str.h"
#include "base/print.h"
#include "files/folders/user_folders.h"
#include "platform/box.h"

namespace {

int answer_default(const char*, const char*, int default_answer)
{
    return default_answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (print_to_console = false, system_box_set_script_hook(answer_default), true);
    (void)ready;
    FILE* f = fopen(WHO_FILE_NAME, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    std::vector<o_str> lines;
    if (file_read_lines(o_str(WHO_FILE_NAME), lines) == 0) {
        for (const o_str& line : lines)
            if (line.c_str())
                (void)std::strlen(line.c_str());
        if (lines.size() >= 3) {
            o_str app("../");
            app.add_str(lines[2]);
            (void)app.len;
        }
    }
    return 0;
}
