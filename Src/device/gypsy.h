#pragma once
// The motion-capture suit's pieces: the run-time binding of its library
// (nothing loads it, no entry point is called) and the holder of one suit
// skeleton with its frame buffer. One thread at a time.
#include "base/types.h"
#include "object/obj.h"

class c_dll_vendor;

// The process-wide binding of the suit library ("gypsy", 15 entry points).
c_dll_vendor& gypsy_library();

class c_gypsy_skel : public c_obj {
public:
    c_gypsy_skel();
    ~c_gypsy_skel() override;
    c_gypsy_skel(const c_gypsy_skel&) = delete;
    c_gypsy_skel& operator=(const c_gypsy_skel&) = delete;
    // The three values to 0; 0.
    INT32 reset();

    static constexpr INT32 FRAME_SIZE = 992;
    UINT8* frame = nullptr;  // FRAME_SIZE bytes from the memory layer
    UINT64 value_64 = 0;
    UINT32 value_32 = 0;
    bool flag = false;
};
