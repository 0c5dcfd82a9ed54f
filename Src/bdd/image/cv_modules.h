#pragma once
// OpenCV's libraries that the start does not need, behind modules of the
// program's own (shared objects beside it, loaded at their first use): each
// module's entry point gives its table of calls.
#include <string>

#include "base/types.h"

// Opens the module file beside the program (then in the build's own folder,
// for the test programs) and calls its entry point: the table it gives, or
// null with why in *error. Any thread; the module stays loaded.
const void* cv_module_open(C_PCHAR file, C_PCHAR entry, std::string* error);
