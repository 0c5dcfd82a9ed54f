#pragma once
// The user folders, found once at start-up before any preference is read:
// the start folder, the kernel folder "QVKKernel" under it, and, through the
// who file "QVKUser/QVKWho.txt" (three lines: user name, net name, the
// applications folder relative to the QVKUser folder), the user folder, the
// net folder and the applications folder. The same step creates the network
// hub and loads its settings ("pref.net" in the net folder) through
// user_folders_net.
//
// Who file search, from the start folder: "../QVKUser/QVKWho.txt", then
// "QVKKernel/Dev/QVKUser/QVKWho.txt"; the first that exists is used.
#include "base/o_str.h"
#include "base/types.h"

// The network hub as the start-up step needs it, set by the network folder
// at start. While null, the step leaves the hub and its settings alone (the
// net folder is still found).
struct user_folders_net_hooks {
    // Makes the hub when none exists; false when it can't be made.
    bool (*hub_create)() = nullptr;
    // Loads the hub's settings from the file: QVK_OK or an error.
    INT32 (*settings_load)(C_PCHAR fname) = nullptr;
};
extern user_folders_net_hooks user_folders_net;

// Line 1 and line 2 of the who file.
extern o_str user_name;
extern o_str net_name;

// Status codes of read_user_pref beyond those of files/dir.h.
constexpr INT32 ERR_WHO_LINES = 1031;  // the who file has not three lines

constexpr C_PCHAR KERNEL_DIR_NAME = "QVKKernel";
constexpr C_PCHAR USER_DIR_NAME = "QVKUser";
constexpr C_PCHAR WHO_FILE_NAME = "QVKWho.txt";

// Reads the text file the name names and splits it into its non-empty lines:
// 0, ERR_RMDIR (1029) when missing, ERR_FOPEN (1026) when it can't be opened,
// or the read's error.
INT32 file_read_lines(const o_str& name, std::vector<o_str>& lines);

namespace qvk {

// Fills the folder texts (dir_start, dir_kernel, dir_user, dir_net,
// dir_app), makes the kernel folder the base default directory, creates the
// network hub and loads its settings. 0 on success; -1 (kernel or user
// folder can't be entered), -3 (no network hub), ERR_FOPEN, ERR_RMDIR (no
// who file), ERR_WHO_LINES or the read's error otherwise. Every push of the
// default-directory stack is popped again. Main thread, once.
INT32 read_user_pref();

// Sets path to the first existing who-file candidate (or to the last one
// tried) and tells whether it exists.
bool find_who_file(o_str& path);

}  // namespace qvk

// dir_user + "/default": the base name of every environment file. The text
// lives in the calling thread's own buffer until its next call.
C_PCHAR pref_default_filename();
