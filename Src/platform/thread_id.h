#pragma once
// The operating system's id of the calling thread.
#include "base/types.h"

// The kernel's id of the calling thread (unique among the live threads of
// the system, never 0).
UINT32 system_thread_id();
