// The TCP text framing parser: a small state machine over the received bytes
// (idle, tag, sized body, expect-end, unsized body). Malformed input never
// stops it: it prints, drops what it cannot place and waits for the next '<'.
// One parser per TCP receive thread.
#include "net/net_framing.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "net/net.h"
#include "net/net_link.h"

namespace {

// BEGIN_TAG has no '>' because either the size part or the closing '>' may follow it, so it is
// matched as a prefix; END_TAG is complete and is matched whole.
constexpr char BEGIN_TAG[] = "<pub_begin0";
constexpr char SIZE_PART[] = " size=";
constexpr char END_TAG[] = "<pub_end0>";

// The length is checked first because tag_ carries no terminating zero: a tag shorter than the
// prefix must fail before strncasecmp reads it.
bool starts_with_nocase(const char* text, INT32 length, const char* prefix)
{
    const INT32 n = (INT32)strlen(prefix);
    return length >= n && strncasecmp(text, prefix, (size_t)n) == 0;
}

bool equals_nocase(const char* text, INT32 length, const char* word)
{
    return length == (INT32)strlen(word) && strncasecmp(text, word, (size_t)length) == 0;
}

} // namespace

c_net_framing::c_net_framing(c_net_link* link, C_PCHAR sender, UINT16 sender_port)
    : link_(link), sender_port_(sender_port)
{
    if (sender)
        snprintf(sender_, sizeof sender_, "%s", sender);
}

void c_net_framing::set_output(deliver_fn deliver, void* context)
{
    deliver_ = deliver;
    context_ = context;
}

// Asked anew at each use, so a change of the hub's setting takes effect in the middle of a
// connection.
bool c_net_framing::verbose_in() const
{
    if (link_ && link_->hub)
        return link_->hub->verbose_in;
    return verbose_in_;
}

void c_net_framing::print(C_PCHAR format, ...) const
{
    va_list args;
    va_start(args, format);
    if (link_)
        link_->print_v(format, args);
    else
        print_prefixed_magenta_v("", format, args);
    va_end(args);
}

void c_net_framing::print_error(C_PCHAR format, ...) const
{
    va_list args;
    va_start(args, format);
    if (link_)
        link_->print_error_v(format, args);
    else
        print_error_v("", format, args);
    va_end(args);
}

void c_net_framing::feed(const void* bytes, INT32 count)
{
    const char* p = static_cast<const char*>(bytes);
    for (INT32 i = 0; p && i < count; i++)
        on_byte(p[i]);
}

INT32 c_net_framing::drop()
{
    // Read before abandon(), which zeroes body_len_. An open message with no body byte yet gives
    // 0, distinct from the -1 of no message.
    const INT32 held = message_open_ ? body_len_ : -1;
    abandon();
    return held;
}

// Leaves body_ and message_open_ alone: a '<' met after or inside a body may begin the end marker,
// and judge_tag then still has the body to deliver.
void c_net_framing::start_tag(char b)
{
    tag_[0] = b;
    tag_len_ = 1;
    state_ = state::tag;
}

void c_net_framing::abandon()
{
    message_open_ = false;
    body_len_ = 0;
    state_ = state::idle;
}

void c_net_framing::add_to_body(char b)
{
    // body_ has one byte more than this limit, kept for the zero that deliver() writes after a
    // full body.
    if (body_len_ >= NET_FRAMING_BODY_MAX) {
        print("IN TCP. body longer than %d bytes, message dropped.", NET_FRAMING_BODY_MAX);
        abandon();
        return;
    }
    body_[body_len_++] = b;
}

// The terminating zero is counted in the length: a body of 5 bytes goes out as 6. An output that
// was set takes precedence over the link.
void c_net_framing::deliver()
{
    body_[body_len_] = 0;
    if (deliver_)
        deliver_(context_, body_, body_len_ + 1);
    else if (link_)
        link_->receive(body_, body_len_ + 1, sender_, sender_port_);
}

void c_net_framing::on_byte(char b)
{
    switch (state_) {
    case state::idle:
        if (b == '<')
            start_tag(b);
        break;
    case state::tag:
        // A '<' inside a tag begins the tag again, so in "<ab<pub_end0>" the end marker is still
        // recognised.
        if (b == '<') {
            start_tag(b);
            break;
        }
        // Tested before the byte is stored, so tag_ can't overflow. An open message is lost along
        // with the tag.
        if (tag_len_ >= NET_FRAMING_TAG_SIZE) {
            print("IN TCP. tag longer than %d bytes, message dropped.", NET_FRAMING_TAG_SIZE);
            abandon();
            break;
        }
        tag_[tag_len_++] = b;
        if (b == '>')
            judge_tag();
        break;
    case state::sized_body:
        // No bound test is needed here: judge_tag refused sizes above NET_FRAMING_BODY_MAX. Bytes
        // are counted, not examined, so a sized body may contain '<'. With size=3, remaining_ goes
        // 2, 1, 0 and the third byte ends the body.
        body_[body_len_++] = b;
        if (--remaining_ <= 0)
            state_ = state::expect_end;
        break;
    case state::expect_end:
        // The '<' must come directly after the last body byte; even a line break there drops the
        // message.
        if (b == '<') {
            start_tag(b);
        } else {
            if (verbose_in())
                print("IN TCP. can't find end marker where expected.");
            abandon();
        }
        break;
    case state::unsized_body:
        if (b == '<')
            start_tag(b);
        else
            add_to_body(b);
        break;
    }
}

void c_net_framing::judge_tag()
{
    // The state after any tag, unless a begin marker below opens a body.
    state_ = state::idle;
    if (equals_nocase(tag_, tag_len_, END_TAG)) {
        if (!message_open_) {
            print("IN TCP. end marker not expected.");
            return;
        }
        // An empty body is not delivered. Delivery comes before abandon(), which resets the
        // length.
        if (body_len_ > 0)
            deliver();
        abandon();
        return;
    }
    if (!starts_with_nocase(tag_, tag_len_, BEGIN_TAG))
        return;  // another tag: an open message stays open
    if (message_open_) {
        print("IN TCP. begin marker when end marker expected.");
        abandon();
    }
    const INT32 after = (INT32)strlen(BEGIN_TAG);
    if (starts_with_nocase(tag_ + after, tag_len_ - after, SIZE_PART)) {
        INT64 size = 0;
        // Capped at 0x7fffffff at each digit, so a long run of digits can't overflow and the value
        // still fits the INT32 cast of the message below. Reading stops at the first non-digit.
        for (INT32 i = after + (INT32)strlen(SIZE_PART); i < tag_len_ && tag_[i] >= '0' && tag_[i] <= '9'; i++)
            size = size * 10 + (tag_[i] - '0') > 0x7fffffff ? 0x7fffffff : size * 10 + (tag_[i] - '0');
        if (size == 0)
            return;
        // No message is opened, so the refused body's bytes pass through the idle state, ignored
        // up to a '<'.
        if (size > NET_FRAMING_BODY_MAX) {
            print_error("IN TCP. body size more %d than the %d maximum.", (INT32)size, NET_FRAMING_BODY_MAX);
            return;
        }
        message_open_ = true;
        body_len_ = 0;
        remaining_ = (INT32)size;
        state_ = state::sized_body;
        return;
    }
    // The length alone decides: this runs only once '>' has been stored, so the one byte after the
    // prefix is that '>'.
    if (tag_len_ == after + 1) {  // exactly "<pub_begin0>"
        message_open_ = true;
        body_len_ = 0;
        state_ = state::unsized_body;
    }
}

// ---------------------------------------------------------------- block stream

namespace {

UINT32 be32_at(const char* p)
{
    // Through unsigned char, so that bytes of 0x80 and above are not sign-extended. 00 00 01 02
    // gives 258.
    const unsigned char* b = (const unsigned char*)p;
    return ((UINT32)b[0] << 24) | ((UINT32)b[1] << 16) | ((UINT32)b[2] << 8) | (UINT32)b[3];
}

// The block reader's OSC message test: the address ends inside the bytes and
// the next multiple of four holds ','.
bool osc_message_begins(const char* p, INT32 length)
{
    const void* zero = memchr(p, 0, (size_t)length);
    if (!zero)
        return false;
    // Just past the zero, then rounded up to a multiple of four: "/ab" has its zero at 3 and gives
    // 4, "/abc" has it at 4 and gives 8.
    INT64 at = ((const char*)zero - p) + 1;
    at = (at + 3) & ~(INT64)3;
    return at < length && p[at] == ',';
}

// The first `length` bytes are the start of `word` (`word_length` bytes).
bool begins_word(const char* p, INT32 length, const char* word, INT32 word_length)
{
    // Fewer bytes than the word still match when they agree so far: "#bu" passes for "#bundle",
    // and next_piece then waits for the rest.
    return memcmp(p, word, (size_t)std::min(length, word_length)) == 0;
}

} // namespace

c_net_blk_stream::c_net_blk_stream(deliver_fn deliver, void* context) : deliver_(deliver), context_(context) {}

INT32 c_net_blk_stream::drop()
{
    const INT32 n = (INT32)held_.size();
    held_.clear();
    return n;
}

void c_net_blk_stream::deliver(const char* bytes, INT32 length)
{
    // A copy with its zero: the held bytes move under it.
    piece_.assign(bytes, bytes + length);
    piece_.push_back(0);
    if (deliver_)
        deliver_(context_, piece_.data(), length);
}

// Needs `at` below the held size, since p[0] is read without a test. The headerless forms are
// tried before the header, or their bytes at offset 24 would be taken for a block length.
INT32 c_net_blk_stream::next_piece(INT32 at) const
{
    const char* p = held_.data() + at;
    const INT32 n = (INT32)held_.size() - at;
    if (raw_)
        return n;
    // The headerless forms, recognised as the reader does; a beginning too
    // short to tell waits.
    if (begins_word(p, n, "#bundle", 8))
        return n >= 8 ? n : 0;
    if (begins_word(p, n, "CTRL", 4) || begins_word(p, n, "DGRI", 4))
        return n >= 4 ? n : 0;
    if (p[0] == 0x12)
        return n;
    if (p[0] == '/' && osc_message_begins(p, n))
        return n;
    if (n < NET_BLK_HEADER_SIZE)
        return 0;
    // The data length lies at offset 24, where c_net_link::sendto writes it. It is checked while
    // unsigned, before the cast and the sum.
    const UINT32 data_length = be32_at(p + 24);
    if (data_length < 1 || data_length > (UINT32)NET_BLK_DATA_SIZE_MAX)
        return n;  // no length to cut by: the reader refuses it
    const INT32 total = NET_BLK_HEADER_SIZE + (INT32)data_length;
    // For a length of 100 with the header and 60 data bytes held, the result is 0 and the block
    // waits for the other 40.
    return total <= n ? total : 0;
}

void c_net_blk_stream::feed(const void* bytes, INT32 count)
{
    if (!bytes || count <= 0)
        return;
    const char* p = static_cast<const char*>(bytes);
    held_.insert(held_.end(), p, p + count);
    INT32 at = 0;
    while (at < (INT32)held_.size()) {
        const INT32 piece = next_piece(at);
        // Zero means an unfinished block; going on would repeat the same test without advancing.
        if (piece == 0)
            break;
        deliver(held_.data() + at, piece);
        at += piece;
    }
    // Removed once, after the loop, so the remaining bytes move only one time. With 250 bytes held
    // and two blocks of 100, `at` ends at 200 and 50 bytes stay for the next receive.
    held_.erase(held_.begin(), held_.begin() + at);
}
