#pragma once
// MIDI devices: the input and output ports of the machine (the ALSA
// sequencer through RtMidi) or, for the tests, an in-process back-end whose
// inputs take injected messages and whose outputs keep what was sent.
// Failures are error numbers (the MIDI layer's classic ones, below) with a
// text in last_error(). Any thread; an input's callback runs on the input's
// own thread (the sequencer's, or the injecting thread of the test back-end).
#include <vector>

#include "base/types.h"

namespace midi_device {

// Error numbers: 0 is success.
constexpr INT32 ERR_OK = 0;
constexpr INT32 ERR_BAD_DEVICE_ID = 2;  // index not below the device count
constexpr INT32 ERR_ALLOCATED = 4;      // the device is open already
constexpr INT32 ERR_INVALID_HANDLE = 5;
constexpr INT32 ERR_NO_MEM = 7;
constexpr INT32 ERR_NOT_SUPPORTED = 8;
constexpr INT32 ERR_INVALID_PARAM = 11;

// Kinds of callback messages of an input.
constexpr UINT32 IN_OPEN = 961;
constexpr UINT32 IN_CLOSE = 962;
constexpr UINT32 IN_DATA = 963;
constexpr UINT32 IN_LONGDATA = 964;   // a system-exclusive message (not decoded)
constexpr UINT32 IN_ERROR = 965;      // bytes that are no MIDI message
constexpr UINT32 IN_LONGERROR = 966;  // a system-exclusive message cut short
constexpr UINT32 IN_MOREDATA = 972;   // messages coming faster than they are taken
// Kinds of the output's events, which the MIDI object reports itself: the
// output opened, closed, and a system-exclusive message sent through.
constexpr UINT32 OUT_OPEN = 967;
constexpr UINT32 OUT_CLOSE = 968;
constexpr UINT32 OUT_DONE = 969;

// word: status in the low byte, then data 1, data 2; date: milliseconds
// since the input was opened (monotonic clock).
typedef void (*in_callback)(void* user, UINT32 kind, UINT32 word, UINT32 date);

struct input;
struct output;

// Device counts (0 when the sequencer is missing).
INT32 in_count();
INT32 out_count();
// The device's name into out (size bytes, ended by a zero); 0 or an error.
INT32 in_name(INT32 index, char* out, INT32 size);
INT32 out_name(INT32 index, char* out, INT32 size);

// Opens input index; *out is the open input. Messages reach callback only
// between in_start and in_stop. 0 or an error (*out then null).
INT32 in_open(INT32 index, in_callback callback, void* user, input** out);
INT32 in_start(input* in);
INT32 in_stop(input* in);
// Closes and frees the input; waits for a callback under way to return,
// so it must not be called while holding a lock the callback takes.
INT32 in_close(input* in);

INT32 out_open(INT32 index, output** out);
INT32 out_reset(output* out);
// One short message: status | data1 << 8 | data2 << 16 (as many bytes as
// the status asks).
INT32 out_short(output* out, UINT32 word);
// A system-exclusive message of length bytes.
INT32 out_long(output* out, const UINT8* bytes, INT32 length);
INT32 out_close(output* out);

// The text of the calling thread's last failure here.
const char* last_error();

// True when the machine has the ALSA sequencer device.
bool sequencer_present();

// ---------------------------------------------------------------- test back-end

// Switches every later call to the in-process back-end with in_nb inputs
// ("Test In 0" ..) and out_nb outputs ("Test Out 0" ..), all closed and
// empty; test_backend_off goes back to the machine's devices.
void test_backend_on(INT32 in_nb, INT32 out_nb);
void test_backend_off();
// Delivers word to input index as the device would (on the calling thread,
// date = ms since open unless given); false when that input is not open.
bool test_inject(INT32 in_index, UINT32 word);
bool test_inject_dated(INT32 in_index, UINT32 word, UINT32 date);
// Delivers bytes to input index as the sequencer's input does: each kind of
// message as its callback kind (IN_DATA, IN_LONGDATA ...).
bool test_inject_bytes(INT32 in_index, const std::vector<UINT8>& bytes);
// The short words and the long messages sent on output index since the
// back-end was switched on (or cleared).
std::vector<UINT32> test_sent_words(INT32 out_index);
std::vector<std::vector<UINT8>> test_sent_long(INT32 out_index);
void test_sent_clear();
// The next in_start / out_reset fails with ERR_NO_MEM (once).
void test_fail_next_start();
void test_fail_next_reset();
// Whether input / output index is open on the test back-end.
bool test_in_is_open(INT32 index);
bool test_out_is_open(INT32 index);

// ---------------------------------------------------------------- virtual ports

// A port of this process on the sequencer that other clients see: a source
// appears among the inputs, a sink among the outputs. For the tests of real
// ports; null when the sequencer is missing.
struct virtual_port;
virtual_port* virtual_source_open(const char* name);
virtual_port* virtual_sink_open(const char* name);
// Sends bytes from a source; false on failure.
bool virtual_source_send(virtual_port* port, const UINT8* bytes, INT32 length);
// The messages a sink received so far (each as bytes).
std::vector<std::vector<UINT8>> virtual_sink_received(virtual_port* port);
void virtual_port_close(virtual_port* port);

}  // namespace midi_device
