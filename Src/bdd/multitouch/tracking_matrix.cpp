// The matching search of the blob tracking (tracking_matrix.h). View thread only.
#include "bdd/multitouch/tracking_matrix.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"

namespace {

// Assigns rows to distinct columns, or to rejection, looking for the lowest total cost. init sizes
// both sides, add_entry files each pairing under its row and its column, and solve fills result.
// The solve takes the whole matrix at once or each group of rows linked by shared columns; rows
// that compete are sorted, closed with two extra offers, ordered and handed to tree_explore. Those
// offers stay in the rows' entries, so each solve expects a matrix freshly set up by init and
// add_entry.
bool by_cost(const st_matrix_entry& a, const st_matrix_entry& b)
{
    return a.cost < b.cost;
}

// Every capped search says its step cap; its numbers change from frame to
// frame, so the repeat rule of printed errors counts it by its site.
constexpr C_PCHAR CAP_SITE = "c_tracking_matrix::tree_explore cap";

c_print_repeat& cap_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_cap(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_good_news("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

void c_tracking_matrix::init(INT32 row_nb, INT32 column_nb)
{
    // Fresh lines drop the entries of the previous use; a negative count gives an empty side.
    rows.assign(static_cast<size_t>(std::max(row_nb, 0)), st_matrix_line{});
    columns.assign(static_cast<size_t>(std::max(column_nb, 0)), st_matrix_line{});
    for (size_t i = 0; i < rows.size(); i++)
        rows[i].index = static_cast<INT32>(i);
    for (size_t i = 0; i < columns.size(); i++)
        columns[i].index = static_cast<INT32>(i);
}

void c_tracking_matrix::add_entry(INT32 row, INT32 column, FLOAT32 cost)
{
    if (row < 0 || row >= static_cast<INT32>(rows.size()) || column < 0 ||
        column >= static_cast<INT32>(columns.size())) {
        print_error("%s() row %d column %d out of the matrix", "c_tracking_matrix::add_entry", row, column);
        return;
    }
    const st_matrix_entry e{row, column, cost};
    rows[static_cast<size_t>(row)].entries.push_back(e);
    columns[static_cast<size_t>(column)].entries.push_back(e);
}

// Leaves the line as its real entries by rising cost, then the rejection (column -1), then the end
// mark (column -2). The two are appended after the sort because tree_explore finds them by place:
// a rejection cheaper than a real entry must still stand behind it.
void c_tracking_matrix::prepare(st_matrix_line& line) const
{
    std::stable_sort(line.entries.begin(), line.entries.end(), by_cost);
    line.entries.push_back({line.index, -1, reject_cost});
    line.entries.push_back({line.index, -2, 1000000.0f});
}

// Reads the first entry of each line, so the lines have to be prepared before.
void c_tracking_matrix::order_by_cheapest(std::vector<st_matrix_line*>& list) const
{
    std::stable_sort(list.begin(), list.end(), [](const st_matrix_line* a, const st_matrix_line* b) {
        return a->entries.front().cost < b->entries.front().cost;
    });
}

void c_tracking_matrix::solve()
{
    // Rows without entries take no part in the search and keep this -1.
    result.assign(rows.size(), -1);
    // Cleared once per solve, so with subsets it tells whether at least one of their searches hit
    // the cap.
    capped = false;
    if (by_subset)
        solve_by_subset();
    else
        solve_whole();
}

void c_tracking_matrix::cap_repeat_reset()
{
    cap_repeat().reset();
}

void c_tracking_matrix::cap_repeat_flush()
{
    cap_repeat().flush();
}

void c_tracking_matrix::solve_whole()
{
    std::vector<st_matrix_line*> list;
    for (st_matrix_line& r : rows)
        if (!r.entries.empty()) {
            prepare(r);
            list.push_back(&r);
        }
    if (list.empty())
        return;
    order_by_cheapest(list);
    std::vector<INT32> best;
    tree_explore(best, list);
    for (size_t i = 0; i < list.size(); i++)
        result[static_cast<size_t>(list[i]->index)] = best[i];
}

// Groups rows that share a column, directly or through other rows. Example: row 0 pairs with
// columns 0 and 1, row 1 with column 1, row 2 with column 2. From row 0 the walk claims columns 0
// and 1 and reaches row 1 through column 1; row 2 is left for a subset of its own.
void c_tracking_matrix::solve_by_subset()
{
    std::set<INT32> free_rows, free_columns;
    for (const st_matrix_line& r : rows)
        if (!r.entries.empty())
            free_rows.insert(r.index);
    for (const st_matrix_line& c : columns)
        if (!c.entries.empty())
            free_columns.insert(c.index);
    while (!free_rows.empty()) {
        std::vector<INT32> subset, stack, queue;
        stack.push_back(*free_rows.begin());
        free_rows.erase(free_rows.begin());
        while (!stack.empty()) {
            const INT32 row = stack.back();
            stack.pop_back();
            subset.push_back(row);
            // erase both tests and claims, so a column is expanded once and a row joins one
            // subset; the walk ends even when the pairings form a loop.
            for (const st_matrix_entry& e : rows[static_cast<size_t>(row)].entries)
                if (free_columns.erase(e.column))
                    queue.push_back(e.column);
            for (INT32 column : queue)
                for (const st_matrix_entry& e : columns[static_cast<size_t>(column)].entries)
                    if (free_rows.erase(e.row))
                        stack.push_back(e.row);
            queue.clear();
        }
        // A lone row has no rival for its columns, so its cheapest entry is taken without a
        // search. reject_cost plays no part here.
        if (subset.size() == 1) {
            st_matrix_line& r = rows[static_cast<size_t>(subset[0])];
            std::stable_sort(r.entries.begin(), r.entries.end(), by_cost);
            result[static_cast<size_t>(r.index)] = r.entries.front().column;
            continue;
        }
        std::vector<st_matrix_line*> list;
        for (INT32 row : subset) {
            prepare(rows[static_cast<size_t>(row)]);
            list.push_back(&rows[static_cast<size_t>(row)]);
        }
        order_by_cheapest(list);
        std::vector<INT32> best;
        tree_explore(best, list);
        for (size_t i = 0; i < list.size(); i++)
            result[static_cast<size_t>(list[i]->index)] = best[i];
    }
}

// Depth-first branch and bound: k is the row being placed, d its next offer, e the cost of the
// rows before it, f the best total so far. Example: row A offers column 0 at 0.1 and column 1 at
// 0.2, row B offers column 0 at 0.3, rejection costs 1. The first descent gives A column 0 and
// rejects B, 0.1 + 1 = 1.1; going back, A takes column 1 and B column 0, 0.2 + 0.3 = 0.5, which
// wins.
void c_tracking_matrix::tree_explore(std::vector<INT32>& best, const std::vector<st_matrix_line*>& list)
{
    const INT32 n = static_cast<INT32>(list.size());
    best.assign(static_cast<size_t>(n), -1);
    solution_nb = 0;
    if (n == 0)
        return;
    std::vector<INT32> assign(static_cast<size_t>(n), -1);
    std::vector<bool> taken(columns.size(), false);
    // lb[k]: the cheapest costs of the rows after k.
    std::vector<FLOAT32> lb(static_cast<size_t>(n), 0.f);
    // Example: cheapest costs 0.1, 0.3 and 0.4 give lb 0.7, 0.4 and 0.
    for (INT32 k = n - 2; k >= 0; k--)
        lb[static_cast<size_t>(k)] = lb[static_cast<size_t>(k) + 1] + list[static_cast<size_t>(k) + 1]->entries.front().cost;
    std::vector<INT32> saved_d(static_cast<size_t>(n), 0);
    std::vector<FLOAT32> saved_e(static_cast<size_t>(n), 0.f);
    const INT32 tries = std::max(branch_try_max, 1);
    INT32 k = 0, d = 0;
    FLOAT32 e = 0, f = 10000000.0f;
    INT32 steps = 0;
    bool done = false;
    while (!done) {
        const st_matrix_line& line = *list[static_cast<size_t>(k)];
        // Relies on prepare having run: a line with fewer than two entries would wrap this
        // unsigned subtraction.
        const size_t real = line.entries.size() - 2;  // entries before the two offers
        const st_matrix_entry* offer;
        if (d < tries && static_cast<size_t>(d) < real)
            offer = &line.entries[static_cast<size_t>(d)];
        else if (d <= tries && static_cast<size_t>(d) <= real)
            offer = &line.entries[real];  // rejection
        else
            offer = &line.entries[real + 1];  // end
        bool backtrack = false;
        if (offer->column == -2) {
            backtrack = true;
        } else {
            d++;
            const bool is_column = offer->column >= 0;
            if (!(is_column && taken[static_cast<size_t>(offer->column)])) {
                const FLOAT32 o = e + offer->cost;
                // Costs rise along the real entries, so when this one can't beat f the real ones
                // after it can't either. An equal total counts as no gain, which keeps the first
                // of several equal solutions.
                if (f <= o + lb[static_cast<size_t>(k)]) {
                    backtrack = true;
                } else if (k < n - 1) {
                    assign[static_cast<size_t>(k)] = offer->column >= 0 ? offer->column : -1;
                    if (is_column)
                        taken[static_cast<size_t>(offer->column)] = true;
                    // d already stands past the offer taken, so coming back to this row goes on
                    // with its next one.
                    saved_d[static_cast<size_t>(k)] = d;
                    saved_e[static_cast<size_t>(k)] = e;
                    k++;
                    e = o;
                    d = 0;
                } else {
                    assign[static_cast<size_t>(k)] = offer->column >= 0 ? offer->column : -1;
                    if (verbose) {
                        // One line: the header, then each row's column.
                        std::string line;
                        char piece[64];
                        std::snprintf(piece, sizeof(piece), "%3d : ite %10d err %8.2f | ", solution_nb, steps,
                                      static_cast<double>(o));
                        line += piece;
                        for (INT32 a : assign) {
                            std::snprintf(piece, sizeof(piece), "%3d ", a);
                            line += piece;
                        }
                        print_verbose("%s", line.c_str());
                    }
                    best = assign;
                    solution_nb++;
                    // With costs of 0 or more nothing beats a total of 0, so the search ends here.
                    if (o == 0 && is_column)
                        break;
                    f = o;
                }
            }
        }
        if (backtrack) {
            k--;
            if (k < 0)
                break;
            d = saved_d[static_cast<size_t>(k)];
            e = saved_e[static_cast<size_t>(k)];
            // The column is freed before the row tries another offer; a rejected row holds -1 and
            // has none to free.
            if (assign[static_cast<size_t>(k)] >= 0)
                taken[static_cast<size_t>(assign[static_cast<size_t>(k)])] = false;
            assign[static_cast<size_t>(k)] = -1;
        }
        // A step is one offer looked at, whether taken, skipped or turned back. At the cap, best
        // keeps the best solution found by then.
        if (++steps >= iteration_max) {
            capped = true;
            char text[200];
            std::snprintf(text, sizeof text, "%s() tree too complex at %d solution %d iterations skipping the rest ",
                          "c_tracking_matrix::tree_explore", solution_nb, steps);
            if (cap_repeat().admit(CAP_SITE, tell_cap, text))
                print_good_news("%s", text);
            done = true;
        }
    }
    // Happens for example when the cap is reached before the first descent gets to the last row.
    if (solution_nb == 0) {
        print_error_where("%s() didn't found any solution", "c_tracking_matrix::tree_explore");
        best.assign(static_cast<size_t>(n), -1);
    }
}
