#pragma once
// The text framing of TCP links: cuts a received byte stream into message
// bodies marked by "<pub_begin0 size=N>" (or "<pub_begin0>") and
// "<pub_end0>" tags, compared without regard to case. The state lasts across
// receives, so a tag or a body may come in any number of pieces. Each TCP
// receive thread owns one parser.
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
    explicit c_net_framing(c_net_link* link, C_PCHAR sender = nullptr);
    c_net_framing(const c_net_framing&) = delete;
    c_net_framing& operator=(const c_net_framing&) = delete;

    // Bodies go there instead of the link.
    void set_output(deliver_fn deliver, void* context);
    // The hub's verbose_in, when there is no link to read it from.
    void set_verbose_in(bool on) { verbose_in_ = on; }

    void feed(const void* bytes, INT32 count);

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
