#pragma once
// voronoi::generator: the Voronoi diagram of points in the plane, clipped to
// a rectangle, by Fortune's sweep: the vertices (cut points on the border
// included), the clipped segments, the bisector (Delaunay) edges, each
// site's cell corners, a vertex adjacency table and a simplified graph of
// final links. One owner (the Voronoi module) uses it on its thread; the
// pools of a run stay valid until the next generate.
#include <vector>

#include "base/types.h"

namespace voronoi {

struct Site;

// A corner of a site's cell: the vertex and the angle key
// atan2f(site.x - vertex.x, site.y - vertex.y).
struct cell_corner {
    Site* vertex;
    FLOAT32 angle;
};

// A growable array of cell corners (memory layer; storage kept when emptied).
struct corner_list {
    cell_corner* data = nullptr;
    INT32 count = 0;
    INT32 capacity = 0;
    // False when it can't grow (the corner is then not added).
    bool add(Site* vertex, FLOAT32 angle);
    void release();
};

// An input site or a vertex.
struct Site {
    FLOAT64 x, y, z;      // z: the input's third value for a site, 0 for a vertex
    bool on_border;       // site: its cell reaches the border; vertex: made by cutting an edge
    INT32 ref_count;      // references from edges and half edges
    INT32 number;         // site or vertex number; -42 for an intersection not yet a vertex
    corner_list cell;     // sites only: the cell's corners (empty for vertices)
    // Written by the owner after each run: visibility, centre and colour of
    // the cell's polygon.
    bool visible;
    FLOAT32 barycenter[3];
    FLOAT32 color[4];
};

// A bisector line a x + b y = c (a = 1 or b = 1) between two sites.
struct Edge {
    FLOAT64 a, b, c;
    Site* region[2];  // [0] bottom site, [1] top site
    Site* ends[2];    // end vertices, null until known
    FLOAT64 d;
    UINT32 number;
};

// One side of an edge on the beach line.
struct HalfEdge {
    HalfEdge* left;
    HalfEdge* right;
    Edge* edge;           // null for the two list ends
    bool deleted;         // left the beach line
    Site* vertex;         // circle-event point, or null
    HalfEdge* pq_next;    // next in its priority-queue bucket
    INT32 side;           // 0 left, 1 right
    FLOAT64 event_y;
    INT32 hash_ref_count; // references from the edge-list hash
};

struct st_segment_voronoi {
    Site* p1;
    Site* p2;
};

// Neighbour vertex numbers (-1 empty) and the count of filled slots.
struct vertex_link {
    INT32 slot[3];
    INT32 count;
};

// A vertex position, up to three neighbour positions (slots 1 .. 3) and the
// count of filled neighbour slots.
struct final_link {
    FLOAT64 pos[4][2];
    INT32 count;
};

// compare for the C library sort: by y, then by x (a NaN difference orders
// before).
int compare_sites(const void* a, const void* b);

}  // namespace voronoi

// A reusable list: `size` slots ever filled (storage kept), `count` in use,
// `cursor` the read position (-1 before the first).
template <class T>
class c_struct_server {
public:
    std::vector<T> items;
    INT32 size = 0;
    INT32 count = 0;
    INT32 cursor = -1;

    void add(const T& item)
    {
        const INT32 index = count++;
        if (index >= size) {
            items.push_back(item);
            size = index + 1;
        } else {
            items[(size_t)index] = item;
        }
    }
    void reset()
    {
        count = 0;
        cursor = -1;
    }
    // The next item, false at the end (the cursor then stays on the last).
    bool next(T* out)
    {
        ++cursor;
        if (cursor >= count) {
            cursor = count - 1;
            return false;
        }
        *out = items[(size_t)cursor];
        return true;
    }
    T& at(INT32 i) { return items[(size_t)i]; }
    void release()
    {
        items.clear();
        items.shrink_to_fit();
        size = count = 0;
        cursor = -1;
    }
};

namespace voronoi {

class generator {
public:
    generator();
    ~generator();
    generator(const generator&) = delete;
    generator& operator=(const generator&) = delete;

    // The diagram of n points (x, y, z floats each) clipped to
    // [min(x0, x1), max(x0, x1)] x [min(y0, y1), max(y0, y1)]; edges of sites
    // closer than min_dist are left out; build_links asks for the node points
    // and the final links. False with nb_sites 0 for n < 1, false when the
    // sites or the sweep's storage can't be had (the outputs are then empty).
    bool generate(const FLOAT32* points, INT32 n, FLOAT64 x0, FLOAT64 x1, FLOAT64 y0, FLOAT64 y1,
                  FLOAT32 min_dist, bool build_links);
    // The next final link: (x1, y1) a neighbour, (x2, y2) the vertex; each
    // record gives its neighbours last slot first and is used up. Set
    // final_links_cursor to 0 before a pass. False at the end.
    bool get_next_link(FLOAT32* x1, FLOAT32* y1, FLOAT32* x2, FLOAT32* y2);
    void set_keep_edges(bool flag) { keep_edges = flag; }
    void set_keep_cells(bool flag) { keep_cells = flag; }
    static void copy_site(Site* destination, Site* source, INT32 number);
    // Links vertex numbers a and b both ways (a full entry stays as it is);
    // the table grows in blocks of 4096 and is left empty when it can't.
    void add_link(INT32 a, INT32 b);
    // The vertices with 1 or 3 links, then the final links from the link
    // table (which the walks use up); both left empty when they can't grow.
    void build_node_points();
    void generate_final_vertex_link();
    // Releases every pool block of the last run.
    void cleanup();
    // cleanup, then every array and list.
    void dealloc();

    // --- settings (the owner binds or copies them)
    INT32 site_index_begin = 0;
    INT32 site_index_end = 1048576;
    INT32 escape_nb_site = 0;
    INT32 escape_nb_edge = 0;
    INT32 escape_nb_half_edge = 0;
    bool keep_edges = false;
    bool keep_cells = false;
    bool verbose = false;
    bool escape = false;
    FLOAT32 pq_hash_factor = 1.0f;
    FLOAT32 el_hash_factor = 1.0f;
    FLOAT64 precision = 1.52587890625e-05;  // kept for the owner's table; not read

    // --- outputs
    INT32 nb_sites = 0;
    Site* sites = nullptr;
    INT32 site_capacity = 0;
    c_struct_server<Edge*> edges;
    c_struct_server<Site*> vertices;
    c_struct_server<st_segment_voronoi> segments;
    FLOAT64* node_points = nullptr;  // (x, y) pairs
    INT32 nb_node_points = 0;
    INT32 node_points_capacity = 0;
    INT32 node_points_cursor = -1;
    vertex_link* links = nullptr;
    INT32 nb_links = 0;
    INT32 links_capacity = 0;
    final_link* final_links = nullptr;
    INT32 nb_final_links = 0;
    INT32 final_links_capacity = 0;
    INT32 final_links_cursor = 0;
    // The beach line left by the last sweep.
    HalfEdge* el_left_end = nullptr;
    HalfEdge* el_right_end = nullptr;

    // --- working state
    INT32 site_cursor = 0;
    INT32 sqrt_nb_sites = 0;
    INT32 last_vertex_number = -1;
    INT32 last_edge_number = -1;
    struct pool {
        void* free = nullptr;
        INT32 node_size = 0;
        INT32 taken = 0;
    };
    pool vertex_pool, edge_pool, half_edge_pool;
    std::vector<void*> blocks;  // every pool block of this run
    HalfEdge** el_hash = nullptr;
    INT32 el_hash_capacity = 0;
    INT32 el_hash_size = 0;
    FLOAT64 site_xmin = 0, site_xmax = 0, site_ymin = 0, site_ymax = 0;
    Site* first_site = nullptr;
    HalfEdge** pq_hash = nullptr;
    INT32 pq_hash_size = 0;
    INT32 pq_hash_capacity = 0;
    INT32 pq_count = 0;
    INT32 pq_min = 0;
    FLOAT64 box_xmin = 0, box_xmax = 0, box_ymin = 0, box_ymax = 0;
    INT32* list1 = nullptr;
    INT32* list3 = nullptr;
    FLOAT64 min_dist = 0, min_dist2 = 0;

    // Hook for tests: when set, a pool block or table allocation asks it
    // first and fails when it answers false.
    static bool (*allocation_allowed)();

    // Whether the point (px, py) lies right of the half edge's bisector:
    // the beach-line side test of the sweep. Pure: it reads the half edge,
    // its edge and the edge's two sites.
    static bool is_right_of(HalfEdge* he, FLOAT64 px, FLOAT64 py);

private:
    // Set by the sweep when a pool block, the queue table or the C++
    // allocator refused storage midway.
    bool storage_refused = false;
    bool sweep(bool build_links);
    void* take(pool& p);
    void record_segment(Site* p, Site* q, Edge* e);
    void empty_outputs();

    // steps of the sweep (voronoi_sweep.cpp)
    Site* next_site();
    HalfEdge* he_create(Edge* e, INT32 side);
    Edge* make_bisector(Site* s1, Site* s2);
    Site* intersect_half_edges(HalfEdge* h1, HalfEdge* h2);
    INT32 pq_bucket(FLOAT64 y);
    void pq_insert(HalfEdge* h, Site* p, FLOAT64 offset);
    void pq_delete(HalfEdge* h);
    HalfEdge* el_get_hash(INT32 b);
    HalfEdge* left_boundary(FLOAT64 px, FLOAT64 py);
    void set_edge_end(Edge* e, INT32 side, Site* v);
    void output_edge(Edge* e);
    Site* new_border_vertex(FLOAT64 x, FLOAT64 y);
};

}  // namespace voronoi
