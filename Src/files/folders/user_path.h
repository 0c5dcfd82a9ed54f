#pragma once
// Where a file name given by an outside peer (a script received over the
// network) may lead: only inside the user folders. Any thread.
#include "base/types.h"

// True when the name, once "\" is read as "/", made absolute against the
// process's current folder and its "." and ".." elements and symbolic links
// resolved (as far as the path exists), lies inside the user folder, the net
// folder or the applications folder. False for a null or empty name, or
// when none of those folders is known.
bool path_inside_user_folders(C_PCHAR name);
// True when a name that is read against a user folder stays inside it: not
// absolute ("/", "\", "~", a drive "C:") and without a ".." element
// ("/" and "\" both separate). True for an empty name (it names nothing).
bool path_stays_below(C_PCHAR name);
