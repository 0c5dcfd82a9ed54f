#pragma once
// Capping a test process's address space (RLIMIT_AS) a little above what it
// takes now, so that a large allocation fails. For a child process of the
// test (a fork, a death test): the cap is not lifted again.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace qvk_test {

// This process's address space in bytes, from /proc/self/statm; 0 when it
// can't be read.
inline unsigned long long address_space_bytes()
{
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// The address space limited to what the process takes now plus `room`
// bytes; false when the size can't be read or the limit can't be set.
inline bool address_space_cap(unsigned long long room)
{
    const unsigned long long used = address_space_bytes();
    rlimit limit{};
    if (used == 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = static_cast<rlim_t>(used + room);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace qvk_test
