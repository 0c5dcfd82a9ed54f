// File names in o_str and the per-thread file-name stack.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "print_probe.h"

namespace {

// Takes len characters instead of stopping at the zero, so a wrong len shows up even when the
// terminated text looks right.
std::string text_of(const o_str& s)
{
    return std::string(s.c_str(), (size_t)s.len);
}

// The part shared by the messages of several methods; counting it shows that no further message of
// this kind was printed.
const char* const NULL_LINE = "received a NULL pointer";

}  // namespace

TEST(FnameQuery, ExtensionNameAndPureRange)
{
    struct row {
        const char* text;
        const char* ext;    // null: none
        const char* fname;
        const char* pure;
    };
    // The extension starts after the last dot of the name, while the pure name ends at its first
    // dot: "a.b.c" gives "c" and "a". A dot in a folder, as in "dir.x/file", does not count.
    const row rows[] = {
        {"dir/a.b.c", "c", "a.b.c", "a"},
        {"dir.x/file", nullptr, "file", "file"},
        {"dir\\sub\\name.txt", "txt", "name.txt", "name"},
        {"name", nullptr, "name", "name"},
        {"dir/", nullptr, "", ""},
        {"/root.tar.gz", "gz", "root.tar.gz", "root"},
        {"dir/.profile", "profile", ".profile", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str s(r.text);
        if (r.ext) {
            ASSERT_NE(s.get_ext(), nullptr);
            EXPECT_STREQ(s.get_ext(), r.ext);
        } else {
            EXPECT_EQ(s.get_ext(), nullptr);
        }
        EXPECT_STREQ(s.get_fname(), r.fname);
        // The range is an offset and a length into data, not a copy: for "dir/a.b.c" it is 4 and
        // 1.
        INT32 start = -1, length = -1;
        s.get_fname_pure_range(start, length);
        EXPECT_EQ(std::string(s.data + start, (size_t)length), r.pure);
    }
    // A string that holds no text gives null for the name, whereas "dir/" gives an empty one.
    o_str none;
    EXPECT_EQ(none.get_ext(), nullptr);
    EXPECT_EQ(none.get_fname(), nullptr);
}

TEST(FnameQuery, IsAbsolute)
{
    struct row {
        const char* text;
        bool absolute;
    };
    // The drive form needs an upper-case letter, a colon, a separator and more than three
    // characters, so "C:/x" passes and "C:/" does not. Without a drive, one slash is enough but a
    // backslash has to be doubled.
    const row rows[] = {
        {"c:/x/y", false},  // lower-case drive letter
        {"C:/x", true},      {"C:/", false},  // length 3
        {"\\\\srv", true},   {"//srv", true},   {"Z:\\a", true},
        {"/", true},         {"/home/user", true},  // a path from the root
        {"\\x", false},      {"rel/x", false}, {"", false}, {"C:x/y", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str s(r.text);
        EXPECT_EQ(s.is_absolute(), r.absolute);
    }
}

TEST(FnameSet, PureNames)
{
    o_str source("dir/a.b.c");
    // Starts with two lines, so the line count of 1 below can only belong to the new name.
    o_str s("x\ny");
    s.set_fname_pure(&source);
    EXPECT_EQ(text_of(s), "a");
    EXPECT_EQ(s.line_count, 1);
    s.set_fname_pure(&s);  // from itself
    EXPECT_EQ(text_of(s), "a");

    struct row {
        const char* text;
        const char* pure;  // "" : cleared
    };
    // The text form cuts at the last dot, so "dir/a.b.c" gives "a.b" where set_fname_pure() gives
    // "a". When the only dot is in the folder, as in "a.b/c", the string is cleared.
    const row rows[] = {{"dir/a.b.c", "a.b"}, {"a.b/c", ""}, {"a\\b.txt", "b"}, {"noext", "noext"},
                        {"dir/", ""},         {"dir/.x", ""}, {"name.", "name"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str t("old");
        t.set_fname_pure_cstr(r.text);
        EXPECT_EQ(text_of(t), r.pure);
        // The line count is checked only where some text was set, not after a clear.
        if (r.pure[0]) {
            EXPECT_EQ(t.line_count, 1);
        }
    }

    // Nothing stands before the dot, so the old text must be cleared and not kept.
    o_str dot_only("dir/.x");
    o_str t("old");
    t.set_fname_pure(&dot_only);
    EXPECT_EQ(t.len, 0);

    print_probe probe;
    o_str empty;
    t.set("old");
    // The pointer is valid, but the string behind it has no text; this is reported like a null
    // pointer and clears the target.
    t.set_fname_pure(&empty);
    EXPECT_EQ(t.len, 0);
    EXPECT_TRUE(probe.has("o_str::set_fname_pure() received a NULL pointer"));
    t.set("old");
    t.set_fname_pure_cstr(nullptr);
    EXPECT_EQ(t.len, 0);
    EXPECT_EQ(probe.count(NULL_LINE), 2);
    EXPECT_EQ(probe.count("o_str::set_fname_pure() received a NULL pointer"), 2) << "the text form says the same";
}

TEST(FnameSet, NameWithExtensionAndFolder)
{
    struct row {
        const char* text;
        const char* with_ext;
        const char* dir;
    };
    // The split is at the last separator of either kind, and the folder comes without it:
    // "C:/d/e.f" gives "C:/d". For "/file" this leaves an empty folder, the same as for a name
    // with no separator.
    const row rows[] = {
        {"dir/", "", "dir"},           {"name.txt", "name.txt", ""}, {"a/b/c", "c", "a/b"},
        {"/file", "file", ""},         {"a\\b.x", "b.x", "a"},       {"C:/d/e.f", "e.f", "C:/d"},
        {"a/b\\c/d.e", "d.e", "a/b\\c"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str source(r.text);
        o_str s("old");
        s.set_fname_with_ext(&source);
        EXPECT_EQ(text_of(s), r.with_ext);
        s.set("old");
        s.set_dir_of(&source);
        EXPECT_EQ(text_of(s), r.dir);
        // The two folder setters differ here: set_dir_of() leaves the count at -1, not taken,
        // while set_dir_name() stores 1.
        if (r.dir[0]) {
            EXPECT_EQ(s.line_count, -1);
        }
        s.set("old");
        s.set_dir_name(r.text);
        EXPECT_EQ(text_of(s), r.dir);
        if (r.dir[0]) {
            EXPECT_EQ(s.line_count, 1);
        }
    }
    // A name without separator is copied with its line count.
    o_str plain("name.txt");
    // Fills line_count first, so that there is a value for the copy to carry over.
    plain.get_line_count();
    o_str s;
    s.set_fname_with_ext(&plain);
    EXPECT_EQ(s.line_count, 1);

    print_probe probe;
    s.set("old");
    s.set_dir_name(nullptr);
    EXPECT_EQ(s.len, 0);
    EXPECT_TRUE(probe.has("o_str::set_dir_name() received a NULL pointer"));
}

TEST(FnameSet, Relative)
{
    struct row {
        const char* path;
        const char* base;
        const char* result;  // "" : cleared
        bool message;
    };
    // The base is compared without regard to case and must end at a separator in the path.
    // "c:/dat" matches the start of "C:/Data/x.txt", but the next character is "a", so the path is
    // kept whole and a message printed. A path equal to its base gives an empty string.
    const row rows[] = {
        {"C:/Data/x.txt", "c:/data", "x.txt", false},
        {"C:/Data/x.txt", "c:/dat", "C:/Data/x.txt", true},
        {"C:/Data/x.txt", "c:/data/x.txt", "", false},
        {"C:/Data/x.txt", "d:/data", "C:/Data/x.txt", false},
        {"c:/d", "c:/data", "c:/d", false},  // shorter path
        {"/home/u/shows/a.show", "/home/u", "shows/a.show", false},
        {"/home/u\\sub\\b", "/HOME/U", "sub\\b", false},
        {"rel/x", "", "rel/x", false},
        {"/x", "", "x", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.path) + " | " + r.base);
        o_str base(r.base);
        o_str s("old");
        // A new probe for each row, so the count of 0 or 1 below belongs to that row alone.
        print_probe probe;
        s.set_fname_relative(r.path, &base);
        EXPECT_EQ(text_of(s), r.result);
        if (r.result[0]) {
            EXPECT_EQ(s.line_count, -1);
        }
        EXPECT_EQ(probe.count("o_str::set_fname_relative() name compare with dir "), r.message ? 1 : 0);
        if (r.message) {
            EXPECT_TRUE(probe.has(std::string("with dir ") + r.base + " but not a dir at the end in " + r.path));
        }
    }
    o_str s("old");
    o_str base("c:/data");
    s.set_fname_relative(nullptr, &base);
    EXPECT_EQ(s.len, 0);
    // Only the last extension goes: "sub/file.tar.gz" becomes "sub/file.tar".
    s.set_fname_relative_no_ext("c:/data/sub/file.tar.gz", &base);
    EXPECT_EQ(text_of(s), "sub/file.tar");
    // The path may be the string itself.
    s.set("/a/b/c");
    o_str a("/a");
    // The path argument points into the buffer that receives the result, so it has to be read
    // before that buffer is freed or overwritten.
    s.set_fname_relative(s.data, &a);
    EXPECT_EQ(text_of(s), "b/c");
}

TEST(FnameSet, Absolute)
{
    struct row {
        const char* name;
        const char* folder;
        const char* result;
    };
    // An absolute name ignores the folder. Any other name is joined to it with a slash, even when
    // the folder is empty, so "x" with "" becomes "/x".
    const row rows[] = {
        {"d:/x", "c:/y", "d:/x"},
        {"x", "c:/y", "c:/y/x"},
        {"/x", "/y", "/x"},  // a name from the root stays as it is
        {"sub/x.txt", "/home/u", "/home/u/sub/x.txt"},
        {"x", "", "/x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        o_str s("old");
        s.set_fname_absolute(r.name, r.folder);
        EXPECT_EQ(text_of(s), r.result);
    }
    o_str s("/base");
    s.set_fname_absolute("name", s.data);  // the folder is the string itself
    EXPECT_EQ(text_of(s), "/base/name");

    print_probe probe;
    s.set_fname_absolute(nullptr, "c:/y");
    EXPECT_EQ(s.len, 0);
    s.set("old");
    // A null folder clears the string although the name is usable; together with the null name
    // above that makes two messages.
    s.set_fname_absolute("x", nullptr);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(probe.count("o_str::set_fname_absolute() received a NULL pointer"), 2);
}

TEST(FnameSet, KeepDirAndFx)
{
    struct row {
        const char* start;
        const char* name;
        const char* kept;
        const char* fx;
    };
    // Both setters keep the text up to and including the last separator, of whichever kind it is.
    // set_fname_fx() replaces the whole name with its extension, so "a/b/old.txt" gives
    // "a/b/fx__".
    const row rows[] = {
        {"a/b/old.txt", "new.bin", "a/b/new.bin", "a/b/fx__"},
        {"a\\old", "n", "a\\n", "a\\fx__"},
        {"plain", "n", "n", "fx__"},
        {"dir/", "n", "dir/n", "dir/fx__"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.start);
        o_str name(r.name);
        o_str s(r.start);
        s.set_fname_keep_dir(&name);
        EXPECT_EQ(text_of(s), r.kept);
        s.set(r.start);
        s.set_fname_fx();
        EXPECT_EQ(text_of(s), r.fx);
    }
    o_str s("a/b");
    // The folder part "a/" is followed by the full old text "a/b", giving "a/a/b"; the name must
    // be read before the string changes.
    s.set_fname_keep_dir(&s);
    EXPECT_EQ(text_of(s), "a/a/b");
    o_str none;
    // Works on a string without text as well: there is no folder to keep, so only the fixed name
    // results.
    none.set_fname_fx();
    EXPECT_EQ(text_of(none), "fx__");
}

TEST(FnameEdit, SetExtension)
{
    struct row {
        const char* start;
        const char* ext;
        const char* result;
    };
    // A dot at the very start of the text does not begin an extension, so ".profile" gains one,
    // while in "dir/.profile" the part after the dot is replaced. A leading dot in the new
    // extension is not doubled, and a null or empty one leaves the bare dot.
    const row rows[] = {
        {"dir/a.txt", "bin", "dir/a.bin"},
        {"dir/.profile", "bin", "dir/.bin"},
        {".profile", "bin", ".profile.bin"},
        {"a", ".bin", "a.bin"},
        {"dir.d/a", "bin", "dir.d/a.bin"},
        {"a.b.c", "d", "a.b.d"},
        {"a.txt", nullptr, "a."},
        {"a.txt", "", "a."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.start);
        o_str s(r.start);
        // Takes the count beforehand, so the check below shows that set_ext() keeps it at 1.
        s.get_line_count();
        s.set_ext(r.ext);
        EXPECT_EQ(text_of(s), r.result);
        EXPECT_EQ(s.line_count, 1);
    }
    o_str none;
    // A string without text stays without text, unlike with add_ext(), which creates ".txt" from
    // nothing.
    none.set_ext("bin");
    EXPECT_EQ(none.data, nullptr);
    // The extension may come from the string itself.
    o_str s("a.txt");
    // get_ext() returns a pointer into the string being edited, so the setter must cope with an
    // argument that overlaps its own buffer.
    s.set_ext(s.get_ext());
    EXPECT_EQ(text_of(s), "a.txt");
}

TEST(FnameEdit, AddAndCut)
{
    o_str none;
    none.add_ext("txt");
    EXPECT_EQ(text_of(none), ".txt");
    o_str s("a.b");
    // Counted once here; the value has to survive the four additions that follow.
    s.get_line_count();
    s.add_ext("c");
    s.add_ext(".d");
    o_str ext("e");
    s.add_ext_str(&ext);
    s.add_bin_ext();
    EXPECT_EQ(text_of(s), "a.b.c.d.e.bin");
    EXPECT_EQ(s.line_count, 1);
    s.cut_ext();
    EXPECT_EQ(text_of(s), "a.b.c.d.e");

    struct row {
        const char* start;
        const char* no_ext;
        const char* no_fname;
    };
    // Unlike set_ext(), cut_ext() does take a dot at the very start, so ".profile" becomes empty.
    // cut_fname() keeps the separator and leaves a text that has none unchanged: "a" stays "a".
    const row rows[] = {
        {"dir/a.txt", "dir/a", "dir/"}, {"dir.x/a", "dir.x/a", "dir.x/"}, {"a", "a", "a"},
        {".profile", "", ".profile"},   {"d\\e.f", "d\\e", "d\\"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.start);
        o_str t(r.start);
        t.cut_ext();
        EXPECT_EQ(text_of(t), r.no_ext);
        t.set(r.start);
        t.cut_fname();
        EXPECT_EQ(text_of(t), r.no_fname);
    }
}

TEST(FnameStack, PushPopAndUnderflow)
{
    // Other tests on this thread may have filled the pool; the reset makes the depths and record
    // addresses below predictable.
    fname_stack_reset();
    EXPECT_EQ(fname_stack_depth(), 0);
    print_probe probe;
    // A pop at depth 0 prints the error and leaves the depth at 0, not at -1.
    fname_stack_pop();
    EXPECT_EQ(probe.count("!!! ERR-> stack of filename underflowed"), 1);
    EXPECT_EQ(fname_stack_depth(), 0);

    o_str* first = fname_stack_push("one/two.txt");
    EXPECT_EQ(fname_stack_depth(), 1);
    EXPECT_EQ(text_of(*first), "one/two.txt");
    EXPECT_EQ(first->line_count, -1);
    // The source is itself an entry of the stack, and first is compared again after further
    // pushes, so entries must keep their addresses as the stack grows.
    o_str* second = fname_stack_push_copy(first);
    EXPECT_NE(second, first);
    EXPECT_EQ(text_of(*second), "one/two.txt");
    o_str* third = fname_stack_push_empty();
    EXPECT_EQ(third->len, 0);
    EXPECT_EQ(fname_stack_depth(), 3);
    // Leaves text in the third record. Popping does not clear it, which the raw push below relies
    // on.
    third->set("left");
    fname_stack_pop();
    fname_stack_pop();
    fname_stack_pop();
    EXPECT_EQ(fname_stack_depth(), 0);

    // The pool is kept: the same records come back.
    EXPECT_EQ(fname_stack_push_empty(), first);
    // A null name is accepted and gives an empty entry, wiping the "one/two.txt" the record still
    // held.
    EXPECT_EQ(fname_stack_push(nullptr), second);
    EXPECT_EQ(second->len, 0);
    // The raw push hands the record back as it was left, so a caller must set the text before
    // reading it.
    o_str* raw = fname_stack_push_raw();
    EXPECT_EQ(raw, third);
    EXPECT_EQ(text_of(*raw), "left");
    fname_stack_pop();
    fname_stack_pop();
    fname_stack_pop();

    // After an underflow the next push returns the first entry.
    fname_stack_pop();
    EXPECT_EQ(fname_stack_push("x"), first);
    fname_stack_pop();
}

TEST(FnameStack, CopyKeepsTheLineCount)
{
    o_str source("a\nb");
    source.get_line_count();
    o_str* copy = fname_stack_push_copy(&source);
    EXPECT_EQ(copy->line_count, 2);
    // A null source still pushes an entry, an empty one, so it needs its own pop.
    o_str* empty = fname_stack_push_copy(nullptr);
    EXPECT_EQ(empty->len, 0);
    fname_stack_pop();
    fname_stack_pop();
}

TEST(FnameStack, ResetFreesEveryEntry)
{
    // Empties the pool first; records left from earlier tests would be reused and the count would
    // rise by fewer than 5.
    fname_stack_reset();
    UINT32 live = o_str_nb;
    for (int i = 0; i < 5; i++)
        fname_stack_push("some/long/enough/name.txt");
    EXPECT_EQ(o_str_nb, live + 5);
    for (int i = 0; i < 5; i++)
        fname_stack_pop();
    EXPECT_EQ(o_str_nb, live + 5);  // the pool never shrinks
    fname_stack_reset();
    EXPECT_EQ(o_str_nb, live);
    EXPECT_EQ(fname_stack_depth(), 0);
}

TEST(FnameStack, EachThreadHasItsOwn)
{
    // Pushed before live is read, so that the count already includes this entry and any change
    // later comes from the worker.
    o_str* mine = fname_stack_push("main");
    INT32 depth = fname_stack_depth();
    UINT32 live = o_str_nb;
    INT32 other_depth = -1;
    o_str* other = nullptr;
    std::string other_text;
    std::thread t([&] {
        other_depth = fname_stack_depth();
        other = fname_stack_push("worker");
        other_text = text_of(*other);
        fname_stack_pop();
    });
    // The worker writes to these locals by reference, so they may be read only after the join.
    t.join();
    EXPECT_EQ(other_depth, 0);
    // The worker's record is gone by now, so only the pointer value is compared; its text was
    // copied out inside the thread.
    EXPECT_NE(other, mine);
    EXPECT_EQ(other_text, "worker");
    EXPECT_EQ(text_of(*mine), "main");
    EXPECT_EQ(fname_stack_depth(), depth);
    // The worker's strings went with it.
    EXPECT_EQ(o_str_nb, live);
    fname_stack_pop();
}
