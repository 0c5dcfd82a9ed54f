// The user folders: the start, kernel, user, net and applications folders,
// found through the who file at start-up; the network hub through the hooks
// the network folder plugs. Main thread, at start-up.
#include "files/folders/user_folders.h"

#include <vector>

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/folders/folders.h"
#include "files/vfile.h"
#include "object/obj_ui.h"
#include "object/root.h"
#include "files/o_str_file.h"

user_folders_net_hooks user_folders_net;
o_str user_name;
o_str net_name;

namespace {

constexpr C_PCHAR NET_PREF_BASE = "pref";
constexpr C_PCHAR NET_PREF_EXT = "net";

// A path exists when the bundle holds it in virtual-file mode, otherwise
// when it is on disk and its name doesn't end in ".nil".
bool path_exists(const o_str& path)
{
    return c_file::is_exist(path.c_str());
}

// The text before the last "/" or "\" of the path ("" when there is none).
void cut_at_last_separator(const o_str& path, o_str& folder)
{
    const char* text = path.c_str();
    INT32 cut = -1;
    for (INT32 i = 0; i < path.len; ++i)
        if (text[i] == '/' || text[i] == '\\')
            cut = i;
    if (cut < 0)
        folder.clear();
    else
        folder.set_n(text, cut, -1);
}

// The hub's creation: true when the network folder has not plugged it.
bool net_create()
{
    return user_folders_net.hub_create == nullptr || user_folders_net.hub_create();
}

// Reads the text file `name` and splits it at line feeds, dropping empty
// pieces (carriage returns are dropped by the read). 0, ERR_RMDIR (missing),
// ERR_FOPEN (can't open) or the read's error, each after its error box.
INT32 read_text_lines(const o_str& name, std::vector<o_str>& lines)
{
    lines.clear();
    if (!path_exists(name)) {
        print_error_box("No file \"%s\".", name.c_str());
        return ERR_RMDIR;
    }
    FILE* stream = nullptr;
    if (vfile_on) {
        // The bundle serves the read below.
        print_debug("try to read directly non existing %s in group mode", name.c_str());
    } else {
        stream = c_file::FOPEN(name, "rt");
        if (stream == nullptr) {
            print_error_box("Can't open the existing file \"%s\".", name.c_str());
            return ERR_FOPEN;
        }
    }
    o_str text;
    const INT32 status = file_read_text(text, name.c_str());
    if (stream)
        c_file::FCLOSE(stream);
    if (status != QVK_OK) {
        print_error_box("Can't read the existing file \"%s\".", name.c_str());
        return status;
    }
    text.split(lines, '\n');
    return QVK_OK;
}

}  // namespace

INT32 file_read_lines(const o_str& name, std::vector<o_str>& lines)
{
    return read_text_lines(name, lines);
}

C_PCHAR pref_default_filename()
{
    thread_local o_str name;
    name.set_str(dir_user);
    name.add("/");
    name.add("default");
    return name.c_str();
}

namespace qvk {

bool find_who_file(o_str& path)
{
    o_str who(USER_DIR_NAME);
    who.add("/");
    who.add(WHO_FILE_NAME);

    path.set("../");
    path.add_str(who);
    if (path_exists(path))
        return true;

    path.set(KERNEL_DIR_NAME);
    path.add("/");
    path.add("Dev");
    path.add("/");
    path.add_str(who);
    return path_exists(path);
}

INT32 read_user_pref()
{
    const INT32 depth_begin = fname_stack_depth();
    INT32 status = QVK_OK;

    // Start folder.
    c_dir::set_dir_start_from_cwd();
    print_good_news("\"%s\" is now Starting directory", dir_start.c_str());

    // Kernel folder, in the current entry of the default-directory stack.
    o_str kernel(dir_start);
    kernel.add("/");
    kernel.add(KERNEL_DIR_NAME);
    if (c_dir::set_def(kernel.c_str(), false) != QVK_OK) {
        print_error_box("Could not set kernel directory to \"%s\"", kernel.c_str());
        status = ERR_ANY;
    } else {
        c_dir::set_dir_kernel_from_cwd();
        print_good_news("\"%s\" is now kernel directory", dir_kernel.c_str());
        if (c_file_location* location = c_obj_ui::get_file_location(c_root::root)) {
            location->dir.set_str(c_dir::get_def());
            location->name.clear();
            location->dir_is_top = true;
        }

        // The search starts from the start folder.
        c_dir::push_def(dir_start, false);

        o_str who_path;
        std::vector<o_str> lines;
        if (!find_who_file(who_path)) {
            print_error_box("No \"%s/%s\" file in the starting directory or up one level.", USER_DIR_NAME,
                            WHO_FILE_NAME);
            // Every place looked at, as full paths.
            o_str up;
            cut_at_last_separator(dir_start, up);
            print_error("%s() looked for \"%s/%s/%s\" and \"%s/%s/Dev/%s/%s\"", "qvk::read_user_pref", up.c_str(),
                        USER_DIR_NAME, WHO_FILE_NAME, dir_start.c_str(), KERNEL_DIR_NAME, USER_DIR_NAME,
                        WHO_FILE_NAME);
            status = ERR_RMDIR;
        } else {
            print_good_news("\"%s\" found and will be used", who_path.c_str());
            status = read_text_lines(who_path, lines);
            if (status == QVK_OK && lines.size() != 3) {
                print_error_box("We expect 3 lines for this file \"%s\":\n  user_name\n  net_name\n  "
                                "APP_dir_path_from_QVKUser",
                                who_path.c_str());
                status = ERR_WHO_LINES;
            }
        }

        if (status == QVK_OK) {
            user_name.set_str(lines[0]);
            print_good_news_highlight("User name is \"%s\" ", user_name.c_str());
            net_name.set_str(lines[1]);
            print_good_news_highlight("Net name is \"%s\"", net_name.c_str());
            const o_str& apps = lines[2];
            print_good_news_highlight("User APPs dir is \"%s\"", apps.c_str());

            // The QVKUser folder.
            o_str user_root;
            cut_at_last_separator(who_path, user_root);
            if (c_dir::push_def(user_root, false) != QVK_OK)
                print_error_box("No \"%s\" folder in the starting directory or up one level.", USER_DIR_NAME);
            else
                print_good_news_highlight("QVKUser dir is \"%s\"", c_dir::getcwd());

            // User folder.
            if (c_dir::push_def(user_name, false) != QVK_OK) {
                print_error_box("No \"%s\" folder in the QVKUser directory.", user_name.c_str());
                print_error("%s() looked for \"%s/%s\"", "qvk::read_user_pref", c_dir::getcwd(), user_name.c_str());
                status = ERR_ANY;
            } else {
                c_dir::set_dir_user_from_cwd();
                print_good_news("\"%s\" is now user folder", dir_user.c_str());
                status = QVK_OK;
            }
            c_dir::pop_def();

            // Network hub and its settings.
            if (status == QVK_OK) {
                if (!net_create()) {
                    print_error_box("Can't create net object");
                    status = ERR_OBJ_NULL;
                } else {
                    if (c_dir::push_def(net_name, false) != QVK_OK) {
                        print_error_box("No \"%s\" folder in the QVKUser directory.", net_name.c_str());
                    } else {
                        c_dir::set_dir_net_from_cwd();
                        print_good_news("\"%s\" is now net folder", dir_net.c_str());
                        o_str net_file(NET_PREF_BASE);
                        net_file.add(".");
                        net_file.add(NET_PREF_EXT);
                        print_good_news("Net file is \"%s\"", net_file.c_str());
                        if (user_folders_net.settings_load &&
                            user_folders_net.settings_load(net_file.c_str()) != QVK_OK)
                            print_error_box("Can't read \"%s\"", net_file.c_str());
                    }
                    c_dir::pop_def();
                }
            }

            // Applications folder.
            if (status == QVK_OK) {
                if (c_dir::push_def(apps, false) != QVK_OK) {
                    print_error_box("No \"%s\" folder in the QVKUser directory.", apps.c_str());
                } else {
                    c_dir::getcwd();
                    dir_app.set_str(c_dir::cur_dir);
                    print_good_news("\"%s\" is now APPs folder", dir_app.c_str());
                }
                c_dir::pop_def();
            }

            // Back from the QVKUser folder.
            c_dir::pop_def();
        }

        // Back to the start folder, then to the kernel folder.
        c_dir::pop_def();
    }

    if (status == QVK_OK)
        print_good_news("user_pref_filename is \"%s\"", pref_default_filename());

    const INT32 depth_end = fname_stack_depth();
    if (depth_end != depth_begin)
        debug_break("%s() begin with o_str depth stack %d but end with %d", "qvk::read_user_pref", depth_begin,
                    depth_end);
    return status;
}

}  // namespace qvk
