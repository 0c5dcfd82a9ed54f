// The script tables qvk.dir and qvk.file: argument errors, folders and the
// default-directory stack, listings, file tests, copies, moves, deletions,
// renames, queued reads, name splitting and the drive list read from a
// made-up device tree.
#include <gtest/gtest.h>

#include "lua/lua_dir_file_fixture.h"

namespace {

// Runs scripts against qvk.dir and qvk.file in a temporary folder, then checks both what the
// script gets back and what happened on disk. The fixture makes that folder the current and
// default directory, so a relative name in a script and a path from at() reach the same file.
// Three kinds of failure are told apart: bad arguments raise an error, values that are no usable
// text mostly print a line, and failed disk operations print and return a text. The drive tests
// write their own mount table and device tree into the folder and have the drive list read those.
TEST_F(LuaDirFileTest, TablesHoldTheirFunctions)
{
    for (const char* name : {"is_exist", "create", "remove", "rename", "move", "get_def", "set_def", "push_def",
                             "pop_def", "get_dir_start", "get_dir_kernel", "get_dir_user", "get_dir_net",
                             "get_files", "get_dirs"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.dir.") + name + ")"), "function") << name;
    for (const char* name : {"read_async", "is_exist", "create", "read_text", "get_modification_date", "remove",
                             "move", "copy", "rename", "get_dir_name", "get_file_name", "get_name_pure", "get_ext",
                             "list_drive", "do_dialog_open", "do_dialog_save", "do_dialog_folder"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.file.") + name + ")"), "function") << name;
    // The folder table's rename and move are the file table's functions.
    for (const char* call : {"qvk.dir.rename('', 'b')", "qvk.dir.move('', 'b')"}) {
        print_probe probe;
        EXPECT_EQ(lua_run(L, call), "");
        EXPECT_TRUE(probe.has(std::string("n_file::") + (call[8] == 'r' ? "rename" : "move") +
                              "() : filename source name not a string"))
            << call;
    }
}

TEST_F(LuaDirFileTest, ArgumentErrorsRaise)
{
    struct error_case {
        const char* call;
        const char* message;
    };
    // A nil raises, while a table, a boolean or an empty text does not, as the next test shows. An
    // explicit nil counts as an argument: copy('a', nil) passes the count of 2 and then fails on
    // the type at position 2.
    const error_case cases[] = {
        {"qvk.file.get_name_pure()", "not the right arguments number : 0 instead of 1."},
        {"qvk.file.get_name_pure(nil)", "at position 1 nil where string needed"},
        {"qvk.dir.is_exist('a', 'b')", "not the right arguments number : 2 instead of 1."},
        {"qvk.dir.create(nil)", "at position 1 nil where string needed"},
        {"qvk.dir.get_files()", "0 arguments instead of 1 or 2."},
        {"qvk.dir.get_dirs(nil, '*')", "at position 1 nil where string needed"},
        {"qvk.file.copy('a')", "1 arguments instead of 2 or 3."},
        {"qvk.file.copy('a', nil)", "at position 2 nil where string needed"},
        {"qvk.file.rename(nil, 'x')", "at position 1 nil where string needed"},
        {"qvk.file.rename('x', nil)", "at position 2 nil where string needed"},
        {"qvk.file.move(nil, 'x')", "at position 1 nil where string needed"},
        {"qvk.file.read_async('x', 'f')", "at position 1 no number but a String"},
        {"qvk.file.read_async(nil, 'f')", "at position 1 no number but a Nil"},
        {"qvk.file.read_async(3, nil)", "at position 2 nil where string needed"},
        {"qvk.file.do_dialog_open()", "0 arguments instead of 1 or 2 or 3."},
        {"qvk.file.do_dialog_open('a', nil)", "at position 2 nil where string needed"},
        {"qvk.file.do_dialog_save('a', 'b', 'c')", "3 arguments instead of 1 or 2."},
    };
    for (const error_case& one : cases) {
        const std::string error = lua_run(L, one.call);
        EXPECT_NE(error.find(one.message), std::string::npos) << one.call << " gave: " << error;
    }
}

TEST_F(LuaDirFileTest, ValuesThatAreNoTextPrintAndGiveNoResult)
{
    // results is the number of values the call returns, counted with select('#'), so a returned
    // nil counts as 1 and no value as 0.
    struct print_case {
        const char* call;
        const char* line;  // null: nothing printed
        int results;
    };
    const print_case cases[] = {
        {"qvk.dir.is_exist({})", "n_dir::is_exist() : directory name not a string", 0},
        {"qvk.dir.get_files({})", "n_dir::get_files() : directory name not a string", 0},
        {"qvk.dir.get_files('.', {})", "n_dir::get_files() : pattern not a string", 0},
        {"qvk.file.is_exist('')", "n_file::is_exist() : filename name not a string", 0},
        {"qvk.file.get_modification_date(true)", "n_file::get_modification_date() : filename name not a string", 0},
        {"qvk.file.remove('')", "n_file::remove() : filename name not a string", 0},
        {"qvk.file.move('', 'b')", "n_file::move() : filename source name not a string", 0},
        {"qvk.file.move('a', '')", "n_file::move() : filename destination name not a string", 0},
        {"qvk.file.copy({}, 'b')", "n_file::copy() : filename source name not a string", 0},
        {"qvk.file.copy('a', '')", "n_file::copy() : filename destination name not a string", 0},
        {"qvk.file.rename('', 'b')", "n_file::rename() : filename source name not a string", 0},
        {"qvk.file.get_file_name({})", "n_file::get_file_name() : filename name not a string", 0},
        {"qvk.file.read_async(2, {})", "n_file::read_async() : filename name not a string", 0},
        // These give their named result after the message.
        {"qvk.file.create('')", "n_file::create() : filename name not a string", 1},
        {"qvk.file.read_text('')", "n_file::read_text() : filename name not a string", 1},
        // These give nothing without a message.
        {"qvk.file.get_dir_name({})", nullptr, 0},
        {"qvk.file.get_name_pure({})", nullptr, 0},
        {"qvk.file.get_ext(false)", nullptr, 0},
    };
    for (const print_case& one : cases) {
        // Every case calls from the same script place: each on its own.
        lua_error_flood_reset();
        // A new probe for each row, so a line printed by an earlier one can't satisfy this check.
        print_probe probe;
        EXPECT_EQ(results(one.call), one.results) << one.call;
        if (one.line) {
            EXPECT_TRUE(probe.has(one.line)) << one.call;
        } else {
            EXPECT_TRUE(probe.quiet()) << one.call;
        }
    }
    // The single result counted above is false for create and nil for read_text; lua_text shows
    // nil as "<nil>".
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.create(''))"), "false");
    EXPECT_EQ(lua_text(L, "return qvk.file.read_text('')"), "<nil>");
}

TEST_F(LuaDirFileTest, NamesAreSplit)
{
    struct name_case {
        const char* path;
        const char* pure;       // get_name_pure
        const char* extension;  // get_ext, null: nothing
        const char* file;       // get_file_name
        const char* folder;     // get_dir_name
    };
    // The name and extension part at the last dot of the whole path, the file and folder at the
    // last separator. "a/b.c.d" gives "b.c" and "d". In "a.b/c" the last dot is in the folder, so
    // the extension is "b/c" and the pure name is empty. A backslash separates like a slash, and a
    // dot at the very end gives no extension.
    const name_case cases[] = {
        {"a/b.c.d", "b.c", "d", "b.c.d", "a"},
        {"x/y/z.txt", "z", "txt", "z.txt", "x/y"},
        {"name", "name", nullptr, "name", ""},
        {"a.b/c", "", "b/c", "c", "a.b"},
        {"a\\b.txt", "b", "txt", "b.txt", "a"},
        {"dir/file.", "file", nullptr, "file.", "dir"},
        {"", "", nullptr, "", ""},
    };
    for (const name_case& one : cases) {
        // Long brackets keep the backslash of a\b.txt as it is; between plain quotes Lua would
        // read \b as a backspace.
        const std::string arg = quoted(one.path);
        EXPECT_EQ(lua_text(L, "return qvk.file.get_name_pure(" + arg + ")"), one.pure) << one.path;
        if (one.extension) {
            EXPECT_EQ(lua_text(L, "return qvk.file.get_ext(" + arg + ")"), one.extension) << one.path;
        } else {
            // Without an extension the function returns no value, not an empty text.
            EXPECT_EQ(results("qvk.file.get_ext(" + arg + ")"), 0) << one.path;
        }
        EXPECT_EQ(lua_text(L, "return qvk.file.get_file_name(" + arg + ")"), one.file) << one.path;
        EXPECT_EQ(lua_text(L, "return qvk.file.get_dir_name(" + arg + ")"), one.folder) << one.path;
    }
}

TEST_F(LuaDirFileTest, FolderExistence)
{
    fs::create_directories(at("there"));
    // Made on disk so that the false expected below comes from the .nil ending and not from a
    // missing folder.
    fs::create_directories(at("gone.nil"));
    write_file(at("plain.txt"), "x");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist('there'))"), "true");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist(" + quoted(at("there")) + "))"), "true");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist('missing'))"), "false");
    // A plain file of that name does not count as a folder.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist('plain.txt'))"), "false");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist('gone.nil'))"), "false");

    // With the virtual file system on, even a folder that exists is answered with false and a
    // printed message. The flag is global, so it is set back at the end.
    vfile_on = true;
    print_probe probe;
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.is_exist('there'))"), "false");
    EXPECT_TRUE(probe.has("c_dir::is_exist() no directory method yet when vfile is On (QVK Virtual file system)"));
    vfile_on = false;
}

TEST_F(LuaDirFileTest, FoldersAreCreatedAndRemoved)
{
    // All missing parents are made in one call.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.create('one/two/three'))"), "true");
    EXPECT_TRUE(fs::is_directory(at("one/two/three")));
    // A file deep inside shows that remove takes the folder with its whole content.
    write_file(at("one/two/file.txt"), "x");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.remove('one'))"), "true");
    EXPECT_FALSE(fs::exists(at("one")));
    // Nothing is left to remove, so the second call answers false without raising an error.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.remove('one'))"), "false");
}

TEST_F(LuaDirFileTest, RemovingTheRootHomeEmptyOrDotDotIsRefused)
{
    fs::create_directories(at("keep/inner"));
    // A path with ".." in it is refused for its form, whatever it leads to: keep/../keep is just
    // keep, an ordinary folder, and still gets false. The root and the home folder are the real
    // ones of the user running the test, so remove has to refuse the name before it deletes
    // anything.
    std::vector<std::string> names = {"/", "", "keep/../keep", "keep/inner/..", root_ + "/keep/../keep"};
    const char* home = std::getenv("HOME");
    // HOME may be unset or empty, and the empty name is in the list already.
    if (home && *home)
        names.push_back(home);
    for (const std::string& name : names) {
        EXPECT_EQ(lua_text(L, "return tostring(qvk.dir.remove(" + quoted(name) + "))"), "false") << name;
        // Checked after each name, so a failure points at the one that deleted something.
        EXPECT_TRUE(fs::is_directory(at("keep/inner"))) << name;
    }
    EXPECT_TRUE(fs::is_directory("/"));
}

TEST_F(LuaDirFileTest, DefaultDirectoryStack)
{
    fs::create_directories(at("sub"));
    fs::create_directories(at("other"));
    // The depth is compared with the one found here, so the test does not depend on the stack
    // starting at 0.
    const INT32 index = c_dir::def_index;
    EXPECT_EQ(lua_text(L, "return qvk.dir.get_def()"), root_);
    EXPECT_EQ(lua_run(L, "qvk.dir.push_def('sub')"), "");
    // push_def adds an entry and enters the folder; set_def below replaces the top entry and
    // leaves the index alone.
    EXPECT_EQ(c_dir::def_index, index + 1);
    EXPECT_EQ(lua_text(L, "return qvk.dir.get_def()"), at("sub"));
    EXPECT_EQ(fs::current_path().string(), at("sub"));
    EXPECT_EQ(lua_run(L, "qvk.dir.set_def(" + quoted(at("other")) + ")"), "");
    EXPECT_EQ(c_dir::def_index, index + 1);
    EXPECT_EQ(lua_text(L, "return qvk.dir.get_def()"), at("other"));
    EXPECT_EQ(fs::current_path().string(), at("other"));

    // An empty push moves the index without changing folder.
    EXPECT_EQ(lua_run(L, "qvk.dir.push_def('')"), "");
    EXPECT_EQ(c_dir::def_index, index + 2);
    EXPECT_EQ(fs::current_path().string(), at("other"));
    // The empty push repeated the folder, so popping it changes the index and nothing else.
    EXPECT_EQ(lua_text(L, "return qvk.dir.pop_def()"), at("other"));
    EXPECT_EQ(c_dir::def_index, index + 1);
    EXPECT_EQ(fs::current_path().string(), at("other"));

    // pop_def returns the folder that is the default after the pop, not the entry it dropped: the
    // result is the root, while "other" was on top.
    EXPECT_EQ(lua_text(L, "return qvk.dir.pop_def()"), root_);
    EXPECT_EQ(c_dir::def_index, index);
    EXPECT_EQ(fs::current_path().string(), root_);

    // A folder that can't be entered leaves the entry as it was.
    EXPECT_EQ(lua_run(L, "qvk.dir.set_def('no_such_folder')"), "");
    // The failed set_def raises no error; the old default and current folder show that it did
    // nothing.
    EXPECT_EQ(lua_text(L, "return qvk.dir.get_def()"), root_);
    EXPECT_EQ(fs::current_path().string(), root_);
}

TEST_F(LuaDirFileTest, EnvironmentFolders)
{
    const std::pair<o_str*, const char*> folders[] = {
        {&dir_start, "get_dir_start"}, {&dir_kernel, "get_dir_kernel"},
        {&dir_user, "get_dir_user"},   {&dir_net, "get_dir_net"},
    };
    for (const auto& folder : folders) {
        const std::string text = std::string("/made/up/") + folder.second;
        // The four folders are process-wide globals, so each is kept and put back for the tests
        // that follow.
        const o_str kept(*folder.first);
        // The path is not on disk: the getter hands back the stored text without looking for the
        // folder.
        folder.first->set(text.c_str());
        EXPECT_EQ(lua_text(L, std::string("return qvk.dir.") + folder.second + "()"), text);
        folder.first->set_str(kept);
    }
}

TEST_F(LuaDirFileTest, ListingsOfAFolder)
{
    // Written out of order, yet the lists below are expected in name order. c.nil is never listed,
    // even without a pattern.
    write_file(at("list/b.txt"), "b");
    write_file(at("list/a.lua"), "a");
    write_file(at("list/c.nil"), "c");
    fs::create_directories(at("list/d_folder"));
    fs::create_directories(at("list/e_folder"));
    fs::create_directories(at("empty"));

    // The template takes the call in place of %s. A call that returns nothing leaves t nil, and
    // table.concat would raise on that, hence the guard.
    const std::string join = "local t = %s; if t == nil then return '<none>' end; return table.concat(t, ',')";
    auto listing = [&](const std::string& call) {
        std::string code = join;
        code.replace(code.find("%s"), 2, call);
        return lua_text(L, code);
    };
    EXPECT_EQ(listing("qvk.dir.get_files('list')"), "a.lua,b.txt");
    // An explicit nil as pattern is the same as none here, although a nil folder name raises.
    EXPECT_EQ(listing("qvk.dir.get_files('list', nil)"), "a.lua,b.txt");
    EXPECT_EQ(listing("qvk.dir.get_files('list', '*.lua')"), "a.lua");
    // The pattern ignores case: *.TXT finds b.txt.
    EXPECT_EQ(listing("qvk.dir.get_files(" + quoted(at("list")) + ", '*.TXT')"), "b.txt");
    EXPECT_EQ(listing("qvk.dir.get_dirs('list')"), "d_folder,e_folder");
    EXPECT_EQ(listing("qvk.dir.get_dirs('list', 'e*')"), "e_folder");
    // Nothing at all, not an empty table.
    EXPECT_EQ(results("qvk.dir.get_files('empty')"), 0);
    EXPECT_EQ(results("qvk.dir.get_dirs('empty')"), 0);
    EXPECT_EQ(results("qvk.dir.get_files('list', '*.none')"), 0);
    EXPECT_EQ(results("qvk.dir.get_files('no_such_folder')"), 0);
    // The listing leaves the current folder as it was.
    EXPECT_EQ(fs::current_path().string(), root_);
}

TEST_F(LuaDirFileTest, FileExistenceCreationAndText)
{
    write_file(at("here.txt"), "line one\nline two");
    // Exists on disk and is still reported missing, because of its .nil ending.
    write_file(at("real.nil"), "x");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.is_exist('here.txt'))"), "true");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.is_exist('nothing.txt'))"), "false");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.is_exist('real.nil'))"), "false");

    // create: made with its folders, an existing file is left alone.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.create('new/deeper/made.txt'))"), "true");
    EXPECT_TRUE(fs::is_regular_file(at("new/deeper/made.txt")));
    EXPECT_EQ(fs::file_size(at("new/deeper/made.txt")), 0u);
    // true means that the file is there afterwards, not that it was made. The text read next
    // proves that the existing file was not emptied.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.create('here.txt'))"), "true");
    EXPECT_EQ(read_file(at("here.txt")), "line one\nline two");
    // A .nil name is refused outright, and no file may appear.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.create('never.nil'))"), "false");
    EXPECT_FALSE(fs::exists(at("never.nil")));

    EXPECT_EQ(lua_text(L, "return qvk.file.read_text('here.txt')"), "line one\nline two");
    // A missing file reads as nil, not as an empty text.
    EXPECT_EQ(lua_text(L, "return qvk.file.read_text('nothing.txt')"), "<nil>");
}

TEST_F(LuaDirFileTest, FileExistenceInAVirtualFileBundle)
{
    // The marker line names the file inside the bundle, and the lines after it are its content.
    write_file(at("bundle.txt"), "//QVK::filename inside.txt\nhello\n");
    write_file(at("outside.txt"), "x");
    c_file::open_vfile_load(o_str(at("bundle.txt").c_str()));
    ASSERT_TRUE(vfile_on);
    // Once the bundle is loaded, names are looked up in it and not on disk: inside.txt exists in
    // the bundle alone, and outside.txt, though it is on disk, is not found.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.is_exist('inside.txt'))"), "true");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.is_exist('outside.txt'))"), "false");
}

TEST_F(LuaDirFileTest, ModificationDate)
{
    write_file(at("dated.txt"), "x");
    // A fixed time makes the result exact: the script gets whole seconds since 1970. A missing
    // file gives 0, not nil.
    set_mtime(at("dated.txt"), 1000000000);
    EXPECT_EQ(lua_number(L, "return qvk.file.get_modification_date('dated.txt')"), 1000000000.0);
    EXPECT_EQ(lua_number(L, "return qvk.file.get_modification_date('nothing.txt')"), 0.0);
}

TEST_F(LuaDirFileTest, RemoveDeletesFilesOnly)
{
    write_file(at("victim.txt"), "x");
    fs::create_directories(at("a_folder"));
    {
        print_probe probe;
        // Success returns no value and prints a line; failure returns a text. A script can
        // therefore test the result for nil.
        EXPECT_EQ(results("qvk.file.remove('victim.txt')"), 0);
        EXPECT_FALSE(fs::exists(at("victim.txt")));
        EXPECT_TRUE(probe.has("victim.txt removed"));
    }
    // victim.txt is already gone by now and a_folder is a folder: both fail in the same way, and
    // the folder must survive.
    for (const char* name : {"victim.txt", "a_folder"}) {
        print_probe probe;
        EXPECT_EQ(lua_text(L, std::string("return qvk.file.remove('") + name + "')"), "Can't delete") << name;
        EXPECT_TRUE(probe.has(std::string("Can't delete file ") + name + " : error ")) << name;
    }
    EXPECT_TRUE(fs::is_directory(at("a_folder")));
}

TEST_F(LuaDirFileTest, MoveNeverReplaces)
{
    write_file(at("from.txt"), "moving");
    {
        print_probe probe;
        EXPECT_EQ(results("qvk.file.move('from.txt', 'to.txt')"), 0);
        // A move that succeeds also reports "copied to"; that the source is gone is checked
        // separately.
        EXPECT_TRUE(probe.has("from.txt copied to to.txt"));
    }
    EXPECT_FALSE(fs::exists(at("from.txt")));
    EXPECT_EQ(read_file(at("to.txt")), "moving");

    write_file(at("other.txt"), "other");
    {
        print_probe probe;
        // An existing destination makes the move fail, and both files must keep their content.
        EXPECT_EQ(lua_text(L, "return qvk.file.move('other.txt', 'to.txt')"), "Can't move");
        EXPECT_TRUE(probe.has("Can't move other.txt to file to.txt : error "));
    }
    EXPECT_EQ(read_file(at("to.txt")), "moving");
    EXPECT_EQ(read_file(at("other.txt")), "other");
    // A missing source gives the same text as an existing destination; the printed line carries
    // the error.
    EXPECT_EQ(lua_text(L, "return qvk.file.move('missing.txt', 'x.txt')"), "Can't move");

    // Folders move too.
    write_file(at("folder_a/in.txt"), "in");
    EXPECT_EQ(results("qvk.dir.move('folder_a', 'folder_b')"), 0);
    EXPECT_EQ(read_file(at("folder_b/in.txt")), "in");
}

TEST_F(LuaDirFileTest, RenameFilesAndFolders)
{
    write_file(at("old.txt"), "x");
    fs::create_directories(at("old_dir"));
    // As with move, no result means success, and the same function handles files and folders.
    EXPECT_EQ(results("qvk.file.rename('old.txt', 'new.txt')"), 0);
    EXPECT_EQ(read_file(at("new.txt")), "x");
    EXPECT_EQ(results("qvk.dir.rename('old_dir', 'new_dir')"), 0);
    EXPECT_TRUE(fs::is_directory(at("new_dir")));

    print_probe probe;
    EXPECT_EQ(lua_text(L, "return qvk.file.rename('missing.txt', 'x.txt')"), "Can't rename file or dir");
    EXPECT_TRUE(probe.has("Can't rename file or dir missing.txt to x.txt : error "));
}

TEST_F(LuaDirFileTest, CopyComparesTimeAndSize)
{
    write_file(at("source.txt"), "source content");
    set_mtime(at("source.txt"), 1200000000);

    // A new destination in new folders: copied with the source's time.
    EXPECT_EQ(results("qvk.file.copy('source.txt', 'out/deep/copy.txt')"), 0);
    EXPECT_EQ(read_file(at("out/deep/copy.txt")), "source content");
    // The time is carried over along with the content. Without it the next copy would see another
    // time and copy again.
    EXPECT_EQ(mtime_of(at("out/deep/copy.txt")).tv_sec, 1200000000);

    struct copy_case {
        const char* destination_text;  // written to the destination first
        time_t destination_time;
        const char* force;             // the third argument, null: none
        bool copied;
    };
    // "SOURCE CONTENT" has the same 14 characters as the source in another case, so the sizes
    // match while the content still tells whether a copy took place. Equal time and size skip the
    // copy, and a difference in either one causes it. The force argument is not read by Lua's own
    // rule, where 0 is true: here 0 is false and 2 is true.
    const copy_case cases[] = {
        {"SOURCE CONTENT", 1200000000, nullptr, false},  // same time and size
        {"SOURCE CONTENT", 1200000000, "false", false},
        {"SOURCE CONTENT", 1200000000, "0", false},
        {"SOURCE CONTENT", 1200000000, "true", true},
        {"SOURCE CONTENT", 1200000000, "2", true},
        {"short", 1200000000, nullptr, true},               // another size
        {"SOURCE CONTENT", 1100000000, nullptr, true},      // another time
    };
    for (const copy_case& one : cases) {
        // Written anew for each row, since an earlier row may have replaced it. The time is set
        // afterwards because writing changes it.
        write_file(at("dest.txt"), one.destination_text);
        set_mtime(at("dest.txt"), one.destination_time);
        std::string call = "qvk.file.copy('source.txt', 'dest.txt'";
        if (one.force)
            call += std::string(", ") + one.force;
        call += ")";
        // A skipped copy gives no result either, so only the content read below tells the two
        // apart.
        EXPECT_EQ(results(call), 0) << call;
        EXPECT_EQ(read_file(at("dest.txt")), one.copied ? "source content" : one.destination_text)
            << call << " " << one.destination_text;
    }

    // A destination without a folder part lands in the current folder.
    EXPECT_EQ(results("qvk.file.copy(" + quoted(at("source.txt")) + ", 'bare.txt')"), 0);
    EXPECT_EQ(read_file(at("bare.txt")), "source content");
}

TEST_F(LuaDirFileTest, CopyFailuresGiveTheirTexts)
{
    write_file(at("source.txt"), "s");
    // A plain file with the name of the needed folder, so creating the destination folder has to
    // fail.
    write_file(at("blocker"), "a file where a folder is needed");
    {
        print_probe probe;
        EXPECT_EQ(lua_text(L, "return qvk.file.copy('missing.txt', 'x.txt')"), "Could not open source file");
        EXPECT_TRUE(probe.has("Could not open source file missing.txt, "));
        // A copy that can't open its source must not leave an empty destination behind.
        EXPECT_FALSE(fs::exists(at("x.txt")));
    }
    {
        print_probe probe;
        EXPECT_EQ(lua_text(L, "return qvk.file.copy('source.txt', 'blocker/x.txt')"), "Can't create destination dir");
        EXPECT_TRUE(probe.has("Can't create destination dir blocker"));
    }
    {
        fs::create_directories(at("a_folder"));
        print_probe probe;
        // With force, time and size play no part, so the copy is really attempted and fails on the
        // folder.
        EXPECT_EQ(lua_text(L, "return qvk.file.copy('source.txt', 'a_folder', true)"), "Can't copy");
        EXPECT_TRUE(probe.has("Can't copy source.txt to file a_folder : error "));
    }
}

TEST_F(LuaDirFileTest, QueuedReadsShareTheReaderOfTheirChannel)
{
    write_file(at("one.txt"), "1");
    write_file(at("two.txt"), "2");
    // A channel has no reader until its first read is queued.
    EXPECT_EQ(lua_file_async_reader(3), nullptr);
    EXPECT_EQ(lua_run(L, "qvk.file.read_async(3, " + quoted(at("one.txt")) + ")"), "");
    c_files_async* reader = lua_file_async_reader(3);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader->thread, nullptr);
    EXPECT_EQ(lua_run(L, "qvk.file.read_async(3, " + quoted(at("two.txt")) + ")"), "");
    // The same pointer shows that the second read went to the existing reader of channel 3 and no
    // new one was made.
    EXPECT_EQ(lua_file_async_reader(3), reader);
    // The files are read on another thread, so the test polls for at most 1000 times 2 ms, about
    // two seconds. If the reads are still waiting then, the check after the loop fails instead of
    // the test hanging.
    for (int i = 0; i < 1000 && reader->pending() > 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(reader->pending(), 0);
    // Channels count from 1, and a read on one of them must not create readers for the others.
    for (INT32 channel = 1; channel <= LUA_FILE_ASYNC_READER_NB; channel++) {
        if (channel != 3) {
            EXPECT_EQ(lua_file_async_reader(channel), nullptr) << channel;
        }
    }

    // Channels outside 1 .. 16 are refused.
    for (const char* channel : {"0", "17", "-2"}) {
        lua_error_flood_reset();
        print_probe probe;
        EXPECT_EQ(lua_run(L, std::string("qvk.file.read_async(") + channel + ", 'one.txt')"), "");
        EXPECT_TRUE(probe.has("n_file::read_async() : channel ")) << channel;
    }
    EXPECT_EQ(lua_file_async_reader(0), nullptr);
    EXPECT_EQ(lua_file_async_reader(17), nullptr);

    // Drops the readers, so the pointer held above must not be used after this.
    lua_file_async_readers_release();
    EXPECT_EQ(lua_file_async_reader(3), nullptr);
}

// A made-up mount table and device tree: a USB stick, a SATA disk mounted
// twice, a USB disk, a CD, a network share, a RAM file system, a device
// without an entry, and entries that are no drives.
class DriveListTest : public LuaDirFileTest {
protected:
    // Builds the tree with the layout of Linux sysfs: the real folders under devices, and links to
    // them by device name under class/block. The base set-up comes first because it makes the
    // folder that at() refers to.
    void SetUp() override
    {
        LuaDirFileTest::SetUp();
        const std::string sys = at("sys");
        // USB stick: sdb1 on a removable disk under a USB device with a serial number.
        const std::string usb = sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        write_file(usb + "/idVendor", "0951\n");
        // The serial number belongs to the USB device, several folders above the disk, so it is
        // found only by climbing from the disk towards the root of the tree.
        write_file(usb + "/serial", "ABC123\n");
        const std::string stick = usb + "/1-2:1.0/host6/target6:0:0/6:0:0:0";
        write_file(stick + "/vendor", "Kingston\n");
        write_file(stick + "/model", "DataTraveler 3.0\n");
        write_file(stick + "/rev", "PMAP\n");
        // Removable is what sets a usb_key apart from the usb_drive below, which has 0 here. The
        // value is in the folder of the disk, not in that of the partition that is mounted.
        write_file(stick + "/block/sdb/removable", "1\n");
        // Relative to block/sdb, three steps up lead to the target folder, and 6:0:0:0 then leads
        // back to the folder holding vendor and model.
        fs::create_directory_symlink("../../../6:0:0:0", stick + "/block/sdb/device");
        write_file(stick + "/block/sdb/sdb1/partition", "1\n");
        // SATA disk, sda2.
        const std::string sata = sys + "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
        // The padding is part of the value: the expected record keeps the spaces after "ATA".
        write_file(sata + "/vendor", "ATA     \n");
        write_file(sata + "/model", "Samsung SSD\n");
        write_file(sata + "/rev", "1B6Q\n");
        write_file(sata + "/block/sda/removable", "0\n");
        fs::create_directory_symlink("../../../0:0:0:0", sata + "/block/sda/device");
        write_file(sata + "/block/sda/sda2/partition", "2\n");
        // USB disk without serial number, sdc (no partition).
        const std::string usb_disk = sys + "/devices/pci0000:00/0000:00:14.0/usb2/2-1";
        write_file(usb_disk + "/idVendor", "1234\n");
        const std::string disk = usb_disk + "/2-1:1.0/host7/target7:0:0/7:0:0:0";
        // No model, rev or serial is written for this disk, so those fields are expected empty.
        write_file(disk + "/vendor", "WD\n");
        write_file(disk + "/block/sdc/removable", "0\n");
        fs::create_directory_symlink("../../../7:0:0:0", disk + "/block/sdc/device");

        fs::create_directories(sys + "/class/block");
        // The links carry the names that follow /dev/ in the mount table. sr0 and qvk_nosuch9 get
        // none on purpose: the first is still a CD by its file system, the second ends up as
        // "unknown".
        fs::create_directory_symlink(stick + "/block/sdb/sdb1", sys + "/class/block/sdb1");
        fs::create_directory_symlink(sata + "/block/sda/sda2", sys + "/class/block/sda2");
        fs::create_directory_symlink(disk + "/block/sdc", sys + "/class/block/sdc");

        // Same format as the system's mount table: device, folder, file system, options. A space
        // in a folder is written as the octal escape \040, so the stick's folder has to come out
        // as "/media/usb key".
        write_file(at("mounts"),
                   "proc /proc proc rw,relatime 0 0\n"
                   "/dev/sda2 / ext4 rw,relatime 0 0\n"
                   "/dev/sdb1 /media/usb\\040key vfat rw 0 0\n"
                   "/dev/sda2 /bind/again ext4 rw 0 0\n"
                   "/dev/loop3 /snap/thing squashfs ro 0 0\n"
                   "server:/export /mnt/share nfs4 rw 0 0\n"
                   "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                   "none /mnt/ram ramfs rw 0 0\n"
                   "/dev/qvk_nosuch9 /mnt/odd ext4 rw 0 0\n"
                   "/dev/sdc /mnt/usbdisk ext4 rw 0 0\n"
                   "tmpfs /run tmpfs rw 0 0\n");
        // Set once the files are written; from here the drive list reads them in place of the
        // system's own.
        lua_drive_sources_set(at("mounts").c_str(), sys.c_str());
    }
    void TearDown() override
    {
        // Goes back to the system's sources before the base tear-down deletes the folder they were
        // replaced with.
        lua_drive_sources_set(nullptr, nullptr);
        LuaDirFileTest::TearDown();
    }
};

TEST_F(DriveListTest, DrivesAreClassified)
{
    std::vector<lua_drive_record> drives;
    lua_drive_list(drives);
    struct expected_drive {
        const char* drive;
        const char* type;
        bool usb;
        const char* bus;  // null: not described
        const char* vendor;
        const char* product;
        const char* revision;
        const char* serial;
    };
    const expected_drive expected[] = {
        {"/", "fixed", false, "Sata", "ATA     ", "Samsung SSD", "1B6Q", ""},
        {"/media/usb key", "usb_key", true, "Usb", "Kingston", "DataTraveler 3.0", "PMAP", "ABC123"},
        {"/mnt/share", "network", false, nullptr, "", "", "", ""},
        {"/media/cd", "cd_rom", false, nullptr, "", "", "", ""},
        {"/mnt/ram", "ram", false, nullptr, "", "", "", ""},
        {"/mnt/odd", "unknown", false, nullptr, "", "", "", ""},
        {"/mnt/usbdisk", "usb_drive", true, "Usb", "WD", "", "", ""},
    };
    // Fatal on purpose, as the loop uses the same index for both lists and would run past the end
    // of expected.
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < drives.size(); i++) {
        const expected_drive& want = expected[i];
        const lua_drive_record& got = drives[i];
        EXPECT_EQ(got.drive, want.drive) << i;
        EXPECT_EQ(got.type, want.type) << want.drive;
        EXPECT_EQ(got.b_usb, want.usb) << want.drive;
        EXPECT_EQ(got.described, want.bus != nullptr) << want.drive;
        // A drive without a descriptor has a null bus here, which must not be compared as a text.
        if (want.bus) {
            EXPECT_EQ(got.bus_type, want.bus) << want.drive;
        }
        EXPECT_EQ(got.vendor_id, want.vendor) << want.drive;
        EXPECT_EQ(got.product_id, want.product) << want.drive;
        EXPECT_EQ(got.product_revision, want.revision) << want.drive;
        EXPECT_EQ(got.serial_number, want.serial) << want.drive;
    }
}

TEST_F(DriveListTest, ScriptTableOfDrives)
{
    EXPECT_EQ(lua_number(L, "return #qvk.file.list_drive()"), 7.0);
    // Position 2 is the USB stick, as in the mount table once proc is dropped. Each check below
    // runs the whole chunk and so builds a new list.
    const std::string stick = "local d = qvk.file.list_drive()[2]; return ";
    EXPECT_EQ(lua_text(L, stick + "d.drive"), "/media/usb key");
    EXPECT_EQ(lua_text(L, stick + "d.type"), "usb_key");
    EXPECT_EQ(lua_text(L, stick + "tostring(d.b_usb)"), "true");
    EXPECT_EQ(lua_text(L, stick + "d.bus_type"), "Usb");
    EXPECT_EQ(lua_text(L, stick + "d.vendor_id .. '|' .. d.product_id .. '|' .. d.product_revision"),
              "Kingston|DataTraveler 3.0|PMAP");
    EXPECT_EQ(lua_text(L, stick + "d.serial_number"), "ABC123");
    // Fields the device does not give are absent; drives not described have
    // no descriptor fields at all.
    EXPECT_EQ(lua_text(L, "return qvk.file.list_drive()[1].serial_number"), "<nil>");
    EXPECT_EQ(lua_text(L, "return qvk.file.list_drive()[3].bus_type"), "<nil>");
    // b_usb is present for every drive, described or not, so a script can test it without a nil
    // check.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.file.list_drive()[3].b_usb)"), "false");

    // Arguments are reported, not raised.
    print_probe probe;
    // Unlike the other functions, a wrong count does not raise here: the message is printed and
    // the full list still comes back.
    EXPECT_EQ(lua_number(L, "return #qvk.file.list_drive(1)"), 7.0);
    EXPECT_TRUE(probe.has("n_file::list_drive() : not the right arguments number : 1 instead of 0."));
}

TEST_F(LuaDirFileTest, DriveListOfThisMachine)
{
    // Whatever this machine mounts, each entry has its three fields.
    const std::string check =
        "local n = 0 for i, d in ipairs(qvk.file.list_drive()) do "
        "if type(d.drive) ~= 'string' or type(d.type) ~= 'string' or type(d.b_usb) ~= 'boolean' then "
        "return 'bad ' .. i end n = n + 1 end return 'ok'";
    // The result depends on the machine, so only the types are checked. An empty list also gives
    // 'ok', because the loop then never runs.
    EXPECT_EQ(lua_text(L, check), "ok");
}

}  // namespace
