// The first-generation Kinect's USB driver: scan, camera commands, the
// stream threads and their frame assembly, depth and colour unpacking, LED
// and tilt. Creation, opening and stopping on the caller's thread; each
// stream's reaping on its own thread.
#include "capture/kinect_usb.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"

namespace Kinect {

namespace {

// The driver's errors that come again per transfer or per command: each
// site printed once in full, then counted.
c_print_repeat& driver_errors() {
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR, C_PCHAR text, INT32 repeats) { print_error("%s (repeated %d times)", text, repeats); }

void driver_error(C_PCHAR site, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void driver_error(C_PCHAR site, C_PCHAR format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (driver_errors().admit(site, tell_repeats, line))
        print_error("%s", line);
}

constexpr INT32 block = 960;  // packets may start at any multiple of half a stride
constexpr INT32 header_size = 12;
constexpr UINT8 req_out = 0x40, req_in = 0xC0;

}  // namespace

INT16 motor_value_of(FLOAT64 position) {
    const FLOAT64 p = std::clamp(position, 0.0, 1.0);
    const INT32 t = static_cast<INT32>(255.0 * p) & 255;
    return static_cast<INT16>(t / 5 - 48);
}

void unpack_depth(const UINT8* b, INT32 groups, UINT16* out) {
    for (INT32 g = 0; g < groups; ++g, b += 11, out += 8) {
        out[0] = static_cast<UINT16>(b[0] << 3 | b[1] >> 5);
        out[1] = static_cast<UINT16>((b[1] & 0x1F) << 6 | b[2] >> 2);
        out[2] = static_cast<UINT16>((b[2] & 0x03) << 9 | b[3] << 1 | b[4] >> 7);
        out[3] = static_cast<UINT16>((b[4] & 0x7F) << 4 | b[5] >> 4);
        out[4] = static_cast<UINT16>((b[5] & 0x0F) << 7 | b[6] >> 1);
        out[5] = static_cast<UINT16>((b[6] & 0x01) << 10 | b[7] << 2 | b[8] >> 6);
        out[6] = static_cast<UINT16>((b[8] & 0x3F) << 5 | b[9] >> 3);
        out[7] = static_cast<UINT16>((b[9] & 0x07) << 8 | b[10]);
    }
}

void bayer_to_rgba(const UINT8* m, INT32 width, INT32 height, UINT8* rgba) {
    const size_t w = static_cast<size_t>(width);
    for (INT32 i = 0; i + 1 < height; i += 2) {
        const UINT8* top = m + static_cast<size_t>(i) * w;
        const UINT8* bottom = top + w;
        UINT8* out_top = rgba + static_cast<size_t>(i) * w * 4;
        UINT8* out_bottom = out_top + w * 4;
        for (INT32 j = 0; j + 1 < width; j += 2) {
            const UINT8 g_top = top[j], blue = top[j + 1], red = bottom[j], g_bottom = bottom[j + 1];
            UINT8* p[4] = {out_top + j * 4, out_top + (j + 1) * 4, out_bottom + j * 4, out_bottom + (j + 1) * 4};
            for (INT32 k = 0; k < 4; ++k) {
                p[k][0] = red;
                p[k][1] = k < 2 ? g_top : g_bottom;
                p[k][2] = blue;
                p[k][3] = 255;
            }
        }
    }
}

// ---- KinectFrameInput ----

KinectFrameInput::KinectFrameInput(KinectFrameInputCallbacks* callbacks, usb_port* port, void* device,
                                   UINT8 endpoint, INT32 packet_size, INT32 transfer_count, INT32 frame_size)
    : callbacks_(callbacks), port_(port), endpoint_(endpoint), packet_size_(packet_size),
      transfer_count_(port ? transfer_count : 0), frame_size_(frame_size), frame_(static_cast<size_t>(frame_size), 0)
{
    contexts_.assign(static_cast<size_t>(transfer_count_), nullptr);
    buffers_.assign(static_cast<size_t>(transfer_count_), std::vector<UINT8>(transfer_length, 0));
    for (INT32 i = 0; i < transfer_count_; ++i) {
        contexts_[static_cast<size_t>(i)] = port_->iso_setup(device, endpoint_);
        if (!contexts_[static_cast<size_t>(i)])
            driver_error("iso setup", "error setting up isochronous request!");
    }
    for (INT32 i = 0; i < transfer_count_; ++i) {
        void* c = contexts_[static_cast<size_t>(i)];
        if (!c || port_->submit(c, buffers_[static_cast<size_t>(i)].data(), transfer_length) < 0)
            driver_error("iso submit", "error submitting isochronous request!");
    }
}

KinectFrameInput::~KinectFrameInput() {
    for (void* c : contexts_)
        if (c)
            port_->cancel(c);
    for (void* c : contexts_)
        if (c)
            port_->free_context(c);
}

bool KinectFrameInput::IsPacketHeader(const UINT8* data) { return data[0] == 'R' && data[1] == 'B'; }

bool KinectFrameInput::CheckSequence(const UINT8* header) {
    const UINT8 seq = header[5];
    const bool ok = seq == static_cast<UINT8>(last_seq_ + 1);
    last_seq_ = seq;
    return ok;
}

void KinectFrameInput::ProcessPacket(const UINT8* header, const UINT8* data, INT32 length) {
    const bool ok = CheckSequence(header);
    const INT32 type = header[3] & 0x0F;
    auto append = [&] {
        const INT32 n = std::min(length, frame_size_ - write_pos_);
        if (n > 0) {
            std::memcpy(frame_.data() + write_pos_, data, static_cast<size_t>(n));
            write_pos_ += n;
        }
    };
    switch (type) {
    case 1:
        frame_broken_ = false;
        write_pos_ = 0;
        append();
        break;
    case 2:
        if (!ok)
            frame_broken_ = true;
        else
            append();
        break;
    case 5:
        // A gap before the end packet loses data as surely as one before a
        // middle packet: that frame is not delivered either.
        if (!ok)
            frame_broken_ = true;
        else
            append();
        if (!frame_broken_ && callbacks_)
            callbacks_->FrameReceived(this);
        frame_broken_ = true;
        break;
    default:
        break;
    }
}

void KinectFrameInput::parse_transfer(const UINT8* buffer, INT32 n) {
    n = std::clamp(n, 0, transfer_length);
    const UINT8* pos = buffer;
    while (n >= header_size && !IsPacketHeader(pos)) {
        pos += block;
        n -= block;
    }
    while (n > 0) {
        INT32 len = std::min(n, packet_stride);
        if (len >= header_size && IsPacketHeader(pos)) {
            if (len >= packet_size_)
                ProcessPacket(pos, pos + header_size, std::min(len, packet_size_) - header_size);
            else if (len != block)
                driver_error("incomplete packet", "incomplete packet of length %d found..", len);
        } else {
            len = std::min(n, block);
        }
        pos += len;
        n -= len;
    }
}

bool KinectFrameInput::Poll() {
    if (transfer_count_ == 0)
        return false;
    const size_t i = static_cast<size_t>(current_);
    void* c = contexts_[i];
    if (!c) {
        last_reap_ = -1;
        return false;
    }
    const INT32 rc = port_->reap(c, reap_wait_ms);
    last_reap_ = rc;
    if (rc == reap_timeout)
        return false;
    bool result = false;
    if (rc > 0) {
        // Only the bytes received: stale or unfilled parts are never read.
        parse_transfer(buffers_[i].data(), rc);
        result = true;
    } else if (rc < 0) {
        port_->cancel(c);
    }
    std::fill(buffers_[i].begin(), buffers_[i].end(), 0);
    if (port_->submit(c, buffers_[i].data(), transfer_length) < 0) {
        driver_error("resubmit", "error submitting async usb request: %s", port_->last_error());
        port_->cancel(c);
    }
    current_ = (current_ + 1) % transfer_count_;
    return result;
}

void KinectFrameInput::cancel_pending() {
    for (void* c : contexts_)
        if (c)
            port_->cancel(c);
}

// ---- KinectInternalData ----

KinectInternalData::KinectInternalData(Kinect* owner_kinect, usb_port* usb)
    : owner(owner_kinect), port(usb), depth_raw(depth_frame_size, 0), rgb_raw(rgb_frame_size, 0)
{
}

KinectInternalData::~KinectInternalData() { Close(); }

void KinectInternalData::Open(void* camera_device, void* motor_device) {
    if (!port)
        return;
    camera = port->open(camera_device);
    if (!camera)
        return;
    if (motor_device)
        motor = port->open(motor_device);
    if (port->set_configuration(camera, 1) < 0)
        print_error("usb_set_configuration error: %s", port->last_error());
    if (port->claim_interface(camera, 0) < 0) {
        print_error("usb_claim_interface error: %s", port->last_error());
        return;
    }
    port->clear_halt(camera, endpoint_rgb);
    port->clear_halt(camera, endpoint_depth);
    StartCameras();
}

void KinectInternalData::StartCameras() {
    UINT8 descriptor[18] = {};
    port->control(camera, 0x80, 6, 0x03EE, 0, descriptor, sizeof(descriptor), 500);
    StartDepth();
    WriteRegister(0x0012, 3);
    WriteRegister(0x0013, 1);
    WriteRegister(0x0014, 30);
    WriteRegister(0x0006, 2);
}

void KinectInternalData::StartDepth() {
    WriteRegister(0x0005, 0);
    WriteRegister(0x000C, 0);
    WriteRegister(0x000D, 1);
    WriteRegister(0x000E, 30);
    WriteRegister(0x0005, 1);
    WriteRegister(0x0047, 0);
}

INT32 KinectInternalData::SendCommand(UINT16 command, const UINT8* data, UINT8* reply) {
    UINT8 packet[12];
    auto word = [](UINT8* at, UINT16 v) {
        at[0] = static_cast<UINT8>(v & 255);
        at[1] = static_cast<UINT8>(v >> 8);
    };
    word(packet, 0x4D47);
    word(packet + 2, 2);
    word(packet + 4, command);
    word(packet + 6, command_tag);
    std::memcpy(packet + 8, data, 4);
    const INT32 sent = port->control(camera, req_out, 0, 0, 0, packet, sizeof(packet), 1600);
    if (sent < 0)
        return sent;
    UINT8 answer[512];
    INT32 res = 0;
    INT32 tries = 0;
    do {
        if (tries == empty_reply_limit) {
            driver_error("SendCommand", "%s() no reply to command %d after %d empty answers",
                         "KinectInternalData::SendCommand", command, tries);
            return -1;
        }
        std::memset(answer, 0, sizeof(answer));
        res = port->control(camera, req_in, 0, 0, 0, answer, sizeof(answer), 1600);
        ++tries;
        sleep_milliseconds(10, "KinectInternalData::SendCommand()");
    } while (res == 0);
    if (res < 0)
        return -1;
    UINT32 r = static_cast<UINT32>(res);
    if (r < 8)
        return static_cast<INT32>(r);
    r -= 8;
    auto at = [&](INT32 off) { return static_cast<UINT16>(answer[off] | answer[off + 1] << 8); };
    if (answer[0] != 'R' || answer[1] != 'B' || at(4) != command || at(6) != command_tag || at(2) != r / 2)
        return -1;
    std::memcpy(reply, answer + 8, std::min<UINT32>(4, r));
    command_tag = static_cast<UINT16>(command_tag + 1);
    return static_cast<INT32>(r);
}

INT32 KinectInternalData::WriteRegister(UINT16 reg, UINT16 value) {
    const UINT8 data[4] = {static_cast<UINT8>(reg & 255), static_cast<UINT8>(reg >> 8),
                           static_cast<UINT8>(value & 255), static_cast<UINT8>(value >> 8)};
    UINT8 reply[4] = {};
    const INT32 r = SendCommand(3, data, reply);
    return r < 0 ? r : 0;
}

void KinectInternalData::FrameReceived(KinectFrameInput* input) {
    if (input == depth_stream_.input) {
        {
            std::lock_guard<std::mutex> g(depth_buffer_lock);
            std::memcpy(depth_raw.data(), input->frame().data(), depth_frame_size);
        }
        owner->tell_listeners([&](KinectListener* l) { l->DepthReceived(owner); });
    } else if (input == rgb_stream_.input) {
        {
            std::lock_guard<std::mutex> g(rgb_buffer_lock);
            std::memcpy(rgb_raw.data(), input->frame().data(), rgb_frame_size);
        }
        owner->tell_listeners([&](KinectListener* l) { l->ColorReceived(owner); });
    }
}

void KinectInternalData::run_thread(stream& s, C_PCHAR name, UINT8 endpoint, INT32 packet_size, INT32 transfers,
                                    INT32 frame_size, INT32 sleep_ms, C_PCHAR sleep_name) {
    if (!camera)
        return;
    if (s.running.load()) {
        print_error(endpoint == endpoint_depth ? "%s() Thread Depth already running" : "%s() Thread rgb already running",
                    name);
        return;
    }
    if (s.thread.joinable())
        s.thread.join();
    s.running = true;
    s.thread = std::thread([this, &s, endpoint, packet_size, transfers, frame_size, sleep_ms, sleep_name] {
        // Time critical, as far as the system grants it (raising a thread's
        // priority needs the right to; without it the thread keeps its own).
        system_thread_nice_set(system_thread_id(), KINECT_STREAM_NICE);
        {
            std::lock_guard<std::mutex> g(s.input_lock);
            s.input = new KinectFrameInput(this, port, camera, endpoint, packet_size, transfers, frame_size);
        }
        while (s.running.load()) {
            for (INT32 i = 0; i < 21 && s.running.load(); ++i)
                if (!s.input->Poll())
                    break;
            // A failing device answers at once: the thread must not spin on it.
            const INT32 rc = s.input->last_reap();
            sleep_milliseconds(rc < 0 && rc != reap_timeout ? std::max(sleep_ms, 10) : sleep_ms, sleep_name);
        }
        std::lock_guard<std::mutex> g(s.input_lock);
        delete s.input;
        s.input = nullptr;
    });
}

void KinectInternalData::stop_thread(stream& s) {
    if (!s.running.exchange(false)) {
        if (s.thread.joinable())
            s.thread.join();
        return;
    }
    {
        // The pending requests end now: the thread never waits out a reap.
        std::lock_guard<std::mutex> g(s.input_lock);
        if (s.input)
            s.input->cancel_pending();
    }
    if (s.thread.joinable())
        s.thread.join();
}

void KinectInternalData::RunThread_depth() {
    run_thread(depth_stream_, "Kinect::KinectInternalData::RunThread_depth", endpoint_depth, 1760, 10,
               depth_frame_size, 0, "Kinect::DepthThread()");
}

void KinectInternalData::RunThread_rgb() {
    run_thread(rgb_stream_, "Kinect::KinectInternalData::RunThread_rgb", endpoint_rgb, 1920, 30, rgb_frame_size, 1,
               "sleep capture_kinect::RGBThread()");
}

void KinectInternalData::StopThread_depth() { stop_thread(depth_stream_); }
void KinectInternalData::StopThread_rgb() { stop_thread(rgb_stream_); }

void KinectInternalData::Close() {
    if (!camera)
        return;
    stop_thread(rgb_stream_);
    stop_thread(depth_stream_);
    if (motor) {
        port->close(motor);
        motor = nullptr;
    }
    port->reset(camera);
    owner->tell_listeners([&](KinectListener* l) { l->KinectDisconnected(owner); });
    port->close(camera);
    camera = nullptr;
}

// ---- Kinect ----

Kinect::Kinect(usb_port* port, void* camera_device, void* motor_device)
    : depth(static_cast<size_t>(frame_width * frame_height), 0),
      color(static_cast<size_t>(frame_width * frame_height * 4), 0), data(new KinectInternalData(this, port))
{
    data->Open(camera_device, motor_device);
}

Kinect::~Kinect() {
    delete data;
    listeners.clear();
}

void Kinect::AddListener(KinectListener* listener) {
    if (!listener)
        return;
    std::lock_guard<std::recursive_mutex> g(listener_lock);
    listeners.push_back(listener);
}

void Kinect::RemoveListener(KinectListener* listener) {
    std::lock_guard<std::recursive_mutex> g(listener_lock);
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

void Kinect::SetLedMode(UINT16 mode) {
    if (!data->motor)
        return;
    data->port->control(data->motor, req_out, 6, mode, 0, nullptr, 0, 160);
}

void Kinect::SetMotorPosition(FLOAT64 position) {
    if (!data->motor)
        return;
    data->port->control(data->motor, req_out, 0x31, static_cast<UINT16>(motor_value_of(position)), 0, nullptr, 0, 160);
}

void Kinect::ParseDepthBuffer() {
    std::lock_guard<std::mutex> g(data->depth_buffer_lock);
    unpack_depth(data->depth_raw.data(), depth_frame_size / 11, depth.data());
}

void Kinect::ParseColorBuffer() {
    std::lock_guard<std::mutex> g(data->rgb_buffer_lock);
    bayer_to_rgba(data->rgb_raw.data(), frame_width, frame_height, color.data());
}

// ---- KinectFinder ----

KinectFinder::KinectFinder(usb_port* port) {
    if (!port)
        return;
    std::vector<void*> cameras, motors, others;
    for (const usb_device_entry& d : port->list_devices()) {
        if (d.vendor != vendor_id)
            continue;
        if (d.product == product_camera)
            cameras.push_back(d.device);
        else if (d.product == product_motor)
            motors.push_back(d.device);
        else if (d.product == product_audio)
            others.push_back(d.device);
    }
    for (size_t i = 0; i < cameras.size(); ++i) {
        Kinect* k = new Kinect(port, cameras[i], i < motors.size() ? motors[i] : nullptr);
        if (k->Opened())
            kinects.push_back(k);
        else
            delete k;
    }
}

KinectFinder::~KinectFinder() {
    for (Kinect* k : kinects)
        delete k;
    kinects.clear();
}

Kinect* KinectFinder::GetKinect(INT32 index) const {
    if (index < 0 || index >= GetKinectCount())
        return nullptr;
    return kinects[static_cast<size_t>(index)];
}

void reset_driver_errors() { driver_errors().reset(); }

}  // namespace Kinect
