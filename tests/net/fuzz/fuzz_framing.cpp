// libFuzzer target: the TCP text framing fed any stream, whole and in pieces
// whose sizes the first bytes choose.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/print.h"
#include "net/net_framing.h"

namespace {

void check(void*, const char* body, int32_t length)
{
    // A body ends with its zero.
    if (length < 1 || body[length - 1] != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static c_net_framing* parser = [] {
        print_to_console = false;
        c_net_framing* p = new c_net_framing(nullptr);
        p->set_output(check, nullptr);
        p->set_verbose_in(true);
        return p;
    }();
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 17;
    for (size_t at = 1; at < size; at += piece)
        parser->feed(data + at, (int32_t)(size - at < piece ? size - at : piece));
    return 0;
}
