// Run-time binding of libraries: loaders, users, the list and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/dll_linker.h"
#include "base/print.h"
#include "print_probe.h"

namespace {

// The messages the tests look for spell this name out as libm.so.6, so a change here has to be
// made in those strings too.
constexpr const char* LIBM = "libm.so.6";
constexpr const char* MISSING_LIBRARY = "libqvk_not_installed_anywhere.so.3";

// The call goes through a cast of the void pointer from get_proc(), which checks nothing, so this
// type has to match the library's cos exactly.
typedef double (*cos_fn)(double);

// A loader that binds one entry point of its library.
class c_dll_test : public c_dll_loader {
public:
    // In the initializer, entry is the parameter, which hides the member of the same name; the
    // member itself starts as null.
    c_dll_test(C_PCHAR file, C_PCHAR entry) : c_dll_loader(file), entry_name(entry) {}
    // Called with true to bind and with false to forget. Both kinds raise resolve_calls, so a
    // failed bind followed by a forget counts as 2.
    bool resolve(bool load) override
    {
        resolve_calls++;
        if (!load) {
            entry = nullptr;
            return true;
        }
        entry = get_proc(entry_name);
        if (entry == nullptr) {
            print_error("%s() missing entry %s in %s", "c_dll_test::resolve", entry_name, name);
            return false;
        }
        return true;
    }
    // Also printed by resolve() when the entry is missing.
    C_PCHAR entry_name;
    void* entry = nullptr;
    int resolve_calls = 0;
};

bool listed(const c_dll_loader* loader)
{
    return std::count(dll_loaders.begin(), dll_loaders.end(), loader) > 0;
}

class DllLinker : public ::testing::Test {
protected:
    // Loaders local to a test are destroyed before this runs. It puts the shared flag and list
    // back, so a test that stopped early on an ASSERT cannot affect the next one.
    void TearDown() override
    {
        dll_free_on_unload = true;
        dll_loaders.clear();
    }
};

TEST_F(DllLinker, LoadsARealLibraryAndBindsItsEntry)
{
    c_dll_test libm(LIBM, "cos");
    // A probe sees what is printed after it is made, so it has to exist before load().
    print_probe probe;
    ASSERT_TRUE(libm.load());
    EXPECT_TRUE(probe.has("Trying to load library libm.so.6"));
    EXPECT_TRUE(probe.has("Library libm.so.6 loaded"));
    EXPECT_TRUE(libm.linked);
    EXPECT_TRUE(libm.is_loaded());
    EXPECT_EQ(libm.ref_count, 1);
    EXPECT_TRUE(listed(&libm));
    ASSERT_NE(libm.entry, nullptr);
    // The cosine of 0 is exactly 1, so comparing doubles for equality is sound here.
    EXPECT_EQ(reinterpret_cast<cos_fn>(libm.entry)(0.0), 1.0);
    EXPECT_EQ(libm.get_proc("qvk_no_such_entry"), nullptr);

    print_probe unload_probe;
    EXPECT_TRUE(libm.unload());
    EXPECT_TRUE(unload_probe.has("Library libm.so.6 unloaded"));
    EXPECT_FALSE(libm.linked);
    EXPECT_FALSE(libm.is_loaded());
    EXPECT_EQ(libm.entry, nullptr);  // resolve(false) forgot it
    // The library does have cos; null comes back because no library is open any more.
    EXPECT_EQ(libm.get_proc("cos"), nullptr);
}

TEST_F(DllLinker, SecondUserOnlyRaisesTheCount)
{
    c_dll_test libm(LIBM, "sin");
    ASSERT_TRUE(libm.load());
    print_probe probe;
    EXPECT_TRUE(libm.load());
    EXPECT_TRUE(probe.has("Library libm.so.6() already loaded"));
    EXPECT_FALSE(probe.has("Trying to load library"));
    EXPECT_EQ(libm.ref_count, 2);
    // The second load() takes the count from 1 to 2 without binding again, and the list still
    // holds the loader once.
    EXPECT_EQ(libm.resolve_calls, 1);
    EXPECT_EQ(std::count(dll_loaders.begin(), dll_loaders.end(), &libm), 1);

    // One probe spans both unloads: nothing is reported when the count goes from 2 to 1, and the
    // line appears when it goes from 1 to 0.
    print_probe first_unload;
    libm.unload();
    EXPECT_FALSE(first_unload.has("unloaded"));
    EXPECT_TRUE(libm.linked);
    EXPECT_NE(libm.entry, nullptr);
    libm.unload();
    EXPECT_TRUE(first_unload.has("Library libm.so.6 unloaded"));
    EXPECT_FALSE(libm.linked);
    EXPECT_EQ(libm.ref_count, 0);
}

TEST_F(DllLinker, NoFreeOnUnloadKeepsTheLibrary)
{
    c_dll_test libm(LIBM, "cos");
    ASSERT_TRUE(libm.load());
    // With the flag off, the last unload() still takes the count from 1 to 0, but skips
    // resolve(false) and prints nothing, so the binding stays usable.
    dll_free_on_unload = false;
    print_probe probe;
    EXPECT_TRUE(libm.unload());
    EXPECT_EQ(libm.ref_count, 0);
    EXPECT_TRUE(libm.linked);
    EXPECT_TRUE(libm.is_loaded());
    EXPECT_EQ(libm.resolve_calls, 1);
    EXPECT_TRUE(probe.quiet());
    dll_free_on_unload = true;
    libm.linked = false;  // let the destructor leave it
    libm.free();
}

TEST_F(DllLinker, MissingLibraryTakesTheFailurePath)
{
    c_dll_test missing(MISSING_LIBRARY, "anything");
    print_probe probe;
    EXPECT_FALSE(missing.load());
    const std::vector<std::string> lines = probe.lines();
    // Stops the test before lines[0] and lines[1] are read from a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(std::string("Trying to load library ") + MISSING_LIBRARY), std::string::npos);
    EXPECT_NE(lines[1].find("LoadLibrary error : "), std::string::npos);
    EXPECT_NE(lines[1].find(MISSING_LIBRARY), std::string::npos);  // the system's own text
    EXPECT_FALSE(missing.linked);
    EXPECT_FALSE(missing.is_loaded());
    EXPECT_EQ(missing.ref_count, 0);
    // The open failed, so there was nothing to bind and resolve() was not reached.
    EXPECT_EQ(missing.resolve_calls, 0);
    EXPECT_FALSE(listed(&missing));
    // A later load tries again.
    print_probe again;
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(again.has("Trying to load library"));
}

TEST_F(DllLinker, MissingEntryGivesFalseAndLeavesTheLibraryOpen)
{
    // The library exists and the entry does not, so the failure comes after the open.
    c_dll_test broken(LIBM, "qvk_no_such_entry");
    print_probe probe;
    EXPECT_FALSE(broken.load());
    EXPECT_TRUE(probe.has("Library libm.so.6 loaded"));
    EXPECT_TRUE(probe.has("c_dll_test::resolve() missing entry qvk_no_such_entry"));
    EXPECT_FALSE(probe.has("unloaded"));
    EXPECT_FALSE(broken.linked);
    EXPECT_EQ(broken.ref_count, 0);   // the reference was taken back
    EXPECT_TRUE(broken.is_loaded());  // not linked: the library stays mapped
    EXPECT_TRUE(listed(&broken));
    EXPECT_EQ(broken.resolve_calls, 2);  // load, then forget
    broken.free();
}

TEST_F(DllLinker, LinkerResolvesOnlyUntilItSucceeds)
{
    class c_flaky : public c_dll_linker {
    public:
        // False on the first call and true from the second on. The third link() must succeed
        // without a call, which leaves calls at 2.
        bool resolve(bool) override { return ++calls >= 2; }
        int calls = 0;
    } flaky;
    EXPECT_FALSE(flaky.link());
    EXPECT_TRUE(flaky.link());
    EXPECT_TRUE(flaky.link());
    EXPECT_EQ(flaky.calls, 2);
    EXPECT_TRUE(flaky.unlink());
    // The base unlink() reports success but leaves linked set.
    EXPECT_TRUE(flaky.linked);

    c_dll_linker plain;
    EXPECT_FALSE(plain.link());
    EXPECT_FALSE(plain.resolve(true));
}

TEST_F(DllLinker, UnloadAllUnloadsEachListedLoaderOnce)
{
    c_dll_test a(LIBM, "cos");
    c_dll_test b("libc.so.6", "strlen");
    ASSERT_TRUE(a.load());
    ASSERT_TRUE(b.load());
    ASSERT_TRUE(a.load());  // second user of a: not listed again
    ASSERT_EQ(dll_loaders.size(), 2u);
    print_probe probe;
    // Takes one reference from each listed loader: a goes from 2 to 1 and stays linked, b goes
    // from 1 to 0 and is unloaded. The list is emptied either way.
    dll_unload_all();
    EXPECT_TRUE(dll_loaders.empty());
    EXPECT_EQ(a.ref_count, 1);
    EXPECT_TRUE(a.linked);
    EXPECT_EQ(b.ref_count, 0);
    EXPECT_FALSE(b.linked);
    EXPECT_TRUE(probe.has("Library libc.so.6 unloaded"));
    EXPECT_FALSE(probe.has("Library libm.so.6 unloaded"));
    // a is no longer listed, so its last reference has to be given back directly.
    a.unload();
    EXPECT_FALSE(a.linked);
}

TEST_F(DllLinker, DestroyedLoaderLeavesTheListAndFreesItsLibrary)
{
    // Made outside the block so that it outlives the loader and catches the line printed by the
    // destructor.
    print_probe probe;
    {
        c_dll_test libm(LIBM, "cos");
        ASSERT_TRUE(libm.load());
        ASSERT_EQ(dll_loaders.size(), 1u);
    }
    EXPECT_TRUE(dll_loaders.empty());
    EXPECT_TRUE(probe.has("Library libm.so.6 unloaded"));
    // The list holds plain pointers; a destroyed loader still in it would be used here after its
    // end.
    dll_unload_all();  // nothing left to reach
}

TEST(DllStaticReport, Lines)
{
    print_probe probe;
    report_static_lib_used("BASSASIO");
    report_static_lib_idle("AV_FORMAT");
    EXPECT_TRUE(probe.has("Use STATIC LINKED lib : BASSASIO"));
    EXPECT_TRUE(probe.has("Unused STATIC LINKED lib : AV_FORMAT"));
}

}  // namespace
