// The block reader on loopback: a UDP link of the hub listens on 127.0.0.1
// (its own receive thread reads and checks every datagram); a second socket
// sends a million valid 1440-byte blocks (checksummed DATA blocks), then the
// same again with one block in ten made invalid (its checksum broken). The
// sender keeps at most a window of blocks ahead of what the reader handed
// over, so the kernel's loopback buffer never overflows and a lost block is
// one the reader lost. Prints Gbit/s of the valid blocks and the counts. A
// program, not a test; bounded: it stops once every block is accounted for
// or two seconds pass without progress.
// Run: build/blk_bench [valid blocks a run, default 1000000]
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/print.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/sock.h"
#include "object/obj_ui.h"

namespace {

constexpr INT32 BLOCK_BYTES = 1440;
constexpr INT64 WINDOW = 64;  // datagrams in flight (the loopback buffer holds about 150)

void put_be32(unsigned char* p, UINT32 v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A DATA block on channel 0 from sender 7: the serial in the first data
// bytes and, for an invalid one, a mark and a checksum that does not match.
void make_block(std::vector<unsigned char>& b, UINT32 serial, bool invalid)
{
    std::memset(b.data(), 0, b.size());
    put_be32(&b[0], 0);
    put_be32(&b[4], 7);
    put_be32(&b[8], serial);
    put_be32(&b[20], BLK_DATA);
    put_be32(&b[24], BLOCK_BYTES - NET_BLK_HEADER_SIZE);
    put_be32(&b[32], serial);
    b[36] = invalid ? 1 : 0;
    for (INT32 i = 40; i < BLOCK_BYTES; i++)
        b[i] = static_cast<unsigned char>(serial + i);
    UINT32 sum = net_blk_checksum(b.data(), BLOCK_BYTES);
    if (invalid)
        sum ^= 0x5A5A5A5Au;
    std::memcpy(&b[28], &sum, 4);
}

struct run_result {
    INT64 valid_sent = 0, invalid_sent = 0;
    INT64 valid_taken = 0, invalid_taken = 0;
    INT64 arrived = 0;  // datagrams handed to the reader
    double seconds = 0;
    bool stalled = false;
};

run_result run(c_net* hub, c_net_link* link, INT64 valid_blocks, INT32 invalid_every)
{
    run_result r;
    const INT64 total = invalid_every > 0 ? valid_blocks + valid_blocks / (invalid_every - 1) : valid_blocks;
    const INT32 arrived_before = hub->blk_nb_received;
    std::atomic<INT64> taken{0}, sent{0};
    std::atomic<bool> give_up{false};
    c_sock sender;
    if (sender.open_broadcast(0, link->receive_port(), 1) != 0) {
        std::fprintf(stderr, "blk_bench: the sending socket did not open\n");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread sending([&] {
        std::vector<unsigned char> block(BLOCK_BYTES);
        for (INT64 n = 0; n < total && !give_up; n++) {
            // At most WINDOW datagrams not yet read, and the valid blocks
            // read but not yet taken well below the hub's store.
            while (!give_up && (n - (hub->blk_nb_received - arrived_before) > WINDOW || r.valid_sent - taken > 512))
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            const bool invalid = invalid_every > 0 && n % invalid_every == invalid_every - 1;
            make_block(block, static_cast<UINT32>(n + 1), invalid);
            if (sender.sendto(htonl(INADDR_LOOPBACK), block.data(), BLOCK_BYTES) != 0)
                continue;
            (invalid ? r.invalid_sent : r.valid_sent)++;
            sent++;
        }
    });
    auto last_progress = std::chrono::steady_clock::now();
    INT64 accounted = 0;
    while (true) {
        c_net_blk* blk = hub->take_link_block(link->index);
        if (blk) {
            (blk->len > 4 && blk->data[4] ? r.invalid_taken : r.valid_taken)++;
            taken++;
            hub->give_back_block(blk);
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        const INT64 seen = hub->blk_nb_received - arrived_before;
        if (seen != accounted) {
            accounted = seen;
            last_progress = std::chrono::steady_clock::now();
        }
        if (sent == total && seen >= total && taken >= r.valid_sent)
            break;
        if (std::chrono::steady_clock::now() - last_progress > std::chrono::seconds(2)) {
            r.stalled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    give_up = true;
    sending.join();
    // Whatever the reader still stores (an invalid block it let through
    // would be here).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (c_net_blk* blk = hub->take_link_block(link->index)) {
        (blk->len > 4 && blk->data[4] ? r.invalid_taken : r.valid_taken)++;
        hub->give_back_block(blk);
    }
    r.arrived = hub->blk_nb_received - arrived_before;
    return r;
}

void report(const char* name, const run_result& r)
{
    const double gbits = static_cast<double>(r.valid_taken) * BLOCK_BYTES * 8.0 / r.seconds / 1e9;
    std::printf("| %s | %lld | %lld | %lld | %.2f | %lld | %lld | %lld |%s\n", name,
                static_cast<long long>(r.valid_sent), static_cast<long long>(r.invalid_sent),
                static_cast<long long>(r.arrived), gbits, static_cast<long long>(r.valid_sent - r.valid_taken),
                static_cast<long long>(r.invalid_sent - r.invalid_taken), static_cast<long long>(r.invalid_taken),
                r.stalled ? " (stopped: no progress for 2 s)" : "");
}

}  // namespace

int main(int argc, char** argv)
{
    const INT64 blocks = argc > 1 ? std::max(1000LL, std::atoll(argv[1])) : 1000000LL;
    c_obj_ui::c_init();
    c_net* hub = new c_net();
    hub->active = true;
    hub->running = true;
    hub->use_ip_as_host_id = false;
    c_net_link* link = hub->links[0];
    link->active = true;
    link->enabled = true;
    link->dst_ip = "127.0.0.1";
    link->port_nb = 0;
    if (link->start() != 0) {
        std::fprintf(stderr, "blk_bench: the receiving link did not start\n");
        return 1;
    }
    std::printf("blk_bench: %d-byte blocks on 127.0.0.1, at most %lld in flight\n\n", BLOCK_BYTES,
                static_cast<long long>(WINDOW));
    std::printf("| Run | Valid sent | Invalid sent | Read | Gbit/s (valid) | Valid lost | Invalid refused | "
                "Invalid taken |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    const run_result clean = run(hub, link, blocks, 0);
    report("all valid", clean);
    // The reader prints one line a refused block; the console is spared them.
    print_to_console = false;
    const run_result mixed = run(hub, link, blocks, 10);
    print_to_console = true;
    report("one in ten invalid", mixed);
    hub->deactivate();
    const bool ok = !clean.stalled && !mixed.stalled && clean.valid_taken == clean.valid_sent &&
                    mixed.valid_taken == mixed.valid_sent && mixed.invalid_taken == 0;
    return ok ? 0 : 2;
}
