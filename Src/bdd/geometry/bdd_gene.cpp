// The generic primitive module (bdd_gene.h): factory, shape names,
// parameter table, and the box shapes. View thread only.
#include "bdd/geometry/bdd_gene.h"

#include "bdd/bdd_class_branch.h"
#include "draw/shapes.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;

const char* const shape_names[c_bdd_gene::SHAPE_NB] = {
    "Dust", "Faces", "Fractal", "Quake", "Teapot", "Light Box",
    "Box", "Cube", "Tetrahedron", "Octahedron", "Icosahedron", "Dodecahedron"};
const char* const model_names[] = {"CURRENT", "Owner", nullptr};
const char* const multiple_names[] = {"CURRENT", "none", "Owner", nullptr};

// Each row: its storage (null: one of the module base's standard rows, bound
// by attach_layer_params), type, name, default, initial, minimum, maximum,
// options.
#define GENE_ROWS(ROW) \
    ROW(nullptr, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(nullptr, param_type::Bool | PARAM_TYPE_NOT_SAVED, "\"use_model\"", 1, 0, 0, 1, model_names) \
    ROW(nullptr, param_type::Symbolic | PARAM_TYPE_NOT_SAVED, "\"use_multiple\"", 0, 1, 0, 2, multiple_names) \
    ROW(&center[0], param_type::Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&center[1], param_type::Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&center[2], param_type::Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr)

const c_param_def gene_params[] = {
#define GENE_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    GENE_ROWS(GENE_DEF)
#undef GENE_DEF
};
static_assert(sizeof(gene_params) / sizeof(gene_params[0]) == c_bdd_gene::PARAM_NB, "the generic primitive has 6 rows");

// Registered at start, so that the class branch names its shapes.
const bool registered = [] {
    bdd_gene_shape_name = &c_bdd_gene::shape_name;
    c_bdd_gene::get_factory();
    return true;
}();

}  // namespace

C_PCHAR c_bdd_gene::shape_name(INT32 i)
{
    return (i >= 0 && i < SHAPE_NB) ? shape_names[i] : nullptr;
}

c_factory_base* c_bdd_gene::get_factory()
{
    static c_factory<c_bdd_gene> factory("bdd_gene", c_bdd::get_factory(), "Primitive Generic", "bdd_gene",
                                         "sub_menu=\"Primitive Base\";");
    return &factory;
}

c_bdd_gene::c_bdd_gene(c_factory_base* factory) : c_bdd(factory)
{
    (void)registered;
    param_init_with(gene_params, PARAM_NB);
}

c_bdd_gene::~c_bdd_gene() = default;

void c_bdd_gene::param_bind()
{
    param_attach();
}

void c_bdd_gene::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    void* const values[] = {
#define GENE_VALUE(storage, ...) storage,
        GENE_ROWS(GENE_VALUE)
#undef GENE_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; ++i)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_bdd_gene::update()
{
    if (c_obj_ui* layer = get_layer())
        if (bdd_layer_service.class_index) {
            const INT32 index = bdd_layer_service.class_index(layer);
            if (index >= 1)
                kind = index - 1;
        }
    FLOAT32 s[3] = {1, 1, 1};
    INT32 axis = 2;
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, s)) {
        model_axis = axis;
        if (axis == 0) {
            size[0] = s[2], size[1] = s[0], size[2] = s[1];
        } else if (axis == 1) {
            size[0] = s[1], size[1] = s[2], size[2] = s[0];
        } else if (axis == 2) {
            size[0] = s[0], size[1] = s[1], size[2] = s[2];
        }
    }
}

void c_bdd_gene::draw()
{
    FLOAT32 h[3];
    if (kind == CUBE) {
        h[0] = h[1] = h[2] = size[0] / 2;
    } else if (kind == BOX) {
        // Half extents by the model axis.
        const FLOAT32* s = size;
        if (model_axis == 0) {
            h[0] = s[2] / 2, h[1] = s[0] / 2, h[2] = s[1] / 2;
        } else if (model_axis == 1) {
            h[0] = s[1] / 2, h[1] = s[2] / 2, h[2] = s[0] / 2;
        } else {
            h[0] = s[0] / 2, h[1] = s[1] / 2, h[2] = s[2] / 2;
        }
    } else {
        return;
    }
    const FLOAT32 a[3] = {center[0] - h[0], center[1] - h[1], center[2] - h[2]};
    const FLOAT32 b[3] = {center[0] + h[0], center[1] + h[1], center[2] + h[2]};
    draw_box(a[0], a[1], a[2], b[0], b[1], b[2]);
}

bool c_bdd_gene::get_class_flag()
{
    switch (kind) {
    case DUST:
    case FRACTAL:
    case LIGHT_BOX:
    case TETRAHEDRON:
    case OCTAHEDRON:
    case ICOSAHEDRON:
    case DODECAHEDRON:
        return false;
    default:
        return true;
    }
}
