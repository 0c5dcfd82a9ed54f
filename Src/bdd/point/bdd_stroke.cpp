// The stroke module (point_modules.h): its table, the datasets in memory and
// on disk, recording from the tablet, the editing triggers and keys, and its
// drawing. View thread only.
#include <GL/gl.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/strnum.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/folders/user_path.h"
#include "files/vfile.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_stack.h"

// Records tablet strokes into numbered datasets, edits them, stores them as one csv file per
// stroke and draws the selected set. update is the hub: it selects the dataset, takes new samples,
// runs the erase triggers, then centres and saves, so a save holds the edits of the same pass.
// Some keys act at once, while others raise a trigger for the next update. current points into
// datasets and is null until the selected number has been loaded or recorded, so the code that
// uses it tests it first. draw_single relies on the stroke range and sizes that update computed.
bdd_stroke_services bdd_stroke_service;

using namespace bdd_rows;

namespace {

const char* const draw_method_labels[] = {"All", "by_stroke", "by_time", nullptr};

// Each row: storage, type, name, default, initial, min, max, labels, flags.
// "dataset_dir" (a folder name) is bound by hand in param_bind.
#define STROKE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Dir_name, "dataset_dir", 0, 0, 0, 0, nullptr, 0) \
    ROW(&dataset_id, Int32, "dataset_id", 2, 1, 1, 256, nullptr, 0) \
    ROW(&dataset_save_trig, Bool, "dataset_save_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Draw...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_move, Bool, "draw_move", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_crosshair, Bool, "draw_crosshair", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_rectangle, Bool, "draw_rectangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&primitive_size_min, Fp32, "primitive_size_min", 1, 0.5f, 0, F_MAX, nullptr, 0) \
    ROW(&primitive_size_max, Fp32, "primitive_size_max", 2, 10, 0, F_MAX, nullptr, 0) \
    ROW(&primitive_size_factor, Fp32, "primitive_size_factor", 0.1f, 1, 0.0001f, F_MAX, nullptr, 0) \
    ROW(&move_color[0], Fp32, "move_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_color[1], Fp32, "move_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_color[2], Fp32, "move_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_color_grey, Fp32, "move_color_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_color[3], Fp32, "move_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_method, Symbolic, "draw_method", 1, 0, 0, 2, draw_method_labels, 0) \
    ROW(&draw_phase_begin, Fp32, "draw_phase_begin", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_phase_end, Fp32, "draw_phase_end", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_stroke_begin, Int32, "draw_stroke_begin", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&draw_stroke_end, Int32, "draw_stroke_end", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Info...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&stroking, Bool, "stroking", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&stroke_nb, Int32, "stroke_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&point_nb, Int32, "point_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&duration, Double, "duration", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Play...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&record_asked, Bool, "record_asked", 1, 0, 0, 1, nullptr, 0) \
    ROW(&record, Bool, "record", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Erase...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&erase_last_trig, Bool, "erase_last_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_drawn_last_trig, Bool, "erase_drawn_last_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_move_all_trig, Bool, "erase_move_all_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_all_trig, Bool, "erase_all_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_before, Bool, "erase_before", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_drawn, Bool, "erase_drawn", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erase_after, Bool, "erase_after", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Origin...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_strokes_trig, Bool, "center_strokes_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "ui...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&ui_intercept, Bool, "ui_intercept", 1, 0, 0, 1, nullptr, 0)

const c_param_def stroke_rows[] = {STROKE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(stroke_rows) == c_bdd_stroke::PARAM_NB, "one row per stroke module parameter");

// Position of the "dataset_dir" row in stroke_rows, head rows included. A row inserted before it
// moves this number, and the static_assert above checks only the total.
constexpr INT32 ROW_DATASET_DIR = 3;

// One instance serves the whole module, so repeats are counted across all stroke objects.
c_print_repeat& refusals()
{
    static c_print_repeat repeat;
    return repeat;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

bool file_exists(const o_str& name)
{
    return c_file::is_exist(name.c_str());
}

// The path's stroke number: the run of digits before ".csv".
void put_stroke_number(o_str& path, INT32 digits, INT32 m)
{
    // Writes over the digits in place, so the path must already end in that many digits and
    // ".csv". With digits = 4 the run starts 8 characters from the end, with 6 it starts 10 from
    // the end.
    strnum::make(path.data + path.len - 4 - digits, digits, m);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_stroke, c_bdd_multiple, "bdd_stroke", "Strokes", "bdd_stroke", "sub_menu=\"Point\";")

c_bdd_stroke::c_bdd_stroke(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(stroke_rows, PARAM_NB);
}

c_bdd_stroke::~c_bdd_stroke()
{
    current = nullptr;
}

void c_bdd_stroke::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {STROKE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The row list gives this row no storage, so its value pointer is set after the general bind.
    if (_params.nb > ROW_DATASET_DIR)
        _params.get_param(ROW_DATASET_DIR)->value = &dataset_dir;
}

// ------------------------------------------------------------ datasets

c_strokes_tablet* c_bdd_stroke::find_dataset(INT32 n)
{
    // The last dataset made is kept beside the map with its key, which spares a lookup when the
    // same number is asked for again.
    if (datasets.element_cur && datasets.key_cur == n)
        return datasets.element_cur;
    auto it = datasets.map.find(n);
    return it == datasets.map.end() ? nullptr : it->second;
}

// Returns the existing dataset if there is one, so callers may ask repeatedly without losing
// strokes. A new one is empty and becomes the cached element.
c_strokes_tablet* c_bdd_stroke::make_dataset(INT32 n)
{
    c_strokes_tablet* found = find_dataset(n);
    if (found)
        return found;
    c_strokes_tablet*& slot = datasets.map[n];
    slot = new c_strokes_tablet();
    datasets.key_last = datasets.key_cur;
    datasets.key_cur = n;
    datasets.element_cur = slot;
    return slot;
}

void c_bdd_stroke::select_dataset(INT32 n)
{
    // Wraps any number into 1 to DATASET_NB: 0 becomes DATASET_NB, and DATASET_NB + 1 becomes 1.
    // The inner addition is needed because % keeps the sign of a negative left side.
    if (n < 1 || n > DATASET_NB)
        n = ((n - 1) % DATASET_NB + DATASET_NB) % DATASET_NB + 1;
    if (n == current_id) {
        // The parameter may have held a number that wrapped onto the current one, so it is written
        // back even though nothing else changes.
        dataset_id = n;
        return;
    }
    current_id = dataset_id = n;
    // This can be null: choosing an unused number creates nothing, and record_samples makes the
    // dataset when the first samples arrive.
    current = find_dataset(n);
    stroking = pen_down = false;
}

// Builds the path of stroke 0 of dataset n, with four or six stroke digits; put_stroke_number then
// fills in the real number. The folder is dataset_dir if set, otherwise the one that holds fname.
// Returns false, with out left empty, when dataset_dir is refused.
bool c_bdd_stroke::make_dataset_path(o_str& out, const o_str& fname, INT32 n, INT32 digits)
{
    out.clear();
    if (dataset_dir.len > 0) {
        // A folder that leads out of the user folders (a value a peer sent)
        // names no dataset.
        C_PCHAR dir = dataset_dir.c_str();
        if (!path_stays_below(dir) && !path_inside_user_folders(dir)) {
            const std::string site = std::string("c_bdd_stroke dataset_dir ") + dir;
            char line[1024];
            std::snprintf(line, sizeof line, "%s() dataset_dir %.900s lies outside the user folders",
                          "c_bdd_stroke::make_dataset_path", dir);
            // The folder is part of the key, so each refused folder is reported separately.
            // Without this gate load_do_after would print the same line for every dataset number
            // and both digit widths.
            if (refusals().admit(site, &tell_repeats, line))
                print_error("%s", line);
            return false;
        }
        out.set(dir);
        const char last = out.data[out.len - 1];
        if (last != '/' && last != '\\')
            out.add("/");
    } else {
        // An absolute name (as load_do_after keeps it) is used as it is.
        if (fname.is_absolute())
            out.set(fname.c_str());
        else
            out.set_fname_relative_to_default(fname.c_str());
        // Keeps the name up to and including its last separator of either kind, so "/a/b/scene"
        // leaves "/a/b/".
        INT32 cut = -1;
        for (INT32 i = 0; i < out.len; i++)
            if (out.data[i] == '/' || out.data[i] == '\\')
                cut = i;
        if (cut >= 0) {
            // The text is copied first because out.set would otherwise be given a pointer into its
            // own buffer.
            const std::string folder(out.data, static_cast<size_t>(cut + 1));
            out.set(folder.c_str());
        }
    }
    out.add("dataset_0000/stroke_0000");
    // The dataset number in the four digits after "dataset_".
    strnum::make(out.data + out.len - 16, 4, n);
    if (digits == 6)
        out.add("00");
    out.add(".csv");
    return true;
}

// Returns 0 once stroke 1 of the dataset exists on disk, even if reading stops early, and
// ERR_NO_DATASET otherwise. In the second case a dataset already in memory is left as it was. The
// pushes at the top are undone at the single exit, so a return added in between would unbalance
// both stacks.
INT32 c_bdd_stroke::load_dataset(const o_str& fname, INT32 n, INT32 digits)
{
    c_file::vfile_push_off();
    o_str* path = fname_stack_push_empty();
    INT32 result = ERR_NO_DATASET;
    if (make_dataset_path(*path, fname, n, digits)) {
        put_stroke_number(*path, digits, 1);
        if (file_exists(*path) && !c_dir::ends_with_nil(path->c_str())) {
            print_debug("%s() read dataset %d : %s", "c_bdd_stroke::load_dataset", n, path->c_str());
            c_strokes_tablet* set = make_dataset(n);
            // A load replaces what the dataset held.
            for (c_stroke_tablet* s : set->strokes)
                delete s;
            set->strokes.clear();
            set->point_count = 0;
            set->total_duration = 0;
            const INT32 last = digits == 4 ? 9999 : 999999;
            for (INT32 m = 1; m <= last; m++) {
                put_stroke_number(*path, digits, m);
                // The first missing file ends the dataset: no error.
                if (!file_exists(*path))
                    break;
                auto* stroke = new c_stroke_tablet();
                // A stroke that cannot be read ends the load; the strokes before it are kept and
                // the result is still 0.
                if (stroke->load_from_file(*path) != 0) {
                    delete stroke;
                    break;
                }
                set->strokes.push_back(stroke);
                set->point_count += static_cast<INT32>(stroke->points.size());
            }
            set->times_to_relative();
            print_debug("\tdataset %d has %d strokes, %d points", n, static_cast<INT32>(set->strokes.size()),
                        set->point_count);
            // current may be null if this number was selected before the set existed, so it is
            // pointed at the loaded one.
            if (n == current_id)
                current = set;
            result = 0;
        }
    }
    fname_stack_pop();
    c_file::vfile_pop();
    return result;
}

// Writes the strokes with six digits, numbered from 1 without gaps, then removes files the new set
// has replaced. A number with no dataset in memory leaves the disk untouched.
INT32 c_bdd_stroke::save_dataset(const o_str& fname, INT32 n)
{
    c_strokes_tablet* set = find_dataset(n);
    if (set == nullptr)
        return 0;
    print_debug("%s() save dataset %d", "c_bdd_stroke::save_dataset", n);
    set->times_to_relative();
    c_file::vfile_push_off();
    o_str* six = fname_stack_push_empty();
    o_str* four = fname_stack_push_empty();
    if (make_dataset_path(*six, fname, n, 6) && make_dataset_path(*four, fname, n, 4)) {
        INT32 m = 1;
        for (c_stroke_tablet* s : set->strokes) {
            put_stroke_number(*six, 6, m++);
            s->save_to_file(*six);
        }
        if (!c_dir::ends_with_nil(six->c_str()))
            for (; m <= 999999; m++) {
                put_stroke_number(*six, 6, m);
                if (!file_exists(*six) || std::remove(six->c_str()) != 0)
                    break;
            }
        if (!c_dir::ends_with_nil(four->c_str()))
            for (m = 1; m <= 9999; m++) {
                put_stroke_number(*four, 4, m);
                // A file that cannot be removed ends the loop as well as a missing one.
                if (!file_exists(*four) || std::remove(four->c_str()) != 0)
                    break;
            }
        print_debug("   dataset %d saved", n);
    }
    fname_stack_pop();
    fname_stack_pop();
    c_file::vfile_pop();
    return 0;
}

INT32 c_bdd_stroke::load_do_after(C_PCHAR fname)
{
    // The name as the loader gave it is relative to the folder current
    // while it reads; kept absolute, a later save (a key, a trigger) finds
    // the same folder whatever folder is current then.
    file_path.set(fname);
    if (fname && fname[0] && !file_path.is_absolute()) {
        file_path.set(c_dir::getcwd());
        file_path.add("/");
        file_path.add(fname);
    }
    // Six digits are tried first, as save_dataset writes them, and four only if that finds
    // nothing. Absent datasets are normal, so the results do not reach the caller.
    for (INT32 n = 1; n <= DATASET_NB; n++)
        if (load_dataset(file_path, n, 6) != 0)
            load_dataset(file_path, n, 4);
    return 0;
}

// ------------------------------------------------------------ update

void c_bdd_stroke::refresh_info()
{
    if (current == nullptr) {
        stroke_nb = point_nb = 0;
        duration = 0;
        return;
    }
    const INT32 c = static_cast<INT32>(current->strokes.size());
    stroke_nb = c;
    // Phases become stroke indices by truncation, with the end excluded: 10 strokes with phases
    // 0.25 and 0.75 give 2 and 7, which is strokes 2 to 6.
    draw_stroke_begin = static_cast<INT32>(static_cast<FLOAT32>(c) * draw_phase_begin);
    draw_stroke_end = static_cast<INT32>(static_cast<FLOAT32>(c) * draw_phase_end);
    point_nb = current->point_count;
    duration = current->total_duration * 0.001;
}

// Takes the samples waiting at the tablet service. With ctrl held they move origin instead of
// being recorded; otherwise they go to the current dataset. Without a service or samples nothing
// changes.
void c_bdd_stroke::record_samples()
{
    if (!record || bdd_stroke_service.samples == nullptr)
        return;
    INT32 nb = 0;
    const st_tablet_point* samples = bdd_stroke_service.samples(&nb);
    if (samples == nullptr || nb <= 0)
        return;
    const bool ctrl = bdd_stroke_service.ctrl_down && bdd_stroke_service.ctrl_down();
    if (ctrl) {
        // The last sample stands in for the pen position unless the pen service writes its own.
        FLOAT32 pen[2] = {samples[nb - 1].x, samples[nb - 1].y};
        if (bdd_stroke_service.pen)
            bdd_stroke_service.pen(pen);
        // The first call of a drag only notes the start. Later calls add the whole distance from
        // that start, so no rounding builds up: origin 1 with the pen going from 0.25 to 0.75
        // gives 1.5.
        if (!dragging) {
            dragging = true;
            for (INT32 k = 0; k < 3; k++)
                drag_origin[k] = origin[k];
            drag_pen[0] = pen[0];
            drag_pen[1] = pen[1];
        } else {
            origin[0] = drag_origin[0] + pen[0] - drag_pen[0];
            origin[1] = drag_origin[1] + pen[1] - drag_pen[1];
            origin[2] = drag_origin[2];
        }
        // The next recorded samples then reach record() with the pen marked as up, not as a
        // continuation from before the drag.
        pen_down = false;
        return;
    }
    dragging = false;
    // A first recording creates the selected dataset and gives it one empty stroke before record()
    // is called.
    if (current == nullptr) {
        current = make_dataset(current_id);
        current->strokes.push_back(new c_stroke_tablet());
    }
    current->record(samples, nb, origin, pen_down);
    point_nb = current->point_count;
    stroking = true;
}

void c_bdd_stroke::run_erase_triggers()
{
    erase_all_trig = false;
    if (erase_last_trig) {
        if (current)
            current->remove_last();
        // The removed stroke may be the one being drawn, so the pen no longer counts as down.
        pen_down = false;
        erase_last_trig = false;
    }
    if (erase_drawn_last_trig) {
        if (current)
            current->remove_last_drawn();
        erase_drawn_last_trig = false;
    }
    if (erase_move_all_trig) {
        if (current)
            current->remove_pen_up();
        erase_move_all_trig = false;
    }
    // The removals above may have changed the stroke count, and the ranges below are read from the
    // indices computed here.
    refresh_info();
    bool* const ranges[] = {&erase_before, &erase_drawn, &erase_after};
    for (INT32 k = 0; k < 3; k++) {
        if (!*ranges[k])
            continue;
        *ranges[k] = false;
        if (current == nullptr)
            continue;
        const INT32 c = static_cast<INT32>(current->strokes.size());
        const INT32 first = k == 0 ? 0 : k == 1 ? draw_stroke_begin : draw_stroke_end;
        const INT32 end = k == 0 ? draw_stroke_begin : k == 1 ? draw_stroke_end : c;
        // remove_range takes an inclusive last index, hence end - 1. With 10 strokes and a drawn
        // range of 2 to 7, the three calls would be (0, 1), (2, 6) and (7, 9). An empty range
        // arrives with last below first, such as (0, -1).
        current->remove_range(first, end - 1);
        // The indices are stale once strokes are gone. If "before" took 2 of 10 strokes at phases
        // 0.25 and 0.75, a following "drawn" works on 2 to 6 of the remaining 8.
        refresh_info();
    }
}

void c_bdd_stroke::update()
{
    select_dataset(dataset_id);
    if (ui_intercept)
        register_ui_edit(this);
    record = record_asked;
    // Cleared on each pass and set again by record_samples only when samples were recorded, so the
    // crosshair shows only while strokes come in.
    stroking = false;
    record_samples();
    run_erase_triggers();
    if (center_strokes_trig) {
        if (current) {
            // The offset moves into the points, and origin is zeroed because draw_single would
            // otherwise add it a second time. Without a dataset origin keeps its value.
            current->translate(origin);
            origin[0] = origin[1] = origin[2] = 0;
        }
        center_strokes_trig = false;
    }
    if (dataset_save_trig) {
        save_dataset(file_path, current_id);
        dataset_save_trig = false;
    }
    // draw_single computes size_span * pressure + size_base, so pressure 0 gives the minimum and 1
    // the maximum. With 0.5, 10 and factor 1, pressure 0.5 gives 9.5 * 0.5 + 0.5 = 5.25.
    size_base = primitive_size_min * primitive_size_factor;
    size_span = (primitive_size_max - primitive_size_min) * primitive_size_factor;
}

// ------------------------------------------------------------ keys

bool c_bdd_stroke::do_key(INT32 key, UINT8 special, INT32 modifiers, INT32, INT32)
{
    // True tells the caller that the key was taken. With interception off every key is left to
    // others.
    if (!ui_intercept)
        return false;
    if (verbose)
        print_debug("%s() key %d", "c_bdd_stroke::do_key", key);
    if (modifiers & 1) {
        if (!special && key == 8) {
            erase_all_trig = true;
            return true;
        }
        return false;
    }
    if (modifiers != 0)
        return false;
    if (special) {
        if (key == 274 || key == 275) {
            // Stepping past either end wraps round in select_dataset.
            select_dataset(dataset_id + (key == 274 ? -1 : 1));
            return true;
        }
        return false;
    }
    switch (key) {
    case 8:
        // Only raises the trigger; the stroke goes when run_erase_triggers next runs.
        erase_drawn_last_trig = true;
        return true;
    case 'C':
    case 'c':
        // Drops the offset without touching the points, unlike center_strokes_trig, which writes
        // it into them.
        origin[0] = origin[1] = origin[2] = 0;
        return true;
    case 'S':
    case 's':
        // Saves at once, so triggers still waiting for update are not yet in the files.
        save_dataset(file_path, current_id);
        return true;
    case 127:
        erase_all_trig = true;
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------ drawing

void c_bdd_stroke::draw_single()
{
    FLOAT32 move[4] = {move_color_grey * move_color[0], move_color_grey * move_color[1],
                       move_color_grey * move_color[2], move_color[3]};
    if (bdd_layer_service.color_modify)
        bdd_layer_service.color_modify(move);
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_LINE_STRIP;
    GOL::push_matrix_gl();
    INT32 axis = 0;
    FLOAT32 scale[3] = {1, 1, 1};
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, scale);
    GOL::scalef(scale[0], scale[1], scale[2]);
    if (current) {
        GOL::translatef(origin[0], origin[1], origin[2]);
        const INT32 c = static_cast<INT32>(current->strokes.size());
        INT32 first = 0, end = c;
        if (draw_method != 0) {
            // The indices date from the last refresh_info, and a key may have selected a smaller
            // dataset since, so they are clamped to the strokes that exist now.
            first = draw_stroke_begin < 0 ? 0 : draw_stroke_begin;
            end = draw_stroke_end > c ? c : draw_stroke_end;
        }
        FLOAT32 node_color[4] = {1, 1, 1, 1};
        const bool has_color = bdd_layer_service.color && bdd_layer_service.color(node_color);
        GOL::client_state(GL_VERTEX_ARRAY, true);
        for (INT32 i = first; i < end; i++) {
            const c_stroke_tablet* s = current->strokes[static_cast<size_t>(i)];
            if (!s->pen_down && !draw_move)
                continue;
            FLOAT32 size = size_span * s->max_pressure + size_base;
            // OpenGL rejects a point size or line width of zero or less and would keep the
            // previous stroke's size.
            if (size <= 0)
                size = 0.0001f;
            if (mode == GL_POINTS)
                GOL::set_point_size(size);
            else
                GOL::set_line_width(size);
            if (!s->pen_down)
                GOL::set_color(move[0], move[1], move[2], move[3]);
            else if (has_color)
                GOL::set_color(node_color[0], node_color[1], node_color[2], node_color[3]);
            s->draw(mode);
        }
        GOL::client_state(GL_VERTEX_ARRAY, false);
        // Undoes the origin shift, so the crosshair and rectangle below stay put when the strokes
        // are dragged.
        GOL::translatef(-origin[0], -origin[1], -origin[2]);
    }
    if (bdd_stroke_service.top_push)
        bdd_stroke_service.top_push();
    GOL::c_attrib_stack::push();
    GOL::set_color(0, 1, 1, 1);
    GOL::set_line_width(1);
    FLOAT64 w = 1, h = 1;
    const bool area = bdd_stroke_service.area && bdd_stroke_service.area(&w, &h);
    // Half extents, because the area is centred on 0: a width of 4 and height of 2 put the corners
    // at 2 and 1 either side.
    const FLOAT32 hw = static_cast<FLOAT32>(w * 0.5), hh = static_cast<FLOAT32>(h * 0.5);
    FLOAT32 pen[2] = {0, 0};
    GOL::client_state(GL_VERTEX_ARRAY, true);
    // The pen call comes last, so the position is asked for only when a crosshair is wanted and
    // the area is known.
    if (stroking && draw_crosshair && area && bdd_stroke_service.pen && bdd_stroke_service.pen(pen)) {
        // Two separate lines cross at the pen, one over the full height and one over the full
        // width.
        const FLOAT32 lines[12] = {pen[0], hh, 0, pen[0], -hh, 0, hw, pen[1], 0, -hw, pen[1], 0};
        qgl::glVertexPointer(3, GL_FLOAT, 0, lines);
        qgl::glDrawArrays(GL_LINES, 0, 4);
    }
    if (draw_rectangle && area) {
        const FLOAT32 loop[12] = {-hw, hh, 0, -hw, -hh, 0, hw, -hh, 0, hw, hh, 0};
        qgl::glVertexPointer(3, GL_FLOAT, 0, loop);
        qgl::glDrawArrays(GL_LINE_LOOP, 0, 4);
    }
    GOL::client_state(GL_VERTEX_ARRAY, false);
    if (bdd_stroke_service.top_pop)
        bdd_stroke_service.top_pop();
    GOL::c_attrib_stack::pop();
    GOL::pop_matrix_gl();
}
