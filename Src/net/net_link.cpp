#include "net/net_link.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/line_reader.h"
#include "base/print.h"
#include "net/net.h"
#include "platform/system_error.h"

namespace {

void put_be32(unsigned char* out, UINT32 value)
{
    out[0] = (unsigned char)(value >> 24);
    out[1] = (unsigned char)(value >> 16);
    out[2] = (unsigned char)(value >> 8);
    out[3] = (unsigned char)value;
}

void put_be_double(unsigned char* out, double value)
{
    UINT64 bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++)
        out[i] = (unsigned char)(bits >> (56 - 8 * i));
}

// The datagram scratch buffer of the calling thread.
unsigned char* scratch_buffer()
{
    thread_local std::vector<unsigned char> scratch;
    if (scratch.size() < (size_t)NET_DATAGRAM_SIZE_MAX)
        scratch.resize(NET_DATAGRAM_SIZE_MAX);
    return scratch.data();
}

// The 16 bytes that open a bundle: "#bundle", a zero byte and the time tag
// that means at once.
void put_bundle_head(unsigned char* out)
{
    memcpy(out, "#bundle", 8);
    memset(out + 8, 0, 8);
}

} // namespace

UINT32 net_blk_checksum(const void* bytes, INT64 length)
{
    checksum_xor_shift state;
    checksum_xor_shift_add(state, bytes, length);
    return state.value;
}

c_net_link::c_net_link(c_net* hub_, int index_) : hub(hub_), index(index_) {}

c_net_link::~c_net_link()
{
    close();
}

bool c_net_link::has_socket() const
{
    std::lock_guard<std::mutex> lock(socket_mutex);
    return socket_handle >= 0;
}

INT32 c_net_link::set_destination(C_PCHAR host, UINT16 port)
{
    udp_address address{};
    if (!udp_address_resolve(host, port, &address)) {
        print_error("%s() can't resolve address %s", "c_net_link::set_destination", host ? host : "(null)");
        return ERR_ANY;
    }
    std::unique_lock<std::mutex> lock(socket_mutex);
    udp_socket_close(socket_handle);
    socket_handle = udp_socket_open(address);
    if (socket_handle < 0) {
        int err_id = errno;
        lock.unlock();
        errno = err_id;
        print_error("%s() can't open a socket : %s", "c_net_link::set_destination", get_last_error_string());
        return ERR_ANY;
    }
    destination = address;
    return QVK_OK;
}

void c_net_link::close()
{
    std::lock_guard<std::mutex> lock(socket_mutex);
    udp_socket_close(socket_handle);
    socket_handle = -1;
}

INT32 c_net_link::sendto(UINT32 channel_word, UINT32 type, const void* data, INT32 len)
{
    if (!active || !enabled || !has_socket() || !data || len == 0)
        return 0;
    if (len < 0) {
        print_error("%s() Huh?  Problem on len of block to send.", "c_net_link::sendto");
        return ERR_ANY;
    }
    bool leading_zero = type == BLK_MAXMSP && hub && hub->MaxMsp_block_with_leading_zero;
    INT64 total;
    switch (type) {
    case BLK_MAXMSP: total = (INT64)len + (leading_zero ? 24 : 20); break;
    case BLK_OSC: total = (INT64)len + 16; break;
    case BLK_TEXT_8: total = (INT64)len + 1; break;
    case BLK_RAW: total = len; break;
    default: total = (INT64)len + NET_BLK_HEADER_SIZE; break;
    }
    if (total > NET_DATAGRAM_SIZE_MAX) {
        print_error("%s() block of %lld bytes is larger than %d bytes, not sent", "c_net_link::sendto",
                    (long long)total, NET_DATAGRAM_SIZE_MAX);
        return ERR_OUT_OF_BOUND;
    }

    unsigned char* out = scratch_buffer();
    switch (type) {
    case BLK_MAXMSP:
        put_bundle_head(out);
        put_be32(out + 16, (UINT32)(leading_zero ? len + 4 : len));
        if (leading_zero)
            put_be32(out + 20, 0);
        memcpy(out + (leading_zero ? 24 : 20), data, (size_t)len);
        break;
    case BLK_OSC:
        put_bundle_head(out);
        memcpy(out + 16, data, (size_t)len);
        break;
    case BLK_TEXT_8:
        out[0] = (unsigned char)BLK_TEXT_8;
        memcpy(out + 1, data, (size_t)len);
        break;
    case BLK_RAW:
        memcpy(out, data, (size_t)len);
        break;
    default: {
        put_be32(out + 0, channel_word);
        put_be32(out + 4, hub ? hub->host_id : 0);
        put_be32(out + 8, blk_id.fetch_add(1) + 1);
        put_be_double(out + 12, net_clock_seconds());
        put_be32(out + 20, type);
        put_be32(out + 24, (UINT32)len);
        memset(out + 28, 0, 4);
        memcpy(out + NET_BLK_HEADER_SIZE, data, (size_t)len);
        if (!blk_checksum_skip) {
            // Stored in the sender's own byte order, not converted.
            UINT32 sum = net_blk_checksum(out, total);
            memcpy(out + 28, &sum, 4);
        }
        break;
    }
    }
    return send_raw_no_check(out, (INT32)total);
}

INT32 c_net_link::send_raw_no_check(const void* data, INT32 len)
{
    if (!data || len <= 0)
        return 0;
    if (len > NET_DATAGRAM_SIZE_MAX) {
        print_error("%s() datagram of %d bytes is larger than %d bytes, not sent", "c_net_link::send_raw_no_check",
                    len, NET_DATAGRAM_SIZE_MAX);
        return ERR_ANY;
    }
    std::unique_lock<std::mutex> lock(socket_mutex);
    if (socket_handle < 0)
        return 0;
    long sent = udp_socket_send_to(socket_handle, destination, data, (size_t)len);
    int err_id = errno;
    lock.unlock();
    if (sent < 0) {
        errno = err_id;
        send_error_nb++;
        print_error("%s() link %d send failed : %s", "c_net_link::send_raw_no_check", index,
                    get_last_error_string());
        return ERR_ANY;
    }
    sent_nb++;
    sent_bytes += sent;
    return (INT32)sent;
}
