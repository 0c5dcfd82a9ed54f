#pragma once
// c_capture_flycap2: the capture kind of cameras driven through the
// FlyCapture2 library, its C library "libflycapture-c.so.2" bound at run
// time (capture/flycap2_lib.h). Without the library the version query
// fails with one line, the enumeration counts no camera and the open
// fails, so the object and its settings exist (shows load and save). With
// it: the version verdict, the camera count, the connection by index (a
// GigE camera through a GigE context), the standard and Format7 modes (GigE
// cameras always Format7), the capture configuration, pulled or streamed
// frames, the frame-rate read-back, the camera properties and a GigE
// camera's transport properties pushed and read back, stop and
// disconnection. View thread, but for the streamed
// frames (the library's thread, under the capture's lock).
#include <list>
#include <mutex>

#include "base/o_str.h"
#include "base/types.h"
#include "capture/capture.h"
#include "capture/flycap2_ui.h"

class c_capture_flycap2;

// The kind's process-wide state (view thread).
struct flycap2_state {
    std::list<c_capture_flycap2*> captures;  // the open captures; the release pass closes them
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
// The library's version into version (all zero first): 1 when read, 0
// when the library is there but the call failed, -1 when the library is
// absent.
INT32 flycap2_library_version(UINT32 version[4]);
// The image pixel format of a FlyCapture2 pixel-format code ("Unknown" for
// a code it does not know).
INT32 flycap2_to_pixel_format(UINT32 code);

// One image as the SDK hands it over (the library's images, and tests').
class flycap2_image {
public:
    virtual ~flycap2_image() = default;
    virtual void get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const = 0;
    virtual const UINT8* get_data() const = 0;
    virtual void set_color_processing(INT32 method) = 0;
    // Converts into out with that pixel-format code; false on an error.
    virtual bool convert(UINT32 code, flycap2_image* out) = 0;
};

struct fc2_image;

// An image of the library (created and destroyed through it).
class flycap2_sdk_image : public flycap2_image {
public:
    // Created empty through the library; `borrowed` wraps an image the
    // library hands over (not destroyed here).
    flycap2_sdk_image();
    explicit flycap2_sdk_image(fc2_image* borrowed);
    ~flycap2_sdk_image() override;
    flycap2_sdk_image(const flycap2_sdk_image&) = delete;
    flycap2_sdk_image& operator=(const flycap2_sdk_image&) = delete;
    void get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const override;
    const UINT8* get_data() const override;
    void set_color_processing(INT32 method) override;
    bool convert(UINT32 code, flycap2_image* out) override;
    fc2_image* image() { return image_; }

private:
    fc2_image* image_ = nullptr;
    bool owned_ = false;
};

class c_capture_flycap2 : public c_capture {
public:
    c_capture_flycap2() = default;
    // Closes first.
    ~c_capture_flycap2() override;

    // Not set up: the two "not initialized" lines and 0. Otherwise the
    // version, asked and judged once ("Error calling ..." alone without
    // the library), and the count of cameras the library finds (0 without
    // it).
    static INT32 do_enum();

    // Connects the camera of that index, a GigE camera (told by its
    // interface type) through a GigE context, and reads what the camera
    // offers of each property: 0, open and on the kind's list; -1 without
    // the library (nothing printed) or when the library cannot connect it
    // (its line).
    INT32 open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* device_id) override;
    // Stops, leaves the list, disconnects and ends the camera's context.
    void close_specific() override;
    // Sets the mode from the settings object, the capture configuration
    // (buffers, time-out, bus speeds) and starts the camera; true while
    // running (its lines on each failure).
    bool run(bool streamed) override;
    void stop() override;
    // Per frame: closes a camera no longer connected, pulls a frame when
    // not streamed.
    void update() override;
    void ask_frame() override;
    INT32 get_device_nb() override;
    // Applies the settings object's mode choice and sets the stream's
    // format; false on a failure (its line, or none for a Format7 pixel
    // format without a conversion target).
    bool set_video_mode();
    // Pushes the properties changed in the settings object ("settings_active"
    // on) to the camera, and on a GigE camera its writable transport
    // properties, and reads each back into both records.
    void apply_settings();
    // The library's property type of each of the 18 positions (shutter,
    // gain, brightness, exposure, gamma, white balance, pan, trigger mode,
    // trigger delay, frame rate, temperature, sharpness, hue, saturation,
    // iris, focus, zoom, tilt).
    static const INT32 property_types[c_flycap2_ui::PROPERTY_NB];
    // The library's GigE property type of each of the 4 positions
    // (heartbeat, heartbeat delay, packet size, packet delay).
    static const INT32 gige_property_types[c_flycap2_ui::GIGE_NB];
    // Hands one image to the frame stream as "FlyCap2 image": mono 8, BGR,
    // RGB, BGRA-coded and RGBA-coded images as they are, any other code
    // converted to RGBA into image_converted first (dropped when that
    // fails or there is no converted image).
    void on_image(flycap2_image& image);
    // Whether the camera still answers. A streamed camera has no frame
    // retrieve to tell it gone, so its frame-rate property is read; a "not
    // connected" answer marks the camera gone until it is opened again.
    bool camera_connected();

    c_flycap2_ui* ui = nullptr;
    flycap2_image* image_converted = nullptr;  // receives converted frames; the library's while open
    void* context = nullptr;                   // the camera's library context while open
    bool connected = false;                    // the last call found the camera connected
    bool b_gige = false;                       // a GigE camera, set at open from its interface type
    INT32 video_mode = 0;                      // mode code in use; 23 is Format7
    UINT32 pixel_code = 0;                     // the library's code of the chosen pixel format
    FLOAT32 frame_rate = 0;                    // as the camera reported it at run
    // The camera-side copy of the 18 properties, filled at open.
    st_flycap2_property properties[c_flycap2_ui::PROPERTY_NB];
    // The camera-side copy of the 4 GigE properties, filled at open of a
    // GigE camera (not readable nor writable otherwise).
    st_flycap2_gige_property gige_properties[c_flycap2_ui::GIGE_NB];
    std::mutex lock;                           // held around on_image of streamed frames

private:
    flycap2_sdk_image* converted_owned_ = nullptr;
};

// The library's streamed-frame callback; data is the capture.
void flycap2_image_callback(fc2_image* image, void* capture);
