#pragma once
// Folders of the process: the current directory as text, the stack of
// default directories against which relative names are resolved, folder
// creation, existence and removal, and the environment's folder texts.
// All state is process-wide and used from one thread at a time.
#include "base/o_str.h"
#include "base/types.h"

// Status codes of the folder and file layers (0 and the negative codes are
// those of base/types.h).
constexpr INT32 ERR_FWRITE = 1024;  // fewer bytes written than asked
constexpr INT32 ERR_FREAD = 1025;   // fewer bytes read than asked, or no buffer
constexpr INT32 ERR_FOPEN = 1026;   // the file cannot be opened
constexpr INT32 ERR_MKDIR = 1028;   // a folder cannot be created
constexpr INT32 ERR_RMDIR = 1029;   // no folder to remove, or no file to read

// The environment's start, kernel, user and net folders (filled at start-up).
extern o_str dir_start;
extern o_str dir_kernel;
extern o_str dir_user;
extern o_str dir_net;

// Setting (preferences): print each new default directory.
extern bool verbose_directory_default;

namespace c_dir {

constexpr INT32 DEF_STACK_SIZE = 32;

// Default directories, each an absolute folder stored when its entry was set.
extern o_str def_stack[DEF_STACK_SIZE];
// Index of the current entry (starts at 0, stays within the stack).
extern INT32 def_index;
// Entry 0 is written once, then locked.
extern INT8 def_locked;
// Text of the current directory: absolute after getcwd, or the name given to
// the last successful change.
extern o_str cur_dir;
// The last folder given to change, relative to the current default
// directory; kept only while the open-files log is on.
extern o_str cur_dir_relative;

// The current stack entry. An index outside the stack reads the nearest entry.
o_str& get_def();
o_str& get_cur_dir();
void clear_cur_dir();

// Refreshes cur_dir from the process's current directory ("\" turned into
// "/") and returns its text.
C_PCHAR getcwd();
// Makes path the current directory, creating it first when asked. 0, -1
// (refused), -2 (virtual-file mode) or ERR_MKDIR.
INT32 change(C_PCHAR path, bool create);
// Changes to path and stores the absolute result in the current entry.
INT32 set_def(C_PCHAR path, bool create);
// Advances to the next entry, then set_def when the path is not empty.
// Past the last entry the push still changes to the folder (set_def says
// the index is out of bounds and stores nothing); its paired pop_def comes
// back to the last entry's folder.
INT32 push_def(C_PCHAR path);
INT32 push_def(const o_str& path, bool create);
// Steps back one entry and returns to its folder; 0.
INT32 pop_def();

void set_dir_user_from_cwd();
void set_dir_net_from_cwd();
void set_dir_kernel_from_cwd();
void set_dir_start_from_cwd();

// Creates the folder and its missing parents: 0, ERR_STR_EMPTY or ERR_MKDIR
// (also for a name holding a control character, which is never made).
INT32 make(const o_str& name);
// The folder exists (never for a ".nil" name, nor in virtual-file mode).
bool is_exist(C_PCHAR name);
bool is_exist(const o_str& name);
// The path is an existing folder.
bool is_exist_low(C_PCHAR path);
// Deletes the folder and everything in it: 0, -1 or ERR_RMDIR. The root,
// the home folder, an empty name and names with a ".." element are refused.
INT32 remove(C_PCHAR name);

// True when the last four characters are ".nil", in any case.
bool ends_with_nil(C_PCHAR name);

}  // namespace c_dir
