#pragma once
// Sound devices as the DirectSound driver of the sound layer asks for them:
// the output and capture device lists, output devices, capture devices with
// a looping capture buffer that signals events when given offsets are
// written, and waits on several such events. A device is named by its index
// and name in the system's list; no id means the default device. The layer
// runs the capture on a thread of its own and paces it by the stream clock
// when the device delivers faster than real time (a file or null device).
// Results are 0 on success, else one of audio_result.
#include "base/types.h"

namespace audio_result {
enum e : INT32 {
    ok = 0,
    unsupported = 1,
    no_interface = 2,
    generic = 3,
    invalid_param = 4,
    allocated = 5,
    out_of_memory = 6,
    invalid_call = 7,
    bad_format = 8,
    no_driver = 9,
    uninitialized = 10,
    // Results the layer does not give itself, kept so that every result line
    // of the sound layer has its code.
    no_virtualization = 11,
    no_aggregation = 12,
    access_denied = 13,
    control_unavailable = 14,
    prio_level_needed = 15,
    already_initialized = 16,
    buffer_lost = 17,
    other_app_has_prio = 18,
    buffer_too_small = 19,
    ds8_required = 20,
    send_loop = 21,
    bad_send_buffer_guid = 22,
    fx_unavailable = 23,
    object_not_found = 24,
};
}

// What stands for a device id: the index in the system's device list and the
// device's name (the name finds the device again when the list changed).
struct audio_device_id {
    INT32 index = -1;
    char name[128] = {0};
};

// Called for each device: null id for the default device (listed first when
// there is one), then every device of that direction. Return false to stop.
typedef bool (*audio_enumerate_callback)(const audio_device_id* id, C_PCHAR description, C_PCHAR module,
                                         void* context);
INT32 audio_enumerate_outputs(audio_enumerate_callback callback, void* context);
INT32 audio_enumerate_captures(audio_enumerate_callback callback, void* context);

// An auto-reset event: a wait that sees it signalled clears it.
class audio_event;
audio_event* audio_event_create();
void audio_event_set(audio_event* event);
void audio_event_close(audio_event* event);
// Waits for any of the events, at most timeout_ms: the index of the first
// signalled one (cleared), AUDIO_WAIT_TIMEOUT, or AUDIO_WAIT_FAILED (no or
// null events).
constexpr INT32 AUDIO_WAIT_TIMEOUT = 0x102;
constexpr INT32 AUDIO_WAIT_FAILED = -1;
INT32 audio_wait_any(audio_event* const* events, INT32 count, UINT32 timeout_ms);

// An output device.
class audio_output;
INT32 audio_output_create(const audio_device_id* id, audio_output** out);
// The cooperative level: there is none to negotiate here; always ok.
INT32 audio_output_set_cooperative_level(audio_output* output, void* window, INT32 level);
void audio_output_release(audio_output* output);

// The format of a capture or output buffer.
struct audio_wave_format {
    INT32 channels = 0;
    INT32 rate = 0;
    INT32 bits = 0;
};

// A sound buffer of an output device, filled once by its maker: PCM frames
// in the given format (8-bit unsigned, 16-, 24- or 32-bit signed), played
// once or looping on a thread of the layer, with a volume (hundredths of a
// decibel, -10000 silent .. 0 full), a pan (-10000 left .. 0 centre ..
// 10000 right; both channels of a stereo buffer full at the centre) and a
// playback frequency of its own (Hz; the format's rate plays it as written).
// Played at full volume, centre pan and the format's rate, the device gets
// the buffer's bytes unchanged. A played-out buffer stops and rewinds.
class audio_output_buffer;
// Status flags.
constexpr UINT32 AUDIO_BUFFER_PLAYING = 0x1;
constexpr UINT32 AUDIO_BUFFER_LOOPING = 0x4;
INT32 audio_output_buffer_create(audio_output* output, const audio_wave_format& format, UINT32 bytes,
                                 audio_output_buffer** out);
// A looping stream buffer: like a buffer, but each frame it plays turns to
// silence behind the play position, so a writer that keeps ahead of the
// position (audio_output_buffer_write) streams sound, and one that falls
// behind or stops leaves silence, never the old sound again.
INT32 audio_output_stream_create(audio_output* output, const audio_wave_format& format, UINT32 bytes,
                                 audio_output_buffer** out);
// Copies bytes into the buffer from offset on, wrapping at its end, under
// the buffer's lock (while it plays too). More bytes than the buffer holds,
// an offset beyond it or a part frame: invalid_param.
INT32 audio_output_buffer_write(audio_output_buffer* buffer, UINT32 offset, const void* data, UINT32 bytes);
// The whole buffer, to fill before playing; unlock when filled.
INT32 audio_output_buffer_lock(audio_output_buffer* buffer, void** data, UINT32* bytes);
INT32 audio_output_buffer_unlock(audio_output_buffer* buffer);
// Plays from the current position; a playing buffer only changes its loop.
INT32 audio_output_buffer_play(audio_output_buffer* buffer, bool looping);
// Stops; the position stays where it is.
INT32 audio_output_buffer_stop(audio_output_buffer* buffer);
INT32 audio_output_buffer_get_status(audio_output_buffer* buffer, UINT32* status);
// The play position in bytes from the start.
INT32 audio_output_buffer_get_position(audio_output_buffer* buffer, UINT32* bytes);
// Beyond the end: invalid_param.
INT32 audio_output_buffer_set_position(audio_output_buffer* buffer, UINT32 bytes);
// Out of range values: invalid_param (the value stays).
INT32 audio_output_buffer_set_volume(audio_output_buffer* buffer, INT32 volume);
INT32 audio_output_buffer_get_volume(audio_output_buffer* buffer, INT32* volume);
INT32 audio_output_buffer_set_pan(audio_output_buffer* buffer, INT32 pan);
INT32 audio_output_buffer_get_pan(audio_output_buffer* buffer, INT32* pan);
// 100 .. 200000 Hz (else invalid_param).
INT32 audio_output_buffer_set_frequency(audio_output_buffer* buffer, UINT32 hz);
INT32 audio_output_buffer_get_frequency(audio_output_buffer* buffer, UINT32* hz);
// Stops and frees the buffer.
void audio_output_buffer_release(audio_output_buffer* buffer);

// A capture device and its capture buffer.
class audio_capture;
class audio_capture_buffer;
// Offset of the notification that fires when the buffer stops.
constexpr UINT32 AUDIO_NOTIFY_STOP = 0xFFFFFFFFu;

INT32 audio_capture_create(const audio_device_id* id, audio_capture** out);
// The device's channel count and its wave-format flags (11.025, 22.05, 44.1,
// 48 and 96 kHz, mono and stereo, 8 and 16 bits, as the capture caps have them).
INT32 audio_capture_get_caps(audio_capture* capture, INT32* channels, UINT32* formats);
void audio_capture_release(audio_capture* capture);

INT32 audio_capture_buffer_create(audio_capture* capture, const audio_wave_format& format, INT32 buffer_bytes,
                                  audio_capture_buffer** out);
// count offsets (byte offsets of the buffer, or AUDIO_NOTIFY_STOP) and their
// events; count 0 clears them. Only while the buffer is stopped.
INT32 audio_capture_buffer_set_notifications(audio_capture_buffer* buffer, INT32 count, const UINT32* offsets,
                                             audio_event* const* events);
// Starts capturing into the buffer, looping.
INT32 audio_capture_buffer_start(audio_capture_buffer* buffer);
INT32 audio_capture_buffer_stop(audio_capture_buffer* buffer);
// The bytes at offset (wrapping at the buffer's end): one or two parts.
INT32 audio_capture_buffer_lock(audio_capture_buffer* buffer, UINT32 offset, UINT32 bytes, void** part_1,
                                UINT32* bytes_1, void** part_2, UINT32* bytes_2);
INT32 audio_capture_buffer_unlock(audio_capture_buffer* buffer, void* part_1, UINT32 bytes_1, void* part_2,
                                  UINT32 bytes_2);
void audio_capture_buffer_release(audio_capture_buffer* buffer);
