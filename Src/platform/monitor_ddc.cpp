// ddcutil's library bound at run time ("libddcutil.so.4" from the system's
// library path) behind the replaceable table of monitor_ddc.h. The library
// finds its monitors once, on the first listing; its references stay valid
// while it is loaded. View thread.
#include "platform/monitor_ddc.h"

#include <algorithm>
#include <cstring>

#include "platform/library.h"
#include "platform/monitor_ddc_layout.h"

namespace monitor_ddc {

namespace {

// The library's calls, in the forms it exports them.
struct ddc_call_table {
    int (*ddca_get_display_info_list2)(bool include_invalid, library_display_list** list) = nullptr;
    void (*ddca_free_display_info_list)(library_display_list* list) = nullptr;
    int (*ddca_open_display2)(void* ref, bool wait, void** handle) = nullptr;
    int (*ddca_close_display)(void* handle) = nullptr;
    int (*ddca_set_non_table_vcp_value)(void* handle, UINT8 feature, UINT8 high, UINT8 low) = nullptr;
    char* (*ddca_rc_name)(int status) = nullptr;
    char* (*ddca_rc_desc)(int status) = nullptr;
};
ddc_call_table calls;

bool bound()
{
    static library_binding binding;
    const C_PCHAR files[] = {"libddcutil.so.4"};
#define DDC_ROW(name) library_call{#name, static_cast<void*>(&calls.name)}
    const library_call rows[] = {
        DDC_ROW(ddca_get_display_info_list2), DDC_ROW(ddca_free_display_info_list), DDC_ROW(ddca_open_display2),
        DDC_ROW(ddca_close_display),          DDC_ROW(ddca_set_non_table_vcp_value), DDC_ROW(ddca_rc_name),
        DDC_ROW(ddca_rc_desc),
    };
#undef DDC_ROW
    return binding.bind(files, 1, rows, sizeof rows / sizeof rows[0], nullptr);
}

INT32 system_list(std::vector<display_entry>& out)
{
    out.clear();
    if (!bound())
        return STATUS_NO_LIBRARY;
    library_display_list* list = nullptr;
    const int status = calls.ddca_get_display_info_list2(false, &list);
    if (status != 0)
        return status;
    if (list == nullptr)
        return 0;
    INT32 result = 0;
    for (int i = 0; i < list->count; i++) {
        const library_display* d = list->at(i);
        // Each record starts with its marker: a list that does not is read
        // no further.
        if (std::memcmp(d->marker, LIBRARY_DISPLAY_MARKER, sizeof LIBRARY_DISPLAY_MARKER) != 0) {
            out.clear();
            result = STATUS_BAD_LIST;
            break;
        }
        display_entry e;
        e.edid.assign(d->edid, d->edid + EDID_BASE_SIZE);
        e.ref = d->ref;
        out.push_back(std::move(e));
    }
    calls.ddca_free_display_info_list(list);
    return result;
}

INT32 system_open(void* ref, void** handle)
{
    *handle = nullptr;
    if (!bound())
        return STATUS_NO_LIBRARY;
    return calls.ddca_open_display2(ref, false, handle);
}

INT32 system_close(void* handle)
{
    if (handle == nullptr)
        return 0;
    if (!bound())
        return STATUS_NO_LIBRARY;
    return calls.ddca_close_display(handle);
}

INT32 system_set_vcp(void* handle, UINT8 feature, UINT16 value)
{
    if (!bound())
        return STATUS_NO_LIBRARY;
    return calls.ddca_set_non_table_vcp_value(handle, feature, static_cast<UINT8>(value >> 8),
                                              static_cast<UINT8>(value & 0xFF));
}

// The library stops the process when asked about a number outside its own
// ranges (errno values, and its own codes from -3000 to -3999): only those
// are asked.
bool library_status(INT32 status)
{
    return (status < 0 && status > -2000) || (status <= -3000 && status >= -3999);
}

std::string system_status_text(INT32 status)
{
    if (status == 0)
        return "";
    if (status == STATUS_NO_LIBRARY)
        return "the DDC/CI library libddcutil.so.4 is not available";
    if (status == STATUS_BAD_LIST)
        return "the DDC/CI library's display list is not laid out as expected";
    if (bound() && library_status(status)) {
        const char* desc = calls.ddca_rc_desc(status);
        const char* name = calls.ddca_rc_name(status);
        if (desc != nullptr && name != nullptr)
            return std::string(desc) + " (" + name + ")";
        if (desc != nullptr)
            return desc;
    }
    return "status " + std::to_string(status);
}

}  // namespace

ops api = system_api();

const ops& system_api()
{
    static const ops table = {system_list, system_open, system_close, system_set_vcp, system_status_text};
    return table;
}

std::vector<INT32> match_by_edid(const std::vector<std::vector<UINT8>>& screens,
                                 const std::vector<display_entry>& displays)
{
    std::vector<INT32> out(screens.size(), -1);
    std::vector<bool> taken(displays.size(), false);
    static const UINT8 header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (size_t s = 0; s < screens.size(); s++) {
        const std::vector<UINT8>& edid = screens[s];
        // A block without the EDID header (an empty or zeroed one) names no
        // monitor.
        if (edid.size() < static_cast<size_t>(EDID_BASE_SIZE) || !std::equal(header, header + 8, edid.begin()))
            continue;
        for (size_t d = 0; d < displays.size(); d++) {
            const std::vector<UINT8>& other = displays[d].edid;
            if (taken[d] || other.size() < static_cast<size_t>(EDID_BASE_SIZE) ||
                !std::equal(edid.begin(), edid.begin() + EDID_BASE_SIZE, other.begin()))
                continue;
            taken[d] = true;
            out[s] = static_cast<INT32>(d);
            break;
        }
    }
    return out;
}

}  // namespace monitor_ddc
