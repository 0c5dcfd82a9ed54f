// voronoi::generator (math/voronoi.h): the object, the preparation of the
// sites, the recording of clipped segments into cells and links, the node
// points and the final links. The sweep itself is in voronoi_sweep.cpp.
// Used by one owner on its thread.
#include "math/voronoi.h"

#include <cmath>
#include <cstdlib>

#include "base/mem.h"

namespace voronoi {

// Turns a list of points into a clipped Voronoi diagram and keeps the results for the owner.
// generate snaps, sorts and thins the points into sites, clears what the last run left, then calls
// sweep. While it runs, sweep hands clipped edges to record_segment, which fills the segments, the
// cell corners and, through add_link, the link table. build_node_points and then
// generate_final_vertex_link read that table; the second uses it up, so the order matters. Arrays
// keep their storage between runs, while pool blocks live until cleanup.
bool corner_list::add(Site* vertex, FLOAT32 angle)
{
    if (count >= capacity) {
        // The first add makes room for 8 corners, and later growth doubles it: 8, 16, 32.
        const INT32 grown = capacity < 4 ? 8 : capacity * 2;
        auto* d = static_cast<cell_corner*>(mem::realloc(data, sizeof(cell_corner) * (UINT64)grown, "REALLOC"));
        // A refused realloc leaves the old block valid, so data is replaced after this test and
        // the corners stored so far survive.
        if (d == nullptr)
            return false;
        data = d;
        capacity = grown;
    }
    data[count++] = {vertex, angle};
    return true;
}

void corner_list::release()
{
    mem::free(data, "voronoi::generator::dealloc");
    // A null pointer with capacity 0 makes the next add allocate from scratch, so a released list
    // can be used again.
    data = nullptr;
    count = capacity = 0;
}

// Gives qsort the order the sweep relies on. Points with equal coordinates compare as 0 and end up
// side by side, which lets generate find repeats by looking at the previous kept site alone.
int compare_sites(const void* pa, const void* pb)
{
    const Site* a = static_cast<const Site*>(pa);
    const Site* b = static_cast<const Site*>(pb);
    const FLOAT64 dy = a->y - b->y;
    if (dy > 0)
        return 1;
    if (dy < 0 || std::isnan(dy))
        return -1;
    const FLOAT64 dx = a->x - b->x;
    if (dx > 0)
        return 1;
    if (dx < 0 || std::isnan(dx))
        return -1;
    return 0;
}

bool (*generator::allocation_allowed)() = nullptr;

generator::generator()
{
    // take uses node_size as the distance between nodes in a block, so the sizes have to be set
    // before the first run.
    vertex_pool.node_size = (INT32)sizeof(Site);
    edge_pool.node_size = (INT32)sizeof(Edge);
    half_edge_pool.node_size = (INT32)sizeof(HalfEdge);
}

generator::~generator()
{
    dealloc();
}

// Copies position and number but not the cell's array: a slot of sites keeps the corner storage it
// already owns, and just the counts are cleared. Copying the pointer would leave two slots freeing
// one block. Source and destination may be the same slot.
void generator::copy_site(Site* destination, Site* source, INT32 number)
{
    destination->x = source->x;
    destination->y = source->y;
    destination->z = source->z;
    destination->number = number;
    destination->ref_count = 0;
    destination->on_border = false;
    destination->cell.count = 0;
    source->cell.count = 0;
}

// Frees the memory behind the vertices, edges and half edges in one go. The lists of vertices,
// edges and segments hold pointers into these blocks, so a caller has to empty them as well.
void generator::cleanup()
{
    for (void* block : blocks)
        mem::free(block, "voronoi::generator::cleanup");
    blocks.clear();
    for (pool* p : {&vertex_pool, &edge_pool, &half_edge_pool}) {
        // The free list runs through the blocks just freed, so it has to be dropped with them.
        p->free = nullptr;
        p->taken = 0;
    }
    el_left_end = el_right_end = nullptr;
}

void generator::dealloc()
{
    cleanup();
    blocks.shrink_to_fit();
    constexpr C_PCHAR tag = "voronoi::generator::dealloc";
    // Goes up to site_capacity, not nb_sites, because slots past the current sites can still own
    // corner storage from an earlier run.
    for (INT32 i = 0; i < site_capacity; ++i)
        sites[i].cell.release();
    mem::free(sites, tag);
    sites = nullptr;
    site_capacity = nb_sites = 0;
    mem::free(node_points, tag);
    node_points = nullptr;
    node_points_capacity = nb_node_points = 0;
    mem::free(links, tag);
    links = nullptr;
    links_capacity = nb_links = 0;
    mem::free(final_links, tag);
    final_links = nullptr;
    final_links_capacity = nb_final_links = 0;
    mem::free(list1, tag);
    mem::free(list3, tag);
    list1 = list3 = nullptr;
    mem::free(el_hash, tag);
    el_hash = nullptr;
    el_hash_capacity = el_hash_size = 0;
    mem::free(pq_hash, tag);
    pq_hash = nullptr;
    pq_hash_capacity = pq_hash_size = 0;
    edges.release();
    vertices.release();
    segments.release();
}

// Used when a run can't be completed: the counts go to 0 so that readers find no partial result,
// while the arrays and their capacities stay for the next run.
void generator::empty_outputs()
{
    cleanup();
    nb_sites = 0;
    edges.reset();
    vertices.reset();
    segments.reset();
    nb_links = 0;
    nb_node_points = 0;
    nb_final_links = 0;
}

// ------------------------------------------------------------ preparation

bool generator::generate(const FLOAT32* points, INT32 n, FLOAT64 x0, FLOAT64 x1, FLOAT64 y0, FLOAT64 y1,
                         FLOAT32 dist, bool build_links)
{
    if (n < 1 || points == nullptr) {
        nb_sites = 0;
        return false;
    }
    // The corners may come in either order: x0 = 10 and x1 = 0 give box_xmin 0 and box_xmax 10.
    // The clipping in output_edge depends on min <= max.
    box_xmin = x0 < x1 ? x0 : x1;
    box_xmax = x0 < x1 ? x1 : x0;
    box_ymin = y0 < y1 ? y0 : y1;
    box_ymax = y0 < y1 ? y1 : y0;

    if (site_capacity < n) {
        // The corner storage is released before growing because the slots are overwritten with
        // Site{} below, which would lose the pointers.
        for (INT32 i = 0; i < site_capacity; ++i)
            sites[i].cell.release();
        auto* grown = static_cast<Site*>(mem::realloc(sites, sizeof(Site) * (UINT64)n, "REALLOC"));
        if (grown == nullptr) {
            // The old block stays allocated; it holds no cell lists any more.
            mem::free(sites, "voronoi::generator::generate");
            sites = nullptr;
            site_capacity = 0;
            empty_outputs();
            return false;
        }
        sites = grown;
        site_capacity = n;
        for (INT32 i = 0; i < n; ++i)
            sites[i] = Site{};
    }

    // Has to run before nb_links is zeroed, as nb_links is its bound. -1 marks a free slot because
    // 0 is a real vertex number.
    for (INT32 i = 0; i < nb_links; ++i)
        links[i] = {{-1, -1, -1}, 0};
    nb_links = 0;
    nb_node_points = 0;
    nb_final_links = 0;
    final_links_cursor = 0;
    vertices.reset();
    cleanup();
    min_dist = dist;
    min_dist2 = (FLOAT64)dist * (FLOAT64)dist;

    site_xmin = site_xmax = points[0];
    site_ymin = site_ymax = points[1];
    for (INT32 i = 0; i < n; ++i) {
        // Rounds down to a multiple of 1/262144, so 0.1 becomes 26214/262144, about 0.0999985.
        // Points closer than one step can land on the same position and are then merged below.
        const FLOAT64 x = std::floor((FLOAT64)points[3 * i] * 262144.0) / 262144.0;
        const FLOAT64 y = std::floor((FLOAT64)points[3 * i + 1] * 262144.0) / 262144.0;
        Site& s = sites[i];
        s.x = x;
        s.y = y;
        s.z = points[3 * i + 2];
        s.ref_count = 0;
        if (x < site_xmin)
            site_xmin = x;
        else if (x > site_xmax)
            site_xmax = x;
        if (y < site_ymin)
            site_ymin = y;
        else if (y > site_ymax)
            site_ymax = y;
    }
    std::qsort(sites, (size_t)n, sizeof(Site), compare_sites);

    // The selected range, without repeats.
    constexpr FLOAT64 same = 5.820766091346741e-11;
    // The settings pick a range of the sorted sites, both ends included and limited to n - 1. With
    // n = 10 and the defaults 0 and 1048576, sites 0 to 9 are used. The first site of the range is
    // kept in any case, so at least one remains.
    INT32 b = site_index_begin < n - 1 ? site_index_begin : n - 1;
    if (b < 0)
        b = 0;
    const INT32 last = site_index_end < n - 1 ? site_index_end : n - 1;
    INT32 kept = 0;
    copy_site(&sites[0], &sites[b], 0);
    kept = 1;
    for (INT32 i = b + 1; i <= last; ++i) {
        const Site& prev = sites[kept - 1];
        if (std::fabs(sites[i].x - prev.x) <= same && std::fabs(sites[i].y - prev.y) <= same)
            continue;
        // kept is at most i, so packing in place doesn't overwrite a site still to be read. The
        // number of a site equals its index.
        copy_site(&sites[kept], &sites[i], kept);
        ++kept;
    }
    nb_sites = kept;
    for (INT32 i = 0; i < nb_sites; ++i) {
        sites[i].visible = false;
        sites[i].barycenter[0] = sites[i].barycenter[1] = sites[i].barycenter[2] = 0;
    }

    segments.reset();
    edges.reset();
    last_vertex_number = -1;
    last_edge_number = -1;
    // Sizes the pool blocks and both hash tables. 100 sites give 10, so a block holds 10 x 10
    // nodes; the + 4 keeps the value at 2 for a single site.
    sqrt_nb_sites = (INT32)std::sqrt((FLOAT64)nb_sites + 4);
    site_cursor = 0;

    // Without its edge-list hash the sweep computes nothing: the outputs
    // stay as reset above and the run still counts. A pool block or the
    // queue table refused midway leaves partial outputs: they are dropped.
    if (!sweep(build_links) && storage_refused) {
        empty_outputs();
        return false;
    }
    return true;
}

// ------------------------------------------------------------ segments and links

void generator::record_segment(Site* p, Site* q, Edge* e)
{
    if (keep_cells) {
        segments.add({p, q});
        bool s;
        if (e->a != 1.0 || e->b >= 0)
            s = (p->x - q->x) * e->b - (p->y - q->y) * e->a > 0;
        else
            s = !(e->b * (p->x - q->x) - (p->y - q->y) >= 0);
        // Orders the ends in one turning direction around region[0], and the reverse for
        // region[1]. With regions (0, 0) and (0, 2), p = (-1, 1) and q = (1, 1), s is false:
        // region[0] gets p and region[1] gets q. A cell thus takes one corner from an inner edge
        // and the other from the neighbouring edge.
        Site* first = s ? q : p;
        Site* second = s ? p : q;
        auto angle = [](const Site* site, const Site* v) {
            const FLOAT64 sx = (FLOAT32)site->x, sy = (FLOAT32)site->y;
            return ::atan2f((FLOAT32)(sx - v->x), (FLOAT32)(sy - v->y));
        };
        Site* r0 = e->region[0];
        Site* r1 = e->region[1];
        r0->cell.add(first, angle(r0, first));
        // At the border no neighbouring edge supplies the far corner, so it is added here too.
        if (second->on_border) {
            r0->cell.add(second, angle(r0, second));
            r0->on_border = r1->on_border = true;
        }
        r1->cell.add(second, angle(r1, second));
        if (first->on_border) {
            r1->cell.add(first, angle(r1, first));
            r0->on_border = r1->on_border = true;
        }
    }
    add_link(p->number, q->number);
}

void generator::add_link(INT32 a, INT32 b)
{
    if (a < 0 || b < 0)
        return;
    const INT32 larger = a > b ? a : b;
    if (larger >= links_capacity) {
        // Vertex 5000 gives (1 + 1) x 4096 = 8192 entries.
        const INT32 grown = (larger / 4096 + 1) * 4096;
        auto* l = static_cast<vertex_link*>(mem::realloc(links, sizeof(vertex_link) * (UINT64)grown, "REALLOC"));
        if (l == nullptr) {
            mem::free(links, "voronoi::generator::add_link");
            links = nullptr;
            links_capacity = nb_links = 0;
            return;
        }
        for (INT32 i = links_capacity; i < grown; ++i)
            l[i] = {{-1, -1, -1}, 0};
        links = l;
        links_capacity = grown;
    }
    if (larger + 1 > nb_links)
        nb_links = larger + 1;
    // Takes the first free slot, so filled slots are contiguous and the count is k + 1. With three
    // neighbours in place a further one is dropped.
    auto put = [](vertex_link& entry, INT32 other) {
        for (INT32 k = 0; k < 3; ++k)
            if (entry.slot[k] < 0) {
                entry.slot[k] = other;
                entry.count = k + 1;
                return;
            }
    };
    put(links[a], b);
    put(links[b], a);
}

void generator::build_node_points()
{
    INT32 count = 0;
    // One link means a line end, such as a cut at the border, and three a junction. A vertex with
    // two links just continues a line and is left out.
    for (INT32 i = 0; i < nb_links; ++i)
        if (links[i].count == 1 || links[i].count == 3)
            ++count;
    nb_node_points = 0;
    if (count > node_points_capacity) {
        auto* p = static_cast<FLOAT64*>(mem::realloc(node_points, sizeof(FLOAT64) * 2 * (UINT64)count, "REALLOC"));
        if (p == nullptr)
            return;
        node_points = p;
        node_points_capacity = count;
    }
    for (INT32 i = 0; i < nb_links && nb_node_points < count; ++i) {
        const INT32 c = links[i].count;
        // i can index both tables because a vertex gets its number at the moment it is added to
        // vertices.
        if ((c == 1 || c == 3) && i < vertices.count) {
            node_points[2 * nb_node_points] = vertices.at(i)->x;
            node_points[2 * nb_node_points + 1] = vertices.at(i)->y;
            ++nb_node_points;
        }
    }
}

// Replaces chains of 2-link vertices by one straight link between their ends. A walk takes away
// the links it uses, so that the far end doesn't report the same chain again.
void generator::generate_final_vertex_link()
{
    nb_final_links = 0;
    if (vertices.count < 1)
        return;
    const INT32 n = vertices.count > nb_links ? vertices.count : nb_links;
    if (n > final_links_capacity) {
        auto* f = static_cast<final_link*>(mem::realloc(final_links, sizeof(final_link) * (UINT64)n, "REALLOC"));
        // A successful realloc has already replaced the old block, so its pointer is stored at
        // once, even if another of the three fails. The arrays share one capacity, so a single
        // failure drops them all.
        if (f)
            final_links = f;
        auto* a = static_cast<INT32*>(mem::realloc(list1, sizeof(INT32) * (UINT64)n, "REALLOC"));
        if (a)
            list1 = a;
        auto* b = static_cast<INT32*>(mem::realloc(list3, sizeof(INT32) * (UINT64)n, "REALLOC"));
        if (b)
            list3 = b;
        if (f == nullptr || a == nullptr || b == nullptr) {
            constexpr C_PCHAR tag = "voronoi::generator::generate_final_vertex_link";
            mem::free(final_links, tag);
            mem::free(list1, tag);
            mem::free(list3, tag);
            final_links = nullptr;
            list1 = list3 = nullptr;
            final_links_capacity = 0;
            return;
        }
        final_links_capacity = n;
    }
    nb_final_links = n;
    for (INT32 i = 0; i < n; ++i)
        final_links[i].count = 0;
    for (INT32 i = 0; i < n && i < vertices.count; ++i) {
        const Site* v = vertices.at(i);
        if (v == nullptr)
            break;
        final_links[i].pos[0][0] = v->x;
        final_links[i].pos[0][1] = v->y;
    }
    INT32 n1 = 0, n3 = 0;
    for (INT32 i = 0; i < nb_links; ++i) {
        if (links[i].count == 1)
            list1[n1++] = i;
        else if (links[i].count == 3)
            list3[n3++] = i;
    }
    auto valid = [&](INT32 t) { return t >= 0 && t < nb_links && t < vertices.count; };
    auto record = [&](INT32 s, INT32 t) {
        final_link& r = final_links[s];
        if (r.count >= 3)
            return;
        // Slot 0 holds the vertex itself, so the count is raised first and neighbours go to slots
        // 1 to 3.
        ++r.count;
        r.pos[r.count][0] = vertices.at(t)->x;
        r.pos[r.count][1] = vertices.at(t)->y;
    };
    auto empty_slot_of = [&](INT32 t, INT32 prev) {
        for (INT32 k = 0; k < 3; ++k)
            if (links[t].slot[k] == prev) {
                links[t].slot[k] = -1;
                return;
            }
    };

    // Chains from the 1-link vertices.
    for (INT32 i = 0; i < n1; ++i) {
        const INT32 s = list1[i];
        if (links[s].count != 1)
            continue;
        // Traced for the chain 0 - 1 - 2: from 0 the walk finds vertex 1 with slots {0, 2}, strips
        // the way back, moves to 2 and records 0 -> 2. Vertex 2 then gets count 0, so its own turn
        // in list1 is skipped.
        links[s].count = 0;
        INT32 prev = s;
        INT32 t = links[s].slot[0];
        bool ended = false;
        while (valid(t) && links[t].count == 2) {
            vertex_link& l = links[t];
            if (l.slot[0] == prev) {
                l.slot[0] = l.slot[1];
                l.slot[1] = -1;
                --l.count;
            } else if (l.slot[1] == prev) {
                l.slot[1] = -1;
                --l.count;
            }
            prev = t;
            t = l.slot[0];
            if (t < 0) {
                ended = true;
                break;
            }
        }
        if (ended || !valid(t))
            continue;
        record(s, t);
        if (links[t].count == 1) {
            links[t].count = 0;
            links[t].slot[0] = -1;
        } else if (links[t].count == 3) {
            // The junction loses its slot towards this chain, so the second pass doesn't walk it
            // back.
            empty_slot_of(t, prev);
        }
    }

    // Chains from the 3-link vertices.
    for (INT32 i = 0; i < n3; ++i) {
        const INT32 s = list3[i];
        // Read when the turn of s comes, so slots emptied by earlier walks are already -1 and get
        // skipped.
        const INT32 slots[3] = {links[s].slot[0], links[s].slot[1], links[s].slot[2]};
        for (INT32 k = 0; k < 3; ++k) {
            if (slots[k] < 0)
                continue;
            INT32 prev = s;
            INT32 t = slots[k];
            bool lost = false;
            while (true) {
                if (!valid(t)) {
                    lost = true;
                    break;
                }
                vertex_link& l = links[t];
                if (l.count != 2)
                    break;
                INT32 next = -1;
                if (l.slot[0] == prev) {
                    // Unlike in the first pass, the count stays 2 and just the slot leading back
                    // is emptied.
                    l.slot[0] = -1;
                    next = l.slot[1];
                } else if (l.slot[1] == prev) {
                    l.slot[1] = -1;
                    next = l.slot[0];
                } else {
                    break;
                }
                prev = t;
                t = next;
            }
            if (lost)
                continue;
            // A chain end of 0 or 1 links was reached from its own side
            // already, or holds a one-sided link: the walk stops there.
            if (links[t].count < 2)
                continue;
            record(s, t);
            if (links[t].count == 3)
                empty_slot_of(t, prev);
        }
    }
}

bool generator::get_next_link(FLOAT32* x1, FLOAT32* y1, FLOAT32* x2, FLOAT32* y2)
{
    if (final_links == nullptr)
        return false;
    if (final_links_cursor < 0)
        final_links_cursor = 0;
    while (final_links_cursor < nb_final_links && final_links[final_links_cursor].count < 1)
        ++final_links_cursor;
    if (final_links_cursor >= nb_final_links)
        return false;
    // The cursor stays on a record until its count reaches 0: a count of 2 gives slot 2, then slot
    // 1, and the call after that moves on.
    final_link& r = final_links[final_links_cursor];
    const INT32 k = r.count;
    *x1 = (FLOAT32)r.pos[k][0];
    *y1 = (FLOAT32)r.pos[k][1];
    *x2 = (FLOAT32)r.pos[0][0];
    *y2 = (FLOAT32)r.pos[0][1];
    --r.count;
    return true;
}

}  // namespace voronoi
