// Sound inputs: the base (capture format, enabled state, block stream) and
// the BASS recording and BASS ASIO inputs.
#include "sound/sound_input.h"

#include "base/print.h"
#include "platform/bass_asio.h"
#include "sound/dll_bass.h"
#include "sound/sound.h"
#include "sound/sound_log.h"

// Captures sound into a stream of blocks that the rest of the program takes from. The base keeps
// the format, sizes the stream and guards the enabled state, while each derived input starts and
// stops its device in enable_low() and disable_low(). BASS data is pulled by update(), so that
// must be called regularly; BASS ASIO pushes its data from a callback into the same stream.
// Derived constructors call init() to make the input valid, and derived destructors call
// stop_for_destruction() to stop the device.
bool sound_trace = false;

void bass_asio_channel_report(bool is_input, UINT32 channel);

namespace {

// The seconds of capture a stream keeps when nobody takes its blocks.
constexpr INT32 BACKLOG_SECONDS = 2;
// The most bytes a BASS pull takes in one frame; older ones are dropped.
constexpr UINT32 BASS_PULL_MAX = 0x30000;
// Shared by all BASS inputs, so their update() calls must not run at the same time. At 44100 Hz,
// 16 bits and two channels (176400 bytes a second) it holds about 1.1 seconds.
UINT8 bass_transfer[BASS_PULL_MAX];

}  // namespace

// ---------------------------------------------------------------- base

c_sound_input::c_sound_input()
{
    stream.set_block_size(0);
}

c_sound_input::~c_sound_input()
{
    state = 0;
}

// Called from the derived destructors, because disable_low() must still reach the derived class;
// in the base destructor that part of the object is already gone. Clearing the state makes the
// input invalid whether or not the device stopped.
void c_sound_input::stop_for_destruction()
{
    if (is_valid() && enabled) {
        if (disable_low())
            enabled = false;
        else
            sound_print_error("Failed : did not succeed to disable sound input");
    }
    state = 0;
}

// Rounds bits up to whole bytes: 16 gives 2, 12 gives (12 + 7) / 8 = 2. The sizes are for one
// channel: at 44100 Hz with 2048 samples a block, 88200 bytes a second and 4096 bytes a block.
// Call it after any change to bits, rate or samples_per_block.
void c_sound_input::update_sizes()
{
    bytes_per_sample = (bits + 7) / 8;
    bytes_per_second = bytes_per_sample * rate;
    block_bytes = bytes_per_sample * samples_per_block;
}

// Sets the default format and marks the input valid; until then disable() refuses and release()
// has nothing to stop.
void c_sound_input::init()
{
    enabled = false;
    channels = 0;
    bits = 16;
    rate = 44100;
    samples_per_block = 2048;
    update_sizes();
    name.set(nullptr);
    type_name.set(nullptr);
    state = VALID;
}

void c_sound_input::release()
{
    if (is_valid() && enabled) {
        if (disable_low())
            enabled = false;
        else
            sound_print_error("Failed : did not succeed to disable sound input");
    }
    state = 0;
}

void c_sound_input::set_block_size(INT32 size)
{
    // set_block_size of the stream clears and resizes under its mutex.
    stream.set_block_size(size);
}

// Stores the format, sizes the stream, then starts the device; the stream must be ready first,
// since data may arrive as soon as capture runs. The first and third arguments are ignored. An
// input already enabled takes the new sizes without its device being restarted. Returns whether
// the input is enabled.
bool c_sound_input::enable(INT32, INT32 device_index, INT32, INT32 channel_count, INT32 sample_rate, INT32 sample_bits,
                           INT32 samples)
{
    device = device_index;
    channels = channel_count;
    rate = sample_rate;
    bits = sample_bits;
    samples_per_block = samples;
    update_sizes();
    set_block_size(block_bytes);
    // A bounded backlog: two seconds of every channel.
    if (block_bytes > 0) {
        // Widened to 64 bits before multiplying by the channels and seconds. For 16-bit stereo at
        // 44100 Hz with 4096-byte blocks: 88200 x 2 x 2 / 4096 gives 86 blocks. At least one block
        // is kept, and a zero block size skips the division.
        const INT64 second_bytes = static_cast<INT64>(bytes_per_second) * (channels > 0 ? channels : 1);
        const INT64 nb = second_bytes * BACKLOG_SECONDS / block_bytes;
        stream.max_blocks = static_cast<INT32>(nb > 1 ? nb : 1);
    }
    if (!enabled) {
        sound_print_info("will enable sound input");
        if (enable_low()) {
            // Remembers the block size the device was started with, which block_bytes may no
            // longer match after a later enable().
            enabled_block_bytes = block_bytes;
            enabled = true;
        } else {
            sound_print_error("Failed : did not succeed to enable sound input");
        }
    }
    return enabled;
}

// Disabling an input that is already off succeeds without touching the device. If the device does
// not stop, `enabled` stays true, so a later call tries again.
bool c_sound_input::disable()
{
    if (!is_valid())
        return false;
    if (!enabled)
        return true;
    if (disable_low())
        enabled = false;
    else
        sound_print_error("Failed : did not succeed to disable sound input");
    return true;
}

// ---------------------------------------------------------------- BASS

C_PCHAR bass_input_type_name(UINT32 flags)
{
    static const C_PCHAR names[11] = {"undefined",  "digital",   "line-in",    "microphone", "midi synth", "analog cd",
                                      "telephone", "pc speaker", "wave/pcm", "aux",        "analog"};
    // The type sits in the top byte of the flags: 0x03000000 >> 24 is 3, "microphone". Zero and
    // anything above 10 read as "undefined", which keeps the index inside the table.
    const UINT32 type = flags >> 24;
    return type >= 1 && type <= 10 ? names[type] : "undefined";
}

c_sound_input_bass::c_sound_input_bass()
{
    init();
}

c_sound_input_bass::~c_sound_input_bass()
{
    stop_for_destruction();
}

bool c_sound_input_bass::enable_low()
{
    // The BASS functions are reached through the loaded library, so none may be called before it
    // is linked.
    if (!dll_bass.linked) {
        sound_print_error("can't initialize device for input %d with error : %s.", device, bass_error_text(-1));
        return false;
    }
    if (!dll_bass.BASS_RecordInit(device)) {
        const INT32 code = dll_bass.BASS_ErrorGetCode();
        // A device that is already initialized can still record, so this one error goes on; any
        // other ends the attempt.
        if (code == 14) {
            sound_print_error("device already initialized, code should be changed here");
        } else {
            sound_print_error("can't initialize device for input %d with error : %s.", device, bass_error_text(code));
            return false;
        }
    }
    BASS_DEVICEINFO info;
    if (dll_bass.BASS_RecordGetDeviceInfo(static_cast<UINT32>(device), &info))
        name.set(info.name);
    // The list has no count: it ends at the first null name. type_name is overwritten on each turn
    // and ends up with the type of the last input.
    for (INT32 i = 0;; i++) {
        C_PCHAR input_name = dll_bass.BASS_RecordGetInputName(i);
        if (input_name == nullptr)
            break;
        FLOAT32 volume = 0;
        const UINT32 flags = dll_bass.BASS_RecordGetInput(i, &volume);
        sound_print_info("  Inputs %d : %s [%s : %g]", i, input_name, (flags & 0x10000) ? "OFF" : "ON",
                         static_cast<double>(volume));
        type_name.set(bass_input_type_name(flags));
        sound_print_info("              %s", type_name.c_str());
    }
    dll_bass.BASS_RecordSetInput(-1, 0x20000, 0.75f);
    BASS_RECORDINFO record_info;
    dll_bass.BASS_RecordGetInfo(&record_info);
    // Emptied before the second query, so that if it fails the lines below print empty strings
    // rather than old pointers.
    info = BASS_DEVICEINFO();
    dll_bass.BASS_RecordGetDeviceInfo(static_cast<UINT32>(device), &info);
    sound_print_info("Name : %s", info.name ? info.name : "");
    sound_print_info("Driver : %s", info.driver ? info.driver : "");
    sound_print_info("Nb Of Inputs %d", static_cast<INT32>(record_info.inputs));
    // 44100 Hz, 16-bit samples, whatever rate and bits say.
    record = dll_bass.BASS_RecordStart(44100, static_cast<UINT32>(channels), 0, nullptr, nullptr);
    // A zero handle means no recording; update() tests for the same value before pulling.
    if (record == 0) {
        print_error("Sound BASS, Couldn't start recording.");
        return false;
    }
    return true;
}

bool c_sound_input_bass::disable_low()
{
    if (!dll_bass.linked || !dll_bass.BASS_ChannelStop(record)) {
        sound_print_error("can't stop input");
        return false;
    }
    return true;
}

// Moves what BASS has recorded since the last call into the stream. The recording was started
// without a callback, so the data waits in BASS until it is pulled here.
void c_sound_input_bass::update()
{
    if (record == 0 || !dll_bass.linked)
        return;
    // With no buffer and a length of 0, BASS only reports how many bytes are waiting and takes
    // none.
    UINT32 n = dll_bass.BASS_ChannelGetData(record, nullptr, 0);
    if (n == 0xFFFFFFFFu) {
        const INT32 code = dll_bass.BASS_ErrorGetCode();
        print_error("sound_bass %s() error %s : %s.", "BASS_ChannelGetData() in c_sound_input_bass::update()",
                    bass_error_name(code), bass_error_text(code));
        return;
    }
    if (n == 0)
        return;
    // Reading into a null buffer discards the oldest bytes, so the newest are kept. With 0x50000
    // waiting, 0x20000 are thrown away and the remaining 0x30000 fill the buffer exactly.
    if (n > BASS_PULL_MAX) {
        dll_bass.BASS_ChannelGetData(record, nullptr, n - BASS_PULL_MAX);
        n = BASS_PULL_MAX;
    }
    const UINT32 got = dll_bass.BASS_ChannelGetData(record, bass_transfer, n);
    if (got == 0xFFFFFFFFu) {
        const INT32 code = dll_bass.BASS_ErrorGetCode();
        print_error("sound_bass %s() error %s : %s.", "BASS_ChannelGetData() in c_sound_input_bass::update()",
                    bass_error_name(code), bass_error_text(code));
        return;
    }
    // BASS may return fewer bytes than asked for, so only what it delivered is passed on, and
    // never more than was requested.
    if (got > 0)
        stream.put(bass_transfer, static_cast<INT32>(got < n ? got : n));
}

// ---------------------------------------------------------------- BASS ASIO

namespace {

// Call it straight after the failing call: BASS ASIO keeps only the last error code, which another
// call would replace.
void asio_error(C_PCHAR call)
{
    const INT32 code = BASS_ASIO_ErrorGetCode();
    sound_print_error("%s() error %s : %s.", call, bass_error_name(code), bass_error_text(code));
}

}  // namespace

// Called by BASS ASIO, not by the program's own loop, while the device runs. `user` is the input
// given to BASS_ASIO_ChannelEnable, so that object must outlive the capture; its destructor stops
// the device first.
UINT32 bass_asio_record_proc(INT32 is_input, UINT32 channel, void* buffer, UINT32 length, void* user)
{
    if (!is_input) {
        debug_break("rhis %s() don't deal with output yet", "bass_asio_record_proc");
        return 0;
    }
    if (user == nullptr) {
        debug_break("%s() with NULL user data so NULL sound input", "bass_asio_record_proc");
        return 0;
    }
    if (sound_trace)
        sound_print_info("%s() channel %d data len %d", "bass_asio_record_proc", static_cast<INT32>(channel),
                         static_cast<INT32>(length));
    static_cast<c_sound_input*>(user)->stream.put(buffer, static_cast<INT32>(length));
    return 0;
}

c_sound_input_bass_asio::c_sound_input_bass_asio(c_sound_bass_asio* owner) : driver(owner)
{
    init();
}

c_sound_input_bass_asio::~c_sound_input_bass_asio()
{
    stop_for_destruction();
}

// Leaves the device and the state alone: stopping is left to disable() and the destructor.
void c_sound_input_bass_asio::release() {}

// Nothing to pull: bass_asio_record_proc() fills the stream.
void c_sound_input_bass_asio::update() {}

bool c_sound_input_bass_asio::enable_low()
{
    // A failure here is only logged, since the device may already be initialized; the info query
    // that follows decides whether there is one to use.
    if (!BASS_ASIO_Init(device, 1))
        asio_error("BASS_ASIO_Init");
    BASS_ASIO_INFO info;
    if (!BASS_ASIO_GetInfo(&info)) {
        asio_error("BASS_ASIO_GetInfo");
        return false;
    }
    // The device's own input count replaces the one given to enable(), because every input is
    // captured.
    channels = static_cast<INT32>(info.inputs);
    out_channels = static_cast<INT32>(info.outputs);
    sound_print_info("Name : %s", info.name ? info.name : "");
    sound_print_info("Version : %d", static_cast<INT32>(info.version));
    sound_print_info("Nb Of Inputs : %d", static_cast<INT32>(info.inputs));
    sound_print_info("Nb Of Outputs : %d", static_cast<INT32>(info.outputs));
    sound_print_info("Buffer Min (samples) : %d", static_cast<INT32>(info.bufmin));
    sound_print_info("Buffer Max (samples) : %d", static_cast<INT32>(info.bufmax));
    sound_print_info("Default buffer (samples) : %d", static_cast<INT32>(info.bufpref));
    sound_print_info("Buffer Length Granularity : %d", info.bufgran);
    for (UINT32 c = 0; c < info.inputs; c++)
        bass_asio_channel_report(true, c);
    for (UINT32 c = 0; c < info.outputs; c++)
        bass_asio_channel_report(false, c);
    // The channels are set up before the start. Failures in these steps are logged and the start
    // is still attempted.
    if (!BASS_ASIO_ChannelEnable(1, 0, bass_asio_record_proc, this))
        asio_error("BASS_ASIO_ChannelEnable");
    // Joins the other inputs to channel 0, so one callback carries them all interleaved. With four
    // inputs, channels 1 to 3 are joined and each 16-bit frame takes 8 bytes.
    for (INT32 i = 1; i < channels; i++)
        if (!BASS_ASIO_ChannelJoin(1, static_cast<UINT32>(i), 0))
            asio_error("BASS_ASIO_ChannelJoin");
    if (!BASS_ASIO_ChannelSetFormat(1, 0, 16))
        asio_error("BASS_ASIO_ChannelSetFormat");
    if (!BASS_ASIO_ChannelSetRate(1, 0, 44100.0))
        asio_error("BASS_ASIO_ChannelSetRate");
    if (!BASS_ASIO_SetRate(44100.0))
        asio_error("BASS_ASIO_SetRate");
    if (!BASS_ASIO_Start(0, 0)) {
        asio_error("BASS_ASIO_Start");
        return false;
    }
    // Read back after the start, because the device may not run at the rate requested; the driver
    // gets the real one.
    const double r = BASS_ASIO_GetRate();
    sound_print_info("Sample Rate : %.0f Hz", r);
    const INT32 latency = BASS_ASIO_GetLatency(1);
    if (driver) {
        driver->rate = static_cast<FLOAT32>(r);
        driver->latency_in = latency;
    }
    // The latency is in samples: 441 at 44100 Hz is 10 ms. A zero rate prints 0 instead of
    // dividing by it.
    sound_print_info("%sput Latency  : %d samples, %g ms", "\xC3\x8Fn", latency, r != 0 ? latency * 1000.0 / r : 0.0);
    return true;
}

bool c_sound_input_bass_asio::disable_low()
{
    // The device stops before its channels are changed. If it won't stop, the callback stays in
    // place and the base keeps the input enabled.
    if (!BASS_ASIO_Stop()) {
        asio_error("BASS_ASIO_Stop");
        return false;
    }
    if (!BASS_ASIO_ChannelEnable(1, 0, nullptr, this))
        asio_error("BASS_ASIO_ChannelEnable Null");
    if (!BASS_ASIO_ChannelReset(1, -1, 3)) {
        asio_error("BASS_ASIO_ChannelReset");
        return false;
    }
    return true;
}
