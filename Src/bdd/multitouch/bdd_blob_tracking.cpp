// The blob-tracking module (bdd_blob_tracking.h): factory, the 614-row
// parameter table and its binding, the frame's input, matching, events,
// history and outputs, and the tracks seen as points and blobs. The drawing
// is in bdd_blob_tracking_draw.cpp. View thread only.
//
// Sections: parameter table, construction, update, matching, mouse,
// filters and events, outputs.
#include "bdd/multitouch/bdd_blob_tracking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "math/rand.h"
#include "object/factory.h"

// Hooks into the rest of the program. Each is tested for null before it is called: without
// touch_copy there are no touches, without mouse_live a held button reads as released, and without
// view_rect the mouse sits at 0, 0.
blob_tracking_services blob_tracking_service;
// The module that last ran an active update. The destructor sets it back to null when it still
// points at the dying module.
c_bdd_blob_tracking* c_bdd_blob_tracking::current = nullptr;

// The queue is a function-local static, so it exists from the first call on, whatever the start
// order. update_mouse takes at most one event per call, from the back, and empties the queue while
// mouse_edit_owned holds.
std::deque<blob_tracking_mouse_event>& blob_tracking_mouse_queue()
{
    static std::deque<blob_tracking_mouse_event> queue;
    return queue;
}

// ---------------------------------------------------------------- parameter table

namespace {

using namespace bdd_rows;

// The three names stand for the values 0 to 2 that the draw_mode row allows; the null ends the
// list.
const char* const draw_mode_names[] = {"TRACKING_ALL", "TRACKING", "LAST", nullptr};

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 F32 = param_type::Fp32;
constexpr INT32 GROUP = param_type::Group_closed | KEPT;
// Stays below 1 because do_filter_one divides by 1 - coefficient: at 0.999 the ratio is already
// 999, at 1 it would be a division by zero.
constexpr FLOAT32 FILTER_MAX = 0.999f;

// Every row in order, each with its storage in module m (none when m is
// null: the static table is built from the same list).
template <class F>
void tracking_rows(c_bdd_blob_tracking* m, F row)
{
    // Gives a member's address in m, or null while the static table is built. Members of the
    // nested matrix object can't be named by such a member pointer, so their rows spell out the
    // null test themselves.
    auto at = [m](auto member) -> void* { return m ? static_cast<void*>(&(m->*member)) : nullptr; };
    using T = c_bdd_blob_tracking;
    // Arguments are storage, type, name, default, inactive value, minimum, maximum and labels. A
    // null storage here marks a row without a member behind it, even when m is set.
    row(nullptr, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr);
    row(nullptr, BOOL | KEPT, "\"use_model\"", 1, 0, 0, 1, use_model_labels);
    row(nullptr, param_type::Symbolic | KEPT, "\"use_multiple\"", 0, 1, 0, 2, use_multiple_labels);
    row(m ? static_cast<void*>(&m->_active) : nullptr, BOOL, "active", 1, 0, 0, 1, nullptr);
    row(at(&T::restart_trig), BOOL, "restart_trig", 1, 0, 0, 1, nullptr);
    row(at(&T::verbose), BOOL, "verbose", 1, 0, 0, 1, nullptr);
    row(at(&T::verbose_matrix), BOOL, "verbose_matrix", 1, 0, 0, 1, nullptr);
    row(at(&T::use_mouse), BOOL, "use_mouse", 1, 0, 0, 1, nullptr);
    row(at(&T::use_mouse_when_no_touch), BOOL, "use_mouse_when_no_touch", 1, 0, 0, 1, nullptr);
    // The default of a group row is the number of rows that follow inside it, 15 here from net_in
    // to net_verbose_in. Adding or removing a row means changing this count and PARAM_NB too.
    row(nullptr, GROUP, "In...", 15, 0, 0, 0, nullptr);
    row(at(&T::net_in), BOOL, "net_in", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_in), BOOL, "tuio_in", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_in_skip_alive), BOOL, "tuio_in_skip_alive", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_silent_frame_max_nb), I32, "tuio_silent_frame_max_nb", 60, 32, 0, I_MAX, nullptr);
    row(at(&T::tuio_in_flip_x), BOOL, "tuio_in_flip_x", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_in_flip_y), BOOL, "tuio_in_flip_y", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_in_scale_x), F32, "tuio_in_scale_x", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_scale_y), F32, "tuio_in_scale_y", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_offset_x), F32, "tuio_in_offset_x", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_offset_y), F32, "tuio_in_offset_y", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_blob_size_u), F32, "tuio_in_blob_size_u", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_blob_size_v), F32, "tuio_in_blob_size_v", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_in_blob_size_factor), F32, "tuio_in_blob_size_factor", 0.015625f, 0.01f, 0, F_MAX, nullptr);
    row(at(&T::frame_in), I32 | LOCKED, "frame_in", 0, 0, I_MIN, I_MAX, nullptr);
    row(at(&T::net_verbose_in), I32, "net_verbose_in", 1, 0, 0, 2, nullptr);
    row(nullptr, GROUP, "Out...", 10, 0, 0, 0, nullptr);
    row(at(&T::net_out), BOOL, "net_out", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_out), BOOL, "tuio_out", 1, 0, 0, 1, nullptr);
    row(at(&T::tuio_out_factor_x), F32, "tuio_out_factor_x", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_out_factor_y), F32, "tuio_out_factor_y", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_out_offset_x), F32, "tuio_out_offset_x", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::tuio_out_offset_y), F32, "tuio_out_offset_y", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::send_as_string), BOOL, "send_as_string", 1, 0, 0, 1, nullptr);
    row(at(&T::osc_dst), I32, "osc_dst", 0, 1, 0, 3, nullptr);
    row(at(&T::osc_header), param_type::Reference, "osc_header", 0, 0, 0, 0, nullptr);
    row(at(&T::frame_out), I32 | LOCKED, "frame_out", 0, 0, I_MIN, I_MAX, nullptr);
    row(at(&T::read_bdd_img_contour_as_src), BOOL, "read_bdd_img_contour_as_src", 0, 1, 0, 1, nullptr);
    row(at(&T::read_bdd_blob_as_src), BOOL, "read_bdd_blob_as_src", 1, 0, 0, 1, nullptr);
    row(at(&T::blob_max_nb), I32, "blob_max_nb", 16, 32, 1, I_MAX, nullptr);
    row(at(&T::blob_nb), I32 | LOCKED, "blob_nb", 0, 0, I_MIN, I_MAX, nullptr);
    row(at(&T::mouse), BOOL | LOCKED, "mouse", 0, 0, 0, 1, nullptr);
    row(nullptr, GROUP, "Matrix...", 12, 0, 0, 0, nullptr);
    row(at(&T::matrix_use), BOOL, "matrix_use", 0, 1, 0, 1, nullptr);
    row(at(&T::use_predicted_pos), BOOL, "use_predicted_pos", 1, 0, 0, 1, nullptr);
    row(at(&T::use_squared_dist), BOOL, "use_squared_dist", 0, 1, 0, 1, nullptr);
    row(at(&T::min_dist), F32, "min_dist", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::reject_dist), F32, "reject_dist", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::ghost_frame_nb), I32, "ghost_frame_nb", 0, 1, 0, I_MAX, nullptr);
    row(m ? static_cast<void*>(&m->matrix.by_subset) : nullptr, BOOL, "by_subset", 0, 1, 0, 1, nullptr);
    row(m ? static_cast<void*>(&m->matrix.branch_try_max) : nullptr, I32, "branch_try_max", 1, 4, 1, I_MAX, nullptr);
    row(m ? static_cast<void*>(&m->matrix.iteration_max) : nullptr, I32, "iteration_max", 100000, 50000, 1, I_MAX,
        nullptr);
    // Any value other than 0 replaces both filter_x and filter_y in update; at 0 the two axes keep
    // their own coefficients.
    row(at(&T::filter), F32, "filter", 1, 0, 0, FILTER_MAX, nullptr);
    row(at(&T::filter_x), F32, "filter_x", 1, 0, 0, FILTER_MAX, nullptr);
    row(at(&T::filter_y), F32, "filter_y", 1, 0, 0, FILTER_MAX, nullptr);
    // This is row 54, counted from 0, and param_attach finds it by that number. A row inserted
    // above moves it, so the index there must move along.
    row(nullptr, param_type::None | KEPT, "Bdd_ui_pref->", 0, 0, 0, 0, nullptr);
    row(nullptr, GROUP, "Draw...", 10, 0, 0, 0, nullptr);
    row(at(&T::draw_mode), param_type::Symbolic, "draw_mode", 0, 1, 0, 2, draw_mode_names);
    row(at(&T::color_auto), BOOL, "color_auto", 0, 1, 0, 1, nullptr);
    row(at(&T::frames_nb), I32, "frames_nb", 16, 2, 2, I_MAX, nullptr);
    row(at(&T::frames_nb_to_draw), I32, "frames_nb_to_draw", 16, 1, 1, I_MAX, nullptr);
    row(at(&T::contour_alpha), F32, "contour_alpha", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::contour_with_quad), BOOL, "contour_with_quad", 1, 0, 0, 1, nullptr);
    row(at(&T::bounding_alpha), F32, "bounding_alpha", 1, 0, -F_MAX, F_MAX, nullptr);
    row(at(&T::bounding_size_factor), F32, "bounding_size_factor", 0, 1, -F_MAX, F_MAX, nullptr);
    row(at(&T::bounding_as_ellipse), BOOL, "bounding_as_ellipse", 1, 0, 0, 1, nullptr);
    row(at(&T::segment_alpha), F32, "segment_alpha", 1, 0, -F_MAX, F_MAX, nullptr);
    // One buffer serves all the generated names and is overwritten for the next row, so a callback
    // that needs the text after its call must copy it.
    char name[40];
    for (INT32 kind = 0; kind < 2; kind++) {
        C_PCHAR word = kind == 0 ? "touch" : "untouch";
        std::snprintf(name, sizeof(name), "%s_event...", word);
        // 33 rows follow: the event count and 32 ids. With the 66 fixed rows, 2 event groups of 34
        // rows and 32 blob groups of 15 rows, the table comes to 614.
        row(nullptr, GROUP, name, 33, 0, 0, 0, nullptr);
        std::snprintf(name, sizeof(name), "%s_event_nb", word);
        row(m ? static_cast<void*>(kind == 0 ? &m->touch_event_nb : &m->untouch_event_nb) : nullptr, I32 | LOCKED,
            name, 0, 0, I_MIN, I_MAX, nullptr);
        // Names count from 1 and storage from 0, so touch_id_01 is touch_id[0].
        for (INT32 n = 1; n <= c_bdd_blob_tracking::OUT_NB; n++) {
            std::snprintf(name, sizeof(name), "%s_id_%02d", word, n);
            INT32* ids = m ? (kind == 0 ? m->touch_id : m->untouch_id) : nullptr;
            row(ids ? static_cast<void*>(&ids[n - 1]) : nullptr, I32 | LOCKED, name, 0, 0, I_MIN, I_MAX, nullptr);
        }
    }
    struct field {
        C_PCHAR suffix;
        INT32 type;
    };
    // The order must match the storage array below, since the loop pairs the two by index; a field
    // added to one only would bind the following rows to the wrong members.
    static const field fields[] = {{"id_tracking", I32}, {"id_tag", I32},     {"x", F32},          {"y", F32},
                                   {"dx", F32},          {"dy", F32},         {"x_filtered", F32}, {"y_filtered", F32},
                                   {"size_x", F32},      {"size_y", F32},     {"angle", F32},      {"area", F32},
                                   {"point_nb", I32},    {"ghost", BOOL}};
    for (INT32 n = 1; n <= c_bdd_blob_tracking::OUT_NB; n++) {
        std::snprintf(name, sizeof(name), "blob_%02d...", n);
        row(nullptr, GROUP, name, 14, 0, 0, 0, nullptr);
        st_blob_out* o = m ? &m->blob_out[n - 1] : nullptr;
        // All entries are null when there is no module, so the static table gets the same rows
        // without touching an object.
        void* const storage[] = {o ? &o->id_tracking : nullptr, o ? &o->id_tag : nullptr, o ? &o->x : nullptr,
                                 o ? &o->y : nullptr, o ? &o->dx : nullptr, o ? &o->dy : nullptr,
                                 o ? &o->x_filtered : nullptr, o ? &o->y_filtered : nullptr,
                                 o ? &o->size_x : nullptr, o ? &o->size_y : nullptr, o ? &o->angle : nullptr,
                                 o ? &o->area : nullptr, o ? &o->point_nb : nullptr, o ? &o->ghost : nullptr};
        for (size_t k = 0; k < std::size(fields); k++) {
            std::snprintf(name, sizeof(name), "blob_%02d_%s", n, fields[k].suffix);
            // The range follows from the type: 0 to 1 for a flag, the full integer range for a
            // count or id, and the full float range for the rest.
            const FLOAT32 lo = fields[k].type == BOOL ? 0 : fields[k].type == I32 ? I_MIN : -F_MAX;
            const FLOAT32 hi = fields[k].type == BOOL ? 1 : fields[k].type == I32 ? I_MAX : F_MAX;
            row(storage[k], fields[k].type | LOCKED, name, 0, 0, lo, hi, nullptr);
        }
    }
}

// Runs the same row list as param_attach but with no module, keeping the definitions and dropping
// the storage. Sharing the list is what keeps definition k and storage k on the same row.
std::vector<c_param_def> build_table()
{
    std::vector<c_param_def> table;
    table.reserve(c_bdd_blob_tracking::PARAM_NB);
    tracking_rows(nullptr, [&](void*, INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
                               const char* const* labels) {
        table.emplace_back(type, name, def, ina, min, max, nullptr, labels);
    });
    return table;
}

// The factory exists before main and before the table, so that at exit
// the table goes first, while the class is still registered.
c_factory_base* const tracking_factory_at_start = c_bdd_blob_tracking::get_factory();

// Built before main, row by row in order.
const std::vector<c_param_def> tracking_table = build_table();

}  // namespace

// ---------------------------------------------------------------- construction

c_factory_base* c_bdd_blob_tracking::get_factory()
{
    // The base class's factory is an argument here, so it is made before this one.
    static c_factory<c_bdd_blob_tracking> factory("bdd_blob_tracking", c_bdd_blob_base::get_factory(),
                                                  "Blob Tracking", "bdd_blob_tracking", "sub_menu=\"Multitouch\";");
    return &factory;
}

c_bdd_blob_tracking::c_bdd_blob_tracking(c_factory_base* factory) : c_bdd_blob_base(factory)
{
    // -1 is the id reserved for the mouse; add_blob stops on a source blob that carries it, and
    // update looks for it at the front of the list.
    mouse_blob.id_tracking = -1;
    // A row list that doesn't come to PARAM_NB rows is not handed over; the error line gives the
    // count found.
    if (tracking_table.size() == static_cast<size_t>(PARAM_NB))
        param_init_with(tracking_table.data(), PARAM_NB);
    else
        ::print_error("%s() parameter table of %d rows", "c_bdd_blob_tracking", static_cast<INT32>(tracking_table.size()));
}

c_bdd_blob_tracking::~c_bdd_blob_tracking()
{
    // Another module may have updated since and taken over these two globals, so each is cleared
    // only if it still names this one.
    if (current == this)
        current = nullptr;
    if (blob_tracker_id == _id)
        blob_tracker_id = 0;
}

// Ties each parameter row to its member. Without parameter data there is nothing to tie, and it
// returns at once.
void c_bdd_blob_tracking::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    std::vector<void*> values;
    values.reserve(PARAM_NB);
    // Null storage is pushed as well: skipping a row without a member would shift all later rows
    // onto the wrong storage.
    tracking_rows(this, [&](void* storage, INT32, C_PCHAR, FLOAT32, FLOAT32, FLOAT32, FLOAT32, const char* const*) {
        values.push_back(storage);
    });
    bdd_rows::bind(this, values.data(), static_cast<INT32>(values.size()));
    // The UI colours' link row shows the current UI preference object.
    if (_params.nb > 54)
        bdd_ui_pref_link(_params.get_param(54));
}

void c_bdd_blob_tracking::restart()
{
    // Tracks are dropped without untouch events, and the events of the frame are wiped too.
    // id_next is not reset, so tracks made after a restart go on from the next id instead of
    // reusing the first ones.
    clear_events();
    blob_nb = 0;
    blobs.clear();
    history.clear();
    // The filters of the dropped tracks go with them.
    filters.clear();
    // Turns the trigger off, so that one press gives one restart.
    restart_trig = false;
}

void c_bdd_blob_tracking::reset()
{
    restart();
}

// ---------------------------------------------------------------- update

void c_bdd_blob_tracking::update()
{
    // The restart, the size factors, the network pull and the model size are handled even while
    // the module is inactive; the matching, the mouse and the outputs wait for _active.
    if (restart_trig)
        restart();
    use_mouse_now = use_mouse;
    // Both sizes share one factor: at the defaults, 1 * 0.01 gives a blob of 0.01 on each axis.
    blob_size_u_used = tuio_in_blob_size_u * tuio_in_blob_size_factor;
    blob_size_v_used = tuio_in_blob_size_v * tuio_in_blob_size_factor;
    net_pull();
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    // When the hook is null or returns false, model_size keeps its earlier value.
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
        std::copy(size, size + 3, model_size);
    if (_active) {
        if (filter != 0) {
            filter_x_used = filter_y_used = filter;
        } else {
            filter_x_used = filter_x;
            filter_y_used = filter_y;
        }
        // The history is trimmed to frames_nb, so it must hold at least as many frames as are to
        // be drawn. The parameter itself is raised: 2 kept with 5 to draw becomes 5 kept.
        if (frames_nb < frames_nb_to_draw)
            frames_nb = frames_nb_to_draw;
        // Counted before this frame is pushed, so it is 0 on the first active update after a
        // restart.
        draw_frame_nb = std::min(frames_nb_to_draw, static_cast<INT32>(history.size()));
        // What is left of blob_max_nb for this frame. The mouse and then the sources draw on it
        // through the pointer; ghosts added by the matching do not.
        INT32 room = blob_max_nb;
        if (!net_in && !tuio_in)
            local_branch(&room);
        else
            network_branch(&room);
        // The mouse record goes in after the branch has pushed its frame to the history, so the
        // matching doesn't see it as a track of the previous frame.
        mouse = false;
        if (use_mouse_now) {
            bool put = true;
            // In this mode the local branch has not polled the mouse, so it is done here, and only
            // when no blob is present.
            if (use_mouse_when_no_touch && blob_nb == 0) {
                update_mouse();
                // local_branch sets the wait to 3 whenever it has blobs. Empty frames then bring
                // it to 2, 1, 0 and -1, so the mouse counts in blob_nb from the fourth one on;
                // until then blob_nb stays 0 and the outputs and getters don't show it.
                mouse_wait--;
                if (mouse_wait < 0) {
                    if (!mouse_down)
                        put = false;
                    else
                        blob_nb++;
                }
            }
            if (put && mouse_down) {
                // A branch that returned early leaves the last frame's list in place, with the
                // mouse record perhaps still in front. It is replaced then, as inserting again
                // would give two mouse entries.
                if (!blobs.empty() && blobs.front().id_tracking == -1 && !blobs.front().ghost)
                    blobs.front() = mouse_blob;
                else
                    blobs.insert(blobs.begin(), mouse_blob);
                mouse = true;
            }
        }
        // Has to follow the mouse insertion, so that the mouse, at index 0, reaches the first
        // output slot.
        update_blob_out();
        current = this;
        blob_tracker_id = _id;
    }
    // One frame drawn: flat. Otherwise the frames step from -z (with no
    // frame yet, the step is +z).
    if (draw_frame_nb == 1) {
        // Also keeps the division below from meeting draw_frame_nb - 1 = 0.
        draw_z_start = draw_z_step = 0;
    } else {
        draw_z_start = -model_size[2];
        // With 5 frames and a model size of 2 in z, the start is -2 and the step -0.5.
        draw_z_step = -model_size[2] / static_cast<FLOAT32>(draw_frame_nb - 1);
    }
}

// Gathers the blobs of this machine's sources into blobs, matches them with the last history frame
// and then stores the result as the newest one.
void c_bdd_blob_tracking::local_branch(INT32* room)
{
    const bool touch_on = blob_tracking_service.touch_counts && blob_tracking_service.touch_counts() &&
                          blob_tracking_service.touch_copy;
    c_bdd_img_contour* contour = c_bdd_img_contour::current;
    // A contour counts only on the update where it has a new frame, so an image slower than the
    // display is not read twice.
    const bool contour_on = read_bdd_img_contour_as_src && contour != nullptr && contour->new_frame;
    c_bdd_blob* blob_module = c_bdd_blob::last_updated;
    const bool blob_on = read_bdd_blob_as_src && blob_module != nullptr;
    // With nothing to read, the last blobs stay and no history frame is added. A contour source
    // between two images therefore keeps its tracks instead of losing them.
    if (!use_mouse_now && !touch_on && !contour_on && !blob_on)
        return;
    blob_nb = 0;
    clear_events();
    // Trimmed before the push below, so the history can hold frames_nb + 1 frames afterwards: 3
    // when frames_nb is 2.
    trim_history();
    blobs.clear();
    if (use_mouse_now && !use_mouse_when_no_touch) {
        update_mouse();
        if (mouse_down) {
            // The mouse is counted now but put into blobs only in update, after the matching. It
            // takes its place first: a maximum of 32 leaves 31 for the sources.
            blob_nb++;
            (*room)--;
        }
    }
    // Adds as many blobs as there is room for and lowers the room, so earlier sources win. With 32
    // free, 5 touches and 40 contours, 27 contours get in and the blob module gets none. The clamp
    // at 0 covers a room already used up.
    auto take = [&](const std::vector<c_blob>& list) {
        const INT32 n = std::max(0, std::min(*room, static_cast<INT32>(list.size())));
        for (INT32 i = 0; i < n; i++)
            add_blob(list[static_cast<size_t>(i)]);
        *room -= n;
    };
    if (touch_on) {
        std::vector<c_blob> touches;
        blob_tracking_service.touch_copy(&touches, std::max(*room, 0));
        take(touches);
    }
    if (contour_on)
        take(contour->blobs_kept);
    if (blob_on)
        take(blob_module->blobs);
    // By matrix, tracks are found by distance and get ids from id_next; by id, the ids the sources
    // gave are taken as they are.
    if (matrix_use)
        match_by_matrix();
    else
        match_by_id();
    // Added after the matching, since match_by_matrix may have appended ghosts, which count as
    // blobs too.
    blob_nb += static_cast<INT32>(blobs.size());
    if (blob_nb > 0)
        mouse_wait = 3;
    // Only now may the frame enter the history: the matching reads history.back() as the previous
    // frame and would otherwise compare the frame with itself.
    history.push_back(blobs);
    net_send();
}

// Takes the received blob list when there is one. Without it the last blobs are held for a number
// of silent frames before they are dropped.
void c_bdd_blob_tracking::network_branch(INT32* room)
{
    if (net_blobs_ready == nullptr) {
        net_silent_frame_nb++;
        // With the limit at 32, silent frames 1 to 32 keep the last blobs and the 33rd clears
        // them. The history keeps its last frames, so the next list received is matched against
        // the last one before the silence.
        if (net_silent_frame_nb > tuio_silent_frame_max_nb) {
            blob_nb = 0;
            clear_events();
            trim_history();
            blobs.clear();
            // The filters stay: an id that comes back goes on from them.
            if (use_mouse_now) {
                update_mouse();
                if (mouse_down)
                    blob_nb = 1;
            }
        }
        // Held blobs bring no new events; without this, those of the last received frame would be
        // reported again on each silent one.
        clear_events();
        return;
    }
    net_silent_frame_nb = 0;
    blob_nb = 0;
    clear_events();
    trim_history();
    blobs.clear();
    if (use_mouse_now) {
        update_mouse();
        if (mouse_down) {
            blob_nb++;
            (*room)--;
        }
    }
    // The list is cut to the room left after the mouse; the clamp avoids turning a negative room
    // into a huge unsigned count.
    const size_t n = std::min(net_blobs_ready->size(), static_cast<size_t>(std::max(*room, 0)));
    blobs.insert(blobs.end(), net_blobs_ready->begin(), net_blobs_ready->begin() + static_cast<std::ptrdiff_t>(n));
    // Marks the list as used, so that the next update without a new one counts as silent.
    net_blobs_ready = nullptr;
    // The received records already carry their track ids, so distance matching is not used here,
    // whatever matrix_use says.
    match_by_id();
    blob_nb += static_cast<INT32>(blobs.size());
    history.push_back(blobs);
    net_send();
}

void c_bdd_blob_tracking::add_blob(const c_blob& blob)
{
    // A source blob with the mouse's id would share its filters and events. The debug break
    // reports it; the blob is still added.
    if (blob.id == -1)
        debug_break("id is mouse");
    blobs.emplace_back(blob);
}

void c_bdd_blob_tracking::trim_history()
{
    while (static_cast<INT32>(history.size()) > frames_nb)
        history.pop_front();
}

// ---------------------------------------------------------------- matching

void c_bdd_blob_tracking::match_by_id()
{
    // Stands in for the previous frame when there is none, so every blob then begins a track. It
    // must stay empty, being shared by all modules.
    static std::vector<c_blob_track> none;
    std::vector<c_blob_track>& prev = history.empty() ? none : history.back();
    for (c_blob_track& r : blobs) {
        // Position in the previous frame of the track with the same id, -1 when there is none. The
        // first match wins if an id occurs twice.
        INT32 found = -1;
        for (size_t i = 0; i < prev.size(); i++)
            if (prev[i].id_tracking == r.id_tracking) {
                found = static_cast<INT32>(i);
                break;
            }
        if (found >= 0)
            track_continue(r, found);
        else
            touch_begin(r);
    }
    // An id of the previous frame that is missing now ends at once; ghosts are made by the matrix
    // matching only.
    for (c_blob_track& p : prev) {
        const bool kept = std::any_of(blobs.begin(), blobs.end(),
                                      [&](const c_blob_track& r) { return r.id_tracking == p.id_tracking; });
        if (!kept)
            touch_end(p);
    }
}

// Pairs current blobs (rows) with previous ones (columns) by distance. Paired blobs take over the
// old id, the others start new tracks, and previous tracks left alone become ghosts or end.
void c_bdd_blob_tracking::match_by_matrix()
{
    static std::vector<c_blob_track> none;
    std::vector<c_blob_track>& prev = history.empty() ? none : history.back();
    matrix.verbose = verbose_matrix;
    matrix.reject_cost = 1.0f;
    const INT32 current_nb = static_cast<INT32>(blobs.size());
    matrix.init(current_nb, static_cast<INT32>(prev.size()));
    // Squared along with the costs, so reject_dist means the same distance in both modes: 0.1 is
    // compared as 0.01 when squares are used.
    const FLOAT32 threshold = use_squared_dist ? reject_dist * reject_dist : reject_dist;
    for (INT32 i = 0; i < current_nb; i++) {
        const c_blob_track& c = blobs[static_cast<size_t>(i)];
        for (size_t j = 0; j < prev.size(); j++) {
            const c_blob_track& p = prev[j];
            FLOAT32 cost = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
            if (use_predicted_pos) {
                const FLOAT32 q = (p.x_predicted - c.x) * (p.x_predicted - c.x) +
                                  (p.y_predicted - c.y) * (p.y_predicted - c.y);
                // The nearer of the last and the predicted position counts. A track at x 0.5
                // predicted at 0.6 is 0.08 from a blob at 0.58 by the first and 0.02 by the
                // second, so it costs 0.02.
                cost = std::min(cost, q);
            }
            if (!use_squared_dist)
                cost = std::sqrt(cost);
            // Pairs at or beyond the threshold are not offered to the solver at all, so a far jump
            // starts a new track.
            if (cost < threshold)
                matrix.add_entry(i, static_cast<INT32>(j), cost);
        }
    }
    matrix.solve();
    // Runs over the blobs read this frame only. result holds the index in the previous frame, or a
    // negative number for a blob without a partner.
    for (INT32 i = 0; i < current_nb; i++) {
        const INT32 j = matrix.result[static_cast<size_t>(i)];
        if (j >= 0)
            track_continue(blobs[static_cast<size_t>(i)], j);
        else
            track_new(blobs[static_cast<size_t>(i)]);
    }
    // prev lies in the history, so appending ghosts to blobs doesn't disturb this loop. matched
    // was set by track_continue just above.
    for (size_t j = 0; j < prev.size(); j++) {
        c_blob_track& p = prev[j];
        if (p.matched) {
            p.ghost = false;
        } else if (ghost_frame_nb > 0 && !p.ghost) {
            // The ghost is a copy at the old position with the old id, so the next frame can still
            // match it and the track goes on with no event in between.
            c_blob_track g = p;
            g.prev_index = static_cast<INT32>(j);
            g.ghost = true;
            g.ghost_frame_left = ghost_frame_nb;
            blobs.push_back(g);
        } else if (ghost_frame_nb > 0 && p.ghost) {
            // The count is lowered in the old record before copying, so the new ghost carries the
            // remaining time. With ghost_frame_nb at 3, ghosts appear with 3, 2 and 1 left, and
            // the untouch event comes on the fourth missing frame.
            p.ghost_frame_left--;
            if (p.ghost_frame_left > 0) {
                c_blob_track g = p;
                g.prev_index = static_cast<INT32>(j);
                blobs.push_back(g);
            } else {
                // A ghost whose time is up ends its track.
                touch_end(p);
            }
        } else {
            // Reached when ghost_frame_nb is 0, also for ghosts made before it was lowered.
            touch_end(p);
        }
    }
}

// Carries a track over from the previous frame: id, movement, prediction and filters.
// previous_index must be valid in history.back(), so the current frame must not have been pushed
// yet.
void c_bdd_blob_tracking::track_continue(c_blob_track& record, INT32 previous_index)
{
    c_blob_track& p = history.back()[static_cast<size_t>(previous_index)];
    // Written into the history record; match_by_matrix reads it afterwards to tell which tracks
    // found no blob.
    p.matched = true;
    record.id_tracking = p.id_tracking;
    record.ghost = false;
    record.ghost_frame_left = 0;
    record.matched = false;
    record.dx = record.x - p.x;
    record.dy = record.y - p.y;
    record.d_area = record.area - p.area;
    // A move of min_dist or less leaves the position where it was, while dx and dy keep the
    // measured move. The next move is measured from that held position, so slow drift adds up:
    // with 0.01, going from 0.5 to 0.506 is held, then 0.512 passes.
    if (std::sqrt(record.dx * record.dx + record.dy * record.dy) > min_dist) {
        // Assumes the same step again: from 0.5 to 0.6 predicts 0.7.
        record.x_predicted = record.x + record.dx;
        record.y_predicted = record.y + record.dy;
    } else {
        record.x = p.x;
        record.y = p.y;
        record.x_predicted = p.x;
        record.y_predicted = p.y;
    }
    record.prev_index = previous_index;
    std::pair<st_filter, st_filter>* f = filters_of(record.id_tracking);
    // Filtered after the hold above, so jitter below min_dist doesn't reach the filters.
    record.x_filtered = do_filter_one(f ? &f->first : nullptr, record.x, filter_x_used);
    record.y_filtered = do_filter_one(f ? &f->second : nullptr, record.y, filter_y_used);
}

// Starts a track for a blob the matrix left unpaired, replacing the source's id by the module's
// own.
void c_bdd_blob_tracking::track_new(c_blob_track& record)
{
    record.dx = record.dy = 0;
    record.d_area = 0;
    // Must be set before touch_begin, which uses the id as the key of the filters and in the
    // event.
    record.id_tracking = id_next;
    record.x_predicted = record.x;
    record.y_predicted = record.y;
    record.prev_index = -1;
    record.ghost = false;
    record.matched = false;
    touch_begin(record);
    id_next++;
    // Ids run up to 1073741822 and then start again at 1, which keeps clear of 0, the empty event
    // slot, and -1, the mouse.
    if (id_next > 1073741822)
        id_next = 1;
}

// ---------------------------------------------------------------- mouse

void c_bdd_blob_tracking::update_mouse()
{
    // -42 marks that no position was read in this call; a press or a drag overwrites it.
    mouse_x = mouse_y = -42;
    const blob_tracking_services& s = blob_tracking_service;
    std::deque<blob_tracking_mouse_event>& queue = blob_tracking_mouse_queue();
    bool down = false;
    INT32 ex = 0, ey = 0;
    bool have_position = false;
    if (s.mouse_edit_owned && s.mouse_edit_owned()) {
        // While the mouse is owned elsewhere, waiting events are dropped and the button reads as
        // up, so a press in progress ends with an untouch event.
        queue.clear();
        down = false;
    } else {
        bool taken = false;
        if (!queue.empty()) {
            const blob_tracking_mouse_event e = queue.back();
            queue.pop_back();
            // Only button 2 is followed. An event of another button is taken off the queue as
            // well, and the code goes on as if none had come.
            if (e.button == 2) {
                taken = true;
                down = e.state == 2;
                ex = e.x;
                ey = e.y;
                have_position = true;
            }
        }
        if (!taken) {
            // A press can begin only from a queued event. The live state below is asked only to
            // follow a button already down, and if it can't be read the press ends.
            if (!mouse_down)
                return;
            bool left = false;
            if (s.mouse_live && s.mouse_live(&ex, &ey, &left)) {
                down = left;
                have_position = true;
            }
        }
    }
    FLOAT32 x = 0, y = 0;
    if (have_position) {
        INT32 rect[4] = {0, 0, 0, 0};
        INT32 window_height = 0;
        if (s.view_rect && s.view_rect(rect, &window_height)) {
            // Window pixels become fractions of the view, with y turned upwards. In a 600 high
            // window with view {0, 0, 800, 600}, an event at 200, 150 gives x 0.25 and y (600 -
            // 150) / 600 = 0.75. Outside the view the values leave the 0 to 1 range; an empty view
            // gives 0.
            x = rect[2] > 0 ? static_cast<FLOAT32>(ex - rect[0]) / static_cast<FLOAT32>(rect[2]) : 0.f;
            y = rect[3] > 0 ? static_cast<FLOAT32>(window_height - ey - rect[1]) / static_cast<FLOAT32>(rect[3]) : 0.f;
        }
    }
    // The last state and the new one decide: up to down begins a touch, down to down moves it,
    // down to up ends it.
    if (!mouse_down && down) {
        mouse_blob.id_tracking = -1;
        mouse_blob.dx = mouse_blob.dy = 0;
        mouse_blob.x = mouse_x = x;
        mouse_blob.y = mouse_y = y;
        mouse_blob.x_predicted = x;
        mouse_blob.y_predicted = y;
        mouse_blob.d_area = 0;
        mouse_blob.prev_index = -1;
        mouse_blob.valid = true;
        touch_begin(mouse_blob);
    } else if (mouse_down && down) {
        // The step must be taken before x and y are overwritten, as it needs the old position.
        mouse_blob.dx = x - mouse_blob.x;
        mouse_blob.dy = y - mouse_blob.y;
        mouse_blob.x = mouse_x = x;
        mouse_blob.y = mouse_y = y;
        mouse_blob.x_predicted = x + mouse_blob.dx;
        mouse_blob.y_predicted = y + mouse_blob.dy;
        std::pair<st_filter, st_filter>* f = filters_of(-1);
        mouse_blob.x_filtered = do_filter_one(f ? &f->first : nullptr, x, filter_x_used);
        mouse_blob.y_filtered = do_filter_one(f ? &f->second : nullptr, y, filter_y_used);
    } else if (mouse_down && !down) {
        // The release keeps the last position in mouse_blob; only its filters go, and the untouch
        // event carries id -1.
        touch_end(mouse_blob);
    }
    // Stored last, since the cases above compare it with the new state.
    mouse_down = down;
}

// ---------------------------------------------------------------- filters and events

std::pair<st_filter, st_filter>* c_bdd_blob_tracking::filters_of(INT32 id)
{
    // Makes the pair of filters at the first request for an id, so the result is not null. The
    // pair is held by pointer and stays at its address until touch_end or restart drops it.
    auto it = filters.find(id);
    if (it == filters.end())
        it = filters.emplace(id, std::make_unique<std::pair<st_filter, st_filter>>()).first;
    return it->second.get();
}

// Smooths one axis: out = (value + acc) * (1 - coef) and acc takes the rest. With coef 0.5, acc 0
// and a steady 1, out goes 0.5, 0.75, 0.875 and so on towards 1. Coefficient 0 passes the value
// through.
FLOAT32 c_bdd_blob_tracking::do_filter_one(st_filter* f, FLOAT32 value, FLOAT32 coefficient)
{
    if (f == nullptr) {
        ::print_error("%s() null filter", "do_filter_one");
        return value;
    }
    const FLOAT64 v = value;
    // A value equal to the output changes nothing, and a NaN fails both comparisons, so it doesn't
    // enter the filter.
    if (v < f->out || v > f->out) {
        if (f->coef == 0) {
            f->out = v;
        } else {
            if (std::isnan(f->acc))
                f->acc = 0;
            const FLOAT64 t = v + f->acc;
            f->acc = t * f->coef;
            f->out = t - t * f->coef;
        }
    }
    const FLOAT64 asked = coefficient;
    // The new coefficient counts from the next value on. acc is rescaled so that the output
    // doesn't jump: settled at 1 with coef 0.5, acc is 1; going to 0.75 makes it 1 * (0.5 / 0.5) *
    // 3 = 3, and the next 1 gives 4 - 3 = 1.
    if (f->coef != asked) {
        const FLOAT64 e = asked / (1 - asked);
        if (f->coef == 0)
            f->acc = e * f->out;
        else
            f->acc = f->acc * ((1 - f->coef) / f->coef) * e;
        f->coef = asked;
    }
    return static_cast<FLOAT32>(f->out);
}

void c_bdd_blob_tracking::clear_events()
{
    touch_event_nb = untouch_event_nb = 0;
    // Unused slots read 0 in the parameter rows, so ids of the last frame don't linger there.
    std::fill(std::begin(touch_id), std::end(touch_id), 0);
    std::fill(std::begin(untouch_id), std::end(untouch_id), 0);
}

void c_bdd_blob_tracking::event_add_touch(INT32 id)
{
    if (verbose)
        ::print_verbose("event_add_touch %d", id);
    // Events beyond EVENT_MAX in one frame are dropped, the count staying at the limit; the track
    // itself is not affected.
    if (touch_event_nb < EVENT_MAX)
        touch_id[touch_event_nb++] = id;
}

void c_bdd_blob_tracking::event_add_untouch(INT32 id)
{
    if (verbose)
        ::print_verbose("event_add_untouch %d", id);
    if (untouch_event_nb < EVENT_MAX)
        untouch_id[untouch_event_nb++] = id;
}

// Announces a new track and runs its first position through the filters. The record's id must be
// final by now.
void c_bdd_blob_tracking::touch_begin(c_blob_track& record)
{
    std::pair<st_filter, st_filter>* f = filters_of(record.id_tracking);
    record.x_filtered = do_filter_one(&f->first, record.x, filter_x_used);
    record.y_filtered = do_filter_one(&f->second, record.y, filter_y_used);
    event_add_touch(record.id_tracking);
}

void c_bdd_blob_tracking::touch_end(c_blob_track& record)
{
    // Drops the filters, so the same id begun again later starts with fresh ones. The record
    // itself is left to the caller.
    filters.erase(record.id_tracking);
    event_add_untouch(record.id_tracking);
}

// ---------------------------------------------------------------- outputs

void c_bdd_blob_tracking::update_blob_out()
{
    // Bounded by all three, as blob_nb can differ from the list's size while the mouse is waiting.
    // Slots from n on keep their old values, so readers must go by blob_nb.
    const INT32 n = std::min({blob_nb, OUT_NB, static_cast<INT32>(blobs.size())});
    for (INT32 k = 0; k < n; k++) {
        const c_blob_track& r = blobs[static_cast<size_t>(k)];
        st_blob_out& o = blob_out[k];
        o.id_tracking = r.id_tracking;
        o.id_tag = r.fiducial;
        o.x = r.x;
        o.y = r.y;
        o.x_filtered = r.x_filtered;
        o.y_filtered = r.y_filtered;
        o.dx = r.dx;
        o.dy = r.dy;
        o.size_x = r.x_max - r.x_min;
        o.size_y = r.y_max - r.y_min;
        o.angle = r.angle;
        o.area = r.area;
        o.point_nb = r.extra_b;
        o.ghost = r.ghost;
    }
}

// An index out of range gives the origin and false, without an error line, unlike
// get_point_and_id.
bool c_bdd_blob_tracking::get_point(FLOAT32* xyz, INT32 index)
{
    c_blob_track* r = get_blob_track(index);
    if (r == nullptr) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        return false;
    }
    xyz[0] = r->x;
    xyz[1] = r->y;
    xyz[2] = 0;
    return true;
}

// Returns the track's id, which is -1 for the mouse; 0 comes with the error line when there is no
// such blob.
INT32 c_bdd_blob_tracking::get_point_and_id(FLOAT32* xyz, INT32 index)
{
    c_blob_track* r = get_blob_track(index);
    if (r == nullptr) {
        ::print_error("%s() can't find blob index %d", "c_bdd_blob_tracking::get_point_and_id", index);
        xyz[0] = xyz[1] = xyz[2] = 0;
        return 0;
    }
    xyz[0] = r->x;
    xyz[1] = r->y;
    xyz[2] = 0;
    return r->id_tracking;
}

// Picks one blob at random and a point on its last step. The speed is that step, in units per
// frame, not per second; the last argument is not used.
bool c_bdd_blob_tracking::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32)
{
    if (blob_nb <= 0 || blobs.empty()) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        speed[0] = speed[1] = speed[2] = 0;
        return false;
    }
    // At least 1 after the test above, so the modulo below is valid.
    const UINT32 count = static_cast<UINT32>(std::min(blob_nb, static_cast<INT32>(blobs.size())));
    // From the process-wide generator, as the other modules' random points.
    c_rand_lin& rand = rand_lin_shared();
    const c_blob_track& r = blobs[(rand.next() >> 8) % count];
    const FLOAT32 t = static_cast<FLOAT32>(rand.next() / 4294967295.0);
    speed[0] = r.dx;
    speed[1] = r.dy;
    speed[2] = 0;
    // t runs from 0, the current position, back to 1, the previous one: with x 0.6, dx 0.1 and t
    // 0.25 the point is at 0.575. Points drawn over many frames thus fill the path instead of
    // clumping at the blob positions.
    xyz[0] = r.x - t * r.dx;
    xyz[1] = r.y - t * r.dy;
    xyz[2] = 0;
    return true;
}

bool c_bdd_blob_tracking::is_ghost(INT32 index) const
{
    return index >= 0 && index < blob_nb && index < static_cast<INT32>(blobs.size()) &&
           blobs[static_cast<size_t>(index)].ghost;
}

// The other getters rely on this range check. The pointer leads into blobs and holds only until
// the list changes, at the next update or restart.
c_blob_track* c_bdd_blob_tracking::get_blob_track(INT32 index)
{
    if (index < 0 || index >= blob_nb || index >= static_cast<INT32>(blobs.size()))
        return nullptr;
    return &blobs[static_cast<size_t>(index)];
}

c_blob* c_bdd_blob_tracking::get_blob(INT32 index)
{
    c_blob_track* r = get_blob_track(index);
    if (r == nullptr)
        return nullptr;
    // Readers of plain blobs look at id, so the track's id is copied there first; the call changes
    // the record.
    r->id = r->id_tracking;
    return r;
}

// Fills the caller's list afresh, ghosts and mouse included.
void c_bdd_blob_tracking::get_tracked_blobs(std::vector<tracked_blob>& out)
{
    out.clear();
    for (INT32 i = 0; i < blob_nb; i++) {
        const c_blob_track* r = get_blob_track(i);
        // Indexes only grow, so once one lies past the end of blobs the rest do too.
        if (r == nullptr)
            break;
        tracked_blob b;
        b.id = r->id_tracking;
        b.x = r->x;
        b.y = r->y;
        b.right = r->x_max;
        b.top = r->y_max;
        b.left = r->x_min;
        b.bottom = r->y_min;
        b.dx = r->dx;
        b.dy = r->dy;
        out.push_back(b);
    }
}
