// The script table qvk.file: files, their texts, the queued readers and the
// file dialogs. Runs on the thread that runs the Lua state.
#include <lua.hpp>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/o_str.h"
#include "base/print.h"
#include "files/env/data_types.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/env/file_dialogs.h"
#include "files/files_async.h"
#include "lua/lua_dir_file.h"
#include "files/vfile.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "platform/system_error.h"
#include "files/o_str_file.h"

// Lets scripts test, create, read, copy, move, rename and delete files, split path names, list the
// mounted drives and run the file dialogs. A call checks its Lua arguments first, then hands the
// work to the file layer, the C++ library or the system, and pushes its answer as Lua values. The
// calls that change files return nothing on success, and remove, move, copy and rename return a
// short text when the system refuses. State that outlives a call is the table of queued readers, a
// per-thread name buffer and the two paths that the drive list is read from. lua_register_n_file
// has to run before a script can reach these functions, and lua_file_async_readers_release frees
// the readers at the end.
void (*lua_file_dialog_owner_check)() = nullptr;

namespace {

// The calling thread's own text for the functions that build a name.
thread_local o_str thread_scratch_name;

// Channel n lives at index n - 1. A slot stays null until read_async first uses its channel, and
// the readers are owned here until lua_file_async_readers_release deletes them.
c_files_async* async_readers[LUA_FILE_ASYNC_READER_NB] = {};

constexpr C_PCHAR NOT_A_FILE_NAME = "filename name not a string";
constexpr C_PCHAR NOT_A_SOURCE_NAME = "filename source name not a string";
constexpr C_PCHAR NOT_A_DESTINATION_NAME = "filename destination name not a string";

// A file name at a position: null after the message when it is no text or
// is empty. A nil raises.
C_PCHAR name_argument(const lua_context& context, int position, C_PCHAR message)
{
    C_PCHAR name = lua_check_str(context, position);
    // The null test has to come first, since name[0] is read right after it.
    if (name == nullptr || name[0] == 0) {
        lua_print_error(context, "%s", message);
        return nullptr;
    }
    return name;
}

// Returns the number of pushed results, so a binding can end with "return push_text(...)". Lua
// makes its own copy of the text, so a buffer that is reused later may be passed.
int push_text(lua_State* L, C_PCHAR text)
{
    lua_pushstring(L, text);
    return 1;
}

// The file exists as qvk.file.is_exist tells it.
bool file_exists(C_PCHAR name)
{
    // A miss is the address of vfile_not_found and not null, so the result has to be compared with
    // that address. While virtual files are on, the disk isn't asked at all.
    if (vfile_on)
        return c_file::vfile_find(name) != &vfile_not_found;
    return c_file::is_exist_low(name) && !c_dir::ends_with_nil(name);
}

// Copies the content, the permissions and the last-write time of a file
// (overwriting the destination). False with the reason on failure.
bool copy_file_whole(C_PCHAR from, C_PCHAR to, std::string& reason)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The overloads with an error code report a failure through it instead of throwing, which
    // keeps file errors from unwinding through Lua's C frames.
    fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, error);
    if (!error) {
        // The time is set after the content, because writing the content gives the destination a
        // new time. The copy binding relies on the equal times to see later that a file is already
        // up to date. A failure here also makes the result false, although the content has been
        // written by then.
        const fs::file_time_type time = fs::last_write_time(fs::path(from), error);
        if (!error)
            fs::last_write_time(fs::path(to), time, error);
    }
    if (error) {
        reason = error.message();
        return false;
    }
    return true;
}

// A file filter for the dialogs from a filter name: the filter of the data
// type whose first description is that name (case ignored), else the name
// over every file. The text lives in the calling thread's buffer.
C_PCHAR filter_from_name(C_PCHAR filter_name)
{
    if (filter_name == nullptr)
        return nullptr;
    // The first matching type wins, so the order of the data types matters when two share a
    // description. A type may have no name, hence the null test before the comparison.
    for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
        C_PCHAR name = data_type_name(type);
        if (name && strcasecmp(name, filter_name) == 0)
            return data_type_filter(type);
    }
    // The buffer outlives the call, so the returned pointer holds until the next unmatched name on
    // the same thread. For "Song" it holds "Song", a zero, "*.*" and a zero, 9 bytes, and the
    // terminator of c_str() adds the second zero that closes the list.
    thread_local std::string own;
    own = filter_name;
    own.push_back('\0');
    own += "*.*";
    own.push_back('\0');
    return own.c_str();  // the string's own terminating zero ends the filter
}

// The owner window of a dialog: the application's window. Without the
// application, the check the application plugs prints its message and the
// dialog has no owner. The dialogs of this system are windows of their own,
// so the owner is never more than this check.
void* dialog_owner()
{
    // The check is a plugged pointer and stays null when no application has set it.
    if (lua_file_dialog_owner_check)
        lua_file_dialog_owner_check();
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queued reads

c_files_async* lua_file_async_reader(INT32 channel)
{
    // Channels count from 1. Null comes back for a channel out of range and also for one that
    // read_async hasn't used yet, so callers must test the result.
    if (channel < 1 || channel > LUA_FILE_ASYNC_READER_NB)
        return nullptr;
    return async_readers[channel - 1];
}

void lua_file_async_readers_release()
{
    // The loop variable is a reference so that the slot itself is cleared. With the slots null a
    // second call does nothing, and a later read_async makes a new reader.
    for (c_files_async*& reader : async_readers) {
        delete reader;
        reader = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Drives

namespace {

// Both paths can be changed with lua_drive_sources_set, and lua_drive_list reads them afresh on
// each call.
std::string drive_mount_table = "/proc/self/mounts";
std::string drive_device_tree = "/sys";

// A field of the mount table with its octal escapes ("\040" for a space)
// turned back into bytes.
std::string mount_field_decode(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        // The size test makes sure that all three digits exist before they are read, so a
        // backslash near the end stays as it is. The first digit stops at 3 because a larger one
        // wouldn't fit a byte: "\377" is 3 * 64 + 7 * 8 + 7 = 255.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space.
            out.push_back((char)((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Compares the whole type name with case, so a FUSE file system counts only under its full name,
// such as "fuse.sshfs". Plain "fuse" isn't matched.
bool is_network_fs(const std::string& type)
{
    static const char* const types[] = {"nfs",   "nfs4", "cifs",      "smb3",           "smbfs", "ncpfs",
                                        "afs",   "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.sshfs"};
    for (const char* name : types)
        if (type == name)
            return true;
    return false;
}

bool starts_with(const std::string& text, const char* prefix)
{
    // compare takes at most the characters that exist, so a text shorter than the prefix just
    // compares unequal and needs no length test.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The first line of a small attribute file, without its line end; empty
// when it can't be read.
std::string read_attribute(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::string();
    // getline has already taken the line feed, so in practice this strips a carriage return.
    // Trailing spaces are kept.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The bus of a device by the path of its entry in the device tree.
const char* bus_name(const std::string& device_path)
{
    // The order of the tests decides, since a path can hold several of these words. A USB or SATA
    // disk also has a "/target" part, so both come before Scsi, and
    // "/sys/devices/virtual/block/md0" also holds "/virtual/", so RAID comes before Virtual.
    if (device_path.find("/usb") != std::string::npos)
        return "Usb";
    if (device_path.find("/ata") != std::string::npos)
        return "Sata";
    if (device_path.find("/mmc") != std::string::npos)
        return "Sd";
    if (device_path.find("/virtual/block/md") != std::string::npos)
        return "RAID";
    if (device_path.find("/virtual/") != std::string::npos)
        return "Virtual";
    // An NVMe path is kept out of Scsi and ends as "Unknown".
    if (device_path.find("/nvme") == std::string::npos && device_path.find("/target") != std::string::npos)
        return "Scsi";
    return "Unknown";
}

// Fills the type and the descriptor of a block device's drive.
void describe_block_device(const std::string& source, const std::string& fs_type, lua_drive_record& record)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The mount table may name a link, such as one under /dev/mapper that leads to /dev/dm-0. The
    // device tree knows only the kernel's name, "dm-0", so the link is resolved first. If that
    // fails, the name is taken from the source as written.
    fs::path device = fs::canonical(fs::path(source), error);
    if (error)
        device = fs::path(source);
    const std::string name = device.filename().string();
    // The file system counts as well as the name, so a disc image written to a USB stick is also
    // listed as "cd_rom". This return and the next ones come before described is set, so
    // list_drive gives such drives no bus or identity fields.
    if (starts_with(name, "sr") || fs_type == "iso9660" || fs_type == "udf") {
        record.type = "cd_rom";
        return;
    }
    if (starts_with(name, "ram")) {
        record.type = "ram";
        return;
    }
    // The entry under class/block is a link into the tree of devices. Its resolved path names the
    // buses on the way to the disk, and the "/usb" test below and bus_name both depend on that.
    const fs::path entry = fs::canonical(fs::path(drive_device_tree) / "class" / "block" / name, error);
    if (error) {
        record.type = "unknown";
        return;
    }
    // A partition's folder lies inside its disk's folder, as in ".../block/sda/sda1", and has a
    // file "partition". The removable flag and the device attributes belong to the disk, so for
    // sda1 the parent, sda, is used.
    const fs::path disk = fs::exists(entry / "partition", error) ? entry.parent_path() : entry;
    // An attribute that can't be read gives an empty text, so the disk then counts as not
    // removable.
    const bool removable = read_attribute(disk / "removable") == "1";
    const std::string entry_text = entry.string();
    record.b_usb = entry_text.find("/usb") != std::string::npos;
    if (removable)
        record.type = record.b_usb ? "usb_key" : "removable";
    else
        record.type = record.b_usb ? "usb_drive" : "fixed";
    // Tells list_drive that the fields below are filled in. Some of them may still be empty when
    // the device has no such attribute.
    record.described = true;
    record.bus_type = bus_name(entry_text);
    record.vendor_id = read_attribute(disk / "device" / "vendor");
    record.product_id = read_attribute(disk / "device" / "model");
    record.product_revision = read_attribute(disk / "device" / "rev");
    record.serial_number = read_attribute(disk / "device" / "serial");
    if (record.serial_number.empty() && record.b_usb) {
        // A USB stick's serial number is an attribute of its USB device,
        // one of the ancestors of the disk's device.
        fs::path up = fs::canonical(disk / "device", error);
        // Goes from the disk's device towards the root and takes the nearest ancestor that has
        // both files. idVendor marks a USB device, so a "serial" file of another kind of ancestor
        // isn't used. The root test is needed because the parent of the root is the root itself,
        // and the loop would never end.
        for (; !error && !up.empty() && up != up.root_path(); up = up.parent_path()) {
            if (fs::exists(up / "idVendor", error) && fs::exists(up / "serial", error)) {
                record.serial_number = read_attribute(up / "serial");
                break;
            }
        }
    }
}

}  // namespace

// A null argument puts that path back to the system's own. The texts are copied, so the caller
// needn't keep them.
void lua_drive_sources_set(C_PCHAR mount_table, C_PCHAR device_tree)
{
    drive_mount_table = mount_table ? mount_table : "/proc/self/mounts";
    drive_device_tree = device_tree ? device_tree : "/sys";
}

// Goes through the mount table line by line and keeps network, ramfs and real block device mounts.
// An unreadable table leaves out empty, with no error.
void lua_drive_list(std::vector<lua_drive_record>& out)
{
    out.clear();
    std::ifstream in(drive_mount_table);
    // The sources listed so far: with /dev/sda1 mounted on "/" and then on "/home", only "/" is
    // listed. ramfs mounts aren't entered, because their source is a free label that unrelated
    // mounts can share.
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        char source_field[4096], target_field[4096], type_field[256];
        // The widths are one less than the buffers, which leaves room for the terminating zero. A
        // line with fewer than three fields is skipped.
        if (std::sscanf(line.c_str(), "%4095s %4095s %255s", source_field, target_field, type_field) != 3)
            continue;
        // Decoded only after the line is split: a space inside a name is still "\040" while sscanf
        // cuts at white space, so it can't break the fields.
        const std::string source = mount_field_decode(source_field);
        const std::string type = type_field;
        lua_drive_record record;
        record.drive = mount_field_decode(target_field);
        // The network test comes first because it depends on the type alone, whatever the source
        // looks like. What matches no branch, such as proc, tmpfs or a loop device, isn't a drive
        // and is left out.
        if (is_network_fs(type)) {
            record.type = "network";
        } else if (type == "ramfs") {
            record.type = "ram";
        } else if (starts_with(source, "/dev/") && !starts_with(source, "/dev/loop")) {
            describe_block_device(source, type, record);
        } else {
            continue;
        }
        // Each device once, under its first mount point.
        if (type != "ramfs" && !seen.insert(source).second)
            continue;
        out.push_back(record);
    }
}

// ---------------------------------------------------------------------------
// qvk.file

namespace qvklua::n_file {

// Queues a file on a channel's reader and returns no value. The reader is found again through
// lua_file_async_reader.
int read_async(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::read_async"};
    lua_check_count(context, 2);
    // The type itself is tested, so a text such as "1" raises here although Lua could convert it
    // to a number.
    if (lua_type(L, -2) != LUA_TNUMBER)
        lua_raise_error(context, "at position %d no number but a %s", lua_arg_number(L, -2),
                        lua_type_name(lua_type(L, -2)));
    const INT32 channel = lua_check_int(context, -2);
    C_PCHAR name = lua_check_str(context, -1);
    if (name == nullptr) {
        lua_print_error(context, "%s", NOT_A_FILE_NAME);
        return 0;
    }
    // Has to come before the slot is taken, as channel - 1 is used as an index without another
    // test.
    if (channel < 1 || channel > LUA_FILE_ASYNC_READER_NB) {
        lua_print_error(context, "channel %d is out of range 1 to %d", channel, LUA_FILE_ASYNC_READER_NB);
        return 0;
    }
    // A reference to the slot, so that a reader made below is stored in the table and serves the
    // later calls on this channel.
    c_files_async*& reader = async_readers[channel - 1];
    if (reader == nullptr)
        reader = new c_files_async();
    reader->add(channel, name);
    return 0;
}

// A refused name returns no value at all, which a script can tell from the false of a missing
// file.
int is_exist(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::is_exist"};
    lua_check_count(context, 1);
    C_PCHAR name = name_argument(context, -1, NOT_A_FILE_NAME);
    if (name == nullptr)
        return 0;
    lua_pushboolean(L, file_exists(name));
    return 1;
}

int create(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::create"};
    lua_check_count(context, 1);
    C_PCHAR name = name_argument(context, -1, NOT_A_FILE_NAME);
    if (name == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    // An existing file answers true and is left untouched. The test must come before the open,
    // because "wb" would empty the file.
    if (file_exists(name)) {
        lua_pushboolean(L, true);
        return 1;
    }
    FILE* stream = c_file::fopen_by_name(name, "wb");
    if (stream == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    c_file::FCLOSE(stream);
    lua_pushboolean(L, true);
    return 1;
}

// Returns nil when the name is refused or the read fails, so an empty file, which gives an empty
// string, can be told from a failure.
int read_text(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::read_text"};
    lua_check_count(context, 1);
    C_PCHAR name = name_argument(context, -1, NOT_A_FILE_NAME);
    if (name == nullptr || file_read_text(thread_scratch_name, name) != QVK_OK) {
        lua_pushnil(L);
        return 1;
    }
    // The length is passed along, so a zero byte doesn't end the text early.
    lua_pushlstring(L, thread_scratch_name.c_str(), (size_t)thread_scratch_name.len);
    return 1;
}

int get_modification_date(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::get_modification_date"};
    lua_check_count(context, 1);
    C_PCHAR name = name_argument(context, -1, NOT_A_FILE_NAME);
    if (name == nullptr)
        return 0;
    lua_pushnumber(L, (lua_Number)c_file::get_mdate(name));
    return 1;
}

// Returns nothing once the file is gone and the text "Can't delete" when the system refuses, so a
// script tests for a result to notice the failure.
int remove(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::remove"};
    lua_check_count(context, 1);
    C_PCHAR name = name_argument(context, -1, NOT_A_FILE_NAME);
    if (name == nullptr)
        return 0;
    // Files only: a folder is refused as the system's delete call refuses it.
    if (::unlink(name) == 0) {
        print_good_news("%s removed", name);
        return 0;
    }
    print_error("%s file %s : error %s", "Can't delete", name, get_last_error_string());
    return push_text(L, "Can't delete");
}

int move(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::move"};
    lua_check_count(context, 2);
    C_PCHAR from = lua_check_str(context, 1);
    C_PCHAR to = lua_check_str(context, 2);
    if (from == nullptr || from[0] == 0) {
        lua_print_error(context, "%s", NOT_A_SOURCE_NAME);
        return 0;
    }
    if (to == nullptr || to[0] == 0) {
        lua_print_error(context, "%s", NOT_A_DESTINATION_NAME);
        return 0;
    }
    // A move never replaces an existing file or folder; a file (not a
    // folder) may move to another file system.
    struct ::stat record;
    bool moved = false;
    // rename would silently replace an existing file, so the destination is looked up first. lstat
    // doesn't follow links, so a link that leads nowhere also counts as existing. The lookup
    // succeeded, so errno is set by hand to give the message below its reason.
    if (::lstat(to, &record) == 0) {
        errno = EEXIST;
    } else if (::rename(from, to) == 0) {
        moved = true;
    } else if (errno == EXDEV && ::lstat(from, &record) == 0 && S_ISREG(record.st_mode)) {
        std::string reason;
        // The source is deleted only after the whole copy has succeeded. The copy's own calls may
        // leave another value in errno, so a failure puts EXDEV back for the message.
        if (copy_file_whole(from, to, reason) && ::unlink(from) == 0)
            moved = true;
        else
            errno = EXDEV;
    }
    if (moved) {
        print_good_news("%s copied to %s", from, to);
        return 0;
    }
    print_error("%s %s to file %s : error %s", "Can't move", from, to, get_last_error_string());
    return push_text(L, "Can't move");
}

// Copies unless the destination already has the source's write time and size. A true third
// argument copies in any case. Returns nothing both when the file was copied and when no copy was
// needed.
int copy(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::copy"};
    static const int counts[] = {2, 3};
    const int count = lua_check_count_choice(context, counts, 2);
    C_PCHAR from = lua_check_str(context, 1);
    C_PCHAR to = lua_check_str(context, 2);
    if (from == nullptr || from[0] == 0) {
        lua_print_error(context, "%s", NOT_A_SOURCE_NAME);
        return 0;
    }
    if (to == nullptr || to[0] == 0) {
        lua_print_error(context, "%s", NOT_A_DESTINATION_NAME);
        return 0;
    }
    const bool force = count == 3 && lua_read_bool(L, 3);

    // Opening the source first means that a missing or unreadable one ends the call before a
    // destination folder is made.
    const int source = ::open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        print_error("%s %s, %s", "Could not open source file", from, get_last_error_string());
        return push_text(L, "Could not open source file");
    }
    // Opened only to learn whether it exists and to read its record. One that can't be opened is
    // handled as if it were missing.
    const int destination = ::open(to, O_RDONLY | O_CLOEXEC);
    C_PCHAR failure = nullptr;
    bool needed = true;
    if (destination >= 0 && !force) {
        struct ::stat source_record, destination_record;
        if (::fstat(source, &source_record) != 0) {
            failure = "Can't get write time for source file";
            print_error("%s %s", failure, from);
        } else if (::fstat(destination, &destination_record) != 0) {
            failure = "Can't get write time for destination file";
            print_error("%s %s", failure, to);
        } else if (source_record.st_mtim.tv_sec == destination_record.st_mtim.tv_sec &&
                   source_record.st_mtim.tv_nsec == destination_record.st_mtim.tv_nsec) {
            needed = source_record.st_size != destination_record.st_size;
        }
    } else {
        // A destination without a folder part goes to the current folder:
        // there is nothing to create.
        thread_scratch_name.set_dir_name(to);
        if (thread_scratch_name.len > 0 && c_dir::make(thread_scratch_name) != QVK_OK) {
            failure = "Can't create destination dir";
            print_error("%s %s", failure, thread_scratch_name.c_str());
        }
    }
    ::close(source);
    // Both descriptors are closed before the returns below, so none of the paths leaves one open.
    // The copy itself opens the files again by name. failure points to a literal and stays valid.
    if (destination >= 0)
        ::close(destination);
    if (failure)
        return push_text(L, failure);
    if (!needed)
        return 0;
    std::string reason;
    if (!copy_file_whole(from, to, reason)) {
        print_error("%s %s to file %s : error %s", "Can't copy", from, to, reason.c_str());
        return push_text(L, "Can't copy");
    }
    return 0;
}

// Works on files and folders. Unlike move, it lets the system replace an existing destination
// file, and it has no fallback for another file system. An empty new name isn't refused here; the
// system call fails on it.
int rename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::rename"};
    lua_check_count(context, 2);
    C_PCHAR from = lua_check_str(context, -2);
    C_PCHAR to = lua_check_str(context, -1);
    if (from == nullptr || from[0] == 0) {
        lua_print_error(context, "%s", NOT_A_SOURCE_NAME);
        return 0;
    }
    if (to == nullptr) {
        lua_print_error(context, "%s", NOT_A_DESTINATION_NAME);
        return 0;
    }
    // The std:: is needed: inside this function a bare rename would mean the binding itself.
    if (std::rename(from, to) == 0)
        return 0;
    print_error("%s %s to %s : error %s", "Can't rename file or dir", from, to, get_last_error_string());
    return push_text(L, "Can't rename file or dir");
}

int get_dir_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::get_dir_name"};
    lua_check_count(context, 1);
    C_PCHAR path = lua_check_str(context, -1);
    if (path == nullptr)
        return 0;
    thread_scratch_name.set_dir_name(path);
    // Lua copies the bytes, so the thread's buffer is free for the next call. A path without a
    // folder part gives an empty string, not nil.
    lua_pushlstring(L, thread_scratch_name.c_str(), (size_t)thread_scratch_name.len);
    return 1;
}

int get_file_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::get_file_name"};
    lua_check_count(context, 1);
    C_PCHAR path = lua_check_str(context, -1);
    if (path == nullptr) {
        lua_print_error(context, "%s", NOT_A_FILE_NAME);
        return 0;
    }
    return push_text(L, fname::get_name(path));
}

int get_name_pure(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::get_name_pure"};
    lua_check_count(context, 1);
    C_PCHAR path = lua_check_str(context, -1);
    if (path == nullptr)
        return 0;
    C_PCHAR start = nullptr;
    INT32 length = 0;
    fname::get_name_pure(path, start, length);
    // A last point before the last slash leaves no name.
    if (start == nullptr || length < 0)
        length = 0;
    // The name comes as a start and a length, not as a terminated text, so it is cut out into the
    // thread's buffer before it goes to Lua.
    thread_scratch_name.set_n(start ? start : "", length, -1);
    lua_pushlstring(L, thread_scratch_name.c_str(), (size_t)thread_scratch_name.len);
    return 1;
}

int get_ext(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::get_ext"};
    lua_check_count(context, 1);
    C_PCHAR path = lua_check_str(context, -1);
    if (path == nullptr || path[0] == 0)
        return 0;
    C_PCHAR extension = fname::get_ext(path);
    // A path without an extension returns no value instead of an empty string.
    if (extension == nullptr || extension[0] == 0)
        return 0;
    return push_text(L, extension);
}

int list_drive(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::list_drive"};
    const int count = lua_gettop(L);
    // A wrong argument count is only printed; the list is still made and returned.
    if (count != 0)
        lua_print_error(context, "not the right arguments number : %d instead of %d.", count, 0);
    std::vector<lua_drive_record> drives;
    lua_drive_list(drives);
    lua_newtable(L);
    for (size_t i = 0; i < drives.size(); i++) {
        const lua_drive_record& drive = drives[i];
        lua_newtable(L);
        lua_pushstring(L, drive.drive.c_str());
        lua_setfield(L, -2, "drive");
        lua_pushstring(L, drive.type.c_str());
        lua_setfield(L, -2, "type");
        lua_pushboolean(L, drive.b_usb);
        lua_setfield(L, -2, "b_usb");
        // Drives that weren't described have no bus_type or identity keys, so a script reads nil
        // for them.
        if (drive.described) {
            lua_pushstring(L, drive.bus_type.c_str());
            lua_setfield(L, -2, "bus_type");
            const std::pair<const char*, const std::string*> fields[] = {
                {"vendor_id", &drive.vendor_id},
                {"product_id", &drive.product_id},
                {"product_revision", &drive.product_revision},
                {"serial_number", &drive.serial_number},
            };
            for (const auto& field : fields) {
                // An empty attribute is left out, so a script sees nil and not an empty string.
                if (field.second->empty())
                    continue;
                lua_pushstring(L, field.second->c_str());
                lua_setfield(L, -2, field.first);
            }
        }
        // Takes the drive's table off the stack and stores it in the list below it. Lua lists
        // start at 1, hence i + 1.
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int do_dialog_open(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::do_dialog_open"};
    static const int counts[] = {1, 2, 3};
    const int count = lua_check_count_choice(context, counts, 3);
    C_PCHAR name = lua_check_str(context, 1);
    if (name == nullptr) {
        lua_print_error(context, "%s", NOT_A_FILE_NAME);
        return 0;
    }
    // Stays null without a second argument, and filter_from_name passes the null on, so the dialog
    // gets no filter.
    C_PCHAR filter_name = nullptr;
    if (count >= 2) {
        filter_name = lua_check_str(context, 2);
        if (filter_name == nullptr) {
            lua_print_error(context, "%s", "filter name not a string");
            return 0;
        }
        // "image" and "video" are short words for scripts. They are replaced by names that
        // filter_from_name looks up among the data types' descriptions; do_dialog_save uses
        // another one for "image".
        if (strcasecmp(filter_name, "image") == 0)
            filter_name = "Reconnus";
        else if (strcasecmp(filter_name, "video") == 0)
            filter_name = "Avi";
    }
    const bool multiple = count == 3 && lua_read_bool(L, 3);

    // Goes in as the proposed name and comes back as the choice.
    o_str chosen(name);
    const INT32 status = dialog_file_open(chosen, nullptr, dialog_owner(), filter_from_name(filter_name), multiple);
    // A cancelled dialog returns no value, while a choice with an empty name goes on and returns
    // nil.
    if (status == ERR_CANCEL)
        return 0;
    // A chosen but empty name comes back as ERR_STR_EMPTY: no name.
    if (status == ERR_STR_EMPTY)
        chosen.clear();
    else if (status != QVK_OK) {
        lua_print_error(context, "can't get filename for opening, error is %s.", get_err_name(status));
        return 0;
    }
    if (!multiple) {
        if (chosen.len == 0)
            lua_pushnil(L);
        else
            lua_pushlstring(L, chosen.c_str(), (size_t)chosen.len);
        return 1;
    }
    std::vector<o_str> names;
    chosen.split(names, ';');
    // These point into names, so that vector must not change until the table is filled. Empty
    // parts are dropped: "a;;b" gives a table of two entries, at 1 and 2.
    std::vector<const o_str*> kept;
    for (const o_str& one : names)
        if (one.len > 0)
            kept.push_back(&one);
    print_debug("count is %d", (int)kept.size());
    // With nothing left the script gets nil and not an empty table.
    if (kept.empty()) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, (int)kept.size(), 0);
    for (size_t i = 0; i < kept.size(); i++) {
        lua_pushlstring(L, kept[i]->c_str(), (size_t)kept[i]->len);
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int do_dialog_save(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::do_dialog_save"};
    static const int counts[] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    C_PCHAR name = lua_check_str(context, 1);
    if (name == nullptr) {
        lua_print_error(context, "%s", NOT_A_FILE_NAME);
        return 0;
    }
    C_PCHAR filter_name = nullptr;
    if (count == 2) {
        filter_name = lua_check_str(context, 2);
        if (filter_name == nullptr) {
            lua_print_error(context, "%s", "filter name not a string");
            return 0;
        }
        if (strcasecmp(filter_name, "image") == 0)
            filter_name = "Targa";
        else if (strcasecmp(filter_name, "video") == 0)
            filter_name = "Avi";
    }
    o_str chosen(name);
    const INT32 status = dialog_file_save(chosen, nullptr, dialog_owner(), filter_from_name(filter_name));
    if (status == ERR_CANCEL)
        return 0;
    // ERR_OBJ_NULL isn't handled as an error here: it ends as nil below, like an empty name. Other
    // failures print the message and return no value.
    if (status != QVK_OK && status != ERR_OBJ_NULL) {
        lua_print_error(context, "%s", "can't get filename for saving");
        return 0;
    }
    if (status == ERR_OBJ_NULL || chosen.len == 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, chosen.c_str(), (size_t)chosen.len);
    return 1;
}

int do_dialog_folder(lua_State* L)
{
    const lua_context context{L, "qvklua::n_file::do_dialog_folder"};
    lua_check_count(context, 1);
    C_PCHAR title = lua_check_str(context, -1);
    if (title == nullptr) {
        lua_print_error(context, "%s", "title not a string");
        return 0;
    }
    constexpr C_PCHAR CANCELED = "folder_dialog Canceled or can't get folder";
    // The lock covers the use of dialog_last_folder, which gives the start folder and brings back
    // the chosen one. When it can't be had, the script sees the same outcome as a cancelled
    // dialog.
    if (!file_dialog_try_lock()) {
        lua_print_error(context, "%s", CANCELED);
        return 0;
    }
    const o_str start(dialog_last_folder);
    const bool chosen = sysutils::do_dialog_folder(0, start.c_str(), title, dialog_owner());
    // Copied before the unlock, because another dialog may change the shared folder as soon as the
    // lock is free. The unlock comes before the result is tested, so both outcomes release it.
    const o_str folder(dialog_last_folder);
    file_dialog_unlock();
    if (!chosen || folder.len == 0) {
        lua_print_error(context, "%s", CANCELED);
        return 0;
    }
    lua_pushlstring(L, folder.c_str(), (size_t)folder.len);
    return 1;
}

}  // namespace qvklua::n_file

namespace {

const lua_binding file_bindings[] = {
    {"read_async", qvklua::n_file::read_async, nullptr},
    {"is_exist", qvklua::n_file::is_exist, nullptr},
    {"create", qvklua::n_file::create, nullptr},
    {"read_text", qvklua::n_file::read_text, nullptr},
    {"get_modification_date", qvklua::n_file::get_modification_date, nullptr},
    {"remove", qvklua::n_file::remove, nullptr},
    {"move", qvklua::n_file::move, nullptr},
    {"copy", qvklua::n_file::copy, nullptr},
    {"rename", qvklua::n_file::rename, nullptr},
    {"get_dir_name", qvklua::n_file::get_dir_name, nullptr},
    {"get_file_name", qvklua::n_file::get_file_name, nullptr},
    {"get_name_pure", qvklua::n_file::get_name_pure, nullptr},
    {"get_ext", qvklua::n_file::get_ext, nullptr},
    {"list_drive", qvklua::n_file::list_drive, nullptr},
    {"do_dialog_open", qvklua::n_file::do_dialog_open, nullptr},
    {"do_dialog_save", qvklua::n_file::do_dialog_save, nullptr},
    {"do_dialog_folder", qvklua::n_file::do_dialog_folder, nullptr},
};

}  // namespace

void lua_register_n_file(lua_State* L)
{
    // The count is worked out from the array, so a new function needs only its row in
    // file_bindings.
    lua_register_subtable(L, "file", file_bindings, (INT32)(sizeof file_bindings / sizeof file_bindings[0]));
}
