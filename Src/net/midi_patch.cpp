// MIDI patching: patch lists, auto patch and depatch (run inside the value
// road under the MIDI data lock), auto connect (recorded there, carried out
// on the view thread) and the input patch table.
#include "net/midi_patch.h"

#include <cstdio>

#include "base/print.h"
#include "net/midi_notes.h"
#include "object/connex.h"
#include "object/param.h"
#include "object/param_focus.h"

// Keeps lists of patches between pairs of (channel, control), changes them from the next MIDI
// input when an auto operation is armed, and renames incoming controllers through a table. A
// trigger copies the last touched pair and arms a flag; midi_auto_patch_input later completes it
// with the pair that arrives. Auto connect takes two steps: midi_auto_connect records the pair
// under the data lock, then midi_auto_connect_service picks it up and calls the trax hook. Scans
// share one cursor per list, so a new search begins with a rewind.
c_midi_patcher_in midi_patcher_in;
void (*midi_trax_kind_set)(c_obj_ui* trax, INT32 channel, INT32 control) = nullptr;
void (*midi_trax_connect)(c_obj_ui* owner, c_param* param, INT32 channel, INT32 control) = nullptr;

namespace {

// A patch works in both directions, so either end may match.
bool has_end(const midi_patch& p, INT32 channel, INT32 control)
{
    return (p.channel_a == channel && p.control_a == control) || (p.channel_b == channel && p.control_b == control);
}

}  // namespace

// ---------------------------------------------------------------- lists

void midi_patch_add(midi_patch_list& list, INT32 channel_a, INT32 control_a, INT32 channel_b, INT32 control_b)
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    // The search starts at the cursor, so without the rewind an equal patch before it would be
    // missed. This also loses the place of a scan in progress on the same list.
    midi_patch_rewind(list);
    if (midi_patch_find(list, channel_a, control_a, channel_b, control_b) != nullptr) {
        print_debug("Midi : already patched %d/%d to %d/%d : skipping", channel_a, control_a, channel_b, control_b);
        return;
    }
    midi_patch patch;
    list.patches.push_back(midi_patch_set(patch, channel_a, control_a, channel_b, control_b));
}

bool midi_patch_parse(midi_patch& patch, C_PCHAR text)
{
    if (text == nullptr)
        return false;
    // Parsing into a local copy leaves the caller's patch untouched on failure. "1, 2, 3" reads
    // three fields and fails; "1 ,2, 3, 4" stops after one, because the comma must directly follow
    // the number.
    midi_patch p;
    if (std::sscanf(text, "%d, %d, %d, %d", &p.channel_a, &p.control_a, &p.channel_b, &p.control_b) != 4)
        return false;
    patch = p;
    return true;
}

INT32 midi_patch_parse_add(midi_patch_list& list, C_PCHAR text)
{
    if (text == nullptr)
        return 0;
    midi_patch p;
    const INT32 n = std::sscanf(text, "%d, %d, %d, %d", &p.channel_a, &p.control_a, &p.channel_b, &p.control_b);
    if (n == 4) {
        std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
        list.patches.push_back(p);
    }
    // sscanf gives a negative number for text that ends before the first field; callers see 0
    // instead.
    return n < 0 ? 0 : n;
}

bool midi_patch_remove_all(midi_patch_list& list, INT32 channel, INT32 control)
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    const size_t before = list.patches.size();
    std::erase_if(list.patches, [&](const midi_patch& p) { return has_end(p, channel, control); });
    // After a removal the cursor may lie past the end: 5 with three patches left becomes 3, which
    // reads as a finished scan.
    if (list.cursor > list.patches.size())
        list.cursor = list.patches.size();
    return list.patches.size() != before;
}

void midi_patch_rewind(midi_patch_list& list)
{
    list.cursor = 0;
}

bool midi_patch_find_partner(midi_patch_list& list, INT32 channel, INT32 control, INT32& out_channel,
                             INT32& out_control)
{
    while (list.cursor < list.patches.size()) {
        // The cursor moves on before the test, so repeated calls walk through the partners. With
        // patches (1,5,2,7) and (3,9,1,5), asking for (1,5) gives (2,7), then (3,9), then false
        // with the outputs unchanged.
        const midi_patch& p = list.patches[list.cursor++];
        if (p.channel_a == channel && p.control_a == control) {
            out_channel = p.channel_b;
            out_control = p.control_b;
            return true;
        }
        if (p.channel_b == channel && p.control_b == control) {
            out_channel = p.channel_a;
            out_control = p.control_a;
            return true;
        }
    }
    return false;
}

midi_patch* midi_patch_find(midi_patch_list& list, INT32 channel_a, INT32 control_a, INT32 channel_b,
                            INT32 control_b)
{
    const midi_patch wanted{channel_a, control_a, channel_b, control_b};
    while (list.cursor < list.patches.size()) {
        // The pointer given back refers into the list, so it must not be kept across a change to
        // the list.
        midi_patch& p = list.patches[list.cursor++];
        if (p == wanted)
            return &p;
    }
    return nullptr;
}

char* midi_patch_format(const midi_patch& patch)
{
    const int n = std::snprintf(midi_text, sizeof midi_text, "%d, %d, %d, %d", patch.channel_a, patch.control_a,
                                patch.channel_b, patch.control_b);
    // snprintf gives the length it wanted to write, so the result is held to the buffer and points
    // at the closing zero. The text lasts until the next log line uses the same buffer.
    return midi_text + (n < 0 ? 0 : (n >= MIDI_TEXT_SIZE ? MIDI_TEXT_SIZE - 1 : n));
}

midi_patch& midi_patch_set(midi_patch& patch, INT32 channel_a, INT32 control_a, INT32 channel_b, INT32 control_b)
{
    patch = {channel_a, control_a, channel_b, control_b};
    return patch;
}

void midi_patches_write(const midi_patch_list& list, FILE* file)
{
    if (file == nullptr)
        return;
    for (const midi_patch& p : list.patches)
        std::fprintf(file, "add_patch( %d, %d, %d, %d );\n", p.channel_a, p.control_a, p.channel_b, p.control_b);
}

// ---------------------------------------------------------------- auto operations

void midi_trig_auto_patch()
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    if (g_midi.verbose.event)
        print_debug("%s()", "midi_trig_auto_patch");
    // A second trigger cancels. Otherwise the source is fixed now, so inputs arriving later cannot
    // change it before the patch is made.
    if (g_midi.auto_patch_armed) {
        g_midi.auto_patch_armed = false;
        midi_print("AutoPatch( %d,%d ) Canceled", g_midi.auto_patch_channel, g_midi.auto_patch_control);
        return;
    }
    g_midi.auto_patch_channel = g_midi.touched_channel;
    g_midi.auto_patch_control = g_midi.touched_control;
    g_midi.auto_patch_armed = true;
    midi_print("AutoPatch( %d,%d ) -> Waiting for midi input", g_midi.auto_patch_channel, g_midi.auto_patch_control);
}

void midi_trig_auto_depatch()
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    if (g_midi.verbose.event)
        print_debug("%s()", "midi_trig_auto_depatch");
    if (g_midi.auto_depatch_armed) {
        g_midi.auto_depatch_armed = false;
        midi_print("AutoDepatch Canceled");
        return;
    }
    // Arming copies the last touched pair into the source, as auto patch does.
    g_midi.auto_patch_channel = g_midi.touched_channel;
    g_midi.auto_patch_control = g_midi.touched_control;
    g_midi.auto_depatch_armed = true;
    midi_print("AutoDepatch -> Waiting for midi input");
}

void midi_auto_connect_arm()
{
    midi_print("AutoConnect -> Waiting for midi input");
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    g_midi.auto_connect_armed = true;
}

void midi_auto_patch_input(INT32 channel, INT32 control)
{
    if (channel < 1 || channel >= MIDI_CHANNEL_NB)
        return;
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    if (g_midi.auto_patch_armed) {
        // Disarming first makes one input use up the request, even when the patch to itself is
        // refused.
        g_midi.auto_patch_armed = false;
        const INT32 sc = g_midi.auto_patch_channel;
        const INT32 sk = g_midi.auto_patch_control;
        if (sc == channel && sk == control) {
            print_error("AutoPatch( %d,%d ) to self refused", sc, sk);
        } else {
            midi_patch_add(midi_store_live.patch_list, sc, sk, channel, control);
            midi_print("AutoPatch( %d,%d ) <-> ( %d,%d )  Done ", sc, sk, channel, control);
        }
    }
    if (g_midi.auto_depatch_armed) {
        g_midi.auto_depatch_armed = false;
        // The pair that just arrived selects the patches to remove, not the source copied at
        // arming.
        if (midi_patch_remove_all(midi_store_live.patch_list, channel, control))
            midi_print("AutoDepatch( %d,%d ) Done ", channel, control);
        else
            print_error("AutoDepatch( %d,%d ) Failed no patch on these", channel, control);
    }
    // Each accepted input moves the touched pair, armed or not, so the next trigger starts from
    // the latest one.
    g_midi.touched_channel = channel;
    g_midi.touched_control = control;
}

void midi_auto_connect(INT32 channel, INT32 control)
{
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    g_midi.auto_connect_armed = false;
    // There is a single pending slot: a second request before the service runs replaces the first.
    g_midi.auto_connect_pending = true;
    g_midi.auto_connect_channel = channel;
    g_midi.auto_connect_control = control;
}

void midi_auto_connect_service()
{
    INT32 channel = 0;
    INT32 control = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
        if (!g_midi.auto_connect_pending)
            return;
        // The request is taken and cleared under the lock, but the focus lookup and the hook run
        // after its release, so trax work does not hold up MIDI input. Without a focused parameter
        // the request is dropped.
        g_midi.auto_connect_pending = false;
        channel = g_midi.auto_connect_channel;
        control = g_midi.auto_connect_control;
    }
    c_param* param = param_focus_get();
    c_obj_ui* owner = param_focus_get_obj();
    if (param == nullptr || owner == nullptr)
        return;
    if (midi_trax_connect)
        midi_trax_connect(owner, param, channel, control);
}

// ---------------------------------------------------------------- input table

void c_midi_patcher_in::reset()
{
    for (INT32 row = 0; row < ROWS; row++) {
        for (INT32 column = 0; column < COLUMNS; column++) {
            // Rows follow each other with two numbers per column: row 7, column 2 is at index 228
            // and holds channel 3, controller 8.
            INT32* entry = &table[(row * COLUMNS + column) * 2];
            entry[0] = column + 1;
            entry[1] = row + 1;
        }
    }
}

void c_midi_patcher_in::map(INT32& channel, INT32& control) const
{
    if (channel < 1 || channel > COLUMNS || control < 1 || control > ROWS)
        return;
    // The entry is located before either argument is overwritten, since both are part of the index
    // and both are replaced.
    const INT32* entry = &table[((control - 1) * COLUMNS + (channel - 1)) * 2];
    channel = entry[0];
    control = entry[1];
}
