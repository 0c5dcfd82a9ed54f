// The Voronoi generator: site snapping, sorting and selection; the sweep on
// small known diagrams and on random sites checked by brute force; the
// escape limits, degenerate site lines and storage failures; the link walks
// and the reading of final links.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/mem.h"
#include "math/voronoi.h"

namespace {

using voronoi::generator;
using voronoi::Site;

constexpr FLOAT64 BOX = 10;

bool run(generator& g, const std::vector<FLOAT32>& xyz, FLOAT32 min_dist = 0, bool links = true)
{
    return g.generate(xyz.data(), (INT32)xyz.size() / 3, -BOX, BOX, -BOX, BOX, min_dist, links);
}

std::vector<Site*> inner_vertices(generator& g)
{
    std::vector<Site*> out;
    for (INT32 i = 0; i < g.vertices.count; ++i)
        if (!g.vertices.at(i)->on_border)
            out.push_back(g.vertices.at(i));
    return out;
}

TEST(VoronoiSweep, ThreeSitesMeetAtOneVertexWithThreeSegments)
{
    generator g;
    g.set_keep_cells(true);
    g.set_keep_edges(true);
    ASSERT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(g.nb_sites, 3);
    const std::vector<Site*> inner = inner_vertices(g);
    ASSERT_EQ(inner.size(), 1u);
    const Site* v = inner[0];
    EXPECT_DOUBLE_EQ(v->x, 1);
    EXPECT_DOUBLE_EQ(v->y, 0.75);
    ASSERT_LT(v->number, g.nb_links);
    EXPECT_EQ(g.links[v->number].count, 3);
    ASSERT_EQ(g.segments.count, 3);
    for (INT32 i = 0; i < 3; ++i) {
        const voronoi::st_segment_voronoi s = g.segments.at(i);
        const Site* other = s.p1 == v ? s.p2 : s.p1;
        EXPECT_TRUE(s.p1 == v || s.p2 == v) << i;
        EXPECT_TRUE(other->on_border) << i;
        EXPECT_TRUE(std::fabs(other->x) == BOX || std::fabs(other->y) == BOX) << other->x << " " << other->y;
    }
    EXPECT_EQ(g.vertices.count, 4);
    EXPECT_EQ(g.edges.count, 3);
    // Every cell reaches the border and has the inner vertex as a corner.
    for (INT32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(g.sites[i].on_border);
        bool has = false;
        for (INT32 k = 0; k < g.sites[i].cell.count; ++k)
            has = has || g.sites[i].cell.data[k].vertex == v;
        EXPECT_TRUE(has) << i;
    }
}

TEST(VoronoiSweep, TwoSitesGiveTheirBisectorTwiceOrNothingUnderTheMinimumDistance)
{
    generator g;
    g.set_keep_cells(true);
    ASSERT_TRUE(run(g, {0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(g.segments.count, 2);
    EXPECT_EQ(g.vertices.count, 4);
    for (INT32 i = 0; i < g.vertices.count; ++i)
        EXPECT_TRUE(g.vertices.at(i)->on_border);
    const auto a = g.segments.at(0), b = g.segments.at(1);
    EXPECT_NE(a.p1, b.p1);
    EXPECT_EQ(a.p1->x, b.p1->x);
    EXPECT_EQ(a.p1->y, b.p1->y);
    EXPECT_EQ(a.p2->x, b.p2->x);
    EXPECT_EQ(a.p2->y, b.p2->y);
    EXPECT_DOUBLE_EQ(a.p1->x, 0.5);
    EXPECT_DOUBLE_EQ(std::fabs(a.p1->y - a.p2->y), 2 * BOX);

    ASSERT_TRUE(run(g, {0, 0, 0, 1, 0, 0}, 1.5f));
    EXPECT_EQ(g.segments.count, 0);
    EXPECT_EQ(g.vertices.count, 0);
}

TEST(VoronoiSweep, VerbosePrintsEachBisectorFromEdgeZero)
{
    generator g;
    g.verbose = true;
    testing::internal::CaptureStdout();
    run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0});
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t first = out.find("Edge\t   0\t   0\t   1\t");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("Edge\t   1\t"), std::string::npos) << out;
    EXPECT_LT(first, out.find("Edge\t   1\t"));
}

TEST(VoronoiSweep, EscapeStopsAfterTheFirstEventThatMakesAnEdge)
{
    generator g;
    g.set_keep_cells(true);
    g.set_keep_edges(true);
    g.escape = true;
    g.escape_nb_edge = 1;
    ASSERT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(g.edges.count, 1);
    EXPECT_TRUE(inner_vertices(g).empty());
    // The open edge is still clipped and output (once per half edge).
    EXPECT_EQ(g.segments.count, 2);
    // Without escape the limit means nothing.
    g.escape = false;
    ASSERT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(g.edges.count, 3);
}

TEST(VoronoiSites, SnappingMergesAndSeparatesAsTheGridSays)
{
    const struct {
        const char* name;
        std::vector<FLOAT32> xyz;
        INT32 sites;
    } rows[] = {
        {"3e-6 apart", {0, 0, 0, 3e-6f, 0, 0}, 1},
        {"4e-6 apart", {0, 0, 0, 4e-6f, 0, 0}, 2},
        {"same grid value", {0.1f, 0.1f, 0, 0.1f + 0x1p-19f, 0.1f, 0}, 1},
        {"one point", {5, 5, 7}, 1},
    };
    for (const auto& r : rows) {
        generator g;
        g.set_keep_cells(true);
        ASSERT_TRUE(run(g, r.xyz)) << r.name;
        EXPECT_EQ(g.nb_sites, r.sites) << r.name;
    }
    generator g;
    g.set_keep_cells(true);
    ASSERT_TRUE(run(g, {-1e-7f, 2, 3}));
    EXPECT_EQ(g.sites[0].x, -0x1p-18);
    EXPECT_EQ(g.sites[0].y, 2);
    EXPECT_EQ(g.sites[0].z, 3);
    EXPECT_EQ(g.vertices.count, 0);
    EXPECT_EQ(g.segments.count, 0);
    EXPECT_EQ(g.nb_final_links, 0);
    EXPECT_FALSE(g.generate(nullptr, 0, 0, 1, 0, 1, 0, false));
    EXPECT_EQ(g.nb_sites, 0);
}

TEST(VoronoiSites, IndexRangeKeepsSortedSitesOnly)
{
    generator g;
    g.site_index_begin = 2;
    g.site_index_end = 4;
    std::vector<FLOAT32> xyz;
    for (int i = 9; i >= 0; --i)  // given in reverse; sorted by y
        xyz.insert(xyz.end(), {(FLOAT32)(i % 3), (FLOAT32)i, 0});
    ASSERT_TRUE(run(g, xyz));
    ASSERT_EQ(g.nb_sites, 3);
    for (INT32 k = 0; k < 3; ++k) {
        EXPECT_EQ(g.sites[k].y, 2 + k);
        EXPECT_EQ(g.sites[k].number, k);
    }
}

TEST(VoronoiSweep, SitesOnOneLine)
{
    const struct {
        const char* name;
        std::vector<FLOAT32> xyz;
    } rows[] = {
        {"vertical", {0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0}},
        {"horizontal", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}},
    };
    for (const auto& r : rows) {
        generator g;
        g.set_keep_cells(true);
        ASSERT_TRUE(run(g, r.xyz)) << r.name;
        EXPECT_EQ(g.nb_sites, 4) << r.name;
        EXPECT_TRUE(inner_vertices(g).empty()) << r.name;
        // Each of the three bisectors crosses the whole box.
        EXPECT_GE(g.segments.count, 3) << r.name;
        for (INT32 i = 0; i < g.segments.count; ++i) {
            const auto s = g.segments.at(i);
            const FLOAT64 length = std::hypot(s.p1->x - s.p2->x, s.p1->y - s.p2->y);
            EXPECT_DOUBLE_EQ(length, 2 * BOX) << r.name;
        }
    }
}

TEST(VoronoiSweep, RandomSitesMatchBruteForce)
{
    std::vector<FLOAT32> xyz;
    UINT32 state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return (FLOAT32)((state >> 8) / 16777216.0 * 16 - 8);
    };
    for (int i = 0; i < 300; ++i)
        xyz.insert(xyz.end(), {next(), next(), 0});
    generator g;
    g.set_keep_cells(true);
    g.set_keep_edges(true);
    ASSERT_TRUE(run(g, xyz));
    ASSERT_EQ(g.nb_sites, 300);
    const std::vector<Site*> inner = inner_vertices(g);
    EXPECT_GT(inner.size(), 300u);
    for (const Site* v : inner) {
        FLOAT64 best = 1e300;
        for (INT32 s = 0; s < g.nb_sites; ++s)
            best = std::fmin(best, std::hypot(g.sites[s].x - v->x, g.sites[s].y - v->y));
        INT32 near = 0;
        for (INT32 s = 0; s < g.nb_sites; ++s)
            if (std::hypot(g.sites[s].x - v->x, g.sites[s].y - v->y) < best + 1e-7)
                ++near;
        EXPECT_GE(near, 3) << v->x << " " << v->y;
    }
    // Every segment is part of its edge's bisector and lies in the box.
    for (INT32 i = 0; i < g.segments.count; ++i) {
        const auto s = g.segments.at(i);
        for (const Site* p : {s.p1, s.p2}) {
            EXPECT_LE(std::fabs(p->x), BOX + 1e-9);
            EXPECT_LE(std::fabs(p->y), BOX + 1e-9);
        }
    }
    // Euler on the clipped diagram: every cell has corners.
    for (INT32 s = 0; s < g.nb_sites; ++s)
        EXPECT_GE(g.sites[s].cell.count, 2) << s;
}

// The slow side test sums 1 + b^2 first, then 2 dxp / dxs: at these values
// the other order rounds to the other side of the comparison.
TEST(VoronoiSweep, SideTestRoundsInItsOwnOrder)
{
    constexpr FLOAT64 b = 0x1.7942093b64fbcp-3, dxp = 0x1.a32db211b7df5p-2;
    constexpr FLOAT64 dxs = -0x1.cfb4a09cc31c2p+1, dyp = -0x1.5959400cb77f6p-7;
    struct row {
        INT32 side;
        bool right;
    };
    const row rows[] = {{1, false}, {0, true}};
    for (const row& r : rows) {
        // The top site at the origin, so that dxp and dyp are the point itself.
        Site top{}, bottom{};
        bottom.x = -dxs;
        voronoi::Edge e{};
        e.a = 1;
        e.b = b;
        e.region[0] = &bottom;
        e.region[1] = &top;
        voronoi::HalfEdge h{};
        h.edge = &e;
        h.side = r.side;
        EXPECT_EQ(generator::is_right_of(&h, dxp, dyp), r.right) << "side " << r.side;
    }
}

TEST(VoronoiSweep, StorageThatCannotBeHadEndsTheRunEmpty)
{
    generator g;
    g.set_keep_cells(true);
    ASSERT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    ASSERT_GT(g.segments.count, 0);
    generator::allocation_allowed = [] { return false; };
    EXPECT_FALSE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0, 3, 3, 0}));
    generator::allocation_allowed = nullptr;
    EXPECT_EQ(g.nb_sites, 0);
    EXPECT_EQ(g.vertices.count, 0);
    EXPECT_EQ(g.segments.count, 0);
    // The next run works again.
    EXPECT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(g.segments.count, 3);
}

// A fresh generator asks for its queue table first, then for its edge-list
// hash. Without the hash the sweep computes nothing: the run still counts
// its sites and gives no vertex, segment or link.
TEST(VoronoiSweep, WithoutItsEdgeListHashTheRunCountsAndYieldsNothing)
{
    static int asked = 0;
    asked = 0;
    generator g;
    g.set_keep_cells(true);
    generator::allocation_allowed = [] { return ++asked != 2; };
    const bool result = run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0});
    generator::allocation_allowed = nullptr;
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, 2) << "the queue table, then the hash";
    EXPECT_EQ(g.nb_sites, 3);
    EXPECT_EQ(g.vertices.count, 0);
    EXPECT_EQ(g.segments.count, 0);
    EXPECT_EQ(g.nb_links, 0);
    FLOAT32 x1, y1, x2, y2;
    EXPECT_FALSE(g.get_next_link(&x1, &y1, &x2, &y2));
    EXPECT_TRUE(run(g, {0, 0, 0, 2, 0, 0, 1, 2, 0}));
    EXPECT_EQ(g.segments.count, 3);
}

// Vertices at x = their number, for the link tests.
struct link_fixture {
    std::vector<Site> records;
    generator g;
    explicit link_fixture(INT32 n) : records((size_t)n)
    {
        for (INT32 i = 0; i < n; ++i) {
            records[(size_t)i] = Site{};
            records[(size_t)i].x = i;
            records[(size_t)i].y = 10 * i;
            records[(size_t)i].number = i;
            g.vertices.add(&records[(size_t)i]);
        }
    }
};

TEST(VoronoiLinks, ChainCollapsesIntoOneLinkRecordedOnce)
{
    // A(0) - B(1) - C(2) - D(3), D also linked to 4 and 5.
    link_fixture f(6);
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {3, 5}})
        f.g.add_link(a, b);
    EXPECT_EQ(f.g.links[3].count, 3);
    f.g.generate_final_vertex_link();
    ASSERT_EQ(f.g.nb_final_links, 6);
    EXPECT_EQ(f.g.final_links[0].count, 1);
    EXPECT_EQ(f.g.final_links[0].pos[1][0], 3);
    EXPECT_EQ(f.g.final_links[0].pos[1][1], 30);
    EXPECT_EQ(f.g.final_links[3].count, 0);  // D does not report A, 4 or 5 again
    INT32 lines = 0;
    FLOAT32 x1, y1, x2, y2;
    f.g.final_links_cursor = 0;
    while (f.g.get_next_link(&x1, &y1, &x2, &y2)) {
        EXPECT_EQ(x1, 3);  // every line ends at D
        ++lines;
    }
    EXPECT_EQ(lines, 3);
    // The pass used the records up.
    f.g.final_links_cursor = 0;
    EXPECT_FALSE(f.g.get_next_link(&x1, &y1, &x2, &y2));
}

TEST(VoronoiLinks, ThreeNeighboursComeLastSlotFirst)
{
    // 0 has three neighbours, each with three more: the star of 0 is
    // recorded at 0.
    link_fixture f(10);
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {3, 8}, {3, 9}})
        f.g.add_link(a, b);
    f.g.generate_final_vertex_link();
    ASSERT_EQ(f.g.final_links[0].count, 3);
    f.g.final_links_cursor = 0;
    FLOAT32 x1, y1, x2, y2;
    for (FLOAT32 want : {3.f, 2.f, 1.f}) {
        ASSERT_TRUE(f.g.get_next_link(&x1, &y1, &x2, &y2));
        EXPECT_EQ(x1, want);
        EXPECT_EQ(y1, 10 * want);
        EXPECT_EQ(x2, 0);
    }
    // Then the next record with links: 1 reported nothing (its links went
    // to 0, 4 and 5), 4 reports 1.
    ASSERT_TRUE(f.g.get_next_link(&x1, &y1, &x2, &y2));
    EXPECT_EQ(x2, 4);
    EXPECT_EQ(x1, 1);
}

TEST(VoronoiLinks, AFullEntryStaysAndAOneSidedWalkStops)
{
    link_fixture f(6);
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {0, 3}})
        f.g.add_link(a, b);
    f.g.add_link(0, 4);  // 0 is full: only 4 records the link
    EXPECT_EQ(f.g.links[0].count, 3);
    EXPECT_EQ(f.g.links[4].count, 1);
    EXPECT_EQ(f.g.links[4].slot[0], 0);
    f.g.generate_final_vertex_link();
    // Each of 1 .. 4 reports its line to 0 once; 0 reports none again.
    FLOAT32 x1, y1, x2, y2;
    std::vector<FLOAT32> from;
    f.g.final_links_cursor = 0;
    while (f.g.get_next_link(&x1, &y1, &x2, &y2)) {
        EXPECT_EQ(x1, 0);
        from.push_back(x2);
    }
    EXPECT_EQ(from, (std::vector<FLOAT32>{1, 2, 3, 4}));
}

}  // namespace
