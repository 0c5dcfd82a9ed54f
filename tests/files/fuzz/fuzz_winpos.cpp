// libFuzzer target: the window-placement record read from its file (the
// reader takes the fixed name, so the input goes to that file in the
// scratch folder first) and judged against two monitors.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "files/file.h"
#include "platform/monitors.h"
#include "platform/system_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    FILE* f = fopen(WIN_POS_FILE_NAME, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    window_placement_t record;
    std::memset(&record, 0, sizeof record);
    if (c_file::load_win_pos(&record) != QVK_OK)
        return 0;
    monitor_list monitors;
    monitors.set({monitor_record_make(0, 0, 1920, 1080), monitor_record_make(1920, 0, 1280, 1024)});
    C_PCHAR refusal = window_placement_refusal(record, monitors);
    if (refusal)
        (void)std::strlen(refusal);
    return 0;
}
