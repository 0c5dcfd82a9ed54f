// The message filter's 3D-mouse path: one driver event of a window message
// decoded into the device record. Window thread; the values are atomics the
// view thread reads.
#include "device/space_mouse_events.h"

#include "base/print.h"

// Turns a window message into updates of a shared device record. The function loads the published
// record, lets its get_event callback decode the message, and stores axes or button states in
// separate atomics. Nothing is queued, so a reader sees the latest values and not each event.
std::atomic<spaceball_device*> message_filter_spaceball{nullptr};

namespace {

// A raw axis count of 500 becomes 0.1.
constexpr FLOAT32 SPACEBALL_SCALE = 0.0002f;

}  // namespace

INT64 window_message_spaceball(UINT32 message, UINT64 wparam, INT64 lparam)
{
    // Pairs with the release store in spaceball_set_current, so the callbacks set before it are
    // visible here.
    spaceball_device* device = message_filter_spaceball.load(std::memory_order_acquire);
    if (!device || !device->connection || !device->get_event)
        return 0;
    spaceball_event event;
    if (device->get_event(device->connection, message, wparam, lparam, event) != SPACEBALL_IS_EVENT)
        return 0;
    switch (event.type) {
    case SPACEBALL_MOTION_EVENT:
        for (int i = 0; i < 3; i++) {
            device->translation[i].store((FLOAT32)event.axes[i] * SPACEBALL_SCALE);
            device->rotation[i].store((FLOAT32)event.axes[i + 3] * SPACEBALL_SCALE);
        }
        break;
    case SPACEBALL_ZERO_EVENT:
        // Without this the last motion values would stay in the record.
        for (int i = 0; i < 3; i++) {
            device->translation[i].store(0.0f);
            device->rotation[i].store(0.0f);
        }
        break;
    case SPACEBALL_BUTTON_PRESS_EVENT:
    case SPACEBALL_BUTTON_RELEASE_EVENT: {
        const bool pressed = event.type == SPACEBALL_BUTTON_PRESS_EVENT;
        C_PCHAR name = device->button_name ? device->button_name(event.button) : nullptr;
        print_debug("%s %s (%d)", pressed ? "Pressed" : "Release", name ? name : "", event.button);
        if (event.button == 4)
            device->button_4.store(pressed ? 1 : 0);
        else if (event.button == 5)
            device->button_5.store(pressed ? 1 : 0);
        break;
    }
    default:
        break;
    }
    // Event types that change nothing above still count as taken.
    return 1;
}

