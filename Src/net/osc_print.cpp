// Printing received OSC packets: the compact and the detailed form of each
// argument, messages and bundles. Any thread (one text per call).
#include "net/osc_print.h"

#include <cstdio>
#include <cstring>

#include "base/print.h"

// Turns received OSC bytes into verbose print lines. osc_print_received looks at the first byte:
// '#' sends the packet through osc_print_bundle to walk_bundle, which recurses into nested
// bundles, and anything else is parsed as a single message. Both routes end in
// osc_print_arguments, which prints a line per argument or chains osc_format_argument calls into
// one stack buffer. The flag below picks the form and is read once per message, so a change takes
// effect at the next message.
bool osc_print_detailed = false;

namespace {

// No further argument is started once the text has this length. The buffer is 600 bytes longer,
// and an argument adds at most 481 characters (a blank and 480), so one begun at 3583 ends at 4064
// of 4184.
constexpr INT32 COMPACT_LIMIT = 3584;

// The detailed description of one argument.
void describe(char* out, size_t size, const osc_arg_iterator& it)
{
    switch (*it.type_tag) {
    case 'F': snprintf(out, size, "bool false"); break;
    case 'I': snprintf(out, size, "infinitum"); break;
    case 'N': snprintf(out, size, "nil"); break;
    case 'S': snprintf(out, size, "SYMBOL %.480s", osc_arg_as_symbol_unchecked(it)); break;
    case 'T': snprintf(out, size, "bool\ttrue"); break;
    case 'b': snprintf(out, size, "BLOB"); break;
    case 'c': snprintf(out, size, "CHAR %c", osc_arg_as_char_unchecked(it)); break;
    case 'd': snprintf(out, size, "DOUBLE"); break;
    case 'f': snprintf(out, size, "FLOAT %f", osc_arg_as_float_unchecked(it)); break;
    case 'h': snprintf(out, size, "INT64"); break;
    case 'i': snprintf(out, size, "INT32 %d", osc_arg_as_int32_unchecked(it)); break;
    case 'm': snprintf(out, size, "MIDI"); break;
    case 'r': snprintf(out, size, "RGBA"); break;
    case 's': snprintf(out, size, "STRING %.480s", osc_arg_as_string_unchecked(it)); break;
    case 't': snprintf(out, size, "TIME_TAG"); break;
    default: snprintf(out, size, "OSC_UNKNOWN_TAG"); break;
    }
}

void print_message_element(C_PCHAR title, const char* bytes, INT32 size)
{
    osc_message_view message;
    osc_parse_message(message, bytes, size);
    if (message.valid)
        osc_print_arguments(title, message);
}

void walk_bundle(C_PCHAR title, const osc_bundle_view& bundle, int depth)
{
    const char* slot = osc_bundle_first_element(bundle);
    // The four size bytes must lie inside the bundle before they are read, and a null slot ends
    // the walk whatever element_count says.
    for (UINT32 i = 0; slot && i < bundle.element_count && slot + 4 <= bundle.end; i++) {
        const UINT32 size = osc_element_size(slot);
        const char* contents = osc_element_contents(slot);
        // The size tests come first so that contents[0] is not read for an element of size 0. At
        // depth OSC_BUNDLE_DEPTH_MAX a nested bundle goes to the message parser instead of being
        // entered, which bounds the recursion.
        if ((size & 0x80000000u) || size == 0 || contents[0] != '#' || depth >= OSC_BUNDLE_DEPTH_MAX) {
            print_message_element(title, contents, (INT32)size);
        } else {
            osc_bundle_view nested;
            osc_parse_bundle(nested, contents, (INT32)size);
            if (nested.valid)
                walk_bundle(title, nested, depth + 1);
        }
        slot = osc_element_next(slot);
    }
}

}  // namespace

// The returned pointer stands on the terminating zero, so the next call overwrites that zero and
// continues the text.
char* osc_format_argument(char* out, INT32 room, const osc_arg_iterator& it)
{
    if (room <= 1)
        return out;
    int n = 0;
    switch (*it.type_tag) {
    case 'F': n = snprintf(out, (size_t)room, " FALSE"); break;
    case 'T': n = snprintf(out, (size_t)room, " TRUE"); break;
    case 'I': n = snprintf(out, (size_t)room, " infinitum"); break;
    case 'N': n = snprintf(out, (size_t)room, " nil"); break;
    case 'S': n = snprintf(out, (size_t)room, " %.480s", osc_arg_as_symbol_unchecked(it)); break;
    case 's': n = snprintf(out, (size_t)room, " %.480s", osc_arg_as_string_unchecked(it)); break;
    case 'b': n = snprintf(out, (size_t)room, " BLOB"); break;
    case 'c': n = snprintf(out, (size_t)room, " %c", osc_arg_as_char_unchecked(it)); break;
    case 'd': n = snprintf(out, (size_t)room, " DOUBLE"); break;
    case 'f': n = snprintf(out, (size_t)room, " %f", osc_arg_as_float_unchecked(it)); break;
    case 'h': n = snprintf(out, (size_t)room, " INT64"); break;
    case 'i': n = snprintf(out, (size_t)room, " %d", osc_arg_as_int32_unchecked(it)); break;
    case 'm': n = snprintf(out, (size_t)room, " MIDI"); break;
    case 'r': n = snprintf(out, (size_t)room, " RGBA"); break;
    case 't': n = snprintf(out, (size_t)room, " TIME_TAG"); break;
    default: n = snprintf(out, (size_t)room, " OSC_UNKNOWN_TAG"); break;
    }
    if (n < 0)
        return out;
    // snprintf returns the length the whole text would have had, not what was stored. With room 10
    // and n 20, nine characters fit and the result is out + 9, still on the zero.
    return out + (n < room ? n : room - 1);
}

void osc_print_argument(C_PCHAR title, const osc_arg_iterator& it)
{
    // The longest description is a seven-character label, 480 characters of text and the zero, 488
    // bytes.
    char text[600];
    describe(text, sizeof text, it);
    print_verbose("%s %s", title, text);
}

void osc_print_arguments(C_PCHAR title, const osc_message_view& message)
{
    if (!message.valid)
        return;
    if (osc_print_detailed) {
        print_verbose("%s %s", title, message.address);
        for (osc_arg_iterator it = osc_arg_begin(message); !osc_arg_at_end(it, message); osc_arg_iterator_next(it))
            osc_print_argument(title, it);
        return;
    }
    char text[COMPACT_LIMIT + 600];
    // The address is cut at 480 characters, so the returned length is also the stored length.
    char* end = text + snprintf(text, sizeof text, "%.480s", message.address);
    for (osc_arg_iterator it = osc_arg_begin(message); !osc_arg_at_end(it, message); osc_arg_iterator_next(it)) {
        if (end - text >= COMPACT_LIMIT)
            break;
        end = osc_format_argument(end, (INT32)(text + sizeof text - end), it);
    }
    print_verbose("%s %s", title, text);
}

void osc_print_bundle(C_PCHAR title, const osc_bundle_view& bundle)
{
    if (bundle.valid)
        walk_bundle(title, bundle, 0);
}

void osc_print_received(const void* bytes, INT32 size)
{
    // The choice below reads the first byte, so an empty packet has to leave here.
    if (!bytes || size < 1)
        return;
    if (((const char*)bytes)[0] == '#') {
        osc_bundle_view bundle;
        osc_parse_bundle(bundle, bytes, size);
        osc_print_bundle("OSC Received", bundle);
        return;
    }
    osc_message_view message;
    osc_parse_message(message, bytes, size);
    osc_print_arguments("OSC Received", message);
}
