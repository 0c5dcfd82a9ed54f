// The pool of named folders: its parameters, setting entries, the update of
// the absolute folders, expansion and compaction of names, the parameter
// hooks, and its start-up with the environment's folders and its own file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/dir.h"
#include "files/folders/dir_pool.h"
#include "files/folders/folders.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/root.h"
#include "files/temp_folder.h"
#include "object/object_model_fixture.h"

namespace {

// An object with one file name parameter, saved and loaded like any other.
class c_pool_user : public c_obj_ui {
public:
    c_pool_user() : c_obj_ui(get_factory())
    {
        // The table is static, so it outlives the constructor and all objects of the class share
        // it. The 2 below must match its number of rows.
        static const c_param_def defs[] = {
            {param_type::File_name, "picture", 0, 0, 0, 0},
            {param_type::Dir_name, "folder", 0, 0, 0, 0},
        };
        param_init_with(defs, 2);
    }
    ~c_pool_user() override = default;
    static c_factory_base* get_factory()
    {
        // Made on the first call and kept, so the constructor and all later callers get the same
        // factory address. The parent's factory is fetched first, as it is an argument here.
        static c_factory<c_pool_user> factory("pool_user", c_obj_ui::get_factory(), "Pool User", "pool_user",
                                              nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // Slots of data[] run one ahead of get_param(): get_param(0) in the tests reaches the
        // picture bound here as data[1], and get_param(1) the folder in data[2].
        _params.data[1].value = &picture;
        _params.data[2].value = &folder;
    }
    o_str picture;
    o_str folder;
};

// Gives each test a scratch folder, a running object model and the scratch folder as default
// directory. Hooks and dir_ folders are globals shared by the whole test program, so they are
// saved before a test changes them and put back after it. No pool is made here: each test makes
// its own.
class dir_pool_test : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        temp_folder_test::SetUp();
        // Both hooks are read before the object model starts, so TearDown() puts back what was
        // there before this test.
        saved_expand_ = param_fname_expand;
        saved_compact_ = param_fname_compact;
        object_model_start();
        // The base default directory is the test folder: every pop of the
        // pool's update comes back here.
        ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
        // TearDown() reads these by position, so the order here (start, kernel, user, net, app)
        // must match it. It is not the order of the pool's own entries, where net comes before
        // user.
        saved_dirs_ = {dir_start, dir_kernel, dir_user, dir_net, dir_app};
    }
    void TearDown() override
    {
        // The object model stops before the globals are restored, so nothing done while it stops
        // can change the restored values.
        object_model_stop();
        param_fname_expand = saved_expand_;
        param_fname_compact = saved_compact_;
        dir_start = saved_dirs_[0];
        dir_kernel = saved_dirs_[1];
        dir_user = saved_dirs_[2];
        dir_net = saved_dirs_[3];
        dir_app = saved_dirs_[4];
        temp_folder_test::TearDown();
    }

    // Makes the folder (relative to the test folder) and gives its absolute name.
    std::string folder(const std::string& relative) const
    {
        // Creates the parents too and accepts a folder that exists already, so "start" may be made
        // before or after "start/QVKUser".
        std::filesystem::create_directories(at(relative));
        return at(relative);
    }

    // An index from 0 to 11 picks the entry directly. With -1 the pool looks for the symbol and,
    // if it is new, takes the first free entry.
    static void set(c_dir_pool& pool, const char* symbol, const std::string& path, INT32 index)
    {
        o_str text(path.c_str());
        pool.set_entry(symbol, &text, index);
    }

    static std::string expand(const char* name)
    {
        o_str out;
        c_dir_pool::expand_filename(out, name);
        return out.c_str();
    }

    static std::string compact(const std::string& name)
    {
        // The destination has to start out empty, because compact_filename() appends to it when no
        // entry matches.
        o_str out;
        c_dir_pool::compact_filename(out, o_str(name.c_str()));
        return out.c_str();
    }

    // The update enters folders to learn their absolute names; comparing this with root_ shows
    // that it came back.
    static std::string cwd() { return std::filesystem::current_path().string(); }

private:
    void (*saved_expand_)(o_str*, C_PCHAR) = nullptr;
    void (*saved_compact_)(o_str*, const o_str&) = nullptr;
    // Start, kernel, user, net and app, in that order.
    std::vector<o_str> saved_dirs_;
};

}  // namespace

TEST_F(dir_pool_test, class_and_parameter_table)
{
    c_factory_base* factory = c_dir_pool::get_factory();
    EXPECT_STREQ(factory->class_name.c_str(), "dir_pool");
    EXPECT_STREQ(factory->label.c_str(), "Directory pool");
    EXPECT_STREQ(factory->short_name.c_str(), "dir_pool");
    EXPECT_EQ(factory->super, c_obj_ui::get_factory());

    c_dir_pool pool;
    // The constructor registers the pool as the one the static calls use. The registration ends
    // with the pool, so each test must keep its pool alive while it expands or compacts names.
    EXPECT_EQ(c_dir_pool::instance, &pool);
    EXPECT_EQ(pool.count, 12);
    // A fresh pool holds twelve zeros here. After an update the list holds the indices of the
    // entries that have a path, such as {4} when only entry 4 is set, so its values are indices
    // and not flags.
    EXPECT_EQ(pool.in_use, std::vector<INT32>(12, 0));
    ASSERT_EQ(pool._params.nb, 36);
    // The letter in a parameter name stands for the index of the entry: "dir_c_path" is entry 2
    // and "dir_h_symbol" entry 7.
    const char letters[] = "abcdefghijkl";
    for (INT32 j = 0; j < 12; j++) {
        const std::string base = std::string("dir_") + letters[j];
        // An entry takes three slots in a row, starting at slot 1. Entry 2 has slots 7, 8 and 9,
        // and entry 11 ends at slot 36, the last of the 36 parameters.
        const c_param& symbol = pool._params.data[3 * j + 1];
        const c_param& path = pool._params.data[3 * j + 2];
        const c_param& absolute = pool._params.data[3 * j + 3];
        EXPECT_EQ(symbol.get_name(), base + "_symbol");
        EXPECT_EQ(path.get_name(), base + "_path");
        EXPECT_EQ(absolute.get_name(), base + "_path_absolute");
        EXPECT_EQ(symbol.get_type(), static_cast<UINT32>(param_type::Reference));
        EXPECT_EQ(path.get_type(), static_cast<UINT32>(param_type::Reference));
        // The lock is a flag kept in the type word beside the type, so the whole word is compared
        // here.
        EXPECT_EQ(absolute.get_type_word(), static_cast<UINT32>(param_type::String) | PARAM_TYPE_LOCKED);
        EXPECT_TRUE(absolute.is_locked());
        EXPECT_FALSE(symbol.is_locked());
        // The parameters point at the pool's own strings, so setting a parameter changes the entry
        // itself, with no second copy to keep in step.
        EXPECT_EQ(symbol.value, &pool.symbols[j]);
        EXPECT_EQ(path.value, &pool.paths[j]);
        EXPECT_EQ(absolute.value, &pool.paths_absolute[j]);
    }
}

TEST_F(dir_pool_test, update_finds_absolute_folders_and_comes_back)
{
    // The entry below is given the relative path "media", which is resolved from the default
    // directory, here the test folder. The path stays as written; only the absolute folder gets
    // the full name.
    const std::string media = folder("media");
    c_dir_pool pool;
    set(pool, "media", "media", 4);
    EXPECT_EQ(pool.in_use, std::vector<INT32>{4});
    EXPECT_STREQ(pool.symbols[4].c_str(), "media");
    EXPECT_STREQ(pool.paths[4].c_str(), "media");
    EXPECT_EQ(pool.paths_absolute[4].c_str(), media);
    EXPECT_EQ(cwd(), root_);

    // A folder that can't be entered stays in use and keeps its last
    // absolute folder; an emptied path empties it.
    set(pool, "media", "no/such/folder", 4);
    EXPECT_EQ(pool.in_use, std::vector<INT32>{4});
    EXPECT_EQ(pool.paths_absolute[4].c_str(), media);
    EXPECT_EQ(cwd(), root_);
    set(pool, "media", "", 4);
    // Being in use depends on the path alone: the symbol "media" is still given here, yet the
    // entry leaves the list.
    EXPECT_TRUE(pool.in_use.empty());
    EXPECT_STREQ(pool.paths_absolute[4].c_str(), "");
}

TEST_F(dir_pool_test, set_entry_by_name_takes_the_same_symbol_or_the_first_free_one)
{
    const std::string a = folder("a");
    const std::string b = folder("b");
    c_dir_pool pool;
    set(pool, "start", a, 0);
    struct step {
        const char* symbol;
        std::string path;
        INT32 index;  // the entry expected to hold the symbol
    };
    // Entry 0 is already taken by "start", so the search for a free entry begins to succeed at 1.
    // Each step depends on the entries filled by the steps before it, so the rows can't be
    // reordered.
    const step steps[] = {
        {"kernel", a, 1},   // first free entry of a fresh pool
        {"net", b, 2},
        {"kernel", b, 1},   // the same symbol: its entry again
        {"Kernel", a, 3},   // symbols keep their case
        {"user", b, 4},
    };
    for (const step& s : steps) {
        set(pool, s.symbol, s.path, -1);
        EXPECT_STREQ(pool.symbols[s.index].c_str(), s.symbol);
        EXPECT_EQ(pool.paths[s.index].c_str(), s.path);
    }
    // The second "kernel" replaced the path in entry 1 instead of taking a new entry, which is why
    // five symbols fill just entries 0 to 4.
    EXPECT_EQ(pool.paths[1].c_str(), b);
    EXPECT_EQ(pool.in_use, (std::vector<INT32>{0, 1, 2, 3, 4}));

    // A full pool takes no new symbol.
    for (INT32 i = 5; i < 12; i++)
        set(pool, ("s" + std::to_string(i)).c_str(), a, -1);
    // The seven symbols s5 to s11 land in entries 5 to 11 in turn, so finding the last one in
    // entry 11 shows that the pool is full.
    EXPECT_STREQ(pool.symbols[11].c_str(), "s11");
    set(pool, "extra", b, -1);
    for (const o_str& symbol : pool.symbols)
        EXPECT_STRNE(symbol.c_str(), "extra");
    // An index past the pool is refused.
    print_probe probe;
    set(pool, "far", a, 12);
    // Twelve is the first index past the end, the closest value that must be refused.
    EXPECT_TRUE(probe.has("c_dir_pool::set_entry() index 12 out of range 0..11"));
}

TEST_F(dir_pool_test, parameters_update_the_pool)
{
    const std::string c = folder("c");
    c_dir_pool pool;
    c_param* symbol = pool._params.get_param_by_name("dir_c_symbol");
    c_param* path = pool._params.get_param_by_name("dir_c_path");
    c_param* absolute = pool._params.get_param_by_name("dir_c_path_absolute");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(c_param::set_value_from_str(symbol, "pics"), QVK_OK);
    EXPECT_EQ(c_param::set_value_from_str(path, "c"), QVK_OK);
    // Setting the parameters is enough to bring the entry into use and find its folder; no call to
    // set_entry() is needed.
    EXPECT_EQ(pool.in_use, std::vector<INT32>{2});
    EXPECT_EQ(pool.paths_absolute[2].c_str(), c);
    // Expansion puts in the path as it was written, "c", and not the absolute folder, so a
    // relative path gives a relative name.
    EXPECT_EQ(expand("%pics%/x.png"), "c/x.png");
    // The absolute folder is worked out by the pool from the path. The lock refuses a value from
    // outside and leaves the old one in place.
    EXPECT_EQ(c_param::set_value_from_str(absolute, "/elsewhere"), ERR_LOCKED);
    EXPECT_EQ(pool.paths_absolute[2].c_str(), c);
}

TEST_F(dir_pool_test, expansion_of_a_leading_symbol)
{
    const std::string user = folder("QVKUser");
    const std::string caps = folder("caps");
    c_dir_pool pool;
    set(pool, "user", user, 0);
    set(pool, "CAPS", caps, 1);
    set(pool, "empty", "", 2);
    struct case_t {
        const char* name;
        std::string result;
        bool reported;
    };
    // A name that can't be resolved comes back unchanged. A message is expected just for names
    // that begin with a percent sign and find no entry in use, which includes "%user" with no
    // closing sign.
    const case_t cases[] = {
        {"%user%/img/a.png", user + "/img/a.png", false},
        {"%USER%/x", user + "/x", false},   // upper case in the name matches lower case
        {"%User%/x", user + "/x", false},
        {"%user%", user, false},
        {"%CAPS%/x", caps + "/x", false},
        {"%caps%/x", "%caps%/x", true},     // lower case never matches upper case
        {"%nope%/x", "%nope%/x", true},
        {"%empty%/x", "%empty%/x", true},   // an entry without path is not in use
        {"%user", "%user", true},
        {"plain/name.png", "plain/name.png", false},
        {"", "", false},
    };
    for (const case_t& c : cases) {
        // Each case needs its own probe. For the empty name the text looked for ends right after
        // "substitute in ", so a message left from an earlier case would match it.
        print_probe probe;
        EXPECT_EQ(expand(c.name), c.result) << c.name;
        EXPECT_EQ(probe.has(std::string("c_dir_pool::expand_filename() Can't find dir_name to substitute in ") +
                            c.name),
                  c.reported)
            << c.name;
    }
    o_str out("old");
    // A null name empties the destination, so the old text is not taken for a result.
    c_dir_pool::expand_filename(out, nullptr);
    EXPECT_STREQ(out.c_str(), "");

    // The name may be the destination's own text.
    o_str same("%user%/b.png");
    // The source points into the string being written, and the result is longer than the source.
    // The name must be read in full before the destination's text is replaced.
    c_dir_pool::expand_filename(same, same.c_str());
    EXPECT_EQ(same.c_str(), user + "/b.png");
}

TEST_F(dir_pool_test, expansion_without_a_pool_keeps_the_name)
{
    ASSERT_EQ(c_dir_pool::instance, nullptr);
    print_probe probe;
    EXPECT_EQ(expand("%user%/a.png"), "%user%/a.png");
    EXPECT_TRUE(probe.has("c_dir_pool::expand_filename() NULL dir_pool when processing %user%/a.png"));
}

TEST_F(dir_pool_test, compaction_uses_the_last_matching_entry)
{
    const std::string start = folder("start");
    const std::string user = folder("start/QVKUser");
    c_dir_pool pool;
    set(pool, "start", start, 0);
    set(pool, "user", user, 1);
    struct case_t {
        std::string name;
        std::string result;
    };
    // The first name lies in both folders: entry 0 would give "%start%/QVKUser/img/a.png", but
    // entry 1 comes later and gives "%user%/img/a.png". The name that equals a folder becomes the
    // bare symbol with no slash after it.
    const std::vector<case_t> cases = {
        {user + "/img/a.png", "%user%/img/a.png"},    // the later, deeper entry wins
        {start + "/other/b.png", "%start%/other/b.png"},
        {user, "%user%"},
        {"/somewhere/else.png", "/somewhere/else.png"},
        {root_ + "/START/QVKUser/a.png", root_ + "/START/QVKUser/a.png"},  // case matters
    };
    for (const case_t& c : cases)
        EXPECT_EQ(compact(c.name), c.result) << c.name;

    // Without a match the name is appended to what the destination holds.
    o_str out("prefix:");
    c_dir_pool::compact_filename(out, o_str("/x/y"));
    EXPECT_STREQ(out.c_str(), "prefix:/x/y");

}

TEST_F(dir_pool_test, deeper_folder_set_first_loses_to_the_outer_one)
{
    const std::string start = folder("start");
    const std::string user = folder("start/QVKUser");
    c_dir_pool pool;
    set(pool, "user", user, 0);
    set(pool, "start", start, 1);
    // Both folders match again, but "start" now has the higher index. The position in the pool
    // decides, not the length of the match, so nested folders have to be entered from the outside
    // in.
    EXPECT_EQ(compact(user + "/img/a.png"), "%start%/QVKUser/img/a.png");
}

TEST_F(dir_pool_test, compaction_with_the_plain_path_and_the_same_object)
{
    c_dir_pool pool;
    // A folder that can't be entered: no absolute folder, the path is used.
    set(pool, "far", "not/made/yet", 3);
    EXPECT_EQ(pool.in_use, std::vector<INT32>{3});
    EXPECT_STREQ(pool.paths_absolute[3].c_str(), "");
    EXPECT_EQ(compact("not/made/yet/x.png"), "%far%/x.png");

    o_str same("not/made/yet/x.png");
    print_probe probe;
    // Source and destination are the same object, so the call reports it and returns with the text
    // untouched, although entry 3 would match.
    c_dir_pool::compact_filename(same, same);
    EXPECT_TRUE(probe.has("c_dir_pool::compact_filename() with same src and dst : skipping"));
    EXPECT_STREQ(same.c_str(), "not/made/yet/x.png");
}

TEST_F(dir_pool_test, write_compact_escapes_quotes_within_the_buffer)
{
    const std::string user = folder("QVKUser");
    c_dir_pool pool;
    set(pool, "user", user, 0);
    struct case_t {
        std::string name;
        std::string written;
    };
    const std::vector<case_t> cases = {
        {user + "/a \"b\".png", "%user%/a \\\"b\\\".png"},
        {"/elsewhere/\"q\"", "/elsewhere/\\\"q\\\""},
        {"", ""},
    };
    for (const case_t& c : cases) {
        char buffer[256];
        // The filler shows which bytes were written: a terminating zero would replace the '#' that
        // follows the text.
        std::memset(buffer, '#', sizeof buffer);
        char* cursor = buffer;
        const o_str name(c.name.c_str());
        // The end pointer is one past the last usable byte. The cursor is passed by address and
        // moves to just after the last character written, so its distance from the start is the
        // written length.
        EXPECT_TRUE(c_dir_pool::write_compact(&cursor, buffer + sizeof buffer, name));
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(cursor - buffer)), c.written);
        EXPECT_EQ(*cursor, '#') << "no terminating zero";
        // The length counts the added backslashes but no terminating zero. For the second name, 14
        // characters with two quotes give 16.
        EXPECT_EQ(c_dir_pool::compact_length(name), static_cast<INT32>(c.written.size()));
    }

    // A buffer too small is never passed, and a quote is not split from its
    // backslash.
    char small[10];
    std::memset(small, '#', sizeof small);
    char* cursor = small;
    print_probe probe;
    // The limit is 8 bytes although the array has 10. "/abcdef" takes 7, and the one byte left
    // can't hold both the backslash and the quote, so writing stops at 7 and the call gives false.
    EXPECT_FALSE(c_dir_pool::write_compact(&cursor, small + 8, o_str("/abcdef\"gh")));
    EXPECT_EQ(cursor, small + 7);
    EXPECT_EQ(std::string(small, 7), "/abcdef");
    // The first byte past the given end, still inside the array, so an overrun would show here.
    EXPECT_EQ(small[8], '#');
    EXPECT_TRUE(probe.has("c_dir_pool::write_compact() no room to write"));
}

TEST_F(dir_pool_test, file_name_parameters_expand_through_the_pool)
{
    const std::string user = folder("QVKUser");
    c_dir_pool pool;
    set(pool, "user", user, 0);
    c_pool_user object;
    EXPECT_EQ(c_param::set_value_from_str(object._params.get_param(0), "%user%/img/a.png"), QVK_OK);
    EXPECT_EQ(object.picture.c_str(), user + "/img/a.png");
    // The folder "shows" is not created: expansion works on the text and doesn't ask whether the
    // result exists.
    EXPECT_EQ(c_param::set_value_from_str(object._params.get_param(1), "%USER%/shows"), QVK_OK);
    EXPECT_EQ(object.folder.c_str(), user + "/shows");
    // The hook is called directly below, so a null pointer has to end the test here.
    ASSERT_NE(param_fname_compact, nullptr);
    o_str out;
    param_fname_compact(&out, object.picture);
    EXPECT_STREQ(out.c_str(), "%user%/img/a.png");
}

TEST_F(dir_pool_test, saved_file_names_carry_the_user_symbol)
{
    const std::string user = folder("QVKUser");
    c_dir_pool pool;
    set(pool, "user", user, 0);
    c_pool_user object;
    // The string is set directly, not through its parameter, so it holds the full name. The symbol
    // found in the file must therefore come from saving.
    object.picture.set((user + "/img/a.png").c_str());
    const std::string file = at("one.pool_user");
    ASSERT_EQ(object.save(file.c_str()), 0);
    const std::string text = files_test::read_bytes(file);
    EXPECT_NE(text.find("\"%user%/img/a.png\""), std::string::npos) << text;
    EXPECT_EQ(text.find(user + "/img"), std::string::npos) << text;

    c_pool_user loaded;
    ASSERT_EQ(loaded.load(file.c_str()), 0);
    // Loading expands the symbol again, so objects in memory hold full names and files hold the
    // short form.
    EXPECT_EQ(loaded.picture.c_str(), user + "/img/a.png");
}

TEST_F(dir_pool_test, start_up_sets_the_environment_entries)
{
    dir_start.set(folder("start").c_str());
    dir_kernel.set(folder("start/QVKKernel").c_str());
    dir_user.set(folder("QVKUser").c_str());
    dir_net.set(folder("QVKUser/net").c_str());
    dir_app.set(folder("QVKUser/apps").c_str());
    // start_up() hangs the pool under the node of this name, so the node has to be there before
    // the call.
    c_obj_ui* pref = c_obj_ui::obj_new<c_node_ui>(c_root::root);
    pref->set_name_ui("NODE_PREF");

    c_dir_pool* pool = c_dir_pool::start_up();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool, c_dir_pool::instance);
    EXPECT_EQ(pool->_root, pref);
    // The order matters for compaction, where the last match wins. App (4) lies inside user (3)
    // and kernel (1) inside start (0), so the deeper symbol is chosen. Net (2) comes before user,
    // so a name in the net folder gets "%user%/net" in front.
    const char* symbols[] = {"start", "kernel", "net", "user", "app"};
    const o_str* dirs[] = {&dir_start, &dir_kernel, &dir_net, &dir_user, &dir_app};
    for (INT32 i = 0; i < 5; i++) {
        EXPECT_STREQ(pool->symbols[i].c_str(), symbols[i]);
        EXPECT_STREQ(pool->paths[i].c_str(), dirs[i]->c_str());
        EXPECT_STREQ(pool->paths_absolute[i].c_str(), dirs[i]->c_str());
    }
    EXPECT_EQ(pool->in_use, (std::vector<INT32>{0, 1, 2, 3, 4}));
    EXPECT_EQ(compact(std::string(dir_user.c_str()) + "/img/a.png"), "%user%/img/a.png");
    EXPECT_EQ(compact(std::string(dir_app.c_str()) + "/x.lua"), "%app%/x.lua");
    EXPECT_EQ(compact(std::string(dir_kernel.c_str()) + "/k"), "%kernel%/k");
    EXPECT_EQ(cwd(), root_);

    // A second start-up keeps the pool and its entries.
    EXPECT_EQ(c_dir_pool::start_up(), pool);
    EXPECT_EQ(pool->in_use, (std::vector<INT32>{0, 1, 2, 3, 4}));
}

TEST_F(dir_pool_test, pool_file_in_the_user_folder_keeps_user_symbols)
{
    dir_start.set(folder("start").c_str());
    dir_kernel.set(folder("start/QVKKernel").c_str());
    dir_user.set(folder("QVKUser").c_str());
    dir_net.set(folder("QVKUser/net").c_str());
    dir_app.set(folder("QVKUser/apps").c_str());
    const std::string media = folder("media");
    {
        c_dir_pool* pool = c_dir_pool::start_up();
        ASSERT_NE(pool, nullptr);
        set(*pool, "media", media, 7);
        // The name is given without its extension; the class adds ".dir_pool", as the file read
        // below shows.
        ASSERT_EQ(c_obj_ui::save_to_class_file(pool, (std::string(dir_user.c_str()) + "/default").c_str()), 0);
        // start_up() returns a pool that exists already, so the first one must go before the
        // second call can build a pool from the file.
        delete pool;
    }
    const std::string file = std::string(dir_user.c_str()) + "/default.dir_pool";
    const std::string text = files_test::read_bytes(file);
    EXPECT_NE(text.find("dir_h_symbol"), std::string::npos) << text;
    ASSERT_EQ(c_dir_pool::instance, nullptr);

    // The environment's folders moved: the entries follow, the user's own
    // entry comes back from the file.
    dir_user.set(folder("QVKUser2").c_str());
    // The file is copied because start-up looks for it in the current user folder, which has just
    // changed.
    std::filesystem::copy_file(file, std::string(dir_user.c_str()) + "/default.dir_pool");
    print_probe probe;
    c_dir_pool* pool = c_dir_pool::start_up();
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->symbols[7].c_str(), "media");
    EXPECT_EQ(pool->paths_absolute[7].c_str(), media);
    EXPECT_STREQ(pool->symbols[3].c_str(), "user");
    // The file was saved with the old user folder in entry 3. The environment's value has to win
    // over it, while entry 7, which the environment doesn't set, keeps what the file holds.
    EXPECT_STREQ(pool->paths[3].c_str(), dir_user.c_str());
    EXPECT_EQ(expand("%media%/clip.mov"), media + "/clip.mov");
    EXPECT_EQ(expand("%user%/a.png"), std::string(dir_user.c_str()) + "/a.png");
}
