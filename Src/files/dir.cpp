// Folders of the process: current directory, default-directory stack,
// folder creation, existence and removal.
#include "files/dir.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/fname_stack.h"
#include "base/print.h"
#include "files/file.h"
#include "files/object_links.h"
#include "files/vfile.h"

o_str dir_start;
o_str dir_kernel;
o_str dir_user;
o_str dir_net;
bool verbose_directory_default = false;

namespace {

// Name handed to the operating system: "\" is a folder separator.
std::string sys_path(C_PCHAR path)
{
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

void print_vfile_refusal(C_PCHAR function_name)
{
    debug_break("%s() no directory method yet when vfile is On (QVK Virtual file system)", function_name);
}

// The canonical form of an existing path, or "" when it cannot be resolved.
std::string canonical_or_empty(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

// Folder trees that are never removed: an empty name, a name with a ".."
// element, the root and the home folder with its parents.
bool is_protected_tree(C_PCHAR name)
{
    if (!name[0])
        return true;
    std::string p = sys_path(name);
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos)
            end = p.size();
        if (p.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    std::string target = canonical_or_empty(p);
    if (target.empty())
        return false;
    if (target == "/")
        return true;
    C_PCHAR home_env = std::getenv("HOME");
    if (home_env && home_env[0]) {
        std::string home = canonical_or_empty(home_env);
        if (!home.empty() && home != "/") {
            if (home == target)
                return true;
            // A parent of the home folder holds it.
            if (home.size() > target.size() && home.compare(0, target.size(), target) == 0 &&
                home[target.size()] == '/')
                return true;
        }
    }
    return false;
}

void copy_cwd_to(o_str& target)
{
    c_dir::getcwd();
    if (c_dir::cur_dir.len < 1)
        target.clear();
    else
        target.set_str(c_dir::cur_dir);
}

void print_already_a_file(const o_str& name)
{
    print_error("%s() already a file with this name %s, can't create dir with the same name", "c_dir::make",
                name.c_str());
}

}  // namespace

namespace c_dir {

o_str def_stack[DEF_STACK_SIZE];
INT32 def_index = 0;
INT8 def_locked = 0;
o_str cur_dir;
o_str cur_dir_relative;

o_str& get_def()
{
    INT32 i = def_index;
    if (i < 0)
        i = 0;
    if (i > DEF_STACK_SIZE - 1)
        i = DEF_STACK_SIZE - 1;
    return def_stack[i];
}

o_str& get_cur_dir()
{
    return cur_dir;
}

void clear_cur_dir()
{
    cur_dir.clear();
}

C_PCHAR getcwd()
{
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof(buffer))) {
        debug_break("_getcwd error");
        return cur_dir.c_str();
    }
    cur_dir.set(buffer);
    cur_dir.backslash_to_slash();
    return cur_dir.c_str();
}

INT32 change(C_PCHAR path, bool create)
{
    if (!path || !path[0]) {
        print_debug("can't change to empty dir");
        return QVK_OK;
    }
    if (log_file_open)
        cur_dir_relative.set_fname_relative(path, get_def());
    if (cur_dir.len > 0 && strcmp(path, cur_dir.c_str()) == 0)
        return QVK_OK;
    if (vfile_on) {
        print_vfile_refusal("c_dir::change");
        return ERR_UNIMPLEMENTED_YET;
    }
    std::string sys = sys_path(path);
    bool changed = ::chdir(sys.c_str()) == 0;
    if (!changed && create) {
        o_str folder(path);
        if (make(folder) != QVK_OK) {
            print_error("can't create dir %s", path);
            return ERR_MKDIR;
        }
        changed = ::chdir(sys.c_str()) == 0;
    }
    if (!changed) {
        print_error("can't change to dir %s", path);
        return ERR_ANY;
    }
    if (strcmp(path, ".") == 0 || strcmp(path, "..") == 0)
        getcwd();
    else
        cur_dir.set(path);
    return QVK_OK;
}

INT32 set_def(C_PCHAR path, bool create)
{
    // Names made relative to the default folder follow it from its first
    // setting on (before it, the empty default is the same as no hook).
    files_links_plug();
    if (change(path, create) != QVK_OK) {
        print_error("Can't set Current Directory to %s", path ? path : "");
        return ERR_ANY;
    }
    getcwd();
    if ((UINT32)def_index >= (UINT32)DEF_STACK_SIZE) {
        debug_break("%s() default dir stack index %d is out of bounds %d-%d", "c_dir::set_def", def_index, 0,
                    DEF_STACK_SIZE - 1);
    } else if (def_index == 0) {
        if (!def_locked) {
            def_stack[0].set_str(cur_dir);
            def_locked = 1;
        } else {
            debug_break("%s() default dir stack entry 0 is locked", "c_dir::set_def");
        }
    } else {
        def_stack[def_index].set_str(cur_dir);
    }
    if (verbose_directory_default)
        print_good_news("Default directory is %s", get_def().c_str());
    return QVK_OK;
}

// A push past the last entry still advances the index and changes to its
// folder (the caller works where it asked); set_def then says that the
// index is out of bounds and stores nothing, and the paired pop comes back
// to the last entry's folder.
INT32 push_def(C_PCHAR path)
{
    def_index++;
    if (path && path[0])
        return set_def(path, false);
    return QVK_OK;
}

INT32 push_def(const o_str& path, bool create)
{
    def_index++;
    if (path.len > 0)
        return set_def(path.c_str(), create);
    return QVK_OK;
}

INT32 pop_def()
{
    if (def_index < 1)
        debug_break("%s() default dir stack entry can't be negative, skipping decrement", "c_dir::pop_def");
    else
        def_index--;
    // change() may keep the text: hand it a copy, not the entry itself.
    o_str folder(get_def());
    change(folder.c_str(), false);
    return QVK_OK;
}

void set_dir_user_from_cwd()
{
    copy_cwd_to(dir_user);
}

void set_dir_net_from_cwd()
{
    copy_cwd_to(dir_net);
}

void set_dir_kernel_from_cwd()
{
    copy_cwd_to(dir_kernel);
}

void set_dir_start_from_cwd()
{
    copy_cwd_to(dir_start);
}

INT32 make(const o_str& name)
{
    if (name.len < 1) {
        print_error("%s() empty directory name", "c_dir::make");
        return ERR_STR_EMPTY;
    }
    if (is_exist_low(name.c_str()))
        return QVK_OK;
    if (c_file::name_has_control(name.c_str())) {
        print_error("%s() \"%s\" is not made: the name holds a control character", "c_dir::make",
                    c_file::name_printable(name.c_str()).c_str());
        return ERR_MKDIR;
    }
    if (vfile_on) {
        if (c_file::vfile_find(name.c_str())->data) {
            print_already_a_file(name);
            return ERR_MKDIR;
        }
    } else if (c_file::is_exist_low(name.c_str()) && !ends_with_nil(name.c_str())) {
        print_already_a_file(name);
        return ERR_MKDIR;
    }
    std::string sys = sys_path(name.c_str());
    if (use_filesystem) {
        try {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(sys), error);
            if (error) {
                print_error("%s() failed to create directory %s error is %s", "c_dir::make", name.c_str(),
                            error.message().c_str());
                return ERR_MKDIR;
            }
        } catch (const std::exception& exception) {
            print_error("%s() failed to create directory %s error is %s", "c_dir::make", name.c_str(),
                        exception.what());
            return ERR_MKDIR;
        }
        return QVK_OK;
    }
    o_str* parent = fname_stack_push_empty();
    parent->set_dir_of(name);
    INT32 result = QVK_OK;
    if (parent->len > 0) {
        if (make(*parent) != QVK_OK) {
            debug_break("%s() can't create dir %s", "c_dir::make", name.c_str());
            result = ERR_MKDIR;
        } else if (::mkdir(sys.c_str(), 0777) != 0 && errno != EEXIST) {
            print_error("%s() _mkdir failed with err %s", "c_dir::make", c_file::strerror(errno));
            result = ERR_MKDIR;
        }
    } else if (::mkdir(sys.c_str(), 0777) != 0 && errno != EEXIST) {
        print_error("%s() _mkdir failed with err %s", "c_dir::make", c_file::strerror(errno));
        debug_break("\ton %s", name.c_str());
        result = ERR_MKDIR;
    }
    fname_stack_pop();
    return result;
}

bool is_exist(C_PCHAR name)
{
    if (!name) {
        debug_break("nullptr as directory");
        return false;
    }
    if (ends_with_nil(name))
        return false;
    if (vfile_on) {
        print_vfile_refusal("c_dir::is_exist");
        return false;
    }
    return is_exist_low(name);
}

bool is_exist(const o_str& name)
{
    return is_exist(name.c_str());
}

bool is_exist_low(C_PCHAR path)
{
    if (!path)
        return false;
    std::string sys = sys_path(path);
    if (use_filesystem) {
        try {
            return std::filesystem::is_directory(std::filesystem::status(std::filesystem::path(sys)));
        } catch (const std::exception& exception) {
            print_error("%s() on dir \"%s\" failed with error %s.", "is_exist_low", path, exception.what());
            return false;
        }
    }
    struct ::stat record;
    if (::stat(sys.c_str(), &record) != 0)
        return false;
    return S_ISDIR(record.st_mode);
}

INT32 remove(C_PCHAR name)
{
    if (!name) {
        debug_break("nullptr as directory");
        return ERR_RMDIR;
    }
    if (ends_with_nil(name))
        return ERR_RMDIR;
    if (vfile_on) {
        print_vfile_refusal("c_dir::remove");
        return ERR_RMDIR;
    }
    if (is_protected_tree(name)) {
        print_error("%s() refused to remove the folder \"%s\"", "c_dir::remove", name);
        return ERR_ANY;
    }
    if (!is_exist_low(name))
        return ERR_RMDIR;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(sys_path(name)), error);
    if (error) {
        print_error("Can't remove directory : %s", name);
        print_error("\tError is %s", error.message().c_str());
        return ERR_ANY;
    }
    return QVK_OK;
}

bool ends_with_nil(C_PCHAR name)
{
    if (!name)
        return false;
    size_t n = strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".nil") == 0;
}

}  // namespace c_dir
