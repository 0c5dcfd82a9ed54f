// The sound visualisation module (bdd_sound.h): its factory and table, the
// per-frame step that adds rows from its source, and its two drawings.
// View thread only; the factory and the table are built before main.
#include "bdd/sound/bdd_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "sound/snd_input.h"
#include "sound/sound_channel.h"

// Hooks through which fill_row reads MIDI controls, MIDI velocities and grid numbers. Each is
// tested before its call, and a hook left null makes its cells read 0, so the module also works
// while nobody has plugged them.
bdd_sound_sources bdd_sound_source;

namespace {

using namespace bdd_rows;

// The type row stores an index into this list, 0 to 6, so the order must agree with the type
// constants tested in column_count and fill_row. The null entry ends the list.
const char* const type_names[] = {"SOUND_SPECTRUM_RAW", "SOUND_SPECTRUM_LINEAR", "SOUND_SPECTRUM", "SOUND_WAVE",
                                  "MIDI_CONTROL",       "MIDI_VELOCITY",         "TRAX_CSV_FILE",  nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define SOUND_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 6, type_names, 0) \
    ROW(&channel, Int32, "channel", 2, 1, 1, 8, nullptr, 0) \
    ROW(&col_start, Int32, "col_start", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&col_nb, Int32, "col_nb", 1, 4, 1, I_MAX, nullptr, 0) \
    ROW(&row_nb, Int32, "row_nb", 1, 4, 1, I_MAX, nullptr, 0) \
    ROW(&draw_loop, Bool, "draw_loop", 1, 0, 0, 1, nullptr, 0) \
    ROW(&strobe, Int32, "strobe", 0, 1, 1, 100, nullptr, 0) \
    ROW(&use_max, Bool, "use_max", 1, 0, 0, 1, nullptr, 0) \
    ROW(&offset[0], Fp32, "offset_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[1], Fp32, "offset_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[2], Fp32, "offset_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size[0], Fp32, "size_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size[1], Fp32, "size_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size[2], Fp32, "size_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&direction[0], Fp32, "direction_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&direction[1], Fp32, "direction_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&direction[2], Fp32, "direction_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&cylinder, Bool, "cylinder", 1, 0, 0, 1, nullptr, 0)

// SOUND_ROWS is expanded here into definitions and in param_attach into storage addresses. One
// list for both keeps definition i and address i on the same parameter; a new row also needs
// PARAM_NB raised.
const c_param_def params[] = {SOUND_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_sound::PARAM_NB, "one row per parameter");

// The channel row, found by its name once at start.
const INT32 channel_row = [] {
    for (INT32 i = 0; i < c_bdd_sound::PARAM_NB; i++)
        if (std::strcmp(params[i].name.c_str() ? params[i].name.c_str() : "", "channel") == 0)
            return i;
    // With -1, attach_channel_link does nothing.
    return -1;
}();

// Calling get_factory during static initialisation builds the factory before main instead of at
// the first object.
c_factory_base* const factory_at_start = c_bdd_sound::get_factory();

// Handed to the repeat rule's admit calls as the function that reports how often a message was
// repeated.
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// Floats a table may hold: beyond this an allocation is refused.
constexpr INT64 TABLE_FLOAT_MAX = INT64(1) << 28;

}  // namespace

c_print_repeat& bdd_sound_error_repeat()
{
    // Built on first use and shared by update and process_max, which tell their messages apart by
    // the site text.
    static c_print_repeat rule;
    return rule;
}

c_factory_base* c_bdd_sound::get_factory()
{
    // The parent's factory is fetched by a call, so it is built before this one whatever the
    // initialisation order of the source files.
    static c_factory<c_bdd_sound> factory("bdd_sound", c_bdd_multiple::get_factory(), "sound visualization",
                                          "bddsound", "sub_menu=\"Sound\";");
    return &factory;
}

c_bdd_sound::c_bdd_sound(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_sound::~c_bdd_sound()
{
    // The module owns the table and both column arrays. They come from realloc_aligned, hence the
    // matching aligned free.
    if (table)
        mem::free_aligned(table, "c_bdd_sound::dealloc_data");
    table = nullptr;
    table_capacity = 0;
    if (col_max)
        mem::free_aligned(col_max, "c_bdd_sound::dealloc_band");
    if (col_inverse)
        mem::free_aligned(col_inverse, "c_bdd_sound::dealloc_band");
    col_max = col_inverse = nullptr;
    col_capacity = 0;
}

// Binds the parameters to the members, then looks up the sound input so that the channel row has
// its link before the first update.
void c_bdd_sound::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {SOUND_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (type >= SOUND_SPECTRUM_RAW && type <= SOUND_WAVE) {
        input = sound_get_input_by_channel(channel);
        attach_channel_link();
    }
}

// Shows the current input on the channel row. Callers set input first, and it may be null when the
// channel has none.
void c_bdd_sound::attach_channel_link()
{
    if (channel_row < 0 || _params.data == nullptr || channel_row >= _params.nb)
        return;
    if (c_param* p = _params.get_param(channel_row))
        p->attach_obj(input);
}

INT32 c_bdd_sound::column_count(const c_snd_input* in) const
{
    switch (type) {
    case SOUND_SPECTRUM_RAW:
        // A capture of S real samples gives S / 2 + 1 spectrum bins: 1024 samples make 513
        // columns. This type ignores col_nb.
        return in ? in->sample_per_capture / 2 + 1 : 0;
    case SOUND_SPECTRUM_LINEAR:
    case SOUND_SPECTRUM:
    case SOUND_WAVE:
    case TRAX_CSV_FILE:
        return col_nb;
    case MIDI_CONTROL:
    case MIDI_VELOCITY:
        return std::min(col_nb, MIDI_COL_MAX);
    default:
        return 0;
    }
}

// Sizes the storage for the current parameters, then writes new rows into the table, used as a
// ring with newest_row as its head. The draw methods only read what this leaves behind.
void c_bdd_sound::update()
{
    // Stays false on every early return before the storage is ready, so that the draw methods skip
    // the frame.
    data_valid = false;
    const bool sound = type >= SOUND_SPECTRUM_RAW && type <= SOUND_WAVE;
    if (sound) {
        input = sound_get_input_by_channel(channel);
        attach_channel_link();
        if (input == nullptr) {
            channel_in_use = 0;
            return;
        }
        channel_in_use = channel;
    }
    const INT32 n = std::max(column_count(sound ? input : nullptr), 0);
    // Columns and rows no table may hold: refused before any storage, the
    // columns' own arrays included.
    if (static_cast<INT64>(n) * std::max(row_nb, 1) > TABLE_FLOAT_MAX) {
        ::print_error("%s() %d columns of %d rows are more than the %lld values of a table: refused",
                      "c_bdd_sound::update", n, std::max(row_nb, 1), static_cast<long long>(TABLE_FLOAT_MAX));
        // The product is taken in 64 bits, since both factors can be near the INT32 limit. 20000
        // columns of 20000 rows make 400000000 values, above the limit of 268435456, and are
        // refused.
        cols = 0;
        rows = 0;
        return;
    }
    if (use_max) {
        if (n > col_capacity) {
            // Each pointer is replaced only when its own reallocation succeeded: the old block is
            // gone after a success and still owned after a failure.
            FLOAT32* a = static_cast<FLOAT32*>(
                mem::realloc_aligned(col_max, sizeof(FLOAT32) * static_cast<UINT64>(n), 16, "REALLOC_ALIGNED"));
            if (a)
                col_max = a;
            FLOAT32* b = static_cast<FLOAT32*>(
                mem::realloc_aligned(col_inverse, sizeof(FLOAT32) * static_cast<UINT64>(n), 16, "REALLOC_ALIGNED"));
            if (b)
                col_inverse = b;
            if (a == nullptr || b == nullptr) {
                // A capacity of 0 makes the next update try the allocation again, and keeps
                // process_max away from the arrays meanwhile.
                col_capacity = 0;
                col_count = 0;
                return;
            }
            newest_row = 0;
            col_capacity = n;
            // New storage: every column starts again below.
            col_count = -1;
        }
        if (col_capacity == 0)
            return;
        // A new column count gives the columns another meaning, so the peaks learnt so far are
        // dropped. Peak 0 with inverse 1 leaves values unscaled until a positive one arrives.
        if (n != col_count) {
            col_count = n;
            for (INT32 k = 0; k < n; k++) {
                col_max[k] = 0;
                col_inverse[k] = 1;
            }
        }
    }
    const INT64 wanted = static_cast<INT64>(n) * std::max(row_nb, 1);
    if (wanted > table_capacity) {
        FLOAT32* t = wanted <= TABLE_FLOAT_MAX
                         ? static_cast<FLOAT32*>(mem::realloc_aligned(
                               table, sizeof(FLOAT32) * static_cast<UINT64>(wanted), 16, "REALLOC_ALIGNED"))
                         : nullptr;
        if (t) {
            table = t;
            table_capacity = wanted;
            // Clears the old part too: its rows may have been laid out with another width, and the
            // added part holds no defined values.
            std::memset(table, 0, sizeof(FLOAT32) * static_cast<size_t>(wanted));
        } else {
            // The old table stays owned by the module, but a zero capacity blocks its use below
            // and makes the next update retry.
            table_capacity = 0;
        }
        newest_row = 0;
    }
    if (table == nullptr || table_capacity == 0) {
        cols = 0;
        rows = 0;
        return;
    }
    rows = std::max(row_nb, 1);
    data_valid = true;
    cols = n;
    if (col_start > n)
        col_start = n;
    const INT32 blocks = sound ? input->blocks_this_update : 1;
    strobe_count++;
    // With strobe 3, two updates return here and the third writes rows. data_valid is already
    // true, so the skipped updates still draw the earlier rows.
    if (strobe_count < strobe)
        return;
    strobe_count = 0;
    for (INT32 b = 0; b < blocks; b++) {
        // Advances before writing, so newest_row names the row last written: with 4 rows, 3 is
        // followed by 0. After a new allocation the first row written is therefore row 1, or row 0
        // if there is only one.
        newest_row = rows ? (newest_row + 1) % rows : 0;
        // A failed read drops the remaining blocks of this update; newest_row has already moved
        // on.
        if (!fill_row(table + static_cast<INT64>(newest_row) * cols)) {
            if (bdd_sound_error_repeat().admit("c_bdd_sound::update|read", tell_repeats))
                print_debug("%s() Could not read data", "c_bdd_sound::update");
            return;
        }
    }
}

// Writes cols values at row and tells whether the source delivered. The sound cases use input
// unchecked, because update returns earlier when it is null.
bool c_bdd_sound::fill_row(FLOAT32* row)
{
    const INT32 n = cols;
    switch (type) {
    case SOUND_SPECTRUM_RAW:
        std::fill(row, row + n, 0.0f);
        if (!input->opened || input->spectra.empty())
            return false;
        // get_spectrum is given no length; the row is wide enough because column_count sized it
        // from this same input.
        return input->get_spectrum(row) >= 1;
    case SOUND_SPECTRUM_LINEAR:
    case SOUND_SPECTRUM:
        return input->get_spectrum_band(row, n, 0, 1) >= 1;
    case SOUND_WAVE:
        return input->get_samples(row, n, channel) >= 1;
    case MIDI_CONTROL: {
        const INT32 ch = std::clamp(channel, 1, 16);
        for (INT32 k = 0; k < n; k++) {
            // Columns take consecutive controls: col_start 3 with 4 columns reads 3, 4, 5 and 6.
            // The sum is made in 64 bits so that it cannot overflow before the clamp.
            const INT32 control = static_cast<INT32>(std::clamp<INT64>(INT64(col_start) + k, 1, 512));
            row[k] = bdd_sound_source.midi_control ? bdd_sound_source.midi_control(ch, control) : 0.0f;
        }
        return true;
    }
    case MIDI_VELOCITY:
        for (INT32 k = 0; k < n; k++) {
            const INT32 note = static_cast<INT32>(std::clamp<INT64>(INT64(col_start) + k, 1, 512));
            row[k] = bdd_sound_source.midi_velocity ? bdd_sound_source.midi_velocity(1, note) : 0.0f;
        }
        return true;
    case TRAX_CSV_FILE:
        // Unlike the other types this one ignores row and rewrites the whole table at each read.
        // The grid counts from 1, so table cell (0, 2) comes from grid row 1, column 3; a cell
        // without a number becomes 0.
        for (INT32 r = 0; r < rows; r++)
            for (INT32 k = 0; k < n; k++) {
                double v = 0;
                if (bdd_sound_source.grid_number == nullptr || !bdd_sound_source.grid_number(r + 1, k + 1, &v))
                    v = 0;
                table[static_cast<INT64>(r) * n + k] = static_cast<FLOAT32>(v);
            }
        return true;
    default:
        return true;
    }
}

// Scales v by the largest value seen in column k. From a fresh column, 0.5 becomes the peak with
// inverse 2 and gives 1; a later 0.25 gives 0.5. Peaks never decay: they go back to 0 only when
// update restarts the columns.
FLOAT32 c_bdd_sound::process_max(FLOAT32 v, INT32 k)
{
    if (!std::isfinite(v)) {
        if (bdd_sound_error_repeat().admit("c_bdd_sound::process_max", tell_repeats))
            debug_break("%s() Not a number", "c_bdd_sound::process_max");
        // Replaced before the comparison, since an infinity stored as the peak would turn every
        // later finite value of the column into 0.
        v = NOT_FINITE_VALUE;
    }
    // A column without a peak entry passes unscaled.
    if (k < 0 || k >= col_capacity || k >= col_count)
        return v;
    if (v > col_max[k]) {
        col_max[k] = v;
        col_inverse[k] = 1.0f / v;
        return 1.0f;
    }
    return v * col_inverse[k];
}

INT32 c_bdd_sound::display_row(INT32 j) const
{
    if (!draw_loop || rows <= 0)
        return j;
    // Row 0 on display is the newest, and older rows follow. With 4 rows and newest_row 1, j = 0
    // .. 3 gives 1, 0, 3, 2. The second remainder is needed because % keeps the sign of a negative
    // difference.
    return ((newest_row - j) % rows + rows) % rows;
}

c_bdd_sound::layout c_bdd_sound::get_layout() const
{
    layout l;
    INT32 axis = 2;
    FLOAT32 sizes[3] = {1, 1, 1};
    if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, sizes))) {
        // Set again because the service may have written to them before returning false.
        axis = 2;
        sizes[0] = sizes[1] = sizes[2] = 1;
    }
    if (axis < 0 || axis > 2)
        axis = 2;
    l.value_axis = axis;
    // The other two axes follow cyclically: value axis 2 (z) puts rows along x and columns along
    // y, value axis 0 puts rows along y and columns along z.
    l.row_axis = (axis + 1) % 3;
    l.col_axis = (axis + 2) % 3;
    l.u = sizes[0];
    l.v = sizes[1];
    l.w = sizes[2];
    l.du = rows > 0 ? l.u / static_cast<FLOAT32>(rows) : 0;
    l.dv = cols > 0 ? l.v / static_cast<FLOAT32>(cols) : 0;
    return l;
}

// Not const: with use_max each read may raise the column's peak, so scaling happens while drawing
// and a new peak affects only the cells read after it.
FLOAT32 c_bdd_sound::value_at(INT32 r, INT32 k)
{
    const FLOAT32 v = table[static_cast<INT64>(r) * cols + k];
    return use_max ? process_max(v, k) : v;
}

void c_bdd_sound::draw_single()
{
    if (!data_valid || table == nullptr || cols <= 0 || rows <= 0)
        return;
    const layout l = get_layout();
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    // Each row is a primitive of its own, with two vertices per column, the lower and upper end of
    // the bar, so a strip does not run on into the next row.
    for (INT32 j = 0; j < rows; j++) {
        const INT32 r = display_row(j);
        FLOAT32 p[3] = {};
        p[l.row_axis] = l.row_centre(origin, j);
        qgl::glBegin(mode);
        for (INT32 k = 0; k < cols; k++) {
            const FLOAT32 h = (size[2] * value_at(r, k) + offset[2]) * l.w;
            p[l.col_axis] = l.col_centre(origin, k);
            // direction[2] places the bar about the origin. With h = 2, direction 1 spans 0 to 2,
            // 0 spans -1 to 1, and -1 spans -2 to 0.
            const FLOAT32 base = origin[l.value_axis] + (direction[2] - 1) * h / 2;
            p[l.value_axis] = base;
            qgl::glVertex3fv(p);
            p[l.value_axis] = base + h;
            qgl::glVertex3fv(p);
        }
        qgl::glEnd();
    }
}

void c_bdd_sound::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (!data_valid || table == nullptr || cols <= 0 || rows <= 0 || node == nullptr)
        return;
    bdd_multiple_grid grid;
    grid.nb_u = cols;
    grid.nb_v = rows;
    grid.nb_w = 1;
    // The steps run from 0 to 1 with both ends included: 5 columns give 0.25. A single column or
    // row takes 1, which avoids dividing by zero.
    grid.step_u = cols > 1 ? 1.0f / static_cast<FLOAT32>(cols - 1) : 1.0f;
    grid.step_v = rows > 1 ? 1.0f / static_cast<FLOAT32>(rows - 1) : 1.0f;
    grid.step_w = 1.0f;
    grid.nb = std::max(rows * cols - 1, 1);
    if (m.set_grid)
        m.set_grid(node, grid);
    const layout l = get_layout();
    for (INT32 j = 0; j < rows; j++) {
        const INT32 r = display_row(j);
        for (INT32 k = 0; k < cols; k++) {
            const FLOAT32 v = value_at(r, k);
            const FLOAT32 h = (size[2] * v + offset[2]) * l.w;
            FLOAT32 scale[3] = {};
            scale[l.row_axis] = (size[0] * v + offset[0]) * l.du;
            scale[l.col_axis] = (size[1] * v + offset[1]) * l.dv;
            scale[l.value_axis] = h;
            // A cell with no extent on any axis draws nothing, but still reaches the next call
            // below.
            if (scale[0] != 0 || scale[1] != 0 || scale[2] != 0) {
                FLOAT32 p[3] = {};
                const FLOAT32 col_centre = l.col_centre(origin, k);
                p[l.row_axis] = l.row_centre(origin, j);
                p[l.col_axis] = col_centre;
                // This is the centre of the copy, where draw_single computes an end: direction 1
                // moves it up by half the height.
                p[l.value_axis] = origin[l.value_axis] + 0.5f * h * direction[2];
                if (cylinder) {
                    GOL::push_matrix_gl();
                    // The column position becomes an angle about z, 0.5 giving 90 degrees, and the
                    // shift by 2 sets the distance from the axis. The column coordinate is then
                    // zeroed, as the angle already carries it.
                    if (col_centre != 0)
                        GOL::rotatef(180.0f * col_centre, 0, 0, 1);
                    GOL::translatef(0, 2, 0);
                    p[l.col_axis] = 0;
                }
                if (m.draw_instance_sized)
                    m.draw_instance_sized(node, p, scale);
                if (cylinder)
                    GOL::pop_matrix_gl();
            }
            // Called for skipped cells too, so that the node's place in the grid stays in step
            // with j and k.
            if (m.next)
                m.next(node, true);
        }
        if (m.next_row)
            m.next_row(node);
    }
}
