#pragma once
// The blocks a flood test sends to a running program as another instance
// would: a header (channel word, sender, id, type, length, checksum) and
// the words of the records.
#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "common/quorvel_process.h"
#include "net/net_link.h"
#include "net/sock.h"

namespace qvk_e2e {

inline void put_be32(std::vector<unsigned char>& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A block as another instance writes it: the channel word, the sender's
// id, the block's id and type, the payload, the checksum.
inline std::vector<unsigned char> payload_block(UINT32 sender, UINT32 id, const std::vector<unsigned char>& payload,
                                                UINT32 type, UINT32 channel_word)
{
    std::vector<unsigned char> b(NET_BLK_HEADER_SIZE, 0);
    put_be32(b, 0, channel_word);
    put_be32(b, 4, sender);
    put_be32(b, 8, id);
    put_be32(b, 20, type);
    put_be32(b, 24, static_cast<UINT32>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    const UINT32 sum = net_blk_checksum(b.data(), static_cast<INT64>(b.size()));
    std::memcpy(b.data() + 28, &sum, 4);
    return b;
}

// A block of words (by default DATA on channel 1, sub-channel 1), the words
// in the sender's order.
inline std::vector<unsigned char> data_block(UINT32 sender, UINT32 id, const std::vector<UINT32>& words,
                                             UINT32 type = BLK_DATA, UINT32 channel_word = (1u << 16) | 1u)
{
    std::vector<unsigned char> payload(4 * words.size());
    if (!words.empty())
        std::memcpy(payload.data(), words.data(), payload.size());
    return payload_block(sender, id, payload, type, channel_word);
}

// Sends `count` blocks that `next()` gives to a UDP port on loopback while
// `running()` holds, at about what a busy peer sends (a pause of 2 ms every
// 100 blocks, so that most are read); how many were sent, -1 when no socket
// could be opened.
template <class Next, class Running>
int flood_loopback(int port, int count, Next next, Running running)
{
    c_sock sender;
    if (sender.open_broadcast(0, port, 1) != 0)
        return -1;
    int sent = 0;
    for (int i = 0; i < count && running(); i++) {
        const std::vector<unsigned char> p = next();
        if (sender.sendto(htonl(INADDR_LOOPBACK), p.data(), static_cast<INT32>(p.size())) >= 0)
            sent++;
        if (i % 100 == 99)
            sleep_ms(2);
    }
    return sent;
}

}  // namespace qvk_e2e
