// c_neat: its factory and 20-row parameter table, opening its COM port
// through termios, and the frame decoder the poll feeds with every waiting
// byte; the read other parts take neat values through. View thread only.
#include "device/neat.h"

#include <cerrno>
#include <cstdio>

#include "base/box.h"
#include "base/print.h"
#include "base/spy.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/serial_port.h"
#include "tree/trax_averager.h"

// Receives sensor frames over a serial port and turns them into smoothed channel values. open
// configures the port and sets reading; poll then drains it and passes the bytes one by one to
// byte_put, which fills frame and, once it is full, runs the channels through the sensor's filters
// into its values. The parameter rows point straight at those values, and neat_value_get reads
// them through neat_one and neat_two. The decoder's state stays in the object between polls, so a
// frame may be split across reads.
c_neat* neat_one = nullptr;
c_neat* neat_two = nullptr;

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 F = param_type::Fp32;
constexpr INT32 S = param_type::Symbolic | PARAM_TYPE_LOCKED;
// Indexed by tng_version, so the order must match the cases of set_tng_version; the null marks the
// end.
const char* const tng_names[] = {"TNG 2", "TNG 3", nullptr};
constexpr INT32 READ_SIZE = 256;
constexpr UINT32 RANGE_COLOR_NEAT = 0xFF2080FFu;

#define NEAT_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&want_open, B, "open", 1, 1, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(&tng_version, S, "tng_version", 0, 0, 0, 1, nullptr, tng_names) \
    ROW(value_at(0), F, "control_0", 0, 0, 0, 1) \
    ROW(value_at(1), F, "control_1", 0, 0, 0, 1) \
    ROW(value_at(2), F, "control_2", 0, 0, 0, 1) \
    ROW(value_at(3), F, "control_3", 0, 0, 0, 1) \
    ROW(value_at(4), F, "control_4", 0, 0, 0, 1) \
    ROW(value_at(5), F, "control_5", 0, 0, 0, 1) \
    ROW(value_at(6), F, "control_6", 0, 0, 0, 1) \
    ROW(value_at(7), F, "control_7", 0, 0, 0, 1) \
    ROW(value_at(8), F, "button_0", 0, 0, 0, 1) \
    ROW(value_at(9), F, "button_1", 0, 0, 0, 1) \
    ROW(value_at(10), F, "button_2", 0, 0, 0, 1) \
    ROW(value_at(11), F, "button_3", 0, 0, 0, 1) \
    ROW(value_at(12), F, "button_4", 0, 0, 0, 1) \
    ROW(value_at(13), F, "button_5", 0, 0, 0, 1) \
    ROW(value_at(14), F, "button_6", 0, 0, 0, 1) \
    ROW(value_at(15), F, "button_7", 0, 0, 0, 1)

// Gives null for a channel the sensor lacks, so its row gets no storage rather than an address
// past the array. The table drops this column; param_bind, where sensor is a member, is what
// evaluates it.
#define value_at(i) (sensor && sensor->values && sensor->count > (i) ? &sensor->values[i] : nullptr)

const c_param_def neat_params[] = {
#define NEAT_DEF(storage, ...) {__VA_ARGS__},
    NEAT_ROWS(NEAT_DEF)
#undef NEAT_DEF
};
static_assert(sizeof(neat_params) / sizeof(neat_params[0]) == c_neat::PARAM_NB, "a neat has 20 rows");

// "COMx:" / "COMxx:".
void port_name(INT32 n, char (&out)[16])
{
    if (n >= 1000)
        print_error("number too big in %s()", "strnum::make");
    // This name serves the messages, while open gets its path from the full port number. 3 gives
    // "COM3:", 12 gives "COM12:", a negative number gives "COM0:", and 112 keeps its last two
    // digits.
    if (n <= 9)
        std::snprintf(out, sizeof out, "COM%1d:", n < 0 ? 0 : n);
    else
        std::snprintf(out, sizeof out, "COM%02d:", n % 100);
}

}  // namespace

c_factory_base* c_neat::get_factory()
{
    static c_factory<c_neat> factory("neat", c_tracker::get_factory(), "Neat", "neat", nullptr);
    return &factory;
}

c_neat::c_neat(c_factory_base* factory) : c_tracker(factory)
{
    // The sensor comes before the parameter table, because value_at would give null for the
    // sixteen channel rows without it.
    sensor = new c_sensor(CHANNEL_NB);
    param_init_with(neat_params, PARAM_NB);
    set_tng_version(1);
    byte_count = 0;
    set_active(true);
    reset_filters();
}

c_neat::~c_neat()
{
    // The port is closed and the global pointers are cleared before the sensor goes, so
    // neat_value_get answers 0 for this instance instead of following a dead pointer.
    close();
    if (neat_one == this)
        neat_one = nullptr;
    if (neat_two == this)
        neat_two = nullptr;
    delete sensor;
    sensor = nullptr;
}

void c_neat::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define NEAT_VALUE(storage, ...) storage,
        NEAT_ROWS(NEAT_VALUE)
#undef NEAT_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_neat::set_tng_version(INT32 v)
{
    tng_version = static_cast<UINT32>(v);
    // Another version keeps the previous sync and frame_length. A length above 10, the size of
    // frame, would never complete in byte_put.
    if (v == 0) {
        sync = 0xFF;
        frame_length = 4;
    } else if (v == 1) {
        sync = 0x55;
        frame_length = 9;
    }
}

void c_neat::reset_filters()
{
    if (sensor == nullptr || sensor->filters == nullptr)
        return;
    for (INT32 i = 0; i < sensor->count; i++)
        sensor->filters[i].set_filter_factor_low(0.5f);
}

INT32 c_neat::open()
{
    // An open port is left as it is and the call reports -1. After poll has given up and cleared
    // reading, close must therefore run before open can succeed.
    if (fd >= 0)
        return -1;
    char name[16];
    port_name(port_number, name);
    char path[256];
    if (!serial_port::path_of(port_number, path, static_cast<INT32>(sizeof path))) {
        last_error = EINVAL;
        print_warning_box("CreateFile \"%s\" error : %d", name, last_error);
        return -1;
    }
    const INT32 handle = serial_port::open(path);
    if (handle < 0) {
        // errno is saved before the warning is shown, since later calls may change it.
        last_error = errno;
        print_warning_box("CreateFile \"%s\" error : %d", name, last_error);
        return -1;
    }
    // Settings that cannot be read are said; the write below then fails too.
    if (!serial_port::state_readable(handle))
        print_warning_box("GetCommState \"%s\" error", name);
    // TNG 2 runs at 9600 and TNG 3 at 19200. Another version keeps the port's present rate, or
    // takes 19200 when that is reported as 0.
    const UINT32 baud = tng_version == 0 ? 9600 : (tng_version == 1 ? 19200 : serial_port::baud_of(handle));
    if (!serial_port::configure(handle, baud == 0 ? 19200 : baud, 0)) {
        last_error = errno;
        print_warning_box("SetCommState \"%s\" error", name);
        // fd is not set yet, so close() would do nothing; the local handle has to be released
        // here.
        serial_port::close(handle);
        return -1;
    }
    fd = handle;
    reading = true;
    char text[160];
    // The name is padded to exactly 128 characters; with the 21 around it and the final zero that
    // makes 150, which fits the 160 of text.
    std::snprintf(text, sizeof text, "Open Neat async on \"%128.128s\"", name);
    print_switch(text, "On.");
    return 0;
}

void c_neat::close()
{
    // Lets the destructor call close again after an explicit close.
    if (fd < 0)
        return;
    serial_port::close(fd);
    fd = -1;
    reading = false;
    char text[64];
    std::snprintf(text, sizeof text, "Close Neat async on COM%1d", port_number);
    print_switch(text, port_number != 0 ? "On." : "Off.");
}

void c_neat::byte_put(UINT8 c)
{
    // The sync value counts as a marker only once the frame is full; before that it is data. With
    // TNG 3, nine stored bytes turn sync from 0x55 to 0xAA, further bytes are dropped until 0xAA
    // arrives, and the nine after it fill the next frame.
    if (static_cast<INT32>(c) == sync && byte_count >= frame_length) {
        byte_count = 0;
        return;
    }
    if (byte_count < frame_length && byte_count < 10) {
        frame[byte_count] = c;
        byte_count++;
    } else {
        // Without this return a stray byte after a full frame would pass the length test below,
        // decode the same frame again and flip sync.
        return;
    }
    if (byte_count != frame_length)
        return;
    // TNG 2 uses all four bytes; the ninth byte of TNG 3 completes the frame but feeds no channel.
    const INT32 decoded = tng_version == 0 ? 4 : 8;
    // Flipped before the sensor is tested, so the decoder stays in step with the stream even when
    // there is nowhere to store values.
    if (tng_version == 1)
        sync = sync == 0x55 ? 0xAA : 0x55;
    if (sensor == nullptr || sensor->filters == nullptr || sensor->values == nullptr)
        return;
    for (INT32 i = 0; i < decoded && i < sensor->count; i++) {
        sensor->filters[i].put(static_cast<FLOAT32>(frame[i]), this);
        sensor->values[i] = sensor->filters[i].value();
    }
}

void c_neat::poll()
{
    // The whole poll is one profiling range, read or not.
    spy_range_scope range("neat", RANGE_COLOR_NEAT);
    if (fd < 0 || !reading)
        return;
    UINT8 buffer[READ_SIZE];
    // A full buffer may mean that more is waiting, so reading goes on until a short read. 600
    // waiting bytes come as 256, 256 and 88; exactly 256 need one more read, which returns 0.
    for (;;) {
        INT32 got = serial_port::read(fd, buffer, READ_SIZE, 0);
        if (got < 0) {
            // A read that ends in error is said and the port is read again
            // at once; when that read fails too, reading stops until the
            // port is opened again (the port itself stays open).
            print_error("%s() callback error", "neat_marker_get");
            got = serial_port::read(fd, buffer, READ_SIZE, 0);
            if (got < 0) {
                last_error = errno;
                print_error("neat_marker_get error : %d", last_error);
                reading = false;
                return;
            }
        }
        for (INT32 i = 0; i < got; i++)
            byte_put(buffer[i]);
        if (got < READ_SIZE)
            return;
    }
}

FLOAT32 neat_value_get(INT32 channel, INT32 n)
{
    // n counts from 1, so 1 reads values[0] and 16 reads values[15]; the bounds test uses the
    // sensor's own count.
    c_neat* neat = channel == 1 ? neat_one : (channel == 2 ? neat_two : nullptr);
    if (neat == nullptr || neat->sensor == nullptr || neat->sensor->values == nullptr || n < 1 ||
        n > neat->sensor->count)
        return 0;
    return neat->sensor->values[n - 1];
}
