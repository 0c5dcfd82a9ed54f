// The MIDI side of the traxs: reads of the controller table, the kind of a
// trax made by an auto connect and the controller output. View thread only.
#include "net/trax_net.h"

#include "base/print.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "tree/traxs.h"

// While this pointer is null, trax_midi_out sends nothing and returns false; a result other than 0
// counts as an error.
INT32 (*midi_out_short_message)(UINT32 message) = nullptr;

namespace {

void set_kind(c_obj_ui* obj, INT32 channel, INT32 control)
{
    // The check is what makes the downcast valid; any other object is left alone.
    if (is_trax(obj))
        static_cast<c_trax*>(obj)->make_midi_controller(channel, control);
}

void send(INT32 channel, INT32 control, FLOAT32 value)
{
    trax_midi_out(channel, control, value);
}

}  // namespace

bool trax_midi_out(INT32 channel, INT32 control, FLOAT32 value, UINT8* bytes)
{
    // Channel and control count from 1: channel 2, control 8, value 100.7 give B1 07 64, the
    // fraction being cut.
    const UINT8 b[3] = {static_cast<UINT8>(0xB0 | ((channel - 1) & 15)), static_cast<UINT8>(control - 1),
                        static_cast<UINT8>(static_cast<INT32>(value))};
    // Filled before the device checks, so the caller gets the message even when false is returned.
    if (bytes)
        for (int k = 0; k < 3; k++)
            bytes[k] = b[k];
    c_midi* device = midi_objects[0];
    if (device == nullptr)
        return false;
    const bool verbose = g_midi.verbose.master;
    if (!device->out_open || midi_out_short_message == nullptr) {
        if (verbose)
            print_verbose("%s%x %x %x", "OUT asked but inactive ", b[0], b[1], b[2]);
        return false;
    }
    if (verbose)
        print_verbose("%s%x %x %x", "OUT ", b[0], b[1], b[2]);
    // The status byte goes lowest: B1 07 64 is passed as 0x6407B1.
    const INT32 r = midi_out_short_message(static_cast<UINT32>(b[0]) | (static_cast<UINT32>(b[1]) << 8) |
                                           (static_cast<UINT32>(b[2]) << 16));
    if (r != 0)
        print_error("%s() MIDI output error %d", "trax_midi_out", r);
    return r == 0;
}

void trax_net_plug()
{
    // send and set_kind are local to this file, so outside code reaches them only through these
    // pointers.
    trax_midi_control_read = midi_get_control_trax;
    trax_midi_send = send;
    midi_trax_kind_set = set_kind;
}
