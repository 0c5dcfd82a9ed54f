#pragma once
// Reading the pixels of an X display's root window, for the display
// grabber: a connection of its own, MIT-SHM when the server offers it
// (XShmGetImage into a shared segment kept while the region's size stays),
// else XGetImage. Pixels come 32 bits each, blue first (the server's
// 24-bit TrueColor layout), top row first. One thread at a time.
#include "base/types.h"

class screen_grab {
public:
    screen_grab() = default;
    ~screen_grab();
    screen_grab(const screen_grab&) = delete;
    screen_grab& operator=(const screen_grab&) = delete;

    // Opens its connection (null: $DISPLAY); false without a display.
    // Without allow_shm every read goes through XGetImage.
    bool open(C_PCHAR display_name, bool allow_shm = true);
    void close();
    bool is_open() const { return display_ != nullptr; }
    // "XShm" or "XGetImage".
    C_PCHAR device_type() const;
    INT32 root_width() const { return root_width_; }
    INT32 root_height() const { return root_height_; }
    // The region of the root (clipped to it by the caller); null when the
    // read fails or the server's pixels are not 32 bits wide. *stride gets
    // the bytes of a row. The pixels stay valid until the next grab.
    const UINT8* grab(INT32 x, INT32 y, INT32 width, INT32 height, INT32* stride);
    // The refresh of the screen's current mode in hertz, 0 when the mode
    // gives none (no dot clock) or the display has no XRandR.
    INT32 refresh_hz() const;

private:
    void drop_image();
    void* display_ = nullptr;   // Display*
    void* image_ = nullptr;     // XImage*
    void* shm_info_ = nullptr;  // XShmSegmentInfo*
    bool shm_ = false;
    INT32 image_width_ = 0, image_height_ = 0;
    INT32 root_width_ = 0, root_height_ = 0;
};
