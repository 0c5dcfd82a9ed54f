#pragma once
// A scripted USB port for the Kinect driver's tests: devices listed by the
// test, every control call recorded, command replies scripted or answered
// well, isochronous reaps that wait until cancelled.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "capture/kinect_usb.h"
#include "platform/thread_id.h"

namespace kinect_test {

struct control_call {
    void* handle;
    UINT8 type, request;
    UINT16 value, index;
    std::vector<UINT8> data;
};

// A port whose replies are scripted and whose calls are recorded.
class scripted_port : public Kinect::usb_port {
public:
    std::vector<Kinect::usb_device_entry> devices;
    std::vector<control_call> calls;
    std::deque<std::vector<UINT8>> replies;  // for device-to-host control reads
    bool endless_empty = false;
    bool auto_reply = false;  // every command answered well, with two data bytes
    UINT16 last_command = 0, last_tag = 0;
    INT32 next_handle = 1;
    std::map<void*, bool> cancelled;
    std::mutex m;
    std::condition_variable cv;
    INT32 reaps = 0;
    // The system id of the thread of the last reap.
    UINT32 reap_thread = 0;
    // Transfers the next reaps deliver: bytes copied into the submitted
    // buffer, and the count the reap answers.
    std::deque<std::pair<std::vector<UINT8>, INT32>> feed;
    std::map<void*, UINT8*> submitted;

    std::vector<Kinect::usb_device_entry> list_devices() override { return devices; }
    void* open(void* device) override { return device ? reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + next_handle++)) : nullptr; }
    void close(void*) override {}
    INT32 set_configuration(void*, INT32) override { return 0; }
    INT32 claim_interface(void*, INT32) override { return 0; }
    void clear_halt(void*, UINT8) override {}
    void reset(void*) override {}
    C_PCHAR last_error() override { return "scripted"; }
    INT32 control(void* h, UINT8 type, UINT8 request, UINT16 value, UINT16 index, UINT8* data, UINT16 size,
                  UINT32) override {
        control_call c{h, type, request, value, index, {}};
        if (type == 0x40 && data) {
            c.data.assign(data, data + size);
            if (size == 12) {
                last_command = static_cast<UINT16>(data[4] | data[5] << 8);
                last_tag = static_cast<UINT16>(data[6] | data[7] << 8);
            }
        }
        calls.push_back(c);
        if (type != 0xC0)
            return size;
        if (auto_reply && !endless_empty) {
            const UINT8 r[10] = {'R', 'B', 1, 0, static_cast<UINT8>(last_command), static_cast<UINT8>(last_command >> 8),
                                 static_cast<UINT8>(last_tag), static_cast<UINT8>(last_tag >> 8), 0, 0};
            std::memcpy(data, r, 10);
            return 10;
        }
        if (endless_empty || replies.empty())
            return 0;
        std::vector<UINT8> r = replies.front();
        replies.pop_front();
        if (!r.empty())
            std::memcpy(data, r.data(), std::min<size_t>(r.size(), size));
        return static_cast<INT32>(r.size());
    }
    void* iso_setup(void*, UINT8) override { return new int(0); }
    INT32 submit(void* c, UINT8* buffer, INT32) override {
        std::lock_guard<std::mutex> g(m);
        cancelled[c] = false;
        submitted[c] = buffer;
        return 0;
    }
    // Nothing ever arrives: the reap waits its whole time unless cancelled.
    INT32 reap(void* c, INT32 timeout_ms) override {
        std::unique_lock<std::mutex> g(m);
        ++reaps;
        reap_thread = system_thread_id();
        cv.notify_all();
        if (!feed.empty()) {
            auto [bytes, rc] = feed.front();
            feed.pop_front();
            // A reply of no bytes (a bare status) copies nothing.
            if (!bytes.empty())
                std::memcpy(submitted[c], bytes.data(), bytes.size());
            return rc;
        }
        if (cv.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return cancelled[c]; }))
            return -125;
        return Kinect::reap_timeout;
    }
    void cancel(void* c) override {
        std::lock_guard<std::mutex> g(m);
        cancelled[c] = true;
        cv.notify_all();
    }
    void free_context(void* c) override { delete static_cast<int*>(c); }
};


}  // namespace kinect_test
