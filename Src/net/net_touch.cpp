// The network side of the touch modules (bdd/multitouch/touch_osc.h): the
// received messages decoded from the OSC codec's views, the reader's error
// lines, and the touch packets encoded in one 1472-byte stream and sent on
// an OSC destination, or as an ASCII block on a link. View thread.
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"

#include "bdd/multitouch/touch_osc.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/osc.h"
#include "net/osc_print.h"

namespace {

bool touch_decode(const osc_message_view* view, touch_osc_message* out)
{
    if (!view || !view->valid || !out)
        return false;
    if (const c_net* hub = c_net::instance)
        hub->trace_processed(*view);
    out->address = view->address ? view->address : "";
    out->args.clear();
    for (osc_arg_iterator it = osc_arg_begin(*view); !osc_arg_at_end(it, *view); osc_arg_iterator_next(it)) {
        touch_osc_arg arg;
        arg.tag = *it.type_tag;
        if (arg.tag == 'i')
            arg.i = osc_arg_as_int32_unchecked(it);
        else if (arg.tag == 'f')
            arg.f = osc_arg_as_float_unchecked(it);
        else if (arg.tag == 's')
            arg.s = osc_arg_as_string_unchecked(it);
        out->args.push_back(std::move(arg));
    }
    return true;
}

UINT32 pad4(size_t n)
{
    return (UINT32)((n + 3) & ~(size_t)3);
}

// The bytes the messages take as one bundle.
UINT64 bundle_size(const std::vector<touch_osc_message>& messages)
{
    UINT64 size = 16;
    for (const touch_osc_message& m : messages) {
        size += 4 + pad4(m.address.size() + 1) + pad4(m.args.size() + 2);
        for (const touch_osc_arg& arg : m.args)
            size += arg.tag == 's' ? pad4(arg.s.size() + 1) : (arg.tag == 'i' || arg.tag == 'f') ? 4 : 0;
    }
    return size;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

INT32 touch_send(INT32 destination, const std::vector<touch_osc_message>& messages)
{
    static char buffer[1472];
    static OutboundPacketStream stream(buffer, sizeof buffer);
    // A frame too big for the stream is refused whole, told once, then
    // counted (a sender with many touches would say it every frame).
    if (bundle_size(messages) > sizeof buffer) {
        static c_print_repeat rule;
        if (rule.admit("touch_send", &tell_repeats))
            print_error("OSC : Out of Memory (a touch packet of %llu bytes, the stream holds %u): not sent",
                        (unsigned long long)bundle_size(messages), (unsigned)sizeof buffer);
        return -1;
    }
    stream.Clear();
    stream.BeginBundle(OSC_TIME_TAG_IMMEDIATE);
    for (const touch_osc_message& m : messages) {
        stream.BeginMessage(m.address.c_str());
        for (const touch_osc_arg& arg : m.args) {
            switch (arg.tag) {
            case 'i': stream.AddInt32(arg.i); break;
            case 'f': stream.AddFloat(arg.f); break;
            case 's': stream.AddString(arg.s.c_str()); break;
            case 'T': stream.AddBool(true); break;
            case 'F': stream.AddBool(false); break;
            default: break;
            }
        }
        stream.EndMessage();
    }
    stream.EndBundle();
    // A packet without some of its elements would be a wrong frame.
    if (stream.Refused() > 0)
        return -1;
    const INT32 size = (INT32)stream.Size();
    if (c_net::instance)
        c_net::instance->send_osc(destination, stream.Data(), size);
    return size;
}

bool touch_hub_active()
{
    return c_net::instance && c_net::instance->active;
}

void touch_send_text(INT32 link_index, C_PCHAR text, INT32 length)
{
    if (c_net::instance)
        c_net::instance->sendto(link_index, 0, BLK_ASCII, text, length);
}

}  // namespace

void net_touch_plug()
{
    touch_net_service.decode = &touch_decode;
    touch_net_service.arg_error = &osc_received_error;
    touch_net_service.send = &touch_send;
    touch_net_service.hub_active = &touch_hub_active;
    touch_net_service.send_text = &touch_send_text;
}
