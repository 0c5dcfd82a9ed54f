// The material and materials nodes (materials.h): their parameter rows, the
// bank of materials made on first use and their files. View thread only.
#include "render/materials.h"

#include <cstdio>

#include "base/fname_stack.h"
#include "base/print.h"
#include "files/file.h"
#include "object/factory.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

c_materials* c_materials::cur = nullptr;
c_materials* c_materials::ui = nullptr;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;

#define MROW(name, ina, def, min, max, member) {param_type::Fp32, name, ina, def, min, max, nullptr, NODE_AT(member)}

const node_row<c_material> material_rows[] = {
    MROW("Ambient_red", 0, 1, -F, F, ambient[0]),
    MROW("Ambient_green", 0, 1, -F, F, ambient[1]),
    MROW("Ambient_blue", 0, 1, -F, F, ambient[2]),
    MROW("Ambient_grey", 0, 1, -F, F, ambient[3]),
    MROW("Ambient_alpha", 1, 0, -F, F, ambient[4]),
    MROW("Ambient_Occlusion", 0, 1, 0, 1, ambient_occlusion),
    MROW("Diffuse_red", 1, 0, -F, F, diffuse[0]),
    MROW("Diffuse_green", 1, 0, -F, F, diffuse[1]),
    MROW("Diffuse_blue", 1, 0, -F, F, diffuse[2]),
    MROW("Diffuse_grey", 1, 0, -F, F, diffuse[3]),
    MROW("Diffuse_alpha", 1, 0, -F, F, diffuse[4]),
    MROW("Specular_red", 0, 1, -F, F, specular[0]),
    MROW("Specular_green", 0, 1, -F, F, specular[1]),
    MROW("Specular_blue", 0, 1, -F, F, specular[2]),
    MROW("Specular_grey", 0, 1, -F, F, specular[3]),
    MROW("Specular_alpha", 1, 0, -F, F, specular[4]),
    MROW("Shininess", 1, 0, 0, 1, shininess),
    MROW("Reflection", 0, 1, 0, 1, reflection),
    MROW("Emission_red", 0, 1, -F, F, emission[0]),
    MROW("Emission_green", 0, 1, -F, F, emission[1]),
    MROW("Emission_blue", 0, 1, -F, F, emission[2]),
    MROW("Emission_grey", 0, 1, -F, F, emission[3]),
    MROW("Emission_alpha", 1, 0, -F, F, emission[4]),
};
static_assert(std::size(material_rows) == c_material::PARAM_NB);

const node_row<c_materials> materials_rows[] = {
    {param_type::None | NS, "Material_bind->", 0, 0, 0, 0, nullptr, nullptr},
};
static_assert(std::size(materials_rows) == c_materials::PARAM_NB);

bool child_alive(const c_obj_ui* child, UINT32 id)
{
    return child != nullptr && obj_table_get(id & OBJ_INDEX_MASK) == child && child->_id == id;
}

}  // namespace

// ---------------------------------------------------------------- c_material

c_factory_base* c_material::get_factory()
{
    static c_factory<c_material> factory("material", c_obj_ui::get_factory(), "Material", "mat", nullptr);
    return &factory;
}

c_material::c_material(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(material_rows), PARAM_NB);
}

c_material::~c_material()
{
    material_node_release(_factory);
}

void c_material::param_bind()
{
    node_bind(*this, material_rows);
}

// ---------------------------------------------------------------- c_materials

c_factory_base* c_materials::get_factory()
{
    static c_factory<c_materials> factory("materials", c_obj_ui::get_factory(), "Materials", "materials", nullptr);
    return &factory;
}

c_materials::c_materials(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(materials_rows), PARAM_NB);
}

c_materials::~c_materials()
{
    for (INT32 i = 0; i < BANK_NB; i++) {
        if (child_alive(bank_[i], bank_ids_[i]))
            delete bank_[i];
        bank_[i] = nullptr;
    }
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
}

void c_materials::param_attach()
{
    node_bind(*this, materials_rows);
}

c_material* c_materials::find_material(INT32 index) const
{
    if (index < 0 || index >= BANK_NB || !child_alive(bank_[index], bank_ids_[index]))
        return nullptr;
    return bank_[index];
}

c_material* c_materials::get_material(INT32 index)
{
    if (index < 0 || index >= BANK_NB) {
        box_error("Index out of range, can't get material %d", index);
        return nullptr;
    }
    if (c_material* m = find_material(index))
        return m;
    c_material* m = c_obj_ui::obj_new<c_material>(this);
    if (m == nullptr) {
        print_error("%s() can't allocate object", "c_materials::get_material");
        return nullptr;
    }
    bank_[index] = m;
    bank_ids_[index] = m->_id;
    return m;
}

void c_materials::material_file_name(o_str& out, C_PCHAR fname, INT32 index)
{
    out.set(fname ? fname : "");
    out.add(".");
    out.add(c_material::get_factory()->short_name.c_str());
    out.add("_");
    out.add_int(index);
}

INT32 c_materials::save_do_after(C_PCHAR fname)
{
    INT32 result = 0;
    o_str* name = fname_stack_push_empty();
    for (INT32 i = 0; i < BANK_NB; i++) {
        c_material* m = find_material(i);
        if (m == nullptr)
            continue;
        material_file_name(*name, fname, i);
        if (!c_obj_ui::check_before_file_op(m, name->c_str()) || m->save(name->c_str()) != 0)
            result = -1;
    }
    fname_stack_pop();
    return result;
}

INT32 c_materials::load_do_after(C_PCHAR fname)
{
    o_str* name = fname_stack_push_empty();
    for (INT32 i = 0; i < BANK_NB; i++) {
        material_file_name(*name, fname, i);
        if (c_file::is_nil(*name) || !c_file::is_exist(name->c_str()))
            continue;
        if (c_material* m = get_material(i))
            if (c_obj_ui::check_before_file_op(m, name->c_str()))
                m->load(name->c_str());
    }
    fname_stack_pop();
    return 0;
}
