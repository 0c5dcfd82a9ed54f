#pragma once
// The OSC 1.0 codec of the whole system: a writer that builds one packet in a
// buffer its caller owns, and a reader that checks a received packet in place
// and presents its elements, address, type tags and arguments without copy.
// Nothing is allocated and nothing is thrown: every misuse or malformed input
// prints one error line ("OSC : " for the writer, "OSC received message : "
// for the reader) and the operation is skipped or gives a neutral value.
// A stream or a view is used by one thread at a time.
#include "base/types.h"

// Time tag that means "at once".
constexpr UINT64 OSC_TIME_TAG_IMMEDIATE = 1;
// Deepest bundle nesting that the packet walk enters.
constexpr int OSC_BUNDLE_DEPTH_MAX = 16;

class OutboundPacketStream {
public:
    OutboundPacketStream(char* buffer, UINT32 capacity);

    void Clear();
    UINT32 Capacity() const { return (UINT32)(end - data); }
    char* Data() const { return data; }
    // The bytes written so far, with the pending type-tag string of an open
    // message.
    UINT32 Size() const;
    bool IsReady() const { return !message_in_progress && element_size_slot == nullptr; }
    bool IsBundleInProgress() const { return element_size_slot != nullptr; }
    bool IsMessageInProgress() const { return message_in_progress; }

    OutboundPacketStream& BeginBundle(UINT64 time_tag);
    OutboundPacketStream& EndBundle();
    OutboundPacketStream& BeginMessage(C_PCHAR address);
    OutboundPacketStream& EndMessage();
    OutboundPacketStream& AddBool(bool value);
    OutboundPacketStream& AddNil();
    OutboundPacketStream& AddInt32(INT32 value);
    OutboundPacketStream& AddFloat(float value);
    OutboundPacketStream& AddString(C_PCHAR text);

    // Elements refused for want of room since the last Clear.
    UINT32 Refused() const { return refused_nb; }

private:
    bool has_room(UINT64 needed) const;
    void open_element();
    void close_element();
    // Checks the room and the open message for an argument of `bytes` bytes;
    // stores its tag when it can go.
    bool append_tag(char tag, UINT32 bytes);

    char* data;
    char* end;
    char* type_tags_current;   // last tag stored, backwards from end
    char* message_cursor;      // where the next element (or the tag string) goes
    char* argument_current;    // where the next argument byte goes
    char* element_size_slot;   // size slot of the innermost open element
    bool message_in_progress;
    mutable UINT32 refused_nb = 0;
};

// ---------------------------------------------------------------- reader

struct osc_bundle_view {
    const char* time_tag = nullptr;
    const char* end = nullptr;
    UINT32 element_count = 0;
    // Set when every check passed: only such a bundle may be walked.
    bool valid = false;
};

struct osc_message_view {
    const char* address = nullptr;
    const char* type_tags_begin = nullptr;
    const char* type_tags_end = nullptr;
    const char* arguments = nullptr;
    bool valid = false;
};

struct osc_arg_iterator {
    const char* type_tag = nullptr;
    const char* argument = nullptr;
};

bool osc_packet_is_bundle(const void* bytes, INT32 size);
void osc_parse_bundle(osc_bundle_view& view, const void* bytes, INT32 size);
// Elements: `slot` points at an element's 4-byte size.
const char* osc_bundle_first_element(const osc_bundle_view& view);
UINT32 osc_element_size(const char* slot);
inline const char* osc_element_contents(const char* slot) { return slot + 4; }
inline const char* osc_element_next(const char* slot) { return slot + 4 + osc_element_size(slot); }
bool osc_element_is_bundle(const char* slot);

void osc_parse_message(osc_message_view& view, const void* bytes, INT32 size);
inline UINT32 osc_message_argument_count(const osc_message_view& view)
{
    return (UINT32)(view.type_tags_end - view.type_tags_begin);
}
inline osc_arg_iterator osc_arg_begin(const osc_message_view& view)
{
    return {view.type_tags_begin, view.arguments};
}
inline bool osc_arg_at_end(const osc_arg_iterator& it, const osc_message_view& view)
{
    return it.type_tag == view.type_tags_end;
}
void osc_arg_iterator_next(osc_arg_iterator& it);

// The end of the string at p within [p, e): the start of the next item, or
// null when the string does not end there.
const char* osc_find_string_end(const char* p, const char* e);

// Checked accessors: a missing or other tag prints and gives the neutral
// value (0, false, "").
bool osc_arg_as_bool(const osc_arg_iterator& it);
INT32 osc_arg_as_int32(const osc_arg_iterator& it);
float osc_arg_as_float(const osc_arg_iterator& it);
char osc_arg_as_char(const osc_arg_iterator& it);
UINT32 osc_arg_as_rgba(const osc_arg_iterator& it);
UINT32 osc_arg_as_midi(const osc_arg_iterator& it);
INT64 osc_arg_as_int64(const osc_arg_iterator& it);
UINT64 osc_arg_as_time_tag(const osc_arg_iterator& it);
double osc_arg_as_double(const osc_arg_iterator& it);
C_PCHAR osc_arg_as_string(const osc_arg_iterator& it);
C_PCHAR osc_arg_as_symbol(const osc_arg_iterator& it);
// Unchecked twins: decode without looking at the tag.
bool osc_arg_as_bool_unchecked(const osc_arg_iterator& it);
INT32 osc_arg_as_int32_unchecked(const osc_arg_iterator& it);
float osc_arg_as_float_unchecked(const osc_arg_iterator& it);
char osc_arg_as_char_unchecked(const osc_arg_iterator& it);
UINT32 osc_arg_as_rgba_unchecked(const osc_arg_iterator& it);
UINT32 osc_arg_as_midi_unchecked(const osc_arg_iterator& it);
INT64 osc_arg_as_int64_unchecked(const osc_arg_iterator& it);
UINT64 osc_arg_as_time_tag_unchecked(const osc_arg_iterator& it);
double osc_arg_as_double_unchecked(const osc_arg_iterator& it);
C_PCHAR osc_arg_as_string_unchecked(const osc_arg_iterator& it);
C_PCHAR osc_arg_as_symbol_unchecked(const osc_arg_iterator& it);

// Sequential typed reads over a valid message's arguments: each read uses up
// one argument, even when its tag is not the one asked for.
class osc_arg_stream {
public:
    explicit osc_arg_stream(const osc_message_view& view) : it_(osc_arg_begin(view)), end_(view.type_tags_end) {}
    bool read_bool();
    INT32 read_int32();
    float read_float();
    double read_double();
    INT64 read_int64();
    C_PCHAR read_string();
    C_PCHAR read_symbol();
    bool at_end() const { return it_.type_tag == end_; }
    // Prints "too many arguments" when arguments are left; true when none is.
    bool end_check() const;

private:
    // Takes the current argument and advances; false (after the missing
    // message) at the end.
    bool take(osc_arg_iterator& current);
    osc_arg_iterator it_;
    const char* end_;
};

// The reader's error line "OSC received message : " and the text; inside an
// osc_peer_scope it is a peer error of that sender (once, then counted).
void osc_received_error(C_PCHAR text);

// Walks a packet: a message, or a bundle whose elements are walked in order,
// bundles inside bundles up to OSC_BUNDLE_DEPTH_MAX deep. Each valid message
// goes to the handler; a bundle that fails its checks is not entered.
// Gives the number of messages handed over.
typedef void (*osc_message_handler)(const osc_message_view& message, void* context);
INT32 osc_walk_packet(const void* bytes, INT32 size, osc_message_handler handler, void* context);
