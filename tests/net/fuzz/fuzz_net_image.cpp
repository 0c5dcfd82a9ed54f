// libFuzzer target: IMAGE block payloads as the hub hands them to the image
// receiver, into a bank of four fresh slots (ids from 4 on are refused). The
// first byte picks the receiver's switches (continuous update, link index),
// the rest is the payload.
#include <cstddef>
#include <cstdint>

#include "base/print.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "image/img_net.h"

namespace {

c_img_2d* slots = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static c_img_master* master = [] {
        print_to_console = false;
        c_img_master* m = new c_img_master();
        c_img_master::instance = m;
        c_img_2d::c_init();
        img_net_hooks.bank_image = [](UINT32 id) -> c_img_2d* { return id < 4 ? &slots[id] : nullptr; };
        return m;
    }();
    if (size < 1)
        return 0;
    master->net_in_active = true;
    master->net_in_update_continuous = data[0] & 1;
    const INT32 link_index = (data[0] >> 1) & 31;
    c_img_2d bank[4];
    slots = bank;
    // An exact copy, so that reading past the payload is caught.
    uint8_t* payload = new uint8_t[size - 1];
    for (size_t i = 1; i < size; i++)
        payload[i - 1] = data[i];
    img_net_receive(payload, static_cast<INT32>(size - 1), link_index);
    for (c_img_2d& image : bank)
        if (image.data && image.data_size) {
            // Every byte of a received image is written.
            volatile UINT8 last = image.data[image.data_size - 1];
            (void)last;
        }
    delete[] payload;
    slots = nullptr;
    return 0;
}
