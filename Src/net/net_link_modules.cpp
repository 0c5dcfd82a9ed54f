// The link modules' factories and parameter tables: each row names the field
// it is bound to, then its description. View thread only.
#include "net/net_link_modules.h"

#include <mutex>

#include "bdd/bdd_factory.h"
#include "bdd/sound/bdd_sound.h"
#include "net/midi_notes.h"
#include "net/midi_store.h"
#include "net/serial.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Four modules' parameter tables and factories are built here, each from a single row list that is
// expanded twice. The first expansion makes a constant table of descriptions, which the
// constructor hands to param_init_with; the second, inside param_bind, makes a matching array of
// field addresses that bind_rows copies into the parameters by position. The two must therefore
// agree in order and length. net_link_modules_plug creates the factories at start-up and connects
// the sound module to the MIDI getters. The mail list is the one piece of state here behind a
// mutex.
constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// Row limits are floats, and 2^31 - 1 has no exact float: it would round up to 2147483648, which
// no longer fits an INT32. The value used is 2^31 - 128. I32_MIN needs no such step, as -2^31 is
// exact.
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 STR = param_type::String;
constexpr INT32 REF = param_type::Reference;
// A flag, not a type: rows combine it with a type by OR, as in BOOL | LOCK for open_state.
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
// Group titles keep their state through resets and are not saved.
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// The parameter holds an index into this list, not a rate: 8 is "19200" and 12 is "115200". The 15
// names match the row's range 0 to 14, so inserting a name shifts the meaning of later indexes and
// needs a new maximum.
const char* const baud_names[] = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
// Used by the two sleep rows, whose range starts at -1, the value that stands for no sleep.
const char* const no_names[] = {"No"};
const char* const model_names[] = {"CURRENT", "Owner", "Point", "Line", "Plane", "X", "Y", "Z"};
// Three names for the range 0 to 2 of use_multiple; 1 selects "none".
const char* const multiple_names[] = {"CURRENT", "none", "Owner"};

// Binds each row's field in order.
void bind_rows(c_params& params, void* const* values, INT32 n)
{
    // Without a table, or with one shorter than n, nothing is bound at all, which keeps get_param
    // within the table. A longer table is accepted and its extra rows are left alone.
    if (params.data == nullptr || params.nb < n)
        return;
    // Position is the only link between a row and its field. Group titles carry nullptr in the
    // list, so they still take a slot and keep the later rows aligned.
    for (INT32 i = 0; i < n; i++)
        params.get_param(i)->value = values[i];
}

}  // namespace

// ---------------------------------------------------------------- Art-Net

#define ARTNET_ROWS(ROW) \
    ROW(&_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&net_link, I32, "net_link", 2, 1, 0, 16) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1) \
    ROW(&open_asked, BOOL, "open_asked", 1, 0, 0, 1) \
    ROW(&open_state, BOOL | LOCK, "open_state", 0, 0, 0, 1) \
    ROW(&verbose, BOOL, "verbose", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Test...", 9, 0, 0, 0) \
    ROW(&test, BOOL, "test", 1, 0, 0, 1) \
    ROW(&test_universe_begin, I32, "test_universe_begin", 2, 1, 1, 32767) \
    ROW(&test_universe_end, I32, "test_universe_end", 4, 2, 1, 32767) \
    ROW(&test_led_nb, I32, "test_led_nb", 2, 80, 1, 512) \
    ROW(&amplitude, FP32, "amplitude", 0, 1, -F_MAX, F_MAX) \
    ROW(&offset, FP32, "offset", 1, 0, -F_MAX, F_MAX) \
    ROW(&freq_space, FP32, "freq_space", 80, 2, -F_MAX, F_MAX) \
    ROW(&freq_time, FP32, "freq_time", 2, 1, -F_MAX, F_MAX) \
    ROW(&phase_shift, FP32, "phase_shift", 1, 0, -F_MAX, F_MAX)

// Drops the field and keeps the rest, so ROW(&net_link, I32, "net_link", 2, 1, 0, 16) becomes
// {I32, "net_link", 2, 1, 0, 16}. Dropping it is what lets the table stand at namespace scope,
// where &net_link would not compile. The variable arguments also let through the optional name
// lists.
#define ROW_DEF(storage, ...) {__VA_ARGS__},
// Keeps only the field's address; it has to be expanded in a member function, where &net_link
// means this object's field.
#define ROW_VALUE(storage, ...) storage,

namespace {
const c_param_def artnet_params[] = {ARTNET_ROWS(ROW_DEF)};
// PARAM_NB is also the count given to param_init_with and bind_rows, so a row added without
// raising it stops the build. Here 6 plain rows, 1 group title and its 9 rows make 16.
static_assert(std::size(artnet_params) == c_bdd_artnet::PARAM_NB);
}  // namespace

c_factory_base* c_bdd_artnet::get_factory()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. The parent's factory is fetched as an argument and so exists before this one.
    static c_factory<c_bdd_artnet> factory("bdd_artnet", c_bdd::get_factory(), "ArtNet link", "bdd_artnet",
                                           "sub_menu=\"Com\";");
    return &factory;
}

c_bdd_artnet::c_bdd_artnet(c_factory_base* factory) : c_bdd(factory)
{
    // Runs after the in-class initialisers, so they can't overwrite what the table sets up.
    param_init_with(artnet_params, PARAM_NB);
}

c_bdd_artnet::~c_bdd_artnet()
{
    open_state = false;
}

void c_bdd_artnet::param_bind()
{
    // The addresses become void*, so the compiler can't check that a row's type suits its field:
    // an FP32 row on an INT32 field would still build. The array may be temporary because the
    // pointers are copied, but they point into this object, which must keep its address while
    // bound.
    void* const values[] = {ARTNET_ROWS(ROW_VALUE)};
    bind_rows(_params, values, PARAM_NB);
}

// ---------------------------------------------------------------- serial

#define SERIAL_ROWS(ROW) \
    ROW(&_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1) \
    ROW(nullptr, GROUP_CLOSED, "How...", 2, 0, 0, 0) \
    ROW(&network, BOOL, "network", 1, 0, 0, 1) \
    ROW(&net_link, I32, "net_link", 2, 1, 0, 16) \
    ROW(nullptr, GROUP_CLOSED, "Serial...", 6, 0, 0, 0) \
    ROW(&com_port_baudrate, param_type::Symbolic, "com_port_baudrate", 8, 12, 0, 14, nullptr, baud_names) \
    ROW(&com_port_nb, I32, "com_port_nb", 2, 1, 1, 32) \
    ROW(&wait_answer, BOOL, "wait_answer", 1, 0, 0, 1) \
    ROW(&wait_loop_nb_max, I32, "wait_loop_nb_max", 1000, 100, 1, 1000000) \
    ROW(&sleep_second_micro, param_type::Symbolic_negative, "sleep_second_micro", -1, 100, -1, 1000000, nullptr, \
        no_names) \
    ROW(&sleep_ex_second_milli, param_type::Symbolic_negative, "sleep_ex_second_milli", 1, -1, -1, 1000, nullptr, \
        no_names) \
    ROW(&open_asked, BOOL, "open_asked", 1, 0, 0, 1) \
    ROW(&open_state, BOOL | LOCK, "open_state", 0, 0, 0, 1) \
    ROW(&verbose, BOOL, "verbose", 1, 0, 0, 1) \
    ROW(&remove_newline_last, BOOL, "remove_newline_last", 0, 1, 0, 1) \
    ROW(&send_newline_at_the_end, BOOL, "send_newline_at_the_end", 0, 1, 0, 1) \
    ROW(&send_newline_as_0x0d, BOOL, "send_newline_as_0x0d", 0, 1, 0, 1) \
    ROW(&send_trig, BOOL, "send_trig", 1, 0, 0, 1) \
    ROW(&send_string, STR, "send_string", 0, 0, 0, 0) \
    ROW(nullptr, GROUP_CLOSED, "Received...", 5, 0, 0, 0) \
    ROW(&received_last, STR | LOCK, "received_last", 0, 0, 0, 0) \
    ROW(&received_last_non_empty, STR | LOCK, "received_last_non_empty", 0, 0, 0, 0) \
    ROW(&received_number_last, I32 | LOCK, "received_number_last", 0, 0, I32_MIN, I32_MAX) \
    ROW(&received_last_time, param_type::Double | LOCK, "received_last_time", 0, 0, -F_MAX, F_MAX) \
    ROW(&received, STR | LOCK, "received", 0, 0, 0, 0) \
    ROW(nullptr, GROUP_CLOSED, "Line Received...", 11, 0, 0, 0) \
    ROW(&line_received_split, BOOL, "line_received_split", 1, 0, 0, 1) \
    ROW(&line_received_total, I32, "line_received_total", 1, 0, 0, I32_MAX) \
    ROW(&line_received_nb, I32 | LOCK, "line_received_nb", 0, 0, I32_MIN, I32_MAX) \
    ROW(&line_received[0], STR | LOCK, "line_received_1", 0, 0, 0, 0) \
    ROW(&line_received[1], STR | LOCK, "line_received_2", 0, 0, 0, 0) \
    ROW(&line_received[2], STR | LOCK, "line_received_3", 0, 0, 0, 0) \
    ROW(&line_received[3], STR | LOCK, "line_received_4", 0, 0, 0, 0) \
    ROW(&line_received[4], STR | LOCK, "line_received_5", 0, 0, 0, 0) \
    ROW(&line_received[5], STR | LOCK, "line_received_6", 0, 0, 0, 0) \
    ROW(&line_received[6], STR | LOCK, "line_received_7", 0, 0, 0, 0) \
    ROW(&line_received[7], STR | LOCK, "line_received_8", 0, 0, 0, 0)

namespace {
const c_param_def serial_params[] = {SERIAL_ROWS(ROW_DEF)};
// 10 plain rows, 4 group titles and the 2 + 6 + 5 + 11 rows under them make 38. A group's count
// must follow when rows are added to it or removed.
static_assert(std::size(serial_params) == c_bdd_serial::PARAM_NB);
}  // namespace

c_factory_base* c_bdd_serial::get_factory()
{
    static c_factory<c_bdd_serial> factory("bdd_serial", c_bdd::get_factory(), "Serial link", "bdd_serial",
                                           "sub_menu=\"Com\";");
    return &factory;
}

c_bdd_serial::c_bdd_serial(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(serial_params, PARAM_NB);
}

c_bdd_serial::~c_bdd_serial()
{
    // port may be null when no port was made. The delete belongs in this file because the header
    // only declares c_serial, and deleting an incomplete type would skip its destructor.
    if (port) {
        port->close();
        delete port;
        port = nullptr;
    }
}

void c_bdd_serial::param_bind()
{
    // The eight line rows name line_received[0] to [7] one by one, so changing LINE_NB also means
    // changing rows, the group's count and PARAM_NB.
    void* const values[] = {SERIAL_ROWS(ROW_VALUE)};
    bind_rows(_params, values, PARAM_NB);
}

// ---------------------------------------------------------------- mail

// The password row is read from parameter files but never written back, and
// is shown, printed and read back masked.
#define SMTP_ROWS(ROW) \
    ROW(&_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&send_trig, BOOL, "send_trig", 1, 0, 0, 1) \
    ROW(&verbose, BOOL, "verbose", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Server...", 7, 0, 0, 0) \
    ROW(&host, REF, "host", 0, 0, 0, 0) \
    ROW(&port, I32, "port", 25, 465, 0, I32_MAX) \
    ROW(&username, REF, "username", 0, 0, 0, 0) \
    ROW(&password, REF | PARAM_TYPE_NOT_SAVED | PARAM_TYPE_SECRET, "password", 0, 0, 0, 0) \
    ROW(&timeout, I32, "timeout", 200, 30, 0, I32_MAX) \
    ROW(&explicit_tls, BOOL, "explicit_tls", 1, 0, 0, 1) \
    ROW(&timeout_fix, BOOL, "timeout_fix", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Message...", 6, 0, 0, 0) \
    ROW(&from, STR, "from", 0, 0, 0, 0) \
    ROW(&to, STR, "to", 0, 0, 0, 0) \
    ROW(&subject, STR, "subject", 0, 0, 0, 0) \
    ROW(&body, STR, "body", 0, 0, 0, 0) \
    ROW(&attachment_use, BOOL, "attachment_use", 1, 0, 0, 1) \
    ROW(&attachment_filename, STR, "attachment_filename", 0, 0, 0, 0)

namespace {
const c_param_def smtp_params[] = {SMTP_ROWS(ROW_DEF)};
// 3 plain rows, 2 group titles and their 7 + 6 rows make 18.
static_assert(std::size(smtp_params) == c_bdd_smtp::PARAM_NB);
}  // namespace

c_factory_base* c_bdd_smtp::get_factory()
{
    static c_factory<c_bdd_smtp> factory("bdd_smtp", c_bdd::get_factory(), "Smtp", "smtp", "sub_menu=\"Net\";");
    return &factory;
}

c_bdd_smtp::c_bdd_smtp(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(smtp_params, PARAM_NB);
}

void c_bdd_smtp::mail_push(const mail_record& mail)
{
    // Held until return, so the append, which may move the whole vector, can't overlap a count.
    // New mails go to the end, keeping the order of arrival.
    const std::lock_guard<qvk::c_mutex> hold(mail_mutex);
    mails.push_back(mail);
}

INT32 c_bdd_smtp::mail_count()
{
    const std::lock_guard<qvk::c_mutex> hold(mail_mutex);
    // The number is a snapshot: once the lock is released, another push may change it.
    return static_cast<INT32>(mails.size());
}

void c_bdd_smtp::param_bind()
{
    void* const values[] = {SMTP_ROWS(ROW_VALUE)};
    bind_rows(_params, values, PARAM_NB);
}

// ---------------------------------------------------------------- floor

#define UNIVIEW_ROWS(ROW) \
    ROW(&_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&use_model, BOOL | PARAM_TYPE_NOT_SAVED, "\"use_model\"", 1, 0, 0, 1, nullptr, model_names) \
    ROW(&use_multiple, param_type::Symbolic | PARAM_TYPE_NOT_SAVED, "\"use_multiple\"", 0, 1, 0, 2, nullptr, \
        multiple_names) \
    ROW(&origin_x, FP32, "origin_x", 1, 0, -F_MAX, F_MAX) \
    ROW(&origin_y, FP32, "origin_y", 1, 0, -F_MAX, F_MAX) \
    ROW(&origin_z, FP32, "origin_z", 1, 0, -F_MAX, F_MAX) \
    ROW(&blk_received, I32, "blk_received", 0, 0, 0, I32_MAX)

namespace {
// The quote marks in "use_model" and "use_multiple" are part of those two row names.
const c_param_def uniview_params[] = {UNIVIEW_ROWS(ROW_DEF)};
static_assert(std::size(uniview_params) == c_bdd_uniview::PARAM_NB);
}  // namespace

c_factory_base* c_bdd_uniview::get_factory()
{
    // The parent factory is that of c_bdd_multiple, matching the base class, unlike the other
    // three modules, which use c_bdd's.
    static c_factory<c_bdd_uniview> factory("bdd_uniview", c_bdd_multiple::get_factory(),
                                            "bdd for uniview interactive floor", "bdd_uniview",
                                            "sub_menu=\"Hardware\";");
    return &factory;
}

c_bdd_uniview::c_bdd_uniview(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(uniview_params, PARAM_NB);
}

void c_bdd_uniview::param_bind()
{
    void* const values[] = {UNIVIEW_ROWS(ROW_VALUE)};
    bind_rows(_params, values, PARAM_NB);
}

// The factories are fetched only for the effect of creating them, so the results are dropped.
// Calling this again creates nothing new and stores the same two function pointers.
void net_link_modules_plug()
{
    c_bdd_artnet::get_factory();
    c_bdd_serial::get_factory();
    c_bdd_smtp::get_factory();
    c_bdd_uniview::get_factory();
    // The sound visualisation module reads the MIDI stores.
    bdd_sound_source.midi_control = &midi_get_control;
    bdd_sound_source.midi_velocity = &midi_get_velocity;
}
