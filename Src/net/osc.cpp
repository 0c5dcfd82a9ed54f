// The OSC codec: the packet writer (type tags stored backwards at the end of
// the caller's buffer, moved into place when the message ends) and the
// in-place reader with its bounded checks. No thread rule: one user at a time.
#include "net/osc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "net/net_peer_errors.h"

namespace {

constexpr C_PCHAR WRITER_PREFIX = "OSC : ";
constexpr C_PCHAR IN_PROGRESS = "opening or closing bundle or message while message is in progress";

// Rounds up to the next multiple of four: 5 gives 8, 8 stays 8, 0 stays 0. The 64-bit width
// matters for received blob lengths: 0xFFFFFFFF becomes 0x100000000 instead of wrapping to 0.
UINT64 round4(UINT64 n)
{
    return (n + 3) & ~(UINT64)3;
}

// Shifts the value out byte by byte, high byte first, so the result depends neither on the host's
// byte order nor on the alignment of `out`.
void put_be32(char* out, UINT32 value)
{
    out[0] = (char)(value >> 24);
    out[1] = (char)(value >> 16);
    out[2] = (char)(value >> 8);
    out[3] = (char)value;
}

void put_be64(char* out, UINT64 value)
{
    put_be32(out, (UINT32)(value >> 32));
    put_be32(out + 4, (UINT32)value);
}

UINT32 get_be32(const char* in)
{
    // Unsigned bytes are needed: a plain char of 0x80 or more could be sign-extended and spoil the
    // higher bits.
    const unsigned char* p = (const unsigned char*)in;
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | (UINT32)p[3];
}

UINT64 get_be64(const char* in)
{
    return ((UINT64)get_be32(in) << 32) | get_be32(in + 4);
}

void writer_error(C_PCHAR text)
{
    print_error("%s%s", WRITER_PREFIX, text);
}

void reader_error(C_PCHAR text)
{
    osc_received_error(text);
}

} // namespace

void osc_received_error(C_PCHAR text)
{
    // With a sender in scope, the bare text and the sender go to net_peer_error beside the full
    // line. The text is cut at 256 characters so that the prefix and some of the sender still fit
    // the 400 bytes.
    if (C_PCHAR sender = osc_peer_scope::current()) {
        char line[400];
        snprintf(line, sizeof line, "OSC received message : %.256s (from %s)", text, sender);
        net_peer_error(text, sender, line);
        return;
    }
    print_error("OSC received message : %.256s", text);
}

// ---------------------------------------------------------------- writer

OutboundPacketStream::OutboundPacketStream(char* buffer, UINT32 capacity)
    : data(buffer), end(buffer + capacity)
{
    Clear();
}

// Arguments grow up from `data` while type tags grow down from `end`; the gap between them is the
// free room. Clearing only resets the cursors and the refusal count, and the old bytes stay in the
// buffer.
void OutboundPacketStream::Clear()
{
    type_tags_current = end;
    message_cursor = data;
    argument_current = data;
    element_size_slot = nullptr;
    message_in_progress = false;
    refused_nb = 0;
}

UINT32 OutboundPacketStream::Size() const
{
    UINT64 size = (UINT64)(argument_current - data);
    // Counts the tag string as EndMessage will lay it out: a comma, the tags, then at least one
    // zero, padded to four. Three tags count as round4(5) = 8 bytes, no tag as 4.
    if (message_in_progress)
        size += round4((UINT64)(end - type_tags_current) + 2);
    return (UINT32)size;
}

// `needed` is the total packet size after the operation, measured from `data`, not the increment.
// Callers test it before they change any cursor, so a refusal leaves the packet as it was and
// shows only in Refused().
bool OutboundPacketStream::has_room(UINT64 needed) const
{
    if (needed > (UINT64)Capacity()) {
        refused_nb++;
        writer_error("Out of Memory");
        return false;
    }
    return true;
}

// The outermost element has no size field in OSC, so `element_size_slot == data` merely marks it
// as open. A nested element reserves four bytes for its size and meanwhile keeps the offset of the
// enclosing slot there, which makes a linked stack inside the buffer without a depth limit or
// extra memory.
void OutboundPacketStream::open_element()
{
    if (element_size_slot) {
        UINT32 offset = (UINT32)(element_size_slot - data);
        memcpy(message_cursor, &offset, 4);  // native order until the element closes
        element_size_slot = message_cursor;
        message_cursor += 4;
    } else {
        element_size_slot = data;
    }
}

// Pops one level of that stack. `message_cursor` must already stand at the end of the element,
// because the size is computed from it.
void OutboundPacketStream::close_element()
{
    if (element_size_slot == data) {
        element_size_slot = nullptr;
        return;
    }
    // The saved offset has to be read before the size overwrites it. For a slot at 16 and a cursor
    // at 32, the size is 32 - 16 - 4 = 12, as the slot doesn't count itself, and the stored offset
    // 0 leads back to the outer bundle.
    UINT32 offset;
    memcpy(&offset, element_size_slot, 4);
    put_be32(element_size_slot, (UINT32)(message_cursor - element_size_slot - 4));
    element_size_slot = data + offset;
}

OutboundPacketStream& OutboundPacketStream::BeginBundle(UINT64 time_tag)
{
    if (message_in_progress) {
        writer_error(IN_PROGRESS);
        return *this;
    }
    UINT64 used = (UINT64)(argument_current - data);
    // The header takes 16 bytes: "#bundle" with its zero, then the 8-byte time tag. Four more are
    // needed for the size slot when the bundle lies inside another one.
    if (!has_room(used + (element_size_slot ? 4 : 0) + 16))
        return *this;
    open_element();
    memcpy(message_cursor, "#bundle", 8);
    put_be64(message_cursor + 8, time_tag);
    message_cursor += 16;
    // Between messages both cursors are equal; the room checks and Size() measure from
    // `argument_current`, so it has to follow.
    argument_current = message_cursor;
    return *this;
}

// Closes the innermost open bundle by filling in its size; no other bytes are written. An open
// message must be ended first, since it occupies the innermost slot itself.
OutboundPacketStream& OutboundPacketStream::EndBundle()
{
    if (!element_size_slot)
        writer_error("call to EndBundle when bundle is not in progress");
    else if (message_in_progress)
        writer_error(IN_PROGRESS);
    else
        close_element();
    return *this;
}

OutboundPacketStream& OutboundPacketStream::BeginMessage(C_PCHAR address)
{
    if (message_in_progress) {
        writer_error(IN_PROGRESS);
        return *this;
    }
    if (!address)
        address = "";
    UINT64 n = strlen(address);
    // The terminating zero is counted before rounding: "/ab" takes 4 bytes, "/abc" takes 8. A null
    // address is written as an empty one, four zero bytes.
    UINT64 padded = round4(n + 1);
    UINT64 used = (UINT64)(argument_current - data);
    // The last 4 bytes reserve the smallest tag string, a comma and three zeros, so EndMessage can
    // close a message without arguments with no check of its own.
    if (!has_room(used + (element_size_slot ? 4 : 0) + padded + 4))
        return *this;
    open_element();
    memcpy(message_cursor, address, (size_t)n);
    memset(message_cursor + n, 0, (size_t)(padded - n));
    message_cursor += padded;
    // From here to EndMessage, `message_cursor` stays at the place of the future tag string, and
    // the arguments are written there for the time being.
    argument_current = message_cursor;
    type_tags_current = end;
    message_in_progress = true;
    return *this;
}

// Puts the tag string between address and arguments, which means shifting the arguments up by `w`
// bytes. There is no room check here: append_tag has already reserved this layout for each tag it
// accepted.
OutboundPacketStream& OutboundPacketStream::EndMessage()
{
    if (!message_in_progress) {
        writer_error("call to EndMessage when message is not in progress");
        return *this;
    }
    const UINT32 n = (UINT32)(end - type_tags_current);
    if (n == 0) {
        memcpy(message_cursor, ",\0\0\0", 4);
        message_cursor += 4;
    } else {
        // For 3 tags `w` is 8: the comma, the tags and four zeros. For 2 tags it is 4.
        const UINT32 w = (UINT32)round4((UINT64)n + 2);
        const UINT32 argument_bytes = (UINT32)(argument_current - message_cursor);
        char small[64];
        if (n <= sizeof small) {
            // Tags aside, in the order they were appended.
            for (UINT32 i = 0; i < n; i++)
                small[i] = end[-1 - (INT64)i];
            // The tags must be out of the way by now: in a nearly full buffer the shifted
            // arguments can run over the place where they were stored at the end. Source and
            // target may overlap, hence memmove.
            memmove(message_cursor + w, message_cursor, argument_bytes);
            message_cursor[0] = ',';
            memcpy(message_cursor + 1, small, n);
        } else {
            // Many tags: put them in order in place, rotate them in front of
            // the arguments, then make room for the comma and the padding.
            std::reverse(type_tags_current, end);
            // The rotation puts the n tags at `message_cursor` and moves the arguments, with the
            // free gap behind them, up by n bytes, so no second buffer is needed.
            std::rotate(message_cursor, type_tags_current, end);
            // The arguments move first. Shifting the tags up by one for the comma would otherwise
            // overwrite the first argument byte.
            memmove(message_cursor + w, message_cursor + n, argument_bytes);
            memmove(message_cursor + 1, message_cursor, n);
            message_cursor[0] = ',';
        }
        // Writes between one and four zeros, so the tag string is terminated even when the comma
        // and tags fill whole groups of four.
        memset(message_cursor + 1 + n, 0, w - 1 - n);
        type_tags_current = end;
        message_cursor += w + argument_bytes;
    }
    argument_current = message_cursor;
    // Has to come after `message_cursor` has moved past the arguments, since the element size is
    // taken from it.
    close_element();
    message_in_progress = false;
    return *this;
}

// Gatekeeper of the Add methods: they write argument bytes only after it returns true, so tags and
// arguments stay in step.
bool OutboundPacketStream::append_tag(char tag, UINT32 bytes)
{
    if (!message_in_progress) {
        writer_error("argument added when message is not in progress");
        return false;
    }
    UINT64 used = (UINT64)(argument_current - data);
    UINT64 tags = (UINT64)(end - type_tags_current);
    // With the new tag, the final tag string takes round4(tags + 1 + 2) bytes. A first INT32 after
    // a 4-byte address needs 4 + 4 + 4 = 12 bytes in all. Reserving the padded size also keeps
    // arguments and backward tags from meeting.
    if (!has_room(used + bytes + round4(tags + 3)))
        return false;
    *--type_tags_current = tag;
    return true;
}

// The value is carried by the tag itself; no argument bytes follow.
OutboundPacketStream& OutboundPacketStream::AddBool(bool value)
{
    append_tag(value ? 'T' : 'F', 0);
    return *this;
}

OutboundPacketStream& OutboundPacketStream::AddNil()
{
    append_tag('N', 0);
    return *this;
}

OutboundPacketStream& OutboundPacketStream::AddInt32(INT32 value)
{
    if (append_tag('i', 4)) {
        put_be32(argument_current, (UINT32)value);
        argument_current += 4;
    }
    return *this;
}

OutboundPacketStream& OutboundPacketStream::AddFloat(float value)
{
    if (append_tag('f', 4)) {
        UINT32 bits;
        // Copies the bit pattern, so the float goes out in the same big-endian form as an integer,
        // without a numeric conversion.
        memcpy(&bits, &value, 4);
        put_be32(argument_current, bits);
        argument_current += 4;
    }
    return *this;
}

OutboundPacketStream& OutboundPacketStream::AddString(C_PCHAR text)
{
    if (!text)
        text = "";
    UINT64 n = strlen(text);
    UINT64 padded = round4(n + 1);
    // Tested in 64 bits before the cast to UINT32 below, which would cut the length of a huge
    // string and let it pass the room check. This refusal is counted even when no message is open.
    if (padded > Capacity()) {
        refused_nb++;
        writer_error("Out of Memory");
        return *this;
    }
    if (append_tag('s', (UINT32)padded)) {
        memcpy(argument_current, text, (size_t)n);
        memset(argument_current + n, 0, (size_t)(padded - n));
        argument_current += padded;
    }
    return *this;
}

// ---------------------------------------------------------------- reader

bool osc_packet_is_bundle(const void* bytes, INT32 size)
{
    return size > 0 && bytes && ((const char*)bytes)[0] == '#';
}

UINT32 osc_element_size(const char* slot)
{
    return get_be32(slot);
}

bool osc_element_is_bundle(const char* slot)
{
    // The size is tested first, so an empty element's contents aren't read. A size of 0x80000000
    // or more turns negative in the cast and gives false too.
    return (INT32)osc_element_size(slot) > 0 && osc_element_contents(slot)[0] == '#';
}

const char* osc_bundle_first_element(const osc_bundle_view& view)
{
    // The elements start right after the 8-byte time tag. In an empty bundle this equals
    // `view.end`, so a walk stops at once.
    return view.time_tag ? view.time_tag + 8 : nullptr;
}

// Checks the header and the chain of element sizes, but not what the elements contain; the walk
// parses each one in turn. After a failure in the chain the time tag, end and count may already be
// filled in, so callers must test `valid`.
void osc_parse_bundle(osc_bundle_view& view, const void* bytes, INT32 size)
{
    view = osc_bundle_view{};
    const char* start = (const char*)bytes;
    if (size < 16 || !start) {
        reader_error("packet too short for bundle");
        return;
    }
    if (size % 4 != 0) {
        reader_error("bundle size must be multiple of four");
        return;
    }
    if (memcmp(start, "#bundle", 8) != 0) {
        reader_error("bad bundle address pattern");
        return;
    }
    view.time_tag = start + 8;
    view.end = start + size;
    const char* cursor = start + 16;
    while (cursor < view.end) {
        UINT64 left = (UINT64)(view.end - cursor);
        if (left < 4) {
            reader_error("packet too short for bundle element");
            return;
        }
        UINT32 element = osc_element_size(cursor);
        if (element % 4 != 0) {
            reader_error("bundle element size must be multiple of four");
            return;
        }
        // Summed in 64 bits: an element size of 0xFFFFFFFC plus 4 would wrap to 0 in 32 bits and
        // pass. An element of size 0 is accepted here.
        if ((UINT64)element + 4 > left) {
            reader_error("packet too short for bundle element");
            return;
        }
        view.element_count++;
        cursor += 4 + (UINT64)element;
    }
    view.valid = true;
}

// Strings are padded to four bytes, so it is enough to test the last byte of each group: "abc"
// ends after 4 bytes, "abcd" after 8. The distance from p to e must be a multiple of four, which
// osc_parse_message ensures; otherwise the empty-string case could return a position past e.
const char* osc_find_string_end(const char* p, const char* e)
{
    if (p >= e)
        return nullptr;
    if (*p == 0)
        return p + 4;
    const char* q = p + 3;
    for (; q < e - 1; q += 4)
        if (*q == 0)
            return q + 1;
    if (q == e - 1 && *q == 0)
        return q + 1;
    return nullptr;
}

namespace {

// The unbounded rule, for messages that already passed the checks.
const char* string_end_unbounded(const char* p)
{
    if (*p == 0)
        return p + 4;
    const char* q = p + 3;
    while (*q != 0)
        q += 4;
    return q + 1;
}

// Argument bytes of a tag, or -1 when the size isn't fixed by the tag. Strings, blobs, the
// terminating zero and unknown tags all give -1, so callers must tell them apart. The parser and
// the iterator share this table, which keeps them in step.
int tag_fixed_size(char tag)
{
    switch (tag) {
    case 'T': case 'F': case 'N': case 'I': return 0;
    case 'i': case 'f': case 'c': case 'r': case 'm': return 4;
    case 'h': case 't': case 'd': return 8;
    default: return -1;
    }
}

} // namespace

// Walks the tags and arguments together once, so that the iterator and the unchecked accessors can
// later run without bounds. `address` is set even for a refused message; only `valid` tells
// whether the view may be used.
void osc_parse_message(osc_message_view& view, const void* bytes, INT32 size)
{
    view = osc_message_view{};
    const char* start = (const char*)bytes;
    view.address = start;
    if (size <= 0 || !start) {
        reader_error("zero length messages not permitted");
        return;
    }
    if (size % 4 != 0) {
        reader_error("size must be multiple of four");
        return;
    }
    const char* e = start + size;
    const char* tags = osc_find_string_end(start, e);
    if (!tags) {
        reader_error("unterminated address pattern");
        return;
    }
    // A message that ends after its address is accepted as having no arguments. The tag pointers
    // stay null, so the argument count is 0 and a stream is at its end from the start.
    if (tags == e) {
        view.valid = true;
        return;
    }
    if (*tags != ',') {
        reader_error("type tags not present");
        return;
    }
    // A lone comma also means no arguments and leaves the tag pointers null. Reading `tags[1]` is
    // within bounds because at least four bytes remain here.
    if (tags[1] == 0) {
        view.valid = true;
        return;
    }
    const char* arguments = osc_find_string_end(tags, e);
    if (!arguments) {
        reader_error("type tags were not terminated before end of message");
        return;
    }
    view.arguments = arguments;
    view.type_tags_begin = tags + 1;
    const char* argument = arguments;
    // The loop needs no bound of its own: the tag string was just found to be terminated, and its
    // first tag isn't zero.
    for (const char* tag = tags + 1;; tag++) {
        const char c = *tag;
        const int fixed = tag_fixed_size(c);
        if (fixed == 0) {
            // no bytes
        } else if (fixed > 0) {
            // Compares with the bytes left rather than advancing first, so the pointer doesn't
            // leave the packet. Each argument takes a multiple of four bytes, which keeps the
            // following ones aligned for the string search.
            if (argument >= e || (UINT64)(e - argument) < (UINT64)fixed) {
                reader_error("arguments exceed message size");
                return;
            }
            argument += fixed;
        } else if (c == 's' || c == 'S') {
            if (argument >= e) {
                reader_error("arguments exceed message size");
                return;
            }
            argument = osc_find_string_end(argument, e);
            if (!argument) {
                reader_error("unterminated string argument");
                return;
            }
        } else if (c == 'b') {
            if (argument >= e || (UINT64)(e - argument) < 4) {
                reader_error("arguments exceed message size");
                return;
            }
            // A blob is a 4-byte length and padded data: length 5 takes 4 + 8 = 12 bytes. The
            // 64-bit sum keeps a huge received length from wrapping below the bytes left.
            UINT64 blob = 4 + round4(get_be32(argument));
            if (blob > (UINT64)(e - argument)) {
                reader_error("arguments exceed message size");
                return;
            }
            argument += blob;
        } else {
            reader_error("unknown type tag");
            return;
        }
        if (tag[1] == 0) {
            // The end points at the terminating zero of the tags. Bytes left over after the last
            // argument are not treated as an error.
            view.type_tags_end = tag + 1;
            view.valid = true;
            return;
        }
    }
}

// Steps over one argument using the same sizes as the parser, without bounds, so the view must
// have been valid. It does nothing for a message without tags and stays put on the terminating
// zero, so extra calls do no harm.
void osc_arg_iterator_next(osc_arg_iterator& it)
{
    if (!it.type_tag)
        return;
    const char c = *it.type_tag++;
    const int fixed = tag_fixed_size(c);
    if (fixed >= 0)
        it.argument += fixed;
    else if (c == 's' || c == 'S')
        it.argument = string_end_unbounded(it.argument);
    else if (c == 'b')
        it.argument += 4 + round4(get_be32(it.argument));
    else
        it.type_tag--;  // the terminating NUL or an unknown tag: stay
}

namespace {

// The tag check of the accessors: true when the current tag is one of `tags`.
bool arg_check(const osc_arg_iterator& it, C_PCHAR tags)
{
    if (!it.type_tag) {
        reader_error("Missing Argument");
        return false;
    }
    // The zero is tested apart because strchr also finds the terminating zero of `tags`, and the
    // end of the arguments would pass as a match.
    if (*it.type_tag == 0 || !strchr(tags, *it.type_tag)) {
        reader_error("Wrong Argument");
        return false;
    }
    return true;
}

} // namespace

bool osc_arg_as_bool_unchecked(const osc_arg_iterator& it) { return *it.type_tag == 'T'; }
INT32 osc_arg_as_int32_unchecked(const osc_arg_iterator& it) { return (INT32)get_be32(it.argument); }
float osc_arg_as_float_unchecked(const osc_arg_iterator& it)
{
    UINT32 bits = get_be32(it.argument);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
// OSC sends a char as a 32-bit big-endian value, so the character is in the last of the four
// bytes.
char osc_arg_as_char_unchecked(const osc_arg_iterator& it) { return it.argument[3]; }
UINT32 osc_arg_as_rgba_unchecked(const osc_arg_iterator& it) { return get_be32(it.argument); }
UINT32 osc_arg_as_midi_unchecked(const osc_arg_iterator& it) { return get_be32(it.argument); }
INT64 osc_arg_as_int64_unchecked(const osc_arg_iterator& it) { return (INT64)get_be64(it.argument); }
UINT64 osc_arg_as_time_tag_unchecked(const osc_arg_iterator& it) { return get_be64(it.argument); }
double osc_arg_as_double_unchecked(const osc_arg_iterator& it)
{
    UINT64 bits = get_be64(it.argument);
    double value;
    memcpy(&value, &bits, 8);
    return value;
}
// Points into the packet itself, so the text lives only as long as the packet buffer. The parser
// has already made sure that it ends with a zero.
C_PCHAR osc_arg_as_string_unchecked(const osc_arg_iterator& it) { return it.argument; }
C_PCHAR osc_arg_as_symbol_unchecked(const osc_arg_iterator& it) { return it.argument; }

// False can mean an 'F' tag or a failed check; only the printed error tells them apart.
bool osc_arg_as_bool(const osc_arg_iterator& it)
{
    return arg_check(it, "TF") && osc_arg_as_bool_unchecked(it);
}
INT32 osc_arg_as_int32(const osc_arg_iterator& it)
{
    return arg_check(it, "i") ? osc_arg_as_int32_unchecked(it) : 0;
}
float osc_arg_as_float(const osc_arg_iterator& it)
{
    return arg_check(it, "f") ? osc_arg_as_float_unchecked(it) : 0.0f;
}
char osc_arg_as_char(const osc_arg_iterator& it)
{
    return arg_check(it, "c") ? osc_arg_as_char_unchecked(it) : (char)0;
}
UINT32 osc_arg_as_rgba(const osc_arg_iterator& it)
{
    return arg_check(it, "r") ? osc_arg_as_rgba_unchecked(it) : 0;
}
UINT32 osc_arg_as_midi(const osc_arg_iterator& it)
{
    return arg_check(it, "m") ? osc_arg_as_midi_unchecked(it) : 0;
}
INT64 osc_arg_as_int64(const osc_arg_iterator& it)
{
    return arg_check(it, "h") ? osc_arg_as_int64_unchecked(it) : 0;
}
UINT64 osc_arg_as_time_tag(const osc_arg_iterator& it)
{
    return arg_check(it, "t") ? osc_arg_as_time_tag_unchecked(it) : 0;
}
double osc_arg_as_double(const osc_arg_iterator& it)
{
    return arg_check(it, "d") ? osc_arg_as_double_unchecked(it) : 0.0;
}
// Accepts 's' alone; a text tagged 'S' has to be read with osc_arg_as_symbol.
C_PCHAR osc_arg_as_string(const osc_arg_iterator& it)
{
    return arg_check(it, "s") ? osc_arg_as_string_unchecked(it) : "";
}
C_PCHAR osc_arg_as_symbol(const osc_arg_iterator& it)
{
    return arg_check(it, "S") ? osc_arg_as_symbol_unchecked(it) : "";
}

// ---------------------------------------------------------------- stream

bool osc_arg_stream::take(osc_arg_iterator& current)
{
    if (at_end()) {
        reader_error("Missing Argument");
        return false;
    }
    current = it_;
    osc_arg_iterator_next(it_);
    return true;
}

bool osc_arg_stream::read_bool()
{
    osc_arg_iterator a;
    return take(a) && osc_arg_as_bool(a);
}
INT32 osc_arg_stream::read_int32()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_int32(a) : 0;
}
float osc_arg_stream::read_float()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_float(a) : 0.0f;
}
double osc_arg_stream::read_double()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_double(a) : 0.0;
}
INT64 osc_arg_stream::read_int64()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_int64(a) : 0;
}
C_PCHAR osc_arg_stream::read_string()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_string(a) : "";
}
C_PCHAR osc_arg_stream::read_symbol()
{
    osc_arg_iterator a;
    return take(a) ? osc_arg_as_symbol(a) : "";
}

bool osc_arg_stream::end_check() const
{
    if (!at_end()) {
        reader_error("too many arguments");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- walk

namespace {

// Handles one element and recurses for bundles. A malformed message or inner bundle counts 0 and
// the walk goes on with the next element of the enclosing bundle.
INT32 walk(const char* bytes, INT32 size, int depth, osc_message_handler handler, void* context)
{
    if (!osc_packet_is_bundle(bytes, size)) {
        osc_message_view message;
        osc_parse_message(message, bytes, size);
        if (!message.valid)
            return 0;
        // A null handler is allowed: the valid messages are then just counted.
        if (handler)
            handler(message, context);
        return 1;
    }
    // The outer bundle has depth 0, so 16 nested bundles are entered and a seventeenth is skipped.
    // Messages directly inside the sixteenth still get through, as they are handled above this
    // test. The limit bounds the recursion that a received packet can cause.
    if (depth >= OSC_BUNDLE_DEPTH_MAX) {
        reader_error("bundles nested too deep, skipped");
        return 0;
    }
    osc_bundle_view bundle;
    osc_parse_bundle(bundle, bytes, size);
    // Needed before the loop, which follows the size fields with no bounds checks of its own.
    if (!bundle.valid)
        return 0;
    INT32 count = 0;
    for (const char* slot = osc_bundle_first_element(bundle); slot < bundle.end; slot = osc_element_next(slot))
        count += walk(osc_element_contents(slot), (INT32)osc_element_size(slot), depth + 1, handler, context);
    return count;
}

} // namespace

// The handler runs during the call, once per valid message in packet order, and time tags don't
// delay it. The views it receives point into `bytes`. A bundle of two messages, one of them
// malformed, gives 1.
INT32 osc_walk_packet(const void* bytes, INT32 size, osc_message_handler handler, void* context)
{
    return walk((const char*)bytes, size, 0, handler, context);
}
