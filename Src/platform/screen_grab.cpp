// Root-window reads over MIT-SHM or XGetImage. One thread at a time.
#include "platform/screen_grab.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>

namespace {

// Errors of a shared-segment attach (a server on another host refuses it).
std::atomic<bool> attach_failed{false};

int note_attach_error(Display*, XErrorEvent*)
{
    attach_failed = true;
    return 0;
}

Display* as_display(void* d)
{
    return static_cast<Display*>(d);
}

}  // namespace

screen_grab::~screen_grab()
{
    close();
}

bool screen_grab::open(C_PCHAR display_name, bool allow_shm)
{
    if (display_ != nullptr)
        return true;
    Display* d = XOpenDisplay(display_name);
    if (d == nullptr)
        return false;
    display_ = d;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_ = allow_shm && XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
    const Screen* s = DefaultScreenOfDisplay(d);
    root_width_ = WidthOfScreen(s);
    root_height_ = HeightOfScreen(s);
    return true;
}

void screen_grab::drop_image()
{
    Display* d = as_display(display_);
    auto* info = static_cast<XShmSegmentInfo*>(shm_info_);
    if (info != nullptr) {
        if (d != nullptr)
            XShmDetach(d, info);
        if (info->shmaddr != nullptr && info->shmaddr != reinterpret_cast<char*>(-1))
            shmdt(info->shmaddr);
        delete info;
        shm_info_ = nullptr;
    }
    if (image_ != nullptr) {
        XImage* image = static_cast<XImage*>(image_);
        if (shm_)
            image->data = nullptr;  // the segment is gone already
        XDestroyImage(image);
        image_ = nullptr;
    }
    image_width_ = image_height_ = 0;
}

void screen_grab::close()
{
    drop_image();
    if (display_ != nullptr)
        XCloseDisplay(as_display(display_));
    display_ = nullptr;
    shm_ = false;
}

C_PCHAR screen_grab::device_type() const
{
    return shm_ ? "XShm" : "XGetImage";
}

const UINT8* screen_grab::grab(INT32 x, INT32 y, INT32 width, INT32 height, INT32* stride)
{
    Display* d = as_display(display_);
    if (d == nullptr || width <= 0 || height <= 0)
        return nullptr;
    const Window root = DefaultRootWindow(d);
    if (shm_) {
        if (image_ == nullptr || image_width_ != width || image_height_ != height) {
            drop_image();
            const int screen = DefaultScreen(d);
            auto* info = new XShmSegmentInfo{};
            shm_info_ = info;
            XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                                            ZPixmap, nullptr, info, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height));
            if (image == nullptr) {
                drop_image();
                shm_ = false;
            } else {
                image_ = image;
                info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                                     IPC_CREAT | 0600);
                info->shmaddr = info->shmid >= 0 ? static_cast<char*>(shmat(info->shmid, nullptr, 0))
                                                 : reinterpret_cast<char*>(-1);
                if (info->shmaddr == reinterpret_cast<char*>(-1)) {
                    if (info->shmid >= 0)
                        shmctl(info->shmid, IPC_RMID, nullptr);
                    info->shmaddr = nullptr;
                    delete info;
                    shm_info_ = nullptr;
                    drop_image();
                    shm_ = false;
                } else {
                    image->data = info->shmaddr;
                    info->readOnly = False;
                    attach_failed = false;
                    XErrorHandler previous = XSetErrorHandler(note_attach_error);
                    XShmAttach(d, info);
                    XSync(d, False);
                    XSetErrorHandler(previous);
                    // Marked for removal now: it goes once both sides detach.
                    shmctl(info->shmid, IPC_RMID, nullptr);
                    if (attach_failed) {
                        shmdt(info->shmaddr);
                        info->shmaddr = nullptr;
                        delete info;
                        shm_info_ = nullptr;
                        drop_image();
                        shm_ = false;
                    } else {
                        image_width_ = width;
                        image_height_ = height;
                    }
                }
            }
        }
        if (shm_) {
            XImage* image = static_cast<XImage*>(image_);
            if (!XShmGetImage(d, root, image, x, y, AllPlanes) || image->bits_per_pixel != 32)
                return nullptr;
            *stride = image->bytes_per_line;
            return reinterpret_cast<const UINT8*>(image->data);
        }
    }
    if (image_ != nullptr) {
        XDestroyImage(static_cast<XImage*>(image_));
        image_ = nullptr;
    }
    XImage* image = XGetImage(d, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return nullptr;
    image_ = image;
    if (image->bits_per_pixel != 32)
        return nullptr;
    *stride = image->bytes_per_line;
    return reinterpret_cast<const UINT8*>(image->data);
}

INT32 screen_grab::refresh_hz() const
{
    Display* d = as_display(display_);
    if (d == nullptr)
        return 0;
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base))
        return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    if (res == nullptr)
        return 0;
    INT32 hz = 0;
    for (int c = 0; c < res->ncrtc && hz == 0; c++) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, res->crtcs[c]);
        if (crtc == nullptr)
            continue;
        for (int m = 0; m < res->nmode; m++) {
            const XRRModeInfo& mode = res->modes[m];
            if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0 || mode.dotClock == 0)
                continue;
            hz = static_cast<INT32>(static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal) +
                                    0.5);
            break;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return hz;
}
