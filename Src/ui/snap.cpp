// The film object (snap.h): its 14-row table, the per-frame update, the
// fixed-step clock, the shoot start and end, the frame saves and the
// panoramic columns, and its plugging into the frame and the input.
// View thread only.
#include "ui/snap.h"

#include <cstring>
#include <string>

#include "base/clock.h"
#include "files/sound_alert.h"
#include "object/cpu.h"
#include "base/print.h"
#include "base/strnum.h"
#include "files/env/data_types.h"
#include "files/env/file_dialogs.h"
#include "gol/core/gl_dispatch.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"
#include "tree/layer.h"
#include "tree/viewport.h"

// Moves a film clock from a preroll before Start up to Stop and turns its steps into numbered
// frames, saved one by one or gathered as columns of one image. Each update brings the editable
// rows Active, Run and Shoot in line with the real state in _active, run_state and shooting. Then
// advance_time moves Current and Frame_index, and do_shoot, called with the buffer to read, saves
// by that index. The base name, panoramic image, column buffer and time stamp are static, so they
// belong to the class and not to one object.
c_snap* c_snap::instance = nullptr;
o_str c_snap::base_name;
c_img_2d* c_snap::pano_image = nullptr;
std::vector<UINT8> c_snap::column;
INT32 c_snap::column_index = 0;
double c_snap::real_stamp = 0;

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
// The largest FLOAT32 below 2^31. 2147483647 itself would round up to 2147483648, one past the
// INT32 range.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;
constexpr INT32 DATA_TYPE_SNAPSHOT = 2;

const char* const type_names[] = {"Simple", "Multiple", "Panoramic", nullptr};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define SNAP_ROWS(ROW) \
    ROW(&Active, BOOL, "Active", 1, 0, 0, 1, nullptr) \
    ROW(&Run, BOOL, "Run", 1, 0, 0, 1, nullptr) \
    ROW(&Shoot, BOOL, "Shoot", 1, 0, 0, 1, nullptr) \
    ROW(&type, param_type::Symbolic, "type", 1, 0, 0, 2, type_names) \
    ROW(&pano_size_x, INT, "pano_size_x", 0, 1, -2147483648.0f, I_MAX, nullptr) \
    ROW(&Line_pos, FP, "Line_pos", 0, 0.5f, -F_MAX, F_MAX, nullptr) \
    ROW(&Start, param_type::TimeCode, "Start", 0, 123, -F_MAX, F_MAX, nullptr) \
    ROW(&Stop, FP, "Stop", 4, 1, -F_MAX, F_MAX, nullptr) \
    ROW(&Step, FP, "Step", 0.1f, 0.04f, -F_MAX, F_MAX, nullptr) \
    ROW(&Preroll, INT, "Preroll", 10, 0, 0, I_MAX, nullptr) \
    ROW(&Current, param_type::TimeCode, "Current", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&Frame_index, INT | PARAM_TYPE_LOCKED, "Frame_index", 0, 0, -2147483648.0f, I_MAX, nullptr) \
    ROW(&load_frames, BOOL, "load_frames", 1, 0, 0, 1, nullptr) \
    ROW(&file_start_number, INT, "file_start_number", 0, 1, 0, I_MAX, nullptr)

// Built from the same SNAP_ROWS list as the addresses in param_bind, so index i means the same row
// in both. A new row goes into that list, and PARAM_NB must follow.
const c_param_def snap_params[] = {
#define SNAP_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    SNAP_ROWS(SNAP_DEF)
#undef SNAP_DEF
};
static_assert(sizeof(snap_params) / sizeof(snap_params[0]) == c_snap::PARAM_NB, "the film table has 14 rows");

double real_now_default()
{
    return program_seconds_since_start();
}

bool ask_base_name_default(o_str& name)
{
    name.set("");
    o_str title("Save ");
    title.add(data_type_title(DATA_TYPE_SNAPSHOT));
    if (dialog_file_save(name, title.c_str(), nullptr, data_type_filter(DATA_TYPE_SNAPSHOT)) != 0)
        return false;
    // The frames add their number and the image library's extension: the
    // type's extension the dialog gave the name is not kept before them.
    file_name_drop_filter_extension(name, data_type_filter(DATA_TYPE_SNAPSHOT));
    return name.c_str()[0] != 0;
}

// Gives 0 without a viewport, which set_shoot and do_shoot take as no view to read.
INT32 view_height_default()
{
    return viewport_render ? viewport_render->size_y : 0;
}

}  // namespace

double (*c_snap::real_time_now)() = &real_now_default;
bool (*c_snap::ask_base_name)(o_str& name) = &ask_base_name_default;
INT32 (*c_snap::view_height)() = &view_height_default;

c_factory_base* c_snap::get_factory()
{
    static c_factory<c_snap> factory("snap", c_obj_ui::get_factory(), "Shoot", "snap", nullptr);
    return &factory;
}

c_snap::c_snap(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(snap_params, PARAM_NB);
    param_init_done();
    // Only the first object claims the slot; a later one leaves instance as it is.
    if (instance == nullptr)
        instance = this;
}

c_snap::~c_snap()
{
    if (instance == this)
        instance = nullptr;
    delete pano_image;
    pano_image = nullptr;
    column.clear();
    // clear() alone would keep the capacity, and this static vector outlives the object.
    column.shrink_to_fit();
}

void c_snap::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define SNAP_VALUE(storage, ...) storage,
        SNAP_ROWS(SNAP_VALUE)
#undef SNAP_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_snap::param_init_done()
{
    if (_active)
        set_active(false);
    shooting = false;
    run_state = false;
    Frame_index = 0;
    sound_stop_armed = false;
}

void c_snap::stamp_real()
{
    real_stamp = real_time_now();
}

void c_snap::print_run(bool on) const
{
    print_switch_bool("Snap run", on);
}

// Puts Current Preroll steps ahead of Start: with Start 2, Preroll 10 and Step 0.1 it becomes 1.
// The stamp is renewed so that the next real-time step does not count the time before the restart.
void c_snap::restart()
{
    stamp_real();
    Current = Start - static_cast<FLOAT32>(Preroll) * Step;
    set_frame_index(0);
}

void c_snap::set_frame_index(INT32 n)
{
    Frame_index = n;
    if (!shooting || !load_frames)
        return;
    c_img_2d* image = snapshot_bank_image ? snapshot_bank_image(-1) : nullptr;
    if (image == nullptr) {
        print_error("Can't load image for shooting\nNo texture chosen.");
        // Ends the shoot, as shooting is true here. This can run inside set_shoot(true), through
        // restart(); that outer call then copies the cleared state into its rows.
        set_shoot(!shooting);
        return;
    }
    char digits[8] = {};
    // File numbers start at 1 while n starts at 0, so the restart loads number 1 and frame 4 loads
    // number 5.
    strnum::make(digits, 4, n + 1);
    const std::string base(image->file_name.c_str() ? image->file_name.c_str() : "");
    o_str name(base.substr(0, 260).c_str());
    name.add(digits);
    // Into the slot the user-interface layer writes to (0 without one).
    const INT32 slot = c_layer::ui() ? c_layer::ui()->bind_2d_out : 0;
    if (c_img_2d* target = snapshot_bank_image(slot))
        target->read(name);
}

void c_snap::activate(bool on)
{
    if (on) {
        set_active(true);
        restart();
    } else {
        set_active(false);
    }
    // The row is read back from _active so that the next update sees no difference and does not
    // restart a second time.
    Active = _active != 0;
    print_run(Active);
}

void c_snap::update()
{
    // Spreads the film over the image width, one column a step: Start 0, Stop 10 and 1000 columns
    // give a Step of 0.01. A zero width keeps the Step as set, avoiding the division.
    if (type == TYPE_PANORAMIC && pano_size_x != 0)
        Step = (Stop - Start) / static_cast<FLOAT32>(pano_size_x);
    // Comes before the Active test because set_shoot may rewrite Active, and the test below then
    // acts on the new value.
    set_shoot(Shoot);
    if (Active != (_active != 0)) {
        if (Active) {
            set_active(true);
            restart();
        } else {
            set_active(false);
        }
        Active = _active != 0;
        print_run(Active);
    }
    if (Run != run_state) {
        run_state = Run;
        print_run(run_state);
    }
    if (_active)
        advance_time();
}

double c_snap::advance_time()
{
    // Run gates the clock even during a shoot. Stamping while paused keeps the pause out of the
    // first real-time step after it.
    if (!run_state) {
        stamp_real();
        return 0;
    }
    // At or past Stop the film loops back to its preroll. This frame returns before
    // clock_set_time_delta, so the program clock is not set by it.
    if (!(Stop > Current)) {
        restart();
        return 0;
    }
    double dt;
    // A shoot advances by Step however long a frame takes to draw and save; otherwise the step is
    // the real time since the last stamp.
    if (shooting) {
        dt = Step;
    } else {
        const double now = real_time_now();
        dt = now - real_stamp;
        real_stamp = now;
    }
    Current = static_cast<FLOAT32>(Current + dt);
    // Frame_index stays 0 through the preroll and do_shoot skips index 0, so the first numbered
    // frame is the first step that reaches Start.
    if (Current >= Start)
        set_frame_index(Frame_index + 1);
    if (Current >= Stop) {
        // The second call of the pair: with the flag already set, arm_sound_stop clears it and
        // stops the sounds, without rewinding.
        if (sound_stop_armed)
            arm_sound_stop();
        if (shooting) {
            if (type == TYPE_PANORAMIC)
                end_panoramic();
            shooting = false;
            Shoot = false;
            Active = false;
            print_run(false);
        }
    }
    clock_set_time_delta(Current, dt);
    return time_delta;
}

void c_snap::end_panoramic()
{
    if (pano_image) {
        if (pano_image->write(base_name, 10) == 0)
            print_good_news("Saved panoramic image as %s", base_name.c_str());
        else
            print_error("Can't save panoramic image as %s", base_name.c_str());
    }
    // Dropped even when the write failed. The null pointer makes set_shoot create a new image for
    // the next panoramic shoot, and makes a repeated call here harmless.
    delete pano_image;
    pano_image = nullptr;
    column.clear();
}

// Acts only on a change, so update can call it every frame without asking for a name again. When
// no name is given, shooting stays false and both Shoot and Active fall back to false.
bool c_snap::set_shoot(bool on)
{
    if (on != shooting) {
        if (on) {
            o_str name;
            if (ask_base_name(name)) {
                base_name = name;
                // Set before restart() because set_frame_index loads a numbered image only while
                // shooting is true.
                shooting = true;
                set_active(true);
                bool ready = true;
                if (type == TYPE_PANORAMIC) {
                    const INT32 h = view_height();
                    if (pano_image == nullptr && h > 0 && pano_size_x > 0)
                        pano_image = c_img_2d::create(nullptr, pano_size_x, h, qvk::RGBA_INT8, "c_snap::set_shoot");
                    // Room for 16 times the present height at 4 bytes a row: a view of 100 rows
                    // gets 6400 bytes, enough for 1600 rows if the view grows during the shoot.
                    column.assign(static_cast<size_t>(h > 0 ? h : 0) * 64, 0);
                    column_index = 0;
                    ready = pano_image != nullptr && !column.empty();
                }
                if (ready)
                    restart();
            }
        } else {
            if (type == TYPE_PANORAMIC)
                end_panoramic();
            shooting = false;
        }
        Shoot = shooting;
        Active = shooting;
        print_run(shooting);
    }
    return shooting;
}

o_str c_snap::frame_file_name() const
{
    char digits[8] = {};
    // Frame_index starts at 1 when frames are saved, hence the minus 1: frame 3 with
    // file_start_number 101 gets number 103.
    strnum::make(digits, 6, Frame_index + file_start_number - 1);
    o_str name(base_name);
    name.add(digits);
    return name;
}

void c_snap::do_shoot(UINT32 read_buffer)
{
    if (Frame_index <= 0)
        return;
    if (type != TYPE_PANORAMIC) {
        const o_str name = frame_file_name();
        snapshot_save(name.c_str(), read_buffer, Frame_index % 25 == 0);
        return;
    }
    // Panoramic: one column of the main view at Line_pos.
    if (pano_image == nullptr || column.empty())
        return;
    const INT32 h = view_height();
    if (h <= 0) {
        print_error("%s negative or null texture size %d x %d", "c_tex2d::read_pixels", 1, h);
        return;
    }
    // Columns past the image width are dropped, and a view that has outgrown the buffer is not
    // read, since glReadPixels would write beyond its end.
    if (column_index >= pano_image->width || static_cast<size_t>(h) * 4 > column.size())
        return;
    const INT32 vx = viewport_render ? viewport_render->x : 0;
    const INT32 vy = viewport_render ? viewport_render->y : 0;
    const INT32 vw = viewport_render ? viewport_render->size_x : 0;
    // Line_pos is a fraction of the view width: a view at 100, 800 wide, with Line_pos 0.5 reads
    // column 500.
    const INT32 x = static_cast<INT32>(static_cast<FLOAT32>(vx) + static_cast<FLOAT32>(vw) * Line_pos);
    // These values name no colour buffer to read, so the current read buffer is kept for them.
    if (read_buffer != GL_NONE && read_buffer != GL_DEPTH_ATTACHMENT && read_buffer != GL_STENCIL_ATTACHMENT)
        qgl::glReadBuffer(read_buffer);
    qgl::glReadPixels(x, vy, 1, h, GL_RGBA, GL_UNSIGNED_BYTE, column.data());
    pano_image->set_colum(reinterpret_cast<const UINT32*>(column.data()), column_index, h);
    column_index++;
}

// Works in two calls. The first arms, halts the run and rewinds; the second, made by hand or by
// advance_time at Stop, disarms and stops the sounds.
void c_snap::arm_sound_stop()
{
    if (sound_stop_armed) {
        sound_stop_armed = false;
        stop_played_sounds();
        return;
    }
    sound_stop_armed = true;
    if (run_state) {
        run_state = false;
        Run = false;
        print_run(false);
    }
    restart();
}

// Writes the row and the state together, so the next update finds them equal and does not print
// the change again.
bool c_snap::set_run(bool on)
{
    if (on != run_state) {
        run_state = on;
        Run = on;
        print_run(on);
    }
    return run_state;
}

void c_snap::rewind()
{
    if (run_state) {
        run_state = false;
        Run = false;
        print_run(false);
    }
    stamp_real();
    Current = Start - static_cast<FLOAT32>(Preroll) * Step;
    set_frame_index(0);
}

// Clears the Active row but not _active; the next update sees the difference and switches the
// object off.
void c_snap::stop_shoot()
{
    if (!shooting)
        return;
    if (type == TYPE_PANORAMIC)
        end_panoramic();
    shooting = false;
    Shoot = false;
    Active = false;
    print_run(false);
}

// ---------------------------------------------------------------- plugging


void snap_plug()
{
    // One film object, made with the global render nodes.
    render_service.snap_create = []() -> c_obj_ui* {
        // The result of obj_new is not needed: the constructor itself fills instance.
        if (c_snap::instance == nullptr)
            c_obj_ui::obj_new<c_snap>(c_root::pref_node());
        return c_snap::instance;
    };
    // The destructor clears instance, so a second release deletes null, which does nothing.
    render_service.snap_release = [] { delete c_snap::instance; };
    render_service.snap_update = [] {
        if (c_snap* s = c_snap::instance) {
            // The frame start mutes the object's own on/off lines; "Snap
            // run" still says each change.
            const bool silent = c_obj_ui::switch_print_silent;
            c_obj_ui::switch_print_silent = true;
            s->update();
            c_obj_ui::switch_print_silent = silent;
        }
    };
    render_service.snap_active = [] { return c_snap::instance && c_snap::instance->is_active_flag(); };
    render_service.snap_shoot_pending = [] { return c_snap::instance && c_snap::instance->is_shooting(); };
    render_service.snap_shoot = [](UINT32 read_buffer) {
        if (c_snap::instance)
            c_snap::instance->do_shoot(read_buffer);
    };
}
