// The motion-capture modules' channel table (bdd_mocap.h). View thread only.
#include "bdd/object/bdd_mocap.h"

#include "bdd/bdd_factory.h"
#include "object/factory.h"

c_bdd_mocap* c_bdd_mocap::channels[CHANNEL_NB] = {};
c_bdd_mocap* c_bdd_mocap::cur = nullptr;
c_bdd_mocap* c_bdd_mocap::ui = nullptr;

c_factory_base* c_bdd_mocap::get_factory()
{
    static c_factory<c_bdd_mocap> factory("bdd_mocap", c_bdd_multiple::get_factory(), "Motion Capture", "mocap",
                                          "sub_menu=\"Point\";");
    return &factory;
}

c_bdd_mocap::c_bdd_mocap(c_factory_base* factory) : c_bdd_multiple(factory)
{
}

c_bdd_mocap::~c_bdd_mocap()
{
    for (c_bdd_mocap*& entry : channels)
        if (entry == this)
            entry = nullptr;
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
}

bool c_bdd_mocap::set_channel(INT32 k)
{
    if (k < 1 || k > CHANNEL_NB)
        return false;
    if (channel >= 1 && channels[channel - 1] == this)
        channels[channel - 1] = nullptr;
    channel = k;
    channels[k - 1] = this;
    return true;
}

c_bdd_mocap* c_bdd_mocap::get_channel(INT32 k)
{
    return (k >= 1 && k <= CHANNEL_NB) ? channels[k - 1] : nullptr;
}

bool c_bdd_mocap::get_point_cur(INT32, FLOAT32*) const
{
    // No frame data is read yet: no element has a position.
    return false;
}

void c_bdd_mocap::get_point_axes(FLOAT32* x, FLOAT32* y, FLOAT32* z, INT32) const
{
    // No orientation data is read yet.
    for (FLOAT32* v : {x, y, z})
        if (v)
            v[0] = v[1] = v[2] = 0;
}

bool c_bdd_mocap::get_point_s(FLOAT32*, INT32, FLOAT32) const
{
    // No frame data is read yet: no element has a path.
    return false;
}

bool c_bdd_mocap::get_point_tangent_s(FLOAT32*, FLOAT32*, INT32, FLOAT32) const
{
    return false;
}

bool c_bdd_mocap::coor_to_world(FLOAT32*, INT32, const FLOAT32*) const
{
    return false;
}

FLOAT32 c_bdd_mocap::get_covered_len(INT32) const
{
    return 0;
}
