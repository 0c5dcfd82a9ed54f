#pragma once
// c_net_pref: the network hub's settings file "pref.net" in the net folder.
// Its parameters are the hub's settings that this program acts on (active,
// the sleep after loading, master and the master choice by host id, time
// following, the host id taken from the host's address, the text command
// switches, the broadcasts, the MAX/MSP block form, the allowed peers) plus
// the host's addresses and the computer and workgroup names; the hub's
// settings are bound to the hub's own fields, so loading the file sets the
// hub. Made by the user-folder reading at start,
// under the root. View thread (main thread during start-up).
#include "base/o_str.h"
#include "object/obj_ui.h"

class c_net;

class c_net_pref : public c_obj_ui {
public:
    explicit c_net_pref(c_factory_base* factory = get_factory());
    ~c_net_pref() override;
    // Registry name "net", label "Net", extension "net".
    static c_factory_base* get_factory();

    // The one instance, null before the user folders are read.
    static c_net_pref* instance;

    // Binds the rows to the hub's fields (to the object's own copies while
    // no hub exists).
    void param_bind() override;
    // After the file: the allowed peers go to the hub; the sleep ("Net
    // sleeping for %.2f s"); the host's addresses into host_field_* and
    // host_ip_*, and with use_ip_as_host_id the host id from the first
    // address's last byte ("host_id from ip : %d"); with host_id_set_master
    // at 0 or more, the hub is master when its host id equals it
    // ("host_id set_master -> Master" / "Slave").
    INT32 load_do_after(C_PCHAR fname) override;

    // The computer and workgroup names (host name and NIS domain; empty when
    // the system has none).
    void get_host();

    INT32 host_id_set_master = -1;  // -1: the file's `master` holds
    FLOAT32 start_sleep_time = 0;   // seconds slept after the load
    bool use_ip_as_host_id = true;  // host_id from the host's first address
    INT32 host_field[4] = {};       // the bytes of the host's first address
    o_str host_ip[4];               // the host's addresses as dotted texts
    o_str allowed_peers;            // the hub's "allowed_peers" setting
    o_str machine;                  // computer name, read by get_host
    o_str langroup;                 // workgroup name, read by get_host

    static constexpr INT32 PARAM_NB = 25;

private:
    // Stand-ins while no hub exists.
    bool own_active = false;
    bool own_master = false;
    bool own_time_slave = false;
    INT32 own_host_id = 2;
    bool own_remote = false;
    bool own_remote_receive = true;
    INT32 own_remote_link = 0;
    bool own_broadcast_keyboard = false;
    bool own_broadcast_mouse = false;
    bool own_maxmsp_zero = true;
};

// Reads "pref.net" (the name given) into the hub's settings: 0 when it was
// read; ERR_RMDIR when it is missing; another non-zero status when it exists
// but can't be read or is malformed (the reader's box says why), the
// settings then being back at their initial values. Creates the settings
// object under the root when needed; ERR_OBJ_NULL without a hub.
INT32 net_pref_load(c_net* net, C_PCHAR fname);
