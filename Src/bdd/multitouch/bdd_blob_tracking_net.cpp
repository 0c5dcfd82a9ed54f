// The blob tracking module's touches over the network: the received TUIO
// cursors, TUIO objects (printed only) and "/qvk/finger" frames, and the
// three senders of a tracked frame (a TUIO cursor bundle, "/qvk/finger"
// bundles, the "/qvk/multitouch" text). View thread only.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/multitouch/bdd_blob_tracking.h"

namespace {

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// A received list is full: the record is dropped with one line per site,
// then counted.
void list_full(C_PCHAR where)
{
    static c_print_repeat rule;
    if (rule.admit(where, &tell_repeats))
        print_error("%s() more than %d received touches in one frame, the others are dropped", where,
                    TOUCH_RECEIVED_MAX);
}

// The finger receiver's command line, for every message. The commands it
// knows come as the same few texts (the print layer counts them); a name
// it does not know is a peer's text, under the peers' rule as its error
// line is: the first in full, the others counted for a while.
void finger_command_say(const std::string& cmd)
{
    if (cmd == "set" || cmd == "frame" || cmd == "frame_end") {
        print_verbose("cmd = %s\n", cmd.c_str());
        return;
    }
    if (touch_peer_errors().admit("c_bdd_blob_tracking::osc_receive_qvk_finger cmd = %s", &tell_repeats,
                                  "cmd = (a peer's commands)"))
        print_verbose("cmd = %s\n", cmd.c_str());
}

bool has_id(const std::vector<c_blob_track>& list, INT32 id)
{
    return std::any_of(list.begin(), list.end(), [id](const c_blob_track& r) { return r.id_tracking == id; });
}

}  // namespace

// Flips act on the 0 to 1 range, scaling is about the centre 0.5, and offsets come last. y is
// inverted unless tuio_in_flip_y is on: 0.2 becomes 0.8 with the defaults. An x of 0.25 with the
// flip on and a scale of 2 becomes 0.75, then 1.0.
void c_bdd_blob_tracking::tuio_in_transform(FLOAT32 x, FLOAT32 y, FLOAT32* out_x, FLOAT32* out_y) const
{
    const FLOAT32 x1 = tuio_in_flip_x ? 1.0f - x : x;
    const FLOAT32 y1 = tuio_in_flip_y ? y : 1.0f - y;
    *out_x = (x1 - 0.5f) * tuio_in_scale_x + 0.5f + tuio_in_offset_x;
    *out_y = (y1 - 0.5f) * tuio_in_scale_y + 0.5f + tuio_in_offset_y;
}

// ---------------------------------------------------------------- receiving

void c_bdd_blob_tracking::net_pull()
{
    if (!net_in)
        return;
    if (tuio_in)
        osc_pull("/tuio/2Dcur");
    // Both receivers write to the same two lists and the same net_blobs_ready, so the frame
    // completed last is the one that counts.
    osc_pull("/qvk/finger");
}

void c_bdd_blob_tracking::osc_process_message(const osc_message_view* message)
{
    touch_osc_message decoded;
    if (!message || !touch_net_service.decode || !touch_net_service.decode(message, &decoded))
        return;
    osc_dispatch(decoded);
}

void c_bdd_blob_tracking::osc_dispatch(const touch_osc_message& message)
{
    const std::string& address = message.address;
    if (address == "/qvk/finger") {
        osc_receive_qvk_finger(message);
    } else if (address.compare(0, 6, "/tuio/") == 0) {
        // Six is the length of "/tuio/", so "/tuio/2Dcur" leaves "2Dcur". The peer's text is cut
        // to 64 characters in the error lines.
        const std::string rest = address.substr(6);
        if (rest == "2Dobj")
            osc_receive_tuio_2Dobj(message);
        else if (rest == "2Dcur")
            osc_receive_tuio_2Dcur(message);
        else
            touch_peer_error("%s() TUIO address not implemented : %.64s", "c_bdd_blob_tracking::osc_process_message",
                        rest.c_str());
    } else {
        touch_peer_error("%s() OSC address not implemented : %.64s", "c_bdd_blob_tracking::osc_process_message",
                    address.c_str());
    }
}

// Builds a cursor frame across several messages: "set" and "alive" gather records in
// net_blobs_fill, and "fseq" publishes them. The first two work in either order, as a set replaces
// a record that "alive" carried over, and "alive" passes over an id already set.
void c_bdd_blob_tracking::osc_receive_tuio_2Dcur(const touch_osc_message& message)
{
    if (!tuio_in)
        return;
    touch_osc_reader in(message);
    const std::string cmd = in.read_string();
    if (cmd == "set") {
        // The tags tell the form with z, which has seven floats, from the one with five. Its z and
        // z speed are read and discarded so that the fields after them line up.
        const bool with_z = message.tags() == "sifffffff";
        const INT32 id = in.read_int32();
        const FLOAT32 x = in.read_float();
        const FLOAT32 y = in.read_float();
        if (with_z)
            in.read_float();
        const FLOAT32 xs = in.read_float();
        const FLOAT32 ys = in.read_float();
        if (with_z)
            in.read_float();
        const FLOAT32 m = in.read_float();
        in.end_check();
        if (net_verbose_in >= 2)
            print_tuio("2Dcur set id %d, x,y : %f,%f, xspeed,yspeed : %f,%f, accel %f", id, (double)x, (double)y,
                       (double)xs, (double)ys, (double)m);
        c_blob_track r;
        tuio_in_transform(x, y, &r.x, &r.y);
        // A position or speed that is not a number is no touch.
        if (!in.values_finite({r.x, r.y, r.x + blob_size_u_used, r.x - blob_size_u_used, r.y + blob_size_v_used,
                               r.y - blob_size_v_used}))
            return;
        // The size in use is half the box: x 0.5 with blob_size_u_used 0.01 spans 0.49 to 0.51.
        // The check above includes these edges, since a finite position can still overflow once
        // the size is added.
        r.x_max = r.x + blob_size_u_used;
        r.y_max = r.y + blob_size_v_used;
        r.x_min = r.x - blob_size_u_used;
        r.y_min = r.y - blob_size_v_used;
        r.valid = true;
        r.id_tracking = id;
        r.dx = xs;
        r.dy = ys;
        r.x_filtered = r.x;
        r.y_filtered = r.y;
        // The last set of an id wins. Replacing needs no room, so it still works when the list is
        // full.
        auto same = std::find_if(net_blobs_fill->begin(), net_blobs_fill->end(),
                                 [id](const c_blob_track& b) { return b.id_tracking == id; });
        if (same != net_blobs_fill->end())
            *same = r;
        else if ((INT32)net_blobs_fill->size() < TOUCH_RECEIVED_MAX)
            net_blobs_fill->push_back(r);
        else
            list_full("c_bdd_blob_tracking::osc_receive_tuio_2Dcur");
    } else if (cmd == "alive") {
        if (net_verbose_in >= 2)
            print_tuio("2Dcur alive");
        if (tuio_in_skip_alive)
            return;
        while (!in.at_end()) {
            const INT32 id = in.read_int32();
            if (net_verbose_in >= 2)
                print_tuio("%d is alive", id);
            // An alive id without a set is a touch with nothing new to report, so its record from
            // the newest history list is copied in; otherwise it would be missing from the
            // published frame. An id not found there is ignored. The id is read before this test
            // so that the loop advances through the message.
            if (has_id(*net_blobs_fill, id) || history.empty())
                continue;
            for (const c_blob_track& old : history.back())
                if (old.id_tracking == id) {
                    if ((INT32)net_blobs_fill->size() < TOUCH_RECEIVED_MAX)
                        net_blobs_fill->push_back(old);
                    else
                        list_full("c_bdd_blob_tracking::osc_receive_tuio_2Dcur");
                    break;
                }
        }
    } else if (cmd == "fseq") {
        const INT32 frame = in.read_int32();
        in.end_check();
        // In TUIO, -1 marks a redundant bundle, so nothing is published and the fill list keeps
        // what it has gathered.
        if (frame == -1)
            return;
        if (net_verbose_in >= 1)
            print_tuio("2Dcur fseq %d with %d blobs", frame, (INT32)net_blobs_fill->size());
        // Ready and fill point to different lists: once net_blobs[0] is published, filling goes on
        // in net_blobs[1]. A second frame completed before the first is read takes its place, and
        // the first list is cleared for reuse. What net_blobs_ready points to therefore holds
        // until the next frame completes.
        net_blobs_ready = net_blobs_fill;
        net_blobs_fill = net_blobs_fill == &net_blobs[0] ? &net_blobs[1] : &net_blobs[0];
        net_blobs_fill->clear();
    } else if (cmd == "source") {
        const std::string source = in.read_string();
        in.end_check();
        if (net_verbose_in >= 2)
            print_tuio("2Dcur source %s", source.c_str());
    } else {
        touch_peer_error("TUIO %s() unknown cmd : %s", "c_bdd_blob_tracking::osc_receive_tuio_2Dcur", cmd.c_str());
    }
}

// Object messages change no tracking state; their fields are read in order just to be checked and
// printed.
void c_bdd_blob_tracking::osc_receive_tuio_2Dobj(const touch_osc_message& message)
{
    if (!tuio_in)
        return;
    touch_osc_reader in(message);
    const std::string cmd = in.read_string();
    if (cmd == "set") {
        if (net_verbose_in >= 2)
            print_tuio("2Dobj set");
        const INT32 s_id = in.read_int32();
        const INT32 f_id = in.read_int32();
        FLOAT32 v[8];
        for (FLOAT32& value : v)
            value = in.read_float();
        in.end_check();
        if (net_verbose_in >= 2)
            print_tuio("2Dobj set s_id %d, f_id %d, x,y : %f,%f, angle %f, xspeed,yspeed : %f,%f, rspeed %f, "
                       "maccel %f, raccel %f",
                       s_id, f_id, (double)v[0], (double)v[1], (double)v[2], (double)v[3], (double)v[4],
                       (double)v[5], (double)v[6], (double)v[7]);
    } else if (cmd == "alive") {
        if (net_verbose_in >= 2)
            print_tuio("2Dobj alive");
        while (!in.at_end()) {
            const INT32 id = in.read_int32();
            if (net_verbose_in >= 2)
                print_tuio("2Dobj Alive %d", id);
        }
    } else if (cmd == "fseq") {
        const INT32 frame = in.read_int32();
        in.end_check();
        if (frame != -1 && net_verbose_in >= 1)
            print_tuio("2Dobj fseq %d", frame);
    } else {
        touch_peer_error("%s() unknown cmd : %s", "c_bdd_blob_tracking::osc_receive_tuio_2Dobj", cmd.c_str());
    }
}

// A frame runs from "frame" to "frame_end", possibly over many packets. "frame" empties and opens
// the fill list, "set" adds to it while it is open, and "frame_end" publishes it. A frame whose
// end is lost isn't published, and the next newer one clears what it left.
void c_bdd_blob_tracking::osc_receive_qvk_finger(const touch_osc_message& message)
{
    if (!net_in)
        return;
    touch_osc_reader in(message);
    const std::string cmd = in.read_string();
    // The command and each touch are said whatever the verbosity.
    finger_command_say(cmd);
    if (cmd == "set") {
        print_verbose("touch set");
        c_blob_track r;
        // The reads follow the order in which finger_set_message adds the fields, so a field added
        // or moved on one side needs the same change on the other.
        r.id_tracking = in.read_int32();
        r.x_filtered = in.read_float();
        r.y_filtered = in.read_float();
        r.dx = in.read_float();
        r.dy = in.read_float();
        r.x = in.read_float();
        r.y = in.read_float();
        r.area = in.read_float();
        r.angle = in.read_float();
        r.extra_a = in.read_float();
        r.extra_b = in.read_int32();
        r.fiducial = in.read_int32();
        r.x_min = in.read_float();
        r.y_min = in.read_float();
        r.x_max = in.read_float();
        r.y_max = in.read_float();
        r.valid = in.read_bool();
        in.end_check();
        // A position, size or speed that is not a number is no touch.
        if (!in.values_finite())
            return;
        if (net_verbose_in >= 2)
            print_verbose("id %d, x %f, y %f, dx %f, dy %f", r.id_tracking, (double)r.x_filtered,
                          (double)r.y_filtered, (double)r.dx, (double)r.dy);
        // Sets outside a frame newer than the last one applied are dropped.
        if (!finger_frame_open || has_id(*net_blobs_fill, r.id_tracking))
            return;
        // Unlike with the TUIO cursors, the first set of an id is kept and later ones in the same
        // frame are dropped.
        if ((INT32)net_blobs_fill->size() < TOUCH_RECEIVED_MAX)
            net_blobs_fill->push_back(r);
        else
            list_full("c_bdd_blob_tracking::osc_receive_qvk_finger");
    } else if (cmd == "frame") {
        const INT32 frame = in.read_int32();
        in.end_check();
        if (net_verbose_in >= 1)
            print_verbose("%s() touch frame %d", "c_bdd_blob_tracking::osc_receive_qvk_finger", frame);
        // Numbers must rise: with frame_in at 7, a repeated 7 or a late 5 closes the frame, so the
        // sets and the end that follow are ignored. frame_in starts at 0, which lets a sender's
        // frame 1 through.
        if (frame <= frame_in) {
            finger_frame_open = false;
            return;
        }
        frame_in = frame;
        finger_frame_open = true;
        net_blobs_fill->clear();
    } else if (cmd == "frame_end") {
        in.end_check();
        if (!finger_frame_open)
            return;
        finger_frame_open = false;
        net_blobs_ready = net_blobs_fill;
        net_blobs_fill = net_blobs_fill == &net_blobs[0] ? &net_blobs[1] : &net_blobs[0];
        net_blobs_fill->clear();
    } else {
        touch_peer_error("%s() unknown cmd : %s", "c_bdd_blob_tracking::osc_receive_qvk_finger", cmd.c_str());
    }
}

// ---------------------------------------------------------------- sending

void c_bdd_blob_tracking::net_send()
{
    if (!net_out)
        return;
    if (tuio_out)
        osc_send_tuio_2Dcur();
    else if (send_as_string)
        send_qvk_multitouch();
    else
        osc_send_qvk_finger();
}

// The factors scale both the position and the box size, while the offsets move the position alone.
// With factor 2 and offset 0.1, a filtered x of 0.3 goes out as 0.7 and a width of 0.05 as 0.1.
touch_osc_message c_bdd_blob_tracking::tuio_set_message(const c_blob_track& r) const
{
    touch_osc_message m("/tuio/2Dcur");
    m.add_string("set")
        .add_int32(r.id_tracking)
        .add_float(tuio_out_factor_x * r.x_filtered + tuio_out_offset_x)
        .add_float(tuio_out_factor_y * r.y_filtered + tuio_out_offset_y)
        .add_float((r.x_max - r.x_min) * tuio_out_factor_x)
        .add_float((r.y_max - r.y_min) * tuio_out_factor_y)
        .add_float(0.0f);
    return m;
}

touch_osc_message c_bdd_blob_tracking::finger_set_message(const c_blob_track& r)
{
    touch_osc_message m("/qvk/finger");
    m.add_string("set")
        .add_int32(r.id_tracking)
        .add_float(r.x_filtered)
        .add_float(r.y_filtered)
        .add_float(r.dx)
        .add_float(r.dy)
        .add_float(r.x)
        .add_float(r.y)
        .add_float(r.area)
        .add_float(r.angle)
        .add_float(r.extra_a)
        .add_int32(r.extra_b)
        .add_int32(r.fiducial)
        .add_float(r.x_min)
        .add_float(r.y_min)
        .add_float(r.x_max)
        .add_float(r.y_max)
        .add_bool(r.valid);
    return m;
}

// The whole frame is one packet, with "fseq" last because osc_receive_tuio_2Dcur publishes on it.
// With nothing to set, "alive" carries no ids and the receiver publishes an empty frame, which
// tells it that the touches are gone.
void c_bdd_blob_tracking::osc_send_tuio_2Dcur()
{
    frame_out++;
    net_sent_sizes.clear();
    std::vector<touch_osc_message> packet;
    if (use_mouse_now && mouse_down)
        packet.push_back(tuio_set_message(mouse_blob));
    touch_osc_message alive("/tuio/2Dcur");
    alive.add_string("alive");
    for (const c_blob_track& r : blobs) {
        packet.push_back(tuio_set_message(r));
        alive.add_int32(r.id_tracking);
    }
    packet.push_back(std::move(alive));
    touch_osc_message fseq("/tuio/2Dcur");
    fseq.add_string("fseq").add_int32(frame_out);
    packet.push_back(std::move(fseq));
    if (touch_net_service.send)
        net_sent_sizes.push_back(touch_net_service.send(osc_dst, packet));
}

void c_bdd_blob_tracking::osc_send_qvk_finger()
{
    frame_out++;
    net_sent_sizes.clear();
    // frame_out has already advanced, so it counts the frames handled here and not the packets
    // that went out.
    if (!touch_net_service.send)
        return;
    auto send = [this](const std::vector<touch_osc_message>& packet) {
        net_sent_sizes.push_back(touch_net_service.send(osc_dst, packet));
    };
    touch_osc_message frame("/qvk/finger");
    frame.add_string("frame").add_int32(frame_out);
    touch_osc_message frame_end("/qvk/finger");
    frame_end.add_string("frame_end");
    // Without records both markers share one packet, and osc_receive_qvk_finger publishes an empty
    // list from it.
    if (blob_nb < 1) {
        send({frame, frame_end});
        return;
    }
    // "frame" has to arrive first, since sets that reach a receiver with no open frame are
    // dropped. Sets then go five to a packet: 12 records without the mouse give frame, 5, 5, 2 and
    // frame_end, so five packets.
    send({frame});
    if (use_mouse_now && mouse_down)
        send({finger_set_message(mouse_blob)});
    std::vector<touch_osc_message> five;
    for (const c_blob_track& r : blobs) {
        five.push_back(finger_set_message(r));
        if (five.size() == 5) {
            send(five);
            five.clear();
        }
    }
    if (!five.empty())
        send(five);
    send({frame_end});
}

// Writes the frame as one text, with the begun and ended ids after the sets. Frame 7 with touch 3
// new at 0.5, 0.25 and no mouse gives "/qvk/multitouch frame 7 set 3 0.500000 0.250000 touch 3"
// and two line ends.
void c_bdd_blob_tracking::send_qvk_multitouch()
{
    frame_out++;
    net_sent_sizes.clear();
    std::string text = "/qvk/multitouch";
    char item[96];
    auto add = [&](C_PCHAR format, auto... values) {
        snprintf(item, sizeof item, format, values...);
        text += item;
    };
    add(" frame %d", frame_out);
    if (use_mouse_now)
        add(" set %d %f %f", mouse_blob.id_tracking, (double)mouse_blob.x_filtered, (double)mouse_blob.y_filtered);
    for (const c_blob_track& r : blobs)
        add(" set %d %f %f", r.id_tracking, (double)r.x_filtered, (double)r.y_filtered);
    if (touch_event_nb > 0) {
        text += " touch";
        // The minimum keeps the reads within the EVENT_MAX slots of touch_id, whatever the counter
        // says.
        for (INT32 i = 0; i < std::min(touch_event_nb, EVENT_MAX); i++)
            add(" %d", touch_id[i]);
    }
    if (untouch_event_nb > 0) {
        text += " untouch";
        for (INT32 i = 0; i < std::min(untouch_event_nb, EVENT_MAX); i++)
            add(" %d", untouch_id[i]);
    }
    text += "\n\n";
    // Without an active hub the text is dropped and net_sent_sizes stays empty. The size recorded
    // is the text's length, not a result of send_text.
    if (touch_net_service.hub_active && touch_net_service.hub_active() && touch_net_service.send_text) {
        touch_net_service.send_text(osc_dst, text.c_str(), (INT32)text.size());
        net_sent_sizes.push_back((INT32)text.size());
    }
}
