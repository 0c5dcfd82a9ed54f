// The libusb-1.0 binding and the Kinect driver's port over it. Loaded and
// released on the enumeration's thread; the port's calls from the driver's
// stream threads (libusb's event handling is shared among them).
#include "capture/kinect_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/print.h"

namespace {

// The entries the driver's port calls, in binding order.
#define LIBUSB_ENTRIES(X)                                                                                         \
    X(libusb_init) X(libusb_exit) X(libusb_get_device_list) X(libusb_free_device_list)                           \
    X(libusb_get_device_descriptor) X(libusb_open) X(libusb_close) X(libusb_set_configuration)                   \
    X(libusb_claim_interface) X(libusb_clear_halt) X(libusb_reset_device) X(libusb_control_transfer)             \
    X(libusb_alloc_transfer) X(libusb_free_transfer) X(libusb_submit_transfer) X(libusb_cancel_transfer)         \
    X(libusb_handle_events_timeout_completed) X(libusb_strerror)

enum libusb_entry : INT32 {
#define LIBUSB_INDEX(name) E_##name,
    LIBUSB_ENTRIES(LIBUSB_INDEX)
#undef LIBUSB_INDEX
    LIBUSB_ENTRY_NB
};

const C_PCHAR libusb_names[] = {
#define LIBUSB_NAME(name) #name,
    LIBUSB_ENTRIES(LIBUSB_NAME)
#undef LIBUSB_NAME
};
static_assert(std::size(libusb_names) == LIBUSB_ENTRY_NB);

constexpr C_PCHAR LIBUSB_FILE = "libusb-1.0.so.0";

// The typed entry point i.
#define USB(name) (reinterpret_cast<decltype(&name)>(libusb_binding().entry(E_##name)))

// One isochronous request: its transfer and whether it is in libusb's hands.
struct iso_request {
    libusb_transfer* transfer = nullptr;
    int completed = 1;      // set by the callback, under libusb's event lock
    bool submitted = false;
    bool abandoned = false;  // its owner is gone: freed when libusb gives it back
};

// The requests whose cancel had not completed when their owner ended: still
// libusb's, kept here until their callback comes, which frees them.
std::mutex abandoned_lock;
std::vector<iso_request*> abandoned_requests;

void LIBUSB_CALL on_transfer_done(libusb_transfer* t) {
    auto* r = static_cast<iso_request*>(t->user_data);
    r->completed = 1;
    {
        std::lock_guard<std::mutex> hold(abandoned_lock);
        if (!r->abandoned)
            return;
        abandoned_requests.erase(std::remove(abandoned_requests.begin(), abandoned_requests.end(), r),
                                 abandoned_requests.end());
    }
    USB(libusb_free_transfer)(t);
    delete r;
}

thread_local int last_code = 0;

class libusb_port : public Kinect::usb_port {
public:
    explicit libusb_port(libusb_context* context) : ctx_(context) {}
    ~libusb_port() override { USB(libusb_exit)(ctx_); }

    std::vector<Kinect::usb_device_entry> list_devices() override {
        std::vector<Kinect::usb_device_entry> out;
        libusb_device** list = nullptr;
        const ssize_t n = USB(libusb_get_device_list)(ctx_, &list);
        if (n < 0) {
            last_code = static_cast<int>(n);
            return out;
        }
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (USB(libusb_get_device_descriptor)(list[i], &d) == 0)
                out.push_back({list[i], d.idVendor, d.idProduct});
        }
        // The list keeps its devices referenced until the port ends: the
        // scan opens them after listing.
        lists_.push_back(list);
        return out;
    }
    void* open(void* device) override {
        libusb_device_handle* h = nullptr;
        last_code = USB(libusb_open)(static_cast<libusb_device*>(device), &h);
        return last_code == 0 ? h : nullptr;
    }
    void close(void* handle) override { USB(libusb_close)(static_cast<libusb_device_handle*>(handle)); }
    INT32 set_configuration(void* h, INT32 c) override {
        return last_code = USB(libusb_set_configuration)(static_cast<libusb_device_handle*>(h), c);
    }
    INT32 claim_interface(void* h, INT32 i) override {
        return last_code = USB(libusb_claim_interface)(static_cast<libusb_device_handle*>(h), i);
    }
    void clear_halt(void* h, UINT8 ep) override { USB(libusb_clear_halt)(static_cast<libusb_device_handle*>(h), ep); }
    void reset(void* h) override { USB(libusb_reset_device)(static_cast<libusb_device_handle*>(h)); }
    C_PCHAR last_error() override { return USB(libusb_strerror)(last_code); }
    INT32 control(void* h, UINT8 type, UINT8 request, UINT16 value, UINT16 index, UINT8* data, UINT16 size,
                  UINT32 timeout_ms) override {
        const int r = USB(libusb_control_transfer)(static_cast<libusb_device_handle*>(h), type, request, value, index,
                                                   data, size, timeout_ms);
        if (r < 0)
            last_code = r;
        return r;
    }
    void* iso_setup(void* h, UINT8 endpoint) override {
        libusb_transfer* t = USB(libusb_alloc_transfer)(Kinect::transfer_packets);
        if (!t)
            return nullptr;
        auto* r = new iso_request;
        r->transfer = t;
        libusb_fill_iso_transfer(t, static_cast<libusb_device_handle*>(h), endpoint, nullptr, Kinect::transfer_length,
                                 Kinect::transfer_packets, on_transfer_done, r, 0);
        libusb_set_iso_packet_lengths(t, Kinect::packet_stride);
        return r;
    }
    INT32 submit(void* c, UINT8* buffer, INT32 length) override {
        auto* r = static_cast<iso_request*>(c);
        if (r->submitted)
            return 0;
        r->transfer->buffer = buffer;
        r->transfer->length = length;
        r->completed = 0;
        const int rc = USB(libusb_submit_transfer)(r->transfer);
        if (rc < 0) {
            last_code = rc;
            r->completed = 1;
            return rc;
        }
        r->submitted = true;
        return 0;
    }
    INT32 reap(void* c, INT32 timeout_ms) override {
        auto* r = static_cast<iso_request*>(c);
        if (!r->submitted)
            return -1;
        if (!wait_done(r, timeout_ms))
            return Kinect::reap_timeout;
        r->submitted = false;
        libusb_transfer* t = r->transfer;
        if (t->status != LIBUSB_TRANSFER_COMPLETED)
            return t->status == LIBUSB_TRANSFER_CANCELLED ? -125 : -5;
        // The end of the last packet with data; a short packet's unfilled
        // bytes stay zero from the buffer's clearing before submission.
        INT32 end = 0;
        for (INT32 i = 0; i < t->num_iso_packets; ++i)
            if (t->iso_packet_desc[i].actual_length > 0)
                end = i * Kinect::packet_stride + static_cast<INT32>(t->iso_packet_desc[i].actual_length);
        return end;
    }
    void cancel(void* c) override {
        auto* r = static_cast<iso_request*>(c);
        if (r->submitted)
            USB(libusb_cancel_transfer)(r->transfer);
    }
    void free_context(void* c) override {
        auto* r = static_cast<iso_request*>(c);
        if (r->submitted) {
            USB(libusb_cancel_transfer)(r->transfer);
            if (!wait_done(r, 2000)) {
                // libusb still owns the transfer and will call back into the
                // request: both are left allocated rather than freed under
                // it, and freed by that callback.
                print_error("Kinect USB transfer still active 2 s after its cancel: left allocated");
                std::lock_guard<std::mutex> hold(abandoned_lock);
                r->abandoned = true;
                abandoned_requests.push_back(r);
                return;
            }
        }
        USB(libusb_free_transfer)(r->transfer);
        delete r;
    }
    void end_lists() {
        for (libusb_device** l : lists_)
            USB(libusb_free_device_list)(l, 1);
        lists_.clear();
    }

private:
    bool wait_done(iso_request* r, INT32 timeout_ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!r->completed) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeval tv{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
            USB(libusb_handle_events_timeout_completed)(ctx_, &tv, &r->completed);
        }
        return true;
    }
    libusb_context* ctx_;
    std::vector<libusb_device**> lists_;
};

libusb_port* g_port = nullptr;           // enumeration thread: made and ended there
Kinect::usb_port* g_port_used = nullptr;  // a port set in place of libusb's (tests of the kind)

}  // namespace

c_dll_libusb::c_dll_libusb() : c_dll_vendor("libusb-1.0", LIBUSB_FILE, libusb_names, LIBUSB_ENTRY_NB) {}

c_dll_libusb& libusb_binding() {
    static c_dll_libusb binding;
    return binding;
}

Kinect::usb_port* kinect_usb_port() { return g_port_used ? g_port_used : g_port; }

void kinect_usb_port_use(Kinect::usb_port* port) { g_port_used = port; }

bool kinect_usb_port_start() {
    if (g_port_used || g_port)
        return true;
    c_dll_libusb& b = libusb_binding();
    b.load_for_devices();
    if (!b.loaded_flag)
        return false;
    libusb_context* ctx = nullptr;
    const int rc = USB(libusb_init)(&ctx);
    if (rc != 0) {
        print_error("libusb_init error: %s", USB(libusb_strerror)(rc));
        b.release_for_devices();
        return false;
    }
    g_port = new libusb_port(ctx);
    return true;
}

void kinect_usb_port_end() {
    if (g_port) {
        g_port->end_lists();
        delete g_port;
        g_port = nullptr;
    }
    libusb_binding().release_for_devices();
}
