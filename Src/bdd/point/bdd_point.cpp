// The points module (c_bdd_point in point_modules.h): its parameter rows,
// the dots with their motion filter and moving state, the OSC dot lines,
// the analysis, the trax slots and the drawing of trails and copies.
// Sections: rows; dots (samples, records, trax slots, analysis); module
// (update, point access, draws); tracking file.
// View thread; update and the draws hold the module's lock.
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"
#include "files/dir.h"
#include "files/file.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"

// Keeps a set of dots, each a record of timed samples found by its id. Text commands from a caller
// or from the tracking file end in dot_command, which calls set_dot; add_sample then filters the
// new position and decides whether the dot moves. Once a turn, update plays the due file lines,
// drops stale dots, analyses the rest and sends out the queued text; the draws walk the samples,
// newest first. A record is held either by dots or by free_dots, where it waits for reuse. Public
// entry points such as update and do_dot_command take the lock, and dot_command relies on its
// caller holding it.
c_bdd_point* c_bdd_point::current = nullptr;
c_rand_lin c_bdd_point::rand(8);
// A set of optional callbacks. Each one used in this module is tested before the call, so with
// none installed the dots still work and no text goes out.
bdd_point_osc_services bdd_point_osc_service;

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define POINT_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_x, Fp32, "offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_y, Fp32, "offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sca_x, Fp32, "sca_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sca_y, Fp32, "sca_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_x, Fp32, "tra_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_y, Fp32, "tra_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&time_to_live, Fp32, "time_to_live", 1, 2, 0, F_MAX, nullptr, 0) \
    ROW(&sample_nb_max, Int32, "sample_nb_max", 1, 64, 1, 8388608, nullptr, 0) \
    ROW(&net_receive, Bool, "net_receive", 0, 1, 0, 1, nullptr, 0) \
    ROW(&net_send, Bool, "net_send", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_send_filtered, Bool, "net_send_filtered", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Filter...", 5, 0, 0, 0, nullptr, 0) \
    ROW(&filter_active, Bool, "filter_active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&inter, Fp32, "inter", 1, 0.5f, 0, F_MAX, nullptr, 0) \
    ROW(&limit_dist, Fp32, "limit_dist", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&limit_speed, Fp32, "limit_speed", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&limit_acceleration, Fp32, "limit_acceleration", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Analyze...", 12, 0, 0, 0, nullptr, 0) \
    ROW(&analyse_active, Bool, "analyse_active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&speed_stop_threshold, Fp32, "speed_stop_threshold", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&speed_start_threshold, Fp32, "speed_start_threshold", 0, 2, 0, F_MAX, nullptr, 0) \
    ROW(&speed_start_count, Int32, "speed_start_count", 0, 2, 0, I_MAX, nullptr, 0) \
    ROW(&points_nb, Int32, "points_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&points_nb_moving, Int32, "points_nb_moving", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&speed_min, Fp32, "speed_min", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&speed_max, Fp32, "speed_max", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&speed_sigma_moving, Fp32, "speed_sigma_moving", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&speed_sigma, Fp32, "speed_sigma", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&net_send_analyse, Bool, "net_send_analyse", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_send_analyse_skip_nb, Int32, "net_send_analyse_skip_nb", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Draw...", 9, 0, 0, 0, nullptr, 0) \
    ROW(&time_interval, Fp32, "time_interval", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&max_time_interval, Fp32, "max_time_interval", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&max_sample, Int32, "max_sample", 1, 1024, 0, I_MAX, nullptr, 0) \
    ROW(&draw_line, Bool, "draw_line", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_point, Bool, "draw_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_raw, Bool, "draw_raw", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_filtered, Bool, "draw_filtered", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_link, Bool, "draw_link", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_multiple_raw, Bool, "draw_multiple_raw", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Playback...", 9, 0, 0, 0, nullptr, 0) \
    ROW(&tracking_name, File_name, "tracking_file", 92, 0, 0, 0, nullptr, 0) \
    ROW(&play_time, Fp32, "time", 1, 0, 0, F_MAX, nullptr, KEPT) \
    ROW(&timestamp, Fp32, "timestamp", 1, 0, 0, F_MAX, nullptr, KEPT) \
    ROW(&play, Bool, "play", 0, 1, 0, 1, nullptr, 0) \
    ROW(&loop, Bool, "loop", 0, 1, 0, 1, nullptr, 0) \
    ROW(&play_trig, Bool, "play_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose_time, Bool, "verbose_time", 0, 1, 0, 1, nullptr, 0) \
    ROW(&verbose_dot, Bool, "verbose_dot", 0, 1, 0, 1, nullptr, 0) \
    ROW(&trax_default_y, Fp32, "trax_default_y", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Debug...", 3, 0, 0, 0, nullptr, 0) \
    ROW(&debug, Bool, "debug", 1, 0, 0, 1, nullptr, 0) \
    ROW(&points_nb_free, Int32, "points_nb_free", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&points_frame_nb_max, Int32, "points_frame_nb_max", 0, 0, I_MIN, I_MAX, nullptr, LOCKED)

// As in the particle module, the row list is expanded once here and once in param_attach, and
// position links the two. "Playback..." counts 9 rows, from tracking_file to verbose_dot, so
// trax_default_y stands outside the group although it follows it directly. Some row names differ
// from their members: "time" is play_time.
const c_param_def point_params[] = {POINT_ROWS(BDD_ROW_DEF)};
static_assert(std::size(point_params) == c_bdd_point::PARAM_NB, "one row per parameter");

FLOAT32 length3(const FLOAT32* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// v scaled to the length limit when it is longer.
void limit3(FLOAT32* v, FLOAT32 limit)
{
    // The direction is kept and just the length changes: (3, 4, 0) has length 5, so a limit of 2
    // multiplies it by 0.4 and gives (1.2, 1.6, 0). A limit of 0 brings a vector to rest. The
    // second test keeps a zero vector away from the division.
    const FLOAT32 l = length3(v);
    if (l > limit && l > 0)
        for (INT32 k = 0; k < 3; ++k)
            v[k] *= limit / l;
}

INT64 counter_now()
{
    return clock_counter();
}

// Turns a tick difference into seconds, dividing in double so that large tick counts keep their
// precision. With a frequency of zero every difference reads as 0 seconds: add_sample then holds
// the filtered position and no dot goes stale.
FLOAT64 counter_seconds(INT64 ticks)
{
    return clock_frequency != 0 ? static_cast<FLOAT64>(ticks) / static_cast<FLOAT64>(clock_frequency) : 0.0;
}

// Text is dropped when no callback is installed. Dot commands go to destination 1 and the analysis
// line to destination 2.
void osc_text(INT32 destination, C_PCHAR text)
{
    if (bdd_point_osc_service.add_text)
        bdd_point_osc_service.add_text(destination, text);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_point, c_bdd_multiple, "bdd_point", "Points", "bdd_point", "sub_menu=\"Point\";")

c_bdd_point::c_bdd_point(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(point_params, PARAM_NB);
    // There are no records to recycle yet; the call is here for the trax slots, which must start
    // at 0, the mark of a free slot.
    reset_dots();
}

c_bdd_point::~c_bdd_point()
{
    tracking_close();
    // Moves the records still in use to the free list, so the loop below deletes every record
    // exactly once.
    reset_dots();
    for (c_dot* d : free_dots)
        delete d;
    free_dots.clear();
    // No reference is left to a module that is gone.
    if (current == this)
        current = nullptr;
}

void c_bdd_point::param_bind()
{
    param_attach();
}

void c_bdd_point::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Local array of member addresses in row order. Its length equals PARAM_NB, which the
    // static_assert above ensures.
    void* const values[] = {POINT_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// ------------------------------------------------------------------ dots

void c_dot::add_sample(const c_bdd_point& m, const FLOAT32* p, FLOAT32 value)
{
    // Adds a sample at the front and works out its filtered position from the previous sample.
    // Without the filter the result is the new position itself, apart from rounding. With it,
    // acceleration, speed and step length are limited in turn, and the dot covers the share inter
    // of what is left.
    last_time = counter_now();
    st_dot_sample s;
    s.time = counter_now();
    for (INT32 k = 0; k < 3; ++k)
        s.raw[k] = p[k];
    s.value = value;
    if (!samples.empty()) {
        const st_dot_sample& l = samples.front();
        const FLOAT32 dt = static_cast<FLOAT32>(counter_seconds(last_time - l.time));
        if (dt != 0) {
            FLOAT32 v[3], a[3];
            for (INT32 k = 0; k < 3; ++k) {
                // Measured from the last filtered position, not the last raw one, so any distance
                // the filter held back is included in the next speed and the dot catches up over
                // several samples.
                v[k] = (p[k] - l.filtered[k]) / dt;
                a[k] = (v[k] - l.velocity[k]) / dt;
            }
            if (m.filter_active)
                limit3(a, m.limit_acceleration);
            // Speed is rebuilt from the limited acceleration. Say the dot rests at 0, the new x is
            // 1 and dt is 0.1: the wanted speed is 10 and the acceleration 100. Limited to 50, it
            // gives a speed of 5, which a speed limit of 4 then cuts to 4.
            for (INT32 k = 0; k < 3; ++k)
                s.velocity[k] = l.velocity[k] + dt * a[k];
            if (m.filter_active)
                limit3(s.velocity, m.limit_speed);
            FLOAT32 step[3];
            for (INT32 k = 0; k < 3; ++k)
                step[k] = s.velocity[k] * dt;
            // Continuing those numbers, the step is 4 * 0.1 = 0.4; with a distance limit of 1 it
            // passes, and inter at 0.5 halves it to 0.2. The stored velocity stays at 4, so the
            // reported speed doesn't include these last two reductions.
            if (m.filter_active) {
                limit3(step, m.limit_dist);
                for (FLOAT32& c : step)
                    c *= m.inter;
            }
            for (INT32 k = 0; k < 3; ++k)
                s.filtered[k] = l.filtered[k] + step[k];
        } else {
            // Two samples on the same tick give no time to divide by, so the filtered position is
            // held and only the raw one changes.
            for (INT32 k = 0; k < 3; ++k)
                s.filtered[k] = l.filtered[k];
        }
    } else {
        // A first sample has nothing to be compared with, so the filtered trail starts exactly at
        // the raw position.
        for (INT32 k = 0; k < 3; ++k)
            s.filtered[k] = p[k];
    }
    // The newest sample lives at the front. update works on that front entry, so it has to run
    // after the push.
    samples.push_front(s);
    update(m);
}

// Trims the history, then decides from the newest speed whether the dot moves. Two thresholds keep
// it from flickering: with stop at 1 and start at 2, a speed of 1.5 keeps a moving dot moving but
// doesn't start a still one.
void c_dot::update(const c_bdd_point& m)
{
    // Oldest samples go first. A lowered sample_nb_max takes effect at the dot's next sample, and
    // a limit of 1 still leaves the newest one.
    while (static_cast<INT64>(samples.size()) > static_cast<INT64>(m.sample_nb_max))
        samples.pop_back();
    if (samples.empty()) {
        ::print_error("c_dot::update() empty point");
        return;
    }
    st_dot_sample& n = samples.front();
    n.speed = length3(n.velocity);
    if (moving) {
        if (n.speed >= m.speed_stop_threshold) {
            n.moving = 1;
            return;
        }
        moving = 0;
    }
    if (!moving && n.speed > m.speed_start_threshold) {
        // The count must exceed speed_start_count: with a setting of 2, the first two fast samples
        // are still marked as not moving and the third one starts the motion.
        ++start_count;
        if (start_count > m.speed_start_count) {
            moving = 1;
            n.moving = 1;
        } else {
            n.moving = 0;
        }
        return;
    }
    // One sample at or below the start threshold cancels the run, so the fast samples have to
    // follow one another.
    start_count = 0;
    n.moving = 0;
}

// Reads the newest sample as stored, before the module's origin and scale are applied. The second
// result is the velocity vector, not its length. A dot without samples gives zeros.
void c_dot::get_last_filtered(FLOAT32* pos, FLOAT32* speed) const
{
    for (INT32 k = 0; k < 3; ++k) {
        pos[k] = samples.empty() ? 0 : samples.front().filtered[k];
        speed[k] = samples.empty() ? 0 : samples.front().velocity[k];
    }
}

void c_dot::get_last_raw(FLOAT32* pos, FLOAT32* value) const
{
    for (INT32 k = 0; k < 3; ++k)
        pos[k] = samples.empty() ? 0 : samples.front().raw[k];
    *value = samples.empty() ? 0 : samples.front().value;
}

// Prefers a waiting record to a new allocation. Its samples were cleared when it was put away, so
// just the motion state needs resetting; last_time may be old, but add_sample sets it and the
// stale check passes over dots without samples.
c_dot* c_bdd_point::take_record()
{
    if (free_dots.empty())
        return new c_dot();
    c_dot* d = free_dots.back();
    free_dots.pop_back();
    d->moving = 0;
    d->start_count = 0;
    return d;
}

void c_bdd_point::new_dot(INT32 id)
{
    // Taken before the replaced record is returned, so the same record can't come straight back.
    c_dot* d = take_record();
    auto it = dots.find(id);
    if (it != dots.end()) {
        // The replaced record waits in the free list.
        it->second->samples.clear();
        free_dots.push_back(it->second);
        it->second = d;
    } else {
        dots.emplace(id, d);
    }
    // The dot goes into the first free trax slot. When all are taken it simply exists without one.
    // As 0 means free, a dot with id 0 can't hold a slot.
    for (INT32& slot : trax_slots)
        if (slot == 0) {
            slot = id;
            break;
        }
}

// Creates the dot on first use, adds the sample and, when sending is on, reports it as text. The
// first sample goes out as DOT_ON, without a value, and later ones as DOT.
void c_bdd_point::set_dot(INT32 id, const FLOAT32* pos, FLOAT32 value)
{
    bool created = false;
    auto it = dots.find(id);
    if (it == dots.end()) {
        new_dot(id);
        created = true;
        it = dots.find(id);
        if (it == dots.end()) {
            ::print_error("bdd_point can find dot to set pos");
            return;
        }
    }
    c_dot* d = it->second;
    d->add_sample(*this, pos, value);
    if (!net_send)
        return;
    char text[160];
    if (created) {
        std::snprintf(text, sizeof text, "DOT_ON %d %.2f %.2f", id, pos[0], pos[1]);
    } else {
        // The fourth number is the filtered speed or the value as received. The position sent is
        // the given one in both cases.
        const FLOAT32 fourth = net_send_filtered ? (d->samples.empty() ? 0.f : d->samples.front().speed) : value;
        // The buffer is large enough for extreme floats: the keyword with its space takes 4
        // characters, the id up to 11 and each number up to 43 with a space before it, so 147 in
        // all.
        std::snprintf(text, sizeof text, "DOT %d %.2f %.2f %.2f", id, pos[0], pos[1], fourth);
    }
    osc_text(1, text);
}

// Puts the record away and frees its trax slot. The DOT_OFF text goes out even when the id was
// unknown here, so a listener that still has the dot is told.
void c_bdd_point::delete_dot(INT32 id)
{
    auto it = dots.find(id);
    if (it == dots.end()) {
        ::print_error("bdd_point can find dot to delete");
    } else {
        it->second->samples.clear();
        free_dots.push_back(it->second);
        dots.erase(it);
        for (INT32& slot : trax_slots)
            if (slot == id) {
                slot = 0;
                break;
            }
    }
    if (net_send) {
        char text[64];
        std::snprintf(text, sizeof text, "DOT_OFF %d", id);
        osc_text(1, text);
    }
}

// Empties the module without deleting any record and without sending a DOT_OFF for the dots it
// drops.
void c_bdd_point::reset_dots()
{
    for (auto& entry : dots) {
        entry.second->samples.clear();
        free_dots.push_back(entry.second);
    }
    dots.clear();
    for (INT32& slot : trax_slots)
        slot = 0;
}

// Turns a stored position into a displayed one: scaled axis by axis, then moved by the origin.
// With an origin of 1 and a scale of 2, a stored 0.5 becomes 2. The scale is the one update last
// received.
void c_bdd_point::shown(FLOAT32* out, const FLOAT32* q) const
{
    for (INT32 k = 0; k < 3; ++k)
        out[k] = origin[k] + q[k] * model_scale[k];
}

// Answers for the current module, whichever object it is called on. With no current module, all
// three coordinates are FLT_MAX, which a caller can test for.
void c_bdd_point::get_dot_pos(FLOAT32* out, INT32 slot, bool filtered)
{
    c_bdd_point* m = current;
    if (m == nullptr) {
        out[0] = out[1] = out[2] = FLT_MAX;
        return;
    }
    // Wraps any slot number into range. The second modulo is for negative numbers, as -1 % n is -1
    // in C++; here -1 becomes the last slot.
    const INT32 k = ((slot % TRAX_SLOT_NB) + TRAX_SLOT_NB) % TRAX_SLOT_NB;
    const INT32 id = m->trax_slots[k];
    if (id == 0) {
        // A free slot still gets a place, on a row spaced 0.5 apart: slot 0 lies at -4 and slot 3
        // at -2.5. These positions skip the origin and scale.
        out[0] = static_cast<FLOAT32>(k) * 0.5f - 4.f;
        out[1] = m->trax_default_y;
        out[2] = 0;
        return;
    }
    auto it = m->dots.find(id);
    if (it == m->dots.end()) {
        ::print_error("bdd_point can find dot");
        return;
    }
    const FLOAT32 zero[3] = {0, 0, 0};
    const c_dot* d = it->second;
    // The newest sample in the form asked for. A dot without samples counts as 0 and so appears at
    // the module's origin.
    const FLOAT32* q = d->samples.empty() ? zero : (filtered ? d->samples.front().filtered : d->samples.front().raw);
    m->shown(out, q);
}

// Gives the first slot that holds a dot, not a free one, and -1 when all are free.
INT32 c_bdd_point::find_trax_slot() const
{
    for (INT32 k = 0; k < TRAX_SLOT_NB; ++k)
        if (trax_slots[k] != 0)
            return k;
    return -1;
}

void c_bdd_point::check_time_to_live()
{
    if (dots.empty())
        return;
    const INT64 now = counter_now();
    points_frame_nb_max = 0;
    for (const auto& entry : dots) {
        const c_dot* d = entry.second;
        // The same walk records the longest history for the debug row. It covers just the dots
        // visited before a stale one ends the loop.
        if (static_cast<INT32>(d->samples.size()) > points_frame_nb_max)
            points_frame_nb_max = static_cast<INT32>(d->samples.size());
        if (!d->samples.empty() && counter_seconds(now - d->last_time) > time_to_live) {
            // One stale dot resets them all.
            reset_dots();
            return;
        }
    }
}

// Sums the speeds of the newest samples. Go by the code for the two totals: speed_sigma_moving
// takes in every dot and speed_sigma just the moving ones. A moving dot at 3 and a still one at
// 0.5 give 3.5 and 3.
void c_bdd_point::analyse_dots()
{
    points_nb_moving = 0;
    speed_sigma = 0;
    speed_sigma_moving = 0;
    // Starts at the largest float so that the first dot replaces it. With no dots it stays at that
    // value.
    speed_min = FLT_MAX;
    speed_max = 0;
    for (const auto& entry : dots) {
        const c_dot* d = entry.second;
        const FLOAT32 s = d->samples.empty() ? 0.f : d->samples.front().speed;
        speed_sigma_moving += s;
        if (d->moving) {
            speed_sigma += s;
            ++points_nb_moving;
        }
        speed_min = s < speed_min ? s : speed_min;
        speed_max = s > speed_max ? s : speed_max;
    }
    if (!net_send_analyse)
        return;
    ++analyse_count;
    // Sends one line, then skips the set number: a setting of 2 makes a period of 3, so lines go
    // out at counts 3, 6 and 9. Zero sends every time, and -1 is kept out because it would make
    // the period 0, a division by zero.
    if (net_send_analyse_skip_nb != 0 && net_send_analyse_skip_nb != -1) {
        // Widened first, since adding 1 to the row's maximum would overflow an INT32.
        const INT64 period = static_cast<INT64>(net_send_analyse_skip_nb) + 1;
        const INT64 r = ((analyse_count % period) + period) % period;
        if (r != 0)
            return;
    }
    char text[200];
    std::snprintf(text, sizeof text, "DOTS_INFO %d %d %d %.2f %.2f %.2f", analyse_count, points_nb, points_nb_moving,
                  speed_sigma_moving, speed_sigma, speed_max);
    osc_text(2, text);
}

// ------------------------------------------------------------------ module

void c_bdd_point::record_current()
{
    current = this;
}

void c_bdd_point::update()
{
    std::lock_guard<qvk::c_mutex> hold(lock);
    current = this;
    // When both are switched on, receiving wins: this clears net_send, so the test after it no
    // longer applies. A module that passed on what it receives could feed a loop.
    if (net_receive)
        net_send = false;
    if (net_send)
        net_receive = false;
    // Done before playback, so the dots read from the file in this turn are kept. The trigger
    // clears itself and acts once.
    if (restart_trig) {
        reset_dots();
        restart_trig = false;
    }
    // The played lines of this turn count in what follows: the dot count,
    // the stale check and the analysis.
    playback_turn(std::chrono::duration<FLOAT64>(std::chrono::steady_clock::now().time_since_epoch()).count());
    points_nb = static_cast<INT32>(dots.size());
    if (debug)
        points_nb_free = static_cast<INT32>(free_dots.size());
    // Runs before the analysis, so stale dots no longer count in the speeds.
    check_time_to_live();
    INT32 axis = 0;
    FLOAT32 scale[3];
    // The scale is copied just when the callback reports success. Otherwise the last known one
    // stays in use.
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, scale))
        for (INT32 k = 0; k < 3; ++k)
            model_scale[k] = scale[k];
    if (analyse_active)
        analyse_dots();
    // Last, so that the dot lines and the analysis line queued during this turn leave together.
    if (net_send && bdd_point_osc_service.flush_own)
        bdd_point_osc_service.flush_own();
}

// Indexes count from 0 and dot ids from 1, hence the + 1. The position is the raw one, without
// origin or scale; an unknown index gives zeros and false.
bool c_bdd_point::get_point(FLOAT32* xyz, INT32 index)
{
    auto it = dots.find(index + 1);
    if (it == dots.end()) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        return false;
    }
    FLOAT32 value = 0;
    it->second->get_last_raw(xyz, &value);
    return true;
}

// Stores the position as given, without the offset and scale that a DOT command applies, and uses
// 1 as the value. A missing dot is created.
bool c_bdd_point::set_point(INT32 index, const FLOAT32* xyz)
{
    set_dot(index + 1, xyz, 1.0f);
    return true;
}

bool c_bdd_point::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32)
{
    for (INT32 k = 0; k < 3; ++k)
        xyz[k] = speed[k] = 0;
    if (dots.empty())
        return false;
    const c_dot* picked = nullptr;
    // Up to 100 draws look for a moving dot. If none turns up, the last one drawn is used, so a
    // still dot can be returned too.
    for (INT32 t = 0; t < 100; ++t) {
        // Drops the lowest 12 bits of the draw before reducing it to a position among the dots.
        const UINT32 k = (rand.next() >> 12) % static_cast<UINT32>(dots.size());
        auto it = dots.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(k));
        picked = it->second;
        if (picked->moving)
            break;
    }
    if (picked == nullptr || picked->samples.empty())
        return false;
    const st_dot_sample& n = picked->samples.front();
    shown(xyz, n.filtered);
    // A velocity is a difference of positions, so it takes the scale but not the origin.
    for (INT32 k = 0; k < 3; ++k)
        speed[k] = n.velocity[k] * model_scale[k];
    return true;
}

// Releases just the waiting records. Dots in use keep theirs and stay valid.
void c_bdd_point::dealloc()
{
    for (c_dot* d : free_dots)
        delete d;
    free_dots.clear();
}

void c_bdd_point::draw_multiple()
{
    std::lock_guard<qvk::c_mutex> hold(lock);
    drawn_nb = static_cast<INT32>(dots.size());
    const bdd_multiple_services& s = bdd_multiple_service;
    // Both the node and the draw callback are needed; the count above is recorded even when
    // nothing is drawn.
    void* node = s.node ? s.node() : nullptr;
    if (node == nullptr || s.draw_instance == nullptr)
        return;
    if (s.set_grid)
        s.set_grid(node, bdd_multiple_grid_row(drawn_nb));
    for (const auto& entry : dots) {
        const c_dot* d = entry.second;
        // The node receives four numbers: the shown position, then the value for raw dots or the
        // speed for filtered ones. A dot without samples is drawn with all four at zero.
        FLOAT32 p[4] = {0, 0, 0, 0};
        if (!d->samples.empty()) {
            const st_dot_sample& n = d->samples.front();
            shown(p, draw_multiple_raw ? n.raw : n.filtered);
            p[3] = draw_multiple_raw ? n.value : n.speed;
        }
        // The node numbers the copy from the dot's id.
        if (s.select_instance)
            s.select_instance(node, entry.first);
        s.draw_instance(node, p);
    }
}

void c_bdd_point::draw_single()
{
    std::lock_guard<qvk::c_mutex> hold(lock);
    drawn_nb = static_cast<INT32>(dots.size());
    if (dots.empty())
        return;
    const FLOAT32 raw_colour[4] = {0, 0, 1, 0.5f};
    FLOAT32 node_colour[4] = {1, 1, 1, 1};
    if (bdd_layer_service.color)
        bdd_layer_service.color(node_colour);
    // Remembers the last size set, so repeated requests cost no GL call. The -1 means the size
    // hasn't been touched, which the end of the method uses to decide whether to restore it.
    FLOAT32 size_now = -1;
    auto point_size = [&size_now](FLOAT32 size) {
        if (size != size_now) {
            qgl::glPointSize(size);
            size_now = size;
        }
    };
    for (const auto& entry : dots) {
        const c_dot* d = entry.second;
        const INT32 n = static_cast<INT32>(d->samples.size()) < max_sample ? static_cast<INT32>(d->samples.size())
                                                                           : max_sample;
        // Age counts back from the dot's own last sample and not from the present, so a trail
        // doesn't shrink while its dot is silent; it vanishes when the stale check resets the
        // dots.
        auto age_of = [&](INT32 i) { return static_cast<FLOAT32>(counter_seconds(d->last_time - d->samples[(size_t)i].time)); };
        // Walks the samples newest first while they are young enough (and,
        // for the filtered trail, close enough in time).
        auto walk = [&](bool filtered, auto&& emit) {
            FLOAT32 previous = 0;
            for (INT32 i = 0; i < n; ++i) {
                const FLOAT32 age = age_of(i);
                if (age > time_interval)
                    break;
                // Cuts the filtered trail at a pause. With ages 0, 0.1 and 0.9 and a maximum of
                // 0.5, the gap of 0.8 ends the trail after the second sample. The raw trail runs
                // on across such gaps.
                if (filtered && age - previous > max_time_interval)
                    break;
                previous = age;
                FLOAT32 q[3];
                shown(q, filtered ? d->samples[(size_t)i].filtered : d->samples[(size_t)i].raw);
                emit(q, d->samples[(size_t)i]);
            }
        };
        auto vertex = [](const FLOAT32* q, const st_dot_sample&) { qgl::glVertex3fv(q); };
        // Raw is drawn before filtered, so where they overlap the filtered line lies on top.
        if (draw_line && draw_raw) {
            GOL::color4fv_cached(raw_colour);
            qgl::glBegin(GL_LINE_STRIP);
            walk(false, vertex);
            qgl::glEnd();
        }
        if (draw_line && draw_filtered) {
            GOL::color4fv_cached(node_colour);
            qgl::glBegin(GL_LINE_STRIP);
            walk(true, vertex);
            qgl::glEnd();
        }
        if (draw_point && draw_raw) {
            GOL::color4fv_cached(raw_colour);
            point_size(1);
            qgl::glBegin(GL_POINTS);
            walk(false, vertex);
            qgl::glEnd();
        }
        if (draw_point && draw_filtered) {
            GOL::color4fv_cached(node_colour);
            walk(true, [&](const FLOAT32* q, const st_dot_sample& s) {
                // The size can't change inside a batch: one point a batch.
                point_size(s.moving ? 4.f : 1.f);
                qgl::glBegin(GL_POINTS);
                qgl::glVertex3fv(q);
                qgl::glEnd();
            });
        }
        // Joins each raw position to its filtered one, which shows how far the filter holds the
        // dot back.
        if (draw_link) {
            qgl::glBegin(GL_LINES);
            for (INT32 i = 0; i < n; ++i) {
                const FLOAT32 age = age_of(i);
                if (age > time_interval)
                    break;
                // Links fade with age: with an interval of 2, alpha is 0.25 at age 0 and 0.125 at
                // age 1. An interval of 0 gives alpha 0 without dividing by it.
                const FLOAT32 colour[4] = {1, 0, 0,
                                           time_interval > 0 ? 0.25f * (time_interval - age) / time_interval : 0.f};
                GOL::color4fv_cached(colour);
                FLOAT32 a[3], b[3];
                shown(a, d->samples[(size_t)i].raw);
                shown(b, d->samples[(size_t)i].filtered);
                qgl::glVertex3fv(a);
                qgl::glVertex3fv(b);
            }
            qgl::glEnd();
        }
    }
    if (size_now != -1)
        qgl::glPointSize(1);
}

// ------------------------------------------------------------------ tracking file

void c_bdd_point::tracking_close()
{
    // Clearing the pointer afterwards makes a second call harmless; tracking_open and the
    // destructor both call this without checking.
    if (tracking_file)
        c_file::FCLOSE(tracking_file);
    tracking_file = nullptr;
}

bool c_bdd_point::tracking_open(C_PCHAR name)
{
    // The old file is closed first, so a failed open leaves no file and play_step does nothing. Of
    // the clock, just next_stamp is reset: a playback that had ended stays ended until something
    // like play_trig rewinds it.
    tracking_close();
    tracking_file = c_file::FOPEN(o_str(name ? name : ""), "rt");
    if (tracking_file == nullptr) {
        ::print_error("bdd_point, error opening tracking file");
        return false;
    }
    next_stamp = 0;
    return true;
}

INT32 c_bdd_point::load_do_after(C_PCHAR)
{
    // The name is known once the parameters are loaded. An empty name opens nothing and leaves the
    // present file alone.
    if (tracking_name.c_str()[0] != 0)
        tracking_open(o_str(tracking_name).c_str());
    return 0;
}

INT32 c_bdd_point::load_data_from_filename(C_PCHAR name, INT32 kind)
{
    // The same number stands in the tracking_file row; any other kind is turned down.
    if (kind != 92)
        return ERR_TYPE_UNUSED;
    tracking_open(name);
    // The file is opened by the name as given, but the parameter keeps it relative to the default
    // folder.
    tracking_name.set(get_relative_common(name ? name : "", c_dir::get_def().c_str()));
    return 0;
}

void c_bdd_point::clock_reset()
{
    // Clearing play_started makes the next step take a fresh start time. Whether playback has
    // ended is left to the callers, which differ in just that: play_stop sets it, play_rewind
    // clears it and play_reset keeps it.
    next_stamp = 0;
    pause_offset = 0;
    play_time = 0;
    timestamp = 0;
    play_started = false;
}

void c_bdd_point::rewind()
{
    // The standard call also clears the end-of-file mark, so reading works again after the last
    // line.
    if (tracking_file)
        std::rewind(tracking_file);
}

void c_bdd_point::play_stop()
{
    clock_reset();
    rewind();
    play_ended = true;
}

void c_bdd_point::play_rewind()
{
    clock_reset();
    rewind();
    play_ended = false;
}

void c_bdd_point::play_reset()
{
    clock_reset();
    rewind();
}

void c_bdd_point::play_pause(FLOAT64 now)
{
    // Called on every turn without playback, so the test matters: just the first of those turns
    // sets pause_start, and later ones must not move it.
    if (play_started && !play_paused) {
        play_paused = true;
        pause_start = now;
    }
}

void c_bdd_point::playback_turn(FLOAT64 now)
{
    // Handled first, so that an ended playback can start again in this same turn.
    if (play_trig) {
        play_rewind();
        play_trig = false;
    }
    if (play && !play_ended)
        play_step(now);
    else
        play_pause(now);
}

namespace {

// A dot command's position (after the module's offset, scale and
// translation) and value are finite numbers; else the line is refused with
// one error line (its repeats held by the print layer).
bool finite_dot(const FLOAT32* p, FLOAT32 v)
{
    // sscanf also accepts "nan" and "inf". One such sample would stay in the filter, since each
    // filtered position builds on the one before. The third coordinate isn't tested as the callers
    // fix it at 0.
    if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(v))
        return true;
    ::print_error("bdd_point, a dot command whose position or value is not a finite number is refused");
    return false;
}

}  // namespace

// The way in for callers that don't hold the lock. play_step uses dot_command directly, because
// update has already taken it.
void c_bdd_point::do_dot_command(C_PCHAR line)
{
    std::lock_guard<qvk::c_mutex> hold(lock);
    dot_command(line);
}

void c_bdd_point::dot_command(C_PCHAR line)
{
    if (line == nullptr)
        return;
    INT32 id = 0;
    FLOAT32 x = 0, y = 0, v = 0;
    // The keyword, one separator, then the numbers.
    auto after = [&](size_t n) { return std::strlen(line) > n ? line + n + 1 : ""; };
    // The longer keywords are tested before the plain "DOT", which is a prefix of all of them and
    // would catch their lines. A line with fewer numbers than its command needs is ignored.
    if (std::strncmp(line, "DOT_RESET", 9) == 0) {
        reset_dots();
    } else if (std::strncmp(line, "DOT_OFF", 7) == 0) {
        if (std::sscanf(after(7), "%d", &id) == 1)
            delete_dot(id);
    } else if (std::strncmp(line, "DOT_ON", 6) == 0) {
        if (std::sscanf(after(6), "%d %f %f", &id, &x, &y) == 3) {
            const FLOAT32 p[3] = {x, y, 0};
            if (finite_dot(p, 0))
                set_dot(id, p, 0);
        }
    } else if (std::strncmp(line, "DOT", 3) == 0) {
        if (std::sscanf(after(3), "%d %f %f %f", &id, &x, &y, &v) == 4) {
            // Offset first, then scale, then translation: x = 0.5 with an offset of 0.5, a scale
            // of 2 and a translation of 1 gives 3.
            const FLOAT32 p[3] = {(x + offset_x) * sca_x + tra_x, (y + offset_y) * sca_y + tra_y, 0};
            if (finite_dot(p, v))
                set_dot(id, p, v);
        }
    }
}

namespace {

// A line that holds nothing to read: empty, blanks only, or a control or
// non-ASCII byte first after the blanks.
bool skipped_line(C_PCHAR line)
{
    while (*line == ' ' || *line == '\t')
        line++;
    // Read as unsigned, so bytes above 127 aren't taken for negative numbers. The end of the
    // string and line breaks fall below 32, which covers empty lines. A line opening with a UTF-8
    // byte order mark is skipped whole.
    const unsigned char c = static_cast<unsigned char>(*line);
    return c < 32 || c >= 127;
}

}  // namespace

// Plays the file up to the present moment: reads lines as long as the stamp last read has been
// reached, then leaves the rest for a later turn.
void c_bdd_point::play_step(FLOAT64 now)
{
    if (tracking_file == nullptr)
        return;
    if (!play_started && !play_ended) {
        play_start = now;
        play_started = true;
        play_time = timestamp = 0;
    } else if (play_paused) {
        // Adds the length of the pause just ended, so playback resumes where it stopped. Started
        // at 100, paused from 103 to 105 and now at 106, the play time is 6 - 2 = 4.
        pause_offset += static_cast<FLOAT32>(now - pause_start);
        play_paused = false;
    }
    const FLOAT32 t = static_cast<FLOAT32>(now - play_start) - pause_offset;
    play_time = t;
    char line[1024];
    // A stamp line without a readable number takes the last stamp read in
    // this step, or 0.
    FLOAT32 step_stamp = 0;
    // With stamps 0, 0.5 and 1 in the file and t at 0.7, this plays the dots of the first two and
    // stops on reading the stamp 1, whose dots wait until t reaches it. Dot lines leave next_stamp
    // as it is, so they all follow at once.
    while (next_stamp <= t && !play_ended) {
        timestamp = next_stamp;
        bool got = false;
        while (std::fgets(line, sizeof line, tracking_file)) {
            if (!skipped_line(line)) {
                got = true;
                break;
            }
        }
        if (!got) {
            // fgets returns null both at the end and on a failure, so the two have to be told
            // apart here.
            if (std::ferror(tracking_file)) {
                // Not the end: the file can't be read on, so playback stops.
                print_error("bdd_point, error reading tracking file %s", tracking_name.c_str());
                tracking_close();
                clock_reset();
                play_ended = true;
                return;
            }
            clock_reset();
            // The method returns even when looping, so a file with nothing to read costs one pass
            // a turn and can't hold the loop forever. The next turn starts again from time 0.
            rewind();
            if (!loop)
                play_ended = true;
            return;
        }
        // Cuts the line end in either form, so files written with carriage returns read the same.
        line[std::strcspn(line, "\r\n")] = 0;
        if (std::strncmp(line, "TIME_STAMP", 10) == 0) {
            double stamp = 0;
            if (std::sscanf(line + 10, "%lf", &stamp) == 1)
                step_stamp = static_cast<FLOAT32>(stamp);
            next_stamp = step_stamp;
            if (verbose && verbose_time)
                ::print_verbose("Time stamp : %f\tTime Current : %f", static_cast<double>(next_stamp),
                                static_cast<double>(t));
        } else if (std::strncmp(line, "DOT", 3) == 0) {
            if (verbose && verbose_dot)
                ::print_verbose("%s", line);
            // The lock is already held by update. Lines that start with neither keyword are passed
            // over.
            dot_command(line);
        }
    }
}
