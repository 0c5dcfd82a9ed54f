// The network hub's settings file "pref.net" and its parameter table.
// View thread (main thread during start-up).
#include "files/net_pref.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "net/net.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "platform/host_addresses.h"

c_net_pref* c_net_pref::instance = nullptr;

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 STR = param_type::String;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Columns: type, name, default, initial value, minimum, maximum. The
// initial values are those of a new hub.
const c_param_def net_pref_params[] = {
    {BOOL, "active", 1, 0, 0, 1},
    {FP32, "start_sleep_time", 1, 0, 0, 3.4028235e38f},
    {BOOL, "master", 1, 0, 0, 1},
    {INT, "host_id_set_master", 0, -1, -1, 255},
    {BOOL, "time_slave", 1, 0, 0, 1},
    {INT, "host_field_0", 1, 0, 0, 255},
    {INT, "host_field_1", 1, 0, 0, 255},
    {INT, "host_field_2", 1, 0, 0, 255},
    {INT, "host_field_3", 1, 0, 0, 255},
    {STR_R, "host_ip_0", 0, 0, 0, 0},
    {STR_R, "host_ip_1", 0, 0, 0, 0},
    {STR_R, "host_ip_2", 0, 0, 0, 0},
    {STR_R, "host_ip_3", 0, 0, 0, 0},
    {BOOL, "use_ip_as_host_id", 0, 1, 0, 1},
    {INT, "host_id", 1, 2, 1, 255},
    {GROUP, "Lan Host...", 2, 2, 0, 0},
    {STR_R, "langroup", 0, 0, 0, 0},
    {STR_R, "machine", 0, 0, 0, 0},
    {BOOL, "remote", 1, 0, 0, 1},
    {BOOL, "remote_receive", 0, 1, 0, 1},
    {INT, "remote_link", 1, 0, 0, 16},
    {BOOL, "broadcast_keyboard", 1, 0, 0, 1},
    {BOOL, "broadcast_mouse", 1, 0, 0, 1},
    {BOOL, "MaxMsp_block_with_leading_zero", 0, 1, 0, 1},
    {STR, "allowed_peers", 0, 0, 0, 0},
};
static_assert(sizeof net_pref_params / sizeof net_pref_params[0] == c_net_pref::PARAM_NB);

}  // namespace

c_factory_base* c_net_pref::get_factory()
{
    static c_factory<c_net_pref> factory("net", c_obj_ui::get_factory(), "Net", "net", nullptr);
    return &factory;
}

c_net_pref::c_net_pref(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(net_pref_params, PARAM_NB);
    if (instance == nullptr)
        instance = this;
}

c_net_pref::~c_net_pref()
{
    if (instance == this)
        instance = nullptr;
}

void c_net_pref::param_bind()
{
    c_net* net = c_net::instance;
    void* const values[] = {
        // The hub's flag is an atomic of one byte that the links' receive
        // threads read; the row writes it on the view thread.
        net ? static_cast<void*>(&net->active) : &own_active,
        &start_sleep_time,
        net ? &net->master : &own_master,
        &host_id_set_master,
        net ? &net->time_slave : &own_time_slave,
        &host_field[0],
        &host_field[1],
        &host_field[2],
        &host_field[3],
        &host_ip[0],
        &host_ip[1],
        &host_ip[2],
        &host_ip[3],
        &use_ip_as_host_id,
        net ? static_cast<void*>(&net->host_id) : &own_host_id,
        nullptr,
        &langroup,
        &machine,
        net ? &net->remote : &own_remote,
        net ? &net->remote_receive : &own_remote_receive,
        net ? &net->remote_link : &own_remote_link,
        net ? &net->broadcast_keyboard : &own_broadcast_keyboard,
        net ? &net->broadcast_mouse : &own_broadcast_mouse,
        net ? &net->MaxMsp_block_with_leading_zero : &own_maxmsp_zero,
        &allowed_peers,
    };
    static_assert(sizeof values / sizeof values[0] == PARAM_NB);
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

INT32 c_net_pref::load_do_after(C_PCHAR)
{
    c_net* net = c_net::instance;
    if (net == nullptr)
        return 0;
    net->peers.set_allowed(allowed_peers.c_str());
    if (start_sleep_time > 0) {
        print_good_news("Net sleeping for %.2f s", start_sleep_time);
        const double ms = std::min(static_cast<double>(start_sleep_time) * 1000.0, 9.0e15);
        sleep_milliseconds(static_cast<INT64>(ms), "sleep c_net::load_do_after()");
    }
    // The host's addresses: the first one's bytes, the dotted texts of the
    // first four; unchanged when the interfaces can't be read.
    std::vector<host_address_v4> addresses;
    if (system_host_addresses(addresses) && !addresses.empty()) {
        if (use_ip_as_host_id) {
            net->host_id = addresses[0].bytes[3];
            print_good_news("host_id from ip : %d", (INT32)net->host_id);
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
    } else if (use_ip_as_host_id) {
        net->host_id = 0;
        print_good_news("host_id from ip : %d", 0);
    }
    if (host_id_set_master >= 0) {
        net->master = (UINT32)host_id_set_master == net->host_id;
        print_good_news("host_id set_master -> %s", net->master ? "Master" : "Slave");
    }
    return 0;
}

void c_net_pref::get_host()
{
    if (langroup.len > 0)
        return;
    char name[257] = {};
    if (gethostname(name, sizeof name - 1) == 0)
        machine.set(name);
    char domain[257] = {};
    if (getdomainname(domain, sizeof domain - 1) == 0 && std::strcmp(domain, "(none)") != 0)
        langroup.set(domain);
}

INT32 net_pref_load(c_net* net, C_PCHAR fname)
{
    if (net == nullptr)
        return ERR_OBJ_NULL;
    if (fname == nullptr || !c_file::is_exist(fname))
        return ERR_RMDIR;
    c_net_pref* pref = c_net_pref::instance;
    if (pref == nullptr)
        pref = c_obj_ui::obj_new<c_net_pref>(c_root::root);
    if (pref == nullptr)
        return ERR_OBJ_NULL;
    // The rows point into the hub they were bound to: a hub made since (a
    // new run of the user-folder reading) takes them over before the file.
    pref->param_bind();
    const INT32 status = pref->load(fname);
    if (status != 0) {
        // Nothing of a file that could not be read is kept.
        pref->param_attach();
        pref->param_set_to_ina();
        net->peers.set_allowed("");
        return status;
    }
    pref->get_host();
    return 0;
}
