// The blob-tracking module (bdd_blob_tracking.h): factory and its tracks
// seen as blobs. View thread only.
#include "bdd/multitouch/bdd_blob_tracking.h"

#include "object/factory.h"

c_factory_base* c_bdd_blob_tracking::get_factory()
{
    static c_factory<c_bdd_blob_tracking> factory("bdd_blob_tracking", c_bdd_blob_base::get_factory(),
                                                  "Blob Tracking", "bdd_blob_tracking", "sub_menu=\"Multitouch\";");
    return &factory;
}

c_bdd_blob_tracking::c_bdd_blob_tracking(c_factory_base* factory) : c_bdd_blob_base(factory)
{
}

c_bdd_blob_tracking::~c_bdd_blob_tracking() = default;

c_blob* c_bdd_blob_tracking::get_blob(INT32 index)
{
    if (index < 0 || index >= (INT32)tracks.size())
        return nullptr;
    track& t = tracks[(size_t)index];
    t.blob.id = t.id;
    return &t.blob;
}
