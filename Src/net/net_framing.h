#pragma once
// The text framing of TCP links: cuts a received byte stream into message
// bodies marked by "<pub_begin0 size=N>" (or "<pub_begin0>") and
// "<pub_end0>" tags, compared without regard to case. The state lasts across
// receives, so a tag or a body may come in any number of pieces. Each TCP
// receive thread owns one parser.
#include <vector>

#include "base/types.h"

class c_net_link;

// Room of the tag being read, and the largest body.
constexpr INT32 NET_FRAMING_TAG_SIZE = 144;
constexpr INT32 NET_FRAMING_BODY_MAX = 65379;

class c_net_framing {
public:
    // Where complete bodies go: the body and a zero byte, length body + 1.
    typedef void (*deliver_fn)(void* context, const char* body, INT32 length);

    // Bodies go to the link's receive with the sender's address, messages
    // through the link's prints (no prefix without a link).
    explicit c_net_framing(c_net_link* link, C_PCHAR sender = nullptr, UINT16 sender_port = 0);
    c_net_framing(const c_net_framing&) = delete;
    c_net_framing& operator=(const c_net_framing&) = delete;

    // Bodies go there instead of the link.
    void set_output(deliver_fn deliver, void* context);
    // The hub's verbose_in, when there is no link to read it from.
    void set_verbose_in(bool on) { verbose_in_ = on; }

    void feed(const void* bytes, INT32 count);
    // Forgets a message begun and not ended (the stream ends): the body
    // bytes it held, or -1 when no message was open.
    INT32 drop();

private:
    enum class state { idle, tag, sized_body, expect_end, unsized_body };

    void on_byte(char b);
    void start_tag(char b);
    void judge_tag();
    void add_to_body(char b);
    void deliver();
    void abandon();
    bool verbose_in() const;
    void print(C_PCHAR format, ...) const QVK_PRINTF(2, 3);
    void print_error(C_PCHAR format, ...) const QVK_PRINTF(2, 3);

    c_net_link* link_;
    char sender_[64] = "";
    UINT16 sender_port_ = 0;
    deliver_fn deliver_ = nullptr;
    void* context_ = nullptr;
    bool verbose_in_ = false;

    state state_ = state::idle;
    char tag_[NET_FRAMING_TAG_SIZE];
    INT32 tag_len_ = 0;
    char body_[NET_FRAMING_BODY_MAX + 1];
    INT32 body_len_ = 0;
    INT32 remaining_ = 0;
    bool message_open_ = false;
};

// The raw stream of a TCP link whose tcp_no_marker is on. TCP keeps no
// border between the blocks written one after the other, so the stream is
// cut by each block header's length: every complete block goes on alone, and
// a block not all there yet waits for the next receive. Bytes that begin a
// headerless form (OSC, MAX/MSP, "CTRL", "DGRI", TEXT_8), bytes of a raw-mode
// link, and a header whose length is impossible go on as they are, with the
// rest of what is held (the reader then takes or refuses them as before). At
// most one unfinished block is held: never more than the largest datagram
// plus one receive.
class c_net_blk_stream {
public:
    // Where the pieces go: bytes followed by a zero byte (not counted).
    typedef void (*deliver_fn)(void* context, const char* bytes, INT32 length);

    c_net_blk_stream(deliver_fn deliver, void* context);
    c_net_blk_stream(const c_net_blk_stream&) = delete;
    c_net_blk_stream& operator=(const c_net_blk_stream&) = delete;

    // Raw mode (the link's blk_always_valid): every receive as it came.
    void set_raw(bool raw) { raw_ = raw; }
    void feed(const void* bytes, INT32 count);
    // Bytes of an unfinished block held.
    INT32 pending() const { return (INT32)held_.size(); }
    // Forgets what is held; the number of bytes dropped.
    INT32 drop();

private:
    // How many of the held bytes from `at` make the next piece: 0 when it is
    // not all there yet.
    INT32 next_piece(INT32 at) const;
    void deliver(const char* bytes, INT32 length);

    deliver_fn deliver_;
    void* context_;
    bool raw_ = false;
    std::vector<char> held_;
    std::vector<char> piece_;
};
