// The time watcher module: its factory and parameter table. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "base/mem.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "object/tbuf.h"

namespace {

using namespace bdd_rows;

// 25 labels for channel values 0 to 24, from "Swap buffer" to "Process Event". The order is the
// numbering, so a label inserted in the middle renumbers those after it.
const char* const channel_labels[] = {
    "Swap buffer", "Video vertical lines", "Callback render", "render", "Draw modules ALL", "Draw module",
    "Draw group", "Lua", "Draw Interface", "Capture Callback", "Capture Convert", "Video Get Frame",
    "Video Move Frame", "Video Process", "Move to GPU", "Read from GPU", "OpenGl Move Texture", "Compute Task",
    "GL Flush", "GL Finish", "Open CV", "FBO", "OpenCL", "Sleep", "Process Event", nullptr,
};
// A position in the table counted from 0, so BDD_HEAD_ROWS has to supply exactly the three rows 0
// to 2. If the head rows change in number, this constant and the next must follow, and the count
// check below does not reveal a wrong position.
constexpr INT32 USE_COLOR_ROW = 3;
constexpr INT32 MASTER_ROW = 4;

// The "use_color" and master rows name no member: param_bind connects them to other objects.
// "Marker..." counts its 10 rows, of which five are colour parts, with grey at index 3 and alpha
// at 4. The lower bound of marker_per_sec, 1e-05, keeps the rate above zero.
#define TIME_WATCHER_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Bool, "\"use_color\"", 1, 0, 0, 1, bdd_rows::use_model_labels, KEPT) \
    ROW(nullptr, None, "time_buffer_master->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&channel, Symbolic, "channel", 1, 0, 0, 24, channel_labels, 0) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_factor, Fp32, "size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_box, Bool, "draw_box", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_line, Bool, "draw_line", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_point, Bool, "draw_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_text, Bool, "draw_text", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Marker...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_marker, Bool, "draw_marker", 1, 0, 0, 1, nullptr, 0) \
    ROW(&marker_per_sec, Fp32, "marker_per_sec", 50, 60, 1e-05f, F_MAX, nullptr, 0) \
    ROW(&marker_time_offset, Fp32, "marker_time_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_space_offset, Fp32, "marker_space_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_space_size, Fp32, "marker_space_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_color[0], Fp32, "marker_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_color[1], Fp32, "marker_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_color[2], Fp32, "marker_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_color[3], Fp32, "marker_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&marker_color[4], Fp32, "marker_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const time_watcher_factory = c_bdd_time_watcher::get_factory();
const c_param_def time_watcher_rows[] = {TIME_WATCHER_ROWS(BDD_ROW_DEF)};
static_assert(std::size(time_watcher_rows) == c_bdd_time_watcher::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_time_watcher, c_bdd, "bdd_time_watcher", "Time Watcher", "bdd_time_watcher",
                      "sub_menu=\"Internal\";")

c_bdd_time_watcher::c_bdd_time_watcher(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(time_watcher_rows, ROW_NB);
}

void c_bdd_time_watcher::param_bind()
{
    // The lookups by row number below need the parameter storage to exist.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    attach_use_color();
    // The time buffers' master, reached through its link row (nothing while
    // there is none).
    if (c_param* master = _params.get_param(MASTER_ROW))
        master->attach_obj(g_tbuf_master);
    void* const values[] = {TIME_WATCHER_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

// Links this module's row to a setting owned by its layer, or clears the link when there is no
// such setting. It can be run again after the layer changes.
void c_bdd_time_watcher::attach_use_color()
{
    // The layer's own "use_color" setting, shown and set through this row.
    c_param* p = _params.get_param(USE_COLOR_ROW);
    c_obj_ui* layer = get_layer();
    // Null when there is no layer, when the layer has no parameters yet, or when none of them is
    // called "use_color". All three end in the clearing branch.
    c_param* setting = layer && layer->_params.data ? layer->_params.get_param_by_name("use_color") : nullptr;
    if (p == nullptr)
        return;
    // That row's storage at each use, found through the layer.
    if (setting && setting->storage()) {
        // The name is searched once, and the row then keeps the layer and the setting's id.
        p->bind_row_of(layer, setting->get_id());
        p->attach_obj(layer);
    } else {
        // Clearing matters on a repeated call: without it the row would stay tied to the previous
        // layer's setting.
        p->bind_value_in(nullptr, nullptr);
        p->attach_obj(nullptr);
    }
}

c_bdd_time_watcher::~c_bdd_time_watcher()
{
    // With no points allocated there is nothing to release.
    if (points == nullptr)
        return;
    mem::free(points, "c_bdd_time_watcher::point_dealloc");
    points = nullptr;
    // The counters are zeroed with the pointer, so they never describe points that are gone.
    point_nb = point_max = point_cur = 0;
}
