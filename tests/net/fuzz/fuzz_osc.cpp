// libFuzzer target: an OSC packet parsed and walked, every argument of every
// message decoded through the checked accessors.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "net/osc.h"

namespace {

void decode(const osc_message_view& message, void*)
{
    for (osc_arg_iterator it = osc_arg_begin(message); !osc_arg_at_end(it, message); osc_arg_iterator_next(it)) {
        switch (*it.type_tag) {
        case 'i': (void)osc_arg_as_int32(it); break;
        case 'f': (void)osc_arg_as_float(it); break;
        case 'd': (void)osc_arg_as_double(it); break;
        case 'h': (void)osc_arg_as_int64(it); break;
        case 't': (void)osc_arg_as_time_tag(it); break;
        case 'c': (void)osc_arg_as_char(it); break;
        case 'r': (void)osc_arg_as_rgba(it); break;
        case 'm': (void)osc_arg_as_midi(it); break;
        case 'T': case 'F': (void)osc_arg_as_bool(it); break;
        case 's': (void)strlen(osc_arg_as_string(it)); break;
        case 'S': (void)strlen(osc_arg_as_symbol(it)); break;
        default: break;
        }
    }
    osc_arg_stream stream(message);
    while (!stream.at_end())
        (void)stream.read_int32();
    stream.end_check();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    // An exact copy, so that reading one byte past the packet is caught.
    std::vector<char> packet(data, data + size);
    osc_walk_packet(packet.data(), (int32_t)packet.size(), decode, nullptr);
    return 0;
}
