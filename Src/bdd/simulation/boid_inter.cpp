// The boid set's cluster step and interaction passes (boids.h): the living
// boids sorted by cell, then the pair law between neighbours of the set and
// between its boids and those of the other sets of its universe. The pass
// within the set finds a boid's partners in the cells of its neighbour grid
// around it (cells as wide as the reach, so the work grows with the
// neighbours), keeps the counts and sums in the grid and adds them to the
// records after the pass; its rows may run on the parallel-for pool, each
// row taking its own side of its pairs and writing only its own sums. With
// the script's contact function or a bound on the partners seen, which
// partner a row meets first shows: then each row is a boid in key order
// against the boids before it, each pair taken once and, on the pool,
// holding the boids it writes (by boid: the row for the whole row and the
// partner per pair; by contact, and also under "No", which would otherwise
// lose updates: both per pair), with atomic counts and its worker's own
// jitter generator; a row only waits for boids before its own, so the holds
// never wait in a circle. The script's contact function is only ever called
// on the calling thread (the view thread): rows in order call it pair by
// pair; rows on the pool gather their pairs, the calling thread asks the
// script about them in row order, and the rows go on with the answers
// (run_rows_asking). The passes against other sets run in order on the
// calling thread: each boid takes the other set's boids in the order of
// their cluster keys, from a window of keys around its own.
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <deque>
#include <cmath>
#include <thread>
#include <type_traits>

#include "base/print.h"
#include "bdd/simulation/boids.h"
#include "object/obj_ui.h"

namespace {

// The toggles that stand for the cosine of a boid too slow to have a
// direction, one for 2D and one for 3D: successive slow boids alternately
// see and do not see.
std::atomic<FLOAT32> slow_toggle_2d{1.f};
std::atomic<FLOAT32> slow_toggle_3d{1.f};

FLOAT32 toggle(std::atomic<FLOAT32>& t)
{
    FLOAT32 old = t.load();
    while (!t.compare_exchange_weak(old, -old)) {
    }
    return -old;
}

INT32 cell_of(FLOAT32 coordinate, FLOAT32 by_unit)
{
    const FLOAT64 c = std::floor((FLOAT64)coordinate * by_unit);
    if (!(c >= (FLOAT64)INT_MIN))
        return INT_MIN;  // very far below, or not a number: first
    if (c > (FLOAT64)INT_MAX)
        return INT_MAX;
    return (INT32)c;
}

FLOAT32 unit_inclusive(c_rand_lin& r)
{
    return (FLOAT32)((FLOAT64)r.next() * (1.0 / 4294967295.0));
}

void hold(c_boid& b)
{
    std::atomic_ref<UINT32> word(b.lock);
    UINT32 free = 0;
    while (!word.compare_exchange_weak(free, 1, std::memory_order_acquire)) {
        free = 0;
    }
}

void release(c_boid& b)
{
    std::atomic_ref<UINT32>(b.lock).store(0, std::memory_order_release);
}

INT32 read_count(INT32& n)
{
    return std::atomic_ref<INT32>(n).load(std::memory_order_relaxed);
}

// The jitter generators of the workers of parallel rows, seeded apart, and
// their rows' contacts waiting to be handed over.
struct kernel_rand {
    c_rand_lin r;
    std::vector<c_boid_contact> batch;
    std::vector<INT32> partners;  // an ordered row's partners, by key order
    kernel_rand()
    {
        static std::atomic<UINT32> seed{5000};
        r = c_rand_lin(seed.fetch_add(1));
    }
};
tbb::enumerable_thread_specific<kernel_rand>& kernel_rands()
{
    static tbb::enumerable_thread_specific<kernel_rand> r;
    return r;
}

// How a pair protects the two boids it writes.
enum pair_locks : INT32 {
    PAIR_NONE = 0,     // rows in order: nothing else runs
    PAIR_PARTNER = 1,  // the row is held by its row: hold the partner
    PAIR_BOTH = 2,     // hold the row's boid, then the partner
};

}  // namespace

void c_boids::move_one(c_boid& b, FLOAT32 step_dt)
{
    for (INT32 a = 0; a < 3; ++a) {
        b.pos_next[a] = b.pos[a] + step_dt * (b.speed[a] + (has_speed ? speed[a] : 0.f));
        b.repulse_force[a] = b.flocking_sum[a] = b.steering_sum[a] = 0;
    }
    b.seen_nb = b.repulse_nb = b.flocking_nb = b.steering_nb = 0;
    if (dimension == 1) {
        b.cell[0] = cell_of(b.pos[axis_1d], cluster_by_unit);
    } else if (dimension >= 2) {
        b.cell[0] = cell_of(b.pos[axes_2d[0]], cluster_by_unit);
        b.cell[1] = cell_of(b.pos[axes_2d[1]], cluster_by_unit);
    }
}

void c_boids::update_clusters(FLOAT32 step_dt, bool parallel)
{
    const INT32 n = (INT32)living.size();
    if (distance_max == 0) {
        for (INT32 i = 0; i < n; ++i) {
            c_boid& b = *living[(size_t)i];
            for (INT32 a = 0; a < 3; ++a)
                b.pos_next[a] = b.pos[a] + step_dt * (b.speed[a] + (has_speed ? speed[a] : 0.f));
            b.seen_nb = b.repulse_nb = b.flocking_nb = b.steering_nb = 0;
            alive[(size_t)i] = &b;
        }
        return;
    }
    {
        const sim_range cluster("Cluster");
        if (parallel && n > 1 && std::thread::hardware_concurrency() > 1)
            tbb::parallel_for(0, n, [&](INT32 i) { move_one(*living[(size_t)i], step_dt); });
        else
            for (c_boid* b : living)
                move_one(*b, step_dt);
    }
    {
        // By (first cell, second cell), on keys that order as the cells do,
        // so that the sort reads no record.
        const sim_range assign("Assign");
        sort_keys.resize(living.size());
        for (size_t i = 0; i < living.size(); ++i) {
            const c_boid* b = living[i];
            sort_keys[i].first = ((UINT64)((UINT32)b->cell[0] ^ 0x80000000u) << 32) | ((UINT32)b->cell[1] ^ 0x80000000u);
            sort_keys[i].second = living[i];
        }
    }
    const sim_range sort("Sort");
    auto before = [](const std::pair<UINT64, c_boid*>& a, const std::pair<UINT64, c_boid*>& b) {
        return a.first < b.first;
    };
    if (parallel && n > 1 && std::thread::hardware_concurrency() > 1)
        tbb::parallel_sort(sort_keys.begin(), sort_keys.end(), before);
    else
        std::sort(sort_keys.begin(), sort_keys.end(), before);
    sort_buffer.resize(sort_keys.size());
    for (size_t i = 0; i < sort_keys.size(); ++i)
        sort_buffer[i] = sort_keys[i].second;
    std::copy(sort_buffer.begin(), sort_buffer.end(), alive.begin());
}

namespace {

// Cell coordinates of the grid run from 0 to GRID_LAST, 21 bits each in a
// sparse key; coordinates past it (very far, or not finite) share the last
// (the first) cell, which keeps every pair within reach in adjacent cells.
constexpr INT32 GRID_LAST = (1 << 21) - 2;

INT32 grid_cell(FLOAT64 v, FLOAT64 lo, FLOAT64 inv)
{
    const FLOAT64 c = std::floor((v - lo) * inv);
    if (!(c > 0))
        return 0;
    return c < (FLOAT64)GRID_LAST ? (INT32)c : GRID_LAST;
}

UINT64 grid_key(const INT32 c[3])
{
    return (UINT64)c[0] | ((UINT64)c[1] << 21) | ((UINT64)c[2] << 42);
}

}  // namespace

void c_boid_grid::build(c_boid* const* boids, INT32 n, INT32 dimension, INT32 axis_1d, const INT32 axes_2d[2],
                        FLOAT64 cell)
{
    nb_axes = dimension <= 1 ? 1 : dimension == 2 ? 2 : 3;
    if (nb_axes == 1) {
        axes[0] = axis_1d;
    } else {
        axes[0] = axes_2d[0];
        axes[1] = axes_2d[1];
        axes[2] = axis_1d;
    }
    const size_t count = (size_t)std::max(n, 0);
    order.resize(count);
    at.assign(count * 3, 0.f);
    body.resize(count * 6);
    sums.assign(count, c_boid_sums{});
    coord.assign(count * 3, 0);
    keyed.resize(count);
    staging.resize(count * 6);
    // One read of each record: its position and speed, and the flock's
    // bounds on the axes over the finite coordinates.
    FLOAT64 lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (size_t i = 0; i < count; ++i) {
        const c_boid& b = *boids[i];
        FLOAT32* to = &staging[i * 6];
        for (INT32 a = 0; a < 3; ++a) {
            to[a] = b.pos[a];
            to[3 + a] = b.speed[a];
        }
        for (INT32 k = 0; k < nb_axes; ++k) {
            const FLOAT64 v = to[axes[k]];
            if (std::isfinite(v)) {
                lo[k] = std::min(lo[k], v);
                hi[k] = std::max(hi[k], v);
            }
        }
    }
    for (INT32 k = 0; k < 3; ++k)
        if (!(lo[k] <= hi[k]))
            lo[k] = hi[k] = 0;
    inv = 1.0 / cell;
    for (INT32 k = 0; k < 3; ++k)
        this->lo[k] = lo[k];
    UINT64 cells = 1;
    for (INT32 k = 0; k < 3; ++k) {
        size[k] = k < nb_axes ? grid_cell(hi[k], lo[k], inv) + 1 : 1;
        cells *= (UINT64)size[k];
    }
    dense = cells <= 4 * (UINT64)count + 64;
    // The cells span the finite coordinates only: in a dense grid one past
    // them (an infinite one) falls in the last cell of its axis.
    const auto cell_of = [&](FLOAT64 v, INT32 k) {
        const INT32 c = grid_cell(v, lo[k], inv);
        return dense ? std::min(c, size[k] - 1) : c;
    };
    for (size_t i = 0; i < count; ++i) {
        INT32 c[3] = {0, 0, 0};
        for (INT32 k = 0; k < nb_axes; ++k)
            c[k] = cell_of(staging[i * 6 + (size_t)axes[k]], k);
        keyed[i].first = dense ? (UINT64)c[0] + (UINT64)size[0] * ((UINT64)c[1] + (UINT64)size[1] * (UINT64)c[2])
                               : grid_key(c);
        keyed[i].second = (INT32)i;
    }
    // Each entry's row in alive: counted, then placed from the back, so that
    // each cell keeps alive's order (dense); or sorted by key (sparse).
    if (dense) {
        start.assign((size_t)cells + 1, 0);
        for (size_t i = 0; i < count; ++i)
            ++start[(size_t)keyed[i].first];
        for (size_t c = 1; c < (size_t)cells; ++c)
            start[c] += start[c - 1];
        start[(size_t)cells] = (INT32)count;
        for (size_t i = count; i-- > 0;)
            keyed[(size_t)--start[(size_t)keyed[i].first]].second = (INT32)i;
        keys.clear();
        key_start.clear();
    } else {
        std::sort(keyed.begin(), keyed.end());
        keys.clear();
        key_start.clear();
        for (size_t p = 0; p < count; ++p) {
            if (p == 0 || keyed[p].first != keyed[p - 1].first) {
                keys.push_back(keyed[p].first);
                key_start.push_back((INT32)p);
            }
        }
        key_start.push_back((INT32)count);
    }
    for (size_t p = 0; p < count; ++p) {
        const size_t i = (size_t)keyed[p].second;
        order[p] = boids[i];
        const FLOAT32* from = &staging[i * 6];
        for (INT32 a = 0; a < 6; ++a)
            body[p * 6 + (size_t)a] = from[a];
        for (INT32 k = 0; k < nb_axes; ++k) {
            at[p * 3 + (size_t)k] = from[axes[k]];
            coord[p * 3 + (size_t)k] = cell_of(from[axes[k]], k);
        }
    }
    if (!dense)
        for (INT32 k = 0; k < 3; ++k)
            size[k] = k < nb_axes ? GRID_LAST + 1 : 1;
}

namespace {

// How a pair is taken: once, with nothing else running (plain counts);
// once, rows on several threads (atomic counts, the holds of `locks`); or
// from each side, rows on several threads, a row writing only its own boid
// (its partner is only read; the contact is counted and recorded by one
// side of the pair only).
enum pair_mode : INT32 {
    PAIR_ONCE = 0,
    PAIR_ONCE_SHARED = 1,
    PAIR_GATHER = 2,
};

template <INT32 mode>
void count(INT32& n)
{
    if constexpr (mode == PAIR_ONCE_SHARED)
        std::atomic_ref<INT32>(n).fetch_add(1, std::memory_order_relaxed);
    else
        ++n;
}

// The delta from B to A on the dimension's axes (boxes taken off when
// visibility_with_box is on) into d, its squared length into q; false when
// the pair lies beyond the total reach.
bool pair_delta(const c_boids& S, const c_boid& A, const c_boid& B, FLOAT32 d[3], FLOAT32& q)
{
    INT32 axes[3];
    INT32 nb_axes = 0;
    if (S.dimension == 1) {
        axes[nb_axes++] = S.axis_1d;
    } else {
        axes[nb_axes++] = S.axes_2d[0];
        axes[nb_axes++] = S.axes_2d[1];
        if (S.dimension == 3)
            axes[nb_axes++] = S.axis_1d;
    }
    d[0] = d[1] = d[2] = 0;
    q = 0;
    for (INT32 k = 0; k < nb_axes; ++k) {
        const INT32 a = axes[k];
        FLOAT32 c = A.pos[a] - B.pos[a];
        if (S.visibility_with_box) {
            const FLOAT32 h = A.box_half[a] + B.box_half[a];
            const FLOAT32 g = c > 0 ? c - h : c + h;
            c = (c > 0) == (g > 0) && g != 0 ? g : 0;
        }
        d[a] = c;
        q += c * c;
        if (q > S.inter_reach_sq)
            return false;
    }
    return true;
}

// What a pair reads and writes of one of its boids: the record itself
// (its identity, flags, repulse radius and hold), and where its position,
// speed and sums are: in the record, or in the grid's copies.
struct record_side {
    c_boid* rec;
    const FLOAT32* pos() const { return rec->pos; }
    const FLOAT32* speed() const { return rec->speed; }
    INT32& seen() const { return rec->seen_nb; }
    INT32& repulse_nb() const { return rec->repulse_nb; }
    INT32& flocking_nb() const { return rec->flocking_nb; }
    INT32& steering_nb() const { return rec->steering_nb; }
    FLOAT32* force() const { return rec->repulse_force; }
    FLOAT32* flock() const { return rec->flocking_sum; }
    FLOAT32* steer() const { return rec->steering_sum; }
};

struct grid_side {
    c_boid* rec;
    const FLOAT32* body;  // position, then speed
    c_boid_sums* sums;
    const FLOAT32* pos() const { return body; }
    const FLOAT32* speed() const { return body + 3; }
    INT32& seen() const { return sums->seen_nb; }
    INT32& repulse_nb() const { return sums->repulse_nb; }
    INT32& flocking_nb() const { return sums->flocking_nb; }
    INT32& steering_nb() const { return sums->steering_nb; }
    FLOAT32* force() const { return sums->repulse_force; }
    FLOAT32* flock() const { return sums->flocking_sum; }
    FLOAT32* steer() const { return sums->steering_sum; }
};

template <bool self, INT32 mode, class side>
void pair_apply(c_boids& S, const side& A, const side& B, const FLOAT32 d[3], FLOAT32 q, FLOAT32 s, bool a_sees,
                bool b_sees, INT32 seen_a, INT32 seen_b, INT32 locks, bool records, std::vector<c_boid_contact>* batch);

// One pair within reach, d and q from pair_delta: A of the set S (the
// row), B its partner, of S itself (self) or of another set (one-sided:
// only A takes the force and the count). Taken from both sides, only the
// side that `records` counts the contact, into its row's `batch`, which
// the row hands over at its end with one step of contact_last. With
// `gather`, the pair stops after its counts and its surface distance
// (steps 2 to 5) and goes into that list for the script's answer; else
// the script's contact function is asked here, which only the rows in
// order on the calling thread do.
template <bool self, INT32 mode, class side>
[[gnu::noinline]] void pair_law(c_boids& S, c_boids& O, const side& A, const side& B, FLOAT32 d[3], FLOAT32 q, c_rand_lin& rand,
              INT32 locks, bool records = true, std::vector<c_boid_contact>* batch = nullptr,
              std::vector<c_boid_candidate>* gather = nullptr)
{
    constexpr bool both = self && mode != PAIR_GATHER;  // B's accumulators written here
    // 2. Coincident boids separate in a random direction. A pair taken from
    // both sides draws one direction for both, from a generator of the pair.
    if (q <= S.inter_separation_sq) {
        c_rand_lin pair_rand;
        bool turned = false;
        if constexpr (mode == PAIR_GATHER) {
            const uintptr_t a = (uintptr_t)A.rec, b = (uintptr_t)B.rec;
            const UINT64 lo = std::min(a, b), hi = std::max(a, b);
            pair_rand = c_rand_lin((UINT32)(lo * 0x9E3779B97F4A7C15ull ^ hi * 0xC2B2AE3D27D4EB4Full ^ (hi >> 29)));
            turned = a > b;
        }
        c_rand_lin& r = mode == PAIR_GATHER ? pair_rand : rand;
        if (S.dimension == 1) {
            d[S.axis_1d] = (unit_inclusive(r) - 0.5f) * S.inter_separation_sq;
        } else if (S.dimension == 2) {
            d[S.axes_2d[0]] = (unit_inclusive(r) - 0.5f) * S.inter_separation_jitter;
            d[S.axes_2d[1]] = (unit_inclusive(r) - 0.5f) * S.inter_separation_jitter;
        } else {
            for (INT32 a = 0; a < 3; ++a)
                d[a] = (unit_inclusive(r) - 0.5f) * S.inter_separation_jitter;
        }
        if (turned)
            for (INT32 a = 0; a < 3; ++a)
                d[a] = -d[a];
        q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    FLOAT32 len = std::sqrt(q);
    // 3. The visibility cone.
    bool a_sees = true, b_sees = true;
    if (S.dimension >= 2 && S.visibility_on) {
        std::atomic<FLOAT32>& t = S.dimension == 2 ? slow_toggle_2d : slow_toggle_3d;
        const FLOAT32 n = len > 0 ? 1 / len : FLT_MAX;
        auto cosine = [&](const side& x) {
            const FLOAT32* v = x.speed();
            const FLOAT32 sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (sq < 0.001f)
                return toggle(t);
            const FLOAT32 dot = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
            return dot * n / std::sqrt(sq);
        };
        a_sees = -cosine(A) > S.visibility_cos;
        b_sees = self ? cosine(B) > S.visibility_cos : false;
        if (!a_sees && !b_sees)
            return;
    }
    // 4. Counting.
    if (a_sees)
        count<mode>(A.seen());
    if (both && b_sees)
        count<mode>(B.seen());
    // 5. The surface distance; a distance of 0 counts as a thousandth of the
    // reach (the two radii and the distance of influence), so that the law
    // stays finite.
    const FLOAT32 least = (S.inter_radius_sum + S.inter_reach) * 0.001f;
    FLOAT32 s = len;
    if (S.inter_radius_sum != 0) {
        s = len - S.inter_radius_sum;
        if (!(s > 0))
            s = least;
        if (len > 0)
            for (INT32 a = 0; a < 3; ++a)
                d[a] *= s / len;
        q = s * s;
    } else if (s == 0) {
        s = least;
    }
    // The counts after this pair's, which its choking reads.
    const INT32 seen_a = read_count(A.seen());
    const INT32 seen_b = both ? read_count(B.seen()) : 0;
    if (gather != nullptr) {
        c_boid_candidate c;
        c.a = A.rec;
        c.b = B.rec;
        for (INT32 a = 0; a < 3; ++a)
            c.d[a] = d[a];
        c.q = q;
        c.s = s;
        c.seen_a = seen_a;
        c.seen_b = seen_b;
        c.a_sees = a_sees;
        c.b_sees = b_sees;
        gather->push_back(c);
        return;
    }
    // 6. The script's contact function may keep the pair from interacting:
    // asked here by rows in order on the calling thread only.
    if constexpr (mode == PAIR_ONCE) {
        if (S.contact_fn_ref != -2 && boid_script_service.contact != nullptr &&
            !(boid_script_service.contact(S.contact_fn_ref, &S, A.rec, &O, B.rec) >= 0.5f))
            return;
    }
    pair_apply<self, mode>(S, A, B, d, q, s, a_sees, b_sees, seen_a, seen_b, locks, records, batch);
}

// Steps 7 to 11 of a pair that interacts: the repulsion, flocking and
// steering sums and the choking, from what steps 2 to 5 gave (seen_a and
// seen_b: the counts just after the pair's own).
template <bool self, INT32 mode, class side>
void pair_apply(c_boids& S, const side& A, const side& B, const FLOAT32 d[3], FLOAT32 q, FLOAT32 s, bool a_sees,
                bool b_sees, INT32 seen_a, INT32 seen_b, INT32 locks, bool records, std::vector<c_boid_contact>* batch)
{
    constexpr bool both = self && mode != PAIR_GATHER;  // B's accumulators written here
    // 7. The boids this pair writes are held until the end of the pair.
    if (locks == PAIR_BOTH)
        hold(*A.rec);
    if (locks != PAIR_NONE)
        hold(*B.rec);
    // 8. Repulsion.
    if (q < S.inter_r_sq) {
        // The pair's distance: the set's, or the boids' own from the field.
        FLOAT32 t = S.inter_r, t_inv = S.inter_r_inv;
        if (S.repulse_field_on) {
            t = S.repulse_distance_field_max ? std::max(A.rec->repulse_radius, B.rec->repulse_radius)
                                             : std::min(A.rec->repulse_radius, B.rec->repulse_radius);
            t_inv = t != 0 ? 1 / t : FLT_MAX;
        }
        if (q < t * t) {
            c_boid_contact c;
            c.a = A.rec;
            c.b = B.rec;
            c.ratio = s * t_inv;
            c.flag_a = self ? (UINT8)a_sees : 1;
            c.flag_b = self ? (UINT8)b_sees : 0;
            if constexpr (mode == PAIR_GATHER) {
                if (records)
                    batch->push_back(c);
            } else {
                INT32 k;
                if constexpr (mode == PAIR_ONCE) {
                    k = S.contact_last.load(std::memory_order_relaxed) + 1;
                    S.contact_last.store(k, std::memory_order_relaxed);
                } else {
                    k = S.contact_last.fetch_add(1) + 1;
                }
                if (S.record_contacts && k < S.contact_capacity && (size_t)k < S.contacts.size())
                    S.contacts[(size_t)k] = c;
            }
            const FLOAT32 r = s > 0 ? t / s : FLT_MAX * t;
            FLOAT32 law = r * (r * r - 1);
            if (S.repulse_distance_old != 0)
                law += S.repulse_distance_old * ((t - s) / (s * s) - law);
            const FLOAT32 f = law * S.inter_strength;
            if (!S.visibility_repulse || a_sees) {
                for (INT32 a = 0; a < 3; ++a)
                    A.force()[a] += d[a] * f;
                A.repulse_nb()++;
            }
            if (both && (!S.visibility_repulse || b_sees)) {
                for (INT32 a = 0; a < 3; ++a)
                    B.force()[a] -= d[a] * f;
                B.repulse_nb()++;
            }
        }
    }
    if (self) {
        // 9. Flocking: towards the neighbours' positions.
        if (q < S.flocking_sq && q >= S.flocking_interior_sq) {
            if (!S.visibility_flocking || a_sees) {
                for (INT32 a = 0; a < 3; ++a)
                    A.flock()[a] += B.pos()[a];
                A.flocking_nb()++;
            }
            if (both && (!S.visibility_flocking || b_sees)) {
                for (INT32 a = 0; a < 3; ++a)
                    B.flock()[a] += A.pos()[a];
                B.flocking_nb()++;
            }
        }
        // 10. Steering: along the neighbours' speeds.
        if (q < S.steering_sq) {
            if (!S.visibility_steering || a_sees) {
                for (INT32 a = 0; a < 3; ++a)
                    A.steer()[a] += B.speed()[a];
                A.steering_nb()++;
            }
            if (both && (!S.visibility_steering || b_sees)) {
                for (INT32 a = 0; a < 3; ++a)
                    B.steer()[a] += A.speed()[a];
                B.steering_nb()++;
            }
        }
    }
    // 11. Choking.
    if (S.death_by_choking) {
        if (seen_a >= S.death_by_choking_nb)
            A.rec->flags |= BOID_KILL;
        if (mode != PAIR_GATHER && seen_b >= S.death_by_choking_nb)
            B.rec->flags |= BOID_KILL;
    }
    if (locks != PAIR_NONE)
        release(*B.rec);
    if (locks == PAIR_BOTH)
        release(*A.rec);
}

// The whole pair, taken once.
template <bool self, INT32 mode>
void pair_step(c_boids& S, c_boids& O, c_boid& A, c_boid& B, c_rand_lin& rand, INT32 locks)
{
    FLOAT32 d[3], q;
    if (pair_delta(S, A, B, d, q))
        pair_law<self, mode>(S, O, record_side{&A}, record_side{&B}, d, q, rand, locks);
}

bool row_full(const c_boids& S, INT32& seen)
{
    return S.visibility_max_seen > 0 && read_count(seen) >= S.visibility_max_seen;
}

// The pass asks the script's contact function about its pairs.
bool script_asked(const c_boids& S)
{
    return S.contact_fn_ref != -2 && boid_script_service.contact != nullptr;
}

// The rows 1 .. n - 1 of a pass within the set whose pairs the script's
// contact function decides on, on the parallel-for pool, in three phases:
// 1. the rows gather their pairs within reach, each with the first steps of
//    the pair law (the counts come before the script's answer, so the
//    pairs a row meets and where it stops do not depend on it);
// 2. the calling thread (the view thread) asks the script about each pair,
//    one at a time, row after row in order and each row's pairs in the
//    order it met them;
// 3. the rows apply the rest of the law to the pairs the script let
//    interact, holding what each pair writes (by boid: the row for the
//    whole row and the partner per pair; otherwise both per pair).
// No row runs the script, so it never waits for the calling thread, and
// what the script does between the phases (a kill, a fix, another flock's
// update) meets no row running.
template <class gather_row>
void run_rows_asking(c_boids& S, INT32 n, gather_row gather)
{
    std::vector<std::vector<c_boid_candidate>>& lists = S.candidates;
    if (lists.size() < (size_t)n)
        lists.resize((size_t)n);
    tbb::parallel_for(1, n, [&](INT32 i) {
        std::vector<c_boid_candidate>& list = lists[(size_t)i];
        list.clear();
        gather(i, kernel_rands().local().r, list);
    });
    const boid_script_services& script = boid_script_service;
    for (INT32 i = 1; i < n; ++i)
        for (c_boid_candidate& c : lists[(size_t)i])
            c.go = S.contact_fn_ref != -2 && script.contact != nullptr
                       ? script.contact(S.contact_fn_ref, &S, c.a, &S, c.b) >= 0.5f
                       : true;
    const bool by_boid = S.lock_mode == 2;
    tbb::parallel_for(1, n, [&](INT32 i) {
        const std::vector<c_boid_candidate>& list = lists[(size_t)i];
        if (list.empty())
            return;
        if (by_boid)
            hold(*list.front().a);
        for (const c_boid_candidate& c : list)
            if (c.go)
                pair_apply<true, PAIR_ONCE_SHARED>(S, record_side{c.a}, record_side{c.b}, c.d, c.q, c.s, c.a_sees,
                                                   c.b_sees, c.seen_a, c.seen_b, by_boid ? PAIR_PARTNER : PAIR_BOTH,
                                                   true, nullptr);
        if (by_boid)
            release(*list.front().a);
    });
}

}  // namespace

void c_boids::run_self_pass()
{
    if (dimension < 1 || dimension > 3)
        return;
    const sim_range range(parallel_used ? "// Self inter" : "Self inter");
    if (alive_nb < 2)
        return;
    // The cells are as wide as the total reach; boxes shorten the distances
    // by the two boxes' halves, so the cells then grow by the widest two.
    FLOAT64 width = std::sqrt((FLOAT64)inter_reach_sq);
    if (visibility_with_box) {
        FLOAT32 widest = 0;
        for (INT32 i = 0; i < alive_nb; ++i)
            for (const FLOAT32 h : alive[(size_t)i]->box_half)
                if (!(h <= widest))
                    widest = h;
        width += 2 * (FLOAT64)widest;
    }
    // No usable width (a reach of 0, or not finite): every pair, in order.
    if (!(width > 0) || !std::isfinite(width)) {
        run_self_walk();
        return;
    }
    grid.build(alive.data(), alive_nb, dimension, axis_1d, axes_2d, width);
    // With a bound on the partners seen, or the script's contact function,
    // which partners a row takes and which boid of a pair is its row show:
    // rows in key order, each against the boids before it, nearest in key
    // order first.
    if (visibility_max_seen > 0 || (contact_fn_ref != -2 && boid_script_service.contact != nullptr)) {
        run_self_ordered();
        return;
    }
    // Without boxes a pair beyond the reach is passed over on the grid's own
    // copy of the coordinates, before the boids are read; the pair step
    // then starts from the same delta.
    const bool on_grid = !visibility_with_box;
    const INT32 nb_axes = grid.nb_axes;
    const INT32 reach1 = nb_axes >= 2 ? 1 : 0;
    const INT32 reach2 = nb_axes >= 3 ? 1 : 0;
    // The row step: the boid at place p against the boids of its cell and
    // the cells around it; placed before it only when each pair is taken
    // once, all of them when each side takes its own.
    auto row = [&](INT32 p, c_rand_lin& rand, INT32 locks, auto mode, std::vector<c_boid_contact>* batch) {
        constexpr INT32 MODE = decltype(mode)::value;
        const grid_side R{grid.order[(size_t)p], &grid.body[(size_t)p * 6], &grid.sums[(size_t)p]};
        const FLOAT32* r_at = &grid.at[(size_t)p * 3];
        const INT32* r_cell = &grid.coord[(size_t)p * 3];
        for (INT32 dz = -reach2; dz <= reach2; ++dz) {
            for (INT32 dy = -reach1; dy <= reach1; ++dy) {
                INT32 first, end;
                grid.span(r_cell[0] - 1, r_cell[0] + 1, r_cell[1] + dy, r_cell[2] + dz, first, end);
                if (MODE != PAIR_GATHER)
                    end = std::min(end, p);
                for (INT32 j = end - 1; j >= first; --j) {
                    if (MODE == PAIR_GATHER && j == p)
                        continue;
                    FLOAT32 d[3], q;
                    if (on_grid) {
                        // The axes past the dimension hold 0 on both sides
                        // and add exactly 0: the same sum as the pair step's.
                        const FLOAT32* p_at = &grid.at[(size_t)j * 3];
                        const FLOAT32 e0 = r_at[0] - p_at[0], e1 = r_at[1] - p_at[1], e2 = r_at[2] - p_at[2];
                        q = e0 * e0;
                        q += e1 * e1;
                        q += e2 * e2;
                        if (q > inter_reach_sq)
                            continue;
                        d[0] = d[1] = d[2] = 0;
                        d[grid.axes[0]] = e0;
                        if (nb_axes >= 2)
                            d[grid.axes[1]] = e1;
                        if (nb_axes >= 3)
                            d[grid.axes[2]] = e2;
                    } else if (!pair_delta(*this, *R.rec, *grid.order[(size_t)j], d, q)) {
                        continue;
                    }
                    const grid_side P{grid.order[(size_t)j], &grid.body[(size_t)j * 6], &grid.sums[(size_t)j]};
                    pair_law<true, MODE>(*this, *this, R, P, d, q, rand, locks, MODE != PAIR_GATHER || j < p, batch);
                    if (row_full(*this, R.seen()))
                        return;
                }
            }
        }
    };
    using once = std::integral_constant<INT32, PAIR_ONCE>;
    using gather = std::integral_constant<INT32, PAIR_GATHER>;
    // Each boid's counts and sums go back into its record.
    auto add_back = [&](INT32 p) {
        c_boid& b = *grid.order[(size_t)p];
        const c_boid_sums& x = grid.sums[(size_t)p];
        b.seen_nb += x.seen_nb;
        b.repulse_nb += x.repulse_nb;
        b.flocking_nb += x.flocking_nb;
        b.steering_nb += x.steering_nb;
        for (INT32 a = 0; a < 3; ++a) {
            b.repulse_force[a] += x.repulse_force[a];
            b.flocking_sum[a] += x.flocking_sum[a];
            b.steering_sum[a] += x.steering_sum[a];
        }
    };
    if (!parallel_used || alive_nb <= 2) {
        for (INT32 p = 1; p < alive_nb; ++p)
            row(p, boid_rand_kernel, PAIR_NONE, once{}, nullptr);
        for (INT32 p = 0; p < alive_nb; ++p)
            add_back(p);
        return;
    }
    {
        // Without the script's contact function and without a bound on the
        // partners seen (a row that stops early would leave its pairs to the
        // other side alone), each row takes its own side of its pairs and
        // writes its own sums only: nothing to hold.
        tbb::parallel_for(0, alive_nb, [&](INT32 p) {
            std::vector<c_boid_contact>& batch = kernel_rands().local().batch;
            batch.clear();
            row(p, boid_rand_kernel, PAIR_NONE, gather{}, &batch);
            add_back(p);
            if (batch.empty())
                return;
            const INT32 first = contact_last.fetch_add((INT32)batch.size()) + 1;
            if (!record_contacts)
                return;
            for (size_t i = 0; i < batch.size(); ++i) {
                const INT64 k = (INT64)first + (INT64)i;
                if (k < contact_capacity && (size_t)k < contacts.size())
                    contacts[(size_t)k] = batch[i];
            }
        });
        return;
    }
    // With the script's contact function or a bound on the partners seen
    // the pass went to run_self_ordered above.
}

void c_boids::run_self_ordered()
{
    // The rows of the walk over the boids in key order (run_self_walk), with
    // the partners a row meets found on the grid: the boids before the row
    // in key order within the reach, taken from the nearest in key order
    // down, which is the walk's order once the pairs beyond the reach (that
    // the walk passes over without a count) are left out.
    const INT32 n = alive_nb;
    std::vector<INT32>& place_of = grid_place_of;
    place_of.resize((size_t)n);
    for (INT32 p = 0; p < n; ++p)
        place_of[(size_t)grid.keyed[(size_t)p].second] = p;
    const bool on_grid = !visibility_with_box;
    const INT32 nb_axes = grid.nb_axes;
    const INT32 reach1 = nb_axes >= 2 ? 1 : 0;
    const INT32 reach2 = nb_axes >= 3 ? 1 : 0;
    auto row = [&](INT32 i, c_rand_lin& rand, INT32 locks, auto mode, std::vector<INT32>& thread_list,
                   std::vector<c_boid_candidate>* gather) {
        constexpr INT32 MODE = decltype(mode)::value;
        // The contact hook may update another flock from inside this row,
        // on this thread: its rows find the thread's list empty, and this
        // row walks its own, given back at the end.
        struct taken_list {
            std::vector<INT32>& home;
            std::vector<INT32> own;
            explicit taken_list(std::vector<INT32>& list) : home(list) { own.swap(home); }
            ~taken_list() { home.swap(own); }
            taken_list(const taken_list&) = delete;
            taken_list& operator=(const taken_list&) = delete;
        } taken(thread_list);
        std::vector<INT32>& partners = taken.own;
        c_boid& R = *alive[(size_t)i];
        const INT32 p = place_of[(size_t)i];
        const FLOAT32* r_at = &grid.at[(size_t)p * 3];
        const INT32* r_cell = &grid.coord[(size_t)p * 3];
        partners.clear();
        for (INT32 dz = -reach2; dz <= reach2; ++dz) {
            for (INT32 dy = -reach1; dy <= reach1; ++dy) {
                INT32 first, end;
                grid.span(r_cell[0] - 1, r_cell[0] + 1, r_cell[1] + dy, r_cell[2] + dz, first, end);
                for (INT32 j = first; j < end; ++j) {
                    const INT32 rank = grid.keyed[(size_t)j].second;
                    if (rank >= i)
                        continue;
                    if (on_grid) {
                        const FLOAT32* p_at = &grid.at[(size_t)j * 3];
                        const FLOAT32 e0 = r_at[0] - p_at[0], e1 = r_at[1] - p_at[1], e2 = r_at[2] - p_at[2];
                        FLOAT32 q = e0 * e0;
                        q += e1 * e1;
                        q += e2 * e2;
                        if (q > inter_reach_sq)
                            continue;
                    }
                    partners.push_back(rank);
                }
            }
        }
        std::sort(partners.begin(), partners.end(), [](INT32 a, INT32 b) { return a > b; });
        for (const INT32 j : partners) {
            c_boid& P = *alive[(size_t)j];
            FLOAT32 d[3], q;
            if (pair_delta(*this, R, P, d, q))
                pair_law<true, MODE>(*this, *this, record_side{&R}, record_side{&P}, d, q, rand, locks, true,
                                     nullptr, gather);
            if (row_full(*this, R.seen_nb))
                return;
        }
    };
    using once = std::integral_constant<INT32, PAIR_ONCE>;
    using once_shared = std::integral_constant<INT32, PAIR_ONCE_SHARED>;
    if (!parallel_used || visibility_with_box || n <= 2) {
        std::vector<INT32>& partners = kernel_rands().local().partners;
        for (INT32 i = 1; i < n; ++i)
            row(i, boid_rand_kernel, PAIR_NONE, once{}, partners, nullptr);
        return;
    }
    if (script_asked(*this)) {
        run_rows_asking(*this, n, [&](INT32 i, c_rand_lin& rand, std::vector<c_boid_candidate>& list) {
            row(i, rand, PAIR_NONE, once_shared{}, kernel_rands().local().partners, &list);
        });
        return;
    }
    // Rows on several threads: a row holds what each pair writes (by boid:
    // its own boid for the whole row, the partner per pair; otherwise both
    // per pair). A row waits only for boids before its own, so the holds
    // never wait in a circle.
    const bool by_boid = lock_mode == 2;
    tbb::parallel_for(1, n, [&](INT32 i) {
        kernel_rand& local = kernel_rands().local();
        if (by_boid) {
            hold(*alive[(size_t)i]);
            row(i, local.r, PAIR_PARTNER, once_shared{}, local.partners, nullptr);
            release(*alive[(size_t)i]);
        } else {
            row(i, local.r, PAIR_BOTH, once_shared{}, local.partners, nullptr);
        }
    });
}

void c_boids::run_self_walk()
{
    // Row i is the boid at i in key order (first cell, then second), its
    // partners the boids before it from i - 1 down, until one whose first
    // key lies more than the window below its own; in 2D and 3D a partner
    // whose second key lies farther than the window from its own is passed
    // over. Boxes reach past the window: then every earlier boid, in order.
    // The row stops once its boid has seen visibility_max_seen partners.
    const FLOAT64 width = std::sqrt((FLOAT64)inter_reach_sq);
    const bool bounded = !visibility_with_box && width > 0 && std::isfinite(width);
    const FLOAT64 cells = std::floor(width * std::fabs((FLOAT64)cluster_by_unit)) + 1;
    const INT64 window = cells < 8589934592.0 ? (INT64)cells : (INT64)8589934592;  // not finite: every key
    const bool plane = dimension >= 2;
    auto row = [&](INT32 i, c_rand_lin& rand, INT32 locks, auto mode, std::vector<c_boid_candidate>* gather) {
        constexpr INT32 MODE = decltype(mode)::value;
        c_boid& R = *alive[(size_t)i];
        for (INT32 j = i - 1; j >= 0; --j) {
            c_boid& P = *alive[(size_t)j];
            if (bounded) {
                if ((INT64)P.cell[0] < (INT64)R.cell[0] - window)
                    return;
                if (plane && std::llabs((INT64)P.cell[1] - (INT64)R.cell[1]) > window)
                    continue;
            }
            FLOAT32 d[3], q;
            if (pair_delta(*this, R, P, d, q))
                pair_law<true, MODE>(*this, *this, record_side{&R}, record_side{&P}, d, q, rand, locks, true,
                                     nullptr, gather);
            if (row_full(*this, R.seen_nb))
                return;
        }
    };
    using once = std::integral_constant<INT32, PAIR_ONCE>;
    using once_shared = std::integral_constant<INT32, PAIR_ONCE_SHARED>;
    if (!parallel_used || !bounded || alive_nb <= 2) {
        for (INT32 i = 1; i < alive_nb; ++i)
            row(i, boid_rand_kernel, PAIR_NONE, once{}, nullptr);
        return;
    }
    if (script_asked(*this)) {
        run_rows_asking(*this, alive_nb, [&](INT32 i, c_rand_lin& rand, std::vector<c_boid_candidate>& list) {
            row(i, rand, PAIR_NONE, once_shared{}, &list);
        });
        return;
    }
    // Rows on several threads: a row holds what each pair writes (by boid:
    // its own boid for the whole row, the partner per pair; otherwise both
    // per pair). A row waits only for boids before its own, so the holds
    // never wait in a circle.
    const bool by_boid = lock_mode == 2;
    tbb::parallel_for(1, alive_nb, [&](INT32 i) {
        c_rand_lin& rand = kernel_rands().local().r;
        if (by_boid) {
            hold(*alive[(size_t)i]);
            row(i, rand, PAIR_PARTNER, once_shared{}, nullptr);
            release(*alive[(size_t)i]);
        } else {
            row(i, rand, PAIR_BOTH, once_shared{}, nullptr);
        }
    });
}

namespace {

// A boid of a pass against another set with its two keys (the second 0 in
// 1D), and the pass's lists: this set's boids, the other set's, and for
// each of the other set's the end of the run of its first key.
struct keyed_boid {
    INT64 a, b;
    c_boid* boid;
};
struct other_pass_lists {
    std::vector<keyed_boid> own, other;
    std::vector<INT32> run_end;
};
// The lists of the passes running on this thread, one per depth: a script
// call of a pass may update another set, whose own pass runs inside it.
thread_local std::deque<other_pass_lists> other_lists_stack;
thread_local size_t other_lists_depth = 0;

class other_lists_scope {
public:
    other_lists_scope()
    {
        if (other_lists_stack.size() <= other_lists_depth)
            other_lists_stack.emplace_back();
        lists_ = &other_lists_stack[other_lists_depth++];
    }
    ~other_lists_scope() { --other_lists_depth; }
    other_lists_scope(const other_lists_scope&) = delete;
    other_lists_scope& operator=(const other_lists_scope&) = delete;
    other_pass_lists& lists() const { return *lists_; }

private:
    other_pass_lists* lists_;
};

// Holds the other set of a pass for its length: its module is busy (not
// deleted nor replaced) and the pass is a step on it (a pool made again or
// freed, a kill of every boid, waits for the pass's end).
class other_set_hold {
public:
    explicit other_set_hold(c_boids& set) : busy_(set.owner), step_(set) {}
    other_set_hold(const other_set_hold&) = delete;
    other_set_hold& operator=(const other_set_hold&) = delete;

private:
    const c_obj_busy busy_;
    const c_boids_step step_;
};

bool key_before(const keyed_boid& x, const keyed_boid& y)
{
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

// The boids in key order, ties in the set's own order: the list as it is
// when it is in order already (the set's cluster step sorted it).
void key_order(std::vector<keyed_boid>& list)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (key_before(list[i], list[i - 1])) {
            std::stable_sort(list.begin(), list.end(), key_before);
            return;
        }
}

}  // namespace

void c_boids::run_other_pass(c_boids& other)
{
    if (dimension < 1 || dimension > 3)
        return;
    const sim_range range("Other inter");
    const INT32 m = std::min(other.alive_nb, (INT32)other.alive.size());
    if (m < 1 || alive_nb < 1)
        return;
    // Each boid of this set scans the other set's boids in the order of
    // their keys, from the first whose first key lies within the window
    // below its own, while the first key stays within the window above it
    // (in 2D and 3D only those whose second key lies within the window of
    // its own), until it has seen visibility_max_seen partners. The keys of
    // both sets are their cells on this set's axes and scale at their
    // positions now: the other set's own cells may be cut on another scale
    // or date from before its last move, and a window over them would pass
    // over boids within reach.
    const bool plane = dimension >= 2;
    const INT32 axis_a = plane ? axes_2d[0] : axis_1d, axis_b = axes_2d[1];
    // The script calls of the pass may update or delete the other set: it
    // is held until the pass ends.
    const other_set_hold hold(other);
    // The pass runs on the thread of this set's update; a pair still holds
    // what it writes as the set's lock method says (by boid: the partner;
    // by contact: the boid, then the partner).
    const INT32 locks = lock_mode == 2 ? PAIR_PARTNER : lock_mode == 3 ? PAIR_BOTH : PAIR_NONE;
    const other_lists_scope scope;
    other_pass_lists& lists = scope.lists();
    auto keyed = [&](std::vector<keyed_boid>& list, c_boid* const* boids, INT32 n) {
        list.resize((size_t)n);
        for (INT32 i = 0; i < n; ++i) {
            c_boid* b = boids[i];
            list[(size_t)i] = {cell_of(b->pos[axis_a], cluster_by_unit),
                               plane ? cell_of(b->pos[axis_b], cluster_by_unit) : 0, b};
        }
        key_order(list);
    };
    keyed(lists.own, alive.data(), alive_nb);
    keyed(lists.other, other.alive.data(), m);
    lists.run_end.resize((size_t)m);
    for (INT32 j = m; j-- > 0;)
        lists.run_end[(size_t)j] =
            j + 1 < m && lists.other[(size_t)j + 1].a == lists.other[(size_t)j].a ? lists.run_end[(size_t)j + 1] : j + 1;
    // The window: the keys a pair within reach can be apart, boxes widening
    // the reach by the widest two.
    FLOAT64 width = std::sqrt((FLOAT64)inter_reach_sq);
    if (visibility_with_box) {
        FLOAT32 widest = 0;
        for (const c_boids* s : {(const c_boids*)this, (const c_boids*)&other}) {
            const INT32 n = s == this ? alive_nb : m;
            for (INT32 i = 0; i < n; ++i)
                for (const FLOAT32 h : s->alive[(size_t)i]->box_half)
                    if (!(h <= widest))
                        widest = h;
        }
        width += 2 * (FLOAT64)widest;
    }
    const FLOAT64 cells = std::floor(width * std::fabs((FLOAT64)cluster_by_unit)) + 1;
    const INT64 window = cells < 8589934592.0 ? (INT64)cells : (INT64)8589934592;  // not finite: every key
    for (const keyed_boid& a : lists.own) {
        c_boid& A = *a.boid;
        INT32 j = (INT32)(std::lower_bound(lists.other.begin(), lists.other.end(), a.a - window,
                                           [](const keyed_boid& x, INT64 key) { return x.a < key; }) -
                          lists.other.begin());
        bool full = false;
        while (!full && j < m && lists.other[(size_t)j].a <= a.a + window) {
            const INT32 run = lists.run_end[(size_t)j];
            INT32 k = j;
            if (plane)
                k = (INT32)(std::lower_bound(lists.other.begin() + j, lists.other.begin() + run, a.b - window,
                                             [](const keyed_boid& x, INT64 key) { return x.b < key; }) -
                            lists.other.begin());
            for (; !full && k < run; ++k) {
                if (plane && lists.other[(size_t)k].b > a.b + window)
                    break;
                c_boid& B = *lists.other[(size_t)k].boid;
                if ((B.flags & BOID_ALIVE) != 0)
                    pair_step<false, PAIR_ONCE>(*this, other, A, B, boid_rand_kernel, locks);
                full = row_full(*this, A.seen_nb);
            }
            j = run;
        }
    }
}

void c_boids::score_tests()
{
    const INT32 total = test_sucess + test_failed;
    test_score = total != 0 ? 100.f * (FLOAT32)test_sucess / (FLOAT32)total : 0.f;
}

void c_boids::update_interactions()
{
    const FLOAT32 time_factor_exp = repulse_exponent;
    auto pass_values = [&](FLOAT32 r, FLOAT32 strength, FLOAT32 reach, FLOAT32 radius_sum, FLOAT32 separation,
                           FLOAT32 factor) {
        inter_r = r;
        inter_r_sq = r * r;
        inter_r_inv = r != 0 ? 1 / r : FLT_MAX;
        inter_strength = strength * std::pow((FLOAT32)dt_inv, time_factor_exp);
        inter_radius_sum = radius_sum;
        inter_reach = reach;
        const FLOAT32 total = radius_sum + reach;
        inter_reach_sq = total * total;
        inter_window = (INT32)(total * cluster_by_unit + 1);
        inter_separation_sq = separation * separation;
        inter_separation_jitter = total * 2 * factor;
    };
    flocking_sq = flocking_eff * flocking_eff;
    flocking_interior_sq = flocking_sq * flocking_distance_interior * flocking_distance_interior;
    steering_sq = steering_eff * steering_eff;
    visibility_on = visibility_use && (repulse_visibility_use || flocking_visibility_use || steering_visibility_use) &&
                    visibility_angle < 1;
    visibility_repulse = visibility_on && repulse_visibility_use;
    visibility_flocking = visibility_on && flocking_visibility_use;
    visibility_steering = visibility_on && steering_visibility_use;
    // The script's pair: this set on both sides, without boids until a
    // contact names them (a boid is only ever named with its own set). It
    // is this step's: the pair found before (a contact hook of another set
    // that updates this one) is put back at the end, but for the entries of
    // a set that freed its pool meanwhile.
    boid_script_context kept = boid_script_now;
    boid_script_keep(&kept);
    struct put_back {
        boid_script_context& kept;
        ~put_back()
        {
            boid_script_unkeep(&kept);
            boid_script_now.a = kept.a;
            boid_script_now.set_a = kept.set_a;
            boid_script_now.b = kept.b;
            boid_script_now.set_b = kept.set_b;
        }
    } const back{kept};
    boid_script_now.a = boid_script_now.b = nullptr;
    boid_script_now.set_a = boid_script_now.set_b = this;
    const boid_script_services& script = boid_script_service;
    contact_fn_ref = contact_do_lua && script.contact_ref != nullptr ? script.contact_ref() : -2;
    if (repulse_do_lua && script.set_universe != nullptr)
        script.set_universe(this, universe);
    // A script answer of 0 (or no number) keeps the sets apart.
    auto repulses = [&](INT32 other_id) {
        if (!repulse_do_lua || script.is_repulse == nullptr)
            return true;
        const FLOAT32 answer = script.is_repulse(this, id, other_id);
        return answer == answer && answer != 0;
    };
    // The pass within the set.
    if (repulses(id)) {
        pass_values(repulse_eff, repulse_eff > 0 ? repulse_influence : 0.f, distance_max, 2 * internal_radius,
                    repulse_force_separation_distance, repulse_force_separation_factor);
        test_sucess = test_failed = 0;
        run_self_pass();
        score_tests();
    }
    // The passes against the other sets of the universe.
    c_boid_universe* u = c_boid_universe::current();
    if (repulse_by_other != 0 && u == nullptr)
        error("Boids universe empty, should not can happen even at start of a boid stuff");
    if (repulse_by_other != 0 && u != nullptr) {
        for (c_boids* o : u->members_prev) {
            if (o == this)
                continue;
            boid_script_now.b = nullptr;
            boid_script_now.set_b = o;
            if (!repulses(o->id))
                continue;
            FLOAT32 r = repulse_eff, strength = repulse_influence;
            if (repulse_by_other == 2) {
                r = repulse_by_other_distance;
                strength = repulse_by_other_influence;
            } else if (repulse_by_other == 3) {
                r = o->repulse_by_other_distance;
                strength = o->repulse_by_other_influence;
            }
            pass_values(r, strength, r, o->internal_radius + internal_radius,
                        std::max(o->repulse_force_separation_distance, repulse_force_separation_distance),
                        std::max(o->repulse_force_separation_factor, repulse_force_separation_factor));
            test_sucess = test_failed = 0;
            run_other_pass(*o);
            score_tests();
        }
    }
    // The script's function is looked up again at the next step: this
    // step's reference goes.
    if (contact_fn_ref != -2 && script.contact_release != nullptr)
        script.contact_release(contact_fn_ref);
    contact_fn_ref = -2;
}
