// c_ftdi with its factory and 27-row parameter table, the device listing,
// opening and the per-frame pin exchange; the "ftd2xx" binding over the
// platform's D2XX adapter. View thread only.
#include "device/ftdi.h"

#include <cstdarg>
#include <cstdint>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/d2xx.h"

namespace {

// Exchanges eight digital pins with an FTDI chip through library functions looked up by name at
// run time. One shared c_dll_ftdi object resolves them, and its linked flag has to be true before
// call is used. A device's update opens or closes the chip to follow the active switch, then sets
// the pin directions, reads the inputs and writes the outputs. FTDI_ROWS supplies both the
// parameter table and the addresses bound to it.
constexpr INT32 B = param_type::Bool;
constexpr INT32 L = PARAM_TYPE_LOCKED;
const char* const empty_text[] = {"", ""};
// Indexed by the pin value: 0 drives the pin and 1 reads it. update tests for these numbers
// directly.
const char* const pin_names[] = {"Out", "In"};
// The order has to match entry_index below, because call picks a function by its position in this
// list.
const C_PCHAR entry_names[c_dll_ftdi::ENTRY_NB] = {"FT_SetBitMode",  "FT_GetBitMode",  "FT_Write",
                                                   "FT_ListDevices", "FT_OpenEx",      "FT_ResetDevice",
                                                   "FT_SetBaudRate", "FT_Close"};
enum entry_index { SET_BIT_MODE, GET_BIT_MODE, WRITE, LIST_DEVICES, OPEN_EX, RESET_DEVICE, SET_BAUD_RATE, CLOSE };
constexpr C_PCHAR LIBRARY = "ftd2xx";

#define FTDI_PIN(ROW, n) ROW(&pin[n - 1], param_type::Symbolic, "pin_0" #n, 0, 1, 0, 1, nullptr, pin_names)
#define FTDI_OUT(ROW, n) ROW(&out[n - 1], B, "out_0" #n, 1, 0, 0, 1)
#define FTDI_IN(ROW, n) ROW(&in[n - 1], B | L, "in_0" #n, 0, 0, 0, 1)
#define FTDI_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&serial_id_to_open, param_type::String, "serial_id_to_open", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&opened, B | L, "open", 0, 0, 0, 1) \
    FTDI_PIN(ROW, 1) FTDI_PIN(ROW, 2) FTDI_PIN(ROW, 3) FTDI_PIN(ROW, 4) \
    FTDI_PIN(ROW, 5) FTDI_PIN(ROW, 6) FTDI_PIN(ROW, 7) FTDI_PIN(ROW, 8) \
    FTDI_OUT(ROW, 1) FTDI_OUT(ROW, 2) FTDI_OUT(ROW, 3) FTDI_OUT(ROW, 4) \
    FTDI_OUT(ROW, 5) FTDI_OUT(ROW, 6) FTDI_OUT(ROW, 7) FTDI_OUT(ROW, 8) \
    FTDI_IN(ROW, 1) FTDI_IN(ROW, 2) FTDI_IN(ROW, 3) FTDI_IN(ROW, 4) \
    FTDI_IN(ROW, 5) FTDI_IN(ROW, 6) FTDI_IN(ROW, 7) FTDI_IN(ROW, 8)

const c_param_def ftdi_params[] = {
#define FTDI_DEF(storage, ...) {__VA_ARGS__},
    FTDI_ROWS(FTDI_DEF)
#undef FTDI_DEF
};
static_assert(sizeof(ftdi_params) / sizeof(ftdi_params[0]) == c_ftdi::PARAM_NB, "the FTDI device has 27 rows");

// The cast is unchecked, so T has to be the function type belonging to entry i. Callers test
// linked first, which load sets only when all eight names were found.
template <class T>
T call(INT32 i)
{
    return reinterpret_cast<T>(ftdi_library().entry(i));
}

void ftdi_print(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void ftdi_print(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# FTDI ", format, args);
    va_end(args);
}

}  // namespace

// ---------------------------------------------------------------- binding

c_dll_ftdi& ftdi_library()
{
    // Built on first use and shared by all device objects.
    static c_dll_ftdi library;
    return library;
}

// With load set, looks up every name and goes on after a miss, so the log names each one that is
// absent; true needs all eight. Without it, the pointers are cleared and the result is true.
bool c_dll_ftdi::resolve(bool load)
{
    INT32 found = 0;
    for (INT32 i = 0; i < ENTRY_NB; i++) {
        procs[i] = load ? d2xx::binding.symbol(entry_names[i]) : nullptr;
        if (!load)
            continue;
        if (procs[i])
            found++;
        else
            print_error("Could not find method %s", entry_names[i]);
    }
    if (!load) {
        print_good_news("DLL %.64s Removed %d link(s) of %d", LIBRARY, ENTRY_NB, ENTRY_NB);
        return true;
    }
    print_good_news("DLL %.64s Found %d link(s) of %d", LIBRARY, found, ENTRY_NB);
    return found == ENTRY_NB;
}

// The first successful call opens and resolves the library; later ones only raise ref_count, so
// each needs its own unload().
bool c_dll_ftdi::load()
{
    if (linked) {
        print_debug("Library %s() already loaded", LIBRARY);
        ref_count++;
        return true;
    }
    print_good_news("Trying to load library %s", LIBRARY);
    if (!d2xx::binding.open()) {
        // As for the other optional libraries: one not installed here is
        // bad news, one there that can't be opened an error.
        if (d2xx::last_absent())
            print_bad_news("LoadLibrary error : %s", d2xx::last_error());
        else
            print_error("LoadLibrary error : %s", d2xx::last_error());
        return false;
    }
    // Counted before resolving, because the unload() that follows an incomplete result takes the
    // count down again.
    ref_count++;
    print_good_news("Library %s loaded", LIBRARY);
    linked = resolve(true);
    if (linked)
        return true;
    unload();
    return false;
}

bool c_dll_ftdi::unload()
{
    // before holds the count prior to the decrement, so 1 means the last user is leaving. After
    // two loads, the first unload() sees 2 and returns with the library still linked.
    const INT32 before = ref_count--;
    if (!dll_free_on_unload || before != 1)
        return true;
    // The pointers are cleared before the library is closed, so none is left pointing into it.
    resolve(false);
    if (linked) {
        d2xx::binding.close();
        print_good_news("Library %s unloaded", LIBRARY);
    }
    linked = false;
    return true;
}

void ftdi_library_load()
{
    // Remembers whether this load worked, so that ftdi_library_release undoes it once and does
    // nothing after a failure.
    ftdi_library().loaded_flag = ftdi_library().load();
}

void ftdi_library_release()
{
    c_dll_ftdi& library = ftdi_library();
    if (!library.loaded_flag)
        return;
    library.unload();
    library.loaded_flag = false;
}

// ---------------------------------------------------------------- device

c_factory_base* c_ftdi::get_factory()
{
    static c_factory<c_ftdi> factory("ftdi", c_obj_ui::get_factory(), "Ftdi By Corvin", "ftdi", nullptr);
    return &factory;
}

c_ftdi::c_ftdi(c_factory_base* factory) : c_obj_ui(factory)
{
    // The count is taken to include the object being built: the first one sees 1, lists the
    // connected devices and gets the letter a, the third gets c.
    const INT32 live = _factory ? _factory->nb_obj : 1;
    if (live == 1)
        enumerate();
    char label[] = "Ftdi_a by Corvin";
    // Index 5 is the letter just after the underscore in "Ftdi_a".
    label[5] = static_cast<char>('a' + (live > 0 ? live - 1 : 0));
    set_name_ui(label);
    param_init_with(ftdi_params, PARAM_NB);
    handle = nullptr;
    opened = false;
}

c_ftdi::~c_ftdi()
{
    // Closing goes through the library, so it is skipped when the binding is no longer linked.
    if (opened && ftdi_library().linked)
        call<d2xx::close_fn>(CLOSE)(handle);
    opened = false;
}

void c_ftdi::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define FTDI_VALUE(storage, ...) storage,
        FTDI_ROWS(FTDI_VALUE)
#undef FTDI_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_ftdi::enumerate()
{
    // Without the binding nothing can be listed.
    if (!ftdi_library().linked)
        return;
    UINT32 count = 0;
    // In this mode the first argument receives the number of devices; a result of 0 means success.
    if (call<d2xx::list_devices_fn>(LIST_DEVICES)(&count, nullptr, d2xx::LIST_NUMBER_ONLY) != 0) {
        print_error("%s() can't enumerate", "c_ftdi::enumerate");
        return;
    }
    ftdi_print("%d devices", static_cast<INT32>(count));
    char text[64];
    for (UINT32 i = 0; i < count; i++) {
        // The by-index modes expect the device number itself in the pointer argument, not the
        // address of a variable.
        void* index = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
        text[0] = 0;
        if (call<d2xx::list_devices_fn>(LIST_DEVICES)(index, text, d2xx::LIST_BY_INDEX_SERIAL) == 0)
            ftdi_print("device %d serial is %s", static_cast<INT32>(i), text);
        else
            print_error("%s() can't read serial of %d device", "c_ftdi::enumerate", static_cast<INT32>(i));
        text[0] = 0;
        if (call<d2xx::list_devices_fn>(LIST_DEVICES)(index, text, d2xx::LIST_BY_INDEX_DESCRIPTION) == 0)
            ftdi_print("          description is %s", text);
        else
            print_error("%s() can't read description of %d device", "c_ftdi::enumerate", static_cast<INT32>(i));
    }
}

// opened becomes true only as the last step. After a failure it stays false, so update calls this
// again on the next frame while active is on.
void c_ftdi::open()
{
    opened = false;
    // Refused at each try while the binding is not linked; the print layer
    // counts the repeats.
    if (!ftdi_library().linked) {
        print_error("%s() the %s binding is not linked: the device can't open", "c_ftdi::open", LIBRARY);
        return;
    }
    void* h = nullptr;
    if (call<d2xx::open_ex_fn>(OPEN_EX)(const_cast<char*>(serial_id_to_open.c_str()), d2xx::OPEN_BY_SERIAL_NUMBER,
                                        &h) != 0) {
        print_error("%s() dans le cul la balayette dit Corvin.", "c_ftdi::open");
        return;
    }
    handle = h;
    ftdi_print("%s() ok", "c_ftdi::open");
    if (call<d2xx::reset_device_fn>(RESET_DEVICE)(handle) != 0)
        print_error("ftdi can't reset");
    // Matches the direction mask of 0 set next, which makes all eight pins inputs: nothing is
    // driven until update applies the chosen directions.
    mask_in_use = 0;
    if (call<d2xx::set_bit_mode_fn>(SET_BIT_MODE)(handle, 0, 1) != 0) {
        print_error("ftdi can't set gangbang Mode");
        return;
    }
    if (call<d2xx::set_baud_rate_fn>(SET_BAUD_RATE)(handle, 9600) != 0) {
        print_error("ftdi can't set baudrate");
        return;
    }
    opened = true;
}

void c_ftdi::update()
{
    const bool active = _active;
    // Acts only when the device state and the switch differ: an open device is closed, a closed
    // one is opened.
    if (opened != active) {
        if (opened) {
            if (ftdi_library().linked)
                call<d2xx::close_fn>(CLOSE)(handle);
            opened = false;
        } else {
            open();
        }
    }
    if (!opened)
        return;
    // Bit i set means pin i is an output. With only the first and third pins on Out, the mask is 1
    // + 4 = 5.
    UINT8 mask = 0;
    for (INT32 i = 0; i < 8; i++)
        if (pin[i] == 0)
            mask |= static_cast<UINT8>(1u << i);
    // The direction is sent only when it has changed, which saves a call to the device on most
    // frames.
    if (mask != mask_in_use) {
        if (call<d2xx::set_bit_mode_fn>(SET_BIT_MODE)(handle, mask, 1) != 0) {
            print_error("ftdi can't set gangbang Mode");
            // Going back to 0 makes any mask with an output differ again, so the next frame
            // retries it.
            mask_in_use = 0;
            return;
        }
        mask_in_use = mask;
    }
    // In bit-bang mode this call returns the present pin levels, one bit per pin.
    UINT8 pins = 0;
    if (call<d2xx::get_bit_mode_fn>(GET_BIT_MODE)(handle, &pins) != 0) {
        print_error("ftdi can't read");
    } else {
        // Only pins set to In are updated; the in row of an output pin keeps its last value.
        for (INT32 i = 0; i < 8; i++)
            if (pin[i] == 1)
                in[i] = (pins >> i) & 1;
    }
    // Built like the mask, but a bit also needs its out switch on: with the first and third pins
    // on Out and only the third switched on, the byte is 4. It is written on every frame that gets
    // here, changed or not.
    UINT8 byte = 0;
    for (INT32 i = 0; i < 8; i++)
        if (pin[i] == 0 && out[i])
            byte |= static_cast<UINT8>(1u << i);
    UINT32 written = 0;
    if (call<d2xx::write_fn>(WRITE)(handle, &byte, 1, &written) != 0)
        print_error("ftdi can't write");
}
