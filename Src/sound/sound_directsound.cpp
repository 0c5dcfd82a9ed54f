// The DirectSound driver over the platform's sound devices: the output and
// capture device lists, the output devices made on request, the capture
// inputs, the players, and the table of result lines.
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/audio_device.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"
#include "sound/sound_player.h"

namespace {

// Lists the platform's output and capture devices, opens outputs by number and turns result codes
// into text. Both enumerations feed one callback, which appends to the output or the capture list
// according to a flag set just before the call. The lists are then read with numbers from 1, and
// any other number gives a null id. init_output() opens an output on request and marks it ready
// only once its level is granted; release_outputs() clears both the output and the mark, so that
// it can be opened again.
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;

// The array is sized by PARAM_NB: a row too many does not compile, while a missing one leaves a
// zeroed row at the end. The 5 in each group row matches the five rows under it, so adding a row
// to a group means changing that number too.
const c_param_def ds_params[c_sound_directsound::PARAM_NB] = {
    {param_type::Bool, "Active", 0, 1, 0, 1},
    {param_type::Int32, "channel_nb_asked", 1, 2, 1, 2},
    {GROUP, "Input...", 5, 0, 0, 0},
    {param_type::Int32, "in_device", 1, 0, 0, SOUND_INT_MAX},
    {INT_R, "in_device_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "in_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "in_sample_rate", 3, 4, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "in_bits", 0, 1, 0, 5, nullptr, sound_bits_names},
    {GROUP, "Output...", 5, 0, 0, 0},
    {param_type::Int32, "out_device", 1, 0, 0, SOUND_INT_MAX},
    {INT_R, "out_device_nb", 0, 0, -2147483648.0f, SOUND_INT_MAX},
    {param_type::Int32, "out_channel_nb", 0, 2, 0, SOUND_INT_MAX},
    {param_type::Symbolic, "out_sample_rate", 3, 4, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "out_bits", 0, 1, 0, 5, nullptr, sound_bits_names},
};

// The enumeration callback: lists the device (the default one has no id),
// prints its number, description and module.
bool enumerate_one(const audio_device_id* id, C_PCHAR description, C_PCHAR module, void* context)
{
    // Both enumerate methods pass `this` as the context, and enumerating_input picks the list, so
    // the two enumerations must not overlap on one driver.
    c_sound_directsound* ds = static_cast<c_sound_directsound*>(context);
    std::vector<audio_device_id>& list = ds->enumerating_input ? ds->capture_guids : ds->output_guids;
    // The number printed is the list's size after the append, which is the number
    // get_output_guid() and get_input_guid() take. If the default device comes first, it prints as
    // device 0 and adds nothing; the next one is appended and prints as device 1, found again with
    // k = 1.
    if (id)
        list.push_back(*id);
    sound_print_info("device %d", static_cast<INT32>(list.size()));
    sound_print_info("\t %s", description ? description : "");
    sound_print_info("\t %s", module ? module : "");
    return true;
}

}  // namespace

namespace {

// Pairs a result code with a string literal, so the lines live as long as the program and nobody
// frees them.
struct ds_result_line {
    INT32 result;
    C_PCHAR line;
};

// One line per result, in the order DirectSound lists them.
const ds_result_line ds_result_lines[] = {
    {audio_result::no_virtualization, "DS_NO_VIRTUALIZATION : Ok but we had to substitute the 3D algorithm"},
    {audio_result::unsupported, "DSERR_UNSUPPORTED : The function called is not supported at this time"},
    {audio_result::no_interface, "DSERR_NOINTERFACE : The requested COM interface is not available"},
    {audio_result::generic, "DSERR_GENERIC : An undetermined error occurred inside the DirectSound subsystem"},
    {audio_result::no_aggregation, "DSERR_NOAGGREGATION : This object does not support aggregation"},
    {audio_result::access_denied, "DSERR_ACCESSDENIED : Access is denied"},
    {audio_result::out_of_memory,
     "DSERR_OUTOFMEMORY : Not enough free memory is available to complete the operation"},
    {audio_result::invalid_param, "DSERR_INVALIDPARAM : An invalid parameter was passed"},
    {audio_result::allocated,
     "DSERR_ALLOCATED : resources (such as a priority level) were already being used by another caller"},
    {audio_result::control_unavailable,
     "DSERR_CONTROLUNAVAIL : The control (vol, pan, etc.) requested by the caller is not available"},
    {audio_result::invalid_call, "DSERR_INVALIDCALL : call is not valid for the current state of this object"},
    {audio_result::prio_level_needed,
     "DSERR_PRIOLEVELNEEDED : The caller does not have the priority level required for the function to succeed"},
    {audio_result::bad_format, "DSERR_BADFORMAT : The specified WAVE format is not supported"},
    {audio_result::no_driver, "DSERR_NODRIVER : No sound driver is available for use"},
    {audio_result::already_initialized, "DSERR_ALREADYINITIALIZED : This object is already initialized"},
    {audio_result::buffer_lost, "DSERR_BUFFERLOST : The buffer memory has been lost, and must be restored"},
    {audio_result::other_app_has_prio,
     "DSERR_OTHERAPPHASPRIO : Another app has a higher priority level, preventing this call from succeeding"},
    {audio_result::uninitialized, "DSERR_UNINITIALIZED : This object has not been initialized"},
    {audio_result::buffer_too_small,
     "DSERR_BUFFERTOOSMALL : Tried to create a DSBCAPS_CTRLFX buffer shorter than DSBSIZE_FX_MIN milliseconds"},
    {audio_result::ds8_required,
     "DSERR_DS8_REQUIRED : Attempt to use DirectSound 8 functionality on an older DirectSound object"},
    {audio_result::send_loop, "DSERR_SENDLOOP : A circular loop of send effects was detected"},
    {audio_result::bad_send_buffer_guid,
     "DSERR_BADSENDBUFFERGUID : The GUID specified in an audio path file does not match a valid MIXIN buffer"},
    {audio_result::fx_unavailable,
     "DSERR_FXUNAVAILABLE :  The effects requested could not be found on the system, or they were found but in the "
     "wrong order, or in the wrong hardware/software locations"},
    {audio_result::object_not_found,
     "DSERR_OBJECTNOTFOUND : The object requested was not found (numerically equal to DMUS_E_NOT_FOUND)"},
};

}  // namespace

// Scans the table from the top and returns the first match, never null. audio_result::ok has no
// row, so test for success before asking for a text.
C_PCHAR ds_error_text(INT32 result)
{
    for (const ds_result_line& row : ds_result_lines)
        if (row.result == result)
            return row.line;
    return "Direct Sound error unknown by Quorvel";
}

// Prints the caller's context first, then the line for the code. Both go through "%s", so a
// percent sign in the text is not read as a format.
void ds_print_error(INT32 result, C_PCHAR text)
{
    print_error("%s", text ? text : "");
    print_error("%s", ds_error_text(result));
}

c_factory_base* c_sound_directsound::get_factory()
{
    // Built once, on the first call. Its arguments are evaluated first, so the parent's factory
    // exists before this one refers to it.
    static c_factory<c_sound_directsound> factory("sound_directsound", c_sound::get_factory(),
                                                  "sound Input DirectSound", "sound_ds", nullptr);
    return &factory;
}

c_sound_directsound::c_sound_directsound() : c_sound(get_factory())
{
    param_init_with(ds_params, PARAM_NB);
}

c_sound_directsound::~c_sound_directsound()
{
    // The players play through the outputs: they go first.
    release_players();
    // Must come before the lists are cleared only by habit of order: the outputs are held by their
    // own pointers, not through the ids.
    release_outputs();
    capture_guids.clear();
    output_guids.clear();
}

void c_sound_directsound::param_bind()
{
    bind_common_rows();
}

c_sound_input* c_sound_directsound::create_input_new()
{
    return new c_sound_input_ds();
}

c_sound_player* c_sound_directsound::create_player_new()
{
    return new c_sound_player_ds(this);
}

// Clears the pointer and the ready mark together, so init_output() can create the output afresh.
// Empty slots are skipped, which lets release() and the destructor both call this.
void c_sound_directsound::release_outputs()
{
    for (INT32 i = 0; i < OUTPUT_NB; i++) {
        if (outputs[i]) {
            audio_output_release(outputs[i]);
            outputs[i] = nullptr;
            output_ready[i] = false;
        }
    }
}

void c_sound_directsound::release()
{
    c_sound::release();
    release_outputs();
}

// Rebuilds the list from empty, so a second call does not add the devices twice. Ids obtained
// earlier from get_output_guid() point into this list and must not be used after it. Returns the
// number of ids listed, without the default device; a failed enumeration is printed and returns
// whatever was listed before it failed.
INT32 c_sound_directsound::enumerate_device_out()
{
    output_guids.clear();
    sound_print_info("DirectSound --- Enumerate :");
    // Set before the enumeration starts, because the callback reads it for each device.
    enumerating_input = false;
    if (audio_enumerate_outputs(enumerate_one, this) != audio_result::ok)
        print_error("Can't DirectSoundEnumerate");
    return static_cast<INT32>(output_guids.size());
}

// The capture counterpart of enumerate_device_out(): it refills only capture_guids, and pointers
// from get_input_guid() end with the old list.
INT32 c_sound_directsound::enumerate_device_in()
{
    capture_guids.clear();
    sound_print_info("DirectSound --- Enumerate Input :");
    enumerating_input = true;
    if (audio_enumerate_captures(enumerate_one, this) != audio_result::ok)
        print_error("Can't DirectSoundCaptureEnumerate");
    return static_cast<INT32>(capture_guids.size());
}

// Numbers start at 1: with three devices, k = 1 gives element 0, k = 3 gives element 2, and 0 or 4
// gives null. The pointer belongs to the list.
const audio_device_id* c_sound_directsound::get_output_guid(INT32 k) const
{
    if (k < 1 || k > static_cast<INT32>(output_guids.size()))
        return nullptr;
    return &output_guids[static_cast<size_t>(k - 1)];
}

const audio_device_id* c_sound_directsound::get_input_guid(INT32 k) const
{
    if (k < 1 || k > static_cast<INT32>(capture_guids.size()))
        return nullptr;
    return &capture_guids[static_cast<size_t>(k - 1)];
}

// Opens the output in slot `index`, where slot 0 has no listed id and so uses the default device.
// Does nothing for an index out of range or an output already ready. It returns no result:
// output_ready[index] tells whether it worked.
void c_sound_directsound::init_output(INT32 index)
{
    if (index < 0 || index >= OUTPUT_NB || output_ready[index])
        return;
    // Beyond the list: the default device.
    const audio_device_id* id = get_output_guid(index);
    audio_output* out = nullptr;
    const INT32 r = audio_output_create(id, &out);
    if (r != audio_result::ok) {
        ds_print_error(r, "init_output() DirectSoundCreate()");
        return;
    }
    sound_print_info("Device Output %d created", index);
    // A slot can hold an output that is not ready, left by an earlier call whose level was
    // refused. It is released here, after the new one has been created, so a failed creation
    // leaves the slot as it was.
    if (outputs[index])
        audio_output_release(outputs[index]);
    outputs[index] = out;
    // There is no window to share the device with on this system: the
    // level is always granted.
    const INT32 level = audio_output_set_cooperative_level(out, nullptr, 2);
    // On refusal the players are released, but the output stays in its slot without the ready
    // mark; the next call replaces it and release_outputs() can still free it.
    if (level != audio_result::ok) {
        ds_print_error(level, "init_output() SetCooperativeLevel()");
        release_players();
        return;
    }
    output_ready[index] = true;
}
