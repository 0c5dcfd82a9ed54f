// The Kinect library bindings' name tables and process-wide objects. One
// thread at a time (the enumeration and release passes).
#include "capture/kinect_sdk_dll.h"

#include <iterator>

namespace {

const C_PCHAR kinect10_names[] = {"NuiGetSensorCount", "NuiCreateSensorByIndex", "NuiCreateSensorById",
                                  "NuiGetAudioSource", "NuiSetDeviceStatusCallback"};
static_assert(std::size(kinect10_names) == KINECT10_ENTRY_NB);

const C_PCHAR kinect20_names[] = {"GetDefaultKinectSensor"};
static_assert(std::size(kinect20_names) == KINECT20_ENTRY_NB);

const C_PCHAR k4a_names[] = {
#define K4A_ENTRY(result, name, args) #name,
#include "capture/k4a_entries.h"
#undef K4A_ENTRY
};
static_assert(std::size(k4a_names) == K4A_ENTRY_NB);

}  // namespace

// No Linux build of either SDK exists: the Windows names, never found here.
c_dll_kinect::c_dll_kinect() : c_dll_vendor("kinect10", "libKinect10.so", kinect10_names, KINECT10_ENTRY_NB) {}
c_dll_kinect2::c_dll_kinect2() : c_dll_vendor("kinect20", "libKinect20.so", kinect20_names, KINECT20_ENTRY_NB) {}
c_dll_kinect4::c_dll_kinect4() : c_dll_vendor("k4a", "libk4a.so.1.4", k4a_names, K4A_ENTRY_NB) {}

bool c_dll_kinect4::resolve(bool load) {
    const bool all = c_dll_vendor::resolve(load);
    INT32 i = 0;
#define K4A_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entry(i++));
#include "capture/k4a_entries.h"
#undef K4A_ENTRY
    return all;
}

c_dll_kinect& kinect10_binding() {
    static c_dll_kinect b;
    return b;
}

c_dll_kinect2& kinect20_binding() {
    static c_dll_kinect2 b;
    return b;
}

c_dll_kinect4& k4a_binding() {
    static c_dll_kinect4 b;
    return b;
}
