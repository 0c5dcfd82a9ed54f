// The suit library's binding and the skeleton holder. One thread at a time.
#include "device/gypsy.h"

#include <cstring>

#include "base/mem.h"
#include "base/vendor_library.h"

namespace {

const C_PCHAR gypsy_entries[] = {
    "GypsyInitSkeleton", "GypsyReadBVH", "GypsyReadActorData",     "GypsyCopyActorToSkeleton", "GypsyClose",
    "GypsyFinish",       "GypsySetActorData", "GypsySetNull",      "GypsyVersion",             "GypsyInit",
    "GypsyEnumerateSuitInfo", "GypsyOpen", "GypsyApplyFrame",      "GypsyFindSuits",           "GypsyFreeSkeletonFrames"};
static_assert(sizeof(gypsy_entries) / sizeof(gypsy_entries[0]) == 15);

}  // namespace

c_dll_vendor& gypsy_library()
{
    static c_dll_vendor library("gypsy", "libgypsy.so", gypsy_entries, 15);
    return library;
}

c_gypsy_skel::c_gypsy_skel()
{
    frame = static_cast<UINT8*>(mem::malloc(FRAME_SIZE, "MALLOC"));
    if (frame)
        std::memset(frame, 0, FRAME_SIZE);
}

c_gypsy_skel::~c_gypsy_skel()
{
    if (frame)
        mem::free(frame, "c_gypsy_skel::dealloc");
    frame = nullptr;
}

INT32 c_gypsy_skel::reset()
{
    value_64 = 0;
    value_32 = 0;
    flag = false;
    return 0;
}
