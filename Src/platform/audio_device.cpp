// Sound devices over PortAudio (ALSA underneath). The device lists are read
// afresh at each enumeration; capture runs on a thread of the layer that
// reads the device in short chunks, writes them into the looping capture
// buffer, signals the notifications whose offsets were written, and sleeps
// when it is ahead of the stream clock (devices that do not pace themselves);
// output buffers play on a thread each, paced the same way. PortAudio is
// bound at run time (pa_bound).
#include "platform/audio_device.h"
#include "platform/library_logs.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/library.h"
#include "platform/system_error.h"
#include "platform/thread_native.h"

namespace {

#define PORTAUDIO_CALLS(F)       \
    F(Pa_CloseStream)            \
    F(Pa_GetDefaultInputDevice)  \
    F(Pa_GetDefaultOutputDevice) \
    F(Pa_GetDeviceCount)         \
    F(Pa_GetDeviceInfo)          \
    F(Pa_GetHostApiInfo)         \
    F(Pa_Initialize)             \
    F(Pa_IsFormatSupported)      \
    F(Pa_OpenStream)             \
    F(Pa_ReadStream)             \
    F(Pa_StartStream)            \
    F(Pa_StopStream)             \
    F(Pa_Terminate)              \
    F(Pa_WriteStream)

struct portaudio_call_table {
    PORTAUDIO_CALLS(LIBRARY_CALL_MEMBER)
};

portaudio_call_table pa_calls;

// PortAudio is loaded at the first use of a sound device, not at the
// program's start. False when it cannot be: no device then; the reason is
// the calling thread's platform error, and reported through the hook at
// each try (the device calls give only their code back).
bool pa_bound()
{
    static library_binding binding;
    const C_PCHAR files[] = {"libportaudio.so.2"};
#define PORTAUDIO_CALL_ROW(name) LIBRARY_CALL_ROW(pa_calls, name)
    const library_call rows[] = {PORTAUDIO_CALLS(PORTAUDIO_CALL_ROW)};
#undef PORTAUDIO_CALL_ROW
    std::string why;
    if (binding.bind(files, std::size(files), rows, std::size(rows), &why))
        return true;
    platform_error_set("No sound device library: %s", why.c_str());
    // Said at each try; the print layer counts the repeats.
    platform_report(PLATFORM_REPORT_ERROR, "No sound device library: %s", why.c_str());
    return false;
}

std::mutex pa_lock;  // PortAudio's set-up calls, one thread at a time
INT32 pa_users = 0;

void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports every device it probes and cannot open: quiet while
// PortAudio probes and opens, ALSA's own reports (through the report hook)
// otherwise.
struct alsa_quiet_scope {
    alsa_quiet_scope() { snd_lib_error_set_handler(alsa_quiet); }
    ~alsa_quiet_scope() { system_library_alsa_route(); }
    alsa_quiet_scope(const alsa_quiet_scope&) = delete;
    alsa_quiet_scope& operator=(const alsa_quiet_scope&) = delete;
};

bool pa_acquire()
{
    if (!pa_bound())
        return false;
    std::lock_guard<std::mutex> hold(pa_lock);
    if (pa_users == 0) {
        alsa_quiet_scope quiet;
        if (pa_calls.Pa_Initialize() != paNoError)
            return false;
    }
    pa_users++;
    return true;
}

void pa_release()
{
    std::lock_guard<std::mutex> hold(pa_lock);
    if (pa_users <= 0)
        return;
    if (--pa_users == 0)
        pa_calls.Pa_Terminate();
}

struct device_entry {
    bool is_default = false;
    audio_device_id id;
    std::string description;
    std::string module;
};

INT32 enumerate(bool capture, audio_enumerate_callback callback, void* context)
{
    if (callback == nullptr)
        return audio_result::invalid_param;
    if (!pa_bound())
        return audio_result::no_driver;
    std::vector<device_entry> list;
    {
        // A fresh PortAudio start reads the device list again.
        std::lock_guard<std::mutex> hold(pa_lock);
        alsa_quiet_scope quiet;
        if (pa_calls.Pa_Initialize() != paNoError)
            return audio_result::no_driver;
        const PaDeviceIndex fallback =
            capture ? pa_calls.Pa_GetDefaultInputDevice() : pa_calls.Pa_GetDefaultOutputDevice();
        if (fallback != paNoDevice) {
            device_entry e;
            e.is_default = true;
            e.description = capture ? "Primary Sound Capture Driver" : "Primary Sound Driver";
            list.push_back(e);
        }
        const PaDeviceIndex n = pa_calls.Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < n; i++) {
            const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(i);
            if (info == nullptr || (capture ? info->maxInputChannels : info->maxOutputChannels) <= 0)
                continue;
            device_entry e;
            e.id.index = i;
            std::snprintf(e.id.name, sizeof(e.id.name), "%s", info->name ? info->name : "");
            e.description = info->name ? info->name : "";
            const PaHostApiInfo* host = pa_calls.Pa_GetHostApiInfo(info->hostApi);
            e.module = host && host->name ? host->name : "";
            list.push_back(e);
        }
        pa_calls.Pa_Terminate();
    }
    for (const device_entry& e : list)
        if (!callback(e.is_default ? nullptr : &e.id, e.description.c_str(), e.module.c_str(), context))
            break;
    return audio_result::ok;
}

// The device the id names (its name first, then its index), or the default
// one; paNoDevice when none has channels in that direction. Under pa_lock
// with PortAudio started.
PaDeviceIndex find_device(const audio_device_id* id, bool capture)
{
    auto channels = [capture](PaDeviceIndex i) {
        const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(i);
        return info ? (capture ? info->maxInputChannels : info->maxOutputChannels) : 0;
    };
    if (id == nullptr) {
        const PaDeviceIndex d =
            capture ? pa_calls.Pa_GetDefaultInputDevice() : pa_calls.Pa_GetDefaultOutputDevice();
        return (d != paNoDevice && channels(d) > 0) ? d : paNoDevice;
    }
    const PaDeviceIndex n = pa_calls.Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < n; i++) {
        const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(i);
        if (info && info->name && std::strcmp(info->name, id->name) == 0 && channels(i) > 0)
            return i;
    }
    if (id->index >= 0 && id->index < n && channels(id->index) > 0)
        return id->index;
    return paNoDevice;
}

PaSampleFormat sample_format(INT32 bits)
{
    switch (bits) {
    case 8:
        return paUInt8;
    case 16:
        return paInt16;
    case 24:
        return paInt24;
    case 32:
        return paInt32;
    default:
        return 0;
    }
}

bool format_supported(PaDeviceIndex device, INT32 channels, INT32 rate, INT32 bits)
{
    const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(device);
    const PaSampleFormat f = sample_format(bits);
    if (info == nullptr || f == 0 || channels <= 0 || channels > info->maxInputChannels || rate <= 0)
        return false;
    PaStreamParameters in{};
    in.device = device;
    in.channelCount = channels;
    in.sampleFormat = f;
    in.suggestedLatency = info->defaultLowInputLatency;
    alsa_quiet_scope quiet;
    return pa_calls.Pa_IsFormatSupported(&in, nullptr, rate) == paFormatIsSupported;
}

// Events: one lock and one condition for all of them, so that a thread can
// wait for any of several.
std::mutex event_lock;
std::condition_variable event_cond;

}  // namespace

class audio_event {
public:
    bool signalled = false;
};

class audio_output {
public:
    PaDeviceIndex device = paNoDevice;
};

class audio_capture {
public:
    PaDeviceIndex device = paNoDevice;
};

class audio_capture_buffer {
public:
    audio_capture* capture = nullptr;
    audio_wave_format format;
    std::vector<UINT8> ring;
    std::vector<UINT32> offsets;
    std::vector<audio_event*> events;
    PaStream* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop_request{false};
    bool started = false;

    void run();
    void notify(UINT32 from, UINT32 count);
    void notify_stop();
};

INT32 audio_enumerate_outputs(audio_enumerate_callback callback, void* context)
{
    return enumerate(false, callback, context);
}

INT32 audio_enumerate_captures(audio_enumerate_callback callback, void* context)
{
    return enumerate(true, callback, context);
}

// ---------------------------------------------------------------- events

audio_event* audio_event_create()
{
    return new audio_event;
}

void audio_event_set(audio_event* event)
{
    if (event == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(event_lock);
        event->signalled = true;
    }
    event_cond.notify_all();
}

void audio_event_close(audio_event* event)
{
    std::lock_guard<std::mutex> hold(event_lock);
    delete event;
}

INT32 audio_wait_any(audio_event* const* events, INT32 count, UINT32 timeout_ms)
{
    if (events == nullptr || count <= 0)
        return AUDIO_WAIT_FAILED;
    for (INT32 i = 0; i < count; i++)
        if (events[i] == nullptr)
            return AUDIO_WAIT_FAILED;
    std::unique_lock<std::mutex> hold(event_lock);
    INT32 found = -1;
    auto any = [&] {
        for (INT32 i = 0; i < count; i++)
            if (events[i]->signalled) {
                found = i;
                return true;
            }
        return false;
    };
    if (!event_cond.wait_for(hold, std::chrono::milliseconds(timeout_ms), any))
        return AUDIO_WAIT_TIMEOUT;
    events[found]->signalled = false;
    return found;
}

// ---------------------------------------------------------------- output

namespace {

// Makes an output or a capture object on the device an id names, holding
// the library for it (given back when the device is not found).
template <typename T>
INT32 device_object_create(const audio_device_id* id, bool capture, T** out)
{
    if (out == nullptr)
        return audio_result::invalid_param;
    *out = nullptr;
    if (!pa_acquire())
        return audio_result::no_driver;
    PaDeviceIndex device;
    {
        std::lock_guard<std::mutex> hold(pa_lock);
        device = find_device(id, capture);
    }
    if (device == paNoDevice) {
        pa_release();
        return audio_result::no_driver;
    }
    T* made = new T;
    made->device = device;
    *out = made;
    return audio_result::ok;
}

}  // namespace

INT32 audio_output_create(const audio_device_id* id, audio_output** out)
{
    return device_object_create(id, false, out);
}

INT32 audio_output_set_cooperative_level(audio_output* output, void*, INT32)
{
    return output ? audio_result::ok : audio_result::invalid_param;
}

void audio_output_release(audio_output* output)
{
    if (output == nullptr)
        return;
    delete output;
    pa_release();
}

// ---------------------------------------------------------------- capture

INT32 audio_capture_create(const audio_device_id* id, audio_capture** out)
{
    return device_object_create(id, true, out);
}

INT32 audio_capture_get_caps(audio_capture* capture, INT32* channels, UINT32* formats)
{
    if (capture == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(pa_lock);
    const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(capture->device);
    if (info == nullptr)
        return audio_result::generic;
    if (channels)
        *channels = info->maxInputChannels;
    if (formats) {
        // The flags in their order: per rate, mono 8, stereo 8, mono 16,
        // stereo 16 (the three lowest rates) or mono 8, stereo 8, mono 16,
        // stereo 16 at bit pairs (the higher ones).
        struct flag_row {
            UINT32 flag;
            INT32 rate, channels, bits;
        };
        static const flag_row rows[] = {
            {0x1, 11025, 1, 8},      {0x2, 11025, 2, 8},      {0x4, 11025, 1, 16},     {0x8, 11025, 2, 16},
            {0x10, 22050, 1, 8},     {0x20, 22050, 2, 8},     {0x40, 22050, 1, 16},    {0x80, 22050, 2, 16},
            {0x100, 44100, 1, 8},    {0x200, 44100, 2, 8},    {0x400, 44100, 1, 16},   {0x800, 44100, 2, 16},
            {0x1000, 48000, 1, 8},   {0x2000, 48000, 2, 8},   {0x4000, 48000, 1, 16},  {0x8000, 48000, 2, 16},
            {0x10000, 96000, 1, 8},  {0x20000, 96000, 2, 8},  {0x40000, 96000, 1, 16}, {0x80000, 96000, 2, 16},
        };
        UINT32 f = 0;
        for (const flag_row& r : rows)
            if (format_supported(capture->device, r.channels, r.rate, r.bits))
                f |= r.flag;
        *formats = f;
    }
    return audio_result::ok;
}

void audio_capture_release(audio_capture* capture)
{
    if (capture == nullptr)
        return;
    delete capture;
    pa_release();
}

INT32 audio_capture_buffer_create(audio_capture* capture, const audio_wave_format& format, INT32 buffer_bytes,
                                  audio_capture_buffer** out)
{
    if (out == nullptr || capture == nullptr || buffer_bytes <= 0)
        return audio_result::invalid_param;
    *out = nullptr;
    const INT32 align = format.channels * ((format.bits + 7) / 8);
    if (align <= 0 || buffer_bytes % align != 0)
        return audio_result::invalid_param;
    {
        std::lock_guard<std::mutex> hold(pa_lock);
        if (!format_supported(capture->device, format.channels, format.rate, format.bits))
            return audio_result::bad_format;
    }
    audio_capture_buffer* b = new audio_capture_buffer;
    b->capture = capture;
    b->format = format;
    b->ring.assign(static_cast<size_t>(buffer_bytes), 0);
    *out = b;
    return audio_result::ok;
}

INT32 audio_capture_buffer_set_notifications(audio_capture_buffer* buffer, INT32 count, const UINT32* offsets,
                                             audio_event* const* events)
{
    if (buffer == nullptr || count < 0 || (count > 0 && (offsets == nullptr || events == nullptr)))
        return audio_result::invalid_param;
    if (buffer->started)
        return audio_result::invalid_call;
    for (INT32 i = 0; i < count; i++)
        if (events[i] == nullptr || (offsets[i] != AUDIO_NOTIFY_STOP && offsets[i] >= buffer->ring.size()))
            return audio_result::invalid_param;
    buffer->offsets.assign(offsets, offsets + count);
    buffer->events.assign(events, events + count);
    return audio_result::ok;
}

void audio_capture_buffer::notify(UINT32 from, UINT32 count)
{
    const UINT32 size = static_cast<UINT32>(ring.size());
    for (size_t i = 0; i < offsets.size(); i++) {
        const UINT32 o = offsets[i];
        if (o == AUDIO_NOTIFY_STOP)
            continue;
        // Written bytes from..from+count-1 (modulo size) hold offset o.
        const UINT32 d = (o + size - from) % size;
        if (d < count)
            audio_event_set(events[i]);
    }
}

void audio_capture_buffer::notify_stop()
{
    for (size_t i = 0; i < offsets.size(); i++)
        if (offsets[i] == AUDIO_NOTIFY_STOP)
            audio_event_set(events[i]);
}

void audio_capture_buffer::run()
{
    system_thread_set_name("audio_capture");
    const INT32 frame_bytes = format.channels * ((format.bits + 7) / 8);
    // About 5 ms a read.
    const INT32 chunk_frames = format.rate / 200 > 16 ? format.rate / 200 : 16;
    std::vector<UINT8> chunk(static_cast<size_t>(chunk_frames * frame_bytes));
    const UINT32 size = static_cast<UINT32>(ring.size());
    UINT32 position = 0;
    const INT64 t0 = system_monotonic_ns();
    INT64 frames = 0;
    while (!stop_request.load()) {
        const PaError e = pa_calls.Pa_ReadStream(stream, chunk.data(), static_cast<unsigned long>(chunk_frames));
        if (e != paNoError && e != paInputOverflowed)
            std::memset(chunk.data(), format.bits == 8 ? 0x80 : 0, chunk.size());
        // Into the ring, wrapping, then the notifications of what was written.
        UINT32 left = static_cast<UINT32>(chunk.size());
        const UINT8* from = chunk.data();
        while (left > 0) {
            const UINT32 n = left < size - position ? left : size - position;
            std::memcpy(ring.data() + position, from, n);
            notify(position, n);
            position = (position + n) % size;
            from += n;
            left -= n;
        }
        frames += chunk_frames;
        const INT64 due = t0 + frames * 1000000000LL / format.rate;
        if (system_monotonic_ns() < due)
            system_sleep_until_ns(due);
    }
}

INT32 audio_capture_buffer_start(audio_capture_buffer* buffer)
{
    if (buffer == nullptr)
        return audio_result::invalid_param;
    if (buffer->started)
        return audio_result::ok;
    {
        std::lock_guard<std::mutex> hold(pa_lock);
        const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(buffer->capture->device);
        if (info == nullptr)
            return audio_result::no_driver;
        PaStreamParameters in{};
        in.device = buffer->capture->device;
        in.channelCount = buffer->format.channels;
        in.sampleFormat = sample_format(buffer->format.bits);
        in.suggestedLatency = info->defaultLowInputLatency;
        alsa_quiet_scope quiet;
        if (pa_calls.Pa_OpenStream(&buffer->stream, &in, nullptr, buffer->format.rate,
                                   paFramesPerBufferUnspecified, paNoFlag, nullptr, nullptr) != paNoError) {
            buffer->stream = nullptr;
            return audio_result::allocated;
        }
        if (pa_calls.Pa_StartStream(buffer->stream) != paNoError) {
            pa_calls.Pa_CloseStream(buffer->stream);
            buffer->stream = nullptr;
            return audio_result::generic;
        }
    }
    buffer->stop_request = false;
    buffer->started = true;
    buffer->thread = std::thread([buffer] { buffer->run(); });
    return audio_result::ok;
}

INT32 audio_capture_buffer_stop(audio_capture_buffer* buffer)
{
    if (buffer == nullptr)
        return audio_result::invalid_param;
    if (!buffer->started)
        return audio_result::ok;
    buffer->stop_request = true;
    if (buffer->thread.joinable())
        buffer->thread.join();
    {
        std::lock_guard<std::mutex> hold(pa_lock);
        pa_calls.Pa_StopStream(buffer->stream);
        pa_calls.Pa_CloseStream(buffer->stream);
    }
    buffer->stream = nullptr;
    buffer->started = false;
    buffer->notify_stop();
    return audio_result::ok;
}

INT32 audio_capture_buffer_lock(audio_capture_buffer* buffer, UINT32 offset, UINT32 bytes, void** part_1,
                                UINT32* bytes_1, void** part_2, UINT32* bytes_2)
{
    if (buffer == nullptr || part_1 == nullptr || bytes_1 == nullptr)
        return audio_result::invalid_param;
    const UINT32 size = static_cast<UINT32>(buffer->ring.size());
    if (offset >= size || bytes > size)
        return audio_result::invalid_param;
    const UINT32 first = bytes < size - offset ? bytes : size - offset;
    *part_1 = buffer->ring.data() + offset;
    *bytes_1 = first;
    if (part_2)
        *part_2 = first < bytes ? buffer->ring.data() : nullptr;
    if (bytes_2)
        *bytes_2 = bytes - first;
    return audio_result::ok;
}

INT32 audio_capture_buffer_unlock(audio_capture_buffer* buffer, void*, UINT32, void*, UINT32)
{
    return buffer ? audio_result::ok : audio_result::invalid_param;
}

void audio_capture_buffer_release(audio_capture_buffer* buffer)
{
    if (buffer == nullptr)
        return;
    audio_capture_buffer_stop(buffer);
    delete buffer;
}

// ---------------------------------------------------------------- output buffers

class audio_output_buffer {
public:
    audio_output* output = nullptr;
    audio_wave_format format;
    INT32 frame_bytes = 0;
    std::vector<UINT8> data;
    std::mutex lock;  // the fields below, between the caller and the thread
    UINT32 frames = 0;
    double position = 0;  // in frames
    bool playing = false;     // from play until the thread has handed the last frames to the device
    bool played_out = false;  // the last frames are taken; the thread is finishing with the device
    bool looping = false;
    bool stream = false;  // played frames turn to silence
    INT32 volume = 0;
    INT32 pan = 0;
    UINT32 frequency = 0;
    std::thread thread;
    std::atomic<bool> stop_request{false};

    void run();
    // Fills `out` with n frames from the current position; false when a
    // non-looping buffer played out (then out holds the last frames, count
    // in *written, and the position is back at the start; the buffer counts
    // as playing until the thread has stopped the device, so that what it
    // wrote has all reached the device when the status says stopped).
    bool fill(UINT8* out, UINT32 n, UINT32* written);
    void join();
};

namespace {

// One sample as a signed value (8-bit samples are unsigned).
INT32 sample_read(const UINT8* p, INT32 bits)
{
    switch (bits) {
    case 8:
        return static_cast<INT32>(p[0]) - 128;
    case 16:
        return static_cast<INT16>(static_cast<UINT16>(p[0] | (p[1] << 8)));
    case 24: {
        const INT32 v = p[0] | (p[1] << 8) | (p[2] << 16);
        return (v & 0x800000) ? v - 0x1000000 : v;
    }
    default: {
        UINT32 v = 0;
        std::memcpy(&v, p, 4);
        return static_cast<INT32>(v);
    }
    }
}

void sample_write(UINT8* p, INT32 bits, double v)
{
    const double top = bits == 8 ? 127.0 : bits == 16 ? 32767.0 : bits == 24 ? 8388607.0 : 2147483647.0;
    v = v > top ? top : (v < -top - 1 ? -top - 1 : v);
    const INT32 i = static_cast<INT32>(v);
    switch (bits) {
    case 8:
        p[0] = static_cast<UINT8>(i + 128);
        break;
    case 16:
        p[0] = static_cast<UINT8>(i & 0xFF);
        p[1] = static_cast<UINT8>((i >> 8) & 0xFF);
        break;
    case 24:
        p[0] = static_cast<UINT8>(i & 0xFF);
        p[1] = static_cast<UINT8>((i >> 8) & 0xFF);
        p[2] = static_cast<UINT8>((i >> 16) & 0xFF);
        break;
    default:
        std::memcpy(p, &i, 4);
        break;
    }
}

// Hundredths of a decibel as a gain (0 at -10000).
double gain_of(INT32 level)
{
    return level <= -10000 ? 0.0 : std::pow(10.0, level / 2000.0);
}

}  // namespace

bool audio_output_buffer::fill(UINT8* out, UINT32 n, UINT32* written)
{
    std::lock_guard<std::mutex> hold(lock);
    const INT32 channels = format.channels;
    const INT32 sample_bytes = (format.bits + 7) / 8;
    const double step = static_cast<double>(frequency) / format.rate;
    double gains[2] = {gain_of(volume), gain_of(volume)};
    if (channels == 2) {
        // A pan lowers the other side.
        if (pan > 0)
            gains[0] *= gain_of(-pan);
        else if (pan < 0)
            gains[1] *= gain_of(pan);
    }
    const bool plain = gains[0] == 1.0 && gains[1] == 1.0;
    UINT32 k = 0;
    for (; k < n; k++) {
        UINT32 f = static_cast<UINT32>(position);
        if (f >= frames) {
            if (!looping || frames == 0)
                break;
            position -= frames;
            f = static_cast<UINT32>(position);
            if (f >= frames)
                f = 0, position = 0;
        }
        const UINT8* from = data.data() + static_cast<size_t>(f) * frame_bytes;
        UINT8* to = out + static_cast<size_t>(k) * frame_bytes;
        if (plain) {
            std::memcpy(to, from, static_cast<size_t>(frame_bytes));
        } else {
            for (INT32 c = 0; c < channels; c++)
                sample_write(to + c * sample_bytes, format.bits,
                             sample_read(from + c * sample_bytes, format.bits) * gains[c < 2 ? c : 1]);
        }
        if (stream)
            std::memset(data.data() + static_cast<size_t>(f) * frame_bytes, format.bits == 8 ? 0x80 : 0,
                        static_cast<size_t>(frame_bytes));
        position += step;
    }
    *written = k;
    if (k < n) {
        // Played out: back at the start; the thread ends playing once the
        // device has taken these last frames.
        played_out = true;
        position = 0;
        return false;
    }
    return true;
}

void audio_output_buffer::run()
{
    system_thread_set_name("audio_output");
    PaStream* stream = nullptr;
    {
        std::lock_guard<std::mutex> hold(pa_lock);
        const PaDeviceInfo* info = pa_calls.Pa_GetDeviceInfo(output->device);
        if (info) {
            PaStreamParameters p{};
            p.device = output->device;
            p.channelCount = format.channels;
            p.sampleFormat = sample_format(format.bits);
            p.suggestedLatency = info->defaultLowOutputLatency;
            alsa_quiet_scope quiet;
            if (pa_calls.Pa_OpenStream(&stream, nullptr, &p, format.rate, paFramesPerBufferUnspecified, paNoFlag,
                                       nullptr, nullptr) != paNoError)
                stream = nullptr;
            else if (pa_calls.Pa_StartStream(stream) != paNoError) {
                pa_calls.Pa_CloseStream(stream);
                stream = nullptr;
            }
        }
    }
    // About 5 ms a write.
    const UINT32 chunk_frames = format.rate / 200 > 16 ? static_cast<UINT32>(format.rate / 200) : 16;
    std::vector<UINT8> chunk(static_cast<size_t>(chunk_frames) * frame_bytes);
    const INT64 t0 = system_monotonic_ns();
    INT64 done = 0;
    bool more = true;
    while (more && !stop_request.load()) {
        UINT32 n = 0;
        more = fill(chunk.data(), chunk_frames, &n);
        if (n > 0 && stream)
            pa_calls.Pa_WriteStream(stream, chunk.data(), n);
        done += n;
        const INT64 due = t0 + done * 1000000000LL / format.rate;
        if (system_monotonic_ns() < due)
            system_sleep_until_ns(due);
    }
    if (stream) {
        std::lock_guard<std::mutex> hold(pa_lock);
        pa_calls.Pa_StopStream(stream);
        pa_calls.Pa_CloseStream(stream);
    }
    std::lock_guard<std::mutex> hold(lock);
    playing = false;
}

void audio_output_buffer::join()
{
    if (thread.joinable())
        thread.join();
}

INT32 audio_output_buffer_create(audio_output* output, const audio_wave_format& format, UINT32 bytes,
                                 audio_output_buffer** out)
{
    if (out == nullptr)
        return audio_result::invalid_param;
    *out = nullptr;
    if (output == nullptr)
        return audio_result::invalid_param;
    if (sample_format(format.bits) == 0 || format.channels < 1 || format.channels > 8 || format.rate < 100 ||
        format.rate > 200000)
        return audio_result::bad_format;
    const INT32 frame_bytes = format.channels * ((format.bits + 7) / 8);
    if (bytes == 0 || bytes % static_cast<UINT32>(frame_bytes) != 0 || bytes > 0x40000000u)
        return audio_result::invalid_param;
    audio_output_buffer* b = new audio_output_buffer;
    b->output = output;
    b->format = format;
    b->frame_bytes = frame_bytes;
    b->data.assign(bytes, format.bits == 8 ? 0x80 : 0);
    b->frames = bytes / static_cast<UINT32>(frame_bytes);
    b->frequency = static_cast<UINT32>(format.rate);
    *out = b;
    return audio_result::ok;
}

INT32 audio_output_stream_create(audio_output* output, const audio_wave_format& format, UINT32 bytes,
                                 audio_output_buffer** out)
{
    const INT32 r = audio_output_buffer_create(output, format, bytes, out);
    if (r == audio_result::ok) {
        (*out)->stream = true;
        (*out)->looping = true;
    }
    return r;
}

INT32 audio_output_buffer_write(audio_output_buffer* buffer, UINT32 offset, const void* data, UINT32 bytes)
{
    if (buffer == nullptr || (data == nullptr && bytes > 0))
        return audio_result::invalid_param;
    const size_t size = buffer->data.size();
    if (offset >= size || bytes > size || offset % static_cast<UINT32>(buffer->frame_bytes) != 0 ||
        bytes % static_cast<UINT32>(buffer->frame_bytes) != 0)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    const size_t first = std::min<size_t>(bytes, size - offset);
    std::memcpy(buffer->data.data() + offset, data, first);
    if (first < bytes)
        std::memcpy(buffer->data.data(), static_cast<const UINT8*>(data) + first, bytes - first);
    return audio_result::ok;
}

INT32 audio_output_buffer_lock(audio_output_buffer* buffer, void** data, UINT32* bytes)
{
    if (buffer == nullptr || data == nullptr || bytes == nullptr)
        return audio_result::invalid_param;
    *data = buffer->data.data();
    *bytes = static_cast<UINT32>(buffer->data.size());
    return audio_result::ok;
}

INT32 audio_output_buffer_unlock(audio_output_buffer* buffer)
{
    return buffer ? audio_result::ok : audio_result::invalid_param;
}

INT32 audio_output_buffer_play(audio_output_buffer* buffer, bool looping)
{
    if (buffer == nullptr)
        return audio_result::invalid_param;
    {
        std::lock_guard<std::mutex> hold(buffer->lock);
        buffer->looping = looping;
        if (buffer->playing && !buffer->played_out)
            return audio_result::ok;
    }
    // A thread that played out ends (or has ended); a stopped one is gone.
    buffer->join();
    {
        std::lock_guard<std::mutex> hold(buffer->lock);
        buffer->playing = true;
        buffer->played_out = false;
    }
    buffer->stop_request = false;
    buffer->thread = std::thread([buffer] { buffer->run(); });
    return audio_result::ok;
}

INT32 audio_output_buffer_stop(audio_output_buffer* buffer)
{
    if (buffer == nullptr)
        return audio_result::invalid_param;
    buffer->stop_request = true;
    buffer->join();
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->playing = false;
    return audio_result::ok;
}

INT32 audio_output_buffer_get_status(audio_output_buffer* buffer, UINT32* status)
{
    if (buffer == nullptr || status == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    *status = buffer->playing ? (AUDIO_BUFFER_PLAYING | (buffer->looping ? AUDIO_BUFFER_LOOPING : 0)) : 0;
    return audio_result::ok;
}

INT32 audio_output_buffer_get_position(audio_output_buffer* buffer, UINT32* bytes)
{
    if (buffer == nullptr || bytes == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    UINT32 f = static_cast<UINT32>(buffer->position);
    if (f > buffer->frames)
        f = buffer->frames;
    *bytes = f * static_cast<UINT32>(buffer->frame_bytes);
    return audio_result::ok;
}

INT32 audio_output_buffer_set_position(audio_output_buffer* buffer, UINT32 bytes)
{
    if (buffer == nullptr || bytes > buffer->data.size())
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->position = bytes / static_cast<UINT32>(buffer->frame_bytes);
    return audio_result::ok;
}

INT32 audio_output_buffer_set_volume(audio_output_buffer* buffer, INT32 volume)
{
    if (buffer == nullptr || volume < -10000 || volume > 0)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->volume = volume;
    return audio_result::ok;
}

INT32 audio_output_buffer_get_volume(audio_output_buffer* buffer, INT32* volume)
{
    if (buffer == nullptr || volume == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    *volume = buffer->volume;
    return audio_result::ok;
}

INT32 audio_output_buffer_set_pan(audio_output_buffer* buffer, INT32 pan)
{
    if (buffer == nullptr || pan < -10000 || pan > 10000)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->pan = pan;
    return audio_result::ok;
}

INT32 audio_output_buffer_get_pan(audio_output_buffer* buffer, INT32* pan)
{
    if (buffer == nullptr || pan == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    *pan = buffer->pan;
    return audio_result::ok;
}

INT32 audio_output_buffer_set_frequency(audio_output_buffer* buffer, UINT32 hz)
{
    if (buffer == nullptr || hz < 100 || hz > 200000)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->frequency = hz;
    return audio_result::ok;
}

INT32 audio_output_buffer_get_frequency(audio_output_buffer* buffer, UINT32* hz)
{
    if (buffer == nullptr || hz == nullptr)
        return audio_result::invalid_param;
    std::lock_guard<std::mutex> hold(buffer->lock);
    *hz = buffer->frequency;
    return audio_result::ok;
}

void audio_output_buffer_release(audio_output_buffer* buffer)
{
    if (buffer == nullptr)
        return;
    audio_output_buffer_stop(buffer);
    delete buffer;
}
