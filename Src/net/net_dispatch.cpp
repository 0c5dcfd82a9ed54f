// The block dispatcher: what a received block does, by its type. PING,
// HELLO and BYE run on the link's receive thread; every other type on the
// view thread during the hub's update. Peer texts are printed with their
// control bytes replaced.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/print.h"
#include "net/midi_notes.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_peer.h"
#include "net/net_peer_errors.h"
#include "net/net_settings.h"
#include "net/obj_command.h"

namespace {

UINT32 be32(const char* p)
{
    const unsigned char* b = (const unsigned char*)p;
    return ((UINT32)b[0] << 24) | ((UINT32)b[1] << 16) | ((UINT32)b[2] << 8) | (UINT32)b[3];
}

// A received text made safe to print: control bytes become '.'.
void printable(const char* text, INT32 length, char* out, size_t size)
{
    size_t n = 0;
    for (INT32 i = 0; i < length && text[i] && n + 1 < size; i++) {
        unsigned char c = (unsigned char)text[i];
        out[n++] = (c < 0x20 || c == 0x7f) ? '.' : (char)c;
    }
    out[n] = 0;
}

// The word reader of "CTRL" and "DGRI" texts, in place over the block's
// zero-ended copy. A line ends with a line feed, or with a carriage return
// and a line feed, which count as one line end.
class word_reader {
public:
    word_reader(char* text, char* end) : p_(text), end_(end) {}
    // The first word of a line: blanks skipped; a line feed or the end of
    // the text ends the whole text (null), quietly, whatever follows.
    char* first()
    {
        while (p_ < end_ && *p_ && (unsigned char)*p_ <= 0x20 && *p_ != '\n')
            p_++;
        if (p_ >= end_ || !*p_ || *p_ == '\n')
            return nullptr;
        return take();
    }
    // A later word of the line: null when the line or the text ends first.
    char* next()
    {
        if (line_ended_)
            return nullptr;
        while (p_ < end_ && *p_ && (unsigned char)*p_ <= 0x20 && *p_ != '\n')
            p_++;
        if (p_ >= end_ || !*p_ || *p_ == '\n')
            return nullptr;
        return take();
    }
    bool quoted = false;  // the last word was written in double quotes

private:
    char* take()
    {
        line_ended_ = false;
        quoted = false;
        if (*p_ == '"') {
            quoted = true;
            char* word = ++p_;
            char* out = p_;
            while (p_ < end_ && *p_ && *p_ != '\n' && !at_cr_lf()) {
                if (*p_ == '\\' && p_ + 1 < end_ && p_[1] == '"') {
                    *out++ = '"';
                    p_ += 2;
                    continue;
                }
                if (*p_ == '"')
                    break;
                *out++ = *p_++;
            }
            const bool at_line_end = p_ >= end_ || !*p_ || *p_ == '\n' || at_cr_lf();
            if (at_line_end)
                line_ended_ = p_ < end_ && (*p_ == '\n' || *p_ == '\r');
            skip_ending_byte();
            *out = 0;
            return word;
        }
        char* word = p_;
        while (p_ < end_ && (unsigned char)*p_ > 0x20)
            p_++;
        // A line end after the line's last word moves to the next line.
        line_ended_ = p_ < end_ && (*p_ == '\n' || at_cr_lf());
        skip_ending_byte();
        return word;
    }
    // At a carriage return that a line feed follows: the line's end.
    bool at_cr_lf() const { return p_ + 1 < end_ && p_[0] == '\r' && p_[1] == '\n'; }
    // Puts the word's end in place of the byte that ended it and moves past
    // that byte (past both bytes of a carriage return and a line feed).
    void skip_ending_byte()
    {
        if (p_ >= end_ || !*p_)
            return;
        const bool cr_lf = at_cr_lf();
        *p_ = 0;
        p_ += cr_lf ? 2 : 1;
    }
    char* p_;
    char* end_;
    bool line_ended_ = false;
};

bool is_invalid_word(const char* word)
{
    return strcasecmp(word, "invalid") == 0;
}

// The whole number a peer's word begins with (as atoi reads it), when it
// lies in INT32's range; false for one past it, however long its digits.
bool peer_int32(const char* word, INT32& out)
{
    errno = 0;
    const long long value = strtoll(word, nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = (INT32)value;
    return true;
}

}  // namespace

bool c_net_blk::do_process(bool verbose)
{
    if (!data)
        return true;
    char text[512];
    printable(data, len, text, sizeof text);
    c_net_link* link = hub && link_index >= 0 && link_index < c_net::LINK_NB ? hub->links[link_index] : nullptr;
    // Through the link's own print when the block came by a link; a line
    // without arguments is printed as it stands.
    auto say = [&](C_PCHAR format, auto... args) {
        if constexpr (sizeof...(args) == 0) {
            if (link)
                link->print("%s", format);
            else
                print_ui("%s", format);
        } else if (link) {
            link->print(format, args...);
        } else {
            print_ui(format, args...);
        }
    };
    auto say_error = [&](C_PCHAR format, auto... args) {
        if (link)
            link->print_error(format, args...);
        else
            ::print_error(format, args...);
    };
    const char* who = sender.empty() ? NET_PEER_LOCAL : sender.c_str();
    // A fault of what the peer sent: once per kind and sender, then counted.
#define PEER_FAULT(...) net_blk_peer_fault(link_index, who, __VA_ARGS__)
    switch (type) {
    case BLK_PING: print_good_news("BLK Ping from sender_id %d", sender_id); return true;
    case BLK_HELLO: print_good_news("BLK Hello from sender_id %d : %s", sender_id, text); return true;
    case BLK_BYE: print_good_news("BLK Bye from sender_id %d : %s", sender_id, text); return true;
    case BLK_TRAX: {
        std::lock_guard<qvk::c_mutex> hold(lock);
        for (INT32 i = 0; i + 12 <= len; i += 12) {
            // The sender's own (little-endian) order.
            UINT32 channel, control;
            FLOAT32 value;
            memcpy(&channel, data + i, 4);
            memcpy(&control, data + i + 4, 4);
            memcpy(&value, data + i + 8, 4);
            if (!std::isfinite(value))
                continue;
            const bool inside = channel >= 1 && channel <= (UINT32)c_net::CONTROL_NB && control >= 1 &&
                                control <= (UINT32)c_net::CONTROL_NB;
            // A number outside the range is a debug line, bounded per
            // sender as the faults are.
            char line[120];
            if (channel < 1 || channel > (UINT32)c_net::CONTROL_NB) {
                snprintf(line, sizeof line, "NET(%d) Net_channel is %d and should be between 1 and %d", link_index,
                         (INT32)channel, c_net::CONTROL_NB);
                net_peer_debug(("NET(" + std::to_string(link_index) + ") Net_channel").c_str(), who, line);
            } else if (!inside) {
                snprintf(line, sizeof line, "NET(%d) Net_control is %d and should be between 1 and %d", link_index,
                         (INT32)control, c_net::CONTROL_NB);
                net_peer_debug(("NET(" + std::to_string(link_index) + ") Net_control").c_str(), who, line);
            }
            if (inside && hub)
                hub->net_control_set((INT32)channel, (INT32)control, value);
            // Verbose: every record echoed as the matrix reads it back (one
            // out of range reads 0, with its range line).
            if (verbose && hub)
                say("BLK Matrix Channel %d Control %d : value %f", (INT32)channel, (INT32)control,
                    hub->net_control_get((INT32)channel, (INT32)control));
        }
        return true;
    }
    case BLK_MAXMSP: {
        const bool toaster = g_net_targets.toaster_exists && g_net_targets.toaster_exists();
        if (len < 4 || be32(data) != 0 || !(midi_receive_from_net || toaster))
            return true;
        if (verbose)
            say("BLK hack b_midi_receive_from_net with %d", (INT32)be32(data));
        process_midi(data + 4, len - 4, verbose);
        return true;
    }
    case BLK_MIDI:
        process_midi(data, len, verbose);
        return true;
    case BLK_EVENT:
        if (!hub || !hub->remote_receive)
            return true;
        say("BLK_EVENT from sender_id %d", sender_id);
        if (g_net_targets.event_from_blk) {
            std::lock_guard<qvk::c_mutex> hold(lock);
            g_net_targets.event_from_blk(data, len, who);
        } else {
            say_error("%s() no event handler: block dropped", "c_net_blk::do_process");
        }
        return true;
    case BLK_STR_MIDI: {
        std::lock_guard<qvk::c_mutex> hold(lock);
        // The value road's refusals are the sender's.
        osc_peer_scope scope(who);
        if (verbose && len >= 4)
            say("BLK hack b_midi_receive_from_net with %d", (INT32)be32(data));
        word_reader words(data, data + len);
        while (char* channel_word = words.first()) {
            char* control_word = words.next();
            char* value_word = control_word ? words.next() : nullptr;
            if (!control_word || !value_word) {
                PEER_FAULT("BLK Error parsing net CTRL block -> skipping");
                break;
            }
            if (is_invalid_word(value_word))
                continue;
            INT32 channel = 0;
            INT32 control = 0;
            if (!peer_int32(channel_word, channel) || !peer_int32(control_word, control)) {
                PEER_FAULT("BLK CTRL line with a channel or control past 32 bits, skipping");
                continue;
            }
            const FLOAT32 value = (FLOAT32)atof(value_word);
            if (!std::isfinite(value))
                continue;
            if (!midi_set_control_logged(channel, control, value, 0, true, false))
                continue;
            if (verbose)
                say("BLK MIDI Channel %d Control %d: value %f", channel, control, value);
        }
        return true;
    }
    case BLK_STR_DATAGRID: {
        std::lock_guard<qvk::c_mutex> hold(lock);
        if (verbose && len >= 4)
            say_error("BLK hack b_datagrid_receive_from_net with %d", (INT32)be32(data));
        word_reader words(data, data + len);
        while (char* channel_word = words.first()) {
            INT32 channel = 0;
            const bool channel_read = peer_int32(channel_word, channel);
            // Any channel addresses a slot: (channel - 1) mod 8, reckoned
            // past 32 bits so that the lowest channel has its slot too.
            const INT32 slot = (INT32)((((INT64)channel - 1) % 8 + 8) % 8);
            char* second = words.next();
            if (!second) {
                PEER_FAULT("BLK Error parsing row in DGRI block -> skipping");
                break;
            }
            if (strcasecmp(second, "push") == 0) {
                if (!channel_read)
                    PEER_FAULT("BLK DGRI line with a channel past 32 bits -> skipping");
                else if (!g_net_targets.datagrid_push || !g_net_targets.datagrid_push(slot))
                    PEER_FAULT("BLK DGRI no data grid in slot %d -> skipping", slot);
                else if (verbose)
                    say("BLK DGRI Ok push");
                continue;
            }
            INT32 row = 0;
            const bool row_read = peer_int32(second, row);
            char* col_word = words.next();
            if (!col_word) {
                PEER_FAULT("BLK parsing col in DGRI block -> skipping");
                break;
            }
            char* value_word = words.next();
            if (!value_word) {
                PEER_FAULT("BLK parsing _data in DGRI block -> skipping");
                break;
            }
            const bool quoted = words.quoted;
            if (row_read && row > 65535) {
                PEER_FAULT("BLK DGRI row %d above 65535 -> skipping", row);
                continue;
            }
            INT32 col = 0;
            if (!channel_read || !row_read || !peer_int32(col_word, col)) {
                PEER_FAULT("BLK DGRI line with a channel, row or column past 32 bits -> skipping");
                continue;
            }
            if (!quoted && is_invalid_word(value_word))
                continue;
            if (!g_net_targets.datagrid_set ||
                !g_net_targets.datagrid_set(slot, row, col, value_word, quoted)) {
                PEER_FAULT("BLK DGRI no data grid in slot %d -> skipping", slot);
                continue;
            }
            if (verbose) {
                if (quoted)
                    say("BLK CONTROL SET Channel %d Row %d Col %d: value %s", channel, row, col, value_word);
                else
                    say("BLK CONTROL SET Channel %d Row %d Col %d: value %f", channel, row, col,
                        atof(value_word));
            }
        }
        return true;
    }
    case BLK_OSC:
    case BLK_BUNDLE_OSC:
        PEER_FAULT("BLK_OSC or BLK_BUNDLE_OSC, Quorvel don't use that path anymore, contact Wux");
        return true;
    case BLK_COMMAND_V0: {
        if (!hub || !hub->remote_receive)
            return true;
        say("BLK_COMMAND from sender_id %d : %s", sender_id, text);
        std::lock_guard<qvk::c_mutex> hold(lock);
        obj_command_parse(data, who);
        return true;
    }
    case BLK_LUA: {
        std::lock_guard<qvk::c_mutex> hold(lock);
        if (g_net_targets.lua_set_script_from)
            g_net_targets.lua_set_script_from(data, "net", who);
        else
            say_error("%s() no network script to take \"%s\"", "c_net_blk::do_process", "net");
        return true;
    }
    case BLK_TEXT_8: {
        {
            std::lock_guard<qvk::c_mutex> hold(lock);
            if (g_net_targets.lua_call_text)
                g_net_targets.lua_call_text("qvk.net.hook_receive_text8", data);
        }
        say("BLK Command from sender_id %d : %s", sender_id, text);
        return true;
    }
    case BLK_PRINT:
        if (print_receive_from_net && len > 4) {
            char line[4096];
            printable(data + 4, len - 4, line, sizeof line);
            print_from_net((unsigned char)data[2], (unsigned char)data[1], line);
        }
        return true;
    case BLK_IMAGE:
        if (verbose)
            say("BLK_IMG id %d channel %d with len %d", (INT32)blk_id, channel, len);
        if (g_net_targets.image_receive) {
            std::lock_guard<qvk::c_mutex> hold(lock);
            g_net_targets.image_receive(data, len, link_index);
        }
        return true;
    case BLK_BDD_LINE_3D:
        if (verbose)
            say("BLK_LINE_3D id %d channel %d with len %d", (INT32)blk_id, channel, len);
        if (g_net_targets.line_3d_receive) {
            std::lock_guard<qvk::c_mutex> hold(lock);
            g_net_targets.line_3d_receive(data, len, link_index);
        }
        return true;
    default:
        // NONE, DATA, ASCII, LUA_WATCHDOG, LINK, RAW and unknown types.
        return false;
    }
#undef PEER_FAULT
}

void c_net_blk::process_midi(const char* bytes, INT32 length, bool verbose)
{
    if (!midi_receive_from_net)
        return;
    std::lock_guard<qvk::c_mutex> hold(lock);
    const char* who = sender.empty() ? NET_PEER_LOCAL : sender.c_str();
    // The value road's refusals are the sender's.
    osc_peer_scope scope(who);
    for (INT32 i = 0; i + 20 <= length; i += 20) {
        const char* r = bytes + i;
        const INT32 what = (INT32)be32(r);
        const INT32 channel = (INT32)be32(r + 4);
        const INT32 number = (INT32)be32(r + 8);
        const INT32 raw = (INT32)be32(r + 12);
        const INT32 date = (INT32)be32(r + 16);
        // A control change is refused by the value road itself, a note here.
        if (what == 260 && (channel < 1 || channel > MIDI_CHANNEL_NB)) {
            net_blk_peer_fault(link_index, who, "MIDI CHANNEL %d impossible, skipping", channel);
            continue;
        }
        if (what == 260 && (number < 1 || number > MIDI_CONTROL_NB)) {
            net_blk_peer_fault(link_index, who, "BLK_MIDI record for channel %d number %d impossible, skipping",
                               channel, number);
            continue;
        }
        if (what == 256) {
            if (!midi_set_control_logged(channel, number, (FLOAT32)raw / 65536.0f, date, true, false))
                continue;
            if (verbose)
                print_ui("BLK MIDI Channel %d Control %d: value %d", channel, number, raw);
        } else if (what == 260) {
            // The note's channel and number were checked above.
            midi_set_velocity(channel, number, (INT32)(raw / 65536) & 0xFF, date, false);
            if (verbose)
                print_ui("BLK MIDI Channel %d note %d: velocity %d", channel, number, raw);
        } else {
            net_blk_peer_fault(link_index, who, "BLK_MIDI have an unknown what code : %d", what);
        }
    }
}
