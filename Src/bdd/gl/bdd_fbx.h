#pragma once
// c_bdd_fbx: the animated FBX module. Here: its class and its animation
// time, which scripts set; a new time re-evaluates the skeleton and uploads
// the bone matrices. View thread only.
#include "bdd/bdd.h"

class c_bdd_fbx : public c_bdd {
public:
    explicit c_bdd_fbx(c_factory_base* factory = get_factory());
    ~c_bdd_fbx() override;
    // Registry name "bdd_fbx", label "FBX file with animation", sub menu
    // "Test", under "bdd".
    static c_factory_base* get_factory();

    // A time other than the current one becomes current: the module is
    // marked changed and the bones are evaluated and uploaded.
    void update_time(FLOAT32 t);

    FLOAT32 anim_time = 0;
    bool changed = false;
    INT32 bone_uploads = 0;  // evaluations of the skeleton done
};
