// The boxes module (point_modules.h): its parameter table, one closed group
// of rows per box made from the first box's group, the builds, the update
// with its points and its blob receiver, the hit test, and the press, drag
// and release of a box. View thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/strnum.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The value is the index into the list. The dimension row runs from 2 to 3, so "0D" and "1D" just
// hold the places that make 2 read "2D".
const char* const dimension_labels[] = {"0D", "1D", "2D", "3D", nullptr};
const char* const number_draw_labels[] = {"No", "X", "Y", "Z", "Billboard", nullptr};
// The eight labels match the type row's range of 0 to 7 and must keep the order of the type
// constants. release_at() leans on that order too, with its range from FREE to HORIZONTAL_FRAMED.
const char* const kind_labels[] = {"FIXE",       "FREE",   "VERTICAL",     "VERTICAL_FRAMED", "HORIZONTAL",
                                   "HORIZONTAL_FRAMED", "FINGER", "POTENTIOMETER", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define BOXES_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dimension, Symbolic, "dimension", 3, 2, 2, 3, dimension_labels, 0) \
    ROW(&start, Int32, "start", 2, 1, 1, 16, nullptr, 0) \
    ROW(&stop, Int32, "stop", 2, 1, 1, 16, nullptr, 0) \
    ROW(&ui_intercept, Bool, "ui_intercept", 1, 0, 0, 1, nullptr, 0) \
    ROW(&ui_crop_to_viewport, Bool, "ui_crop_to_viewport", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&number_draw, Symbolic, "number_draw", 4, 0, 0, 4, number_draw_labels, 0) \
    ROW(&draw_selected_with_line, Bool, "draw_selected_with_line", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Build...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&build_right, Fp32, "build_right", 0, -0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&build_left, Fp32, "build_left", 0, -0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&build_bottom, Fp32, "build_bottom", 0, -0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&build_top, Fp32, "build_top", 0, -0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&build_horizontal, Bool, "build_horizontal", 1, 0, 0, 1, nullptr, 0) \
    ROW(&build_vertical, Bool, "build_vertical", 1, 0, 0, 1, nullptr, 0) \
    ROW(&build_finger, Bool, "build_finger", 1, 0, 0, 1, nullptr, 0) \
    ROW(&frame_trig, Bool, "frame_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&box_size[0], Fp32, "box_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size[1], Fp32, "box_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size[2], Fp32, "box_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_factor, Fp32, "box_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&number_size, Fp32, "number_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&text_size, Fp32, "text_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Transfer...", 9, 0, 0, 0, nullptr, KEPT) \
    ROW(&transfer_bdd_target, Reference, "transfer_bdd_target", 0, 0, 0, 0, nullptr, 0) \
    ROW(&transfer_radius_factor, Fp32, "transfer_radius_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_center[0], Fp32, "transfer_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_center[1], Fp32, "transfer_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_center[2], Fp32, "transfer_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_size[0], Fp32, "transfer_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_size[1], Fp32, "transfer_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_size[2], Fp32, "transfer_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&transfer_size_factor, Fp32, "transfer_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The first box's group; the others copy it with their number in the name.
#define BOX_ROWS(ROW) \
    ROW(nullptr, Group_closed, "Box01...", 27, 0, 0, 0, nullptr, KEPT) \
    ROW(&b.active, Bool, "Box01_active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&b.enabled, Bool, "Box01_enabled", 1, 0, 0, 1, nullptr, 0) \
    ROW(&b.manual, Bool, "Box01_manual", 1, 0, 0, 1, nullptr, 0) \
    ROW(&b.type, Symbolic, "Box01_type", 1, 0, 0, 7, kind_labels, 0) \
    ROW(&b.name, Reference, "Box01_name", 0, 0, 0, 0, nullptr, 0) \
    ROW(&b.channel_id, Int32, "Box01_channel_id", 2, 1, 1, 128, nullptr, 0) \
    ROW(&b.control_id, Int32, "Box01_control_id", 2, 1, 1, 1024, nullptr, 0) \
    ROW(&b.position[0], Fp32, "Box01_position_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.position[1], Fp32, "Box01_position_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.position[2], Fp32, "Box01_position_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.size[0], Fp32, "Box01_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.size[1], Fp32, "Box01_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.size[2], Fp32, "Box01_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.size_factor, Fp32, "Box01_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_position[0], Fp32, "Box01_frame_position_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_position[1], Fp32, "Box01_frame_position_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_position[2], Fp32, "Box01_frame_position_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_size[0], Fp32, "Box01_frame_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_size[1], Fp32, "Box01_frame_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_size[2], Fp32, "Box01_frame_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.frame_size_factor, Fp32, "Box01_frame_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&b.sphere, Bool, "Box01_sphere", 1, 0, 0, 1, nullptr, 0) \
    ROW(&b.inside, Bool, "Box01_inside", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&b.selected, Bool, "Box01_selected", 1, 0, 0, 1, nullptr, 0) \
    ROW(&b.out[0], Fp32, "Box01_out_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&b.out[1], Fp32, "Box01_out_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&b.out[2], Fp32, "Box01_out_w", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const boxes_factory = c_bdd_boxes::get_factory();

// The class table: the module rows and box 1's group, then blank rows (no
// name, not saved) for boxes 2 to 16 that the first object fills in.
// Its records go from the last to the first at exit, like those of the
// other class tables.
struct box_table {
    // The size is set once, when the table is built. The constructor hands the address of the
    // first row to the parameter code, so growing the vector later could move the rows away from
    // that pointer.
    std::vector<c_param_def> rows;
    ~box_table()
    {
        while (!rows.empty())
            rows.pop_back();
    }
};
// The row macros are expanded twice: here for the descriptions, and in param_bind() for the
// storage addresses. One list feeds both, so a row added or moved in a macro changes both in step.
box_table boxes_table{[] {
    const c_param_def module_rows[] = {BOXES_ROWS(BDD_ROW_DEF)};
    const c_param_def box_rows[] = {BOX_ROWS(BDD_ROW_DEF)};
    // FIRST_BOX_ROW is where box 1's group starts, so it has to equal the number of module rows. A
    // new module row stops the build here until the constant follows.
    static_assert(std::size(module_rows) == c_bdd_boxes::FIRST_BOX_ROW, "one row per module parameter");
    static_assert(std::size(box_rows) == c_bdd_boxes::BOX_ROW_NB, "one row per box parameter");
    std::vector<c_param_def> rows(std::begin(module_rows), std::end(module_rows));
    rows.insert(rows.end(), std::begin(box_rows), std::end(box_rows));
    const c_param_def blank(param_type::None | KEPT, nullptr, 0, 0, 0, 0);
    rows.resize(c_bdd_boxes::PARAM_NB, blank);
    return rows;
}()};
std::vector<c_param_def>& boxes_rows = boxes_table.rows;

// Boxes 2 to 16: copies of box 1's group, each name with the box number in
// the two characters after "Box", and each "inside" row's default the box's
// number less one.
void complete_box_rows()
{
    // "Box01_inside", counted from the group's title.
    constexpr INT32 INSIDE_ROW = 23;
    constexpr INT32 first = c_bdd_boxes::FIRST_BOX_ROW;
    for (INT32 box = 2; box <= c_bdd_boxes::BOX_NB; box++) {
        for (INT32 k = first; k < first + c_bdd_boxes::BOX_ROW_NB; k++) {
            // Row k of box 1 has its twin BOX_ROW_NB rows further on per box: with 28 rows to a
            // group, box 3 starts 56 rows after box 1.
            c_param_def& copy = boxes_rows[static_cast<size_t>(k + c_bdd_boxes::BOX_ROW_NB * (box - 1))];
            copy = boxes_rows[static_cast<size_t>(k)];
            std::string name = copy.name.c_str();
            // "Box" and two digits take five characters, so a shorter name has no number to
            // replace. For box 12, "Box01_type" becomes "Box12_type".
            if (name.size() >= 5) {
                strnum::make(name.data() + 3, 2, box);
                copy.name = name.c_str();
            }
            // A box's "inside" row defaults to the box's number less one.
            if (k == first + INSIDE_ROW)
                copy.def = static_cast<FLOAT32>(box - 1);
        }
    }
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_boxes, c_bdd_multiple, "bdd_boxes", "Boxes", "bdd_boxes", "sub_menu = \"UI\";")

c_bdd_boxes::c_bdd_boxes(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // The only object of the class completes the table before the class
    // takes its descriptions from it (at its first object).
    if (factory != nullptr && factory->nb_obj == 1)
        complete_box_rows();
    param_init_with(boxes_rows.data(), PARAM_NB);
}

c_bdd_boxes::~c_bdd_boxes() = default;

// Gives the rows their storage. The address list is built in the order of the table, module rows
// first and then one group per box, because addresses and rows are paired by position.
void c_bdd_boxes::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    std::vector<void*> values = {BOXES_ROWS(BDD_ROW_VALUE)};
    for (st_box& b : boxes) {
        // The macro spells its storage as &b.active and so on, so the loop variable has to be
        // named b.
        void* const box_values[] = {BOX_ROWS(BDD_ROW_VALUE)};
        values.insert(values.end(), std::begin(box_values), std::end(box_values));
    }
    bdd_rows::bind(this, values.data(), static_cast<INT32>(values.size()));
    link_blob_target();
}

void c_bdd_boxes::link_blob_target()
{
    // The target row opens the receiver's parameters while the receiver lives.
    c_param* row = _params.get_param_by_name("transfer_bdd_target");
    c_bdd* target = get_blob_target();
    if (row)
        row->attach_obj(target);
    // Keeps the id and not the pointer, so find_blob_target() can notice that the receiver is gone
    // without touching it. Zero means no link.
    linked_target_id = target ? target->_id : 0;
}

// Lays out the boxes of the first_box() to last_box() range that aren't marked manual. The builds
// run in a fixed order and write the same boxes, so with several triggers set the last one decides
// positions and type.
void c_bdd_boxes::run_builds()
{
    build_count = 0;
    for (INT32 i = first_box(); i <= last_box(); i++)
        build_count += boxes[i].manual ? 0 : 1;
    if (build_count == 0)
        return;  // nothing to build: the triggers wait
    const FLOAT32 n = static_cast<FLOAT32>(build_count);
    // Sets what the layouts share and calls place with the box's spot t between 0 and 1. k counts
    // built boxes, so a manual box leaves no hole: four built boxes get t = 0.125, 0.375, 0.625
    // and 0.875.
    auto build = [&](INT32 type, auto&& place) {
        INT32 k = 0;
        for (INT32 i = first_box(); i <= last_box(); i++) {
            st_box& b = boxes[i];
            if (b.manual)
                continue;
            b.active = b.enabled = true;
            b.sphere = false;
            // The number comes from the box's index and not from k, so the box at index 4 gets
            // control id 5 even when an earlier one is manual.
            b.control_id = i + 1;
            b.position[2] = 0;
            b.size[2] = 1;
            // update() multiplies the three sizes by this factor, so a layout states its sizes as
            // if one box filled the whole area.
            b.size_factor = 1 / n;
            b.type = type;
            place(b, (static_cast<FLOAT32>(k) + 0.5f) / n);
            k++;
        }
    };
    if (build_horizontal) {
        build(HORIZONTAL, [&](st_box& b, FLOAT32 t) {
            b.position[0] = 0;
            // Goes down from build_top. With top 0.5, bottom -0.5 and four boxes, the centres are
            // 0.375, 0.125, -0.125 and -0.375. The height of 0.8 times 1/4 is 0.2, which leaves a
            // gap of 0.05.
            b.position[1] = build_top + (build_bottom - build_top) * t;
            b.size[0] = 0.4f;
            b.size[1] = (build_top - build_bottom) * 0.8f;
        });
        build_horizontal = false;
    }
    if (build_vertical) {
        build(VERTICAL, [&](st_box& b, FLOAT32 t) {
            b.position[0] = build_right + (build_left - build_right) * t;
            b.position[1] = (build_bottom + build_top) / 2;
            b.size[0] = (build_left - build_right) * 0.8f;
            b.size[1] = 0.4f;
        });
        build_vertical = false;
    }
    if (build_finger) {
        build(FINGER, [&](st_box& b, FLOAT32 t) {
            // Ignores build_left and build_right: the row is one unit wide and centred on zero, so
            // two boxes lie at -0.25 and 0.25.
            b.position[0] = t - 0.5f;
            b.position[1] = (build_bottom + build_top) / 2;
            b.size[0] = b.size[1] = 0.8f;
        });
        build_finger = false;
    }
    // Runs after the builds, so a build asked for in the same update is framed at once. Manual
    // boxes are framed too, and types other than VERTICAL and HORIZONTAL stay as they are.
    if (frame_trig) {
        for (INT32 i = first_box(); i <= last_box(); i++) {
            if (boxes[i].type == VERTICAL)
                boxes[i].type = VERTICAL_FRAMED;
            else if (boxes[i].type == HORIZONTAL)
                boxes[i].type = HORIZONTAL_FRAMED;
        }
        frame_trig = false;
    }
}

c_bdd* c_bdd_boxes::get_blob_target() const
{
    return blob_target_of(blob_target_id);
}

void c_bdd_boxes::find_blob_target()
{
    blob_target_sign_in(transfer_bdd_target, blob_target_id);
    // A linked receiver gone leaves the target row detached.
    if (linked_target_id != 0 && blob_target_of(linked_target_id) == nullptr) {
        c_param* row = _params.get_param_by_name("transfer_bdd_target");
        if (row)
            row->attach_obj(nullptr);
        linked_target_id = 0;
    }
}

// Refreshes what the hit test, the drawing and the blob transfer read: viewport, camera, model
// scale, and the world position and size of the active boxes. The builds come before the loop
// because they rewrite the positions and sizes it scales.
void c_bdd_boxes::update()
{
    if (ui_intercept)
        register_ui_edit(this);
    // A zero width tells mouse_to_module() that there is no viewport to divide by.
    if (bdd_edit_service.viewport == nullptr || !bdd_edit_service.viewport(ui_viewport))
        ui_viewport[2] = ui_viewport[3] = 0;
    if (bdd_edit_service.ui_view == nullptr || !bdd_edit_service.ui_view(&ui_camera))
        ui_camera = bdd_ui_view{};
    boxes_draw_selected_with_line = draw_selected_with_line;
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
        std::copy(size, size + 3, model_scale);
    else
        model_scale[0] = model_scale[1] = model_scale[2] = 1;
    for (INT32 a = 0; a < 3; a++)
        box_size_vector[a] = box_size_factor * box_size[a];
    if (build_horizontal || build_vertical || build_finger || frame_trig)
        run_builds();
    selected_count = 0;
    for (INT32 i = first_box(); i <= last_box(); i++) {
        st_box& b = boxes[i];
        if (!b.active)
            continue;
        for (INT32 a = 0; a < 3; a++) {
            b.world_position[a] = model_scale[a] * b.position[a];
            // With a model scale of 2, a size factor of 0.25, a size of 0.8 and a box size of 1,
            // the result is 2 * 0.25 * 0.8 = 0.4.
            b.world_size[a] = model_scale[a] * (b.size_factor * b.size[a] * box_size_vector[a]);
        }
        if (b.enabled && b.selected)
            selected_boxes[selected_count++] = &b;
    }
    find_blob_target();
}

// The index counts the selected boxes found by the last update, not box numbers: with boxes 3 and
// 7 selected, point 1 is box 7. The pointer leads into the box itself, so the next update changes
// what it shows.
FLOAT32* c_bdd_boxes::get_point_pt(INT32 index)
{
    if (index < 0 || index >= selected_count)
        return nullptr;
    return selected_boxes[index]->world_position;
}

void c_bdd_boxes::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    const bdd_ui_view& cam = ui_camera;
    const FLOAT32 sx = transfer_size_factor * transfer_size[0];
    const FLOAT32 sy = transfer_size_factor * transfer_size[1];
    const FLOAT32 r = transfer_radius_factor;
    for (INT32 i = first_box(); i <= last_box(); i++) {
        const st_box& b = boxes[i];
        if (!b.active || !b.selected)
            continue;
        FLOAT32 x = sx * b.world_position[0] + transfer_center[0];
        FLOAT32 y = sy * b.world_position[1] + transfer_center[1];
        // The sub-viewport step takes x and y as fractions: with sub_left 100 and sub_right 300, x
        // = 0.5 becomes 200.
        if (cam.sub_viewport) {
            x = static_cast<FLOAT32>(cam.sub_left + (cam.sub_right - cam.sub_left) * x);
            y = static_cast<FLOAT32>(cam.sub_bottom + (cam.sub_top - cam.sub_bottom) * y);
        }
        const FLOAT32 hx = 0.5f * model_scale[0] * sx * r * b.world_size[0];
        const FLOAT32 hy = 0.5f * model_scale[1] * sy * r * b.world_size[1];
        // The blob's number is the box's index from zero, so it stays the same while other boxes
        // are selected or released.
        destination->take_blob(i, x, y, x - hx, x + hx, y - hy, y + hy);
    }
}

// Returns the index of the first box hit, so the lowest number wins where boxes overlap, or -1 for
// none. It reads the world values of the last update.
INT32 c_bdd_boxes::find_box_at(FLOAT32 x, FLOAT32 y, FLOAT32 z) const
{
    const FLOAT32 p[3] = {x, y, z};
    for (INT32 i = first_box(); i <= last_box(); i++) {
        const st_box& b = boxes[i];
        if (!b.active || !b.enabled)
            continue;
        auto in = [&](INT32 a) { return std::fabs(p[a] - b.world_position[a]) <= b.world_size[a] / 2; };
        // A framed box is hit along its whole strip, so VERTICAL_FRAMED tests x alone and
        // HORIZONTAL_FRAMED y alone. The other types need x, y and z.
        const bool hit = b.type == VERTICAL_FRAMED ? in(0) : b.type == HORIZONTAL_FRAMED ? in(1)
                                                                                          : in(0) && in(1) && in(2);
        if (hit)
            return i;
    }
    return -1;
}

INT32 c_bdd_boxes::get_control_id_from_xy(FLOAT32 x, FLOAT32 y, FLOAT32 z) const
{
    const INT32 i = find_box_at(x, y, z);
    return i < 0 ? 0 : boxes[i].control_id;
}

bool c_bdd_boxes::press_at(FLOAT64 x, FLOAT64 y)
{
    if (verbose)
        print("mouse down %lf %lf", x, y);
    // The z tested is 0, so an unframed box can be pressed only if its depth reaches the plane z =
    // 0.
    pressed_index = find_box_at(static_cast<FLOAT32>(x), static_cast<FLOAT32>(y), 0);
    if (pressed_index < 0)
        return false;
    st_box& b = boxes[pressed_index];
    // FIXE flips at each press and keeps its state, FINGER waits for release_at(), and the others
    // are selected at once.
    if (b.type == FIXE)
        b.selected = !b.selected;
    else if (b.type != FINGER)
        b.selected = true;
    b.inside = true;
    if (verbose)
        print("box %d touched", pressed_index);
    press_x = x;
    press_y = y;
    // A strip can be pressed far from its box, so the box first jumps to the pointer along the
    // axis the hit test left out. This has to come before the copy below, or a drag would start
    // from the old place.
    if (b.type == VERTICAL_FRAMED)
        b.position[1] = static_cast<FLOAT32>(y);
    else if (b.type == HORIZONTAL_FRAMED)
        b.position[0] = static_cast<FLOAT32>(x);
    std::copy(b.position, b.position + 3, press_position);
    return true;
}

// Moves the box from the position saved at the press by the whole distance since then, not step by
// step, so rounding doesn't add up over many moves.
void c_bdd_boxes::drag_to(FLOAT64 x, FLOAT64 y)
{
    if (pressed_index < 0)
        return;
    if (verbose)
        print("mouse move %lf %lf", x, y);
    st_box& b = boxes[pressed_index];
    // The pointer moves in scaled units and the position is unscaled: with a model scale of 2, a
    // move of 0.4 changes the position by 0.2. A zero scale gets a huge factor in place of a
    // division by zero.
    const FLOAT64 fx = model_scale[0] == 0 ? 3.4028235e38 : 1.0 / model_scale[0];
    const FLOAT64 fy = model_scale[1] == 0 ? 3.4028235e38 : 1.0 / model_scale[1];
    const FLOAT64 dx = (x - press_x) * fx, dy = (y - press_y) * fy;
    // The VERTICAL types slide along y, the HORIZONTAL ones along x, FIXE stays put, and FREE,
    // FINGER and POTENTIOMETER follow both axes.
    const bool move_x = b.type != FIXE && b.type != VERTICAL && b.type != VERTICAL_FRAMED;
    const bool move_y = b.type != FIXE && b.type != HORIZONTAL && b.type != HORIZONTAL_FRAMED;
    if (move_x)
        b.position[0] = static_cast<FLOAT32>(press_position[0] + dx);
    if (move_y)
        b.position[1] = static_cast<FLOAT32>(press_position[1] + dy);
}

void c_bdd_boxes::release_at(FLOAT64 x, FLOAT64 y)
{
    if (pressed_index < 0)
        return;
    if (verbose)
        print("mouse up %lf %lf", x, y);
    st_box& b = boxes[pressed_index];
    if (b.type >= FREE && b.type <= HORIZONTAL_FRAMED)
        b.selected = false;
    else if (b.type == FINGER && (std::fabs(x - press_x) < 0.005 || std::fabs(y - press_y) < 0.005))
        b.selected = !b.selected;
    b.inside = false;
}

void c_bdd_boxes::mouse_to_module(FLOAT64& x, FLOAT64& y) const
{
    INT32 mx = 0, my = 0, height = 0;
    if (bdd_edit_service.mouse == nullptr || !bdd_edit_service.mouse(&mx, &my, &height))
        mx = my = height = 0;
    const INT32 vw = ui_viewport[2], vh = ui_viewport[3];
    FLOAT64 px = mx - ui_viewport[0];
    // The mouse's y counts from the top of the window and the viewport's from the bottom, hence
    // the flip by the height.
    FLOAT64 py = (height - my) - ui_viewport[1];
    if (ui_crop_to_viewport) {
        // std::max keeps the upper bound from falling below 0, which std::clamp doesn't allow.
        px = std::clamp(px, 0.0, static_cast<FLOAT64>(std::max(vw, 0)));
        py = std::clamp(py, 0.0, static_cast<FLOAT64>(std::max(vh, 0)));
    }
    FLOAT64 u = 0, v = 0;
    if (vw > 0) {
        u = px / vw - 0.5;
        // Both axes are divided by the width, so a unit is as long up as across. In an 800 by 600
        // viewport, the point 600, 450 gives u = 0.25 and v = 0.1875.
        v = (py - vh / 2.0) / vw;
    }
    const bdd_ui_view& c = ui_camera;
    // The camera's right and up vectors carry u and v into the scene. The origin is taken off
    // because box positions are stored without it; the drawing adds it.
    x = u * c.scale * c.right[0] + v * c.scale * c.up[0] + c.position[0] - origin[0];
    y = u * c.scale * c.right[1] + v * c.scale * c.up[1] + c.position[1] - origin[1];
}

bool c_bdd_boxes::ui_is_over()
{
    FLOAT64 x = 0, y = 0;
    mouse_to_module(x, y);
    return find_box_at(static_cast<FLOAT32>(x), static_cast<FLOAT32>(y), 0) != -1;
}

bool c_bdd_boxes::ui_mouse_down(FLOAT64& x, FLOAT64& y)
{
    mouse_to_module(x, y);
    return press_at(x, y);
}

void c_bdd_boxes::ui_mouse_move()
{
    if (pressed_index < 0)
        return;
    FLOAT64 x = 0, y = 0;
    mouse_to_module(x, y);
    drag_to(x, y);
}

// The coordinates passed in are ignored: the mouse is read again, so the release is measured in
// the same coordinates as the press.
void c_bdd_boxes::ui_mouse_up(FLOAT64, FLOAT64)
{
    if (pressed_index < 0)
        return;
    FLOAT64 x = 0, y = 0;
    mouse_to_module(x, y);
    release_at(x, y);
}
