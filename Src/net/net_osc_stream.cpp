// The script streams of the four OSC destinations and the per-thread stream
// of unbundled script messages. The destination streams are used on the view
// thread only; each thread has its own unbundled stream.
#include <cstring>
#include <memory>

#include "base/print.h"
#include "net/net.h"
#include "net/net_osc_out.h"
#include "net/osc.h"

namespace {

struct osc_script_stream {
    char buffer[OSC_STREAM_SIZE] = {};
    OutboundPacketStream stream{buffer, OSC_STREAM_SIZE};
    char bundle_address[OSC_STREAM_ADDRESS_SIZE] = {};
};

std::unique_ptr<osc_script_stream[]> streams;

}  // namespace

void osc_streams_create()
{
    if (!streams)
        streams.reset(new osc_script_stream[c_net::OSC_DST_NB]);
}

void osc_streams_delete()
{
    streams.reset();
}

OutboundPacketStream* osc_stream(INT32 destination)
{
    if (!streams || destination < 0 || destination >= c_net::OSC_DST_NB)
        return nullptr;
    return &streams[destination].stream;
}

char* osc_stream_bundle_address(INT32 destination)
{
    if (!streams || destination < 0 || destination >= c_net::OSC_DST_NB)
        return nullptr;
    return streams[destination].bundle_address;
}

void osc_stream_close_and_send(INT32 destination)
{
    OutboundPacketStream* stream = osc_stream(destination);
    if (!stream || !stream->IsBundleInProgress())
        return;
    if (stream->IsMessageInProgress())
        ::print_error("OSC : opening or closing bundle or message while message is in progress");
    else
        stream->EndBundle();
    if (stream->IsReady() && c_net::instance)
        c_net::instance->send_osc(destination, stream->Data(), (INT32)stream->Size());
    stream->Clear();
}

OutboundPacketStream& osc_stream_of_thread()
{
    thread_local char buffer[OSC_STREAM_SIZE];
    thread_local OutboundPacketStream stream(buffer, OSC_STREAM_SIZE);
    return stream;
}
