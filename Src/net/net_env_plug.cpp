// The network hub in the user folders' start-up step (its creation and the
// reading of its settings file) and in the environment's quit (its BYE sent,
// its links closed, then the hub deleted), and the watchdog's sending,
// plugged at start. Main thread.
#include "files/folders/user_folders.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "files/env/watchdog.h"
#include "net/net.h"
#include "net/net_link.h"
#include "object/root.h"

static_assert(LUA_WATCHDOG == (INT32)BLK_LUA_WATCHDOG, "block type of watchdog texts");

namespace {

// Creates the network hub when none exists; false when it can't be made.
bool net_create()
{
    if (c_net::instance)
        return true;
    // Under the root, which holds it: the environment keeps the hub and
    // deletes it at quit (a script's delete or move of it is refused).
    if (c_obj_ui::obj_new<c_net>(c_root::root) == nullptr)
        return false;
    return c_net::instance != nullptr;
}

INT32 net_settings_load(C_PCHAR fname)
{
    return c_net::instance ? c_net::instance->load_settings(fname) : QVK_OK;
}

// The quit's first step: the BYE to the peers while link 0 still runs,
// then every link closed, the hub stopped.
void net_stop()
{
    if (c_net* net = c_net::instance) {
        net->send_bye();
        for (c_net_link* link : net->links)
            if (link)
                link->close();
        net->running = false;
    }
}

void net_delete()
{
    delete c_net::instance;
}

}  // namespace

void net_env_plug()
{
    watchdog_net_send = [](INT32 index, C_PCHAR text, INT32 size) {
        c_net* net = c_net::instance;
        if (net && net->active)
            net->sendto(index, 0, LUA_WATCHDOG, text, size);
    };
    stop::net_is_slave = [] { return c_net::instance && !c_net::instance->master; };
    qvk_env::env_services.net_stop = &net_stop;
    qvk_env::env_services.net_delete = &net_delete;
}

void net_user_folders_plug()
{
    user_folders_net.hub_create = &net_create;
    user_folders_net.settings_load = &net_settings_load;
}
