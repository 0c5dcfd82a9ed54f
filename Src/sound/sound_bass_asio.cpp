// The BASS ASIO driver: capture inputs on an ASIO device, its device list,
// its control panel and the channel report of the inputs.
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/bass_asio.h"
#include "sound/dll_bass.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"

namespace {

constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
// For the rate, which is shown to the user but not edited.
constexpr INT32 FP_R = param_type::Fp32 | PARAM_TYPE_LOCKED;

// Bound by position in param_bind() below. The layout differs from the 14 common rows: rate and
// latencies come first, the headings sit at rows 5 and 11, and each device count stands before its
// device number. Up to 64 channels may be asked for here, against 2 with BASS.
const c_param_def asio_params[c_sound_bass_asio::PARAM_NB] = {
    {param_type::Bool, "Active", 0, 1, 0, 1},
    {param_type::Int32, "channel_nb_asked", 1, 18, 1, 64},
    {FP_R, "rate", 0, 0, 0, 3.4028234663852886e38f},
    {INT_R, "latency_in", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {INT_R, "latency_out", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {GROUP, "Input...", 5, 0, 0, 0},
    {INT_R, "in_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "in_device", 1, 0, 0, SOUND_INT_MAX},
    {param_type::Int32, "in_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "in_sample_rate", 1, 0, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "in_bits", 1, 0, 0, 5, nullptr, sound_bits_names},
    {GROUP, "Output...", 5, 0, 0, 0},
    {INT_R, "out_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "out_device", 1, 0, 0, SOUND_INT_MAX},
    {param_type::Int32, "out_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "out_sample_rate", 1, 0, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "out_bits", 1, 0, 0, 5, nullptr, sound_bits_names},
};

C_PCHAR asio_format_name(UINT32 format)
{
    // These are the ASIO sample type numbers as BASS ASIO reports them. A number not listed is
    // still reported, as Unknown, so an unusual device doesn't stop the channel report.
    switch (format) {
    case 16:
        return "16 bit integer";
    case 17:
        return "24 bit integer";
    case 18:
        return "32 bit integer";
    case 19:
        return "32 bit floating point";
    case 32:
        return "DSD (LSB 1st)";
    case 33:
        return "DSD (MSB 1st)";
    default:
        return "Unknown";
    }
}

}  // namespace

// The report of one channel: its name, group, format and rate.
void bass_asio_channel_report(bool is_input, UINT32 channel)
{
    BASS_ASIO_CHANNELINFO info;
    BASS_ASIO_ChannelGetInfo(is_input, channel, &info);
    sound_print_info("%s Channel %d :", is_input ? "Input" : "Output", static_cast<INT32>(channel));
    sound_print_info("        Name : %s", info.name);
    sound_print_info("        Group : %d", static_cast<INT32>(info.group));
    sound_print_info("        Format : %s", asio_format_name(info.format));
    // Three outcomes: -1 is an error, 0 means the channel has no rate of its own and follows the
    // device, and anything above is the channel's rate in Hz.
    double r = BASS_ASIO_ChannelGetRate(is_input, channel);
    if (r == -1) {
        sound_print_error("ChannelGetRate on %s %d Error %s", is_input ? "In" : "Out", static_cast<INT32>(channel),
                          bass_error_text(BASS_ASIO_ErrorGetCode()));
        return;
    }
    if (r == 0) {
        // With the channel at 0 and the device at 48000, the report shows 48000. This call also
        // signals failure with -1, so it needs its own test.
        r = BASS_ASIO_GetRate();
        if (r == -1) {
            sound_print_error("GetRate Error %s", bass_error_text(BASS_ASIO_ErrorGetCode()));
            return;
        }
    }
    // Negative values other than the -1 handled above print nothing.
    if (r >= 0)
        sound_print_info("    - Rate : %g", r);
}

c_factory_base* c_sound_bass_asio::get_factory()
{
    static c_factory<c_sound_bass_asio> factory("sound_bass_asio", c_sound::get_factory(), "sound Input Bass ASIO",
                                                "sound_bass_asio", nullptr);
    return &factory;
}

c_sound_bass_asio::c_sound_bass_asio() : c_sound(get_factory())
{
    param_init_with(asio_params, PARAM_NB);
    // The version is packed one byte per part, highest first: 0x01030200 prints as 1.3.2.0. Only
    // the upper two bytes are compared, so any 1.3 release is accepted. A mismatch is only
    // reported; the driver is still constructed.
    const UINT32 v = BASS_ASIO_GetVersion();
    if ((v >> 16) == 0x0103)
        sound_print_info("version %d.%d.%d.%d loaded", static_cast<INT32>(v >> 24),
                         static_cast<INT32>((v >> 16) & 0xFF), static_cast<INT32>((v >> 8) & 0xFF),
                         static_cast<INT32>(v & 0xFF));
    else
        sound_print_error("version %d was not loaded", 0x0103);
}

c_sound_bass_asio::~c_sound_bass_asio()
{
    // Inputs are disabled and deleted while the ASIO device still exists; only then is it stopped
    // and freed. The base destructor calls release() once more and finds both lists empty.
    c_sound::release();
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
}

void c_sound_bass_asio::param_bind()
{
    // All 17 rows or none: the loop below doesn't check the row count again.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Must match asio_params row by row, with null at rows 5 and 11 for the headings. The rows
    // named in_nb and out_nb show in_device_nb and out_device_nb.
    void* const values[PARAM_NB] = {&_active,        &channel_nb_asked, &rate,           &latency_in, &latency_out,
                                    nullptr,         &in_device_nb,     &in_device,      &in_channel_nb,
                                    &in_sample_rate, &in_bits,          nullptr,         &out_device_nb,
                                    &out_device,     &out_channel_nb,   &out_sample_rate, &out_bits};
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

c_sound_input* c_sound_bass_asio::create_input_new()
{
    // The input is given this driver because its start measures the rate and input latency that
    // the driver's locked rows show.
    return new c_sound_input_bass_asio(this);
}

INT32 c_sound_bass_asio::enumerate_device_out()
{
    sound_print_info("enumeration");
    INT32 count = 0;
    BASS_ASIO_DEVICEINFO info;
    // Ends at the first number BASS ASIO has no device for. The list has no silent entry at 0 as
    // the BASS outputs do, so the count is returned whole.
    for (UINT32 i = 0; BASS_ASIO_GetDeviceInfo(i, &info); i++) {
        sound_print_info("device %d", static_cast<INT32>(i));
        // A null name or driver prints as an empty line, since %s must not be given null.
        sound_print_info("\t %s", info.name ? info.name : "");
        sound_print_info("\t %s", info.driver ? info.driver : "");
        count++;
    }
    sound_print_info("Device(s) detected: %d", count);
    return count;
}

bool c_sound_bass_asio::open_control_panel()
{
    if (BASS_ASIO_ControlPanel())
        return true;
    // Read before anything else, because BASS ASIO keeps only the error of its latest call and
    // another call would replace it.
    const INT32 code = BASS_ASIO_ErrorGetCode();
    sound_print_error("%s() error %s : %s.", "BASS_ASIO_ControlPanel", bass_error_name(code), bass_error_text(code));
    return false;
}

void c_sound_bass_asio::release()
{
    // Inputs go first, as in the destructor, since they capture from the device freed below. After
    // BASS_ASIO_Free() the device must be initialized again before it can capture.
    c_sound::release();
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
}
