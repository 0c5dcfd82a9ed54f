// The web page module: its factory and parameter table. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// Null-ended, and indexed by the value of "library": its range of 0 to 2 matches the three labels,
// so a new label needs a higher upper bound too.
const char* const library_labels[] = {"Global", "WKE", "Awesomium", nullptr};
const char* const current_labels[] = {"CURRENT", nullptr};

// Group rows give the number of rows they cover: 8 for "Render...", from bind_dst to dirty, and 19
// for "Interaction...", from mouse_move_trig to history_offset. Moving a row across a group's edge
// means changing that count. Both render sizes have 4 as lower bound, so zero lies outside their
// range, and render_max_fps starts at 1, which keeps a division by it defined.
#define WEB_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&library, Symbolic, "library", 1, 0, 0, 2, library_labels, 0) \
    ROW(&ui_intercept, Bool, "ui_intercept", 1, 0, 0, 1, nullptr, 0) \
    ROW(&load_at_start, Bool, "load_at_start", 1, 0, 0, 1, nullptr, 0) \
    ROW(&load_trig, Bool, "load_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&url, Reference, "http_address", 0, 0, 0, 0, nullptr, 0) \
    ROW(&url_cur, String, "http_address_cur", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&title, String, "http_title", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&tooltip, String, "tooltip", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&loaded, Bool, "loaded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&loading_failed, Bool, "loading_failed", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Render...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&bind_dst, Symbolic_negative, "bind_dst", 0, -1, -1, I_MAX, current_labels, 0) \
    ROW(&bind_out, Int32, "bind_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&move_to_gpu, Bool, "move_to_gpu", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_size_x, Int32, "render_size_x", 512, 1024, 4, 1048576, nullptr, 0) \
    ROW(&render_size_y, Int32, "render_size_y", 512, 1024, 4, 1048576, nullptr, 0) \
    ROW(&background_transparent, Bool, "background_transparent", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_max_fps, Fp32, "render_max_fps", 25, 50, 1, 200, nullptr, 0) \
    ROW(&dirty, Bool, "dirty", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Interaction...", 19, 0, 0, 0, nullptr, KEPT) \
    ROW(&mouse_move_trig, Bool, "mouse_move_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_x, Fp32, "mouse_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&mouse_y, Fp32, "mouse_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&mouse_left_down_trig, Bool, "mouse_left_down_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_left_up_trig, Bool, "mouse_left_up_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_right_trig, Bool, "mouse_right_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_middle_trig, Bool, "mouse_middle_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_wheel_trig, Bool, "mouse_wheel_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&mouse_wheel_scroll, Int32, "mouse_wheel_scroll", 0, 1, I_MIN, I_MAX, nullptr, 0) \
    ROW(&zoom_in_trig, Bool, "zoom_in_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&zoom_out_trig, Bool, "zoom_out_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&zoom_reset_trig, Bool, "zoom_reset_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&text_trig, Bool, "text_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&select_all_trig, Bool, "select_all_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&unselect_all_trig, Bool, "unselect_all_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&history_backward_trig, Bool, "history_backward_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&history_forward_trig, Bool, "history_forward_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&history_trig, Bool, "history_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&history_offset, Int32, "history_offset", 0, 1, I_MIN, I_MAX, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const web_factory = c_bdd_web::get_factory();
const c_param_def web_rows[] = {WEB_ROWS(BDD_ROW_DEF)};
// Catches a row added to the list without raising ROW_NB, the length given to param_init_with and
// bind.
static_assert(std::size(web_rows) == c_bdd_web::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_web, c_bdd, "bdd_web", "Web Browser", "bdd_web", "sub_menu=\"Special\";")

c_bdd_web::c_bdd_web(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(web_rows, ROW_NB);
}

void c_bdd_web::param_bind()
{
    // No parameter array yet: neither the name nor the rows have anything to attach to.
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // Rebuilt on each call because the addresses are those of this object. The order is that of
    // web_rows, with a null kept in the place of each group row so that later rows stay aligned.
    void* const values[] = {WEB_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_web::~c_bdd_web()
{
    // The web pointer is only forgotten, whereas the pixel block and the pbo are owned by the
    // module and freed here.
    web = nullptr;
    // Array form, so pixels must come from new[]. Deleting null does nothing, so a module that
    // never rendered passes through here unharmed; the same holds for pbo.
    delete[] pixels;
    pixels = nullptr;
    delete pbo;
    pbo = nullptr;
}
