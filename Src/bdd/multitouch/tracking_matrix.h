#pragma once
// c_tracking_matrix: which blob of this frame (a row) continues which blob
// of the previous frame (a column). The caller adds one entry per pairing
// under its threshold; solve finds the assignment of rows to distinct
// columns, or to rejection, with the lowest total cost, by a depth-first
// branch and bound limited in offers per row and in steps, optionally on
// each independent subset of rows alone. View thread only.
#include <vector>

#include "base/types.h"

struct st_matrix_entry {
    INT32 row = 0;
    INT32 column = 0;  // -1: the rejection offer; -2: the end of the row's offers
    FLOAT32 cost = 0;
};

struct st_matrix_line {
    std::vector<st_matrix_entry> entries;
    INT32 index = 0;  // own position in the rows or the columns
};

class c_tracking_matrix {
public:
    FLOAT32 reject_cost = 1.0f;
    std::vector<st_matrix_line> rows;
    std::vector<st_matrix_line> columns;
    std::vector<INT32> result;  // per row: its column, or -1
    bool verbose = false;       // prints every improving solution
    INT32 solution_nb = 0;      // improving assignments of the last search
    INT32 branch_try_max = 4;   // candidates offered per row before rejection (>= 1)
    INT32 iteration_max = 50000;  // steps of one search (>= 1)
    bool by_subset = true;
    // Whether this solve was capped. Every capped search says so; the
    // repeats are counted by the repeat rule of printed errors (one site for
    // every matrix), told 1 s, 10 s, 60 s after the line, then every 10
    // minutes, and with cap_repeat_flush; cap_repeat_reset forgets them
    // (tests).
    bool capped = false;
    static void cap_repeat_reset();
    static void cap_repeat_flush();

    // Empty lines, each line's index its position.
    void init(INT32 row_nb, INT32 column_nb);
    // Appends the entry to its row and its column; out-of-range indices are
    // refused with an error line.
    void add_entry(INT32 row, INT32 column, FLOAT32 cost);
    // result: one column or -1 per row.
    void solve();
    // The search over the prepared rows, in their order: best gets one value
    // per row (a column or -1); all -1 when no assignment was found.
    void tree_explore(std::vector<INT32>& best, const std::vector<st_matrix_line*>& list);

private:
    void prepare(st_matrix_line& line) const;
    void order_by_cheapest(std::vector<st_matrix_line*>& list) const;
    void solve_whole();
    void solve_by_subset();
};
