// The material and materials nodes (materials.h): their parameter rows, the
// bank of materials made on first use and their files. View thread only.
#include "render/materials.h"

#include <cstdio>

#include "base/fname_stack.h"
#include "base/print.h"
#include "files/file.h"
#include "files/folders/user_path.h"
#include "object/bind.h"
#include "object/param_focus.h"
#include "object/factory.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

// Plain pointers that own nothing. The destructor clears whichever of them points at the dying
// table, so code reading them must accept null.
c_materials* c_materials::cur = nullptr;
c_materials* c_materials::ui = nullptr;
c_materials* c_materials::global = nullptr;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;

// Ties a float parameter row to the c_material field named last, which may be a single array
// element such as ambient[0].
#define MROW(name, ina, def, min, max, member) {param_type::Fp32, name, ina, def, min, max, nullptr, NODE_AT(member)}

// The first number of each row equals that field's initializer in materials.h, so change the two
// together. Colour rows are limited only by F, while occlusion, shininess and reflection stay
// within 0 to 1.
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
// PARAM_NB is passed along with the rows when the parameters are set up, so adding a row without
// raising it stops the build here.
static_assert(std::size(material_rows) == c_material::PARAM_NB);

// The only row has no field behind it; param_attach hands it the bank object instead.
const node_row<c_materials> materials_rows[] = {
    {param_type::None | NS, "Material_bind->", 0, 0, 0, 0, nullptr, nullptr},
};
static_assert(std::size(materials_rows) == c_materials::PARAM_NB);

// Tells whether a remembered child still exists, since it may have been deleted elsewhere. The
// pointer is compared with the object table's entry before _id is read, so a stale pointer is
// never dereferenced. The id comparison then rejects a newer object that took the same address and
// slot.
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
    // The bank can still be missing afterwards if its allocation fails, which is why the other
    // methods test bind() for null.
    make_bind();
}

c_materials::~c_materials()
{
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
    if (global == this)
        global = nullptr;
    clear();
}

void c_materials::clear()
{
    // Children already deleted elsewhere are skipped by the alive test, which avoids a second
    // delete. Old ids may stay in bank_ids_, because a null pointer fails that test whatever the
    // id. Materials can be made again later through get_material, but the bank needs make_bind.
    for (INT32 i = 0; i < BANK_NB; i++) {
        if (child_alive(bank_[i], bank_ids_[i]))
            delete bank_[i];
        bank_[i] = nullptr;
    }
    if (c_bind* b = bind()) {
        delete b;
        bind_ = nullptr;
        bind_id_ = 0;
    }
}

c_bind* c_materials::bind() const
{
    return child_alive(bind_, bind_id_) ? bind_ : nullptr;
}

INT32 c_materials::make_bind()
{
    // Calling this again while the bank lives changes nothing and also gives 0.
    if (bind() != nullptr)
        return 0;
    // A failed allocation is said by obj_new.
    c_bind* b = c_obj_ui::obj_new<c_bind>(this);
    if (b == nullptr)
        return -1;
    b->set(BANK_NB, "Material_Binds", "mat_bind", 4, true, true);
    // Pointer and id must be stored together, since bind() treats the bank as missing unless both
    // match.
    bind_ = b;
    bind_id_ = b->_id;
    return 0;
}

void c_materials::param_attach()
{
    node_bind(*this, materials_rows);
    _params.get_param(0)->attach_obj(bind());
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
        print_error("Index out of range, can't get material %d", index);
        return nullptr;
    }
    // An index whose material was deleted elsewhere counts as empty here, so a new one takes its
    // place with a new id.
    if (c_material* m = find_material(index))
        return m;
    // A failed allocation is said by obj_new.
    c_material* m = c_obj_ui::obj_new<c_material>(this);
    if (m == nullptr)
        return nullptr;
    bank_[index] = m;
    bank_ids_[index] = m->_id;
    return m;
}

bool c_materials::name_inside_show(C_PCHAR name)
{
    // Not absolute (a root, a network share or a drive letter), no ".."
    // element anywhere; an empty name is no material file.
    if (name == nullptr || name[0] == 0)
        return false;
    return path_stays_below(name);
}

// Materials are written first and the bank last, because default names chosen in the loop are put
// into the bank and must be in its file. Individual save failures don't change the result, which
// is always 0.
INT32 c_materials::save_do_after(C_PCHAR fname)
{
    c_bind* b = bind();
    if (b == nullptr)
        return 0;
    // Own strings: the file operations below use the name stack themselves.
    o_str base_text(fname ? fname : "");
    base_text.cut_ext();
    o_str* base = &base_text;
    o_str name_text;
    o_str* name = &name_text;
    const C_PCHAR ext = c_material::get_factory()->short_name.c_str();
    const INT32 nb = static_cast<INT32>(b->items.size());
    for (INT32 i = 0; i < BANK_NB; i++) {
        c_material* m = find_material(i);
        if (m == nullptr || nb == 0)
            continue;
        // When the bank has fewer names than there are indexes, the last name serves all the
        // remaining ones: with 4 names, index 10 uses item 3. load_do_after picks names by the
        // same rule, so both must change together.
        const o_str& item = b->items[static_cast<size_t>(i < nb ? i : nb - 1)];
        if (item.len != 0 && !name_inside_show(item.c_str())) {
            // A bank read from elsewhere must not make us write outside the
            // show: the material goes to its own default name instead.
            print_error("%s() material %d name %s is outside the show folder, saving it as its default name",
                        "c_materials::save_do_after", i, item.c_str());
        } else if (item.len != 0) {
            c_obj_ui::save_to_file(m, item.c_str(), ext);
            continue;
        }
        char text[32];
        // Index 7 gives "material/mat_007". The longest result is 16 characters plus the
        // terminator, well within the buffer.
        std::snprintf(text, sizeof text, "material/mat_%03d", i);
        name->set(text);
        c_obj_ui::save_to_file(m, name->c_str(), ext);
        // The bank takes the default name only if the material has a file name after the save.
        if (m->_filename.len != 0)
            b->set_item_name(i, name);
    }
    c_obj_ui::save_to_file(b, base->c_str(), b->get_file_ext());
    return 0;
}

INT32 c_materials::load_do_after(C_PCHAR fname)
{
    c_bind* b = bind();
    if (b == nullptr)
        return 0;
    o_str base(fname ? fname : "");
    base.cut_ext();
    // The bank has to be read before the loop, as its items say which material files to look for.
    c_obj_ui::load_from_file(b, base.c_str());
    const INT32 nb = static_cast<INT32>(b->items.size());
    const C_PCHAR ext = c_material::get_factory()->short_name.c_str();
    for (INT32 i = 0; i < BANK_NB && nb > 0; i++) {
        const o_str& item = b->items[static_cast<size_t>(i < nb ? i : nb - 1)];
        if (item.len == 0)
            continue;
        o_str name_text(item.c_str());
        o_str* name = &name_text;
        name->add(".");
        name->add(ext);
        // The material is requested only once its file is known to exist, so a missing file
        // doesn't create an object; the index stays as it was.
        if (!c_file::is_nil(*name) && c_file::is_exist(name->c_str())) {
            c_material* m = get_material(i);
            if (m && m->load_from_existing_file(name->c_str()) != 0) {
                print_error("Error loading %s, deleting object", name->c_str());
                delete m;
                // Emptying the slot lets a later get_material make a fresh material with default
                // values at this index.
                bank_[i] = nullptr;
            } else if (m) {
                m->set_fname(name->c_str());
            }
        }
    }
    return 0;
}

namespace {

// The menu callback receives nothing but the item number, so it works on the global table
// whichever table built the menu.
void focus_global_material(int item)
{
    c_materials::focus_material(c_materials::global, item);
}

}  // namespace

void c_materials::focus_material(c_materials* table, INT32 i)
{
    // Goes through get_material, so focusing an index that was never used creates its material.
    c_material* m = table ? table->get_material(i) : nullptr;
    if (m == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
        return;
    }
    param_focus_set(m, nullptr);
}

void c_materials::focus_bind()
{
    c_bind* b = bind();
    if (b == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
        return;
    }
    param_focus_set(b, nullptr);
}

INT32 c_materials::menu_build()
{
    c_bind* b = bind();
    return b ? b->menu_build(0, &focus_global_material) : 0;
}
