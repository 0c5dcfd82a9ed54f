#pragma once
// The process-wide folders of the environment, set once at start: the start
// folder, the kernel folder, the user folder, the net folder (declared with
// the folder layer) and the applications folder.
#include "base/o_str.h"
#include "files/dir.h"

// The applications folder (third line of the who file, under the user folder).
extern o_str dir_app;
