// The process-wide folders of the environment (the applications folder).
// Main thread at start, then read-only.
#include "files/folders/folders.h"

o_str dir_app;
