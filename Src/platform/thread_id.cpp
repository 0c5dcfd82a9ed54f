#include "platform/thread_id.h"

#include <unistd.h>

UINT32 system_thread_id()
{
    return static_cast<UINT32>(gettid());
}
