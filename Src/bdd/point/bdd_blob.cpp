// The blob receivers (bdd_blob.h): factories, the blob list of c_bdd_blob
// and its blobs seen as points. View thread only.
#include "bdd/point/bdd_blob.h"

#include "object/factory.h"

c_factory_base* c_bdd_blob_base::get_factory()
{
    static c_factory_abstract<c_bdd_blob_base> factory("bdd_blob_base", c_bdd_multiple::get_factory(),
                                                       "Bdd Blob Base", nullptr, nullptr);
    return &factory;
}

c_bdd_blob_base::c_bdd_blob_base(c_factory_base* factory) : c_bdd_multiple(factory)
{
}

c_bdd_blob_base::~c_bdd_blob_base() = default;

c_factory_base* c_bdd_blob::get_factory()
{
    static c_factory<c_bdd_blob> factory("bdd_blob", c_bdd_blob_base::get_factory(), "Blob", "bdd_blob",
                                         "sub_menu=\"Point\";");
    return &factory;
}

c_bdd_blob::c_bdd_blob(c_factory_base* factory) : c_bdd_blob_base(factory)
{
}

c_bdd_blob::~c_bdd_blob() = default;

void c_bdd_blob::update()
{
    changed = false;
}

void c_bdd_blob::add_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy)
{
    changed = true;
    c_blob b;
    b.id = id;
    b.set_center_box(x, y, sx / 2, sy / 2);
    blobs.push_back(b);
}

void c_bdd_blob::clear_blob()
{
    blobs.clear();
    blobs.shrink_to_fit();
}

FLOAT32* c_bdd_blob::get_point_pt(INT32 index)
{
    if (index < 0 || index >= (INT32)blobs.size())
        return nullptr;
    point_cache.resize(blobs.size() * 3);
    FLOAT32* p = &point_cache[(size_t)index * 3];
    p[0] = blobs[(size_t)index].x;
    p[1] = blobs[(size_t)index].y;
    p[2] = 0;
    return p;
}

INT32 c_bdd_blob::get_point_and_id(FLOAT32* xyz, INT32 index)
{
    if (!get_point(xyz, index))
        return 0;
    return blobs[(size_t)index].id;
}
