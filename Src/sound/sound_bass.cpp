// The BASS driver: devices listed through the BASS binder, recording
// inputs, file-stream players, and the default output prepared once.
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/dll_bass.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"
#include "sound/sound_player.h"

namespace {

// Headings carry no value, hence not saved; bind_common_rows() gives them a null pointer.
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
// For the device counts, which the enumerations fill in and the user can't edit.
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;

// Row order is a contract with c_sound::bind_common_rows(), which binds by position: row 3 is
// in_device, row 9 out_device. Adding or moving a row means changing that list and PARAM_NB too.
// The upper limit of a symbolic row is the index of its last name: 6 for the seven rates, 5 for
// the six sample sizes.
const c_param_def bass_params[c_sound_bass::PARAM_NB] = {
    {param_type::Bool, "active", 0, 1, 0, 1},
    {param_type::Int32, "channel_nb_asked", 1, 2, 1, 2},
    {GROUP, "Input...", 5, 0, 0, 0},
    {param_type::Int32, "in_device", 1, 0, 0, SOUND_INT_MAX},
    {INT_R, "in_device_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "in_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "in_sample_rate", 1, 0, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "in_bits", 1, 0, 0, 5, nullptr, sound_bits_names},
    {GROUP, "Output...", 5, 0, 0, 0},
    {param_type::Int32, "out_device", 1, 0, 0, SOUND_INT_MAX},
    {INT_R, "out_device_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "out_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "out_sample_rate", 1, 0, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "out_bits", 1, 0, 0, 5, nullptr, sound_bits_names},
};

// One device of a list: its state, then its name, driver and flags.
void print_bass_device(C_PCHAR label, INT32 number, const BASS_DEVICEINFO& info)
{
    // The flags are separate bits, so 3 prints as enabled and default, while 4 alone prints as
    // disabled yet already initialized. Text is cut at 64 characters.
    sound_print_info("%s %d : %.64s", label, number, (info.flags & 1) ? "Enabled" : "Disabled");
    // BASS may leave the name or the driver null; that line is then left out.
    if (info.name)
        sound_print_info("\t\tName : %.64s", info.name);
    if (info.driver)
        sound_print_info("\t\tDriver : %.64s", info.driver);
    if (info.flags & 2)
        sound_print_info("\t\tis Default Device");
    if (info.flags & 4)
        sound_print_info("\t\tis already Bass initialized");
}

}  // namespace

c_factory_base* c_sound_bass::get_factory()
{
    // Registered under the abstract sound factory, which the call in the argument list creates if
    // it isn't there yet.
    static c_factory<c_sound_bass> factory("sound_bass", c_sound::get_factory(), "sound Input Bass", "sound_bass",
                                           nullptr);
    return &factory;
}

c_sound_bass::c_sound_bass() : c_sound(get_factory())
{
    // The table lives as long as the program, and its declared size is PARAM_NB, so the count
    // passed here can't drift from it.
    param_init_with(bass_params, PARAM_NB);
}

c_sound_bass::~c_sound_bass() = default;

void c_sound_bass::param_bind()
{
    bind_common_rows();
}

c_sound_input* c_sound_bass::create_input_new()
{
    return new c_sound_input_bass();
}

c_sound_player* c_sound_bass::create_player_new()
{
    // Takes this driver, unlike the input above, which is made without it.
    return new c_sound_player_bass(this);
}

INT32 c_sound_bass::enumerate_device_out()
{
    sound_print_info("Bass --- Enumerate :");
    INT32 count = 0;
    // The binder's entries are function pointers, null when the library didn't supply them, so
    // this is tested before the first call.
    if (dll_bass.BASS_GetDeviceInfo) {
        BASS_DEVICEINFO info;
        // There is no count to ask for: the call returns false at the first number past the last
        // device, and that ends the loop.
        for (UINT32 i = 0; dll_bass.BASS_GetDeviceInfo(i, &info); i++) {
            print_bass_device("Out Device", static_cast<INT32>(i), info);
            count++;
            // Cleared so that nothing of this device's name, driver or flags carries over into the
            // next one.
            info = BASS_DEVICEINFO();
        }
    }
    sound_print_info("Out Device(s) detected: %d", count);
    // Device 0 is the no-sound device.
    return count - 1;
}

INT32 c_sound_bass::enumerate_device_in()
{
    sound_print_info("Bass --- Enumerate Input :");
    INT32 count = 0;
    if (dll_bass.BASS_RecordGetDeviceInfo) {
        BASS_DEVICEINFO info;
        for (UINT32 i = 0; dll_bass.BASS_RecordGetDeviceInfo(i, &info); i++) {
            // Counted before printing, so record devices are shown from 1 (BASS device 0 prints as
            // 1), while the output list above shows BASS's own numbers from 0.
            count++;
            print_bass_device("Record Device", count, info);
            info = BASS_DEVICEINFO();
        }
    }
    sound_print_info("Record Device(s) detected: %d", count);
    return count;
}

void c_sound_bass::init_output(INT32)
{
    // The index is ignored: only the default device is used, and slot 0 alone records that it is
    // ready. A failed attempt leaves the slot false, so the next call tries again.
    if (output_ready[0])
        return;
    // This one test covers all the BASS calls below, which go through the binder's pointers
    // without checks of their own.
    if (!dll_bass.linked) {
        sound_print_error("can't initialize device for output");
        return;
    }
    sound_print_info("enabling sound output on default device");
    // Device -1 asks BASS for the default output, here at 44100 Hz.
    if (!dll_bass.BASS_Init(-1, 44100, 0x100, nullptr, nullptr)) {
        sound_print_error("can't initialize device for output");
        return;
    }
    sound_print_info("playback");
    BASS_INFO info;
    // Read now because the next step needs minbuf, which BASS knows only once the device is
    // initialized.
    dll_bass.BASS_GetInfo(&info);
    sound_print_info("speakers : %d", static_cast<INT32>(info.speakers));
    // Option 0 is the playback buffer length in milliseconds, set 500 above the device's minimum:
    // a minbuf of 30 gives 530. Option 1 is the update period, 50 ms. Both are read back for the
    // report below.
    dll_bass.BASS_SetConfig(0, info.minbuf + 500);
    dll_bass.BASS_SetConfig(1, 50);
    BASS_DEVICEINFO device;
    // BASS_GetDevice() gives the real number of the device that -1 resolved to.
    dll_bass.BASS_GetDeviceInfo(dll_bass.BASS_GetDevice(), &device);
    dll_bass.BASS_GetInfo(&info);
    sound_print_info("Device %d :", static_cast<INT32>(dll_bass.BASS_GetDevice()));
    // An address within the first 64 KiB, null included, can't be a readable string, so it is
    // printed as a number instead of being followed.
    if (reinterpret_cast<UINT64>(device.name) > 0xFFFF)
        sound_print_info("\t\t%s", device.name);
    else
        sound_print_info("\t\tHuh device name Troubles, address is %d",
                         static_cast<INT32>(reinterpret_cast<UINT64>(device.name)));
    sound_print_info("\t\tlatency : %dms", static_cast<INT32>(info.latency));
    sound_print_info("\t\tminbuf  : %dms", static_cast<INT32>(info.minbuf));
    sound_print_info("\t\tbuffer  : %dms", static_cast<INT32>(dll_bass.BASS_GetConfig(0)));
    sound_print_info("\t\tupdate period : %dms", static_cast<INT32>(dll_bass.BASS_GetConfig(1)));
    sound_print_info("\t\tds version : %d (effects %s)", static_cast<INT32>(info.dsver),
                     info.dsver < 8 ? "disabled" : "enabled");
    // Set last, so that each early return above leaves the output marked as not ready.
    output_ready[0] = true;
}
