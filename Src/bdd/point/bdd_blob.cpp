// The blob receivers (bdd_blob.h): factories, the blob module's parameter
// rows, its blob list with the sources, the network turn and the jittered
// copies of its update, its drawing, and its blobs seen as points. View thread only.
#include "bdd/point/bdd_blob.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bdd/bdd_rows.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/point/blob_draw.h"
#include "math/rand.h"
#include "object/factory.h"

// Gathers blobs into one list, then draws them or hands their centres out as points. Scripts
// append through add_blob(), while sources announce themselves with add_source() and are asked for
// their blobs in update(). That update also runs the network turn and appends the jittered copies,
// and it records which part of the list it made itself so that the next one can drop it. The
// drawing and point methods read the list as it stands. The jitter generator is shared by the
// modules, and so are the draw settings in g_blob_draw, which are written just before use.
bdd_blob_net_services bdd_blob_net_service;

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define BLOB_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, None, "Bdd_ui_pref->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&reset_trig, Bool, "blob_reset_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&blob_nb, Int32, "blob_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&offset[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Multiply...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&multiply, Bool, "multiply", 1, 0, 0, 1, nullptr, 0) \
    ROW(&multiply_nb, Int32, "multiply_nb", 2, 1, 1, 1024, nullptr, 0) \
    ROW(&multiply_range_x, Fp32, "multiply_range_x", 1, 0.125f, 0, 4, nullptr, 0) \
    ROW(&multiply_range_y, Fp32, "multiply_range_y", 1, 0.125f, 0, 4, nullptr, 0) \
    ROW(&multiply_unstable, Bool, "multiply_unstable", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Draw...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&contour_draw, Bool, "contour_draw", 1, 0, 0, 1, nullptr, 0) \
    ROW(&contour_draw_as_quad, Bool, "contour_draw_as_quad", 1, 0, 0, 1, nullptr, 0) \
    ROW(&bounding_draw, Bool, "bounding_draw", 1, 0, 0, 1, nullptr, 0) \
    ROW(&size_factor, Fp32, "bounding_draw_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_min, Fp32, "bounding_draw_size_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bounding_draw_ellipse, Bool, "bounding_draw_ellipse", 1, 0, 0, 1, nullptr, 0) \
    ROW(&ellipse_segments, Int32, "bounding_draw_ellipse", 24, 12, 1, 2048, nullptr, 0) \
    ROW(nullptr, Group_closed, "Fiducial...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&fiducial_nb, Int32, "fiducial_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&fiducial_draw, Bool, "fiducial_draw", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Net...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&net_received, Bool, "net_received", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_send, Bool, "net_send", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_link, Int32, "net_link", 1, 0, 0, 16, nullptr, 0) \
    ROW(&net_channel, Int32, "net_channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&net_channel_sub, Int32, "net_channel_sub", 2, 1, 1, 128, nullptr, 0)

const c_param_def blob_params[] = {BLOB_ROWS(BDD_ROW_DEF)};
static_assert(std::size(blob_params) == c_bdd_blob::PARAM_NB, "one row per parameter");

// Shared by every blob module; restarted at 8888 each update while a
// module's copies are to stay put.
c_rand_lin jitter_rand(8);

}  // namespace

c_factory_base* c_bdd_blob_base::get_factory()
{
    // Built at the first call, after the parent factory that its arguments ask for, so the order
    // in which source files are initialised doesn't matter.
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

c_bdd_blob* c_bdd_blob::last_updated = nullptr;

UINT32 c_bdd_blob::jitter_state()
{
    return jitter_rand.state;
}

void c_bdd_blob::set_jitter_state(UINT32 state)
{
    jitter_rand.state = state;
}

c_bdd_blob::c_bdd_blob(c_factory_base* factory) : c_bdd_blob_base(factory)
{
    param_init_with(blob_params, PARAM_NB);
    if (bdd_blob_net_service.attach) {
        bdd_blob_net_service.attach(*this);
        // The release function is kept with the module, so the destructor frees with the partner
        // of the attach that ran, even if the service table changes later. It stays null when
        // nothing was attached.
        net_release = bdd_blob_net_service.release;
    }
    blob_receiver_sign(this, true);
}

c_bdd_blob::~c_bdd_blob()
{
    // Signs off as a receiver first, while the list and the network side still exist.
    blob_receiver_sign(this, false);
    if (last_updated == this)
        last_updated = nullptr;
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
    // The preference row is linked only when the parameter block is long enough to hold it.
    if (_params.nb > ROW_UI_PREF)
        bdd_ui_pref_link(_params.get_param(ROW_UI_PREF));
}

void c_bdd_blob::add_source(c_bdd* source)
{
    // The module refuses itself, since update() would otherwise ask it to transfer its blobs into
    // its own list. A source added twice is still asked once.
    if (source && source != this)
        sources.insert(source);
}

// A source that goes away has to be removed here before the next update, which calls through the
// stored pointer. Removing one that isn't listed does nothing.
void c_bdd_blob::forget_source(c_bdd* source)
{
    sources.erase(source);
}

// Takes the box edges as given and leaves added alone, so blobs from a source don't make the next
// update keep the list.
void c_bdd_blob::take_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 x_min, FLOAT32 x_max, FLOAT32 y_min,
                           FLOAT32 y_max)
{
    c_blob b;
    b.id = id;
    b.x = x;
    b.y = y;
    b.x_min = x_min;
    b.x_max = x_max;
    b.y_min = y_min;
    b.y_max = y_max;
    b.valid = true;
    blobs.push_back(std::move(b));
}

void c_bdd_blob::update()
{
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
        std::copy(size, size + 3, scale);
    else
        scale[0] = scale[1] = scale[2] = 1;
    // Works once per request, as the flag clears itself. Blobs added since the last update go too,
    // because added is cleared with them.
    if (reset_trig) {
        reset_trig = false;
        clear_blobs();
        added = false;
    }
    // If the last update derived entries 2 to 4 and a script then added one, the list holds 6;
    // erasing the range [2, 5) leaves the two older blobs and the new one. The size test guards
    // against a list that was shortened in between, which its public access allows.
    if (added) {
        // The list stays, without what the last update derived (sources,
        // network, copies), so a list kept over updates doesn't grow.
        if (derived_to > derived_from && derived_to <= blobs.size())
            blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(derived_from),
                        blobs.begin() + static_cast<std::ptrdiff_t>(derived_to));
        added = false;
    } else {
        blobs.clear();
    }
    // Marked after the old derived part is gone and before anything is appended, so the range
    // starts right behind the kept blobs.
    derived_from = blobs.size();
    if (!sources.empty()) {
        // The set may change under the calls (a source that goes away).
        const std::vector<c_bdd*> asked(sources.begin(), sources.end());
        // Emptied before the calls, so a source that signs up during its transfer is kept for the
        // next update. Each source must sign up again for every update it wants to feed.
        sources.clear();
        for (c_bdd* s : asked)
            s->transfer_blobs_to(this, "c_bdd_blob");
    }
    if (net && bdd_blob_net_service.turn)
        bdd_blob_net_service.turn(*this);
    if (multiply && multiply_nb > 0) {
        // Restarting from a fixed state gives the same offsets at each update, so the copies keep
        // their place relative to their blobs. With multiply_unstable set the sequence runs on and
        // they jump.
        if (!multiply_unstable)
            jitter_rand.state = 8888;
        // Counted before the loop so that copies aren't copied in turn. With 10 blobs and
        // multiply_nb = 3 the list ends at 40, which is also the space reserved.
        const size_t originals = blobs.size();
        blobs.reserve(originals * (1 + static_cast<size_t>(multiply_nb)));
        for (size_t i = 0; i < originals; i++) {
            for (INT32 k = 0; k < multiply_nb; k++) {
                // Copied by value, so the new blob doesn't depend on the list's storage while the
                // list grows.
                c_blob copy = blobs[i];
                const FLOAT32 u1 = static_cast<FLOAT32>(jitter_rand.next() * RAND_UNIT);
                const FLOAT32 u2 = static_cast<FLOAT32>(jitter_rand.next() * RAND_UNIT);
                // The offset reaches a quarter of the range to either side: a range of 0.125 moves
                // the centre by at most 0.03125. The box keeps its size and moves along with the
                // centre.
                const FLOAT32 cx = copy.x + (u1 - 0.5f) * multiply_range_x * 0.5f;
                const FLOAT32 cy = copy.y + (u2 - 0.5f) * multiply_range_y * 0.5f;
                copy.set_center_box(cx, cy, copy.width() / 2, copy.height() / 2);
                blobs.push_back(std::move(copy));
            }
        }
    }
    // Closes the derived range once sources, network and copies are all in. blob_nb counts them
    // too, not just the blobs that scripts added.
    derived_to = blobs.size();
    blob_nb = static_cast<INT32>(blobs.size());
    last_updated = this;
}

void c_bdd_blob::add_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy)
{
    // Without this flag the next update would empty the list before the blob was ever drawn from
    // it. Several calls between two updates add up.
    added = true;
    c_blob b;
    b.id = id;
    b.valid = true;
    b.set_center_box(x, y, sx / 2, sy / 2);
    blobs.push_back(std::move(b));
}

void c_bdd_blob::clear_blobs()
{
    blobs.clear();
    blobs.shrink_to_fit();
    // The range must go with the list; a stale one could make the next update erase newly added
    // blobs.
    derived_from = derived_to = 0;
}

void c_bdd_blob::draw_single()
{
    if (contour_draw)
        draw_polylines_z(blobs, contour_draw_as_quad, offset[2]);
    if (bounding_draw) {
        // Set at each draw because the setting is global and may still hold another module's
        // value.
        g_blob_draw.ellipse_segments = ellipse_segments;
        draw_blob_box_placed_all(blobs, offset, scale, size_factor, size_min, bounding_draw_ellipse);
    }
    if (fiducial_draw)
        draw_text_gl_all(blobs);
}

void c_bdd_blob::draw_multiple()
{
    // The size settings reach the instance drawing through the shared settings, not as arguments,
    // so they must be written before the call.
    g_blob_draw.instance_size_factor = size_factor;
    g_blob_draw.instance_size_min = size_min;
    draw_multiple_at_blobs(blobs, offset, scale);
}

FLOAT32* c_bdd_blob::get_points()
{
    point_cache.resize(blobs.size() * 3);
    for (size_t i = 0; i < blobs.size(); i++) {
        point_cache[i * 3] = blobs[i].x;
        point_cache[i * 3 + 1] = blobs[i].y;
        point_cache[i * 3 + 2] = 0;
    }
    return point_cache.empty() ? nullptr : point_cache.data();
}

// Fills only the requested entry, so its neighbours in the cache may be out of date. A later call
// can resize the cache and move it, which ends the pointer's validity.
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
    // The id is read without a range test here, so this relies on get_point() failing for an index
    // outside the list. The 0 given on failure can't be told from a blob whose id is 0.
    if (!get_point(xyz, index))
        return 0;
    return blobs[(size_t)index].id;
}
