// The layer in the user interface (layer.h "user interface"): the objects
// under its rows, the comments beside them, the bind_2d_out activation, the
// focus handed to its module or nodes, its status code, summary and list
// label, and the actions that make or delete the user-interface layer.
// View thread only.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/box.h"
#include "base/print.h"
#include "bdd/bdd.h"
#include "files/env/data_dialogs.h"
#include "gol/core/gol_settings.h"
#include "image/img_2d.h"
#include "bdd/image/bdd_img.h"
#include "image/bind_img.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "object/speed.h"
#include "render/clip.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/lights.h"
#include "render/node_model.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "render/camera_nodes.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "tree/layer.h"
#include "tree/layers.h"

namespace {

// Gives null both when find_row knows no such name (a negative row) and when the row lies past
// this layer's own parameter count, so callers test the result and an absent row is skipped
// without a message.
c_param* row_of(c_layer* layer, C_PCHAR name)
{
    const INT32 row = c_layer::find_row(name);
    return row >= 0 && row < layer->_params.nb ? layer->_params.get_param(row) : nullptr;
}

// A null obj is still handed to attach_obj: that is how a row loses the object it showed before,
// so callers pass null rather than skip the call.
void attach_row(c_layer* layer, C_PCHAR name, c_obj_ui* obj)
{
    if (c_param* p = row_of(layer, name))
        p->attach_obj(obj);
}

// An empty text is written like any other, which clears what an earlier refresh left beside the
// row. Callers therefore call this even when they have nothing to show.
void comment_row(c_layer* layer, C_PCHAR name, C_PCHAR text)
{
    if (c_param* p = row_of(layer, name))
        p->set_comment(text);
}

// use_* switch rows: 0 CURRENT, 1 none, 2 Owner.
constexpr INT32 SW_CURRENT = 0;
constexpr INT32 SW_OWNER = 2;

// Lower case stands for the inherited node and upper case for the layer's own: with 'd' and 'D',
// value 0 gives 'd', 2 gives 'D', and 1 or a value out of range gives a blank.
char switch_char(INT32 value, char current, char owner)
{
    return value == SW_CURRENT ? current : value == SW_OWNER ? owner : ' ';
}

// The class name that a module index designates ("none" for a negative
// index or a missing class).
C_PCHAR class_name_at(INT32 index)
{
    c_factory_base* f = index >= 0 ? c_bdd::class_at(index) : nullptr;
    return f ? f->class_name.c_str() : "none";
}

}  // namespace

// ---------------------------------------------------------------- rows

void c_layer::param_attach()
{
    if (c_param* p = row_of(this, "bdd")) {
        c_obj_ui* module = bdd_sel;
        // A module with neither parameter rows nor header data has nothing to unfold under the
        // row. It is reported and replaced by null, so the row is detached instead of keeping the
        // previous module.
        if (module && module->_params.nb <= 0 && module->_params.data == nullptr) {
            ::print_error("%s() obj have no param_header to attach, this should not happen", "c_param::attach_obj");
            module = nullptr;
        }
        p->attach_obj(module);
    }
    attach_row(this, "use_model", model);
    attach_row(this, "use_deformer", def_node);
    attach_row(this, "use_multiple", multiple);
    attach_row(this, "use_rendering", render);
    attach_row(this, "use_color", color);
    attach_row(this, "use_shading", shading);
    attach_row(this, "use_mapping", map);
    attach_row(this, "use_texturing", texturing);
    attach_row(this, "use_tex_video", tex_video);
    attach_row(this, "use_lights_switch", lights_switch);
    attach_row(this, "use_fog", fog);
    attach_row(this, "clip_plane", clip);
    attach_row(this, "use_stencil", stencil);
    attach_row(this, "use_tex_anim", tex_anim);
    attach_row(this, "trs_1", transfo_trs_1);
    attach_row(this, "transfo_three", transfo_three_node);
    attach_row(this, "trs_2", transfo_trs_2);
    // The resolved index is tested, not the layer's own setting: materials_step fills it during
    // draw, from the setting or, when that is negative, from the material already applied. The
    // getter is called only for an index of 0 or more.
    attach_row(this, "material_front", material_front_res >= 0 ? get_material_front() : nullptr);
    attach_row(this, "material_back", material_back_res >= 0 ? get_material_back() : nullptr);
    // The meters' views, refreshed, under the timing links while
    // meter_layer exists; otherwise the links are detached.
    const struct {
        C_PCHAR link;
        c_speed* meter;
        // Address of the layer's own view pointer, so that a view made in the loop below stays
        // with the layer and is reused at the next attach.
        c_speed_ui** view;
    } timing[] = {{"timing_layer->", meter_layer, &meter_layer_view},
                  {"timing_update->", meter_update, &meter_update_view},
                  {"timing_draw->", meter_draw, &meter_draw_view}};
    for (const auto& t : timing) {
        c_speed_ui* shown = nullptr;
        // meter_layer decides for all three links: without it the update and draw views are
        // detached too, even if their own meters exist.
        if (meter_layer && t.meter) {
            if (*t.view == nullptr)
                *t.view = c_obj_ui::obj_new<c_speed_ui>(this);
            // Creation can give null; the link is then detached like that of a missing meter.
            if (*t.view) {
                (*t.view)->speed = t.meter;
                (*t.view)->update();
            }
            shown = *t.view;
        }
        attach_row(this, t.link, shown);
    }
}

// Rebuilds each comment from the current switches. Group headings such as "Transfo..." get a
// digest of the rows they cover, so a folded group still tells what is on. The results of the last
// update and draw are read here, not recomputed.
void c_layer::param_update_ui()
{
    // Tokens follow the order in which draw applies the steps. With push on, pop off,
    // camera_linked on and trs_2 at Owner, and the rest off, the text is "Push Cam Tr2 ". A push
    // matched by a pop is not mentioned, since only an unpaired one changes the matrix level left
    // to later layers.
    std::string text;
    // Transfo...
    if (push && push != pop)
        text += "Push ";
    if (camera_linked)
        text += "Cam ";
    if (trs_1 == SW_OWNER)
        text += "Tr1 ";
    if (transfo_three == SW_OWNER)
        text += "Three ";
    // Same condition as in update_run: node and channel must both be nonzero for the motion
    // capture to take part. Node 3 of channel 2 reads "Mocap(3,2) ".
    if (mocap_node != 0 && mocap_channel != 0)
        text += "Mocap(" + std::to_string(mocap_node) + "," + std::to_string(mocap_channel) + ") ";
    if (trs_2 == SW_OWNER)
        text += "Tr2 ";
    if (pop && pop != push)
        text += "Pop";
    comment_row(this, "Transfo...", text.c_str());

    // Misc...
    text.clear();
    if (shader_bdd_only)
        text += "Shader_bdd_only ";
    if (use_fog == SW_CURRENT)
        text += "fog ";
    else if (use_fog == SW_OWNER)
        text += "FOG ";
    if (use_logic_op)
        text += std::string(logic_op_name(logic_op)) + " ";
    if (clip_plane == SW_OWNER)
        text += "Clip ";
    comment_row(this, "Misc...", text.c_str());

    // Lights...
    text.clear();
    if (use_lights_switch)
        text += "Lights Switch";
    // "Cur" marks a side whose setting is negative and so follows the current materials. Front 2
    // with back -1 gives " 2 Cur"; front -1 with back 4 gives " Cur 4" once a draw has resolved
    // the back index.
    if (material_front >= 0) {
        text += " " + std::to_string(material_front);
        if (material_back < 0)
            text += " Cur";
        else
            text += " " + std::to_string(material_back_res);
    } else if (material_back >= 0) {
        text += " Cur " + std::to_string(material_back_res);
    }
    comment_row(this, "Lights...", text.c_str());

    // bind_2d: the previous frame buffer's slots.
    text.clear();
    // Only bank 6 gets a text: slot 3 reads "Fbo Prev Color 3", 16 the depth and 17 the stencil.
    // Other slots and banks leave the text empty, which clears the comment.
    if (bank_2d == 6) {
        if (bind_2d >= 0 && bind_2d <= 7)
            text = "Fbo Prev Color " + std::to_string(bind_2d);
        else if (bind_2d == 16)
            text = "Fbo Prev Depth";
        else if (bind_2d == 17)
            text = "Fbo Prev Stencil";
    }
    comment_row(this, "bind_2d", text.c_str());

    // The nodes' own texts beside their switch rows.
    o_str node_text;
    // Both the switch and the pointer are tested: a node made earlier can remain after its switch
    // is turned off, and its text must then disappear.
    comment_row(this, "use_model", use_model && model ? model->get_axe_name() : "");
    comment_row(this, "use_rendering", use_rendering && render ? render->state_text() : "");
    comment_row(this, "use_shading", use_shading == SW_OWNER && shading ? shading->status_text() : "");
    node_text.set("");
    // map_caption is an optional service: while it is null, both rows that share this text stay
    // empty.
    if (use_mapping && map && texturing_service.map_caption)
        texturing_service.map_caption(map, node_text);
    comment_row(this, "Texture...", node_text.c_str());
    comment_row(this, "use_mapping", node_text.c_str());
    node_text.set("");
    if (use_texturing == SW_OWNER && texturing)
        texturing->caption(node_text);
    comment_row(this, "use_texturing", node_text.c_str());
    node_text.set("");
    if (use_lights_switch)
        if (auto* lights = dynamic_cast<c_lights_switch*>(lights_switch))
            lights->build_caption(node_text);
    comment_row(this, "use_lights_switch", node_text.c_str());
    // bind_2d_out: the file of the image in that slot of the 2D bank.
    node_text.set("");
    // The index is checked before the bank is read, and a valid slot may still hold no image,
    // hence the second test.
    if (bdd_img_bank && bdd_img_bank->is_index_valid(bind_2d_out))
        if (c_img_2d* image = bdd_img_bank->img_at(bind_2d_out))
            node_text.set(image->file_name.c_str());
    comment_row(this, "bind_2d_out", node_text.c_str());

    // timing...
    text.clear();
    if (meter_layer) {
        o_str meter;
        meter_layer->get_ui_text(meter, true, true);
        text = meter.c_str();
    }
    comment_row(this, "timing...", text.c_str());

    // The colour-material rows show only while material_use_color is on.
    for (C_PCHAR name : {"material_use_color_face", "material_use_color_dst"})
        if (c_param* p = row_of(this, name)) {
            // Only this one bit is changed, so the row's other flags survive.
            if (material_use_color)
                p->flags &= ~PARAM_UNAVAILABLE;
            else
                p->flags |= PARAM_UNAVAILABLE;
        }
}

bool c_layer::param_action(c_param* param, INT32 code)
{
    // Only codes 11 and 16 on the bind_2d_out row are handled here. The null test comes before
    // get_name, so a null param goes to the base class with the other cases.
    if ((code != 11 && code != 16) || param == nullptr || std::strcmp(param->get_name(), "bind_2d_out") != 0)
        return c_obj_ui::param_action(param, code);
    // The bank's selection moves to the layer's output slot before the dialog opens on that bank.
    // It moves even when the dialog is then refused.
    if (bdd_img_bank && bdd_img_bank->bind_ui)
        bdd_img_bank->bind_ui->set_cur(bind_2d_out);
    // One load at a time: a closed dialog whose result is still pending blocks a new one as much
    // as an open dialog does.
    if (data_request_load.dialog_running || data_request_load.result_pending)
        print_warning_box("There is still a load going on !\nFind the dialog.");
    else
        dialog_load_by_value_begin(0, bdd_img_bank ? bdd_img_bank->bind_ui : nullptr);
    // Also returned after the warning, so the base class does not get the action a second time.
    return true;
}

// ---------------------------------------------------------------- focus

void c_layer::become_ui()
{
    // The factory comparison is what makes the static_cast valid: a layer whose root is not a
    // layer group is left alone. layer_id_local counts from 1 and layer_ui_set from 0, so id 1
    // selects index 0.
    if (_root && _root->_factory == c_layers::get_factory())
        c_layers::layer_ui_set(static_cast<c_layers*>(_root), layer_id_local - 1);
}

void c_layer::bdd_set_focus(c_layer* layer)
{
    if (layer == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_layer::bdd_set_focus");
        return;
    }
    // c_bdd::empty is the placeholder that select_module stores when no class matches the index,
    // so it counts as having no module.
    if (layer->bdd_sel == nullptr || layer->bdd_sel == c_bdd::empty) {
        ::print_debug("Layer Can't focus on empty BDD");
        return;
    }
    param_focus_set(layer->bdd_sel, nullptr);
}

// Moves the focus from the focused object to its counterpart in the user-interface layer, so the
// parameter list follows when another layer is chosen. The targets are mostly the pointers that
// layer_ui_snapshot_run copies during that layer's update, so they reflect its last update.
// Without a counterpart the focus stays where it is.
void layer_bdd_focus_sync()
{
    c_obj_ui* focused = param_focus_get_list_obj();
    if (focused == nullptr)
        return;
    C_PCHAR class_name = focused->get_class_name();
    if (focused->_factory == c_layer::get_factory()) {
        if (c_layer* layer = c_layer::ui())
            param_focus_set(layer, nullptr);
        return;
    }
    // Modules are matched by the first three letters of the class name, not by factory, because
    // two layers usually hold modules of different classes: focus on one module class must pass to
    // the other layer's module whatever its class.
    if (std::strncmp(class_name, "bdd", 3) == 0) {
        // The motion-capture module in the interface keeps the focus.
        if (c_bdd::ui && focused != c_bdd_mocap::ui)
            param_focus_set(c_bdd::ui, nullptr);
        return;
    }
    // Deformers are matched by prefix for the same reason: one deformer's focus goes to the
    // interface's deformer node, although their classes may differ.
    if (std::strncmp(class_name, "def", 3) == 0) {
        if (c_def_node::ui == nullptr)
            print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
        else
            param_focus_set(c_def_node::ui, nullptr);
        return;
    }
    // The array is filled on each call, since these pointers change with the snapshot. The
    // remaining kinds need the very same factory, and null entries are skipped.
    c_obj_ui* candidates[] = {
        c_render::ui,
        render_node_ptrs(render_node_kind::multiple).focused,
        render_node_ptrs(render_node_kind::map).focused,
        c_texturing::ui,
        shading_ui,
        render_node_ptrs(render_node_kind::lights_switch).focused,
        c_stencil::ui,
        c_tex_anim::ui,
        render_node_ptrs(render_node_kind::model).focused,
        render_node_ptrs(render_node_kind::color).focused,
        c_layer::tex_video_ui,
        render_node_ptrs(render_node_kind::fog).focused,
    };
    for (c_obj_ui* node : candidates)
        if (node && node->_factory == focused->_factory) {
            param_focus_set(node, nullptr);
            return;
        }
}

// ---------------------------------------------------------------- overviews

void c_layer::get_status_code(char out[16]) const
{
    // Blanks first, so that a switched-off item keeps its column. All 16 characters are used and
    // no terminating null is written: the caller must take exactly 16.
    std::memset(out, ' ', 16);
    // Indexed by use_bdd: 0 draws the current module, 1 none, 2 updates and draws, 3 only updates,
    // 4 only draws. The range test below keeps a bad value from reading outside the array.
    static const char bdd_chars[] = {'c', ' ', 'D', 'u', 'd'};
    if (use_bdd >= 0 && use_bdd < 5)
        out[0] = bdd_chars[use_bdd];
    if (use_model)
        out[1] = 'M';
    out[2] = switch_char(use_deformer, 'd', 'D');
    out[3] = switch_char(use_multiple, 'm', 'M');
    out[4] = '-';
    if (use_rendering)
        out[5] = 'R';
    if (use_mapping)
        out[6] = 'M';
    out[7] = switch_char(use_texturing, 't', 'T');
    out[8] = switch_char(use_shading, 's', 'S');
    if (use_color)
        out[9] = 'C';
    out[10] = switch_char(use_tex_anim, 'a', 'A');
    out[11] = switch_char(trs_1, 't', 'T');
    out[12] = switch_char(transfo_three, 't', 'T');
    out[13] = switch_char(trs_2, 't', 'T');
    out[14] = switch_char(use_fog, 'f', 'F');
    if (list_in_use)
        out[15] = 'O';
}

// Words in place of the status code's columns, with the same case rule: "def " for an inherited
// deformer, "DEF " for the layer's own. Items that are off add nothing, so positions vary.
void c_layer::get_summary_text(o_str& out) const
{
    std::string text;
    if (!_active)
        text += "OFF ";
    // Mode 0 names no class, since the module comes from whatever is current at that moment. The
    // others name the class of the requested index bdd, with "u_ " for update only and "d_ " for
    // draw only. Mode 1 adds nothing.
    switch (use_bdd) {
    case 0: text += "cur "; break;
    case 2: text += std::string(class_name_at(bdd)) + " "; break;
    case 3: text += std::string("u_ ") + class_name_at(bdd) + " "; break;
    case 4: text += std::string("d_ ") + class_name_at(bdd) + " "; break;
    default: break;
    }
    if (use_tex_video)
        text += "VIDEO ";
    if (use_model)
        text += "MOD ";
    if (use_deformer == SW_CURRENT)
        text += "def ";
    else if (use_deformer == SW_OWNER)
        text += "DEF ";
    if (use_multiple == SW_CURRENT)
        text += "mul ";
    else if (use_multiple == SW_OWNER)
        text += "MUL ";
    if (use_rendering)
        text += "REN ";
    if (use_shading == SW_CURRENT)
        text += "sha ";
    else if (use_shading == SW_OWNER)
        text += "SHA ";
    if (use_mapping)
        text += "MAP ";
    if (use_texturing == SW_CURRENT)
        text += "tex ";
    else if (use_texturing == SW_OWNER)
        text += "TEX ";
    if (use_color)
        text += "COL ";
    if (use_lights_switch)
        text += "LIGHT ";
    out.set(text.c_str());
}

// Uses bdd_index_cur, the index select_module last acted on, whereas the summary uses the
// requested bdd. The two can differ until the layer's next update.
void c_layer::get_list_label(o_str& out)
{
    char text[256];
    // A label too long for the buffer is cut at 255 characters and still ends with a null.
    std::snprintf(text, sizeof text, "%s %s", get_label(), class_name_at(bdd_index_cur));
    out.set(text);
}

// ---------------------------------------------------------------- actions

void layer_new_ui()
{
    c_layers* group = c_layers::ui;
    if (group == nullptr) {
        print_error("Can't create a layer outside an existing Layers");
        return;
    }
    // index_cur is read again after the call instead of being kept from before it, so the
    // selection follows the group if new_layer moves its index. When creation fails the interface
    // layer is unchanged.
    if (group->new_layer(group->index_cur))
        c_layers::layer_ui_set(group, group->index_cur);
}

void layer_delete_ui()
{
    c_layers* group = c_layers::ui;
    if (group == nullptr)
        return;
    // Nothing is deleted unless confirm_forget agrees for this same index.
    if (group->confirm_forget("Layer", group->index_cur))
        group->delete_layer(group->index_cur);
}

void see_bbox_on_cur_toggle()
{
    // Read by module_draw, which outlines the module of the user-interface layer only. While
    // bounding_box_force is set, that function draws the plain box and returns first, so this
    // switch has no visible effect.
    GOL::bounding_box_on_current = !GOL::bounding_box_on_current;
    print_switch("See Bounding Box on cur", GOL::bounding_box_on_current ? "On." : "Off.");
}
