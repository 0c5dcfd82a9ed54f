// The DirectSound capture input: a looping capture buffer of four blocks on
// the platform's capture device, five notifications (the last byte of each
// block, and the stop) and the thread HandleNotifications that copies each
// completed block into the stream. Stopping joins the thread: its waits end
// within a second, so it always sees the stop request.
#include "base/print.h"
#include "base/thread.h"
#include "platform/audio_device.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"

namespace {

// Binds the capture input to the thread body HandleNotifications. enable_low makes one per start
// and disable_low joins and deletes it.
class c_ds_notify_thread : public c_thread {
public:
    explicit c_ds_notify_thread(c_sound_input_ds* owner) : c_thread("HandleNotifications"), input(owner) {}
    void run() override
    {
        // Above normal: a block is copied before the capture wraps onto it.
        if (!system_thread_nice_set(system_thread_id(), -1))
            print_error("c_sound_directsound::init_input() Can't set thread priority");
        HandleNotifications(input);
    }
    // Not owned. It stays usable for the thread's whole life because the input's destructor joins
    // the thread through disable_low.
    c_sound_input_ds* input;
};

struct capture_format_line {
    UINT32 flag;
    C_PCHAR text;
};

// Printed in table order, which groups 8 and 16 bit by rate rather than following bit order: 0x4
// comes before 0x2.
const capture_format_line capture_format_lines[] = {
    {0x1, "\t11.025 kHz, mono,   8  bit"},   {0x4, "\t11.025 kHz, mono,   16 bit"},
    {0x2, "\t11.025 kHz, stereo, 8  bit"},   {0x8, "\t11.025 kHz, stereo, 16 bit"},
    {0x10, "\t22.05  kHz, mono,   8  bit"},  {0x40, "\t22.05  kHz, mono,   16 bit"},
    {0x20, "\t22.05  kHz, stereo, 8  bit"},  {0x80, "\t22.05  kHz, stereo, 16 bit"},
    {0x100, "\t44.1   kHz, mono,   8  bit"}, {0x200, "\t44.1   kHz, stereo, 8  bit"},
    {0x400, "\t44.1   kHz, mono,   16 bit"}, {0x800, "\t44.1   kHz, stereo, 16 bit"},
    {0x1000, "\t48     kHz, mono,   8  bit"}, {0x2000, "\t48     kHz, stereo, 8  bit"},
    {0x4000, "\t48     kHz, mono,   16 bit"}, {0x8000, "\t48     kHz, stereo, 16 bit"},
    {0x10000, "\t96     kHz, mono,   8  bit"}, {0x20000, "\t96     kHz, stereo, 8  bit"},
    {0x40000, "\t96     kHz, mono,   16 bit"}, {0x80000, "\t96     kHz, stereo, 16 bit"},
};

}  // namespace

void print_capture_formats(UINT32 formats)
{
    // A bit without a row in the table prints nothing.
    for (const capture_format_line& line : capture_format_lines)
        if (formats & line.flag)
            sound_print_info("%s", line.text);
}

c_sound_input_ds::c_sound_input_ds()
{
    init();
}

c_sound_input_ds::~c_sound_input_ds()
{
    stop_for_destruction();
    // A failed start may have left parts behind.
    disable_low();
}

void c_sound_input_ds::init()
{
    // The pointers are set to null, not released, so a running capture has to be stopped before
    // this is called.
    c_sound_input::init();
    for (INT32 i = 0; i < EVENT_NB; i++)
        events[i] = nullptr;
    capture_buffer = nullptr;
    capture = nullptr;
    notify = false;
}

// Nothing to pull once a frame: the notification thread fills the stream.
void c_sound_input_ds::update() {}

// Acquires in order: capture object, buffer, events, thread, notifications, start. After the
// capture object exists, each failure goes through disable_low, which undoes whatever part was
// reached.
bool c_sound_input_ds::enable_low()
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound* driver = master ? master->get_sound() : nullptr;
    const INT32 k = driver ? driver->in_device : 0;
    const c_sound_directsound* ds = dynamic_cast<c_sound_directsound*>(driver);
    const audio_device_id* id = nullptr;
    // Index 0, or no driver, passes a null id on. From 1 up the id has to come from a DirectSound
    // driver; with another driver class the cast gives null and the start fails before anything is
    // created.
    if (k >= 1) {
        id = ds ? ds->get_input_guid(k) : nullptr;
        if (id == nullptr) {
            print_error("DirectSound :can't enable sound input. the device don't exist");
            return false;
        }
    }
    INT32 r = audio_capture_create(id, &capture);
    if (r != audio_result::ok) {
        capture = nullptr;
        ds_print_error(r, "c_sound_directsound::init_input() DirectSoundCaptureCreate(), Can't create DirectSound "
                          "Capture Object");
        return false;
    }
    INT32 caps_channels = 0;
    UINT32 formats = 0;
    // The capabilities are only logged: a failure here doesn't stop the start.
    r = audio_capture_get_caps(capture, &caps_channels, &formats);
    if (r != audio_result::ok) {
        ds_print_error(r, "c_sound_directsound::init_input() GetCaps()");
    } else {
        sound_print_info("sound capture support these modes with %d channel :", caps_channels);
        print_capture_formats(formats);
    }
    audio_wave_format format;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    format_channels = channels;
    format_rate = rate;
    format_bits = bits;
    // With the default block_bytes of 4096 the buffer is 4 * 4096 = 16384 bytes.
    r = audio_capture_buffer_create(capture, format, BLOCK_NB * block_bytes, &capture_buffer);
    if (r != audio_result::ok) {
        capture_buffer = nullptr;
        ds_print_error(r, "c_sound_input_ds::enable_low() CreateCaptureBuffer()");
        disable_low();
        return false;
    }
    // The events come before the thread, which waits on the whole array as soon as it runs.
    for (INT32 i = 0; i < EVENT_NB; i++) {
        events[i] = audio_event_create();
        if (events[i] == nullptr) {
            print_error("event creation failed");
            disable_low();
            return false;
        }
    }
    // Offsets of last bytes: blocks of 4096 give 4095, 8191, 12287 and 16383. The index of an
    // offset is also the index of its event and of its block.
    for (INT32 i = 0; i < BLOCK_NB; i++)
        notify_offsets[i] = static_cast<UINT32>((i + 1) * block_bytes - 1);
    notify_offsets[BLOCK_NB] = AUDIO_NOTIFY_STOP;
    // Cleared before the thread starts: a request left true by the last disable_low would end the
    // new thread's loop at once.
    stop_request = false;
    thread = new c_ds_notify_thread(this);
    if (!thread->start()) {
        print_error("c_sound_directsound::init_input() thread creation failed");
        disable_low();
        return false;
    }
    r = audio_capture_buffer_set_notifications(capture_buffer, EVENT_NB, notify_offsets, events);
    if (r != audio_result::ok) {
        ds_print_error(r, "c_sound_directsound::init_input() SetNotificationPositions()");
        disable_low();
        return false;
    }
    // Set only once the call succeeded, so disable_low removes notifications only when there are
    // some.
    notify = true;
    // Capture starts last, with the thread and the notifications already in place for the first
    // block.
    r = audio_capture_buffer_start(capture_buffer);
    if (r != audio_result::ok) {
        ds_print_error(r, "c_sound_input_ds::enable_low() Start()");
        disable_low();
        return false;
    }
    return true;
}

UINT32 HandleNotifications(c_sound_input_ds* input)
{
    if (input == nullptr) {
        print_error("DirectSound HandleNotifications() with NULL sound_input");
        return 0;
    }
    sound_print_info("DirectSound HandleNotifications() with sound_input : %X",
                     static_cast<UINT32>(reinterpret_cast<uintptr_t>(input)));
    input->running = true;
    // Read once: the lock offsets must match the block size the buffer was laid out with in
    // enable_low.
    const INT32 block = input->block_bytes;
    while (!input->stop_request.load()) {
        // Gives the index of the signalled event, or a timeout or failure value after at most 1000
        // ms.
        const INT32 w = audio_wait_any(input->events, c_sound_input_ds::EVENT_NB, 1000);
        // Tested again after the wait, since disable_low raises the flag and then signals an event
        // to wake it.
        if (input->stop_request.load())
            break;
        // A failed wait ends the loop, as retrying could spin without pausing; a timeout just
        // waits again.
        if (w == AUDIO_WAIT_FAILED) {
            print_error("DirectSound WaitForMultipleObjects failed : stopping this sound input");
            break;
        }
        if (w == AUDIO_WAIT_TIMEOUT) {
            print_error("DirectSound sound_input TimeOut");
            continue;
        }
        if (w < 0 || w >= c_sound_input_ds::EVENT_NB) {
            print_error("DirectSound sound_input Notify Error");
            continue;
        }
        // The stop event, signalled when the buffer stops or by disable_low.
        if (w == c_sound_input_ds::BLOCK_NB)
            break;
        void* p1 = nullptr;
        void* p2 = nullptr;
        UINT32 n1 = 0;
        UINT32 n2 = 0;
        // Event w locks block w: w = 2 with 4096-byte blocks covers bytes 8192 to 12287. The lock
        // can report two spans, which are appended in order to keep the samples in sequence.
        if (audio_capture_buffer_lock(input->capture_buffer, static_cast<UINT32>(w * block), static_cast<UINT32>(block),
                                      &p1, &n1, &p2, &n2) != audio_result::ok) {
            print_error("DirectSound !Unable to lock!");
            continue;
        }
        // An oversized answer is not copied, but the lock is still given back below.
        if (n1 + n2 > static_cast<UINT32>(block)) {
            print_error("DirectSound !Illegal buffer size!");
        } else {
            input->stream.put(p1, static_cast<INT32>(n1));
            if (n2 > 0)
                input->stream.put(p2, static_cast<INT32>(n2));
        }
        audio_capture_buffer_unlock(input->capture_buffer, p1, n1, p2, n2);
    }
    input->running = false;
    return 1;
}

bool c_sound_input_ds::disable_low()
{
    // The capture object is the first thing enable_low acquires, so null means there is nothing
    // else to undo. This also makes a second call harmless.
    if (capture == nullptr)
        return true;
    // Stopped first, so that no further blocks complete while the thread winds down.
    if (capture_buffer)
        audio_capture_buffer_stop(capture_buffer);
    if (thread) {
        // Raised before the event is set, so the woken thread finds it.
        stop_request = true;
        // Wakes a wait at once; it would end within a second anyway.
        if (events[BLOCK_NB])
            audio_event_set(events[BLOCK_NB]);
        // The thread uses the events and the buffer, so it must have ended before either goes.
        thread->join();
        delete thread;
        thread = nullptr;
    }
    // Detached before the events are closed, so the buffer doesn't keep closed events.
    if (capture_buffer && notify)
        audio_capture_buffer_set_notifications(capture_buffer, 0, nullptr, nullptr);
    notify = false;
    for (INT32 i = 0; i < EVENT_NB; i++) {
        audio_event_close(events[i]);
        events[i] = nullptr;
    }
    // The buffer goes before the capture object it was created from.
    if (capture_buffer) {
        audio_capture_buffer_release(capture_buffer);
        capture_buffer = nullptr;
    }
    audio_capture_release(capture);
    capture = nullptr;
    return true;
}
