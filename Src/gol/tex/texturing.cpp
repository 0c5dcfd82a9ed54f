// The texturing node, its texture units and the texture animation: their
// factories, parameter tables, updates, draw and files.
#include "gol/tex/texturing.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/clock.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "files/file.h"
#include "gol/core/fbo.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/tex_bank.h"
#include "object/factory.h"
#include "object/param.h"

// Turns texture unit settings into OpenGL state in two steps that must run in order. An update
// works out the 2D slot of each active unit and refreshes its mapping; the draw then reads that
// stored slot, switches the GL targets, binds or uploads the image and applies the mapping's
// parameters. The texture animation is a separate path: its update turns clock time into a slot
// and uploads it at once. Mapping, image and colour table work goes through the function pointers
// of texturing_service, which are tested before use because they may be empty. The last class
// remembers mapping values to tell whether they changed.
texturing_services texturing_service;

// These pointers own nothing; the destructors reset the ones that still point to the dying object.
c_texturing* c_texturing::current = nullptr;
c_texturing* c_texturing::ui = nullptr;
c_texturing* c_texturing::global_default = nullptr;
c_tex_anim* c_tex_anim::current = nullptr;
c_tex_anim* c_tex_anim::ui = nullptr;
c_tex_anim* c_tex_anim::global_default = nullptr;

namespace {

// Uploads asked before the image layer plugged its entry: said at each
// (the print layer counts the repeats).
void say_missing(C_PCHAR what)
{
    print_verbose("%s() no %s yet: the texture keeps its content", "texturing", what);
}

constexpr FLOAT32 I32_MIN = -2147483648.0f;
// Parameter limits are passed as floats, and 2147483647 would round up to 2^31, which does not fit
// an INT32. Floats just below 2^31 are 128 apart, hence this value.
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
constexpr FLOAT32 F_MAX = 3.4028235e38f;

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;

// An owned child is deleted only while the object table still holds it
// under its id (the object model's teardown may have taken it first).
bool child_alive(const c_obj_ui* child, UINT32 id)
{
    // The order of the tests matters: the child is read only after the table has confirmed its
    // address. The id test then rejects a different object that was later created at the same
    // address.
    return child != nullptr && obj_table_get(id & OBJ_INDEX_MASK) == child && child->_id == id;
}

void delete_child(c_obj_ui*& child, UINT32 id)
{
    if (child_alive(child, id))
        delete child;
    child = nullptr;
}

// --- texture unit

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define TEXTURE_UNIT_PARAMS_ROWS(ROW) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0) \
    ROW(&bind_1d, INT, "bind_1d", 1, 0, 0, 12) \
    ROW(&bank_2d, INT, "bank_2d", 1, 0, 0, I32_MAX) \
    ROW(&bind_2d, INT, "bind_2d", 1, 0, 0, I32_MAX) \
    ROW(&bind_2d_out, INT | PARAM_TYPE_LOCKED, "bind_2d_out", 0, 0, I32_MIN, I32_MAX) \
    ROW(&bind_3d, INT, "bind_3d", 1, 0, 0, I32_MAX) \
    ROW(&mapping, BOOL, "mapping", 0, 1, 0, 1)

// The row list is expanded twice: here the storage is dropped and the description kept, in
// param_bind the reverse. Both arrays therefore have the same order, and a row is added in one
// place.
const c_param_def texture_unit_params[] = {
#define TEXTURE_UNIT_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    TEXTURE_UNIT_PARAMS_ROWS(TEXTURE_UNIT_PARAMS_DEF)
#undef TEXTURE_UNIT_PARAMS_DEF
};
static_assert(sizeof(texture_unit_params) / sizeof(texture_unit_params[0]) == c_texture_unit::PARAM_NB,
              "the texture unit has 8 rows");

// These indices are counted by hand from 0 in the row list. The assertion above checks the number
// of rows, not their order, so moving a row means changing these too.
constexpr INT32 ROW_BANK_2D = 3;
constexpr INT32 ROW_BIND_2D = 4;
constexpr INT32 ROW_BIND_2D_OUT = 5;
constexpr INT32 ROW_MAPPING = 7;

// Indexed by FBO output: 0 to 7 are colours, 8 to 15 have no name, 16 is depth and 17 is stencil.
const C_PCHAR fbo_output_names[18] = {
    "Fbo Prev Color 0", "Fbo Prev Color 1", "Fbo Prev Color 2", "Fbo Prev Color 3", "Fbo Prev Color 4",
    "Fbo Prev Color 5", "Fbo Prev Color 6", "Fbo Prev Color 7", nullptr,            nullptr,
    nullptr,            nullptr,            nullptr,            nullptr,            nullptr,
    nullptr,            "Fbo Prev Depth",   "Fbo Prev Stencil",
};

// --- texturing

const c_param_def texturing_params[] = {
    {BOOL, "unit_1", 1, 0, 0, 1},
    {BOOL, "unit_2", 1, 0, 0, 1},
    {BOOL, "unit_3", 1, 0, 0, 1},
};

// --- texture animation

// The focused layer's texture index of the dimension its own mapping node
// selects; -1 without a focused layer, a mapping node or a texture use (the
// node the frame left current may belong to another layer).
INT32 slot_of_focused_mapping()
{
    return texturing_service.tex_index_for_map ? texturing_service.tex_index_for_map() : -1;
}

void on_force_start(c_param* p)
{
    // A null parameter gives a null object here, and the cast turns an object of another class
    // into null as well, so both cases do nothing. Otherwise the focused slot replaces whatever
    // value start held.
    c_tex_anim* anim = dynamic_cast<c_tex_anim*>(p ? p->get_obj() : nullptr);
    if (anim != nullptr)
        anim->start = slot_of_focused_mapping();
}

void on_force_stop(c_param* p)
{
    c_tex_anim* anim = dynamic_cast<c_tex_anim*>(p ? p->get_obj() : nullptr);
    if (anim != nullptr)
        anim->stop = slot_of_focused_mapping();
}

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define TEX_ANIM_PARAMS_ROWS(ROW) \
    ROW(&_active, BOOL, "time_active", 1, 0, 0, 1) \
    ROW(&pingpong, BOOL, "pingpong", 1, 0, 0, 1) \
    ROW(&start, INT, "start", 1, 0, 0, I32_MAX) \
    ROW(&stop, INT, "stop", 1, 0, 0, I32_MAX) \
    ROW(&frequency, FP, "frequency", 1, 25, -F_MAX, F_MAX) \
    ROW(&phase_offset, FP, "phase_offset", 1, 0, -F_MAX, F_MAX) \
    ROW(&restart_trig, BOOL, "restart_trig", 1, 0, 0, 1) \
    ROW(&several_active, BOOL, "several_active", 1, 0, 0, 1) \
    ROW(&several_step, FP, "several_step", 0, 1, -F_MAX, F_MAX) \
    ROW(&start, INT, "force_start", 1, 0, 0, I32_MAX, &on_force_start) \
    ROW(&stop, INT, "force_stop", 1, 0, 0, I32_MAX, &on_force_stop) \
    ROW(nullptr, param_type::Group | PARAM_TYPE_NOT_SAVED, "Out...", 2, 0, 0, 0) \
    ROW(&phase, FP | PARAM_TYPE_LOCKED, "phase", 0, 0, -F_MAX, F_MAX) \
    ROW(&image_index, INT | PARAM_TYPE_LOCKED, "image_index", 0, 0, I32_MIN, I32_MAX)

// force_start and force_stop share the storage of start and stop; what sets them apart is the
// callback that fills in the focused slot. The "Out..." row has no storage because it is a group
// heading.
const c_param_def tex_anim_params[] = {
#define TEX_ANIM_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    TEX_ANIM_PARAMS_ROWS(TEX_ANIM_PARAMS_DEF)
#undef TEX_ANIM_PARAMS_DEF
};
static_assert(sizeof(tex_anim_params) / sizeof(tex_anim_params[0]) == c_tex_anim::PARAM_NB,
              "the texture animation has 14 rows");

c_obj_ui* current_mapping()
{
    return texturing_service.map_current ? texturing_service.map_current() : nullptr;
}

INT32 mode_of(c_obj_ui* map)
{
    // Mode 0 stands for no texture use, so a missing mapping or service makes the draw treat the
    // unit as switched off.
    if (map == nullptr || texturing_service.map_mode == nullptr)
        return 0;
    return texturing_service.map_mode(map);
}

void apply_tex_params(c_obj_ui* map, INT32 dimension)
{
    if (map != nullptr && texturing_service.map_apply_tex_params != nullptr)
        texturing_service.map_apply_tex_params(map, dimension);
}

GLenum target_of(INT32 enabled)
{
    // The draw passes mapping modes here as well as recorded targets, so modes 1 to 3 must stay
    // equal to the TEXTURE_TARGET constants. A result of 0 tells the caller there is nothing to
    // disable.
    switch (enabled) {
    case GOL::TEXTURE_TARGET_1D: return GL_TEXTURE_1D;
    case GOL::TEXTURE_TARGET_2D: return GL_TEXTURE_2D;
    case GOL::TEXTURE_TARGET_3D: return GL_TEXTURE_3D;
    default: return 0;
    }
}

// Unit 0 again when another unit is current.
void back_to_unit_0()
{
    // Comparing the record pointer first spares a unit switch when unit 0 is already current.
    if (GOL::texture_unit_cur != &GOL::texture_unit_states[0])
        GOL::activate_texture_unit(0);
}

}  // namespace

// ==========================================================================
// c_texture_unit

c_factory_base* c_texture_unit::get_factory()
{
    static c_factory<c_texture_unit> factory("texture_unit", c_obj_ui::get_factory(), "Texture Unit", "tex_unit",
                                             nullptr);
    return &factory;
}

c_texture_unit::c_texture_unit(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(texture_unit_params, PARAM_NB);
    // The mapping has to exist before param_attach, which hands it to the mapping row. Without the
    // service the unit works with no mapping, which is why its methods test for null.
    if (texturing_service.map_create != nullptr)
        map = texturing_service.map_create(this);
    param_attach();
    // The first unit gives the class its bank ranges; later units share them.
    if (factory != nullptr && factory->nb_obj == 1 && tex_bank_2d_present() && _params.nb >= PARAM_NB) {
        // The default, initial and minimum values are passed back unchanged; the maximum alone is
        // replaced. With banks of 256 slots, for example, bind_2d ends at 255.
        c_param* bank = _params.get_param(ROW_BANK_2D);
        c_param* bind = _params.get_param(ROW_BIND_2D);
        if (bank->data)
            bank->set_def_ina_min_max(bank->data->def, bank->data->ina, bank->data->min,
                                      (FLOAT32)(tex_bank_2d.bank_nb() - 1));
        if (bind->data)
            bind->set_def_ina_min_max(bind->data->def, bind->data->ina, bind->data->min,
                                      (FLOAT32)(tex_bank_2d.bank_size() - 1));
    }
}

c_texture_unit::~c_texture_unit()
{
    c_obj_ui* const child = map;
    // The member is cleared before the delete, so code reached from the child's destructor finds a
    // unit without a mapping and not a half-destroyed one.
    map = nullptr;
    delete child;
}

void c_texture_unit::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Storage column of the row list, so values[i] belongs to row i of the table.
    void* const values[] = {
#define TEXTURE_UNIT_PARAMS_VALUE(storage, ...) storage,
        TEXTURE_UNIT_PARAMS_ROWS(TEXTURE_UNIT_PARAMS_VALUE)
#undef TEXTURE_UNIT_PARAMS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_texture_unit::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    _params.get_param(ROW_MAPPING)->attach_obj(map);
}

void c_texture_unit::param_update_flags()
{
    refresh_comments();
}

C_PCHAR c_texture_unit::fbo_output_name(INT32 output)
{
    if (output < 0 || output > 17)
        return nullptr;
    return fbo_output_names[output];
}

INT32 c_texture_unit::compute_slot()
{
    // Without a 2D bank the size is 0 and the slot is simply bind_2d.
    const INT32 sub_size = tex_bank_2d_present() ? tex_bank_2d.bank_size() : 0;
    INT32 slot = GOL::FBO_OUTPUT_NONE;
    if (bank_2d == BANK_FBO)
        slot = GOL::fbo_output_lookup(bind_2d);
    // Reached for an ordinary bank and for an FBO lookup that gave a negative result; this relies
    // on FBO_OUTPUT_NONE being negative. With 256 slots per bank, bank 2 and bind 5 give 5 + 2 *
    // 256 = 517.
    if (slot < 0)
        slot = bind_2d + bank_2d * sub_size;
    bind_2d_out = slot;
    return slot;
}

INT32 c_texture_unit::map_mode() const
{
    return mode_of(map);
}

void c_texture_unit::update()
{
    if (!_active)
        return;
    compute_slot();
    if (!mapping)
        return;
    // The unit must be current before the mapping updates, so that GL texture state set there
    // lands on this unit. It stays current on return; c_texturing::update goes back to unit 0 once
    // for all units.
    GOL::activate_texture_unit(unit);
    if (map != nullptr)
        map->update();
}

void c_texture_unit::refresh_comments()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    C_PCHAR file = "";
    if (tex_bank_2d_present()) {
        // This is the slot stored by the last compute_slot, so an edit of the bank or bind changes
        // the file name shown here only after that has run again.
        c_img_2d* image = tex_bank_2d.img_at(bind_2d_out);
        if (image != nullptr)
            file = tex_bank_2d.image_file_name(image);
    }
    _params.get_param(ROW_BIND_2D_OUT)->set_comment(file);
    C_PCHAR output = bank_2d == BANK_FBO ? fbo_output_name(bind_2d) : nullptr;
    _params.get_param(ROW_BANK_2D)->set_comment(output ? output : "");
    o_str caption;
    if (map != nullptr && texturing_service.map_caption != nullptr)
        texturing_service.map_caption(map, caption);
    _params.get_param(ROW_MAPPING)->set_comment(caption.c_str());
}

INT32 c_texture_unit::save_do_after(C_PCHAR fname)
{
    if (map == nullptr)
        return 0;
    // The mapping is written under the unit's own file name with the mapping's extension. A unit
    // without a mapping has nothing to write and counts as success.
    return c_obj_ui::save_to_file(map, fname, map->get_file_ext());
}

INT32 c_texture_unit::load_do_after(C_PCHAR fname)
{
    if (map == nullptr)
        return 0;
    return c_obj_ui::load_from_file(map, fname);
}

// ==========================================================================
// c_texturing

c_factory_base* c_texturing::get_factory()
{
    static c_factory<c_texturing> factory("texturing", c_obj_ui::get_factory(), "Texturing", "texturing", nullptr);
    return &factory;
}

void c_texturing::clear_current()
{
    current = nullptr;
}

c_texturing::c_texturing(c_factory_base* factory) : c_obj_ui(factory)
{
    // This hook lets the attribute stack drop the current node. Every new node stores the same
    // function, so repeating it changes nothing.
    GOL::c_attrib_stack::clear_texturing = &c_texturing::clear_current;
    for (INT32 i = 0; i < UNIT_NB; i++) {
        units[i] = c_obj_ui::obj_new<c_texture_unit>(this);
        if (units[i] == nullptr) {
            ::print_error("%s() can't alloc unit", "c_texturing::c_texturing");
            // A failed allocation leaves a null entry and the node carries on with the others, so
            // each loop over the units has to test for null.
            continue;
        }
        // The array counts from 0 but GL unit 0 is left out: units[0] drives GL unit 1. File names
        // and the caption use the same numbers from 1.
        units[i]->unit = i + 1;
        unit_ids_[i] = units[i]->_id;
    }
    // The rows point into the units, so they are set up once the units exist.
    param_init_with(texturing_params, UNIT_NB);
    param_attach();
}

c_texturing::~c_texturing()
{
    if (current == this)
        current = nullptr;
    if (ui == this)
        ui = nullptr;
    if (global_default == this)
        global_default = nullptr;
    for (INT32 i = 0; i < UNIT_NB; i++) {
        // delete_child takes a reference to a base pointer, which a c_texture_unit pointer cannot
        // bind to, hence the local copy. It clears that copy, so the array entry is cleared
        // separately.
        c_obj_ui* unit_obj = units[i];
        delete_child(unit_obj, unit_ids_[i]);
        units[i] = nullptr;
    }
}

void c_texturing::param_bind()
{
    if (_params.data == nullptr || _params.nb < UNIT_NB)
        return;
    // A unit's switch lives in the unit: the row reads its default once the
    // unit is gone.
    for (INT32 i = 0; i < UNIT_NB; i++) {
        c_param* p = _params.get_param(i);
        if (units[i] != nullptr)
            p->bind_value_in(units[i], &units[i]->_active);
        else
            p->value = &unit_active_dummy_[i];
    }
}

void c_texturing::param_attach()
{
    if (_params.data == nullptr || _params.nb < UNIT_NB)
        return;
    for (INT32 i = 0; i < UNIT_NB; i++)
        _params.get_param(i)->attach_obj(units[i]);
}

void c_texturing::caption(o_str& out) const
{
    out.clear();
    for (INT32 i = 0; i < UNIT_NB; i++)
        if (units[i] != nullptr && units[i]->_active)
            out.add_int(i + 1);
}

void c_texturing::update()
{
    bool touched = false;
    for (c_texture_unit* u : units) {
        if (u == nullptr || !u->_active)
            continue;
        // Called here for active units whose mapping is off too, since they skip the unit's own
        // update but still need a current slot.
        u->compute_slot();
        if (u->mapping) {
            u->update();
            touched = true;
        }
    }
    if (touched)
        back_to_unit_0();
    current = this;
}

void c_texturing::draw()
{
    for (c_texture_unit* u : units) {
        if (u == nullptr)
            continue;
        // An inactive unit and one with mapping off both count as mode 0, which leads to the
        // switch-off branch below.
        const INT32 mode = u->_active && u->mapping ? u->map_mode() : 0;
        if (mode < 1 || mode > 3) {
            // A unit not in use: whatever its GL unit shows is switched off.
            if (u->unit >= 0 && u->unit < GOL::texture_unit_nb_used && u->unit < GOL::TEXTURE_UNIT_RECORD_NB) {
                GOL::texture_unit_state& rec = GOL::texture_unit_states[u->unit];
                const GLenum target = target_of(rec.enabled);
                // A unit recorded as off gives target 0, so it costs neither a unit switch nor a
                // GL call.
                if (target != 0 && GOL::texture_allow) {
                    GOL::activate_texture_unit(u->unit);
                    qgl::glDisable(target);
                }
                rec.enabled = GOL::TEXTURE_TARGET_NONE;
            }
            continue;
        }
        GOL::activate_texture_unit(u->unit);
        GOL::texture_unit_state* rec = GOL::texture_unit_cur;
        // The record remembers what was enabled last, so GL is left alone while the mode stays the
        // same. Code that changes these targets elsewhere must keep the record in step.
        if (rec != nullptr && rec->enabled != mode && GOL::texture_unit_dim_set) {
            if (GOL::texture_allow) {
                // The old target has to go off: in fixed-function OpenGL the higher dimension
                // wins, so going from mode 3 to mode 2 without this would still show the 3D
                // texture.
                for (INT32 other = GOL::TEXTURE_TARGET_1D; other <= GOL::TEXTURE_TARGET_3D; other++)
                    if (other != mode && rec->enabled == other)
                        qgl::glDisable(target_of(other));
                qgl::glEnable(target_of(mode));
            }
            rec->enabled = mode;
        }
        switch (mode) {
        case 1:
            if (texturing_service.bind_colortable_1d != nullptr)
                texturing_service.bind_colortable_1d(u->bind_1d);
            else
                say_missing("colour tables");
            break;
        case 2:
            if (texturing_service.load_and_upload_2d != nullptr)
                texturing_service.load_and_upload_2d(u->bind_2d_out);
            else
                say_missing("2D image uploads");
            break;
        default:
            if (texturing_service.bind_tex_3d != nullptr)
                texturing_service.bind_tex_3d(u->bind_3d);
            else
                say_missing("3D image uploads");
            break;
        }
        // In OpenGL, texture parameters belong to the bound texture, so this has to follow the
        // bind or upload above.
        apply_tex_params(u->map, mode);
    }
    back_to_unit_0();
}

void c_texturing::unit_file_name(o_str& out, C_PCHAR fname, INT32 k)
{
    // For fname "scene" and k = 2 the result is "scene", a dot, the factory's short name and "_2".
    // Saving and loading both build the name here, which keeps them in agreement.
    out.set(fname ? fname : "");
    out.add(".");
    out.add(c_texture_unit::get_factory()->short_name.c_str());
    out.add("_");
    out.add_int(k);
}

INT32 c_texturing::save_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    // The string is borrowed from a stack and must be popped again, so the loop uses continue and
    // has no early return. One unit's failure sets the result to -1 while the others are still
    // saved.
    o_str* name = fname_stack_push_empty();
    for (INT32 i = 0; i < UNIT_NB; i++) {
        if (units[i] == nullptr)
            continue;
        unit_file_name(*name, fname, i + 1);
        if (!c_obj_ui::check_before_file_op(units[i], name->c_str())) {
            result = -1;
            continue;
        }
        o_str base;
        base.set_fname_with_ext(*name);
        units[i]->set_name_ui(base.c_str());
        if (units[i]->save(name->c_str()) != 0)
            result = -1;
    }
    fname_stack_pop();
    return result;
}

INT32 c_texturing::load_do_after(C_PCHAR fname)
{
    o_str* name = fname_stack_push_empty();
    for (INT32 i = 0; i < UNIT_NB; i++) {
        if (units[i] == nullptr)
            continue;
        unit_file_name(*name, fname, i + 1);
        if (!c_obj_ui::check_before_file_op(units[i], name->c_str()))
            continue;
        // A unit whose file does not exist keeps its present settings, and the load goes on with
        // the next unit.
        if (c_file::is_nil(*name) || !c_file::is_exist(name->c_str()))
            continue;
        o_str base;
        base.set_fname_with_ext(*name);
        units[i]->set_name_ui(base.c_str());
        units[i]->load(name->c_str());
    }
    fname_stack_pop();
    return 0;
}

// ==========================================================================
// c_tex_anim

c_factory_base* c_tex_anim::get_factory()
{
    static c_factory<c_tex_anim> factory("tex_anim", c_obj_ui::get_factory(), "Texture Animation", "anim", nullptr);
    return &factory;
}

// Starting from FLT_MAX makes the first elapsed time negative, which sends the first active
// compute into the branch that resets the accumulator.
c_tex_anim::c_tex_anim(c_factory_base* factory) : c_obj_ui(factory), time_stored(FLT_MAX)
{
    param_init_with(tex_anim_params, PARAM_NB);
    compute_range();
}

c_tex_anim::~c_tex_anim()
{
    // global_default is cleared before current falls back to it. If this object is both, current
    // becomes null and not a pointer to the object being destroyed.
    if (global_default == this)
        global_default = nullptr;
    if (current == this)
        current = global_default;
    if (ui == this)
        ui = nullptr;
}

void c_tex_anim::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define TEX_ANIM_PARAMS_VALUE(storage, ...) storage,
        TEX_ANIM_PARAMS_ROWS(TEX_ANIM_PARAMS_VALUE)
#undef TEX_ANIM_PARAMS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
    // The slots reach the last slot of the 2D bank.
    if (tex_bank_2d_present() && tex_bank_2d.size() > 0) {
        const FLOAT32 top = (FLOAT32)(tex_bank_2d.size() - 1);
        // Rows 2, 3, 9 and 10 are start, stop, force_start and force_stop; the numbers follow the
        // order of the row list.
        for (INT32 row : {2, 3, 9, 10})
            _params.get_param(row)->set_max(top);
    }
}

void c_tex_anim::compute_range()
{
    span = stop - start;
    // Start 10 and stop 13 give first 10, last 13 and count 4. Start 13 and stop 10 give first 10,
    // last 14 and count 4: last lies one above start so that truncation, counting down, gives each
    // frame an equal share. Equal ends give count 1.
    if (span >= 1) {
        first = start;
        last = stop;
        count = span + 1;
    } else {
        first = stop;
        last = start == stop ? start : start + 1;
        count = start - stop + 1;
    }
}

INT32 c_tex_anim::frame_at(FLOAT32 at) const
{
    double f = 0;
    if (std::isfinite(at)) {
        // Only the fraction counts, so a phase of 1 is one full pass through the range. A negative
        // phase wraps: -0.25 becomes 0.75. An infinite or NaN phase is taken as 0.
        f = (double)at - std::trunc((double)at);
        if (f < 0)
            f += 1;
    }
    // For 10 to 13 and f = 0.25 this gives 10 + 1 = 11; for 13 to 10 it gives 14 - 1 = 13. With
    // pingpong set the frames rise from first even when stop is below start.
    double frame = (pingpong || span >= 0) ? first + f * count : last - f * count;
    // Whatever the rounding, the frame stays between start and stop.
    const INT32 low = start < stop ? start : stop;
    const INT32 high = start < stop ? stop : start;
    if (frame < low)
        return low;
    // Needed at the edges: counting down from 13 to 10, f = 0 gives 14, and a phase of -1e-20
    // rounds to f = 1, also one past the end when counting up. Adding 1 as a double avoids integer
    // overflow.
    if (frame >= (double)high + 1)
        return high;
    INT32 result = (INT32)frame;
    return result > high ? high : result;
}

void c_tex_anim::compute()
{
    compute_range();
    if (_active) {
        const double now = clock_time;
        if (now != time_stored) {
            elapsed = now - time_stored;
            time_stored = now;
        }
        if (elapsed >= 0) {
            // The trigger works once: it is cleared as soon as it is taken, and the accumulator
            // restarts from 0 without adding this step.
            if (restart_trig) {
                restart_trig = false;
                accumulator = 0;
            } else {
                accumulator = (FLOAT32)((double)frequency * elapsed + accumulator);
            }
        } else {
            // The clock went back (or this is the first update).
            elapsed = now - time_last;
            if (elapsed < 0)
                elapsed = 0;
            restart_trig = false;
            accumulator = 0;
        }
        const INT32 frame = frame_at(accumulator);
        if (texturing_service.load_and_upload_2d != nullptr)
            texturing_service.load_and_upload_2d(frame);
        else
            say_missing("2D image uploads");
        apply_tex_params(current_mapping(), 2);
    } else if (restart_trig) {
        accumulator = 0;
        restart_trig = false;
    }
    // phase_offset enters the reported phase and image_index, while the upload above uses the
    // accumulator alone. With start 10, stop 13, accumulator 0 and offset 0.5, slot 10 is uploaded
    // and image_index is 12.
    phase = phase_offset + accumulator;
    phase_copy = phase;
    image_index = frame_at(phase);
    // compute_range gives a count of at least 1 even for equal ends, so this does not divide by
    // zero. A several_step of 1 over 4 frames gives 0.25.
    step_per_element = several_step / (FLOAT32)count;
    c_obj_ui* map = current_mapping();
    const INT32 mode = mode_of(map);
    const bool excluded = map != nullptr && texturing_service.map_excluded && texturing_service.map_excluded(map);
    // Without a current mapping the mode is 0, so several is false whatever the switch says.
    several = several_active && mode >= 1 && mode <= 3 && !excluded;
}

void c_tex_anim::update()
{
    // several_active alone is enough to need the range, phase and step, although compute uploads
    // nothing while _active is off. With both off, several is cleared so that an old true does not
    // linger.
    if (_active || several_active)
        compute();
    else
        several = false;
    current = this;
}

// ==========================================================================
// c_map_change_cache

void c_map_change_cache::derive(const map_tex_coord_values& map, FLOAT32 out[5])
{
    // With the matrix off the result is all zeros, so edits to the unused matrix values do not
    // count as a change.
    if (!map.matrix) {
        for (int i = 0; i < 5; i++)
            out[i] = 0;
        return;
    }
    for (int i = 0; i < 3; i++)
        out[i] = map.matrix_values[i] * map.matrix_factor;
    out[3] = map.plain_values[0];
    out[4] = map.plain_values[1];
}

bool c_map_change_cache::changed(const map_tex_coord_values& map)
{
    // A mapping with a generator is reported as changed on each call, since only the pointer is
    // known here. The call after its removal also reports a change, and storing the null pointer
    // lets later calls compare values again.
    if (map.generator != nullptr || generator != nullptr) {
        generator = map.generator;
        return true;
    }
    generator = map.generator;
    for (int i = 0; i < 3; i++)
        if (modes[i] != map.modes[i])
            return true;
    // Unlike an inequality test, these two comparisons are both false for NaN, so a NaN value does
    // not report a change on every call.
    for (int i = 0; i < 4; i++)
        if (values[i] < map.values[i] || values[i] > map.values[i])
            return true;
    // Compared on its own because a matrix that is on with zero values derives the same five zeros
    // as one that is off.
    if (matrix != map.matrix)
        return true;
    FLOAT32 d[5];
    // The products are compared, not their factors: a value of 2 with factor 3 equals a value of 6
    // with factor 1.
    derive(map, d);
    for (int i = 0; i < 5; i++)
        if (derived[i] < d[i] || derived[i] > d[i])
            return true;
    return false;
}

void c_map_change_cache::refresh(const map_tex_coord_values& map)
{
    // Apart from the generator, changed() stores nothing, so it keeps reporting the same
    // difference until this copy is made.
    generator = map.generator;
    for (int i = 0; i < 3; i++)
        modes[i] = map.modes[i];
    for (int i = 0; i < 4; i++)
        values[i] = map.values[i];
    matrix = map.matrix;
    derive(map, derived);
}
