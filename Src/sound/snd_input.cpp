// The sound-analysis object: its factory and rows, and the opening, closing
// and once-a-frame draining of its capture input.
#include "sound/snd_input.h"

#include <cstring>

#include "base/buffer_stream.h"
#include "base/mem.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_settings.h"

namespace {

constexpr FLOAT32 INT_MAX_F = 2147483520.0f;
constexpr FLOAT32 BIG = 3.4028234663852886e38f;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
const char* const empty_text[] = {"", ""};

const c_param_def snd_input_params[c_snd_input::PARAM_NB] = {
    {param_type::Bool, "Active", 0, 1, 0, 1},
    {param_type::Int32, "device", 1, 0, 0, INT_MAX_F},
    {STR_R, "name", 0, 0, 0, 0, nullptr, empty_text},
    {STR_R, "type", 0, 0, 0, 0, nullptr, empty_text},
    {param_type::Int32, "channel_nb", 1, 4, 1, 32},
    {param_type::Symbolic, "sample_rate", 0, 2, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "sample_bits", 0, 1, 0, 5, nullptr, sound_bits_names},
    {param_type::Int32, "capture_size_pow2", 1, 10, 1, INT_MAX_F},
    {param_type::Bool, "enable", 0, 1, 0, 1},
    {INT_R, "sample_per_capture", 0, 0, -2147483648.0f, INT_MAX_F},
    {INT_R, "capture_index", 0, 0, -2147483648.0f, INT_MAX_F},
    {param_type::Bool, "amplitude_raw", 1, 0, 0, 1},
    {param_type::Bool, "amplitude_in_log", 1, 0, 0, 1},
    {param_type::Bool, "calibration_auto", 0, 1, 0, 1},
    {param_type::Fp32, "calibration_auto_delay", 0.001f, 10, 0, BIG},
    {param_type::Bool, "calibration_01", 1, 0, 0, 1},
    {param_type::Bool, "calibration_02", 1, 0, 0, 1},
    {param_type::Bool, "calibration_03", 1, 0, 0, 1},
    {param_type::Bool, "calibration_04", 1, 0, 0, 1},
    {param_type::Bool, "calibration_05", 1, 0, 0, 1},
    {param_type::Bool, "calibration_06", 1, 0, 0, 1},
    {param_type::Bool, "calibration_07", 1, 0, 0, 1},
    {param_type::Bool, "calibration_08", 1, 0, 0, 1},
    {param_type::Fp32, "value_inactive", 1, 0, -BIG, BIG},
    {param_type::Bool, "test_do", 1, 0, 0, 1},
    {param_type::Fp32, "test_amplitude", 0, 1, -BIG, BIG},
    {param_type::Fp32, "test_freq", 440, 20, 20, 40000},
};

INT32 rate_of_choice(INT32 choice)
{
    switch (choice) {
    case 0:
        return 11025;
    case 1:
        return 22050;
    case 3:
        return 48000;
    case 4:
        return 96000;
    case 5:
        return 192000;
    default:
        return 44100;
    }
}

INT32 bits_of_choice(INT32 choice)
{
    switch (choice) {
    case 0:
        return 8;
    case 2:
        return 24;
    case 3:
    case 4:
        return 32;
    default:
        return 16;
    }
}

}  // namespace

c_factory_base* c_snd_input::get_factory()
{
    static c_factory<c_snd_input> factory("snd_input", c_obj_ui::get_factory(), "sound Input", "snd_input", nullptr);
    return &factory;
}

c_snd_input::c_snd_input() : c_obj_ui(get_factory())
{
    param_init_with(snd_input_params, PARAM_NB);
}

c_snd_input::~c_snd_input()
{
    close();
    // No driver keeps an object that goes.
    if (snd::c_snd_master* master = snd::c_snd_master::instance)
        master->forget_snd_input(this);
    if (capture_buffer)
        mem::free(capture_buffer, "c_snd_input::~c_snd_input");
    capture_buffer = nullptr;
}

bool c_snd_input::input_valid() const
{
    return input != nullptr && input->is_valid();
}

void c_snd_input::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    const bool valid = input_valid();
    void* const values[PARAM_NB] = {
        &_active,          &device,        valid ? &input->name : nullptr, valid ? &input->type_name : nullptr,
        &channel_nb,       &sample_rate,   &sample_bits,                   &capture_size_pow2,
        &enable,           &sample_per_capture, &capture_index,            &amplitude_raw,
        &amplitude_in_log, &calibration_auto,   &calibration_auto_delay,   &calibration[0],
        &calibration[1],   &calibration[2],     &calibration[3],           &calibration[4],
        &calibration[5],   &calibration[6],     &calibration[7],           &value_inactive,
        &test_do,          &test_amplitude,     &test_freq,
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

bool c_snd_input::open()
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound_input* in = input ? input : (master ? master->get_input() : nullptr);
    if (in == nullptr || !in->is_valid())
        return false;
    input = in;
    driver = master ? master->get_sound() : nullptr;
    channels = channel_nb;
    sample_rate_hz = rate_of_choice(sample_rate);
    bits = bits_of_choice(sample_bits);
    if (!in->enable(0, device, device2, channels, sample_rate_hz, bits, 2048))
        return false;
    capture_bytes = in->enabled_block_bytes;
    if (capture_bytes > 0) {
        if (capture_buffer)
            mem::free(capture_buffer, "c_snd_input::open");
        capture_buffer = static_cast<UINT8*>(mem::realloc(nullptr, static_cast<UINT64>(capture_bytes), "MALLOC"));
        if (capture_buffer)
            std::memset(capture_buffer, 0, static_cast<size_t>(capture_bytes));
    }
    sample_bytes = bits / 8;
    sample_per_capture = in->samples_per_block;
    param_bind();
    opened = capture_buffer != nullptr ? 1 : 0;
    return opened != 0;
}

void c_snd_input::close()
{
    if (input_valid()) {
        c_sound_input* in = input;
        in->disable();
        snd::c_snd_master* master = snd::c_snd_master::instance;
        c_sound* owner = driver ? driver : (master ? master->sound : nullptr);
        if (owner)
            owner->inputs.remove(in);
        if (master && master->input == in)
            master->input = nullptr;
        delete in;
        driver = nullptr;
    }
    input = nullptr;
    opened = 0;
    param_bind();
}

bool c_snd_input::retry_due() const
{
    if (!open_failed)
        return true;
    // A start that failed is not tried every frame with the same devices:
    // only once they were listed again, the driver or the device changed.
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound* d = master ? master->sound : nullptr;
    return d != failed_driver || (d && d->activation_count != failed_activation) || device != failed_device ||
           (master && master->lib_asked != master->lib_used);
}

void c_snd_input::update()
{
    if (!_active)
        return;
    if (enable && (!input_valid() || device != input->device))
        close();
    if ((enable != 0) != (opened != 0)) {
        if (enable) {
            if (retry_due()) {
                snd::c_snd_master* master = snd::c_snd_master::instance;
                c_sound* d = master ? master->sound : nullptr;
                open_failed = !open();
                failed_driver = d;
                failed_activation = d ? d->activation_count : 0;
                failed_device = device;
            }
        } else {
            close();
            open_failed = false;
        }
    }
    if (!opened)
        return;
    blocks_this_update = 0;
    if (driver && input_valid()) {
        input->update();
        for (;;) {
            const INT32 n = input->stream.get(capture_buffer, capture_bytes);
            if (n <= 0)
                break;
            blocks_this_update++;
        }
        capture_index = input->stream.blocks_read;
    }
    if (blocks_this_update != 0 && capture_index != computed_index) {
        computed_index = capture_index;
        if (fft_verbose)
            print_verbose("%d", capture_index);
    }
}
