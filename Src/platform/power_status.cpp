// The power status from the kernel's power-supply folder (power_status.h).
// Any thread; reads files only.
#include "platform/power_status.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The first line of root/name/file without its line end; "" when absent.
std::string read_line(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return "";
    // The buffer holds 255 characters and the closing zero, so a longer line is cut.
    char text[256] = {};
    const bool got = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!got)
        return "";
    std::string line = text;
    // The callers compare whole words such as "Battery", and read_number refuses any text left
    // after the digits, so the line end has to go.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A number of the file, or -1 when absent or not a number.
long long read_number(const std::string& path)
{
    const std::string line = read_line(path);
    if (line.empty())
        return -1;
    char* end = nullptr;
    const long long v = std::strtoll(line.c_str(), &end, 10);
    // The whole line must be a number: "85" gives 85, "85%" gives -1.
    return (end && *end == 0) ? v : -1;
}

}  // namespace

bool system_power_status_read(system_power_status* out, C_PCHAR root)
{
    if (out == nullptr)
        return false;
    *out = system_power_status{};
    const std::string base = root ? root : "/sys/class/power_supply";
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr)
        return false;
    bool mains_seen = false, mains_online = false, battery_seen = false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string supply = base + "/" + e->d_name + "/";
        const std::string type = read_line(supply + "type");
        if (type == "Mains" || type == "USB") {
            mains_seen = true;
            if (read_number(supply + "online") == 1)
                mains_online = true;
        } else if (type == "Battery" && !battery_seen) {
            // An empty battery bay is passed over before battery_seen is set, so a later battery
            // can still be the one reported. A missing "present" file reads as -1 and counts as
            // present.
            if (read_number(supply + "present") == 0)
                continue;
            battery_seen = true;
            const long long capacity = read_number(supply + "capacity");
            if (capacity >= 0 && capacity <= 100)
                out->battery_percent = static_cast<UINT8>(capacity);
            const std::string status = read_line(supply + "status");
            out->battery_flag = status == "Charging" ? 8 : 0;
            // Energy (µWh) over power (µW), or charge (µAh) over current (µA).
            long long now = read_number(supply + "energy_now");
            long long full = read_number(supply + "energy_full");
            long long rate = read_number(supply + "power_now");
            // Amount and rate must share one kind of unit, so all three are read again when either
            // is missing.
            if (now < 0 || rate < 0) {
                now = read_number(supply + "charge_now");
                full = read_number(supply + "charge_full");
                rate = read_number(supply + "current_now");
            }
            // The test of rate also guards the division. The factor turns hours into seconds:
            // 30000000 µWh at 15000000 µW gives 7200. Multiplying first keeps the part of an hour
            // that whole-number division would drop.
            if (status == "Discharging" && rate > 0) {
                if (now >= 0)
                    out->life_time = static_cast<INT32>(now * 3600 / rate);
                if (full > 0)
                    out->full_life_time = static_cast<INT32>(full * 3600 / rate);
            }
        }
    }
    closedir(dir);
    // Without a mains or USB supply ac_line stays at 255, even when a battery was found.
    if (mains_seen)
        out->ac_line = mains_online ? 1 : 0;
    if (!battery_seen)
        out->battery_flag = 128;
    return true;
}
