// The blob receivers (bdd_blob.h): factories, the blob module's parameter
// rows, its blob list with the network turn of its update, and its blobs seen
// as points. View thread only.
#include "bdd/point/bdd_blob.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

bdd_blob_net_services bdd_blob_net_service;

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define BLOB_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&blob_nb, Int32, "blob_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Net...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&net_received, Bool, "net_received", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_send, Bool, "net_send", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_link, Int32, "net_link", 1, 0, 0, 16, nullptr, 0) \
    ROW(&net_channel, Int32, "net_channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&net_channel_sub, Int32, "net_channel_sub", 2, 1, 1, 128, nullptr, 0)

const c_param_def blob_params[] = {BLOB_ROWS(BDD_ROW_DEF)};
static_assert(std::size(blob_params) == c_bdd_blob::PARAM_NB, "one row per parameter");

}  // namespace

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
    param_init_with(blob_params, PARAM_NB);
    if (bdd_blob_net_service.attach) {
        bdd_blob_net_service.attach(*this);
        net_release = bdd_blob_net_service.release;
    }
}

c_bdd_blob::~c_bdd_blob()
{
    if (net_release)
        net_release(*this);
}

void c_bdd_blob::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {BLOB_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_blob::update()
{
    if (changed) {
        // The added blobs stay; what the network gave last time goes, so a
        // list kept over updates doesn't grow with every turn.
        if (received_nb > 0 && received_from + received_nb <= blobs.size())
            blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(received_from),
                        blobs.begin() + static_cast<std::ptrdiff_t>(received_from + received_nb));
    } else {
        blobs.clear();
    }
    changed = false;
    received_from = blobs.size();
    received_nb = 0;
    if (net && bdd_blob_net_service.turn) {
        const INT32 appended = bdd_blob_net_service.turn(*this);
        received_nb = appended > 0 ? static_cast<size_t>(appended) : 0;
    }
    blob_nb = static_cast<INT32>(blobs.size());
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
    received_from = received_nb = 0;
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
