// The light, lights and light-switch nodes (lights.h): their parameter rows,
// the lights node's eight children and their files. View thread only.
#include "render/lights.h"

#include <cstdio>
#include <string>

#include "base/fname_stack.h"
#include "files/file.h"
#include "object/factory.h"
#include "object/param_file.h"
#include "base/print.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

// Describes three node classes by static row tables and connects the rows to their values. A
// constructor hands its table to the parameter list, and binding then points rows at fields of the
// node. Rows that show another object's value have no field in the table, so the group's attach
// step gives them a place that is looked up at use. A group makes its eight lights itself and
// keeps an object id beside each pointer; that pair is checked before a light is deleted, linked,
// saved or loaded. The group's save and load visit the lights under file names derived from the
// group's own.
INT32* (*c_lights::material_slot)(INT32 side, c_obj_ui** layer, c_obj_ui** material) = nullptr;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
// This is 2 to the power 32. A FLOAT32 can't hold 4294967295, and this is the nearest value it can
// hold.
constexpr FLOAT32 U32_MAX = 4294967296.f;

const char* const type_names[] = {"SUN", "BULB", "SPOT"};
const char* const map_mode_names[] = {"MULTIPLY", "ADD", "PURE_ADD", "PURE_ADD_DIFFUSE"};
// The place in this list is the stored number, and c_light::update switches on it: 1 takes all
// three factors, 2 to 4 take one each, 0 takes none. Reordering the names would change what saved
// numbers mean.
const char* const attenuation_names[] = {"OFF", "ALL", "CONSTANT", "LINEAR", "QUADRATIC"};
const char* const current_names[] = {"CURRENT"};

// In the rows bound to a field declared in lights.h, the value after the name equals that field's
// initialiser there, such as 45 for spot_cutoff or 10 for radius. Change the two together.
#define LROW_B(name, ina, def, member) {param_type::Bool, name, ina, def, 0, 1, nullptr, NODE_AT(member)}
#define LROW_F(name, ina, def, min, member) {param_type::Fp32, name, ina, def, min, F, nullptr, NODE_AT(member)}
// A heading has no value of its own; its fourth column is the number of rows under it. A nested
// heading counts too: "Color..." says 16 for 12 colour rows, the "Ignored by OpenGl..." heading
// and its 3 rows.
#define LROW_GROUP(type, name, n) {type | NS, name, 0, n, 0, 0, nullptr, nullptr}

const node_row<c_light> light_rows[] = {
    LROW_GROUP(param_type::Group, "Base...", 7),
    LROW_B("ON", 0, 1, _active),
    LROW_F("Intensity", 1, 0, -F, intensity),
    {param_type::Symbolic, "type", 0, 1, 0, 2, type_names, NODE_AT(type)},
    LROW_B("camera_lock", 0, 1, camera_lock),
    LROW_F("Position_x", 0, 1, -F, position[0]),
    LROW_F("Position_y", 0, 1, -F, position[1]),
    LROW_F("Position_z", 0, 1, -F, position[2]),
    LROW_GROUP(param_type::Group_closed, "Modern...", 3),
    LROW_F("Radius", 10, 1, 0, radius),
    LROW_F("Ambient_occlusion", 1, 0, 0, ambient_occlusion),
    LROW_F("Gamma", 1, 0, 0, gamma),
    LROW_GROUP(param_type::Group_closed, "Shadow...", 11),
    LROW_B("shadow_active", 0, 1, shadow_active),
    {param_type::UInt32, "shadow_size_x", 256, 512, 1, U32_MAX, nullptr, NODE_AT(shadow_size_x)},
    {param_type::UInt32, "shadow_size_y", 256, 512, 1, U32_MAX, nullptr, NODE_AT(shadow_size_y)},
    LROW_F("shadow_filter_width", 1, 0, -F, shadow_filter_width),
    LROW_F("shadow_bias", 0, 1, -F, shadow_bias),
    LROW_F("shadow_bbox_min_x", 0, 1, -F, shadow_bbox_min[0]),
    LROW_F("shadow_bbox_min_y", 0, 1, -F, shadow_bbox_min[1]),
    LROW_F("shadow_bbox_min_z", 0, 1, -F, shadow_bbox_min[2]),
    LROW_F("shadow_bbox_max_x", 1, 0, -F, shadow_bbox_max[0]),
    LROW_F("shadow_bbox_max_y", 1, 0, -F, shadow_bbox_max[1]),
    LROW_F("shadow_bbox_max_z", 1, 0, -F, shadow_bbox_max[2]),
    LROW_GROUP(param_type::Group_closed, "Intensity Map...", 7),
    LROW_B("intensity_map_active", 0, 1, intensity_map_active),
    {param_type::Symbolic, "intensity_map_mode", 0, 1, 0, 3, map_mode_names, NODE_AT(intensity_map_mode)},
    LROW_F("intensity_map_factor", 1, 0, -F, intensity_map_factor),
    LROW_F("intensity_map_scale_x", 1, 0, -F, intensity_map_scale[0]),
    LROW_F("intensity_map_scale_y", 1, 0, -F, intensity_map_scale[1]),
    LROW_F("intensity_map_offset_x", 0, 1, -F, intensity_map_offset[0]),
    LROW_F("intensity_map_offset_y", 0, 1, -F, intensity_map_offset[1]),
    LROW_GROUP(param_type::Group_closed, "Color...", 16),
    LROW_F("Ambient_red", 0, 1, -F, ambient[0]),
    LROW_F("Ambient_green", 0, 1, -F, ambient[1]),
    LROW_F("Ambient_blue", 0, 1, -F, ambient[2]),
    LROW_F("Ambient_grey", 0, 1, -F, ambient[3]),
    LROW_F("Diffuse_red", 0, 1, -F, diffuse[0]),
    LROW_F("Diffuse_green", 0, 1, -F, diffuse[1]),
    LROW_F("Diffuse_blue", 0, 1, -F, diffuse[2]),
    LROW_F("Diffuse_grey", 0, 1, -F, diffuse[3]),
    LROW_F("Specular_red", 0, 1, -F, specular[0]),
    LROW_F("Specular_green", 0, 1, -F, specular[1]),
    LROW_F("Specular_blue", 0, 1, -F, specular[2]),
    LROW_F("Specular_grey", 0, 1, -F, specular[3]),
    LROW_GROUP(param_type::Group_closed, "Ignored by OpenGl...", 3),
    LROW_F("Ambient_Alpha", 1, 0, -F, ambient[4]),
    LROW_F("Diffuse_Alpha", 1, 0, -F, diffuse[4]),
    LROW_F("Specular_Alpha", 1, 0, -F, specular[4]),
    LROW_GROUP(param_type::Group_closed, "Spot...", 5),
    {param_type::Fp32, "Spot_cutoff", 45, 0, 0, 90, nullptr, NODE_AT(spot_cutoff)},
    LROW_F("Spot_exponent", 0, 1, -F, spot_exponent),
    LROW_F("Spot_direction_x", 0, 1, -F, spot_direction[0]),
    LROW_F("Spot_direction_y", 0, 1, -F, spot_direction[1]),
    LROW_F("Spot_direction_z", 0, 1, -F, spot_direction[2]),
    LROW_GROUP(param_type::Group_closed, "Attenuation...", 4),
    {param_type::Symbolic, "attenuation_type", 0, 4, 0, 4, attenuation_names, NODE_AT(attenuation_type)},
    LROW_F("attenuation_constant", 1, 0, 0, attenuation_constant),
    LROW_F("attenuation_linear", 0, 1, 0, attenuation_linear),
    LROW_F("attenuation_quadratic", 0, 1, 0, attenuation_quadratic),
};
// PARAM_NB is passed beside the table when the list is made, so a new row needs the header's count
// raised, and the count of its heading as well. Here that is 8 headings and 52 value rows.
static_assert(std::size(light_rows) == c_light::PARAM_NB);

// The light rows and the material rows of a lights node show values that
// live elsewhere: their binding is made by c_lights::param_attach.
#define LIGHTS_SWITCH_ROW(name) {param_type::Bool | NS, name, 0, 1, 0, 1, nullptr, nullptr}
// The lowest value, -1, is also what material_scratch_ starts with, so a node without an interface
// layer shows a value inside the row's range.
#define LIGHTS_MATERIAL_ROW(name) {param_type::Symbolic_negative | NS, name, -1, 8, -1, 127, current_names, nullptr}

const node_row<c_lights> lights_rows[] = {
    LROW_GROUP(param_type::Group, "Global...", 14),
    LROW_F("intensity_factor", 1, 0, -F, intensity_factor),
    LROW_F("ambient_global_red", 1, 0, -F, ambient_global[0]),
    LROW_F("ambient_global_green", 1, 0, -F, ambient_global[1]),
    LROW_F("ambient_global_blue", 1, 0, -F, ambient_global[2]),
    LROW_F("ambient_global_grey", 1, 0, -F, ambient_global[3]),
    LROW_F("ambient_global_alpha", 1, 0, -F, ambient_global[4]),
    LROW_B("flag_atte", 0, 1, flag_atte),
    LROW_B("local_viewer", 0, 1, local_viewer),
    LROW_B("two_side", 0, 1, two_side),
    {param_type::Int32, "start", 0, 1, 0, 7, nullptr, NODE_AT(start)},
    {param_type::Int32, "stop", 7, 1, 0, 7, nullptr, NODE_AT(stop)},
    {param_type::Int32, "psy", 0, 1, 0, 2, nullptr, NODE_AT(psy)},
    LROW_F("psy_frequency", 0, 1, -F, psy_frequency),
    LROW_F("psy_phase_offset", 0, 1, -F, psy_phase_offset),
    LROW_GROUP(param_type::Group, "Lights...", 8),
    LIGHTS_SWITCH_ROW("light_0"),
    LIGHTS_SWITCH_ROW("light_1"),
    LIGHTS_SWITCH_ROW("light_2"),
    LIGHTS_SWITCH_ROW("light_3"),
    LIGHTS_SWITCH_ROW("light_4"),
    LIGHTS_SWITCH_ROW("light_5"),
    LIGHTS_SWITCH_ROW("light_6"),
    LIGHTS_SWITCH_ROW("light_7"),
    LROW_GROUP(param_type::Group, "Material...", 2),
    LIGHTS_MATERIAL_ROW("material_front"),
    LIGHTS_MATERIAL_ROW("material_back"),
};
static_assert(std::size(lights_rows) == c_lights::PARAM_NB);
// Row 0 is the "Global..." heading, rows 1 to 14 are its values and row 15 is the "Lights..."
// heading. param_attach reaches light k at this index plus k, so a row added earlier in the table
// must move this constant. The assertion above checks only the total.
constexpr INT32 ROW_LIGHT_0 = 16;
// The eight switches fill rows 16 to 23 and the "Material..." heading is row 24. The back side is
// the row after this one.
constexpr INT32 ROW_MATERIAL_FRONT = 25;

#define SWITCH_ROW(k) {param_type::Bool, "light_switch_" #k, 0, 1, 0, 1, nullptr, NODE_AT(light_switch[k])}

// There is no heading here, so the row number is also the switch number and the light number.
// c_lights_switch::param_attach relies on that.
const node_row<c_lights_switch> switch_rows[] = {
    SWITCH_ROW(0), SWITCH_ROW(1), SWITCH_ROW(2), SWITCH_ROW(3),
    SWITCH_ROW(4), SWITCH_ROW(5), SWITCH_ROW(6), SWITCH_ROW(7),
};
static_assert(std::size(switch_rows) == c_lights_switch::PARAM_NB);

// Tells whether a remembered pointer still means the same object. The object table is asked first,
// at the slot given by the low part of the id, and child is dereferenced only once the table holds
// that very pointer. The id comparison then refuses a newer object that was given the same
// address.
bool child_alive(const c_obj_ui* child, UINT32 id)
{
    return child != nullptr && obj_table_get(id & OBJ_INDEX_MASK) == child && child->_id == id;
}

}  // namespace

// ---------------------------------------------------------------- c_light

c_factory_base* c_light::get_factory()
{
    static c_factory<c_light> factory("light", c_obj_ui::get_factory(), "Light", "light", nullptr);
    return &factory;
}

c_light::c_light(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(light_rows), PARAM_NB);
}

c_light::~c_light() = default;

void c_light::param_bind()
{
    node_bind(*this, light_rows);
}

// ---------------------------------------------------------------- c_lights

c_factory_base* c_lights::get_factory()
{
    static c_factory<c_lights> factory("lights", c_obj_ui::get_factory(), "Lights", "lightg", nullptr);
    return &factory;
}

c_lights::c_lights(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(lights_rows), PARAM_NB);
    // Set only after param_init_with, so an attach that runs during it takes the scratch branch in
    // param_attach. Later attaches bind the rows to the shared sites.
    attach_shown_ = true;
    for (INT32 k = 0; k < LIGHT_NB; k++) {
        lights[k] = c_obj_ui::obj_new<c_light>(this);
        // A failed allocation leaves this slot null and the other lights are still made, which is
        // why users of the array test for null.
        if (lights[k] == nullptr) {
            print_error("%s() can't allocate object", "c_lights::c_lights");
            continue;
        }
        // The id is taken while the object is known to exist. child_alive needs it later, when the
        // pointer alone proves nothing.
        light_ids_[k] = lights[k]->_id;
        // This also fixes the GL light number that c_light::update and set_position write to, so
        // it must come before either of them.
        lights[k]->set_index(k);
        char name[16];
        std::snprintf(name, sizeof name, "light_%d", k);
        lights[k]->_name_symbo.set(name);
    }
}

c_lights::~c_lights()
{
    for (INT32 k = 0; k < LIGHT_NB; k++) {
        // A light can have been deleted on its own before the group goes. The check keeps it from
        // being deleted a second time.
        if (child_alive(lights[k], light_ids_[k]))
            delete lights[k];
        lights[k] = nullptr;
    }
    render_node_release(render_node_kind::lights, this, _factory);
}

c_lights* c_lights::cur()
{
    // c_lights::update stores the group in this slot, and the GL code reads it back through here.
    // The cast relies on the slot of this kind holding only c_lights objects.
    return static_cast<c_lights*>(render_node_ptrs(render_node_kind::lights).current);
}

c_lights* c_lights::ui()
{
    // The focused node is the one the interface edits; it can differ from the current one that
    // drawing uses.
    return static_cast<c_lights*>(render_node_ptrs(render_node_kind::lights).focused);
}

void c_lights::param_bind()
{
    node_bind(*this, lights_rows);
}

void c_lights::param_attach()
{
    // This gives the rows with a field their addresses. The switch and material rows have a null
    // binding in the table and are completed below.
    node_bind(*this, lights_rows);
    // The rows are fetched by fixed numbers up to 26, so a list that isn't filled yet must stop
    // here.
    if (_params.nb < PARAM_NB)
        return;
    // The start of a new node leaves the shown values alone.
    // The switches and the material choices live in the interface layer's
    // objects: the rows read their defaults once those objects go.
    // They follow the interface layer as it changes, not as it was here.
    for (INT32 k = 0; k < LIGHT_NB; k++) {
        c_param* p = _params.get_param(ROW_LIGHT_0 + k);
        if (attach_shown_)
            p->bind_site(this, &switch_site, k);
        else
            p->value = &switch_scratch_[k];
        // The row is linked to the light itself as well as to its switch value. A light that is
        // gone gives null, which clears the link.
        p->attach_obj(child_alive(lights[k], light_ids_[k]) ? lights[k] : nullptr);
    }
    for (INT32 side = 0; side < 2; side++) {
        c_obj_ui* layer = nullptr;
        c_obj_ui* material = nullptr;
        // The flag is tested first, so the hook isn't called while the node starts. Without the
        // hook, or when it gives no slot, the row is linked to no material.
        INT32* slot = attach_shown_ && material_slot ? material_slot(side, &layer, &material) : nullptr;
        c_param* p = _params.get_param(ROW_MATERIAL_FRONT + side);
        if (attach_shown_)
            p->bind_site(this, &material_site, side);
        else
            p->value = &material_scratch_[side];
        p->attach_obj(slot ? material : nullptr);
    }
}

// Finds the value of row light_k at each use. Key 3 gives light_switch[3] of the light switch
// focused at that moment; if the focus moves to another switch, the next use reads that one, with
// no new attach. With no focused switch, the node's own switch_scratch_[3] stands in.
const param_site_kind c_lights::switch_site = {"lights switch", [](c_obj_ui* holder, intptr_t key) -> void* {
                                                   auto* node = static_cast<c_lights*>(holder);
                                                   // The key indexes two arrays of LIGHT_NB entries, so
                                                   // it is checked before either is touched; null means
                                                   // there is no such value.
                                                   if (key < 0 || key >= LIGHT_NB)
                                                       return nullptr;
                                                   c_lights_switch* sw = c_lights_switch::ui();
                                                   return sw ? static_cast<void*>(&sw->light_switch[key])
                                                             : static_cast<void*>(&node->switch_scratch_[key]);
                                               }};

// Works like switch_site for the two material rows, with the side as the key: 0 for front, 1 for
// back. The layer and material that the hook also reports are dropped here, since only the address
// of the number is wanted.
const param_site_kind c_lights::material_site = {"lights material", [](c_obj_ui* holder, intptr_t key) -> void* {
                                                     auto* node = static_cast<c_lights*>(holder);
                                                     if (key < 0 || key > 1)
                                                         return nullptr;
                                                     // The slot of the interface layer now; the
                                                     // node's scratch value without one.
                                                     const INT32 side = static_cast<INT32>(key);
                                                     c_obj_ui* layer = nullptr;
                                                     c_obj_ui* material = nullptr;
                                                     INT32* slot = material_slot ? material_slot(side, &layer, &material)
                                                                                 : nullptr;
                                                     return slot ? slot : &node->material_scratch_[side];
                                                 }};

void c_lights::light_file_name(o_str& out, C_PCHAR fname, INT32 k)
{
    std::string name = fname ? fname : "";
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // The cut is made only when the last dot lies after the last slash. "show/set.lightg" with k 3
    // becomes "show/set3", while "a.b/set" has its dot at 1 and its slash at 3, so it keeps its
    // whole name and becomes "a.b/set3".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    // The mask keeps the result to one digit, 0 to 7. A null file name gives the digit alone.
    name += static_cast<char>('0' + (k & 7));
    out.set(name.c_str());
}

bool c_lights::save_when_empty()
{
    // One living light whose own save would write a file is enough, so the search ends at the
    // first.
    for (INT32 k = 0; k < LIGHT_NB; k++)
        if (child_alive(lights[k], light_ids_[k]) && param_list_save_writes_file(lights[k]))
            return true;
    return false;
}

INT32 c_lights::save_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    // The name is borrowed from the file name stack and must be popped once per push, so the loop
    // has no early return.
    o_str* name = fname_stack_push_empty();
    for (INT32 k = 0; k < LIGHT_NB; k++) {
        if (!child_alive(lights[k], light_ids_[k]))
            continue;
        light_file_name(*name, fname, k);
        // The save is tried only when the check lets the name through. A refusal or a failed write
        // makes the whole result -1, but the remaining lights are still saved. The digit comes
        // from k, so a skipped light doesn't shift the others' names.
        if (!c_obj_ui::check_before_file_op(lights[k], name->c_str()) || c_obj_ui::save_to_file(lights[k], name->c_str(), c_light::get_factory()->short_name.c_str()) != 0)
            result = -1;
    }
    fname_stack_pop();
    return result;
}

INT32 c_lights::load_do_after(C_PCHAR fname)
{
    o_str* name = fname_stack_push_empty();
    for (INT32 k = 0; k < LIGHT_NB; k++) {
        if (!child_alive(lights[k], light_ids_[k]))
            continue;
        light_file_name(*name, fname, k);
        // A light whose file is missing keeps its values and takes the name,
        // so that the group's next save writes it.
        c_obj_ui::load_from_file(lights[k], name->c_str());
    }
    fname_stack_pop();
    // The results of the single loads are not passed on, so a group with some light files absent
    // still counts as loaded.
    return 0;
}

// ---------------------------------------------------------------- c_lights_switch

c_factory_base* c_lights_switch::get_factory()
{
    static c_factory<c_lights_switch> factory("lights_switch", c_obj_ui::get_factory(), "light switchs",
                                              "lights_switch", nullptr);
    return &factory;
}

c_lights_switch::c_lights_switch(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(switch_rows), PARAM_NB);
}

c_lights_switch::~c_lights_switch()
{
    render_node_release(render_node_kind::lights_switch, this, _factory);
}

void c_lights_switch::param_bind()
{
    node_bind(*this, switch_rows);
}

void c_lights_switch::param_attach()
{
    node_bind(*this, switch_rows);
    if (_params.nb < PARAM_NB)
        return;
    // Each switch row is linked to its light of the group that this switch
    // last filled its buffers from; without one (none yet, or deleted
    // since) the links are cleared.
    c_lights* lights = last_group_alive();
    // Row k belongs to light k because this table has no heading. Only the link to the light
    // changes here; the row's value stays this switch's own light_switch[k].
    for (INT32 k = 0; k < PARAM_NB; k++)
        _params.get_param(k)->attach_obj(lights ? lights->lights[k] : nullptr);
}

c_lights_switch* c_lights_switch::cur()
{
    return static_cast<c_lights_switch*>(render_node_ptrs(render_node_kind::lights_switch).current);
}

c_lights_switch* c_lights_switch::ui()
{
    return static_cast<c_lights_switch*>(render_node_ptrs(render_node_kind::lights_switch).focused);
}
