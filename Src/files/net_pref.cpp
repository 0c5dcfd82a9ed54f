// The network hub's settings file "pref.net" and its parameter table.
// View thread (main thread during start-up).
#include "files/net_pref.h"

#include <unistd.h>

#include <cstring>

#include "base/print.h"
#include "files/file.h"
#include "net/net.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"

c_net_pref* c_net_pref::instance = nullptr;

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 STR = param_type::String;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Columns: type, name, default, initial value, minimum, maximum. The
// initial values are those of a new hub.
const c_param_def net_pref_params[] = {
    {BOOL, "active", 1, 0, 0, 1},
    {BOOL, "master", 1, 0, 0, 1},
    {INT, "host_id_set_master", 0, -1, -1, 255},
    {BOOL, "time_slave", 1, 0, 0, 1},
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
        net ? &net->active : &own_active,
        net ? &net->master : &own_master,
        &host_id_set_master,
        net ? &net->time_slave : &own_time_slave,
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
