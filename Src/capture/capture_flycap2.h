#pragma once
// c_capture_flycap2: the capture kind of cameras driven through the
// FlyCapture2 SDK. The SDK (a C++ library) has no build for this system and
// is compiled out: its version query fails, the enumeration counts no
// camera and the open fails, so the object and its settings exist (shows
// load and save) but no camera is ever opened. What reaches a frame stream
// is kept: the choice of a frame's pixel format and its hand-over. View
// thread.
#include <list>

#include "base/o_str.h"
#include "base/types.h"
#include "capture/capture.h"

class c_flycap2_ui;
class c_capture_flycap2;

// The kind's process-wide state (view thread).
struct flycap2_state {
    std::list<c_capture_flycap2*> captures;  // nothing puts an object here; the release deletes what it holds
    INT32 camera_nb = 0;                      // count of the last do_enum ("camera_nb")
    bool ready = false;                       // set by the start-up pass when "start_with_ptgrey" is on
    bool version_pending = true;              // the version is asked and judged once
};
extern flycap2_state g_flycap2;
// The library version, "major.minor.type.build" ("Dll_version"); empty
// while unknown.
extern o_str flycap2_dll_version;

// Judges a library version against 2.6.3.4 and prints the verdict: the
// "as expected" line, or the two errors then the untested line (a newer
// number) or the "trash this old dll" error.
void flycap2_version_verdict(UINT32 major, UINT32 minor, UINT32 type, UINT32 build);
// The SDK's library version; false (the SDK is not built here).
bool flycap2_library_version(UINT32 version[4]);
// The image pixel format of a FlyCapture2 pixel-format code ("Unknown" for
// a code it does not know).
INT32 flycap2_to_pixel_format(UINT32 code);

// One image as the SDK hands it over; made only by the SDK side (none on
// this system) and by tests.
class flycap2_image {
public:
    virtual ~flycap2_image() = default;
    virtual void get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const = 0;
    virtual const UINT8* get_data() const = 0;
    virtual void set_color_processing(INT32 method) = 0;
    // Converts into out with that pixel-format code; false on an error.
    virtual bool convert(UINT32 code, flycap2_image* out) = 0;
};

class c_capture_flycap2 : public c_capture {
public:
    c_capture_flycap2() = default;
    // Closes first.
    ~c_capture_flycap2() override;

    // Not set up: the two "not initialized" lines and 0. Otherwise the
    // version, asked and judged once, and a count of 0.
    static INT32 do_enum();

    // -1 at once, nothing printed: no camera can be connected here.
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    // Leaves the list; clears the flags.
    void close_specific() override;
    // False: never open here.
    bool run(bool streamed) override;
    void stop() override;
    void update() override {}
    void ask_frame() override {}
    INT32 get_device_nb() override;
    // Hands one image to the frame stream as "FlyCap2 image": mono 8, BGR,
    // RGB, BGRA-coded and RGBA-coded images as they are, any other code
    // converted to RGBA into image_converted first (dropped when that
    // fails or there is no converted image).
    void on_image(flycap2_image& image);

    c_flycap2_ui* ui = nullptr;
    flycap2_image* image_converted = nullptr;  // the SDK's image for conversions; none here
};
