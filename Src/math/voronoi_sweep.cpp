// The sweep of voronoi::generator (math/voronoi.h): Fortune's sweep line
// with its record pools, priority queue of circle events, beach line with
// its hash by x, bisectors, intersections, and the clipping of finished
// edges to the rectangle. Runs inside generate, on the owner's thread.
#include <cmath>
#include <new>

#include "base/mem.h"
#include "base/print.h"
#include "math/voronoi.h"

namespace voronoi {

namespace {

// Moves a line upwards through the sorted sites and builds the diagram's edges as it goes. sweep
// picks the lower of two events: the next site, which opens an edge on the beach line where
// left_boundary points, or a circle event, where two edges meet in a vertex and a new one starts.
// intersect_half_edges predicts the meetings, pq_insert queues them, and set_edge_end passes
// completed edges to output_edge for clipping. Nodes come from take, whose failure unwinds to
// sweep. generate must first sort the sites and set their extents, the box and sqrt_nb_sites.
constexpr FLOAT64 TOLERANCE = 5.820766091346741e-11;  // 2^-34

// A pool block or table that can't be had ends the sweep.
struct sweep_abort {};

// Without a hook, allocations go ahead; with one, its answer decides.
bool allowed()
{
    return generator::allocation_allowed == nullptr || generator::allocation_allowed();
}

// trunc(v) limited to 0 .. size - 1, tested before the conversion: a
// negative value or one that is not a number gives 0.
INT32 bucket_of(FLOAT64 v, INT32 size)
{
    if (!(v >= 0))
        return 0;
    // A value at the top end belongs to the last bucket: with size 8, v = 8 gives 7. Testing first
    // also keeps huge or infinite values away from the integer conversion, which is undefined for
    // them.
    if (v >= (FLOAT64)size)
        return size - 1;
    return (INT32)v;
}

FLOAT64 distance(const Site* a, const Site* b)
{
    const FLOAT64 dx = a->x - b->x, dy = a->y - b->y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Hands out a node from the pool's free list and allocates a new block when the list is empty. The
// node still holds old bytes, including the list pointer, so the callers overwrite it with an
// empty record first.
void* generator::take(pool& p)
{
    if (p.free == nullptr) {
        const INT64 count = (INT64)sqrt_nb_sites * sqrt_nb_sites;
        void* block = allowed() ? mem::malloc((UINT64)(count * p.node_size), "MALLOC") : nullptr;
        if (block == nullptr)
            throw sweep_abort{};
        // cleanup finds the block through this list; single nodes are not freed one by one.
        blocks.push_back(block);
        auto* bytes = static_cast<char*>(block);
        // Threads the nodes into a list through their own first bytes. Each one goes to the front,
        // so the last node of the block is handed out first.
        for (INT64 i = 0; i < count; ++i) {
            void* node = bytes + i * p.node_size;
            *static_cast<void**>(node) = p.free;
            p.free = node;
        }
    }
    void* node = p.free;
    p.free = *static_cast<void**>(node);
    // Counts nodes handed out and isn't lowered when el_get_hash gives one back; the escape limits
    // in sweep compare against it.
    ++p.taken;
    return node;
}

Site* generator::next_site()
{
    if (site_cursor < nb_sites)
        return &sites[site_cursor++];
    return nullptr;
}

HalfEdge* generator::he_create(Edge* e, INT32 side)
{
    auto* h = static_cast<HalfEdge*>(take(half_edge_pool));
    *h = HalfEdge{};
    h->edge = e;
    h->side = side;
    return h;
}

// Builds the line of points equally far from both sites, scaled so that the larger coefficient is
// 1 and the other lies within -1 .. 1. For (0, 0) and (4, 2), dx is larger: a = 1, b = 0.5, c = 2
// + 0.5 = 2.5, and the midpoint (2, 1) fulfils it. Callers pass the lower site first, as region[0]
// is taken to be the bottom one.
Edge* generator::make_bisector(Site* s1, Site* s2)
{
    auto* e = static_cast<Edge*>(take(edge_pool));
    *e = Edge{};
    const FLOAT64 dx = s2->x - s1->x, dy = s2->y - s1->y;
    if (std::fabs(dx) > std::fabs(dy)) {
        e->a = 1;
        if (dy != 0) {
            e->b = dy / dx;
            e->c = 0.5 * (s1->x + s2->x) + 0.5 * (s1->y + s2->y) * e->b;
            e->d = s2->y - e->b * s2->x;
        } else {
            e->b = 0;
            e->c = 0.5 * (s1->x + s2->x);
            e->d = s2->y;
        }
    } else {
        // With dx == dy both coefficients are 1. Code that tests a == 1.0 then uses the form x = c
        // - b y, which is just as valid for this line.
        e->b = 1;
        if (dx != 0) {
            e->a = dx / dy;
            e->c = 0.5 * (s1->y + s2->y) + 0.5 * (s1->x + s2->x) * e->a;
            e->d = e->a * s2->y - s2->x;
        } else {
            e->a = 0;
            e->c = 0.5 * (s1->y + s2->y);
            e->d = s1->x;
        }
    }
    e->region[0] = s1;
    e->region[1] = s2;
    // The sites stay referenced until set_edge_end has both ends of the edge.
    s1->ref_count++;
    s2->ref_count++;
    e->number = (UINT32)++last_edge_number;
    if (keep_edges)
        edges.add(e);
    if (verbose)
        print_verbose("Edge\t%4d\t%4d\t%4d\t%g %g %g", (INT32)e->number, s1->number, s2->number, e->a, e->b, e->c);
    return e;
}

// Finds where two neighbouring half edges will meet, or null when they don't. A result is a fresh
// vertex from the pool that nobody references yet; pq_insert takes the first reference.
Site* generator::intersect_half_edges(HalfEdge* h1, HalfEdge* h2)
{
    Edge* e1 = h1->edge;
    Edge* e2 = h2->edge;
    if (e1 == nullptr || e2 == nullptr || e1->region[1] == e2->region[1])
        return nullptr;
    // Solves the two line equations by determinants. For x + 0.5 y = 2.5 and y = 1, det is 1, x =
    // 2.5 - 0.5 = 2 and y = 1. A det near 0 means parallel lines, and dividing by it would give a
    // useless point.
    const FLOAT64 det = e1->a * e2->b - e1->b * e2->a;
    if (-TOLERANCE < det && det < TOLERANCE)
        return nullptr;
    const FLOAT64 inv = 1.0 / det;
    const FLOAT64 x = (e1->c * e2->b - e2->c * e1->b) * inv;
    const FLOAT64 y = (e2->c * e1->a - e1->c * e2->a) * inv;
    const Site* t1 = e1->region[1];
    const Site* t2 = e2->region[1];
    HalfEdge* h = h2;
    Edge* e = e2;
    // The edge whose top site comes first in sweep order decides whether the crossing counts.
    if (t1->y < t2->y || (t1->y == t2->y && t1->x < t2->x)) {
        h = h1;
        e = e1;
    }
    // A half edge covers one side of its line: side 1 from the top site's x rightwards, side 0 to
    // the left of it. A crossing on the other half doesn't belong to it.
    const bool right = x >= e->region[1]->x;
    if (right != (h->side == 1))
        return nullptr;
    auto* v = static_cast<Site*>(take(vertex_pool));
    *v = Site{};
    v->x = x;
    v->y = y;
    // The vertex joins the output when its circle event is handled, so a candidate whose event is
    // cancelled doesn't show up in vertices.
    v->number = -42;
    return v;
}

// ------------------------------------------------------------ priority queue

INT32 generator::pq_bucket(FLOAT64 y)
{
    // Spreads the y range of the sites over the buckets. Events above site_ymax share the last
    // one, where the sorted chain still keeps them in order. If the sites all have the same y, the
    // division gives infinity or no number, which bucket_of turns into a valid index.
    const INT32 b = bucket_of((y - site_ymin) * pq_hash_size / (site_ymax - site_ymin), pq_hash_size);
    // pq_min must not lie above the first filled bucket, because sweep searches upwards from it.
    if (b < pq_min)
        pq_min = b;
    return b;
}

void generator::pq_insert(HalfEdge* h, Site* p, FLOAT64 offset)
{
    h->vertex = p;
    p->ref_count++;
    // offset is the radius of the circle around p through its sites, so the event falls where the
    // sweep line leaves the circle: a centre at y = 1 with radius 5 gives 6.
    h->event_y = p->y + offset;
    HalfEdge** link = &pq_hash[pq_bucket(h->event_y)];
    // Keeps the chain sorted by event_y, then by x, so the head of the lowest filled bucket is the
    // next event.
    while (*link != nullptr &&
           (h->event_y > (*link)->event_y || (h->event_y == (*link)->event_y && p->x > (*link)->vertex->x)))
        link = &(*link)->pq_next;
    h->pq_next = *link;
    *link = h;
    pq_count++;
}

// Cancels the pending event of a half edge; one without a vertex has none queued. The bucket is
// found again from event_y, so event_y must not change while the half edge is queued.
void generator::pq_delete(HalfEdge* h)
{
    if (h->vertex == nullptr)
        return;
    HalfEdge** link = &pq_hash[pq_bucket(h->event_y)];
    while (*link != nullptr && *link != h)
        link = &(*link)->pq_next;
    if (*link == h) {
        *link = h->pq_next;
        pq_count--;
    }
    h->vertex->ref_count--;
    h->vertex = nullptr;
}

// ------------------------------------------------------------ beach line

HalfEdge* generator::el_get_hash(INT32 b)
{
    // An index outside the table counts as empty, which lets left_boundary probe past either end.
    if (b < 0 || b >= el_hash_size)
        return nullptr;
    HalfEdge* he = el_hash[b];
    if (he == nullptr || !he->deleted)
        return he;
    // The entry names a half edge that left the beach line.
    el_hash[b] = nullptr;
    // A half edge off the beach line can still be named by several buckets. Its node goes back to
    // the pool when the last of them is cleared, since an earlier reuse would leave the others
    // pointing at a different half edge.
    if (--he->hash_ref_count == 0) {
        *reinterpret_cast<void**>(he) = half_edge_pool.free;
        half_edge_pool.free = he;
    }
    return nullptr;
}

bool generator::is_right_of(HalfEdge* he, FLOAT64 px, FLOAT64 py)
{
    const Edge* e = he->edge;
    const Site* top = e->region[1];
    // The two halves of an edge part at the top site's x, so a point right of it is right of the
    // left half, and a point not right of it isn't right of the right half. The remaining cases
    // need the curve test below.
    const bool r = px > top->x;
    if (r && he->side == 0)
        return true;
    if (!r && he->side == 1)
        return false;
    bool above;
    if (e->a == 1.0) {
        const FLOAT64 dyp = py - top->y;
        const FLOAT64 dxp = px - top->x;
        bool fast = false;
        // Two cheap comparisons settle many points; the full quadratic test runs when fast stays
        // false.
        if (r == (e->b >= 0)) {
            above = dyp >= e->b * dxp;
            fast = above;
        } else {
            above = px + py * e->b > e->c;
            if (e->b < 0)
                above = !above;
            if (!above)
                fast = true;
        }
        if (!fast) {
            const FLOAT64 dxs = top->x - e->region[0]->x;
            above = e->b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0 + e->b * e->b + 2.0 * dxp / dxs);
            // The full test was multiplied through by a term whose sign follows b, so the result
            // flips for a negative b.
            if (e->b < 0)
                above = !above;
        }
    } else {
        // yl is the height of the bisector at px. The point counts as above when it is farther
        // from (px, yl) than the top site is. With sites (0, 0) and (0, 2), c = 1; the point (3,
        // 5) gives t1 = 4, t2 = 3, t3 = -1, and 16 > 10 holds, so it is not right of the side 1
        // half edge.
        const FLOAT64 yl = e->c - e->a * px;
        const FLOAT64 t1 = py - yl, t2 = px - top->x, t3 = yl - top->y;
        above = t1 * t1 > t2 * t2 + t3 * t3;
    }
    return he->side == 0 ? above : !above;
}

// Returns the half edge directly left of the point. The hash supplies a starting place near px,
// and the walk along the list corrects it.
HalfEdge* generator::left_boundary(FLOAT64 px, FLOAT64 py)
{
    const INT32 bucket = bucket_of((px - site_xmin) / (site_xmax - site_xmin) * el_hash_size, el_hash_size);
    HalfEdge* he = el_get_hash(bucket);
    // Probes outwards in turn: bucket - 1, bucket + 1, bucket - 2 and so on. It ends because the
    // first and last buckets hold the list ends, which don't get deleted.
    for (INT32 i = 1; he == nullptr; ++i) {
        if ((he = el_get_hash(bucket - i)) != nullptr)
            break;
        he = el_get_hash(bucket + i);
    }
    // The list ends have no edge, so they are compared by address before is_right_of may look at a
    // half edge. Moving right overshoots by one and steps back; moving left stops at the first
    // half edge the point is right of.
    if (he == el_left_end || (he != el_right_end && is_right_of(he, px, py))) {
        do
            he = he->right;
        while (he != el_right_end && is_right_of(he, px, py));
        he = he->left;
    } else {
        do
            he = he->left;
        while (he != el_left_end && !is_right_of(he, px, py));
    }
    // The outermost buckets keep the list ends, on which the probing loop depends. The others are
    // refreshed with the latest result, and the reference counts follow.
    if (bucket > 0 && bucket < el_hash_size - 1) {
        if (el_hash[bucket] != nullptr)
            el_hash[bucket]->hash_ref_count--;
        el_hash[bucket] = he;
        he->hash_ref_count++;
    }
    return he;
}

namespace {

void el_insert(HalfEdge* after, HalfEdge* h)
{
    h->left = after;
    h->right = after->right;
    after->right->left = h;
    after->right = h;
}

// h keeps its own links and its node, since hash buckets may still name it; the deleted flag tells
// el_get_hash to drop such entries.
void el_delete(HalfEdge* h)
{
    h->left->right = h->right;
    h->right->left = h->left;
    h->deleted = true;
}

}  // namespace

// ------------------------------------------------------------ edges and clipping

void generator::set_edge_end(Edge* e, INT32 side, Site* v)
{
    e->ends[side] = v;
    v->ref_count++;
    // With one end known the edge still grows. The second end completes it, so it is clipped and
    // its hold on the two sites is given up.
    if (e->ends[1 - side] == nullptr)
        return;
    output_edge(e);
    e->region[0]->ref_count--;
    e->region[1]->ref_count--;
}

Site* generator::new_border_vertex(FLOAT64 x, FLOAT64 y)
{
    auto* v = static_cast<Site*>(take(vertex_pool));
    *v = Site{};
    v->x = x;
    v->y = y;
    v->on_border = true;
    // The number matches the position in vertices, because both advance together here and in the
    // circle event.
    v->number = ++last_vertex_number;
    vertices.add(v);
    return v;
}

// Clips an edge to the box and records what remains. A missing end means the edge runs on without
// limit on that side, so it is cut at the box. An edge may be dropped without leaving any segment
// or link.
void generator::output_edge(Edge* e)
{
    const FLOAT64 ddx = e->region[1]->x - e->region[0]->x;
    const FLOAT64 ddy = e->region[1]->y - e->region[0]->y;
    // A skipped edge adds no link, so the vertices it joined can end up with two links, which
    // generate_final_vertex_link then draws together into one line.
    if (ddx * ddx + ddy * ddy < min_dist2)
        return;
    const FLOAT64 a = e->a, b = e->b, c = e->c;
    Site* s1;
    Site* s2;
    FLOAT64 x1, y1, x2, y2;
    bool cut1 = false, cut2 = false;
    if (a != 1.0) {
        // y = c - a x
        s1 = e->ends[0];
        s2 = e->ends[1];
        if (s1 && s1->x >= box_xmin && s1->x <= box_xmax) {
            x1 = s1->x;
        } else {
            // An end beyond the far side is moved there too. An edge wholly right of the box gets
            // x1 = x2 = box_xmax and is dropped by the equality test further down.
            x1 = (s1 && s1->x > box_xmax) ? box_xmax : box_xmin;
            cut1 = true;
        }
        // y is recomputed from the line. With a = 0, c = 1, a box of 0 .. 10 both ways and no
        // ends, the result is (0, 1) to (10, 1) with two cuts.
        y1 = c - a * x1;
        if (s2 && s2->x >= box_xmin && s2->x <= box_xmax) {
            x2 = s2->x;
        } else {
            x2 = (s2 && s2->x < box_xmin) ? box_xmin : box_xmax;
            cut2 = true;
        }
        y2 = c - a * x2;
        // When both ends lie past the same side nothing is left. This also protects the division:
        // with a = 0 the heights are equal, so the edge has been dropped before a is divided by.
        if (y1 > box_ymax) {
            if (y2 > box_ymax)
                return;
            y1 = box_ymax;
            x1 = (c - box_ymax) / a;
            cut1 = true;
        }
        if (y1 < box_ymin) {
            if (y2 < box_ymin)
                return;
            y1 = box_ymin;
            x1 = (c - box_ymin) / a;
            cut1 = true;
        }
        if (y2 > box_ymax) {
            y2 = box_ymax;
            x2 = (c - box_ymax) / a;
            cut2 = true;
        }
        if (y2 < box_ymin) {
            y2 = box_ymin;
            x2 = (c - box_ymin) / a;
            cut2 = true;
        }
    } else {
        // x = c - b y
        if (b >= 0) {
            // s1 has to be the end with the lower y, since a missing s1 is extended to box_ymin.
            // Which slot holds that end depends on the sign of b.
            s1 = e->ends[1];
            s2 = e->ends[0];
        } else {
            s1 = e->ends[0];
            s2 = e->ends[1];
        }
        if (s1 && s1->y >= box_ymin && s1->y <= box_ymax) {
            y1 = s1->y;
        } else {
            y1 = (s1 && s1->y > box_ymax) ? box_ymax : box_ymin;
            cut1 = true;
        }
        x1 = c - b * y1;
        if (s2 && s2->y >= box_ymin && s2->y <= box_ymax) {
            y2 = s2->y;
        } else {
            y2 = (s2 && s2->y < box_ymin) ? box_ymin : box_ymax;
            cut2 = true;
        }
        x2 = c - b * y2;
        // As above with the axes swapped: a vertical line has b = 0 and x1 = x2, so it is either
        // inside or dropped before the division by b.
        if (x1 > box_xmax) {
            if (x2 > box_xmax)
                return;
            x1 = box_xmax;
            y1 = (c - box_xmax) / b;
            cut1 = true;
        }
        if (x1 < box_xmin) {
            if (x2 < box_xmin)
                return;
            x1 = box_xmin;
            y1 = (c - box_xmin) / b;
            cut1 = true;
        }
        if (x2 > box_xmax) {
            x2 = box_xmax;
            y2 = (c - box_xmax) / b;
            cut2 = true;
        }
        if (x2 < box_xmin) {
            x2 = box_xmin;
            y2 = (c - box_xmin) / b;
            cut2 = true;
        }
    }
    // An edge lying along the border.
    if (x1 == x2 && (x2 == box_xmin || x2 == box_xmax))
        return;
    if (y1 == y2 && (y2 == box_ymin || y2 == box_ymax))
        return;
    // An uncut end reuses the vertex shared with the neighbouring edges, so their links meet in
    // one number. A cut end gets a border vertex of its own.
    Site* p = cut1 ? new_border_vertex(x1, y1) : s1;
    Site* q = cut2 ? new_border_vertex(x2, y2) : s2;
    record_segment(p, q, e);
}

// ------------------------------------------------------------ the sweep

bool generator::sweep(bool build_links)
{
    storage_refused = false;
    try {
        pq_count = 0;
        pq_min = 0;
        // 100 sites with factor 1 give 4 x 10 = 40 buckets here and 20 for the beach line hash.
        pq_hash_size = (INT32)((FLOAT32)(4 * sqrt_nb_sites) * pq_hash_factor);
        if (pq_hash_size < 1)
            pq_hash_size = 1;
        if (pq_hash_capacity < pq_hash_size) {
            auto* t = allowed() ? static_cast<HalfEdge**>(
                                      mem::realloc(pq_hash, sizeof(HalfEdge*) * (UINT64)pq_hash_size, "REALLOC"))
                                : nullptr;
            if (t == nullptr)
                throw sweep_abort{};
            pq_hash = t;
            pq_hash_capacity = pq_hash_size;
        }
        // The table is reused between runs and may still hold pointers into released blocks.
        for (INT32 i = 0; i < pq_hash_size; ++i)
            pq_hash[i] = nullptr;

        // The lowest site opens no edge. It stands for the region wherever a list end, which has
        // no edge, is asked for its site.
        first_site = next_site();

        half_edge_pool.free = nullptr;
        half_edge_pool.taken = 0;
        el_hash_size = (INT32)((FLOAT32)(2 * sqrt_nb_sites) * el_hash_factor);
        // At least two buckets, so that both list ends have an entry of their own.
        if (el_hash_size < 2)
            el_hash_size = 2;
        if (el_hash_capacity < el_hash_size) {
            auto* t = allowed() ? static_cast<HalfEdge**>(
                                      mem::realloc(el_hash, sizeof(HalfEdge*) * (UINT64)el_hash_size, "REALLOC"))
                                : nullptr;
            // storage_refused stays false here, which is how generate tells this case from a run
            // broken off midway.
            if (t == nullptr)
                return false;
            el_hash = t;
            el_hash_capacity = el_hash_size;
        }
        for (INT32 i = 0; i < el_hash_size; ++i)
            el_hash[i] = nullptr;
        el_left_end = he_create(nullptr, 0);
        el_right_end = he_create(nullptr, 0);
        el_left_end->left = nullptr;
        el_left_end->right = el_right_end;
        el_right_end->left = el_left_end;
        el_right_end->right = nullptr;
        el_hash[0] = el_left_end;
        el_hash[el_hash_size - 1] = el_right_end;

        Site* newsite = next_site();
        while (true) {
            FLOAT64 event_x = 0, event_y = 0;
            if (pq_count > 0) {
                // A positive pq_count means some bucket at or above pq_min is filled, so the
                // search ends.
                while (pq_hash[pq_min] == nullptr)
                    ++pq_min;
                event_x = pq_hash[pq_min]->vertex->x;
                event_y = pq_hash[pq_min]->event_y;
            }
            if (newsite != nullptr && (pq_count == 0 || newsite->y < event_y ||
                                       (newsite->y == event_y && newsite->x < event_x))) {
                // Site event.
                HalfEdge* lb = left_boundary(newsite->x, newsite->y);
                HalfEdge* rb = lb->right;
                // The site whose region the new one falls into: the region right of lb.
                Site* bot = lb->edge == nullptr ? first_site
                                                : (lb->side == 0 ? lb->edge->region[1] : lb->edge->region[0]);
                Edge* e = make_bisector(bot, newsite);
                // One edge enters the beach line as two half edges, giving the order lb, h1, h2,
                // rb. They grow apart in opposite directions.
                HalfEdge* h1 = he_create(e, 0);
                el_insert(lb, h1);
                if (Site* p = intersect_half_edges(lb, h1)) {
                    // A half edge holds a single event, so the old one must leave the queue before
                    // the new vertex overwrites it.
                    pq_delete(lb);
                    pq_insert(lb, p, distance(p, newsite));
                }
                HalfEdge* h2 = he_create(e, 1);
                el_insert(h1, h2);
                if (Site* p = intersect_half_edges(h2, rb))
                    pq_insert(h2, p, distance(p, newsite));
                newsite = next_site();
            } else if (pq_count > 0) {
                // Circle event.
                HalfEdge* lb = pq_hash[pq_min];
                // Taken off by hand instead of through pq_delete, which would clear lb->vertex
                // while it is still needed as the new vertex.
                pq_hash[pq_min] = lb->pq_next;
                pq_count--;
                HalfEdge* llb = lb->left;
                HalfEdge* rb = lb->right;
                HalfEdge* rrb = rb->right;
                Site* bot = lb->edge == nullptr ? first_site
                                                : (lb->side == 0 ? lb->edge->region[0] : lb->edge->region[1]);
                Site* top = rb->edge == nullptr ? first_site
                                                : (rb->side == 0 ? rb->edge->region[1] : rb->edge->region[0]);
                Site* v = lb->vertex;
                v->number = ++last_vertex_number;
                vertices.add(v);
                set_edge_end(lb->edge, lb->side, v);
                set_edge_end(rb->edge, rb->side, v);
                el_delete(lb);
                // rb leaves the beach line, so a meeting predicted with its right neighbour can no
                // longer happen.
                pq_delete(rb);
                el_delete(rb);
                INT32 side = 0;
                // Keeps the lower site as region[0]. After a swap the half edge that goes on
                // growing is the right one, hence side 1.
                if (bot->y > top->y) {
                    Site* t = bot;
                    bot = top;
                    top = t;
                    side = 1;
                }
                Edge* e = make_bisector(bot, top);
                HalfEdge* h = he_create(e, side);
                el_insert(llb, h);
                // The new edge starts at v, so v fills the end opposite to the growing side.
                set_edge_end(e, 1 - side, v);
                // Gives up the reference pq_insert took for the queue; the edge ends hold their
                // own.
                v->ref_count--;
                if (Site* p = intersect_half_edges(llb, h)) {
                    pq_delete(llb);
                    pq_insert(llb, p, distance(p, bot));
                }
                if (Site* p = intersect_half_edges(h, rrb))
                    pq_insert(h, p, distance(p, bot));
            } else {
                break;
            }
            // With escape set, a limit above 0 stops the sweep early. The edges found so far are
            // still written out below.
            if (escape && ((escape_nb_half_edge > 0 && half_edge_pool.taken >= escape_nb_half_edge) ||
                           (escape_nb_edge > 0 && edge_pool.taken >= escape_nb_edge) ||
                           (escape_nb_site > 0 && vertex_pool.taken >= escape_nb_site)))
                break;
        }

        // Half edges still on the beach line belong to edges with an end not yet known;
        // output_edge extends those to the box.
        for (HalfEdge* h = el_left_end->right; h != nullptr && h != el_right_end; h = h->right)
            if (h->edge)
                output_edge(h->edge);
    } catch (const sweep_abort&) {
        storage_refused = true;
        return false;
    } catch (const std::bad_alloc&) {
        storage_refused = true;
        return false;
    }
    // Waits until the last edge is out, because the link table is complete just then.
    if (build_links) {
        build_node_points();
        generate_final_vertex_link();
    }
    return true;
}

}  // namespace voronoi
