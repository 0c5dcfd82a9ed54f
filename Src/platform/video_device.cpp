// Video capture nodes: the listing, the libv4l2 back-end, the in-process
// test device and the device object with its stream thread.
// Sections: listing; libv4l2 back-end; test devices; video_device.
// A device is used by one thread, its stream thread only reads frames; the
// test devices' shared state is under one mutex.
#include "platform/video_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "platform/system_error.h"

// Lists capture nodes and drives one of them through a back-end interface that hides whether
// frames come from libv4l2 or from an in-process test device. video_device owns the back-end,
// turns its errno into a stored error, and takes frames either on its stream thread or one at a
// time in the caller's thread, never both at once. Each frame is lent to the callback and then
// given back. Buffers are switched on before the first wait and off only after the stream thread
// has been joined. Test devices live in a shared registry under a mutex, and their sources look
// them up again by path.
static_assert(video_ctrl::BRIGHTNESS == V4L2_CID_BRIGHTNESS && video_ctrl::CONTRAST == V4L2_CID_CONTRAST &&
              video_ctrl::SATURATION == V4L2_CID_SATURATION && video_ctrl::HUE == V4L2_CID_HUE &&
              video_ctrl::AUTO_WHITE_BALANCE == V4L2_CID_AUTO_WHITE_BALANCE && video_ctrl::GAMMA == V4L2_CID_GAMMA &&
              video_ctrl::AUTOGAIN == V4L2_CID_AUTOGAIN && video_ctrl::GAIN == V4L2_CID_GAIN &&
              video_ctrl::HUE_AUTO == V4L2_CID_HUE_AUTO &&
              video_ctrl::WHITE_BALANCE_TEMPERATURE == V4L2_CID_WHITE_BALANCE_TEMPERATURE &&
              video_ctrl::SHARPNESS == V4L2_CID_SHARPNESS &&
              video_ctrl::BACKLIGHT_COMPENSATION == V4L2_CID_BACKLIGHT_COMPENSATION &&
              video_ctrl::COLOR_KILLER == V4L2_CID_COLOR_KILLER && video_ctrl::AUTOBRIGHTNESS == V4L2_CID_AUTOBRIGHTNESS,
              "the control ids are V4L2's");
// Format codes go to the driver and come back unconverted, so a differing value has to stop the
// build.
static_assert(video_fmt::YUYV == V4L2_PIX_FMT_YUYV && video_fmt::BGR24 == V4L2_PIX_FMT_BGR24 &&
                  video_fmt::YU12 == V4L2_PIX_FMT_YUV420 && video_fmt::GREY == V4L2_PIX_FMT_GREY &&
                  video_fmt::MJPG == V4L2_PIX_FMT_MJPEG && video_fmt::XBGR32 == V4L2_PIX_FMT_XBGR32 &&
                  video_fmt::RGB565 == V4L2_PIX_FMT_RGB565 && video_fmt::RGB555 == V4L2_PIX_FMT_RGB555,
              "the pixel formats are V4L2's");
static_assert(VIDEO_INPUT_TUNER == V4L2_INPUT_TYPE_TUNER && VIDEO_INPUT_CAMERA == V4L2_INPUT_TYPE_CAMERA);

// The operations a node's back-end offers; each failing one leaves errno.
class video_source {
public:
    // video_device deletes its back-end through this base class, so the destructor has to be
    // virtual.
    virtual ~video_source() = default;
    virtual bool get_format(video_format& out) = 0;
    virtual bool list_formats(std::vector<video_format>& out) = 0;
    // In and out: on success the argument holds the format the device really took, which may
    // differ from the one asked.
    virtual bool set_format(video_format& asked) = 0;
    virtual bool set_interval(UINT32 num, UINT32 den) = 0;
    virtual bool control_info(UINT32 id, video_control_info& out) = 0;
    virtual bool control_get(UINT32 id, INT32& value) = 0;
    virtual bool control_set(UINT32 id, INT32 value) = 0;
    virtual INT32 input_nb() = 0;
    virtual bool input_info(INT32 index, video_input_info& out) = 0;
    virtual bool input_get(INT32& index) = 0;
    virtual bool input_set(INT32 index) = 0;
    virtual bool stream_on() = 0;
    virtual void stream_off() = 0;
    // 1: a frame (give it back with release_frame); 0: time-out or woken;
    // -1: failure. A negative time-out waits until a frame or a wake.
    virtual INT32 wait_frame(video_frame& out, INT32 timeout_ms) = 0;
    // Called after each frame taken; the frame's data must not be used afterwards.
    virtual void release_frame() = 0;
    // Ends a wait of another thread.
    virtual void wake() = 0;
};

namespace {

constexpr char TEST_VARIABLE[] = "QVK_VIDEO_TEST";
constexpr char TEST_PREFIX[] = "test:";

// The driver's text fields have a fixed size. The copy ends at the first zero or at the field's
// end, so a completely filled field is not read past.
std::string text_of(const UINT8* bytes, size_t size)
{
    size_t n = 0;
    while (n < size && bytes[n] != 0)
        n++;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// Bytes of a row and of a frame of a format.
void format_sizes(UINT32 fourcc, INT32 width, INT32 height, INT32& bytes_per_line, INT32& size_image)
{
    // Computed in 64 bits so that large sizes can be cut to the INT32 range below instead of
    // overflowing. YUYV at 640x480 gives 1280 bytes a row and 614400 a frame.
    INT64 bpl = 0, size = 0;
    switch (fourcc) {
    case video_fmt::YUYV:
    case video_fmt::UYVY:
    case video_fmt::YVYU:
    case video_fmt::RGB565:
    case video_fmt::RGB555: bpl = INT64(width) * 2; size = bpl * height; break;
    case video_fmt::BGR24:
    case video_fmt::RGB24: bpl = INT64(width) * 3; size = bpl * height; break;
    case video_fmt::BGR32:
    case video_fmt::XBGR32:
    case video_fmt::ABGR32:
    case video_fmt::RGBA32: bpl = INT64(width) * 4; size = bpl * height; break;
    case video_fmt::GREY: bpl = width; size = bpl * height; break;
    case video_fmt::YU12:
    case video_fmt::YV12:
    case video_fmt::NV12:
        // Chroma at half the size each way, an odd size rounded up.
        bpl = width;
        // One full plane plus two chroma planes: 5x3 gives 15 + 2 * 3 * 2 = 27 bytes.
        size = INT64(width) * height + 2 * ((INT64(width) + 1) / 2) * ((INT64(height) + 1) / 2);
        break;
    // Compressed and unknown formats have no fixed row, so the row is 0 and the frame size is an
    // allowance of two bytes a pixel.
    default: bpl = 0; size = INT64(width) * height * 2; break;
    }
    bytes_per_line = static_cast<INT32>(std::min<INT64>(bpl, 0x7FFFFFFF));
    size_image = static_cast<INT32>(std::min<INT64>(size, 0x7FFFFFFF));
}

}  // namespace

// ---------------------------------------------------------------- listing

namespace {

std::vector<video_node> test_node_list();
std::unique_ptr<video_source> test_source_open(const std::string& path);

bool query_node(const std::string& path, video_node& out)
{
    // The listing asks the driver itself, not libv4l2, and leaves no descriptor open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok)
        return false;
    out.path = path;
    out.card = text_of(cap.card, sizeof cap.card);
    out.bus_info = text_of(cap.bus_info, sizeof cap.bus_info);
    out.driver = text_of(cap.driver, sizeof cap.driver);
    out.version = cap.version;
    // The general capabilities describe the whole physical device, device_caps just this node.
    // Without the choice, a camera's metadata node could pass for a capture node.
    const UINT32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    out.capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
    return true;
}

}  // namespace

std::vector<video_node> video_node_list()
{
    // The variable's mere presence, even with an empty value, hides the real nodes.
    if (std::getenv(TEST_VARIABLE) != nullptr)
        return test_node_list();
    std::vector<INT32> numbers;
    if (DIR* dir = opendir("/dev")) {
        while (dirent* e = readdir(dir)) {
            char* end = nullptr;
            if (std::strncmp(e->d_name, "video", 5) != 0 || e->d_name[5] == 0)
                continue;
            const long n = std::strtol(e->d_name + 5, &end, 10);
            // The whole suffix must be a number, so "video1x" is left out.
            if (end != nullptr && *end == 0 && n >= 0 && n < 4096)
                numbers.push_back(static_cast<INT32>(n));
        }
        closedir(dir);
    }
    // The directory has no useful order. Sorting numbers rather than names puts video2 before
    // video10.
    std::sort(numbers.begin(), numbers.end());
    std::vector<video_node> nodes;
    for (INT32 n : numbers) {
        video_node node;
        // A node that vanished meanwhile or doesn't answer the query is left out without an error.
        if (query_node("/dev/video" + std::to_string(n), node))
            nodes.push_back(node);
    }
    return nodes;
}

// ---------------------------------------------------------------- libv4l2 back-end

namespace {

// Repeats a request that a signal interrupted, so that callers see only real failures, with errno
// set.
int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = v4l2_ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Streams through memory-mapped driver buffers. A buffer is either queued with the driver or held
// by the reader, one at a time; wait_frame takes it and release_frame queues it again. An eventfd
// polled beside the device lets another thread end a wait.
class v4l2_source : public video_source {
public:
    ~v4l2_source() override
    {
        // Buffers have to go while the descriptor is still open. After a failed open there are
        // none, and nothing is asked of the driver.
        stream_off();
        if (fd_ >= 0)
            v4l2_close(fd_);
        if (wake_fd_ >= 0)
            ::close(wake_fd_);
    }

    bool open(const std::string& path)
    {
        // Non-blocking, so that taking a buffer that isn't ready gives EAGAIN; all waiting happens
        // in poll, where a wake can end it.
        fd_ = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // If this fails, the destructor closes the device descriptor that is already open.
        return wake_fd_ >= 0;
    }

    bool get_format(video_format& out) override
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_G_FMT, &f) < 0)
            return false;
        take(f, out);
        v4l2_streamparm p{};
        p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The frame interval is optional: when the driver reports none, the call still succeeds
        // and the interval fields of out stay as they were.
        if (xioctl(fd_, VIDIOC_G_PARM, &p) == 0 && p.parm.capture.timeperframe.denominator != 0) {
            out.interval_num = p.parm.capture.timeperframe.numerator;
            out.interval_den = p.parm.capture.timeperframe.denominator;
        }
        return true;
    }

    // Walks formats, their sizes and the intervals of each size, each loop ending when the driver
    // refuses the next index. Two formats with three sizes of two intervals each give 12 entries.
    // A device that lists nothing gives an empty list and true.
    bool list_formats(std::vector<video_format>& out) override
    {
        out.clear();
        for (UINT32 i = 0;; i++) {
            v4l2_fmtdesc d{};
            d.index = i;
            d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &d) < 0)
                break;
            video_format base;
            base.fourcc = d.pixelformat;
            base.emulated = (d.flags & V4L2_FMT_FLAG_EMULATED) != 0;
            for (UINT32 s = 0;; s++) {
                v4l2_frmsizeenum fs{};
                fs.index = s;
                fs.pixel_format = d.pixelformat;
                if (xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &fs) < 0)
                    break;
                video_format size = base;
                if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    size.width = static_cast<INT32>(fs.discrete.width);
                    size.height = static_cast<INT32>(fs.discrete.height);
                } else {
                    // A range of sizes is represented by its largest one.
                    size.width = static_cast<INT32>(fs.stepwise.max_width);
                    size.height = static_cast<INT32>(fs.stepwise.max_height);
                }
                // The enumeration gives no byte sizes, so they are computed from the format.
                format_sizes(size.fourcc, size.width, size.height, size.bytes_per_line, size.size_image);
                bool any = false;
                for (UINT32 k = 0;; k++) {
                    v4l2_frmivalenum fi{};
                    fi.index = k;
                    fi.pixel_format = d.pixelformat;
                    // Intervals depend on the size, so this must ask for the size that was just
                    // recorded.
                    fi.width = fs.type == V4L2_FRMSIZE_TYPE_DISCRETE ? fs.discrete.width : fs.stepwise.max_width;
                    fi.height = fs.type == V4L2_FRMSIZE_TYPE_DISCRETE ? fs.discrete.height : fs.stepwise.max_height;
                    if (xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &fi) < 0)
                        break;
                    video_format entry = size;
                    if (fi.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                        entry.interval_num = fi.discrete.numerator;
                        entry.interval_den = fi.discrete.denominator;
                    } else {
                        // The shortest interval of a range is its highest frame rate.
                        entry.interval_num = fi.stepwise.min.numerator;
                        entry.interval_den = fi.stepwise.min.denominator;
                    }
                    out.push_back(entry);
                    any = true;
                    // A range is described completely by its first answer, so there is no second
                    // index to ask for.
                    if (fi.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                        break;
                }
                // A size whose intervals the driver doesn't list still gets an entry, with the
                // interval fields at their defaults.
                if (!any)
                    out.push_back(size);
                if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                    break;
            }
        }
        return true;
    }

    bool set_format(video_format& asked) override
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.pixelformat = asked.fourcc;
        f.fmt.pix.width = static_cast<UINT32>(asked.width);
        f.fmt.pix.height = static_cast<UINT32>(asked.height);
        f.fmt.pix.field = V4L2_FIELD_ANY;
        f.fmt.pix.sizeimage = static_cast<UINT32>(asked.size_image);
        if (xioctl(fd_, VIDIOC_S_FMT, &f) < 0)
            return false;
        // The driver may adjust the request and still succeed, so its answer replaces what was
        // asked.
        take(f, asked);
        return true;
    }

    bool set_interval(UINT32 num, UINT32 den) override
    {
        v4l2_streamparm p{};
        p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        p.parm.capture.timeperframe.numerator = num;
        p.parm.capture.timeperframe.denominator = den;
        // The driver may pick a nearby interval. The choice isn't read back here; get_format asks
        // for the interval in force.
        return xioctl(fd_, VIDIOC_S_PARM, &p) == 0;
    }

    bool control_info(UINT32 id, video_control_info& out) override
    {
        v4l2_queryctrl q{};
        q.id = id;
        if (xioctl(fd_, VIDIOC_QUERYCTRL, &q) < 0)
            return false;
        // A disabled control gets the same EINVAL as an unknown one, so callers have one case to
        // handle.
        if (q.flags & V4L2_CTRL_FLAG_DISABLED) {
            errno = EINVAL;
            return false;
        }
        out.min = q.minimum;
        out.max = q.maximum;
        // The step handed out is at least 1, even when the driver gives 0.
        out.step = q.step > 0 ? q.step : 1;
        out.def = q.default_value;
        return true;
    }

    bool control_get(UINT32 id, INT32& value) override
    {
        v4l2_control c{};
        c.id = id;
        if (xioctl(fd_, VIDIOC_G_CTRL, &c) < 0)
            return false;
        value = c.value;
        return true;
    }

    bool control_set(UINT32 id, INT32 value) override
    {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        return xioctl(fd_, VIDIOC_S_CTRL, &c) == 0;
    }

    INT32 input_nb() override
    {
        // The first index the driver refuses equals the number of inputs.
        INT32 n = 0;
        for (;; n++) {
            v4l2_input in{};
            in.index = static_cast<UINT32>(n);
            if (xioctl(fd_, VIDIOC_ENUMINPUT, &in) < 0)
                break;
        }
        return n;
    }

    bool input_info(INT32 index, video_input_info& out) override
    {
        v4l2_input in{};
        in.index = static_cast<UINT32>(index);
        if (xioctl(fd_, VIDIOC_ENUMINPUT, &in) < 0)
            return false;
        out.name = text_of(in.name, sizeof in.name);
        out.type = in.type;
        return true;
    }

    bool input_get(INT32& index) override
    {
        int i = 0;
        if (xioctl(fd_, VIDIOC_G_INPUT, &i) < 0)
            return false;
        index = i;
        return true;
    }

    bool input_set(INT32 index) override
    {
        int i = index;
        return xioctl(fd_, VIDIOC_S_INPUT, &i) == 0;
    }

    // Requests buffers, then maps and queues each one, and starts the stream last, so the driver
    // has buffers to fill from the beginning. A failure after the request goes through unwind,
    // which removes the mappings made so far and keeps the errno of the failed step.
    bool stream_on() override
    {
        v4l2_requestbuffers req{};
        // Only a request: the driver may grant another number, so the loop below uses the count it
        // wrote back.
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0)
            return false;
        if (req.count == 0) {
            // The request itself succeeded, so errno has to be set by hand.
            errno = ENOMEM;
            return false;
        }
        for (UINT32 i = 0; i < req.count; i++) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            // Fills in the length and the offset that the mapping needs.
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) < 0)
                return unwind();
            void* p = v4l2_mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED)
                return unwind();
            // Recorded before queueing, so that unwind also unmaps this buffer when the queueing
            // fails.
            maps_.push_back({p, b.length});
            if (xioctl(fd_, VIDIOC_QBUF, &b) < 0)
                return unwind();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0)
            return unwind();
        on_ = true;
        return true;
    }

    // Stops the driver first and unmaps afterwards, because it may still be writing into queued
    // buffers. Calling it without a running stream only clears the bookkeeping.
    void stream_off() override
    {
        if (on_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
            on_ = false;
        }
        const int saved = errno;
        unwind();
        errno = saved;
    }

    INT32 wait_frame(video_frame& out, INT32 timeout_ms) override
    {
        // The device and the wake descriptor are waited on together; a negative time-out makes
        // poll wait without limit.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout_ms);
        // An interrupted wait counts as no frame, and the caller decides whether to wait again.
        if (r < 0)
            return errno == EINTR ? 0 : -1;
        // Checked before the device, so a stop wins over a frame that is ready at the same moment.
        // The read sets the counter back to zero, so several wakes before it end just one wait.
        if (fds[1].revents & POLLIN) {
            UINT64 v = 0;
            if (::read(wake_fd_, &v, sizeof v) < 0) {
                // Emptied by another reader: nothing to do.
            }
            return 0;
        }
        // Without readable data, an error or hang-up, as after unplugging, is a failure with EIO;
        // otherwise it is a plain time-out. The comma expression sets errno and yields -1.
        if (r == 0 || !(fds[0].revents & POLLIN))
            return (fds[0].revents & (POLLERR | POLLHUP)) ? (errno = EIO, -1) : 0;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        // Poll can report data that is gone by now. EAGAIN then means no frame, not a broken
        // device.
        if (xioctl(fd_, VIDIOC_DQBUF, &b) < 0)
            return errno == EAGAIN ? 0 : -1;
        // The index comes from the driver and is used to index maps_, so it is checked first.
        if (b.index >= maps_.size()) {
            errno = EIO;
            return -1;
        }
        // Remembers the buffer that release_frame has to queue again.
        held_ = static_cast<INT32>(b.index);
        out.data = static_cast<const UINT8*>(maps_[b.index].first);
        // The reported length is cut to the mapping, so a reader that keeps to out.bytes stays
        // inside it.
        out.bytes = std::min<UINT32>(b.bytesused, static_cast<UINT32>(maps_[b.index].second));
        out.sequence = b.sequence;
        return 1;
    }

    void release_frame() override
    {
        // Nothing is held before the first frame, after a release or after unwind, so an extra
        // call does nothing.
        if (held_ < 0)
            return;
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = static_cast<UINT32>(held_);
        // Without queueing the buffer again, the driver would run out of buffers after a few
        // frames.
        xioctl(fd_, VIDIOC_QBUF, &b);
        held_ = -1;
    }

    void wake() override
    {
        // Each write adds to the eventfd's counter, so a wake sent before the other thread starts
        // waiting still ends that wait.
        const UINT64 one = 1;
        if (::write(wake_fd_, &one, sizeof one) < 0) {
            // The counter is full: a wake is pending already.
        }
    }

private:
    static void take(const v4l2_format& f, video_format& out)
    {
        out.fourcc = f.fmt.pix.pixelformat;
        out.width = static_cast<INT32>(f.fmt.pix.width);
        out.height = static_cast<INT32>(f.fmt.pix.height);
        out.bytes_per_line = static_cast<INT32>(f.fmt.pix.bytesperline);
        out.size_image = static_cast<INT32>(f.fmt.pix.sizeimage);
    }

    // Removes all mappings and returns false, so that a failing step of stream_on can return its
    // result directly. errno is kept across the clean-up, because the caller reports the first
    // failure.
    bool unwind()
    {
        const int saved = errno;
        for (auto& m : maps_)
            v4l2_munmap(m.first, m.second);
        if (!maps_.empty()) {
            v4l2_requestbuffers req{};
            // A count of 0 hands the driver's buffers back. The mappings go first, since a driver
            // may refuse while buffers are still mapped.
            req.count = 0;
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            xioctl(fd_, VIDIOC_REQBUFS, &req);
        }
        maps_.clear();
        held_ = -1;
        errno = saved;
        return false;
    }

    int fd_ = -1;
    int wake_fd_ = -1;
    bool on_ = false;
    // Index of the buffer lent to the reader, -1 when there is none.
    INT32 held_ = -1;
    // Address and length of each mapping; the position in the vector is the driver's buffer index.
    std::vector<std::pair<void*, size_t>> maps_;
};

}  // namespace

// ---------------------------------------------------------------- test devices

// QVK_VIDEO_TEST lists test devices separated by ";", each a list of
// "key=value" separated by ",": card (the card name, may be empty), bus (bus
// information), capture (0: not a capture node), fourcc (YUYV, MJPG, ...;
// YUYV by default), size (WxH, 640x480), fps (30), file (the frames: raw
// frames one after the other, or JPEG images one after the other for MJPG),
// inputs (1), gap (every gap-th frame the sequence skips a number: one frame
// dropped; 0 none). A value "@path" takes the list from that file instead,
// read again at each listing, so that a device can come while a program
// runs (no file: no device). Device k is "test:k". Each has the ten image controls,
// the auto partners of brightness, hue, white balance and gain, and its
// inputs ("Camera 0" a camera, "Tuner 1" a tuner, then cameras).

namespace {

struct test_control {
    UINT32 id;
    INT32 min, max, step, def;
};

const test_control test_controls[] = {
    {V4L2_CID_BRIGHTNESS, 0, 255, 1, 128},
    {V4L2_CID_CONTRAST, 0, 100, 1, 50},
    {V4L2_CID_HUE, -180, 180, 1, 0},
    {V4L2_CID_SATURATION, 0, 200, 1, 100},
    {V4L2_CID_SHARPNESS, 0, 7, 1, 3},
    {V4L2_CID_GAMMA, 100, 500, 10, 100},
    {V4L2_CID_COLOR_KILLER, 0, 1, 1, 0},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, 10, 4600},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0, 2, 1, 0},
    {V4L2_CID_GAIN, 0, 100, 2, 10},
    {V4L2_CID_AUTOBRIGHTNESS, 0, 1, 1, 1},
    {V4L2_CID_HUE_AUTO, 0, 1, 1, 1},
    {V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1, 1},
    {V4L2_CID_AUTOGAIN, 0, 1, 1, 1},
};

// One device as its entry describes it, together with what its users did to it. Sources reach it
// by path under the registry's mutex, so a setting outlives the source that made it, until the
// registry is rebuilt.
struct test_device {
    video_node node;
    video_format format;
    INT32 inputs = 1;
    INT32 gap = 0;
    std::string file;
    std::map<UINT32, std::pair<INT32, INT32>> controls;  // id -> value, writes
    video_test_rec rec;
};

// All fields are read and changed under the mutex. The flag tells a registry made from an empty
// text from one not made yet.
struct test_registry {
    std::mutex mutex;
    std::string made_from;  // the variable the devices were made from
    bool made = false;
    std::vector<test_device> devices;
};

test_registry& registry()
{
    // Built at the first call, which the language makes free of races between threads.
    static test_registry r;
    return r;
}

// Keeps empty parts: "a;;b" gives three, and an empty text gives one empty part. So an empty entry
// between two ";" still makes a device with the default values.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (true) {
        const size_t next = s.find(sep, at);
        parts.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return parts;
}

// Makes the devices of the variable when it changed. Under the mutex.
void registry_refresh(test_registry& r)
{
    const char* v = std::getenv(TEST_VARIABLE);
    std::string wanted = v != nullptr ? v : "";
    // The file is read at every refresh, and its content, not its name, is compared below. A
    // missing file reads as empty text and leaves no devices.
    if (!wanted.empty() && wanted[0] == '@') {
        std::ifstream in(wanted.substr(1), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A line end at the end of the file must not become part of the last value.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        wanted = text;
    }
    // An unchanged text keeps the devices with their control values and counters; any change
    // rebuilds them all from the defaults.
    if (r.made && wanted == r.made_from)
        return;
    r.made = true;
    r.made_from = wanted;
    // Pointers from find_device end here. Open sources keep only a path, so they find the new
    // device of that name or none.
    r.devices.clear();
    if (wanted.empty())
        return;
    for (const std::string& entry : split(wanted, ';')) {
        test_device d;
        d.node.path = TEST_PREFIX + std::to_string(r.devices.size());
        d.node.card = "Test Camera";
        d.node.driver = "qvk_test";
        // The kernel's packed version form, here 1.2.0.
        d.node.version = (1u << 16) | (2u << 8);
        d.node.capture = true;
        d.format.fourcc = video_fmt::YUYV;
        d.format.width = 640;
        d.format.height = 480;
        d.format.interval_num = 1;
        d.format.interval_den = 30;
        for (const std::string& item : split(entry, ',')) {
            // The first "=" separates, so a value may contain more of them. An item without one is
            // skipped.
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
            // Unknown keys are ignored, and so is a fourcc that isn't four characters long. fps=25
            // becomes an interval of 1/25 s; a value that isn't a positive number becomes 1.
            if (key == "card")
                d.node.card = value;
            else if (key == "bus")
                d.node.bus_info = value;
            else if (key == "capture")
                d.node.capture = value != "0";
            else if (key == "fourcc" && value.size() == 4)
                d.format.fourcc = video_fourcc(value[0], value[1], value[2], value[3]);
            else if (key == "size")
                std::sscanf(value.c_str(), "%dx%d", &d.format.width, &d.format.height);
            else if (key == "fps")
                d.format.interval_den = static_cast<UINT32>(std::max(1, std::atoi(value.c_str())));
            else if (key == "file")
                d.file = value;
            else if (key == "inputs")
                d.inputs = std::max(0, std::atoi(value.c_str()));
            else if (key == "gap")
                d.gap = std::max(0, std::atoi(value.c_str()));
        }
        // Bounds whatever the size item left: size=0x480 gives a width of 1.
        d.format.width = std::clamp(d.format.width, 1, 8192);
        d.format.height = std::clamp(d.format.height, 1, 8192);
        // Done after all items, because format and size may come in either order.
        format_sizes(d.format.fourcc, d.format.width, d.format.height, d.format.bytes_per_line,
                     d.format.size_image);
        for (const test_control& c : test_controls)
            d.controls[c.id] = {c.def, 0};
        d.rec.found = true;
        r.devices.push_back(d);
    }
}

// The returned pointer holds only while the mutex is held, since a refresh or a reset can clear
// the vector.
test_device* find_device(test_registry& r, const std::string& path)
{
    for (test_device& d : r.devices)
        if (d.node.path == path)
            return &d;
    return nullptr;
}

std::vector<video_node> test_node_list()
{
    test_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // Refreshing at each listing is what makes a device appear or vanish while the program runs.
    registry_refresh(r);
    std::vector<video_node> nodes;
    for (const test_device& d : r.devices)
        nodes.push_back(d.node);
    return nodes;
}

// The frames of a file: raw frames of size_image bytes, or JPEG images.
std::vector<std::vector<UINT8>> read_frames(const std::string& file, const video_format& format)
{
    std::vector<std::vector<UINT8>> frames;
    std::vector<UINT8> all;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        UINT8 buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            all.insert(all.end(), buffer, buffer + n);
        std::fclose(f);
    }
    if (format.fourcc == video_fmt::MJPG) {
        std::vector<size_t> starts;
        // An image starts at the bytes FF D8 FF and reaches to the next such start or the end of
        // the file. Bytes before the first start are dropped.
        for (size_t i = 0; i + 2 < all.size(); i++)
            if (all[i] == 0xFF && all[i + 1] == 0xD8 && all[i + 2] == 0xFF)
                starts.push_back(i);
        for (size_t k = 0; k < starts.size(); k++) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : all.size();
            frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                                all.begin() + static_cast<std::ptrdiff_t>(end));
        }
    } else if (format.size_image > 0) {
        const size_t size = static_cast<size_t>(format.size_image);
        // An incomplete last frame is dropped: 250 bytes at 100 a frame give two frames.
        for (size_t at = 0; at + size <= all.size(); at += size)
            frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                all.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    // A missing, empty or too short file gives one frame filled with 0x80, at least one byte long.
    if (frames.empty())
        frames.emplace_back(static_cast<size_t>(std::max(format.size_image, 1)), UINT8{0x80});
    return frames;
}

// Plays a fixed set of frames at the device's rate. It holds the device's path, not a pointer, and
// looks it up for each call, so a rebuilt registry is noticed. Where both locks are needed,
// wait_mutex_ is taken before the registry's mutex; the reverse order could deadlock.
class test_source : public video_source {
public:
    explicit test_source(const std::string& path) : path_(path) {}
    ~test_source() override
    {
        stream_off();
        with([](test_device& d) { d.rec.open_nb--; });
    }

    bool open()
    {
        video_format format;
        std::string file;
        // The settings are copied under the mutex, and the file is read after it is released, so a
        // long read doesn't hold up other users.
        const bool found = with([&](test_device& d) {
            d.rec.open_nb++;
            format = d.format;
            file = d.file;
        });
        if (!found) {
            errno = ENODEV;
            return false;
        }
        frames_ = read_frames(file, format);
        return true;
    }

    bool get_format(video_format& out) override
    {
        return with([&](test_device& d) { out = d.format; });
    }

    bool list_formats(std::vector<video_format>& out) override
    {
        out.clear();
        return with([&](test_device& d) { out.push_back(d.format); });
    }

    bool set_format(video_format& asked) override
    {
        // The device keeps its one format, as a driver answers an ask it
        // can not meet.
        return with([&](test_device& d) {
            // The request is recorded before it is overwritten with the device's own format.
            // Asking for anything else therefore makes video_device::set_format report a mismatch.
            d.rec.asked = asked;
            d.rec.format_sets++;
            asked = d.format;
        });
    }

    bool set_interval(UINT32 num, UINT32 den) override
    {
        // A zero numerator would make frames due without any pause, and a zero denominator names
        // no interval.
        if (num == 0 || den == 0) {
            errno = EINVAL;
            return false;
        }
        return with([&](test_device& d) {
            d.rec.interval_sets++;
            d.format.interval_num = num;
            d.format.interval_den = den;
        });
    }

    bool control_info(UINT32 id, video_control_info& out) override
    {
        for (const test_control& c : test_controls)
            if (c.id == id) {
                out = {c.min, c.max, c.step, c.def};
                return true;
            }
        errno = EINVAL;
        return false;
    }

    bool control_get(UINT32 id, INT32& value) override
    {
        // The result of with only tells whether the device exists, so whether the control was
        // found is kept apart. Both misses end in EINVAL.
        bool known = false;
        with([&](test_device& d) {
            auto it = d.controls.find(id);
            if ((known = it != d.controls.end()))
                value = it->second.first;
        });
        if (!known)
            errno = EINVAL;
        return known;
    }

    bool control_set(UINT32 id, INT32 value) override
    {
        video_control_info info;
        // Rejects an unknown id first, so the indexing below can't add a new control to the map.
        if (!control_info(id, info))
            return false;
        if (value < info.min || value > info.max) {
            errno = ERANGE;
            return false;
        }
        return with([&](test_device& d) {
            d.controls[id].first = value;
            d.controls[id].second++;
            d.rec.control_sets++;
        });
    }

    INT32 input_nb() override
    {
        INT32 n = 0;
        with([&](test_device& d) { n = d.inputs; });
        return n;
    }

    bool input_info(INT32 index, video_input_info& out) override
    {
        if (index < 0 || index >= input_nb()) {
            errno = EINVAL;
            return false;
        }
        // Only index 1 is a tuner: three inputs are "Camera 0", "Tuner 1" and "Camera 2".
        out.type = index == 1 ? VIDEO_INPUT_TUNER : VIDEO_INPUT_CAMERA;
        out.name = (index == 1 ? "Tuner " : "Camera ") + std::to_string(index);
        return true;
    }

    bool input_get(INT32& index) override
    {
        return with([&](test_device& d) { index = d.rec.input; });
    }

    bool input_set(INT32 index) override
    {
        if (index < 0 || index >= input_nb()) {
            errno = EINVAL;
            return false;
        }
        return with([&](test_device& d) {
            d.rec.input = index;
            d.rec.input_sets++;
        });
    }

    bool stream_on() override
    {
        std::lock_guard<std::mutex> hold(wait_mutex_);
        // Makes the first frame due at once.
        next_ = std::chrono::steady_clock::now();
        on_ = true;
        // A wake left over from an earlier stream must not end the first wait of this one.
        woken_ = false;
        return with([](test_device& d) { d.rec.stream_starts++; });
    }

    void stream_off() override
    {
        std::lock_guard<std::mutex> hold(wait_mutex_);
        on_ = false;
    }

    // Sleeps until the next frame is due, the time-out passes or a wake comes, whichever is first.
    // The wait releases wait_mutex_, so wake and stream_off can get in from another thread.
    INT32 wait_frame(video_frame& out, INT32 timeout_ms) override
    {
        std::unique_lock<std::mutex> hold(wait_mutex_);
        if (!on_) {
            errno = EINVAL;
            return -1;
        }
        const auto now = std::chrono::steady_clock::now();
        // A negative time-out leaves the due time as the only limit. With a frame due in 33 ms, a
        // time-out of 10 ms waits 10 ms and returns 0.
        auto until = next_;
        if (timeout_ms >= 0 && now + std::chrono::milliseconds(timeout_ms) < until)
            until = now + std::chrono::milliseconds(timeout_ms);
        wake_cv_.wait_until(hold, until, [&] { return woken_; });
        if (woken_) {
            // Cleared here, so one wake ends one wait. A wake sent before the wait began is still
            // seen.
            woken_ = false;
            return 0;
        }
        if (std::chrono::steady_clock::now() < next_)
            return 0;
        // These values serve when the device has left the registry: the stream goes on at 30
        // frames a second.
        UINT32 num = 1, den = 30;
        INT32 gap = 0;
        with([&](test_device& d) {
            num = d.format.interval_num;
            den = d.format.interval_den;
            gap = d.gap;
            d.rec.frames++;
        });
        // Counted from the previous due time, not from now, so small delays don't add up. A reader
        // that fell behind gets the overdue frames without waiting. At 1/30 the step is 33333333
        // ns.
        next_ += std::chrono::nanoseconds(static_cast<INT64>(1000000000.0 * num / std::max<UINT32>(den, 1)));
        // Starts over after the last frame, so a short file plays endlessly.
        const std::vector<UINT8>& frame = frames_[count_ % frames_.size()];
        out.data = frame.data();
        out.bytes = static_cast<UINT32>(frame.size());
        // With a gap of 3, the counts 0 to 6 give 0, 1, 2, 4, 5, 6, 8: one number is skipped after
        // each three frames.
        out.sequence = count_ + (gap > 0 ? count_ / static_cast<UINT32>(gap) : 0);
        count_++;
        return 1;
    }

    // Nothing to give back: the data points into frames_, which stays unchanged after open.
    void release_frame() override {}

    void wake() override
    {
        std::lock_guard<std::mutex> hold(wait_mutex_);
        woken_ = true;
        wake_cv_.notify_all();
    }

private:
    // Runs f on the device under the registry's mutex and returns false when the path no longer
    // names one. The mutex isn't recursive, so f must not call with again or any method that uses
    // it.
    template <class F> bool with(F&& f)
    {
        test_registry& r = registry();
        std::lock_guard<std::mutex> hold(r.mutex);
        test_device* d = find_device(r, path_);
        if (d == nullptr)
            return false;
        f(*d);
        return true;
    }

    std::string path_;
    std::vector<std::vector<UINT8>> frames_;
    UINT32 count_ = 0;
    std::mutex wait_mutex_;
    std::condition_variable wake_cv_;
    std::chrono::steady_clock::time_point next_;
    bool on_ = false;
    bool woken_ = false;
};

std::unique_ptr<video_source> test_source_open(const std::string& path)
{
    {
        // The block ends the lock before open takes the same mutex again.
        test_registry& r = registry();
        std::lock_guard<std::mutex> hold(r.mutex);
        registry_refresh(r);
    }
    auto s = std::make_unique<test_source>(path);
    if (!s->open())
        return nullptr;
    return s;
}

}  // namespace

// Returns a copy, so the caller can read it without the lock. An unknown path gives a default
// record.
video_test_rec video_test_state(const std::string& path)
{
    test_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    registry_refresh(r);
    const test_device* d = find_device(r, path);
    return d != nullptr ? d->rec : video_test_rec{};
}

bool video_test_control(const std::string& path, UINT32 id, INT32& value, INT32& sets)
{
    test_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    registry_refresh(r);
    test_device* d = find_device(r, path);
    // Checking the id first keeps the indexing below from inserting an entry. On false, value and
    // sets are left untouched.
    if (d == nullptr || d->controls.count(id) == 0)
        return false;
    value = d->controls[id].first;
    sets = d->controls[id].second;
    return true;
}

void video_test_reset()
{
    test_registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // The next use makes the devices again, even from the same text, so counters and control
    // values start afresh.
    r.made = false;
    r.made_from.clear();
    r.devices.clear();
}

// ---------------------------------------------------------------- video_device

video_device::video_device() = default;

video_device::~video_device()
{
    close();
}

bool video_device::fail(INT32 err, C_PCHAR what)
{
    // A failure without an errno becomes EIO, so the stored code is never 0 after a failure.
    last_errno_ = err != 0 ? err : EIO;
    char text[256];
    text[0] = 0;
    // This form of strerror_r may return a constant text and leave the buffer unused, so the
    // returned pointer is the one to print.
    const char* message = strerror_r(last_errno_, text, sizeof text);
    platform_error_set("%s: %s", what, message != nullptr ? message : "");
    return false;
}

// Closes the current device first, so a failed open leaves no device open. The path's prefix picks
// the back-end: "test:0" goes to the registry, anything else to libv4l2.
bool video_device::open(const std::string& path)
{
    close();
    if (path.rfind(TEST_PREFIX, 0) == 0) {
        auto s = test_source_open(path);
        if (!s)
            return fail(ENODEV, ("no test device " + path).c_str());
        // Ownership passes to the raw pointer, which close deletes.
        source_ = s.release();
        return true;
    }
    auto s = std::make_unique<v4l2_source>();
    if (!s->open(path))
        return fail(errno, ("can't open " + path).c_str());
    source_ = s.release();
    return true;
}

void video_device::close()
{
    // The stream thread uses source_, so it has to be joined before the back-end is deleted.
    stream_stop();
    delete source_;
    source_ = nullptr;
}

// Holds the body of the simple calls and returns from the method that uses it. errno is cleared
// first so that an old value can't be reported; a back-end that fails without setting it then
// gives EIO. A closed device gives EBADF.
#define VIDEO_CALL(expr, what)                 \
    do {                                       \
        if (source_ == nullptr)                \
            return fail(EBADF, what);          \
        errno = 0;                             \
        if (!(expr))                           \
            return fail(errno, what);          \
        return true;                           \
    } while (0)

bool video_device::get_format(video_format& out)
{
    VIDEO_CALL(source_->get_format(out), "VIDIOC_G_FMT");
}

bool video_device::list_formats(std::vector<video_format>& out)
{
    VIDEO_CALL(source_->list_formats(out), "VIDIOC_ENUM_FMT");
}

bool video_device::set_format(video_format& asked)
{
    if (source_ == nullptr)
        return fail(EBADF, "VIDIOC_S_FMT");
    const video_format wanted = asked;
    errno = 0;
    if (!source_->set_format(asked))
        return fail(errno, "VIDIOC_S_FMT");
    // A driver can succeed with another format, which counts as a failure here. asked then holds
    // the format in force, so the caller can still see it. Row and frame sizes aren't compared,
    // since the device decides them.
    if (asked.fourcc != wanted.fourcc || asked.width != wanted.width || asked.height != wanted.height)
        return fail(EINVAL, "VIDIOC_S_FMT gave another format");
    return true;
}

bool video_device::set_interval(UINT32 num, UINT32 den)
{
    VIDEO_CALL(source_->set_interval(num, den), "VIDIOC_S_PARM");
}

bool video_device::control_info(UINT32 id, video_control_info& out)
{
    VIDEO_CALL(source_->control_info(id, out), "VIDIOC_QUERYCTRL");
}

bool video_device::control_get(UINT32 id, INT32& value)
{
    VIDEO_CALL(source_->control_get(id, value), "VIDIOC_G_CTRL");
}

bool video_device::control_set(UINT32 id, INT32 value)
{
    VIDEO_CALL(source_->control_set(id, value), "VIDIOC_S_CTRL");
}

INT32 video_device::input_nb()
{
    // With no device open the count is 0, and no error is recorded.
    return source_ != nullptr ? source_->input_nb() : 0;
}

bool video_device::input_info(INT32 index, video_input_info& out)
{
    VIDEO_CALL(source_->input_info(index, out), "VIDIOC_ENUMINPUT");
}

bool video_device::input_get(INT32& index)
{
    VIDEO_CALL(source_->input_get(index), "VIDIOC_G_INPUT");
}

bool video_device::input_set(INT32 index)
{
    VIDEO_CALL(source_->input_set(index), "VIDIOC_S_INPUT");
}

#undef VIDEO_CALL

bool video_device::set_frame_callback(video_frame_fn fn, void* context)
{
    // The stream thread reads the callback and its context without a lock, so they may change only
    // while it doesn't run.
    if (streaming())
        return fail(EBUSY, "the stream runs");
    callback_ = fn;
    context_ = context;
    return true;
}

// Switches the buffers on if needed and starts the thread that delivers frames to the callback.
// Starting a running stream again succeeds without any effect.
bool video_device::stream_start()
{
    if (source_ == nullptr)
        return fail(EBADF, "VIDIOC_STREAMON");
    if (streaming())
        return true;
    // An earlier grab_frame may have left the buffers on; they are then used as they are.
    if (!buffers_on_) {
        errno = 0;
        if (!source_->stream_on())
            return fail(errno, "VIDIOC_STREAMON");
        buffers_on_ = true;
    }
    // Reset before the thread starts, or the request left by an earlier stop would end the loop at
    // once.
    stop_.store(false);
    thread_ = std::thread([this] { thread_loop(); });
    return true;
}

void video_device::thread_loop()
{
    while (!stop_.load()) {
        video_frame frame;
        // Waits without limit, so stopping depends on the wake that stream_stop sends. A result of
        // 0 leads back to the loop condition, where the stop flag is read.
        const INT32 r = source_->wait_frame(frame, -1);
        if (r > 0) {
            // A stop requested during the wait keeps the frame from the callback, but the frame is
            // still given back below.
            if (callback_ != nullptr && !stop_.load())
                callback_(context_, frame);
            source_->release_frame();
        } else if (r < 0) {
            // A device that fails (unplugged) ends the stream, with its line.
            char text[256];
            text[0] = 0;
            // After this the function returns, but the thread stays joinable until stream_stop
            // joins it.
            platform_report(PLATFORM_REPORT_ERROR, "video stream ended: %s", strerror_r(errno, text, sizeof text));
            break;
        }
    }
}

// Stops the thread, then the buffers; either part is skipped when it isn't active. It must not be
// called from the frame callback, because the stream thread would then join itself.
void video_device::stream_stop()
{
    if (thread_.joinable()) {
        // The flag is set before the wake. The other way round, the thread could wake, see no stop
        // and wait again without end.
        stop_.store(true);
        source_->wake();
        // Joined before stream_off, which unmaps the memory a callback may still be reading.
        thread_.join();
    }
    if (buffers_on_ && source_ != nullptr)
        source_->stream_off();
    buffers_on_ = false;
}

// Delivers one frame to the callback in the caller's thread. The buffers stay on afterwards, so
// further grabs don't restart the device; stream_stop or close switches them off.
bool video_device::grab_frame(INT32 timeout_ms)
{
    if (source_ == nullptr)
        return fail(EBADF, "grab");
    if (streaming())
        return fail(EBUSY, "the stream runs");
    if (!buffers_on_) {
        errno = 0;
        if (!source_->stream_on())
            return fail(errno, "VIDIOC_STREAMON");
        buffers_on_ = true;
    }
    // A fixed deadline, so waits that end early without a frame don't lengthen the total time. A
    // negative time-out counts as 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        video_frame frame;
        errno = 0;
        // Never negative, because the back-ends take a negative value as no time limit.
        const INT32 r = source_->wait_frame(frame, static_cast<INT32>(std::max<INT64>(left.count(), 0)));
        if (r > 0) {
            if (callback_ != nullptr)
                callback_(context_, frame);
            source_->release_frame();
            return true;
        }
        if (r < 0)
            return fail(errno, "VIDIOC_DQBUF");
        // Checked only after a wait, so even a time-out of 0 picks up a frame that is already
        // there.
        if (std::chrono::steady_clock::now() >= until)
            return fail(ETIMEDOUT, "no frame in time");
    }
}
