#pragma once
// c_bdd_line_3d_master: the 3D line master: the single object that holds the shared settings of
// the networked 3D lines.
// It lives under the preference node and is saved and loaded with the user
// environment. Its nine parameters: the receive and send switches, the
// send block size and the block counters, kept here for the line modules
// and the network's line blocks to read and count.
#include "object/obj_ui.h"

class c_bdd_line_3d_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 9;

    explicit c_bdd_line_3d_master(c_factory_base* factory = get_factory());
    ~c_bdd_line_3d_master() override;
    // Registry name "bdd_line_3d_master", label "Bdd Line Master", extension "bdd_line_3d_master".
    static c_factory_base* get_factory();
    void param_bind() override;
    // blk_nb_in_error = blk_nb_in - blk_nb_in_processed.
    void update() override;

    bool net_in_active = true;              // received line blocks are applied only while on
    bool net_in_update_continuous = false;  // stored only
    bool net_out_active = true;             // line modules send only while on
    INT32 net_out_blk_size_max = 32768;     // sets the modules' send threshold
    INT32 blk_nb_out = 0;
    INT32 blk_nb_in = 0;
    INT32 blk_nb_in_processed = 0;
    INT32 blk_nb_in_error = 0;
    bool verbose_receive_incoherent = false;  // print the refused blocks' messages

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_bdd_line_3d_master* instance;
};
