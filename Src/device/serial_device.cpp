// The shared serial-port life of the show-control devices, and the Analog
// Way switcher and Doremi player with their factories, parameter tables and
// commands. View thread only.
#include "device/serial_device.h"

#include "base/print.h"
#include "device/device_settings.h"
#include "net/serial.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Both devices run on the same loop: update opens or closes the port to match open_wanted and
// calls the class's work while a port object exists. Triggers are bool members bound to
// parameters; work writes the bytes for each one that is set and then clears it. A trigger set
// while the port is closed therefore stays set until work next runs. Each row macro expands twice,
// once into the parameter table and once into the list of bound addresses, which keeps the two in
// the same order.
constexpr INT32 B = param_type::Bool;
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;

#define ANALOG_WAY_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&open_wanted, B, "open", 1, 0, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(nullptr, G, "GSW611-R...", 1, 0, 0, 0) \
    ROW(&cut_trig, B, "cut_trig", 1, 0, 0, 1)

const c_param_def analog_way_params[] = {
#define SD_DEF(storage, ...) {__VA_ARGS__},
    ANALOG_WAY_ROWS(SD_DEF)
};
// A row added or removed without changing PARAM_NB stops the build here; param_bind indexes the
// table and the address list up to that count.
static_assert(sizeof(analog_way_params) / sizeof(analog_way_params[0]) == c_analog_way::PARAM_NB);

// Names count from 1 and storage from 0: seq_1_trig sets seq_trig[0], seq_20_trig sets
// seq_trig[19].
#define DOREMI_SEQ(ROW, n) ROW(&seq_trig[n - 1], B, "seq_" #n "_trig", 1, 0, 0, 1)
#define DOREMI_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&open_wanted, B, "open", 1, 0, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(nullptr, G, "TRIG...", 24, 0, 0, 0) \
    ROW(&start_trig, B, "start_trig", 1, 0, 0, 1) \
    ROW(&stop_trig, B, "stop_trig", 1, 0, 0, 1) \
    ROW(&to_go_seq, param_type::Int32, "to_go_seq", 2, 1, 0, 9999) \
    ROW(&to_go_trig, B, "to_go_trig", 1, 0, 0, 1) \
    DOREMI_SEQ(ROW, 1) DOREMI_SEQ(ROW, 2) DOREMI_SEQ(ROW, 3) DOREMI_SEQ(ROW, 4) DOREMI_SEQ(ROW, 5) \
    DOREMI_SEQ(ROW, 6) DOREMI_SEQ(ROW, 7) DOREMI_SEQ(ROW, 8) DOREMI_SEQ(ROW, 9) DOREMI_SEQ(ROW, 10) \
    DOREMI_SEQ(ROW, 11) DOREMI_SEQ(ROW, 12) DOREMI_SEQ(ROW, 13) DOREMI_SEQ(ROW, 14) DOREMI_SEQ(ROW, 15) \
    DOREMI_SEQ(ROW, 16) DOREMI_SEQ(ROW, 17) DOREMI_SEQ(ROW, 18) DOREMI_SEQ(ROW, 19) DOREMI_SEQ(ROW, 20)

const c_param_def doremi_params[] = {
    DOREMI_ROWS(SD_DEF)
#undef SD_DEF
};
static_assert(sizeof(doremi_params) / sizeof(doremi_params[0]) == c_doremi::PARAM_NB);

// Speed indexes of the port table: 9600 and 38400 baud.
constexpr INT32 SPEED_9600 = 6;
constexpr INT32 SPEED_38400 = 9;

}  // namespace

// ---------------------------------------------------------------- shared life

c_serial_device::c_serial_device(c_factory_base* factory, INT32 speed, INT32 parity, C_PCHAR failure)
    : c_obj_ui(factory), speed_(speed), parity_(parity), failure_(failure)
{
}

c_serial_device::~c_serial_device()
{
    // close is not virtual and touches only base members, so it can still run here, after the
    // derived part is gone.
    close();
}

bool c_serial_device::start()
{
    if (serial)
        return true;
    serial = new c_serial();
    serial->wait_timeout = 50;
    serial->set_speed(speed_);
    if (serial->open(port_number, parity_) != 0) {
        box_error("%s", failure_);
        // Also clears open_wanted, so a port that will not open shows one error box and not one on
        // each update.
        close();
        return false;
    }
    return true;
}

void c_serial_device::close()
{
    if (serial) {
        serial->close();
        delete serial;
        serial = nullptr;
    }
    open_wanted = false;
}

void c_serial_device::update()
{
    // An inactive device is left as it is: an open port stays open, and clearing open_wanted has
    // no effect until the device is active again.
    if (!_active)
        return;
    if (open_wanted) {
        if (serial == nullptr)
            start();
        // Tested again because a failed start leaves serial null.
        if (serial)
            work();
    } else if (serial) {
        close();
    }
}

// ---------------------------------------------------------------- Analog Way

c_factory_base* c_analog_way::get_factory()
{
    static c_factory<c_analog_way> factory("analog_way", c_obj_ui::get_factory(), "Analog Way", "analog_way",
                                           nullptr);
    return &factory;
}

c_analog_way::c_analog_way(c_factory_base* factory)
    : c_serial_device(factory, SPEED_9600, 0, "Can't start Analog Way")
{
    param_init_with(analog_way_params, PARAM_NB);
}

void c_analog_way::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define SD_VALUE(storage, ...) storage,
        ANALOG_WAY_ROWS(SD_VALUE)
    };
    // values[i] belongs to row i; the group row gets null because it has no storage.
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_analog_way::work()
{
    if (cut_trig) {
        serial->write_low("8Y", 2);
        cut_trig = false;
    }
}

void c_analog_way::set_port_from_pref()
{
    port_number = static_cast<INT32>(analog_way_port_nb);
}

// ---------------------------------------------------------------- Doremi

void doremi_seq_frame(INT32 n, UINT8 out[8])
{
    const UINT8 head[6] = {0x25, 0xA7, 0x40, 0x01, 0x00, 0x00};
    for (INT32 i = 0; i < 6; i++)
        out[i] = head[i];
    // Packs a two-digit n as BCD by adding 6 for each ten: n = 12 gives 12 + 6 = 18 = 0x12.
    const UINT8 b = static_cast<UINT8>((n + 6 * (n / 10)) & 0xFF);
    out[6] = b;
    // 0x0D is the low byte of the head's sum (0x25 + 0xA7 + 0x40 + 0x01 = 0x10D), so this byte is
    // the sum of the seven before it, modulo 256: 0x1F for n = 12.
    out[7] = static_cast<UINT8>((b + 0x0D) & 0xFF);
}

c_factory_base* c_doremi::get_factory()
{
    static c_factory<c_doremi> factory("doremi", c_obj_ui::get_factory(), "Doremi", "doremi", nullptr);
    return &factory;
}

c_doremi::c_doremi(c_factory_base* factory)
    : c_serial_device(factory, SPEED_38400, 1, "Can't start serial for Doremi")
{
    param_init_with(doremi_params, PARAM_NB);
}

void c_doremi::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
        DOREMI_ROWS(SD_VALUE)
#undef SD_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_doremi::work()
{
    // The third byte of both frames is the sum of the first two: 0x20 + 0x01 = 0x21.
    static const UINT8 start_frame[3] = {0x20, 0x01, 0x21};
    static const UINT8 stop_frame[3] = {0x20, 0x00, 0x20};
    UINT8 frame[8];
    if (start_trig) {
        serial->write_low(start_frame, 3);
        start_trig = false;
    }
    if (stop_trig) {
        serial->write_low(stop_frame, 3);
        stop_trig = false;
    }
    if (to_go_trig) {
        doremi_seq_frame(to_go_seq, frame);
        serial->write_low(frame, 8);
        to_go_trig = false;
    }
    for (INT32 n = 1; n <= SEQ_NB; n++) {
        if (!seq_trig[n - 1])
            continue;
        doremi_seq_frame(n, frame);
        serial->write_low(frame, 8);
        seq_trig[n - 1] = false;
    }
}

void c_doremi::set_port_from_pref()
{
    port_number = static_cast<INT32>(doremi_port_nb);
}
