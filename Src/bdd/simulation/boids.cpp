// The boid set's pool, lists, births, kills and update (boids.h). The
// movement is in boid_move.cpp. View thread only.
#include "bdd/simulation/boids.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <optional>

#include <unistd.h>

#include <tbb/task_arena.h>

#include "base/parallel.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/run_once.h"
#include "bdd/bdd.h"
#include "bdd/simulation/master_boid.h"
#include "draw/sin_table.h"
#include "object/obj_ui.h"

// One generator per use, so that drawing more of one kind, such as birth ids, does not shift the
// sequence of the others. They start from the same seed.
c_rand_lin boid_rand_id(8);
c_rand_lin boid_rand_step(8);
c_rand_lin boid_rand_box(8);
c_rand_lin boid_rand_kernel(8);

namespace {

// The whole part of a count kept in a float, within lo .. hi: a count of
// 10^38 (or one that is no number, taken as 0) is no 32-bit count.
INT32 whole_count(FLOAT32 v, INT32 lo, INT32 hi)
{
    // v == v fails only for a value that is no number. The bounds are compared in double before
    // the cast, since casting a value outside the 32-bit range is undefined. 2.7 gives 2, and -0.5
    // gives -1 before the bounds apply.
    const FLOAT64 f = v == v ? std::floor(static_cast<FLOAT64>(v)) : 0.0;
    return f >= hi ? hi : f <= lo ? lo : static_cast<INT32>(f);
}

// The contact array is bounded whatever the pool: pairs of 2048 boids.
constexpr INT32 CONTACT_BOIDS_MAX = 2048;

// The bytes of the machine's memory: a pool that needs more is refused
// before it is tried, rather than left to the system's overcommit.
size_t memory_bytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    // When the system does not report its memory the largest size is returned, so the check in
    // alloc refuses nothing.
    return pages > 0 && page > 0 ? (size_t)pages * (size_t)page : (size_t)-1;
}
}  // namespace

boid_script_services boid_script_service;
boid_script_context boid_script_now;
boid_point_services boid_point_service;

namespace {
// The kept copies of the script context (boid_script_keep).
std::vector<boid_script_context*>& kept_contexts()
{
    // Never deleted, so a set destroyed while the process ends can still walk the list in dealloc.
    static auto* list = new std::vector<boid_script_context*>();  // lives for the process
    return *list;
}
}  // namespace

void boid_script_keep(boid_script_context* kept)
{
    if (kept)
        kept_contexts().push_back(kept);
}

// Removes the latest entry for this context, so one kept twice must be let go twice. The list
// holds plain pointers that dealloc writes through: a context has to be taken off before it is
// destroyed.
void boid_script_unkeep(boid_script_context* kept)
{
    std::vector<boid_script_context*>& list = kept_contexts();
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == kept) {
            list.erase(list.begin() + (std::ptrdiff_t)i);
            return;
        }
}

namespace {
// The script context names the boid b of set s.
void make_current(c_boids* s, c_boid* b)
{
    boid_script_now.cur = b;
    boid_script_now.cur_set = s;
}
}  // namespace

c_boids::c_boids() = default;

c_boids::~c_boids()
{
    // The set leaves the universes first, as other sets find it through them. The queue and depth
    // are then cleared so that dealloc frees the pool now instead of putting itself off.
    c_boid_universe::remove_set_everywhere(this);
    // Nothing is put off past the set's own end.
    after_steps.clear();
    step_depth = 0;
    dealloc();
    if (placer_impl != nullptr && boid_point_service.placer_free != nullptr)
        boid_point_service.placer_free(placer_impl);
    placer_impl = nullptr;
}

void* c_boids::feed() const
{
    // Looked up at each use: the dots module may go between two updates.
    return feed_bdd_point && boid_point_service.dots != nullptr ? boid_point_service.dots() : nullptr;
}

namespace {
void dot_delete(void* dots, const c_boid* b)
{
    if (dots != nullptr && boid_point_service.dot_delete != nullptr)
        boid_point_service.dot_delete(dots, (INT32)b->id);
}
}  // namespace

// Removes the dots of the living boids without killing them. dealloc does not do this, so it has
// to be called while living is still filled.
void c_boids::delete_dots()
{
    void* const dots = living.empty() ? nullptr : feed();
    if (dots == nullptr)
        return;
    for (const c_boid* b : living)
        if ((b->flags & BOID_ALIVE) != 0)
            dot_delete(dots, b);
}

c_print_repeat& boid_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

namespace {
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}
}  // namespace

// Formats the message into 512 bytes, cutting a longer one, and lets the shared repeat rule decide
// whether it is printed. The format is the key, so messages that differ only in their numbers
// count as repeats of each other.
void c_boids::error(C_PCHAR format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One site per format; the count lines name the message.
    if (!boid_error_repeat().admit(format, &tell_repeats, line))
        return;
    if (owner != nullptr)
        owner->print_error("%s", line);
    else
        ::print_error("%s", line);
}

// Marks a stretch of work during which the pool and lists must stay put. Steps nest: kill_one
// opens one inside that of update, and only the end of the outermost runs what after_step has
// queued.
c_boids_step::c_boids_step(c_boids& set) : _set(set)
{
    ++_set.step_depth;
}

c_boids_step::~c_boids_step()
{
    if (--_set.step_depth > 0)
        return;
    // What the steps put off, in the order asked; what that asks in turn
    // comes after, for a bounded number of rounds.
    for (INT32 round = 0; round < 16 && !_set.after_steps.empty(); ++round) {
        // The queue is moved to a local list before it runs. A queued call may open a step of its
        // own, which would add to after_steps or run it while it is being walked.
        std::vector<std::function<void()>> now;
        now.swap(_set.after_steps);
        for (std::function<void()>& fn : now)
            fn();
    }
    // Calls still queued after 16 rounds are dropped, which ends a chain of calls that keep asking
    // for more.
    _set.after_steps.clear();
}

void c_boids::after_step(std::function<void()> fn)
{
    if (step_depth > 0)
        after_steps.push_back(std::move(fn));
    else
        fn();
}

// Replaces the whole pool with n spare boids; the living ones are lost. Asking for the present
// size does nothing. On failure the old pool is gone as well, allocated_nb stays 0 and
// alloc_refused_nb holds the size refused.
bool c_boids::alloc(INT32 n)
{
    if (n < 0)
        n = 0;
    if (n == allocated_nb)
        return true;
    if (step_depth > 0) {
        after_step([this, n] { alloc(n); });
        // True here means that the request is queued for the end of the step, not that the memory
        // has been obtained.
        return true;
    }
    dealloc();
    kill_all();
    death_nb = birth_nb = 0;
    id_counter = 0;
    contact_nb = 0;
    alloc_refused_nb = -1;
    const INT32 m = std::min(n, CONTACT_BOIDS_MAX);
    // One slot per pair: 100 boids give 100 * 99 / 2 = 4950. The cap of 2048 boids gives 2096128,
    // which fits the 32-bit contact_capacity.
    const size_t capacity = (size_t)m * (size_t)(m > 0 ? m - 1 : 0) / 2;
    // What one boid costs: itself, its places in alive and drawn, three floats in each of three
    // arrays, and an estimate for its entries in the spare and living lists.
    const size_t per_boid = sizeof(c_boid) + 2 * sizeof(c_boid*) + 9 * sizeof(FLOAT32) + 2 * sizeof(c_boid*);
    const size_t needed = (size_t)n * per_boid + capacity * sizeof(c_boid_contact);
    if (needed > memory_bytes()) {
        error("%s() can't allocate %d boids: the set stays empty", "c_boids::alloc", n);
        alloc_refused_nb = n;
        return false;
    }
    try {
        // The lists point into server, so it must not be resized again while they hold boids; a
        // new size goes through dealloc.
        server.resize((size_t)n);
        alive.assign((size_t)n, nullptr);
        drawn.assign((size_t)n, nullptr);
        positions.assign((size_t)n * 3, 0.f);
        field_shift.assign((size_t)n * 3, 0.f);
        repulse_field.assign((size_t)n * 3, 0.f);
        contacts.resize(capacity);
    } catch (const std::bad_alloc&) {
        // Some of the arrays may already have been made, and dealloc frees those.
        dealloc();
        error("%s() can't allocate %d boids: the set stays empty", "c_boids::alloc", n);
        alloc_refused_nb = n;
        return false;
    } catch (const std::length_error&) {
        dealloc();
        error("%s() can't allocate %d boids: the set stays empty", "c_boids::alloc", n);
        alloc_refused_nb = n;
        return false;
    }
    for (c_boid& b : server) {
        b.world = this;
        b.boids = this;
        spare.push_back(&b);
    }
    allocated_nb = n;
    contact_capacity = (INT32)capacity;
    return true;
}

// Frees the pool and forgets every pointer into it. Inside a step it is put off, since hooks and
// loops further up the stack still hold boids.
void c_boids::dealloc()
{
    if (step_depth > 0) {
        after_step([this] { dealloc(); });
        return;
    }
    // Clears the places in a script context that name this set's boids. The kept copies are
    // treated like the live context, as they would point into freed memory just the same.
    auto forget = [this](boid_script_context& now) {
        if (now.cur_set == this)
            now.cur = nullptr, now.cur_set = nullptr;
        if (now.set_a == this)
            now.a = nullptr, now.set_a = nullptr;
        if (now.set_b == this)
            now.b = nullptr, now.set_b = nullptr;
    };
    forget(boid_script_now);
    for (boid_script_context* kept : kept_contexts())
        forget(*kept);
    // Emptied before kill_all, which therefore finds no boids: freeing a pool calls no kill hook
    // and deletes no dot.
    living.clear();
    spare.clear();
    to_kill.clear();
    kill_all();
    alive_nb = 0;
    nb_draw = 0;
    contact_nb = 0;
    // Freed, not only emptied: a large pool gives its memory back.
    std::vector<c_boid_contact>().swap(contacts);
    std::vector<FLOAT32>().swap(positions);
    std::vector<FLOAT32>().swap(field_shift);
    std::vector<FLOAT32>().swap(repulse_field);
    std::vector<c_boid*>().swap(drawn);
    std::vector<c_boid*>().swap(alive);
    std::vector<c_boid>().swap(server);
    allocated_nb = 0;
    contact_capacity = 0;
}

// Moves a living boid to the spare list. Null or a boid no longer alive is ignored, so being asked
// twice does no harm to the lists.
void c_boids::kill_one(c_boid* b)
{
    if (b == nullptr || (b->flags & BOID_ALIVE) == 0)
        return;
    // The hook may ask for every boid's kill, or a new pool: done once this
    // boid has gone to the spare list.
    const c_boids_step step(*this);
    if (boid_script_service.killed) {
        // The hook runs while the boid is still flagged alive and in living, so a script can read
        // its last state.
        make_current(this, b);
        boid_script_service.killed(this, b);
    }
    dot_delete(feed(), b);
    b->flags &= ~BOID_ALIVE;
    // Added at the back while update takes from the front, so a freed boid waits behind the other
    // spare ones before it is used again.
    spare.push_back(b);
    living.erase(std::remove(living.begin(), living.end(), b), living.end());
}

void c_boids::kill_all()
{
    // Asked by a kill hook of this very walk: the line of the run-once rule.
    if (step_depth > 0 && !killing_all.load()) {
        after_step([this] { kill_all(); });
        return;
    }
    // Refuses a second entry while a walk is going on. Such a call gets this far because the test
    // above lets it through when killing_all is set.
    const c_run_once once(killing_all, "c_boids::kill_all", "the kill of every boid");
    if (!once.entered())
        return;
    const c_boids_step step(*this);
    void* const dots = living.empty() ? nullptr : feed();
    // Walks a copy, because a hook may call kill_one, which edits living. A boid killed that way
    // has lost BOID_ALIVE and is skipped, so its hook runs once.
    for (c_boid* b : std::vector<c_boid*>(living.begin(), living.end())) {
        if ((b->flags & BOID_ALIVE) == 0)
            continue;
        if (boid_script_service.killed) {
            make_current(this, b);
            boid_script_service.killed(this, b);
        }
        dot_delete(dots, b);
    }
    // The flags fall only after the hooks have run, so a hook still sees the rest of the set as
    // living.
    for (c_boid* b : living)
        b->flags &= ~BOID_ALIVE;
    for (c_boid* b : living)
        spare.push_back(b);
    living.clear();
    alive_nb = 0;
}

void c_boids::restart()
{
    kill_all();
    birth_nb = 0;
    death_nb = 0;
    id_counter = 0;
    contact_nb = 0;
}

bool c_boids::kill_by_id(UINT32 boid_id)
{
    if (birth_id != ID_FROM_INDEX) {
        error("%s() unimplemented for id_type %d", "c_boids::kill_by_id", birth_id);
        return false;
    }
    // The low 24 bits are the number, the top 8 the set. With ID_FROM_INDEX the number is the
    // index plus one, so 0x03000005 means boid 4 of the pool and 0 means none.
    const INT32 number = (INT32)(boid_id & 0xFFFFFFu);
    if (number == 0 || number > allocated_nb) {
        error("%s() try to kill boid with id %d when there is only %d boids with ID_FROM_INDEX",
              "c_boids::kill_by_id", number, allocated_nb);
        return false;
    }
    kill_next_update(get(number - 1));
    return true;
}

void c_boids::kill_next_update(c_boid* b)
{
    if (b == nullptr) {
        error("%s() can't kill null boid", "c_boids::kill_next_update");
        return;
    }
    // The boid is only queued; update kills it in its kill step. The set keeps one entry however
    // often it is asked, and the message about a repeat is optional.
    if (!to_kill.insert(b).second && verbose_multiple_kill)
        error("%s() try to kill a boid %d/%d already on the kill list", "c_boids::kill_next_update",
              (INT32)(b->id >> 24), (INT32)(b->id & 0xFFFFFFu));
}

// Copies the values, so the caller's arrays may go afterwards. Without a position the boid is born
// at birth_origin, without a speed it starts at rest.
void c_boids::push_create_request(const FLOAT32* pos, const FLOAT32* speed)
{
    c_boid_create_request r;
    r.has_pos = pos != nullptr;
    for (INT32 a = 0; a < 3; ++a) {
        r.pos[a] = pos != nullptr ? pos[a] : 0.f;
        r.speed[a] = speed != nullptr ? speed[a] : 0.f;
    }
    create_requests.push_back(r);
}

namespace {
// Sorts a list by reference and drops the repeats; the number dropped.
INT32 dedup(std::deque<c_boid*>& list)
{
    // Sorting leaves the list in address order. update marks deaths from the front of living, so
    // turning the duplicate check on changes which boids die first.
    std::sort(list.begin(), list.end());
    const auto end = std::unique(list.begin(), list.end());
    const INT32 removed = (INT32)(list.end() - end);
    list.erase(end, list.end());
    return removed;
}
}  // namespace

void c_boids::clean_dup(C_PCHAR label)
{
    const sim_range range("clean_dup");
    if (INT32 n = dedup(living); n > 0)
        error("Boids %d got rid of living %d duplicates. this should not happen %s", id, n, label);
    if (INT32 n = dedup(spare); n > 0)
        error("Boids %d got rid of unused %d duplicates. this should not happen %s", id, n, label);
}

void c_boids::prepare_box()
{
    c_living_box& x = box;
    // Starts from a fresh box, so nothing of the last update remains when the box is off or has no
    // type on any axis.
    x = c_living_box{};
    if (!box_active)
        return;
    bool any = false;
    for (INT32 a = 0; a < 3; ++a) {
        // A type for the whole box overrides the types set per axis.
        x.type[a] = box_type != 0 ? box_type : box_type_axis[a];
        any = any || x.type[a] != 0;
    }
    if (!any)
        return;
    x.border_inv = box_border_size != 0 ? 1 / box_border_size : FLT_MAX;
    FLOAT32 largest = 0;
    bool repulse = false;
    for (INT32 a = 0; a < 3; ++a) {
        x.size[a] = box_size[a] * box_size_factor;
        x.half[a] = x.size[a] / 2;
        x.min[a] = box_center[a] - x.half[a];
        x.max[a] = box_center[a] + x.half[a];
        largest = std::max(largest, box_size[a]);
        repulse = repulse || x.type[a] == LIVING_BOX_REPULSE;
    }
    if (box_sphere) {
        // largest was taken before scaling, hence the factor here: sizes 10, 20, 10 with factor
        // 0.5 give a radius of 5.
        x.sphere_radius = largest * box_size_factor / 2;
        x.sphere_radius_sq = x.sphere_radius * x.sphere_radius;
    }
    // Without a Repulse axis this is 0, and step then skips the wall forces, those of the sphere
    // included. It reads dt_inv, so update sets that first.
    x.force_factor = repulse ? (FLOAT64)(std::pow((FLOAT32)dt_inv, box_exponent) * box_influence) : 0.0;
}

// Gives birth to a boid the caller has just taken off the spare list. The oldest waiting request
// is used up if there is one; otherwise the placer chooses a spot around birth_origin.
void c_boids::create_one(c_boid* b)
{
    const bool with_request = !create_requests.empty();
    c_boid_create_request r;
    if (with_request) {
        r = create_requests.front();
        create_requests.pop_front();
    }
    const FLOAT32* origin = with_request && r.has_pos ? r.pos : birth_origin;
    UINT32 number = 0;
    switch (birth_id) {
    case ID_INCREMENT:
        number = (UINT32)++id_counter;
        break;
    case ID_FROM_INDEX:
        // The plus one keeps 0 free, and kill_by_id takes it off again.
        number = (UINT32)(b - server.data()) + 1;
        break;
    default:
        number = (boid_rand_id.next() >> 12) + 1;
        break;
    }
    if (with_request) {
        for (INT32 a = 0; a < 3; ++a) {
            // The previous positions are set as well, so that a boid reused from the pool does not
            // appear to jump from where it last was.
            b->pos[a] = b->pos_draw[a] = b->pos_prev[a] = b->pos_draw_prev[a] = origin[a];
            b->speed[a] = b->speed_prev[a] = r.speed[a];
        }
    } else if (dimension >= 1 && dimension <= 3) {
        // The birth mask's placement around the origin (the origin itself
        // without a placer).
        FLOAT32 p[4] = {0, 0, 0, 0};
        if (placer_impl != nullptr && boid_point_service.placer_place != nullptr &&
            !boid_point_service.placer_place(placer_impl, (INT32)number, p))
            p[0] = p[1] = p[2] = 0;
        for (INT32 a = 0; a < 3; ++a)
            b->pos[a] = origin[a];
        if (dimension == 1) {
            // In 1D the placer's first value is used whichever axis the set moves on; in 2D its
            // first two go to the two axes of the plane.
            b->pos[axis_1d] += p[0] * birth_size_scaled[axis_1d];
        } else if (dimension == 2) {
            b->pos[axes_2d[0]] += p[0] * birth_size_scaled[axes_2d[0]];
            b->pos[axes_2d[1]] += p[1] * birth_size_scaled[axes_2d[1]];
        } else {
            for (INT32 a = 0; a < 3; ++a)
                b->pos[a] += p[a] * birth_size_scaled[a];
        }
        for (INT32 a = 0; a < 3; ++a) {
            b->pos_prev[a] = b->pos_draw[a] = b->pos[a];
            b->speed[a] = 0;
        }
    }
    // The set's id sits above a 24-bit number: set 3, number 5 gives 0x03000005.
    b->id = ((UINT32)id << 24) | (number & 0xFFFFFFu);
    // Clears bits 1 to 4, left from the boid's earlier life, and keeps the others.
    b->flags = (b->flags & ~0x1Eu) | BOID_ALIVE;
    b->isolated_time = 0;
    living.push_back(b);
    // Called once the boid has its id and is in living, so the hook can treat it like the others.
    if (boid_script_service.created) {
        make_current(this, b);
        boid_script_service.created(this, b);
    }
    if (point_feed != nullptr && boid_point_service.dot_new != nullptr)
        boid_point_service.dot_new(point_feed, (INT32)b->id);
    // Takes one birth off the count, requested ones too, and leaves the fraction for later: 2.6 is
    // 0.6 after two births.
    birth_nb = std::max(birth_nb - 1, 0.f);
}

// Runs one step of the set: births, deaths, interactions, movement, then the pass that removes
// flagged boids and collects what is drawn. Registration, axes and placer come before the test of
// move, so a set that stands still is still seen by the others in its universe.
void c_boids::update(FLOAT32 step_dt, bool record)
{
    // What the hooks of the update ask of the pool and the lists waits for
    // its end.
    const c_boids_step whole(*this);
    // 1. The universe, for the other sets of this frame.
    c_boid_universe::select(universe);
    // Adds to whichever universe is current, so the select just before it must stay there.
    c_boid_universe::register_set(this);
    // 2. The axes of the current model node: the 1D axis is its object axis,
    // the plane its two others.
    INT32 axis = axis_1d;
    FLOAT32 size[3];
    if (bdd_layer_service.model != nullptr && bdd_layer_service.model(&axis, size) && axis >= 0 && axis < 3) {
        axis_1d = axis;
        axes_2d[0] = (axis + 1) % 3;
        axes_2d[1] = (axis + 2) % 3;
    }
    // 3. The birth placer.
    const boid_point_services& points = boid_point_service;
    if (placer_impl == nullptr && points.placer_make != nullptr)
        placer_impl = points.placer_make();
    if (placer_impl != nullptr && points.placer_update != nullptr)
        points.placer_update(placer_impl, placer);
    // 4.
    if (!move || !(step_dt > 0))
        return;
    // 5.
    std::optional<sim_range> first;
    // Held in an optional so that the first range can be ended midway while the variables of this
    // part stay in scope.
    first.emplace("Boids update 1");
    if (check_duplicate > 0)
        clean_dup("begin update");
    // 6.
    dt = step_dt;
    // step_dt is above 0 here, so the division holds. step, prepare_box and update_fields read
    // these values.
    dt_inv = 1 / dt;
    dt_inv_sq = dt_inv * dt_inv;
    if (curvature_limit) {
        // The setting is in turns per second: 0.25 with dt 0.04 is a hundredth of a turn, about
        // 0.063 radians.
        const FLOAT64 angle = (FLOAT64)curvature_turn_by_sec * 2 * M_PI * dt;
        turn_sin = std::sin(angle);
        turn_cos = std::cos(angle);
    }
    // 7. Births.
    birth_nb = std::max(birth_nb + (FLOAT32)dt * birth_rate, 0.f);
    // A rate of 30 with dt 0.04 adds 1.2, so one boid is due and 0.2 stays for the next update.
    // The bound leaves room for the sums below to stay within 32 bits.
    INT32 to_create = whole_count(birth_nb, 0, INT32_MAX / 4) + (INT32)create_requests.size();
    // 8. The floor of the living count.
    const INT32 L = (INT32)living.size();
    const INT32 F = std::min(nb_alive_min, nb_alive_max);
    // With 3 living, 2 to create and a floor of 10, to_create becomes 7.
    if (L + to_create < F)
        to_create = std::max(F - L, 0);
    // 9.
    if (L + to_create == 0)
        return;
    // 10. The death box.
    first.reset();
    sim_range second("Boids update 2");
    if (death_box) {
        for (INT32 a = 0; a < 3; ++a) {
            const FLOAT32 size = death_box_size[a] * death_box_size_factor;
            // A negative size would swap the two ends, so they are sorted below; step needs min
            // below max.
            const FLOAT32 p = death_box_origin[a] - size / 2, q = death_box_origin[a] + size / 2;
            death_box_min[a] = std::min(p, q);
            death_box_max[a] = std::max(p, q);
        }
    }
    // 11 - 13.
    record_contacts = record;
    noise_on = speed_noise != 0;
    target_on = target_active && target.influence != 0;
    if (target_on)
        target.update_axes();
    // 14 - 18. The interaction distances of this update.
    const master_boid_settings& m = g_master_boid;
    repulse_eff = m.distance_scale * repulse_distance * m.repulse_distance_scale;
    // A distance of 0 means that the interaction is off. Written as a negation, the test also
    // turns off a distance that is no number.
    if (!(m.repulse && repulse_active && repulse_influence != 0 && repulse_eff > 0))
        repulse_eff = 0;
    flocking_eff = m.distance_scale * flocking_distance * m.flocking_distance_scale;
    if (!(m.flocking && flocking_active && flocking_influence != 0 && flocking_eff > 0))
        flocking_eff = 0;
    steering_eff = m.distance_scale * steering_distance * m.steering_distance_scale;
    if (!(m.steering && steering_active && steering_influence != 0 && steering_eff > 0))
        steering_eff = 0;
    // 15. The node whose field gives the repulse distances.
    const meca_deform_services& deform = meca_deform_service;
    repulse_field_node = nullptr;
    switch (repulse_distance_field_deformer) {
    case 0:
        break;
    case 1:
        repulse_field_node = deform.current != nullptr ? deform.current() : nullptr;
        break;
    case 2:
        repulse_field_node = deform.previous != nullptr ? deform.previous() : nullptr;
        break;
    default:
        error("Unknown field type %d", repulse_distance_field_deformer);
        break;
    }
    repulse_field_on = repulse_eff > 0 && repulse_distance_field && repulse_field_node != nullptr;
    if (repulse_field_on) {
        FLOAT32 zero = repulse_distance_field_zero, one = repulse_distance_field_one;
        if (repulse_distance_field_inverse)
            std::swap(zero, one);
        // Field values 0 and 1 map to eff * zero and eff * one. With eff 2, zero 0.5 and one 1,
        // base and span are both 1, so the radius runs from 1 to 2.
        repulse_field_base = repulse_eff * zero;
        repulse_field_span = repulse_eff * one - repulse_field_base;
    }
    // Zero when the three interactions are off, and the interaction pass is then skipped.
    distance_max = std::max(repulse_eff, std::max(flocking_eff, steering_eff));
    // 19 - 21.
    death.update_axes();
    for (INT32 a = 0; a < 3; ++a)
        birth_size_scaled[a] = birth_size[a] * birth_size_factor;
    prepare_box();
    // 22. The cone's cosine (the angle in turns).
    visibility_cos = sin_turn((FLOAT64)visibility_angle / 2 + 0.25);
    // 23. The dots module fed this update.
    point_feed = feed();
    // 24.
    update_derived();
    // 25. The kill set.
    if (!to_kill.empty()) {
        if (check_duplicate > 1)
            clean_dup("before kill");
        const sim_range range("to_kill");
        // The kill hooks may ask for more kills: those wait for the next
        // update, the walk goes over the set as it was.
        std::set<c_boid*> walked;
        walked.swap(to_kill);
        for (c_boid* b : walked)
            kill_one(b);
        if (check_duplicate > 1)
            clean_dup("after kill");
    }
    // 26. Deaths.
    death_nb += (FLOAT32)dt * death_rate;
    // Counted again after the kills, so N may be below L. It is also the number of rows moved
    // further down.
    const INT32 N = (INT32)living.size();
    INT32 K = whole_count(death_nb, INT32_MIN / 4, L);
    // Corrects the deaths so that the population lands within its bounds. With 100 living, 2 due
    // to die, 10 to create and a maximum of 105, the total would be 108, so K rises to 5.
    if (N - K + to_create > nb_alive_max)
        K += N - K + to_create - nb_alive_max;
    else if (N - K + to_create < F)
        K -= F - (N - K + to_create);
    K = std::max(K, 0);
    // 27.
    INT32 marked = 0;
    if (K > 0) {
        const sim_range range("dying_needed");
        // New boids join at the back, so deaths start with the oldest. One already dying uses up a
        // place in K but is not counted in marked. The flag only starts the dying: the boid stays
        // in living until it is killed.
        for (INT32 i = 0; i < K && i < (INT32)living.size(); ++i) {
            c_boid* b = living[(size_t)i];
            if ((b->flags & BOID_DYING) == 0) {
                b->flags |= BOID_DYING;
                marked++;
            }
        }
        if (check_duplicate > 1)
            clean_dup("after dying_needed");
    }
    // Only the boids newly marked are paid for; the rest is carried over, up to N.
    death_nb = std::max(0.f, std::min(death_nb - (FLOAT32)marked, (FLOAT32)N));
    // 28. Creation.
    if (to_create > 0) {
        const sim_range range("Create");
        // Stops when the pool is used up. Requests still waiting then are reported and dropped
        // below.
        for (INT32 i = 0; i < to_create && !spare.empty(); ++i) {
            c_boid* b = spare.front();
            spare.pop_front();
            create_one(b);
        }
        if (check_duplicate > 1)
            clean_dup("after create");
    }
    // 29.
    alive_nb = (INT32)living.size();
    if (!create_requests.empty()) {
        error("too many boid to create. skipping %d boids.", (INT32)create_requests.size());
        create_requests.clear();
    }
    // 30. Parallel decision.
    const INT32 min_alive = g_master_boid.parallel_min_nb_force ? g_master_boid.parallel_min_nb_alive : parallel_min_nb_alive;
    parallel_used = g_master_boid.parallel_allow && parallel_asked && use_parallel && alive_nb >= min_alive;
    // Method 1 when the rows run in sequence; otherwise the set's own method if it has one, else
    // the global one.
    lock_mode = parallel_used ? (parallel_lock_method != 0 ? parallel_lock_method : g_master_boid.parallel_lock_method) : 1;
    // 31 to 33 run isolated: the view thread, waiting for rows of this
    // update, runs only those (the script's contact function is asked
    // between the pass's phases, on the view thread, never inside a row).
    tbb::this_task_arena::isolate([&] {
        // 31. The living boids of this update, by cell when they interact.
        update_clusters((FLOAT32)dt, parallel_used);
        // 32. The deformation field's push and the repulse distances.
        field_factor = 0;
        // After update_clusters, because fields and interactions go by the rows it sets in alive.
        if (alive_nb > 0)
            update_fields();
        // 33. Interactions.
        if (distance_max != 0) {
            // Holds the index of the last contact, so -1 stands for none and the count is one
            // more.
            contact_last.store(-1);
            update_interactions();
            contact_nb = contact_last.load() + 1;
        } else {
            contact_nb = 0;
        }
    });
    // 34. Movement of the boids living before the creations.
    {
        const sim_range range("Move");
        update_movement(N);
    }
    const sim_range end_range("End");
    // 35. End pass.
    FLOAT32 sum[3] = {0, 0, 0};
    INT32 counted = 0;
    INT32 drawn_nb = 0;
    // Walks alive rather than living, since kill_one takes boids out of living. A new pool or a
    // kill of the whole set asked by a hook waits for the end of this update, so the rows stay
    // valid.
    for (INT32 i = 0; i < alive_nb; ++i) {
        c_boid* b = alive[(size_t)i];
        if ((b->flags & BOID_KILL) != 0) {
            kill_one(b);
            if (check_duplicate > 1)
                clean_dup("after kill_one in loop");
            continue;
        }
        // Dying boids count neither for the centre nor for drawing, but their dots still follow
        // them below.
        if ((b->flags & BOID_DYING) == 0) {
            for (INT32 a = 0; a < 3; ++a)
                sum[a] += b->pos[a];
            counted++;
            if ((b->flags & BOID_MOVED) != 0)
                drawn[(size_t)drawn_nb++] = b;
        }
        if (point_feed != nullptr && points.dot_set != nullptr)
            points.dot_set(point_feed, (INT32)b->id, b->pos, 0);
    }
    nb_draw = drawn_nb;
    for (INT32 a = 0; a < 3; ++a)
        center[a] = counted > 0 ? sum[a] * (1.f / (FLOAT32)counted) : 0.f;
}

// Reads the fields at the boids' positions after the rows are settled and before the interactions,
// which come next. The current node's field becomes a push for move_row, and repulse_field_node's
// field becomes a repulse radius for each boid.
void c_boids::update_fields()
{
    const meca_deform_services& deform = meca_deform_service;
    void* const node = deform.current != nullptr ? deform.current() : nullptr;
    // Stays 0 unless there is an active node and the field is on; move_row then adds no push.
    if (node != nullptr && deform.active != nullptr && deform.active(node) && field_active && field_influence != 0)
        field_factor = field_influence * (FLOAT32)dt_inv;
    if (field_factor == 0 && !repulse_field_on)
        return;
    // Fills positions in the row order of alive, which is what lets the field values be matched to
    // boids by row.
    c_meca_obj::get_pos(positions.data(), alive_nb, alive.data(), field_on_predicted_position, parallel_used);
    if (field_factor != 0) {
        if (deform.get_field != nullptr)
            deform.get_field(node, field_shift.data(), positions.data(), alive_nb);
        else
            field_factor = 0;
    }
    if (!repulse_field_on)
        return;
    if (deform.get_field == nullptr) {
        repulse_field_on = false;
        return;
    }
    // An inactive node gives no field: no value of an earlier update stays.
    if (deform.active == nullptr || !deform.active(repulse_field_node))
        std::fill(repulse_field.begin(), repulse_field.begin() + (std::ptrdiff_t)alive_nb * 3, 0.f);
    else
        deform.get_field(repulse_field_node, repulse_field.data(), positions.data(), alive_nb);
    const sim_range range("Repulse Field get");
    const INT32 axis = std::clamp(repulse_distance_field_src_axe, 0, 2);
    for (INT32 k = 0; k < alive_nb; ++k) {
        FLOAT32 v = repulse_field[(size_t)k * 3 + (size_t)axis];
        // Limits the value to 0 to 1 before the power, so the radius stays between the two ends
        // set in update. With base 1, span 1 and power 2, a value of 0.5 gives 1.25.
        v = v > 0 ? (v < 1 ? v : 1) : 0;  // not a number: 0
        alive[(size_t)k]->repulse_radius = repulse_field_base + repulse_field_span * std::pow(v, repulse_field_power);
    }
}
