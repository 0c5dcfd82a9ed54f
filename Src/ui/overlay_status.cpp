// The overlay's two status lines (overlay_status.h) and dadozidi_status_line
// of overlay.h, which gathers the state and prints them.
// View thread only.
#include "ui/overlay_status.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/ui_settings.h"
#include "base/clock.h"
#include "base/strnum.h"
#include "draw/text.h"
#include "lua/lua_master.h"
#include "net/net.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "ui/overlay.h"
#include "ui/snap.h"

namespace {

// Turns the program's current state into two coloured status lines. dadozidi_status_line has a
// fresh overlay_status_input filled from the globals and the current objects, then prints from
// that record alone, so the layout code never looks at modules or layers itself. The second line
// narrows from module to group to layer and ends at the first one that is absent.
constexpr INT32 COLOR_INFO = 5;
constexpr INT32 COLOR_OFF = 7;
constexpr INT32 COLOR_ON = 8;
constexpr INT32 COLOR_NAME = 2;

// Sets the colour on each call, so no piece depends on the one printed before it.
void piece(INT32 color, const std::string& text)
{
    text_set_color(color, false, false);
    text_print(text.c_str());
}

// Flips every quarter second: 1.3 leaves 0.3 and gives true, 1.1 leaves 0.1 and gives false. fmod
// keeps the sign of t, so a negative rest is moved up by 0.5 first.
bool second_half(double t)
{
    double m = std::fmod(t, 0.5);
    if (m < 0)
        m += 0.5;
    return m >= 0.25;
}

}  // namespace

void overlay_status_print(const overlay_status_input& in)
{
    // Line 1.
    std::string lead = in.remote_send ? "  R " : "    ";
    // Only the last digit fits the column: 12 shows '2'. A status of 10 shows '0', still distinct
    // from the blank of no error.
    if (in.lua_status != 0)
        lead[0] = static_cast<char>('0' + std::abs(in.lua_status) % 10);
    piece(COLOR_OFF, lead);
    // The three texts are six characters wide, so the word sways while editing and what follows
    // stays in place.
    if (in.edit)
        piece(COLOR_ON, second_half(in.time) ? " Edit " : "Edit  ");
    else
        piece(COLOR_OFF, " LOCK ");

    std::string mid;
    if (in.snap_active)
        mid += "Snap ";
    if (in.has_group) {
        // The space changes sides to make the typed text sway; the length stays the same.
        if (in.typing)
            mid += second_half(in.time) ? in.typed + " " : " " + in.typed;
        mid += " Camera ";
        if (in.camera_group) {
            if (in.camera_previous)
                mid += "Previous ";
            char b[64];
            // One number when both indices agree, as "3"; otherwise both, as "3 UI 5".
            if (in.camera_number == in.camera_ui_number)
                std::snprintf(b, sizeof b, "%d", in.camera_number);
            else
                std::snprintf(b, sizeof b, "%d UI %d", in.camera_number, in.camera_ui_number);
            mid += b;
        } else {
            mid += "Main";
        }
    }
    // One piece, so typing highlights the snap and camera words too.
    piece(in.typing ? COLOR_ON : COLOR_OFF, mid);
    char fps[64];
    std::snprintf(fps, sizeof fps, "  Fps %2.1f|%2.1f", in.fps[0], in.fps[1]);
    piece(COLOR_INFO, fps);
    text_new_line();

    // Line 2, built by columns.
    char line[32];
    // Fixed columns: 1 to 5 module, 6 to 9 group, 10 to 13 layer. A '+' goes before the item it
    // marks, except at 13, where it follows the layer letter. The strings below are cut by
    // explicit length (6, 10, 13 or 14), which must follow any change of columns.
    std::memset(line, 0, sizeof line);
    line[0] = ' ';
    line[1] = in.module_active ? '+' : ' ';
    // A small letter marks an absent item, here and for the layer below.
    if (!in.module_exists) {
        line[2] = 'm';
        strnum::make(line + 3, 3, in.slot);
        piece(COLOR_ON, std::string(line, 6));
        return;
    }
    line[2] = 'M';
    strnum::make(line + 3, 3, in.slot);
    line[6] = in.group_active ? '+' : ' ';
    line[7] = in.group_is_index ? 'G' : 'g';
    strnum::make(line + 8, 2, in.group_index);
    // The group's index comes from the module, so it is shown even without a current group.
    if (!in.has_group) {
        piece(COLOR_ON, std::string(line, 10));
        return;
    }
    line[10] = in.group_marks_slot ? '+' : ' ';
    // Index 0 is 'A', 2 is 'C'; needed by both the absent and the present layer.
    const char letter = static_cast<char>('A' + in.layer_index);
    if (!in.has_layer) {
        line[11] = 'l';
        line[12] = letter;
        piece(COLOR_ON, std::string(line, 13));
        return;
    }
    line[11] = 'L';
    line[12] = letter;
    line[13] = in.layer_active ? '+' : ' ';
    piece(COLOR_ON, std::string(line, 14));
    piece(COLOR_INFO, in.layer_states);
    piece(COLOR_NAME, in.module_name + " " + (in.class_name.empty() ? std::string("none") : in.class_name));
}

// Starts from a default record because many fields below are filled only under a condition; a
// reused record would otherwise keep old values.
void overlay_status_gather(overlay_status_input& in)
{
    in = overlay_status_input{};
    in.edit = edit;
    in.typing = typing;
    if (typing)
        in.typed = typed_text.c_str();
    // The last digit of the scripts' error count: a new error shows at once.
    in.lua_status = g_lua_master ? g_lua_master->error_total : 0;
    in.remote_send = c_net::instance && c_net::instance->remote;
    in.time = clock_time;
    in.snap_active = c_snap::instance && c_snap::instance->is_active_flag();
    // The half-second figures of the render and render-with-swap meters, as
    // the overlay's FPS line shows them.
    in.fps[0] = get_frame_per_sec_average();
    in.fps[1] = get_frame_per_sec_with_swap_average();
    c_modules* modules = c_modules::cur;
    c_module* module = c_module::cur;
    in.slot = modules ? modules->module_index_cur : 0;
    // A current module that is not the one in the list's current slot counts as absent.
    in.module_exists = module != nullptr && modules && modules->module_get_cur() == module;
    in.module_active = module && module->_active;
    c_layers* group = c_layers::cur;
    if (module)
        in.group_index = module->layers_index_cur;
    in.has_group = group != nullptr;
    in.group_active = group && group->_active;
    // False for a group reached some other way than the module's own index; the line then shows
    // 'g' instead of 'G'.
    in.group_is_index = group && module && module->layers_get_cur() == group;
    // The group holding the active camera ("Main" without one).
    if (c_layers* cam = c_layers::cam_ui) {
        in.camera_group = true;
        // Also true when there is no current group, but the camera piece is printed only with one.
        in.camera_previous = cam != group;
        in.camera_number = cam->camera_index_view;
        in.camera_ui_number = cam->camera_index_ui;
    }
    if (group) {
        in.layer_index = group->index_cur;
        c_obj_ui* layer = group->layer_get_from_index(group->index_cur);
        // The slot's own switch (its "Layer_A" .. row): whether the group
        // draws what sits there.
        const INT32 slot = group->index_cur;
        // The range test comes first, as it guards the index into layer_on.
        in.group_marks_slot = slot >= 0 && slot < c_layers::LAYER_NB && group->layer_on[slot];
        in.has_layer = layer != nullptr;
        in.layer_active = layer && layer->_active;
        // The cast gives null both for no layer and for an object of another type; the else branch
        // tells them apart.
        if (c_layer* l = dynamic_cast<c_layer*>(layer)) {
            // Sixteen state letters and the closing zero, which is set here.
            char states[17];
            l->get_status_code(states);
            states[16] = 0;
            in.layer_states = states;
            // "%s %s": the module's name and its class ("none" without one).
            o_str label;
            l->get_list_label(label);
            const std::string both = label.c_str();
            const std::string name = l->get_label() ? l->get_label() : "";
            // Takes the name off the front: name "Sea" and label "Sea wave" leave "wave", the + 1
            // skipping the space. The label must be longer than the name, which also keeps substr
            // within range. A label without that start is shown whole as the class.
            const bool prefixed = both.size() > name.size() && both.compare(0, name.size(), name) == 0;
            in.module_name = name;
            in.class_name = prefixed ? both.substr(name.size() + 1) : both;
        } else if (layer) {
            in.module_name = layer->get_label();
        }
    }
}

// The record lives for this call only, so nothing carries over between draws.
void dadozidi_status_line()
{
    overlay_status_input in;
    overlay_status_gather(in);
    overlay_status_print(in);
}
