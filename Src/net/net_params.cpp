// The hub's and the links' tree side: their factories, their parameter
// tables (net/net_rows.h, net/net_link_rows.h), their construction, binding,
// loading and saving, and the host's names and addresses after a load.
// View thread (main thread during start-up).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "base/spy.h"
#include "files/dir.h"
#include "files/file.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_osc_out.h"
#include "net/net_peer_errors.h"
#include "net/sock.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/host_addresses.h"

namespace {

// The hub's own lines.
constexpr C_PCHAR HUB_PREFIX = "# NET ";

}  // namespace

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 UINT = param_type::Int32;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 COUNT = param_type::Int32 | PARAM_TYPE_NOT_SAVED;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 STR = param_type::String;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 REF = param_type::Reference;
constexpr INT32 SYM_NEG = param_type::Symbolic_negative;
constexpr INT32 SYM_ZERO = param_type::Symbolic_zero;
constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
constexpr FLOAT32 I_MAX = 2147483520.0f;

const char* const off_names[] = {"Off"};
const char* const main_port_names[] = {"Use main port"};
const char* const no_names[] = {"NO"};
const char* const empty_texts[] = {"", ""};

#define NET_ROW(type, name, def, ina, min, max, options, value) {(type), name, def, ina, min, max, nullptr, options},
#define NET_GROUP(name, count) {param_type::Group_closed | PARAM_TYPE_NOT_SAVED, name, count, 0, 0, 0},
#define NET_LINK_ROW(name, k) {BOOL, name, 1, 0, 0, 1},

const c_param_def net_params[] = {
#include "net/net_rows.h"
};
static_assert(std::size(net_params) == c_net::PARAM_NB, "the hub has 85 rows and allowed_peers");

const c_param_def net_link_params[] = {
#include "net/net_link_rows.h"
};
static_assert(std::size(net_link_params) == c_net_link::PARAM_NB, "a link has 31 rows");

#undef NET_ROW
#undef NET_GROUP
#undef NET_LINK_ROW

// A field's address as a row's value; atomics are bound as the plain value
// they hold (the receive threads read them, the row writes them on the view
// thread).
template <class V>
void* value_of(V* value)
{
    return value;
}
template <class V>
void* value_of(std::atomic<V>* value)
{
    static_assert(sizeof(std::atomic<V>) == sizeof(V));
    return value;
}
void* value_of(std::string*) = delete;

}  // namespace

// ------------------------------------------------------------------ hub

c_factory_base* c_net::get_factory()
{
    static c_factory<c_net> factory("net", c_obj_ui::get_factory(), "Net", "net", nullptr);
    return &factory;
}

c_net::c_net(c_factory_base* factory) : c_obj_ui(factory)
{
    if (!instance)
        instance = this;
    // A new hub starts a new session: the peers' errors are told afresh,
    // and no packet of an earlier hub is handed to the objects.
    net_peer_errors_reset();
    net_osc_frame_start();
    net_plug_lower_services();
    for (int i = 0; i < LINK_NB; i++) {
        links[i] = new c_net_link(this, i);
        links[i]->set_root(this);
        hold(links[i]);
    }
    osc_dst_ = new net_osc_destination[OSC_DST_NB];
    param_init_with(net_params, PARAM_NB);
}

void c_net::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    c_net* h = this;
    INT32 i = 0;
    auto bind = [this](INT32 index, void* value) { _params.get_param(index)->value = value; };
#define NET_ROW(type, name, def, ina, min, max, options, value) bind(i++, value_of(value));
#define NET_GROUP(name, count) i++;
#define NET_LINK_ROW(name, k)                                       \
    bind(i, h->links[k] ? &h->links[k]->active : nullptr);          \
    _params.get_param(i)->attach_obj(h->links[k]);                  \
    i++;
#include "net/net_rows.h"
#undef NET_ROW
#undef NET_GROUP
#undef NET_LINK_ROW
}

o_str c_net::link_file_name(C_PCHAR hub_file, INT32 link_index)
{
    std::string name = hub_file ? hub_file : "";
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    name += "_" + std::to_string(link_index) + "." + c_net_link::get_factory()->short_name.c_str();
    return o_str(name.c_str());
}

INT32 c_net::load_do_after(C_PCHAR fname)
{
    // The folder the file was read in (the default folder while loading,
    // or the file's own folder when its name gives one).
    {
        const std::string path = fname ? fname : "";
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && path[0] == '/')
            net_folder.set(path.substr(0, slash).c_str());
        else
            net_folder.set_str(c_dir::get_def());
    }
    peers.set_allowed(allowed_peers.c_str());
    for (int i = 0; i < LINK_NB; i++) {
        if (!links[i])
            continue;
        const o_str link_file = link_file_name(fname, i);
        if (c_file::is_exist(link_file.c_str()))
            links[i]->load(link_file.c_str());
    }
    if (start_sleep_time > 0) {
        print_prefixed_magenta(HUB_PREFIX, "Net sleeping for %.2f s", start_sleep_time);
        const double ms = std::min(static_cast<double>(start_sleep_time) * 1000.0, 9.0e15);
        sleep_milliseconds(static_cast<INT64>(ms), "sleep c_net::load_do_after()");
    }
    // The host's addresses: the first one's bytes, the dotted texts of the
    // first four; when the interfaces can't be read the bytes are 0 (the
    // texts stay).
    std::vector<host_address_v4> addresses;
    if (system_host_addresses(addresses) && !addresses.empty()) {
        if (use_ip_as_host_id) {
            host_id = addresses[0].bytes[3];
            print_prefixed_magenta(HUB_PREFIX, "host_id from ip : %d", (INT32)host_id);
        }
        for (INT32 i = 0; i < 4; i++) {
            host_field[i] = addresses[0].bytes[i];
            if ((size_t)i < addresses.size()) {
                char text[20];
                const UINT8* b = addresses[(size_t)i].bytes;
                std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                host_ip[i].set(text);
            }
        }
    } else {
        for (INT32 i = 0; i < 4; i++)
            host_field[i] = 0;
        if (use_ip_as_host_id) {
            host_id = 0;
            print_prefixed_magenta(HUB_PREFIX, "host_id from ip : %d", 0);
        }
    }
    if (host_id_set_master >= 0) {
        master = (UINT32)host_id_set_master == host_id;
        print_prefixed_magenta(HUB_PREFIX, "host_id set_master -> %s", master ? "Master" : "Slave");
    }
    return 0;
}

INT32 c_net::save_do_before(C_PCHAR fname)
{
    for (int i = 0; i < LINK_NB; i++)
        if (links[i])
            links[i]->save(link_file_name(fname, i).c_str());
    return 0;
}

void c_net::get_host()
{
    if (langroup.len > 0 || service_retry_time < 0)
        return;
    char name[257] = {};
    if (gethostname(name, sizeof name - 1) == 0)
        machine.set(name);
    // Linux has no workgroup: it stays empty.
}

INT32 c_net::load_settings(C_PCHAR fname)
{
    // A missing file is no error: the hub keeps its settings and takes the
    // name, so that its next save writes the file.
    const INT32 status = load(fname);
    if (status != 0) {
        // Nothing of a file that could not be read is kept.
        param_set_to_ina();
        peers.set_allowed("");
        return status;
    }
    get_host();
    return 0;
}

// ------------------------------------------------------------------ link

c_factory_base* c_net_link::get_factory()
{
    static c_factory<c_net_link> factory("net_link", c_obj_ui::get_factory(), "Net Link", "net_link", nullptr);
    return &factory;
}

c_net_link::c_net_link(c_net* hub_, int index_, c_factory_base* factory) : c_obj_ui(factory), hub(hub_), index(index_)
{
    param_init_with(net_link_params, PARAM_NB);
}

void c_net_link::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    c_net_link* l = this;
    INT32 i = 0;
    auto bind = [this](INT32 index, void* value) { _params.get_param(index)->value = value; };
#define NET_ROW(type, name, def, ina, min, max, options, value) bind(i++, value_of(value));
#define NET_GROUP(name, count) i++;
#include "net/net_link_rows.h"
#undef NET_ROW
#undef NET_GROUP
}

INT32 c_net_link::load_do_after(C_PCHAR)
{
    return 0;
}

void c_net_link::param_attach() {}
