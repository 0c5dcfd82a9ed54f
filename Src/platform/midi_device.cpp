// MIDI devices over RtMidi on the ALSA sequencer, the in-process test
// back-end and the virtual ports of the real-port tests. Any thread: the
// back-end switch and the test devices are guarded by one mutex; an input's
// started flag is atomic because the sequencer thread reads it.
#include "platform/midi_device.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace midi_device {

namespace {

// Holds one text per thread, so a failure must be read through last_error on the thread that got
// it. Callers that hand work to RtMidi empty it first and look at its first byte afterwards, which
// turns the error callback into a failure flag. Text beyond 255 characters is cut.
thread_local char error_text[256] = "";

void error_set(const char* format, const char* detail = "")
{
    std::snprintf(error_text, sizeof error_text, format, detail);
}

UINT32 monotonic_ms()
{
    // The count wraps after about 49.7 days, but differences stay right because the subtraction is
    // unsigned: opened at 0xFFFFFFF0 and read at 0x10 gives 0x20, 32 ms.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UINT32>(static_cast<UINT64>(now.tv_sec) * 1000u + static_cast<UINT64>(now.tv_nsec) / 1000000u);
}

// RtMidi reports through this instead of throwing or writing to stderr.
void rtmidi_error(RtMidiError::Type, const std::string& text, void*)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is
    // harmless.
    error_set("%s", text.c_str());
}

// The bytes of a short message word: as many as its status asks.
INT32 short_length(UINT32 word)
{
    const UINT32 status = word & 0xFF;
    // Channel messages carry the channel in the low four bits, so these are masked off first: 0x93
    // becomes 0x90 and takes 3 bytes, 0xC5 becomes 0xC0 and takes 2.
    if (status < 0xF0) {
        const UINT32 kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    // System messages use the whole byte as their kind: 0xF2 has two data bytes, 0xF1 and 0xF3
    // have one, and the rest, such as 0xF8, are the status alone.
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

// One received message to an input's callback, by kind: a short message as
// its word (IN_DATA), a whole system-exclusive message (IN_LONGDATA), one
// cut short (IN_LONGERROR), bytes that start with no status (IN_ERROR).
void deliver_bytes(in_callback callback, void* user, const unsigned char* bytes, size_t length, UINT32 date)
{
    if (callback == nullptr || bytes == nullptr || length == 0)
        return;
    // The callback gets only the kind and the date here, with a word of 0. F0 7E F7 is told as
    // IN_LONGDATA, F0 7E as IN_LONGERROR.
    if (bytes[0] == 0xF0) {
        callback(user, bytes[length - 1] == 0xF7 && length >= 2 ? IN_LONGDATA : IN_LONGERROR, 0, date);
        return;
    }
    if (bytes[0] < 0x80) {
        callback(user, IN_ERROR, 0, date);
        return;
    }
    // The first byte lands in the lowest eight bits, the layout out_short takes apart again: 90 3C
    // 64 becomes 0x643C90. Absent bytes stay 0 and bytes after the fourth are dropped.
    UINT32 word = 0;
    for (size_t i = 0; i < length && i < 4; i++)
        word |= static_cast<UINT32>(bytes[i]) << (8 * i);
    callback(user, IN_DATA, word, date);
}

// ---------------------------------------------------------------- test back-end state

struct test_in {
    bool open = false;
    in_callback callback = nullptr;
    void* user = nullptr;
    // Mirrors the flag of the input handle, so that an injection, which knows only the index, can
    // tell whether the input is started.
    bool started = false;
    UINT32 open_ms = 0;
};
// What was sent outlives the closing of the output: out_close clears only the open flag, so a test
// can still read the records, and a second opening adds to them.
struct test_out {
    bool open = false;
    std::vector<UINT32> words;
    std::vector<std::vector<UINT8>> longs;
};

struct test_state {
    bool on = false;
    std::vector<test_in> ins;
    std::vector<test_out> outs;
    // Both failure flags work once: the call that meets one clears it and fails, and the next call
    // succeeds.
    bool fail_start = false;
    bool fail_reset = false;
};

// Not recursive, so it must not be held while an input's callback runs or while another function
// that locks it is called.
std::mutex test_mutex;
test_state test;

// The answer may be stale once the lock is gone. The open functions lock again and check the index
// against the list, which is empty after a switch-off, so they then return ERR_BAD_DEVICE_ID.
bool test_on()
{
    std::lock_guard<std::mutex> lock(test_mutex);
    return test.on;
}

}  // namespace

// ---------------------------------------------------------------- handles

struct input {
    // Fixed at opening. Later calls go by this flag and not by the current switch, so a test
    // handle never reaches midi, which is null for it.
    bool is_test = false;
    INT32 index = 0;
    std::unique_ptr<RtMidiIn> midi;
    in_callback callback = nullptr;
    void* user = nullptr;
    std::atomic<bool> started{false};
    // Time zero for the dates given to the callback: they count from the opening, not from
    // in_start.
    UINT32 open_ms = 0;
};

struct output {
    bool is_test = false;
    INT32 index = 0;
    std::unique_ptr<RtMidiOut> midi;
};

// Has either a sink or a source, depending on the function that opened it; the other pointer stays
// null.
struct virtual_port {
    std::unique_ptr<RtMidiIn> sink;
    std::unique_ptr<RtMidiOut> source;
    // Guards received, which RtMidi's thread appends to while a test copies it.
    std::mutex mutex;
    std::vector<std::vector<UINT8>> received;
};

namespace {

// The sequencer thread: one message of an open input.
void rtmidi_in_callback(double, std::vector<unsigned char>* message, void* user)
{
    input* in = static_cast<input*>(user);
    // The port delivers from the moment it is opened, so messages that come before in_start or
    // after in_stop are dropped here, not kept for later.
    if (in == nullptr || message == nullptr || !in->started.load())
        return;
    deliver_bytes(in->callback, in->user, message->data(), message->size(), monotonic_ms() - in->open_ms);
}

// The sequencer thread: a fault RtMidi found in what an input received.
void rtmidi_in_error(RtMidiError::Type, const std::string& text, void* user)
{
    // The text goes to the thread RtMidi calls from. During openPort that is the opening thread,
    // which is how in_open learns the reason; the input is not started yet, so the callback stays
    // silent.
    error_set("%s", text.c_str());
    input* in = static_cast<input*>(user);
    if (in != nullptr && in->started.load())
        in->callback(in->user, IN_ERROR, 0, monotonic_ms() - in->open_ms);
}

// Returns null with the error text set on failure. The constructor can throw before an error
// callback exists, hence the try block; later faults arrive through rtmidi_error unless the caller
// installs another handler.
template <class T>
std::unique_ptr<T> rtmidi_make(const char* client)
{
    if (!sequencer_present()) {
        error_set("the ALSA sequencer (/dev/snd/seq) is missing");
        return nullptr;
    }
    try {
        auto midi = std::make_unique<T>(RtMidi::LINUX_ALSA, client);
        midi->setErrorCallback(&rtmidi_error, nullptr);
        return midi;
    } catch (const std::exception& e) {
        error_set("%s", e.what());
        return nullptr;
    }
}

// One lister per direction, made on first use; guarded by list_mutex.
std::mutex list_mutex;

// The static is separate for each T, so inputs and outputs have their own client. After a failed
// creation it stays null and the next call tries again. The caller must hold list_mutex, which
// also covers the use of the returned pointer.
template <class T>
T* lister()
{
    static std::unique_ptr<T> midi;
    if (!midi)
        midi = rtmidi_make<T>("Quorvel list");
    return midi.get();
}

// A missing sequencer gives 0, the same as a system without ports.
template <class T>
INT32 system_count()
{
    std::lock_guard<std::mutex> lock(list_mutex);
    T* midi = lister<T>();
    return midi ? static_cast<INT32>(midi->getPortCount()) : 0;
}

template <class T>
INT32 system_name(INT32 index, char* out, INT32 size)
{
    std::lock_guard<std::mutex> lock(list_mutex);
    T* midi = lister<T>();
    // The count is taken under the same lock as the name that follows, from the same client.
    if (midi == nullptr || index < 0 || index >= static_cast<INT32>(midi->getPortCount())) {
        error_set("no such device");
        return ERR_BAD_DEVICE_ID;
    }
    const std::string name = midi->getPortName(static_cast<unsigned>(index));
    // A name longer than the buffer is cut and still terminated. The size is positive here because
    // in_name and out_name refuse other values first.
    std::snprintf(out, static_cast<size_t>(size), "%s", name.c_str());
    return ERR_OK;
}

}  // namespace

bool sequencer_present()
{
    // Asks for both read and write access, so a device node the user may not open counts as
    // missing too.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

const char* last_error()
{
    // Points into the calling thread's buffer: the next error on that thread overwrites it, and a
    // success does not necessarily empty it.
    return error_text;
}

// ---------------------------------------------------------------- lists

INT32 in_count()
{
    {
        // The inner block releases test_mutex before system_count takes list_mutex, so the two are
        // not held together and no lock order has to be kept.
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.on)
            return static_cast<INT32>(test.ins.size());
    }
    return system_count<RtMidiIn>();
}

INT32 out_count()
{
    {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.on)
            return static_cast<INT32>(test.outs.size());
    }
    return system_count<RtMidiOut>();
}

INT32 in_name(INT32 index, char* out, INT32 size)
{
    if (out == nullptr || size <= 0)
        return ERR_INVALID_PARAM;
    {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.on) {
            if (index < 0 || index >= static_cast<INT32>(test.ins.size()))
                return ERR_BAD_DEVICE_ID;
            std::snprintf(out, static_cast<size_t>(size), "Test In %d", index);
            return ERR_OK;
        }
    }
    return system_name<RtMidiIn>(index, out, size);
}

INT32 out_name(INT32 index, char* out, INT32 size)
{
    if (out == nullptr || size <= 0)
        return ERR_INVALID_PARAM;
    {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.on) {
            if (index < 0 || index >= static_cast<INT32>(test.outs.size()))
                return ERR_BAD_DEVICE_ID;
            std::snprintf(out, static_cast<size_t>(size), "Test Out %d", index);
            return ERR_OK;
        }
    }
    return system_name<RtMidiOut>(index, out, size);
}

// ---------------------------------------------------------------- input

INT32 in_open(INT32 index, in_callback callback, void* user, input** out)
{
    if (out == nullptr || callback == nullptr)
        return ERR_INVALID_PARAM;
    *out = nullptr;
    if (test_on()) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (index < 0 || index >= static_cast<INT32>(test.ins.size())) {
            error_set("no such device");
            return ERR_BAD_DEVICE_ID;
        }
        test_in& t = test.ins[static_cast<size_t>(index)];
        if (t.open) {
            error_set("device open already");
            return ERR_ALLOCATED;
        }
        // Claims the slot, not yet started. The handle takes the same open_ms below, so injected
        // messages are dated from the same zero.
        t = test_in{true, callback, user, false, monotonic_ms()};
        input* in = new input;
        in->is_test = true;
        in->index = index;
        in->callback = callback;
        in->user = user;
        in->open_ms = t.open_ms;
        *out = in;
        return ERR_OK;
    }
    // in_count locks test_mutex itself, so this must run with no lock held.
    if (index < 0 || index >= in_count()) {
        error_set("no such device");
        return ERR_BAD_DEVICE_ID;
    }
    // Owned by the unique_ptr until the port is open, so an early return frees the input together
    // with its RtMidi client.
    auto in = std::make_unique<input>();
    in->midi = rtmidi_make<RtMidiIn>("Quorvel");
    if (!in->midi)
        return ERR_NOT_SUPPORTED;
    in->index = index;
    in->callback = callback;
    in->user = user;
    in->open_ms = monotonic_ms();
    // Old text would otherwise hide the general message below, which is set only when RtMidi gave
    // no reason of its own.
    error_text[0] = 0;
    // System-exclusive messages are told (as long data), not decoded.
    in->midi->ignoreTypes(false, false, true);
    // Replaces the handler set by rtmidi_make, so faults reach this input's callback. Both
    // callbacks are in place before the port opens, and the address they hold stays valid because
    // release hands over the same object.
    in->midi->setErrorCallback(&rtmidi_in_error, in.get());
    in->midi->setCallback(&rtmidi_in_callback, in.get());
    in->midi->openPort(static_cast<unsigned>(index), "Quorvel In");
    // With an error callback installed openPort does not throw, so the state of the port is what
    // tells success.
    if (!in->midi->isPortOpen()) {
        if (error_text[0] == 0)
            error_set("the port could not be opened");
        return ERR_ALLOCATED;
    }
    *out = in.release();
    return ERR_OK;
}

INT32 in_start(input* in)
{
    if (in == nullptr)
        return ERR_INVALID_HANDLE;
    if (in->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.fail_start) {
            test.fail_start = false;
            error_set("start refused");
            return ERR_NO_MEM;
        }
        // The index is checked again because the back-end may have been switched off or set up
        // with fewer inputs since this handle was opened.
        if (in->index < static_cast<INT32>(test.ins.size()))
            test.ins[static_cast<size_t>(in->index)].started = true;
    }
    // Opens the gate that rtmidi_in_callback checks; a refused start returns before this and
    // leaves it shut.
    in->started.store(true);
    return ERR_OK;
}

INT32 in_stop(input* in)
{
    if (in == nullptr)
        return ERR_INVALID_HANDLE;
    // The port stays open and in_start can resume; only delivery to the callback ends.
    in->started.store(false);
    if (in->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (in->index < static_cast<INT32>(test.ins.size()))
            test.ins[static_cast<size_t>(in->index)].started = false;
    }
    return ERR_OK;
}

INT32 in_close(input* in)
{
    if (in == nullptr)
        return ERR_INVALID_HANDLE;
    in->started.store(false);
    if (in->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        // A fresh slot lets the index be opened again and makes further injections return false.
        if (in->index < static_cast<INT32>(test.ins.size()))
            test.ins[static_cast<size_t>(in->index)] = test_in{};
    } else if (in->midi) {
        // The callbacks hold a raw pointer to this input, so RtMidi must be detached before the
        // delete below.
        in->midi->cancelCallback();
        in->midi->closePort();
    }
    delete in;
    return ERR_OK;
}

// ---------------------------------------------------------------- output

INT32 out_open(INT32 index, output** out)
{
    if (out == nullptr)
        return ERR_INVALID_PARAM;
    *out = nullptr;
    if (test_on()) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (index < 0 || index >= static_cast<INT32>(test.outs.size())) {
            error_set("no such device");
            return ERR_BAD_DEVICE_ID;
        }
        test_out& t = test.outs[static_cast<size_t>(index)];
        if (t.open) {
            error_set("device open already");
            return ERR_ALLOCATED;
        }
        // Only the flag is set; words and longs from an earlier opening remain until
        // test_sent_clear or a new test_backend_on.
        t.open = true;
        output* o = new output;
        o->is_test = true;
        o->index = index;
        *out = o;
        return ERR_OK;
    }
    if (index < 0 || index >= out_count()) {
        error_set("no such device");
        return ERR_BAD_DEVICE_ID;
    }
    auto o = std::make_unique<output>();
    o->midi = rtmidi_make<RtMidiOut>("Quorvel");
    if (!o->midi)
        return ERR_NOT_SUPPORTED;
    o->index = index;
    error_text[0] = 0;
    o->midi->openPort(static_cast<unsigned>(index), "Quorvel Out");
    if (!o->midi->isPortOpen()) {
        if (error_text[0] == 0)
            error_set("the port could not be opened");
        return ERR_ALLOCATED;
    }
    *out = o.release();
    return ERR_OK;
}

INT32 out_reset(output* out)
{
    if (out == nullptr)
        return ERR_INVALID_HANDLE;
    if (out->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (test.fail_reset) {
            test.fail_reset = false;
            error_set("reset refused");
            return ERR_NO_MEM;
        }
    }
    return ERR_OK;
}

INT32 out_short(output* out, UINT32 word)
{
    if (out == nullptr)
        return ERR_INVALID_HANDLE;
    if (out->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        // The word is recorded whole, before the masking and shortening a real port applies.
        if (out->index < static_cast<INT32>(test.outs.size()))
            test.outs[static_cast<size_t>(out->index)].words.push_back(word);
        return ERR_OK;
    }
    // Data bytes are cut to seven bits, since a set top bit would read as a status: 0x643C90 goes
    // out as 90 3C 64.
    unsigned char bytes[3] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>((word >> 8) & 0x7F),
                              static_cast<unsigned char>((word >> 16) & 0x7F)};
    error_text[0] = 0;
    // Only the bytes the status asks for are sent: 0x05C0 goes out as C0 05, without the third
    // byte.
    out->midi->sendMessage(bytes, static_cast<size_t>(short_length(word)));
    // sendMessage returns nothing, so a text left by rtmidi_error since the clearing above is the
    // sign of failure.
    return error_text[0] ? ERR_NOT_SUPPORTED : ERR_OK;
}

INT32 out_long(output* out, const UINT8* bytes, INT32 length)
{
    if (out == nullptr)
        return ERR_INVALID_HANDLE;
    if (bytes == nullptr || length <= 0)
        return ERR_INVALID_PARAM;
    if (out->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        // Copies the bytes, so the caller's buffer may be reused at once.
        if (out->index < static_cast<INT32>(test.outs.size()))
            test.outs[static_cast<size_t>(out->index)].longs.emplace_back(bytes, bytes + length);
        return ERR_OK;
    }
    error_text[0] = 0;
    out->midi->sendMessage(bytes, static_cast<size_t>(length));
    return error_text[0] ? ERR_NOT_SUPPORTED : ERR_OK;
}

INT32 out_close(output* out)
{
    if (out == nullptr)
        return ERR_INVALID_HANDLE;
    if (out->is_test) {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (out->index < static_cast<INT32>(test.outs.size()))
            test.outs[static_cast<size_t>(out->index)].open = false;
    } else if (out->midi) {
        out->midi->closePort();
    }
    delete out;
    return ERR_OK;
}

// ---------------------------------------------------------------- test back-end

void test_backend_on(INT32 in_nb, INT32 out_nb)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    // Starts from nothing: records, open flags and pending failures of an earlier run are gone.
    // Handles from that run keep their index, which is why the calls on them check it against the
    // new lists.
    test = test_state{};
    test.on = true;
    test.ins.resize(static_cast<size_t>(in_nb < 0 ? 0 : in_nb));
    test.outs.resize(static_cast<size_t>(out_nb < 0 ? 0 : out_nb));
}

void test_backend_off()
{
    std::lock_guard<std::mutex> lock(test_mutex);
    // The default state has on false, so counts, names and new openings go to the real devices
    // again.
    test = test_state{};
}

namespace {

// A copy of test input index when it is open and started.
bool test_started_input(INT32 in_index, test_in& out)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    if (!test.on || in_index < 0 || in_index >= static_cast<INT32>(test.ins.size()))
        return false;
    const test_in& t = test.ins[static_cast<size_t>(in_index)];
    if (!t.open || !t.started)
        return false;
    // Handing out a copy lets the caller run the callback after the lock is released; a callback
    // that calls in_stop, for example, would otherwise deadlock.
    out = t;
    return true;
}

}  // namespace

bool test_inject_dated(INT32 in_index, UINT32 word, UINT32 date)
{
    test_in t;
    if (!test_started_input(in_index, t))
        return false;
    t.callback(t.user, IN_DATA, word, date);
    return true;
}

bool test_inject_bytes(INT32 in_index, const std::vector<UINT8>& bytes)
{
    test_in t;
    if (!test_started_input(in_index, t))
        return false;
    // Takes the same path as a real port's messages, so system-exclusive and faulty bytes are
    // sorted alike. An empty list reaches no callback, yet the result is true.
    deliver_bytes(t.callback, t.user, bytes.data(), bytes.size(), monotonic_ms() - t.open_ms);
    return true;
}

bool test_inject(INT32 in_index, UINT32 word)
{
    UINT32 open_ms = 0;
    {
        std::lock_guard<std::mutex> lock(test_mutex);
        if (!test.on || in_index < 0 || in_index >= static_cast<INT32>(test.ins.size()))
            return false;
        // Read even when the input is closed or stopped; test_inject_dated checks that again and
        // returns false.
        open_ms = test.ins[static_cast<size_t>(in_index)].open_ms;
    }
    return test_inject_dated(in_index, word, monotonic_ms() - open_ms);
}

std::vector<UINT32> test_sent_words(INT32 out_index)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    // An unknown index gives the same empty list as an output that was sent nothing.
    if (out_index < 0 || out_index >= static_cast<INT32>(test.outs.size()))
        return {};
    return test.outs[static_cast<size_t>(out_index)].words;
}

std::vector<std::vector<UINT8>> test_sent_long(INT32 out_index)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    if (out_index < 0 || out_index >= static_cast<INT32>(test.outs.size()))
        return {};
    return test.outs[static_cast<size_t>(out_index)].longs;
}

void test_sent_clear()
{
    std::lock_guard<std::mutex> lock(test_mutex);
    // Open flags are left alone, so a test can clear between steps without opening the outputs
    // again.
    for (test_out& o : test.outs) {
        o.words.clear();
        o.longs.clear();
    }
}

void test_fail_next_start()
{
    std::lock_guard<std::mutex> lock(test_mutex);
    // Stays armed until in_start is called on a test input, or until the back-end is switched,
    // which replaces the whole state.
    test.fail_start = true;
}

void test_fail_next_reset()
{
    std::lock_guard<std::mutex> lock(test_mutex);
    test.fail_reset = true;
}

bool test_in_is_open(INT32 index)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    return index >= 0 && index < static_cast<INT32>(test.ins.size()) && test.ins[static_cast<size_t>(index)].open;
}

bool test_out_is_open(INT32 index)
{
    std::lock_guard<std::mutex> lock(test_mutex);
    return index >= 0 && index < static_cast<INT32>(test.outs.size()) && test.outs[static_cast<size_t>(index)].open;
}

// ---------------------------------------------------------------- virtual ports

namespace {

void virtual_sink_callback(double, std::vector<unsigned char>* message, void* user)
{
    virtual_port* port = static_cast<virtual_port*>(user);
    if (port == nullptr || message == nullptr)
        return;
    std::lock_guard<std::mutex> lock(port->mutex);
    // Stores one entry per message, in order of arrival, copied because the vector belongs to
    // RtMidi.
    port->received.emplace_back(message->begin(), message->end());
}

}  // namespace

// Null means the client could not be made, with the reason in last_error. The caller owns the port
// and ends it with virtual_port_close.
virtual_port* virtual_source_open(const char* name)
{
    auto port = std::make_unique<virtual_port>();
    port->source = rtmidi_make<RtMidiOut>("Quorvel virtual");
    if (!port->source)
        return nullptr;
    port->source->openVirtualPort(name ? name : "Quorvel source");
    return port.release();
}

virtual_port* virtual_sink_open(const char* name)
{
    auto port = std::make_unique<virtual_port>();
    port->sink = rtmidi_make<RtMidiIn>("Quorvel virtual");
    if (!port->sink)
        return nullptr;
    // Set before the port appears, so the first message sent to it is recorded.
    port->sink->setCallback(&virtual_sink_callback, port.get());
    port->sink->openVirtualPort(name ? name : "Quorvel sink");
    return port.release();
}

bool virtual_source_send(virtual_port* port, const UINT8* bytes, INT32 length)
{
    // A port opened as a sink has no source and is refused here.
    if (port == nullptr || !port->source || bytes == nullptr || length <= 0)
        return false;
    error_text[0] = 0;
    port->source->sendMessage(bytes, static_cast<size_t>(length));
    return error_text[0] == 0;
}

std::vector<std::vector<UINT8>> virtual_sink_received(virtual_port* port)
{
    if (port == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(port->mutex);
    // A copy of everything received since the opening; reading does not empty the list.
    return port->received;
}

void virtual_port_close(virtual_port* port)
{
    if (port == nullptr)
        return;
    if (port->sink) {
        // Must come before the delete: members are destroyed in reverse order, so received and
        // mutex go before sink, and a message arriving then would touch them. A source has no
        // callback and is closed by its own destructor.
        port->sink->cancelCallback();
        port->sink->closePort();
    }
    delete port;
}

}  // namespace midi_device
