// The vendor-library binder over a real system library: entries found in
// order, missing required and optional entries, and a library whose
// binding fails closed again at once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/dll_linker.h"
#include "base/vendor_library.h"
#include "print_probe.h"

namespace {

// Binds the system's math library through c_dll_vendor with a list of three names, the middle one
// of which does not exist, and checks the flags, the entry slots, the printed lines and the global
// list of loaders. Each row builds its own binder, loads it and releases it, with a print_probe
// alive over the load. Whether the missing name is required decides if the library stays open.
constexpr const char* LIBM = "libm.so.6";
const C_PCHAR names[] = {"cos", "qvk_no_such_entry", "sin"};

class VendorLibrary : public ::testing::Test {
protected:
    void TearDown() override
    {
        dll_free_on_unload = true;
        // The list holds addresses of binders that are local to the tests, so none may stay in it.
        dll_loaders.clear();
    }
};

}  // namespace

TEST_F(VendorLibrary, RequiredAndOptionalEntries)
{
    struct row {
        const char* what;
        const bool* required;
        bool loads;
        int missing_lines;
    };
    // The flags run parallel to the names: index 1 is the missing entry, optional here and the
    // only required one in the next array.
    static const bool middle_optional[] = {true, false, true};
    static const bool all_but_sin_optional[] = {false, true, false};
    // A null flag array makes each entry required.
    const row rows[] = {
        {"every entry required", nullptr, false, 1},
        {"the missing entry optional", middle_optional, true, 0},
        {"the missing entry required", all_but_sin_optional, false, 1},
    };
    for (const row& r : rows) {
        c_dll_vendor lib("libm", LIBM, names, 3, r.required);
        print_probe probe;
        lib.load_for_devices();
        EXPECT_EQ(lib.loaded_flag, r.loads) << r.what;
        EXPECT_EQ(lib.bind_failed, !r.loads) << r.what;
        EXPECT_EQ(probe.count("Could not find method qvk_no_such_entry"), r.missing_lines) << r.what;
        EXPECT_TRUE(probe.has("DLL libm Found 2 link(s) of 3")) << r.what;
        EXPECT_EQ(lib.is_loaded(), r.loads) << r.what << ": a failed binding closes the library";
        // A binder is registered once if its library stays open, and not at all after a failed
        // binding.
        EXPECT_EQ(std::count(dll_loaders.begin(), dll_loaders.end(), &lib), r.loads ? 1 : 0) << r.what;
        if (r.loads) {
            EXPECT_NE(lib.entry(0), nullptr);
            EXPECT_EQ(lib.entry(1), nullptr);
            EXPECT_NE(lib.entry(2), nullptr);
        } else {
            // The entries that were found, 0 and 2, are cleared too, since their addresses end
            // with the closed library.
            for (INT32 i = 0; i < 3; i++)
                EXPECT_EQ(lib.entry(i), nullptr) << r.what << " entry " << i;
        }
        lib.release_for_devices();
        EXPECT_FALSE(lib.is_loaded()) << r.what;
        EXPECT_EQ(lib.entry(0), nullptr) << r.what;
        dll_loaders.clear();
    }
}

// A quiet binding says none of its loader's lines, found, missing or
// absent; another binding of the same library still says all of them.
TEST_F(VendorLibrary, AQuietBindingSaysNothing)
{
    const struct {
        const char* what;
        const char* file;
        bool quiet;
        std::vector<std::string> lines;
    } rows[] = {
        {"loud, found", LIBM, false,
         {"Trying to load library libm.so.6", "Library libm.so.6 loaded", "Could not find method qvk_no_such_entry",
          "DLL libm Found 2 link(s) of 3"}},
        {"loud, absent", "libqvk_no_such_library.so", false,
         {"Trying to load library libqvk_no_such_library.so", "LoadLibrary error"}},
        {"quiet, found", LIBM, true, {}},
        {"quiet, absent", "libqvk_no_such_library.so", true, {}},
    };
    for (const auto& r : rows) {
        c_dll_vendor lib("libm", r.file, names, 3);
        // Must be set before the load, which prints most of the lines.
        lib.quiet = r.quiet;
        print_probe probe;
        lib.load_for_devices();
        // Still under the probe, so a quiet binder has to be silent on release as well, even when
        // nothing was loaded.
        lib.release_for_devices();
        for (const std::string& line : r.lines)
            EXPECT_TRUE(probe.has(line)) << r.what << ": " << line;
        if (r.quiet) {
            // The message is built only when the check fails, so front() is not called on an empty
            // list after a success.
            EXPECT_TRUE(probe.quiet()) << r.what << ": " << probe.lines().front();
        }
        dll_loaders.clear();
    }
}
