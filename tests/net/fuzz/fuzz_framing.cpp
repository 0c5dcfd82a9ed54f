// libFuzzer target: the TCP text framing fed any stream, whole and in pieces
// whose sizes the first bytes choose; and the raw TCP stream of blocks fed the
// same pieces, each piece it gives being a whole block or bytes without a
// length to cut by.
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

UINT32 be32(const char* p)
{
    const unsigned char* b = (const unsigned char*)p;
    return ((UINT32)b[0] << 24) | ((UINT32)b[1] << 16) | ((UINT32)b[2] << 8) | (UINT32)b[3];
}

void check_piece(void*, const char* bytes, int32_t length)
{
    if (length < 1 || bytes[length] != 0)
        __builtin_trap();
    // A header block with a length that holds is given alone, whole.
    if (length >= 32 && bytes[0] != '/' && bytes[0] != '#' && bytes[0] != 0x12 && memcmp(bytes, "CTRL", 4) != 0 &&
        memcmp(bytes, "DGRI", 4) != 0) {
        const UINT32 n = be32(bytes + 24);
        if (n >= 1 && n <= 65347 && (int64_t)length != 32 + (int64_t)n)
            __builtin_trap();
    }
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
    c_net_blk_stream blocks(check_piece, nullptr);
    for (size_t at = 1; at < size; at += piece)
        blocks.feed(data + at, (int32_t)(size - at < piece ? size - at : piece));
    if (blocks.pending() > 65379)
        __builtin_trap();
    return 0;
}
