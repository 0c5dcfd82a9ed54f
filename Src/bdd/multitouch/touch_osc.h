#pragma once
// Touch messages over the network, as the touch modules see them: a
// received OSC message decoded into plain values, the checked sequential
// reader of its arguments, the messages a sender builds, and the network
// side (decoding, the reader's error lines, sending), set by the network
// folder at start, which owns the OSC codec. View thread only.
#include <initializer_list>
#include <string>
#include <vector>

#include "base/types.h"

struct osc_message_view;

// One argument: its type tag and the value of an 'i', 'f', 's' ('T' and 'F'
// carry no value).
struct touch_osc_arg {
    char tag = 0;
    INT32 i = 0;
    FLOAT32 f = 0;
    std::string s;
};

// One message: its address and its arguments in order.
struct touch_osc_message {
    std::string address;
    std::vector<touch_osc_arg> args;

    explicit touch_osc_message(C_PCHAR where = "") : address(where ? where : "") {}
    touch_osc_message& add_int32(INT32 value);
    touch_osc_message& add_float(FLOAT32 value);
    touch_osc_message& add_string(C_PCHAR text);
    touch_osc_message& add_bool(bool value);
    // The type tags without the comma.
    std::string tags() const;
};

// The received lists (and the TUIO cursor list) hold at most this many.
constexpr INT32 TOUCH_RECEIVED_MAX = 1024;

// The network side. While `decode` is null nothing is read; while `send`
// or `send_text` is null nothing is sent.
struct touch_net_services {
    // The message handed to an object's osc_process_message, decoded.
    bool (*decode)(const osc_message_view* view, touch_osc_message* out) = nullptr;
    // One argument error of the message being read ("Missing Argument",
    // "Wrong Argument", "too many arguments"), printed as the OSC reader
    // prints its own, the sender's when known.
    void (*arg_error)(C_PCHAR text) = nullptr;
    // The messages as one bundle (time tag "at once") in the 1472-byte touch
    // stream, sent on the OSC destination (0..3). A packet that lost an
    // element for want of room is not sent. Gives the packet size, or -1
    // when it was not sent whole.
    INT32 (*send)(INT32 destination, const std::vector<touch_osc_message>& messages) = nullptr;
    // The hub exists and is active.
    bool (*hub_active)() = nullptr;
    // One ASCII block (channel 0) with the text on the link (0..16).
    void (*send_text)(INT32 link_index, C_PCHAR text, INT32 length) = nullptr;
};
extern touch_net_services touch_net_service;

// Reads a decoded message's arguments in order, each with the tag it must
// have. A missing or other one reports and reads as 0, false or "".
class touch_osc_reader {
public:
    explicit touch_osc_reader(const touch_osc_message& message) : message_(message) {}
    std::string read_string();
    INT32 read_int32();
    FLOAT32 read_float();
    bool read_bool();
    bool at_end() const { return next_ >= message_.args.size(); }
    // Reports "too many arguments" when arguments are left.
    void end_check() const;
    // True when every float read so far and every one of `more` (values
    // computed from them) is finite. Else reports "Not a finite number" (the
    // sender's error line, under the repeat rule) and gives false: the
    // caller drops the record, changing nothing.
    bool values_finite(std::initializer_list<FLOAT32> more = {}) const;

private:
    const touch_osc_arg* take(char tag, char other = 0);
    const touch_osc_message& message_;
    size_t next_ = 0;
    bool not_finite_ = false;
};

class c_print_repeat;

// An error a peer's message causes (an unknown command or address): `format`
// takes the function `where` and the peer's `text`. Under the repeat rule,
// the site being the function and the check, not the text (a peer may send
// thousands of different commands a second).
void touch_peer_error(C_PCHAR format, C_PCHAR where, C_PCHAR text);
// Its rule (tests start from a fresh one).
c_print_repeat& touch_peer_errors();

// A line with the prefix "### TUIO -> " in the current colour.
void print_tuio(C_PCHAR format, ...) QVK_PRINTF(1, 2);
