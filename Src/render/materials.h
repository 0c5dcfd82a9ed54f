#pragma once
// The materials of a show: one material (c_material) and the materials node
// (c_materials) that holds the bank of materials layers select by index for
// their front and back faces. This file gives their parameter rows, the
// bank's children made on first use and their files; sending a material to
// GL comes with the renderer. View thread only.
#include "object/obj_ui.h"

class c_bind;

class c_material : public c_obj_ui {
public:
    explicit c_material(c_factory_base* factory = get_factory());
    ~c_material() override;
    // Registry name "material", label "Material", extension "mat".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 23;
    void param_bind() override;

    // red, green, blue, grey, alpha
    FLOAT32 ambient[5] = {0, 0, 0, 0, 1};
    FLOAT32 ambient_occlusion = 0;
    FLOAT32 diffuse[5] = {1, 1, 1, 1, 1};
    FLOAT32 specular[5] = {0, 0, 0, 0, 1};
    FLOAT32 shininess = 1;
    FLOAT32 reflection = 0;
    FLOAT32 emission[5] = {0, 0, 0, 0, 1};

    // glMaterial of the face (GL_FRONT, GL_BACK, GL_FRONT_AND_BACK); a face
    // with the front also writes the "material" buffer at uniform binding
    // 13 (made on first use). materials_gl.cpp.
    void apply(UINT32 face);
    // The 52-byte block of the "material" buffer.
    void fill_block(FLOAT32 out[13]) const;
    bool has_preview() override { return false; }
    void draw_preview() override;
    FLOAT32 block[13] = {};  // the block last written to the buffer
};

class c_materials : public c_obj_ui {
public:
    explicit c_materials(c_factory_base* factory = get_factory());
    ~c_materials() override;
    // Registry name "materials", label "Materials", extension "materials".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 1;
    // Bank indexes 0 .. 127, as the layers' material rows address them.
    static constexpr INT32 BANK_NB = 128;
    void param_attach() override;
    // The bank "Material_Binds" names each material's file: a save writes
    // every existing material to its bank name (a name leading outside the
    // show folder is refused), or to "material/mat_NNN" which the bank then
    // takes, then the bank next to the node's file; a load reads the bank,
    // then every material whose named file exists (".nil" never does).
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Kept while the save writes the bank and the materials, which are read
    // back only beside it.
    bool save_when_empty() override { return bind() != nullptr; }
    // A relative name without a ".." element.
    static bool name_inside_show(C_PCHAR name);
    // The bank (a child), made when missing: 0, or -1 when it can't be made.
    INT32 make_bind();
    c_bind* bind() const;
    // Deletes the materials and the bank.
    void clear();
    // The bank's context menu: the chosen material of the global table in
    // focus. Gives the menu id (0 without a bank).
    INT32 menu_build();
    static void focus_material(c_materials* table, INT32 i);
    void focus_bind();

    // The material at a bank index, made as a child on first use; an index
    // outside the bank says "Index out of range, can't get material %d"
    // through the table's error print (no box) and gives null.
    c_material* get_material(INT32 index);
    // The material at an index when it was made, else null (silent).
    c_material* find_material(INT32 index) const;
    c_material* get_or_create_at(INT32 index) { return get_material(index); }
    // Null table or index outside the bank: reported, null; never creates.
    static c_material* get_from_index(c_materials* table, INT32 index);

    // Makes the table current and puts material 0 on both faces.
    void update() override;
    // Applies the materials of the faces whose index changed.
    void use(INT32 front, INT32 back);
    // GL_DIFFUSE of GL_FRONT with alpha x Diffuse_alpha (front index set).
    void material_front_set_alpha(FLOAT32 alpha);
    static void save_indices();
    static void restore_indices();
    void reset_indices() { applied_front = applied_back = -1; }

    // The bank index applied last to front and back faces (-1: none yet).
    INT32 applied_front = -1;
    INT32 applied_back = -1;

    static c_materials* cur;
    static c_materials* ui;
    // The global table made with the global render nodes (null before).
    static c_materials* global;

private:
    c_material* bank_[BANK_NB] = {};
    UINT32 bank_ids_[BANK_NB] = {};
    c_bind* bind_ = nullptr;
    UINT32 bind_id_ = 0;
};
