#pragma once
// The script tables qvk.dir and qvk.file: folders, the default-directory
// stack, folder listings, file tests, copies, moves, deletions, whole-text
// reads, queued reads on worker threads, name splitting, the mounted drives
// and the file dialogs.
//
// Argument errors: a wrong count or a nil where a text is needed raise a Lua
// error; a value that is no text prints "<function>() : <message>" and gives
// no result (or the result its row names). File operations that fail give a
// short error text ("Can't delete", "Can't copy", ...) instead of raising.
// Every function runs on the thread that runs the Lua state.
#include <string>
#include <vector>

#include "base/types.h"

struct lua_State;
class c_files_async;

namespace qvklua {

namespace n_dir {
int is_exist(lua_State* L);
int create(lua_State* L);
int remove(lua_State* L);
int get_def(lua_State* L);
int set_def(lua_State* L);
int push_def(lua_State* L);
int pop_def(lua_State* L);
int get_dir_start(lua_State* L);
int get_dir_kernel(lua_State* L);
int get_dir_user(lua_State* L);
int get_dir_net(lua_State* L);
int get_files(lua_State* L);
int get_dirs(lua_State* L);
}  // namespace n_dir

namespace n_file {
int read_async(lua_State* L);
int is_exist(lua_State* L);
int create(lua_State* L);
int read_text(lua_State* L);
int get_modification_date(lua_State* L);
int remove(lua_State* L);
int move(lua_State* L);
int copy(lua_State* L);
int rename(lua_State* L);
int get_dir_name(lua_State* L);
int get_file_name(lua_State* L);
int get_name_pure(lua_State* L);
int get_ext(lua_State* L);
int list_drive(lua_State* L);
int do_dialog_open(lua_State* L);
int do_dialog_save(lua_State* L);
int do_dialog_folder(lua_State* L);
}  // namespace n_file

}  // namespace qvklua

// Registrars of the slots "dir" and "file": with the table qvk on top of the
// stack, each creates its table in it, fills it and leaves qvk on top.
void lua_register_n_dir(lua_State* L);
void lua_register_n_file(lua_State* L);
// Plugs both into the script-table builder (before the script state is made).
void lua_dir_file_plug();

// Queued reads: one reader per channel 1 .. 16, made at the first request of
// its channel and kept until lua_file_async_readers_release.
constexpr INT32 LUA_FILE_ASYNC_READER_NB = 16;
// The reader of a channel, null when none was made yet or outside 1 .. 16.
c_files_async* lua_file_async_reader(INT32 channel);
// Stops and deletes every reader (end of the program).
void lua_file_async_readers_release();

// Checks the owner window of a file dialog: set by the application at start
// (without the application, it prints its message); nothing while null.
extern void (*lua_file_dialog_owner_check)();

// One mounted drive as qvk.file.list_drive describes it. The descriptor
// fields are filled for fixed and removable drives whose device was found;
// each text is empty when the device does not give it.
struct lua_drive_record {
    std::string drive;             // the mount point
    std::string type;              // "unknown", "cd_rom", "usb_drive", "usb_key", "fixed", "removable", "network", "ram"
    bool b_usb = false;
    bool described = false;        // the device was found: bus_type is set
    std::string bus_type;          // "Usb", "Sata", "Scsi", ... "Unknown"
    std::string vendor_id;
    std::string product_id;
    std::string product_revision;
    std::string serial_number;
};

// Where the drives are read from: the mount table ("/proc/self/mounts") and
// the kernel's device tree ("/sys"). Null restores a default.
void lua_drive_sources_set(C_PCHAR mount_table, C_PCHAR device_tree);
// The drives of the mount table: block devices (loop devices left out),
// network file systems and RAM disks, each device once, in table order.
void lua_drive_list(std::vector<lua_drive_record>& out);
