// c_nvision: its factory and 28-row parameter table, and the poll that turns
// the device's bytes into button flags, triggers and global values.
// View thread only.
#include "device/nvision.h"

#include "base/clock.h"
#include "base/print.h"
#include "device/device_settings.h"
#include "net/serial.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 F = param_type::Fp32;
// Group rows are headings: they have no storage of their own, and the number after the name is how
// many rows below belong to them.
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;
// poll() cuts its read to this size, so a burst of bytes can't run past the buffer.
constexpr INT32 RECEIVE_SIZE = 128;
// Speed index of 1200 baud.
constexpr INT32 SPEED_1200 = 3;

// The receive buffer of every object of the class.
UINT8 receive_buffer[RECEIVE_SIZE];

// The seven rows of one button, in the order of button_rec. The token side builds the row names
// and b names the member. A row added here must also raise the 7 of both group rows and PARAM_NB
// by two.
#define NV_BUTTON(ROW, b, side) \
    ROW(&b.held, B, "button_" #side, 1, 0, 0, 1) \
    ROW(&b.short_on, B, "button_" #side "_short", 1, 0, 0, 1) \
    ROW(&b.short_trig_push, B, "button_" #side "_short_trig_push", 1, 0, 0, 1) \
    ROW(&b.short_trig_release, B, "button_" #side "_short_trig_release", 1, 0, 0, 1) \
    ROW(&b.long_on, B, "button_" #side "_long", 1, 0, 0, 1) \
    ROW(&b.long_trig_push, B, "button_" #side "_long_trig_push", 1, 0, 0, 1) \
    ROW(&b.long_trig_release, B, "button_" #side "_long_trig_release", 1, 0, 0, 1)

// One list expanded twice, first into definitions and then in param_bind() into addresses, so row
// i and address i stay in step when rows move. The count is 5 + (1 + 7) + (1 + 7) + (1 + 6) = 28.
#define NVISION_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&open_wanted, B, "open", 1, 0, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(&verbose_low_level, B, "verbose_low_level", 1, 0, 0, 1) \
    ROW(&time_long, F, "time_long", 1, 0, 0, 1) \
    ROW(nullptr, G, "left...", 7, 0, 0, 0) \
    NV_BUTTON(ROW, left, left) \
    ROW(nullptr, G, "right...", 7, 0, 0, 0) \
    NV_BUTTON(ROW, right, right) \
    ROW(nullptr, G, "global...", 6, 0, 0, 0) \
    ROW(&global_short, F, "global_short", 1, 0, 0, 1) \
    ROW(&global_short_trig_push, F, "global_short_trig_push", 1, 0, 0, 1) \
    ROW(&global_short_trig_release, F, "global_short_trig_release", 1, 0, 0, 1) \
    ROW(&global_long, F, "global_long", 1, 0, 0, 1) \
    ROW(&global_long_trig_push, F, "global_long_trig_push", 1, 0, 0, 1) \
    ROW(&global_long_trig_release, F, "global_long_trig_release", 1, 0, 0, 1)

const c_param_def nvision_params[] = {
#define NV_DEF(storage, ...) {__VA_ARGS__},
    NVISION_ROWS(NV_DEF)
#undef NV_DEF
};
// param_bind() loops to PARAM_NB over an array made from the same list, so a row added without
// changing the constant has to stop the build here.
static_assert(sizeof(nvision_params) / sizeof(nvision_params[0]) == c_nvision::PARAM_NB);

// -1 for a alone, +1 for b alone. With both set the sum is -1 + 1 = 0, the same as with neither.
FLOAT32 pair(bool a, bool b)
{
    return (a ? -1.0f : 0.0f) + (b ? 1.0f : 0.0f);
}

}  // namespace

c_factory_base* c_nvision::get_factory()
{
    static c_factory<c_nvision> factory("nvision", c_obj_ui::get_factory(), "NVision", "nvision", nullptr);
    return &factory;
}

c_nvision::c_nvision(c_factory_base* factory) : c_serial_device(factory, SPEED_1200, 0, "Can't start NVision")
{
    param_init_with(nvision_params, PARAM_NB);
}

void c_nvision::param_bind()
{
    // With no table yet, or one shorter than 28 rows, nothing is bound, as the loop below would
    // index past its end.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define NV_VALUE(storage, ...) storage,
        NVISION_ROWS(NV_VALUE)
#undef NV_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_nvision::set_port_from_pref()
{
    port_number = static_cast<INT32>(nvision_port_nb);
}

void c_nvision::work()
{
    poll();
}

// Acts on changes alone: a byte that repeats the present state does nothing. long_on at the
// release tells whether the press ends as long or short.
void c_nvision::button_step(button_rec& b, C_PCHAR name, bool bit)
{
    if (b.held && !bit) {
        b.held = false;
        if (b.long_on) {
            b.long_on = false;
            b.long_trig_release = true;
            if (verbose)
                print_good_news("NVision %s button long released", name);
        } else {
            // With a long time set, short_on was not raised at the push, so a short press shows
            // only through this release trigger.
            b.short_on = false;
            b.short_trig_release = true;
            if (verbose)
                print_good_news("NVision %s button short released", name);
        }
    } else if (!b.held && bit) {
        b.held = true;
        // With a long time set, a push can't be classed yet: its time is noted and long_check() or
        // the release decides. With 0 there is no long press, and the push counts as short at
        // once.
        if (time_long != 0.0f) {
            b.press_time = static_cast<FLOAT32>(program_seconds_since_start());
        } else {
            b.short_on = true;
            b.short_trig_push = true;
            if (verbose)
                print_good_news("NVision %s button short push", name);
        }
    }
}

void c_nvision::long_check(button_rec& b, C_PCHAR name)
{
    // The test of long_on makes the push trigger fire once per hold. The comparison is strict:
    // with time_long 0.5 and a push at 10.0, nothing happens at 10.5, but a check at 10.6 turns
    // the press long.
    if (b.held && !b.long_on &&
        static_cast<FLOAT32>(program_seconds_since_start()) - b.press_time > time_long) {
        b.long_on = true;
        b.long_trig_push = true;
        if (verbose)
            print_good_news("NVision %s button long push", name);
    }
}

void c_nvision::poll()
{
    // Triggers are cleared before anything else, port open or not, so one raised in this call
    // lasts until the next call.
    for (button_rec* b : {&left, &right}) {
        b->short_trig_push = b->short_trig_release = false;
        b->long_trig_push = b->long_trig_release = false;
    }
    global_short_trig_push = global_short_trig_release = 0;
    global_long_trig_push = global_long_trig_release = 0;

    // With a closed port or no waiting bytes the held flags stay as they are, and the long check
    // below still runs.
    if (serial && serial->on) {
        INT32 n = serial->read_get_nb_ready();
        if (n > 0) {
            if (n > RECEIVE_SIZE)
                n = RECEIVE_SIZE;
            if (serial->read(receive_buffer, static_cast<UINT32>(n)) == 0) {
                // Decodes no more than was really read: the rest of the buffer may hold bytes of
                // an earlier read, even one by another object.
                const INT32 got = static_cast<INT32>(serial->bytes_read) < n ? static_cast<INT32>(serial->bytes_read) : n;
                if (verbose_low_level) {
                    print_verbose("NVIsion received :");
                    for (INT32 i = 0; i < got; i++)
                        print_verbose("\t%2x", receive_buffer[i]);
                }
                for (INT32 i = 0; i < got; i++) {
                    const UINT8 byte = receive_buffer[i];
                    // 0x80 has neither button bit set; without this skip it would count as a
                    // release of both buttons.
                    if (byte == 0x80)
                        continue;
                    // One byte gives the state of both buttons: 0x30 holds both, 0x20 the left
                    // alone, 0x00 releases both. Bytes are applied in order, so with time_long 0 a
                    // push and release within one read leave both short triggers set and short_on
                    // false.
                    button_step(left, "Left", (byte & 0x20) != 0);
                    button_step(right, "Right", (byte & 0x10) != 0);
                }
            }
        }
    }
    // Runs after the bytes are decoded, so a button released in this call can no longer turn long.
    if (time_long != 0.0f) {
        long_check(left, "Left");
        long_check(right, "Right");
    }
    // Computed last, from the flags as the bytes and the long check left them.
    global_short = pair(left.short_on, right.short_on);
    global_short_trig_push = pair(left.short_trig_push, right.short_trig_push);
    global_short_trig_release = pair(left.short_trig_release, right.short_trig_release);
    global_long = pair(left.long_on, right.long_on);
    global_long_trig_push = pair(left.long_trig_push, right.long_trig_push);
    global_long_trig_release = pair(left.long_trig_release, right.long_trig_release);
}
