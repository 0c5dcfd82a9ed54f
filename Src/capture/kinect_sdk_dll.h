#pragma once
// The bindings of the three Kinect libraries, bound at run time by name:
// the first generation's SDK ("kinect10"), the Kinect v2 SDK ("kinect20")
// and the Azure Kinect library ("k4a", Linux name "libk4a.so.1.4"). The two
// SDKs have no Linux build: their files are never found here, so their
// families count no camera. Each is all-or-nothing over its whole table.
// Loaded and released on the enumeration's thread.
#include "base/vendor_library.h"
#include "platform/k4a_api.h"

class c_dll_kinect : public c_dll_vendor {
public:
    c_dll_kinect();
};

class c_dll_kinect2 : public c_dll_vendor {
public:
    c_dll_kinect2();
};

// The Azure library: besides the vendor table, one typed pointer per entry
// of k4a_entries.h, null while unresolved.
class c_dll_kinect4 : public c_dll_vendor {
public:
    c_dll_kinect4();
    // The vendor table's resolve, then the typed pointers copied from it.
    bool resolve(bool load) override;
#define K4A_ENTRY(result, name, args) result(*name) args = nullptr;
#include "capture/k4a_entries.h"
#undef K4A_ENTRY
};

// Entry counts of the three tables.
constexpr INT32 KINECT10_ENTRY_NB = 5;
constexpr INT32 KINECT20_ENTRY_NB = 1;
constexpr INT32 K4A_ENTRY_NB = 51;

// The process-wide bindings.
c_dll_kinect& kinect10_binding();
c_dll_kinect2& kinect20_binding();
c_dll_kinect4& k4a_binding();
