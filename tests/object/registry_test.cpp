// Registries: copied keys in byte order, refused duplicates, cleaning.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/mem.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/registry.h"

using ::testing::HasSubstr;

namespace {

// Runs `work` with standard output redirected and returns what was printed. gtest allows one
// stdout capture at a time, so `work` must not call capture() itself. A failed expectation inside
// `work` still fails the test, but its message lands in the returned text.
std::string capture(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa". An empty piece would match at every position, giving the text's size plus one.
int count_of(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Copies the keys in the pool's own iteration order, so a comparison with a list checks the order
// as well as the content.
std::vector<std::string> keys_of(const c_registry<int>& registry)
{
    std::vector<std::string> keys;
    for (const auto& entry : registry.pool())
        keys.push_back(entry.first);
    return keys;
}

// Passes the key's whole length, without its terminator, so nothing is cut; `key` must not be
// null. Tests about cutting or empty keys call the member directly.
bool sign_in(c_registry<int>& registry, const char* key, int value)
{
    return registry.sign_in(key, static_cast<INT32>(std::strlen(key)), value);
}

// The second "deux" carries 10, yet lookup still gives 2 and the count stays 2. Both keys are
// signed out at the end because a registry destroyed with entries prints a cleaning line.
TEST(Registry, DuplicateKeyIsRefusedAndFirstValueKept)
{
    c_registry<int> registry;
    EXPECT_TRUE(sign_in(registry, "un", 1));
    EXPECT_TRUE(sign_in(registry, "deux", 2));
    const std::string out = capture([&] { EXPECT_FALSE(sign_in(registry, "deux", 10)); });
    EXPECT_THAT(out, HasSubstr("pb when signing in registry with key : deux"));
    EXPECT_EQ(registry.lookup("deux"), 2);
    EXPECT_EQ(registry.count(), 2);
    EXPECT_TRUE(registry.sign_out("un"));
    EXPECT_TRUE(registry.sign_out("deux"));
}

TEST(Registry, KeyIsCutToTheGivenLength)
{
    c_registry<int> registry;
    struct row {
        const char* key;
        INT32 length;
        const char* stored;
    };
    // The length is an upper limit: "abcdef" with 3 is stored as "abc", while "xy" with 10 ends at
    // its terminator. The last row has a zero byte inside the 8 given, and the key stops there, at
    // "q".
    const row rows[] = {{"abcdef", 3, "abc"}, {"xy", 10, "xy"}, {"zed", 3, "zed"}, {"q\0hidden", 8, "q"}};
    int value = 1;
    for (const row& r : rows) {
        EXPECT_TRUE(registry.sign_in(r.key, r.length, value)) << r.stored;
        EXPECT_EQ(registry.lookup(r.stored), value) << r.stored;
        ++value;
    }
    // Only the cut form is a key, so the full text is not found. A missing int key reads as 0,
    // which is why the stored values start at 1.
    EXPECT_EQ(registry.lookup("abcdef"), 0);
    EXPECT_EQ(registry.lookup("abcd"), 0);
    // The cut copy collides with an existing key.
    capture([&] { EXPECT_FALSE(registry.sign_in("abcxyz", 3, 99)); });
    // "abcxyz" cut to 3 is "abc" again: the refusal keeps the first row's 1, not 99.
    EXPECT_EQ(registry.lookup("abc"), 1);
    for (const row& r : rows)
        EXPECT_TRUE(registry.sign_out(r.stored));
    EXPECT_EQ(registry.count(), 0);
}

// The byte 0xE9 is 233 unsigned but would be negative as a signed char and sort ahead of the
// letters. Case is not folded either: "_" (95) falls between "B" (66) and "a" (97).
TEST(Registry, KeysAreOrderedByUnsignedBytes)
{
    c_registry<int> registry;
    const char* keys[] = {"abc", "Abc", "a", "B", "\xE9t\xE9", "z", "ab", "_"};
    int value = 1;
    for (const char* key : keys)
        EXPECT_TRUE(sign_in(registry, key, value++)) << key;
    EXPECT_EQ(registry.count(), 8);
    // Case matters, upper case sorts first, bytes above 127 sort last.
    const std::vector<std::string> expected = {"Abc", "B", "_", "a", "ab", "abc", "z", "\xE9t\xE9"};
    EXPECT_EQ(keys_of(registry), expected);
    // Values follow the order of signing in, not the sorted order: "abc" came first with 1, "Abc"
    // second with 2.
    EXPECT_EQ(registry.lookup("Abc"), 2);
    EXPECT_EQ(registry.lookup("abc"), 1);
    for (const char* key : keys)
        EXPECT_TRUE(registry.sign_out(key));
}

// A null key, an empty text and a length of zero or less all leave no key to store. Unlike a
// duplicate, which prints a problem line, these refusals print nothing.
TEST(Registry, EmptyKeysAreRefusedSilently)
{
    c_registry<int> registry;
    const std::string out = capture([&] {
        EXPECT_FALSE(registry.sign_in(nullptr, 4, 1));
        EXPECT_FALSE(registry.sign_in("", 0, 1));
        EXPECT_FALSE(registry.sign_in("", 5, 1));
        EXPECT_FALSE(registry.sign_in("abc", 0, 1));
        EXPECT_FALSE(registry.sign_in("abc", -3, 1));
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(registry.count(), 0);
}

// Failing to find a key is an ordinary answer, false or 0, with no output. "Present" does not
// remove "present", since case counts, and null is accepted by both calls.
TEST(Registry, SignOutAndLookupOfMissingKeys)
{
    c_registry<int> registry;
    const std::string out = capture([&] {
        EXPECT_FALSE(registry.sign_out("absent"));  // empty registry
        EXPECT_TRUE(sign_in(registry, "present", 7));
        EXPECT_FALSE(registry.sign_out("absent"));
        EXPECT_FALSE(registry.sign_out("Present"));
        EXPECT_FALSE(registry.sign_out(""));
        EXPECT_FALSE(registry.sign_out(nullptr));
        EXPECT_EQ(registry.lookup("absent"), 0);
        EXPECT_EQ(registry.lookup(nullptr), 0);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(registry.count(), 1);
    EXPECT_TRUE(registry.sign_out("present"));
    // The first sign out removed the entry, so repeating it reports false.
    EXPECT_FALSE(registry.sign_out("present"));
    EXPECT_EQ(registry.lookup("present"), 0);
    EXPECT_EQ(registry.count(), 0);
    // The key can be signed in again once out.
    EXPECT_TRUE(sign_in(registry, "present", 8));
    EXPECT_EQ(registry.lookup("present"), 8);
    EXPECT_TRUE(registry.sign_out("present"));
}

TEST(Registry, KeysAndTextValuesArePrivateCopies)
{
    c_registry<const char*> registry;
    char key[16] = "color";
    char value[16] = "red";
    EXPECT_TRUE(registry.sign_in(key, 5, value));
    // Overwriting both caller buffers after the sign in shows whether the registry kept pointers
    // to them or copies of their text.
    std::strcpy(key, "xxxxx");
    std::strcpy(value, "xxx");
    EXPECT_STREQ(registry.lookup("color"), "red");
    // Compares addresses, not characters: the text returned lives in the registry's own storage.
    EXPECT_NE(registry.lookup("color"), value);
    EXPECT_EQ(registry.lookup("xxxxx"), nullptr);
    // A refused duplicate leaves the first text.
    capture([&] { EXPECT_FALSE(registry.sign_in("color", 5, "blue")); });
    EXPECT_STREQ(registry.lookup("color"), "red");
    EXPECT_TRUE(registry.sign_out("color"));
}

// The counters are shared by the whole program, so only differences from the values read at the
// start mean anything.
TEST(Registry, CopiesComeFromTheMemoryLayer)
{
    const INT32 malloc_before = malloc_count;
    const INT32 free_before = free_count;
    {
        c_registry<const char*> registry;
        EXPECT_TRUE(registry.sign_in("k1", 2, "v1"));
        EXPECT_EQ(malloc_count - malloc_before, 2);  // key and value
        capture([&] { EXPECT_FALSE(registry.sign_in("k1", 2, "v2")); });
        // The refused sign in still allocated its two copies before giving them back, so
        // allocations reach 4 while frees reach 2.
        EXPECT_EQ(malloc_count - malloc_before, 4);
        EXPECT_EQ(free_count - free_before, 2);  // the refused copies
        EXPECT_TRUE(registry.sign_out("k1"));
        EXPECT_EQ(free_count - free_before, 4);
    }
    // The registry was already empty when its scope ended, so its destruction frees nothing more.
    EXPECT_EQ(free_count - free_before, 4);
}

TEST(Registry, DestroyingANonEmptyRegistryCleansOnce)
{
    const INT32 free_before = free_count;
    // The registry is local to the lambda, so its destructor runs while output is still captured.
    const std::string out = capture([] {
        c_registry<int> registry;
        sign_in(registry, "one", 1);
        sign_in(registry, "two", 2);
        sign_in(registry, "three", 3);
    });
    EXPECT_EQ(count_of(out, "c_registry<int>::dealloc() Cleaning non empty _pool"), 1) << out;
    // An int value needs no allocation of its own: three entries free three keys.
    EXPECT_EQ(free_count - free_before, 3);

    const std::string quiet = capture([] {
        c_registry<int> registry;
        sign_in(registry, "one", 1);
        registry.sign_out("one");
    });
    EXPECT_EQ(quiet, "");

    // Emptied by its owner before its end: every copy freed, nothing said.
    const INT32 free_cleared = free_count;
    const std::string cleared = capture([] {
        c_registry<const char*> registry;
        EXPECT_TRUE(registry.sign_in("one", 3, "first"));
        EXPECT_TRUE(registry.sign_in("two", 3, "second"));
        registry.clear();
        EXPECT_EQ(registry.count(), 0);
        EXPECT_EQ(registry.lookup("one"), nullptr);
    });
    EXPECT_EQ(cleared, "");
    EXPECT_EQ(free_count - free_cleared, 4);  // two keys, two texts
}

// A class's properties end with the class, after its own lines: the
// registry that still holds them says its cleaning line once, as a debug
// line; a class without properties says none.
TEST(Registry, AFactoryThatEndsWithPropertiesSaysItsRegistryCleaning)
{
    // The options text is parsed into the factory's properties; null and empty text both give
    // none.
    struct cleaning_case {
        const char* options;
        int properties;  // parsed from the options
    };
    const cleaning_case cases[] = {
        {"sub_menu=\"Test\";", 1},
        {"sub_menu=\"Test\"; sel0=\"leaf\";", 2},
        {nullptr, 0},
        {"", 0},
    };
    const std::string line = "### DBG-> c_registry<char const *>::dealloc() Cleaning non empty _pool";
    for (const cleaning_case& c : cases) {
        // Only a printable label for failure messages; the factory still receives the null itself.
        const char* options = c.options ? c.options : "(null)";
        const std::string out = capture([&] {
            c_factory_abstract<c_obj_ui> factory("registry_test_leaf", nullptr, "Leaf", "leaf", c.options);
            EXPECT_EQ(factory.properties.count(), c.properties) << options;
        });
        const int lines = c.properties > 0 ? 1 : 0;
        EXPECT_EQ(count_of(out, line), lines) << options << "\n" << out;
        // Counting the shorter text too shows that no registry of another type printed a cleaning
        // line in the same capture.
        EXPECT_EQ(count_of(out, "Cleaning non empty _pool"), lines) << options << "\n" << out;
        if (lines > 0) {
            // Compares positions in the output: the factory's own line must come before its
            // registry's. Without a cleaning line the position would be npos and the comparison
            // would prove nothing.
            EXPECT_LT(out.find("destroying factory registry_test_leaf"), out.find(line)) << out;
        }
    }
}

// Each instance names itself in its messages.
template <typename T>
void expect_cleaning_name(T value, const char* name)
{
    // The entry is left in on purpose, since only a non-empty registry prints its name when it
    // ends.
    const std::string out = capture([&] {
        c_registry<T> registry;
        EXPECT_TRUE(registry.sign_in("key", 3, value));
        EXPECT_EQ(registry.lookup("key"), value);
    });
    EXPECT_THAT(out, HasSubstr(std::string(name) + "::dealloc() Cleaning non empty _pool")) << out;
}

TEST(Registry, InstancesNameThemselves)
{
    int object_stand_in = 0;
    int factory_stand_in = 0;
    expect_cleaning_name<int>(5, "c_registry<int>");
    {
        // Text has its own block because lookup returns a private copy: the helper's EXPECT_EQ
        // would compare two different addresses and fail.
        const std::string out = capture([] {
            c_registry<const char*> registry;
            EXPECT_TRUE(registry.sign_in("key", 3, "value"));
        });
        EXPECT_THAT(out, HasSubstr("c_registry<char const *>::dealloc() Cleaning non empty _pool"));
    }
    // The address of a local int serves as a pointer value to store and compare; no object lives
    // there, so nothing may be read through it.
    expect_cleaning_name<c_factory_base*>(reinterpret_cast<c_factory_base*>(&factory_stand_in),
                                          "c_registry<class c_factory_base *>");
    expect_cleaning_name<c_obj_ui*>(reinterpret_cast<c_obj_ui*>(&object_stand_in), "c_registry<class c_obj_ui *>");
}

TEST(Registry, PointerRegistriesSignInAndOut)
{
    int stand_in = 0;
    c_obj_ui* object = reinterpret_cast<c_obj_ui*>(&stand_in);
    c_registry<c_obj_ui*> objects;
    // A null value is accepted and can be signed out. lookup could not show its presence, as a
    // missing key also gives null.
    EXPECT_TRUE(objects.sign_in("un", 2, nullptr));
    EXPECT_TRUE(objects.sign_out("un"));
    EXPECT_TRUE(objects.sign_in("./scene.sphere", 14, object));
    EXPECT_EQ(objects.lookup("./scene.sphere"), object);
    // Keys match whole: "./scene" is not found although it begins a stored key.
    EXPECT_EQ(objects.lookup("./scene"), nullptr);
    EXPECT_TRUE(objects.sign_out("./scene.sphere"));
    EXPECT_FALSE(objects.sign_out("./scene.sphere"));

    c_registry<c_factory_base*> factories;
    EXPECT_TRUE(factories.sign_in("un", 2, nullptr));
    EXPECT_TRUE(factories.sign_out("un"));
    EXPECT_EQ(factories.count(), 0);
}

TEST(Registry, TraceSwitchPrintsEachSignIn)
{
    c_registry<int> registry;
    verbose_registry = true;
    const std::string out = capture([&] { sign_in(registry, "traced", 1); });
    // The switch is a global, so it must be off again before the next sign in, which is expected
    // to be silent, and before later tests.
    verbose_registry = false;
    EXPECT_THAT(out, HasSubstr("sign in traced ---"));
    EXPECT_EQ(capture([&] { sign_in(registry, "quiet", 2); }), "");
    registry.sign_out("traced");
    registry.sign_out("quiet");
}

// Items are numbered in key order, not in order of signing in: "cinq", fifth in, is listed first
// with 5. "deux" shows 2 because the later 10 was refused.
TEST(Registry, PrintNumbers)
{
    c_registry<int> registry;
    const char* keys[] = {"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
    int value = 1;
    for (const char* key : keys)
        sign_in(registry, key, value++);
    capture([&] { sign_in(registry, "deux", 10); });
    const std::string out = capture([&] { registry.print(); });
    EXPECT_EQ(out,
              "#\t this registry have 9 items\n"
              "\titem 1:\tcinq\t-> 5\n"
              "\titem 2:\tdeux\t-> 2\n"
              "\titem 3:\thuit\t-> 8\n"
              "\titem 4:\tneuf\t-> 9\n"
              "\titem 5:\tquatre\t-> 4\n"
              "\titem 6:\tsept\t-> 7\n"
              "\titem 7:\tsix\t-> 6\n"
              "\titem 8:\ttrois\t-> 3\n"
              "\titem 9:\tun\t-> 1\n");
    for (const char* key : keys)
        registry.sign_out(key);
    // An empty int registry still prints its heading, whereas an empty text registry prints
    // nothing at all.
    EXPECT_EQ(capture([&] { registry.print(); }), "#\t this registry have 0 items\n");
}

TEST(Registry, PrintTexts)
{
    c_registry<const char*> registry;
    EXPECT_EQ(capture([&] { registry.print(); }), "");
    registry.sign_in("sub_menu", 8, "Deformers");
    registry.sign_in("file_filter", 11, "*.obj");
    const std::string out = capture([&] { registry.print(); });
    // Names are padded on the left to end in one column: 6 spaces and 11 letters, or 9 spaces and
    // 8 letters, 17 either way.
    EXPECT_EQ(out,
              "#\t this registry have 2 items\n"
              "#\titem 1:      file_filter -> \"*.obj\"\n"
              "#\titem 2:         sub_menu -> \"Deformers\"\n");
    registry.sign_out("sub_menu");
    registry.sign_out("file_filter");
}

TEST(Registry, ObjectRegistryIsOneInstanceBuiltOnFirstUse)
{
    // One slot per thread, sized before any starts, lets the threads write without a lock; the
    // slots are read only after every join.
    std::vector<c_registry<c_obj_ui*>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &obj_registry(); });
    for (std::thread& thread : threads)
        thread.join();
    // The set folds equal addresses together, so a size of 1 means all eight threads got the same
    // registry.
    const std::set<c_registry<c_obj_ui*>*> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), 1u);
    EXPECT_EQ(*distinct.begin(), &obj_registry());

    int stand_in = 0;
    c_obj_ui* object = reinterpret_cast<c_obj_ui*>(&stand_in);
    EXPECT_TRUE(obj_registry().sign_in("./registry_test.node_ui", 23, object));
    EXPECT_EQ(obj_registry().lookup("./registry_test.node_ui"), object);
    // This registry outlives the test, so the entry must go: it holds the address of a local
    // variable.
    EXPECT_TRUE(obj_registry().sign_out("./registry_test.node_ui"));
}

}  // namespace
