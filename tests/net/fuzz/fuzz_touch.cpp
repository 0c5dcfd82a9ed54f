// libFuzzer target: touch packets from a peer. The input is a run of
// packets, each one control byte, a 16-bit little-endian length and that many
// bytes of OSC (a message or a bundle). Each packet is walked by the OSC
// codec and every message handed, decoded, to the blob tracking module's or
// the TUIO module's handler (the control byte's low bit), as the hub does;
// bit 1 runs that module's update after it. Every received record is then
// written as the finger sender writes it and read back by a second module:
// the same values. The modules' received lists stay within their room.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_tuio.h"
#include "net/net.h"
#include "net/osc.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

void to_object(const osc_message_view& message, void* object)
{
    static_cast<c_obj_ui*>(object)->osc_process_message(&message);
}

bool same_bits(FLOAT32 a, FLOAT32 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The record read back from its finger message equals the one sent.
void round_trip(c_bdd_blob_tracking* back, const c_blob_track& r)
{
    touch_osc_message frame("/qvk/finger");
    frame.add_string("frame").add_int32(back->frame_in + 1);
    back->osc_dispatch(frame);
    back->osc_dispatch(c_bdd_blob_tracking::finger_set_message(r));
    if (back->net_blobs_fill->size() != 1)
        std::abort();
    const c_blob_track& b = back->net_blobs_fill->front();
    const FLOAT32 sent[] = {r.x_filtered, r.y_filtered, r.dx, r.dy, r.x, r.y, r.area, r.angle, r.extra_a,
                            r.x_min, r.y_min, r.x_max, r.y_max};
    const FLOAT32 got[] = {b.x_filtered, b.y_filtered, b.dx, b.dy, b.x, b.y, b.area, b.angle, b.extra_a,
                           b.x_min, b.y_min, b.x_max, b.y_max};
    for (size_t i = 0; i < sizeof sent / sizeof sent[0]; i++)
        if (!same_bits(sent[i], got[i]) || !std::isfinite(got[i]))
            std::abort();
    if (b.id_tracking != r.id_tracking || b.extra_b != r.extra_b || b.fiducial != r.fiducial || b.valid != r.valid)
        std::abort();
    touch_osc_message end("/qvk/finger");
    end.add_string("frame_end");
    back->osc_dispatch(end);
}

struct modules {
    c_bdd_blob_tracking* tracking = nullptr;
    c_bdd_blob_tracking* back = nullptr;
    c_bdd_tuio* tuio = nullptr;
    modules()
    {
        c_obj_ui::c_init();
        net_plug_lower_services();
        tracking = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        back = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        tuio = c_obj_ui::obj_new<c_bdd_tuio>(c_root::root);
        for (c_bdd_blob_tracking* m : {tracking, back}) {
            m->_active = 1;
            m->read_bdd_img_contour_as_src = false;
            m->net_in = true;
            m->tuio_in = true;
        }
        tuio->image_update = false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static modules* all = new modules();
    c_bdd_blob_tracking* m = all->tracking;
    // Each input starts from empty lists and frame 0.
    m->net_blobs[0].clear();
    m->net_blobs[1].clear();
    m->net_blobs_fill = &m->net_blobs[0];
    m->net_blobs_ready = nullptr;
    m->frame_in = 0;
    m->finger_frame_open = false;
    m->blobs.clear();
    m->history.clear();
    all->tuio->cursors.clear();
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (size_t)data[at + 2] << 8, size - at - 3);
        at += 3;
        // An exact copy, so that reading one byte past the packet is caught.
        std::vector<char> packet(data + at, data + at + length);
        at += length;
        c_obj_ui* to = (control & 1) ? static_cast<c_obj_ui*>(all->tuio) : static_cast<c_obj_ui*>(m);
        osc_walk_packet(packet.data(), (int32_t)packet.size(), &to_object, to);
        if (control & 2) {
            if (control & 1)
                all->tuio->update();
            else
                m->update();
        }
        if ((INT32)m->net_blobs_fill->size() > TOUCH_RECEIVED_MAX ||
            (INT32)all->tuio->cursors.size() > TOUCH_RECEIVED_MAX)
            std::abort();
        for (const st_tuio_cursor& c : all->tuio->cursors)
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.xspeed) || !std::isfinite(c.yspeed))
                std::abort();
    }
    for (const c_blob_track& r : *m->net_blobs_fill)
        round_trip(all->back, r);
    return 0;
}
