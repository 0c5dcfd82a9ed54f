// The system's processes as /proc shows them, their termination, the right to
// end other users' processes and the scheduling class of this process.
// Any thread; no shared state.
#include "platform/process_list.h"

#include <dirent.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A decimal id of /proc, or 0 for any other name.
UINT32 id_of(const char* name)
{
    if (!name || !*name)
        return 0;
    UINT64 v = 0;
    for (const char* p = name; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        v = v * 10 + (UINT64)(*p - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return (UINT32)v;
}

std::string base_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_ids(const char* folder, std::vector<UINT32>& ids)
{
    ids.clear();
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        const UINT32 id = id_of(entry->d_name);
        if (id != 0)
            ids.push_back(id);
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return true;
}

}  // namespace

bool process_list_ids(std::vector<UINT32>& ids)
{
    return read_ids("/proc", ids);
}

bool process_exe_path(UINT32 pid, std::string& path)
{
    path.clear();
    if (pid == 0)
        return false;
    char link_name[64];
    std::snprintf(link_name, sizeof link_name, "/proc/%u/exe", pid);
    char target[4096];
    const ssize_t n = readlink(link_name, target, sizeof target - 1);
    if (n <= 0)
        return false;
    path.assign(target, (size_t)n);
    // A replaced or removed executable keeps its old name.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return !path.empty();
}

bool process_base_name(UINT32 pid, std::string& name)
{
    name.clear();
    if (pid == 0)
        return false;
    std::string link;
    if (process_exe_path(pid, link)) {
        name = base_of(link);
        return !name.empty();
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char line[4096];
    const size_t got = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[got] = 0;
    if (got == 0 || line[0] == 0)
        return false;  // kernel threads and ended processes have none
    name = base_of(line);  // the first word ends at its NUL
    return !name.empty();
}

INT32 process_terminate(UINT32 pid)
{
    if (pid == 0 || pid > (UINT32)INT_MAX)
        return PROCESS_BAD_ID;
    if (kill((pid_t)pid, SIGKILL) == 0)
        return PROCESS_TERMINATED;
    if (errno == EPERM)
        return PROCESS_ACCESS_DENIED;
    return PROCESS_NOT_FOUND;
}

INT32 process_kill_privilege_raise()
{
    __user_cap_header_struct header = {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;  // the calling thread
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return PROCESS_PRIVILEGE_REFUSED;
    const UINT32 bit = 1u << CAP_KILL;  // CAP_KILL lies in the first word
    if ((data[0].permitted & bit) == 0)
        return PROCESS_PRIVILEGE_MISSING;
    data[0].effective |= bit;
    if (syscall(SYS_capset, &header, data) != 0)
        return PROCESS_PRIVILEGE_REFUSED;
    return PROCESS_PRIVILEGE_RAISED;
}

bool process_realtime_set()
{
    std::vector<UINT32> tasks;
    if (!read_ids("/proc/self/task", tasks) || tasks.empty())
        return false;
    sched_param param = {};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    for (UINT32 tid : tasks)
        if (sched_setscheduler((pid_t)tid, SCHED_RR, &param) != 0 && errno != ESRCH)
            return false;
    return true;
}

const char* process_last_error_text()
{
    return std::strerror(errno);
}
