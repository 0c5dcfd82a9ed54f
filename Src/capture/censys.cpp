// The Censys 3D binding and capture (censys.h). View thread.
#include "capture/censys.h"

#include "base/print.h"

c_dll_censys dll_censys;
censys_state g_censys;

const C_PCHAR c_dll_censys::entry_names[ENTRY_NB] = {
#define CENSYS_ENTRY(name) #name,
#include "capture/censys_entries.h"
#undef CENSYS_ENTRY
};

bool c_dll_censys::resolve(bool load)
{
    return resolve_entries(load, "censys", entry_names, entries, ENTRY_NB);
}

INT32 c_capture_censys::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    if (!g_censys.bound && g_censys.absent != dll_censys.name) {
        g_censys.bound = dll_censys.load();
        if (!g_censys.bound)
            g_censys.absent = dll_censys.name;
    }
    if (!g_censys.bound)
        return 0;
    g_censys.device_nb = 1;
    return 1;
}

c_capture_censys::~c_capture_censys()
{
    if (dot_output.file)
        std::fclose(dot_output.file);
    dot_output.file = nullptr;
}
