#pragma once
// The passes over every camera kind: capture_enum_all at the end of the
// device start-up (after the starting preferences are read), so that each
// kind knows its devices before a video texture asks; capture_release_all
// at the device teardown. View thread.
#include "base/types.h"

// Returns the last kind's device count (the callers ignore it).
INT32 capture_enum_all();
void capture_release_all();
