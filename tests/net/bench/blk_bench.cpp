// The block reader on loopback: a UDP link of the hub listens on 127.0.0.1
// (its own receive thread reads and checks every datagram); a second socket
// sends a million valid 1440-byte blocks (checksummed DATA blocks), then the
// same again with one block in ten made invalid (its checksum broken). The
// sender keeps at most a window of blocks ahead of what the reader handed
// over, so the kernel's loopback buffer never overflows and a lost block is
// one the reader lost. Beside it, a bare twin: a plain UDP socket on
// 127.0.0.1 whose thread receives each datagram, checks the same checksum
// and counts it. Interleaved pairs of runs (the hub's reader then the twin,
// then the twin then the reader, each pair back to back); prints the Gbit/s
// of the valid blocks (medians), the median ratio with its interquartile
// range, and the counts of every run added up. A program, not a test;
// bounded: a run stops once every block is accounted for or two seconds
// pass without progress. Exits 2 when a valid block was lost or an invalid
// one taken.
// Run: build/blk_bench [valid blocks a run, default 100000] [pairs, default 15]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "base/print.h"
#include "common/bench_pairs.h"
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

    double gbits() const { return static_cast<double>(valid_taken) * BLOCK_BYTES * 8.0 / seconds / 1e9; }
    void add(const run_result& o)
    {
        valid_sent += o.valid_sent;
        invalid_sent += o.invalid_sent;
        valid_taken += o.valid_taken;
        invalid_taken += o.invalid_taken;
        arrived += o.arrived;
        seconds += o.seconds;
        stalled = stalled || o.stalled;
    }
};

// A reader under test: the port it listens on, the datagrams it has read
// so far, and one stored block taken (false: none stored; `invalid` says it
// bears the invalid mark).
struct reader {
    std::function<UINT16()> port;
    std::function<INT64()> arrived;
    std::function<bool(bool& invalid)> take;
};

reader hub_reader(c_net* hub, c_net_link* link)
{
    reader r;
    r.port = [link] { return link->receive_port(); };
    r.arrived = [hub] { return static_cast<INT64>(hub->blk_nb_received.load()); };
    r.take = [hub, link](bool& invalid) {
        c_net_blk* blk = hub->take_link_block(link->index);
        if (!blk)
            return false;
        invalid = blk->len > 4 && blk->data[4];
        hub->give_back_block(blk);
        return true;
    };
    return r;
}

// The bare twin: receive, check the checksum (the field counting as zero),
// count; a valid block is "stored" as a count the bench takes from.
class bare_twin {
public:
    bare_twin()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        timeval wait{0, 100000};
        socklen_t size = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
            std::fprintf(stderr, "blk_bench: the bare receiving socket did not open\n");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { loop(); });
    }
    ~bare_twin()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    bare_twin(const bare_twin&) = delete;
    bare_twin& operator=(const bare_twin&) = delete;

    reader as_reader()
    {
        reader r;
        r.port = [this] { return port_; };
        r.arrived = [this] { return arrived_.load(); };
        r.take = [this](bool& invalid) {
            INT64 n = stored_.load();
            while (n > 0 && !stored_.compare_exchange_weak(n, n - 1)) {
            }
            invalid = false;
            return n > 0;
        };
        return r;
    }

private:
    void loop()
    {
        std::vector<unsigned char> buffer(65536);
        while (!stop_) {
            const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < NET_BLK_HEADER_SIZE)
                continue;
            UINT32 sum;
            std::memcpy(&sum, &buffer[28], 4);
            std::memset(&buffer[28], 0, 4);
            if (net_blk_checksum(buffer.data(), n) == sum)
                stored_++;
            arrived_++;
        }
    }

    int fd_ = -1;
    UINT16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<INT64> arrived_{0}, stored_{0};
    std::thread thread_;
};

run_result run(const reader& rd, INT64 valid_blocks, INT32 invalid_every)
{
    run_result r;
    const INT64 total = invalid_every > 0 ? valid_blocks + valid_blocks / (invalid_every - 1) : valid_blocks;
    const INT64 arrived_before = rd.arrived();
    std::atomic<INT64> taken{0}, sent{0};
    std::atomic<bool> give_up{false};
    c_sock sender;
    if (sender.open_broadcast(0, rd.port(), 1) != 0) {
        std::fprintf(stderr, "blk_bench: the sending socket did not open\n");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread sending([&] {
        std::vector<unsigned char> block(BLOCK_BYTES);
        for (INT64 n = 0; n < total && !give_up; n++) {
            // At most WINDOW datagrams not yet read, and the valid blocks
            // read but not yet taken well below the hub's store.
            while (!give_up && (n - (rd.arrived() - arrived_before) > WINDOW || r.valid_sent - taken > 512))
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
        bool invalid = false;
        if (rd.take(invalid)) {
            (invalid ? r.invalid_taken : r.valid_taken)++;
            taken++;
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        const INT64 seen = rd.arrived() - arrived_before;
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
    bool invalid = false;
    while (rd.take(invalid))
        (invalid ? r.invalid_taken : r.valid_taken)++;
    r.arrived = rd.arrived() - arrived_before;
    return r;
}

void report(const char* name, const bench_pairs::pairs& got, const run_result& ours, const run_result& bare)
{
    std::printf("| %s | %.2f | %.2f | %s | %lld | %lld | %lld | %lld | %lld |%s\n", name,
                bench_pairs::spread_of(got.ours).median, bench_pairs::spread_of(got.peer).median,
                bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(got.ours, got.peer))).c_str(),
                static_cast<long long>(ours.valid_sent), static_cast<long long>(ours.invalid_sent),
                static_cast<long long>(ours.arrived), static_cast<long long>(ours.valid_sent - ours.valid_taken),
                static_cast<long long>(ours.invalid_taken),
                ours.stalled || bare.stalled ? " (a run stopped: no progress for 2 s)" : "");
    if (bare.valid_taken != bare.valid_sent)
        std::printf("(the bare twin lost %lld valid blocks)\n",
                    static_cast<long long>(bare.valid_sent - bare.valid_taken));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const INT64 blocks = argc > 1 ? std::max(1000LL, std::atoll(argv[1])) : 100000LL;
    const int pair_count = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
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
    bare_twin twin;
    const reader ours = hub_reader(hub, link);
    const reader bare = twin.as_reader();
    std::printf("blk_bench: %d-byte blocks on 127.0.0.1, at most %lld in flight, %lld valid blocks a run, %d "
                "interleaved pairs of runs, load average %s at the start; Gbit/s of the valid blocks (medians), "
                "ratio: median (interquartile range); counts: the hub's reader, all its runs\n\n",
                BLOCK_BYTES, static_cast<long long>(WINDOW), static_cast<long long>(blocks), pair_count,
                bench_pairs::load_average().c_str());
    std::printf("| Run | Hub's reader | Bare twin | Ratio | Valid sent | Invalid sent | Read | Valid lost | "
                "Invalid taken |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    bool ok = true;
    for (const INT32 invalid_every : {0, 10}) {
        // The reader prints one line a refused block and the sending socket
        // one line a run; the console is spared them.
        print_to_console = false;
        run_result ours_total, bare_total;
        const bench_pairs::pairs got = bench_pairs::run_pairs(
            pair_count,
            [&] {
                const run_result r = run(ours, blocks, invalid_every);
                ours_total.add(r);
                return r.gbits();
            },
            [&] {
                const run_result r = run(bare, blocks, invalid_every);
                bare_total.add(r);
                return r.gbits();
            });
        print_to_console = true;
        report(invalid_every == 0 ? "all valid" : "one in ten invalid", got, ours_total, bare_total);
        ok = ok && !ours_total.stalled && ours_total.valid_taken == ours_total.valid_sent &&
             ours_total.invalid_taken == 0;
    }
    std::printf("\nblk_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    hub->deactivate();
    return ok ? 0 : 2;
}
