// The idle pools that libraries start as they load: OpenBLAS's pthread build
// (loaded here by its path, whatever the machine's alternatives choose)
// starts one, and system_library_pools_end ends it; the reference BLAS has
// none to end.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/library.h"

namespace {

#if defined(__x86_64__)
const std::string lib_dir = "/usr/lib/x86_64-linux-gnu";
#elif defined(__aarch64__)
const std::string lib_dir = "/usr/lib/aarch64-linux-gnu";
#else
#error "the folder of the system's libraries for this machine"
#endif

int thread_count()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        n++;
    }
    return n;
}

// In a child of its own: the library stays loaded for good. Exit codes:
// 0 as expected, 2 the library did not load, 3 no pool came with it, 4 the
// pool did not end, 5 the end was not told.
void load_and_end(const std::string& library, bool has_pool)
{
    const int before = thread_count();
    if (dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr)
        std::_Exit(2);
    const int loaded = thread_count();
    // One thread per core but one: none on a machine of one core.
    if (has_pool && loaded == before && std::thread::hardware_concurrency() > 1)
        std::_Exit(3);
    if (system_library_pools_end() != has_pool)
        std::_Exit(5);
    std::_Exit(thread_count() == before ? 0 : 4);
}

}  // namespace

TEST(LibraryPools, OpenBlasPoolEndsAndTheReferenceBlasHasNone)
{
    const struct {
        std::string library;
        bool has_pool;
    } cases[] = {
        {lib_dir + "/openblas-pthread/libopenblas.so.0", true},
        {lib_dir + "/blas/libblas.so.3", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(std::filesystem::exists(c.library)) << c.library << ": scripts/deps.sh installs it";
        EXPECT_EXIT(load_and_end(c.library, c.has_pool), ::testing::ExitedWithCode(0), "") << c.library;
    }
}
