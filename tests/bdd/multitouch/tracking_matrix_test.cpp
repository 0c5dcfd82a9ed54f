// The matching search: the cheapest assignment, the limits of offers and
// steps, the stop on a perfect match, subsets and rows without entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/multitouch/tracking_matrix.h"

namespace {

struct entry {
    INT32 row, column;
    FLOAT32 cost;
};

struct matrix_case {
    C_PCHAR what;
    INT32 rows, columns;
    std::vector<entry> entries;
    bool by_subset;
    // Limits how many candidate columns a row is offered. With 1, both rows of the crossing case
    // are offered only column 0, so one must be rejected.
    INT32 branch_try_max;
    // One element per row: the index of the assigned column, or -1 when the row is rejected or has
    // no entries.
    std::vector<INT32> want;
};

c_tracking_matrix solved(const matrix_case& c)
{
    c_tracking_matrix m;
    // Leaving a row unmatched costs 1, so the expected results weigh entry costs against this
    // value.
    m.reject_cost = 1;
    m.by_subset = c.by_subset;
    m.branch_try_max = c.branch_try_max;
    m.iteration_max = 50000;
    // The size is set before entries are added, and solve() runs once they are all in.
    m.init(c.rows, c.columns);
    for (const entry& e : c.entries)
        m.add_entry(e.row, e.column, e.cost);
    m.solve();
    return m;
}

}  // namespace

TEST(TrackingMatrix, Assignments)
{
    const std::vector<entry> crossing = {{0, 0, 0.1f}, {0, 1, 0.5f}, {1, 0, 0.2f}, {1, 1, 0.9f}};
    // Totals behind the less obvious cases: with one candidate each, 0.1 + 1 beats 1 + 0.2, so row
    // 0 keeps column 0. For the shared column, 0.1 + 1 = 1.1 beats 1 + 0.95. In the second subset,
    // rows 2 and 3 take columns 3 and 2 for 0.4 + 0.5 = 0.9; giving row 3 its cheapest column 3
    // would reject row 2 and cost 1.05.
    const matrix_case cases[] = {
        {"crossing, whole", 2, 2, crossing, false, 4, {1, 0}},
        {"crossing, subsets", 2, 2, crossing, true, 4, {1, 0}},
        {"one candidate each", 2, 2, crossing, false, 1, {0, -1}},
        {"no entries", 3, 2, {}, true, 4, {-1, -1, -1}},
        {"one row takes its cheapest", 2, 3, {{1, 2, 0.3f}, {1, 0, 0.1f}}, false, 4, {-1, 0}},
        {"one-row subset", 2, 3, {{1, 2, 0.3f}, {1, 0, 0.1f}}, true, 4, {-1, 0}},
        {"rejection cheaper than a shared column", 2, 1, {{0, 0, 0.1f}, {1, 0, 0.95f}}, true, 4, {0, -1}},
        {"two subsets", 4, 4, {{0, 0, 0.1f}, {1, 0, 0.2f}, {1, 1, 0.3f}, {2, 3, 0.4f}, {3, 3, 0.05f}, {3, 2, 0.5f}},
         true, 4, {0, 1, 3, 2}},
    };
    for (const matrix_case& c : cases) {
        c_tracking_matrix m = solved(c);
        EXPECT_EQ(m.result, c.want) << c.what;
    }
}

TEST(TrackingMatrix, CrossingTotal)
{
    c_tracking_matrix m;
    m.reject_cost = 1;
    m.init(2, 2);
    m.add_entry(0, 0, 0.1f);
    m.add_entry(0, 1, 0.5f);
    m.add_entry(1, 0, 0.2f);
    m.add_entry(1, 1, 0.9f);
    m.by_subset = false;
    m.verbose = true;
    // The probe must exist before solve() to catch the verbose lines.
    print_probe probe;
    m.solve();
    ASSERT_EQ(m.result, (std::vector<INT32>{1, 0}));
    // Improving solutions: 1.0 first, then 0.7.
    EXPECT_EQ(m.solution_nb, 2);
    EXPECT_TRUE(probe.has("err     0.70 |   1   0 "));
}

TEST(TrackingMatrix, StepCapGivesNoSolution)
{
    c_tracking_matrix m;
    m.reject_cost = 1;
    m.iteration_max = 1;
    m.by_subset = false;
    m.init(2, 2);
    m.add_entry(0, 0, 0.1f);
    m.add_entry(1, 1, 0.2f);
    // The repeat state is static, shared by all matrices; left over from an earlier capped search,
    // it could turn the expected line into a mere count.
    c_tracking_matrix::cap_repeat_reset();
    print_probe probe;
    m.solve();
    EXPECT_EQ(m.result, (std::vector<INT32>{-1, -1}));
    EXPECT_TRUE(probe.has("c_tracking_matrix::tree_explore() tree too complex at 0 solution 1 iterations skipping the rest"));
    EXPECT_TRUE(probe.has("c_tracking_matrix::tree_explore() didn't found any solution"));
}

// Every capped search says so: frame after frame the line is said once
// and the others are counted ("(repeated N times)"), a search not capped
// between them changes nothing.
TEST(TrackingMatrix, StepCapOfEveryCappedSearchIsSaidOrCounted)
{
    c_tracking_matrix::cap_repeat_reset();
    c_tracking_matrix m;
    m.reject_cost = 1;
    m.by_subset = false;
    const std::string line = "tree too complex at ";
    auto frame = [&](INT32 iteration_max) {
        m.iteration_max = iteration_max;
        // Each frame starts a new problem on the same matrix.
        m.init(2, 2);
        m.add_entry(0, 0, 0.1f);
        m.add_entry(1, 1, 0.2f);
        m.solve();
    };
    print_probe probe;
    for (int i = 0; i < 5; i++)
        frame(1);
    EXPECT_EQ(probe.count(line), 1);
    frame(50000);
    EXPECT_EQ(m.result, (std::vector<INT32>{0, 1}));
    EXPECT_EQ(probe.count(line), 1);
    frame(1);
    EXPECT_EQ(probe.count(line), 1);
    // The flush prints the pending count: four repeats from the loop plus the capped frame after
    // the uncapped one make 5.
    c_tracking_matrix::cap_repeat_flush();
    EXPECT_EQ(probe.count(line), 2);
    EXPECT_TRUE(probe.has("tree too complex at 0 solution 1 iterations skipping the rest  (repeated 5 times)"))
        << "the five searches after the first";
    c_tracking_matrix::cap_repeat_reset();
}

TEST(TrackingMatrix, PerfectMatchStopsAtOnce)
{
    c_tracking_matrix m;
    m.reject_cost = 1;
    m.by_subset = false;
    m.init(2, 2);
    m.add_entry(0, 0, 0);
    m.add_entry(0, 1, 0);
    m.add_entry(1, 0, 0);
    m.add_entry(1, 1, 0);
    m.solve();
    // Both full assignments cost 0; a count of 1 shows the search ended at the first.
    EXPECT_EQ(m.solution_nb, 1);
    EXPECT_EQ(m.result, (std::vector<INT32>{0, 1}));
}
