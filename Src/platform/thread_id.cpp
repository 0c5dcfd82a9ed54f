// The kernel's id of the calling thread.
// Any thread; no shared state.
#include "platform/thread_id.h"

#include <unistd.h>

UINT32 system_thread_id()
{
    return static_cast<UINT32>(gettid());
}
