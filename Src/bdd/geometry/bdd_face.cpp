// The rotated faces module (bdd_face.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_face.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_face::get_factory();

const char* const bdd_dimension_labels[] = {"0D", "1D", "2D", "3D", nullptr};
const char* const lock_u_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
const char* const lock_v_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
const char* const lock_axe_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
const char* const face_axe_labels[] = {"U", "V", "AXE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FACE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Group, "Geo...", 13, 0, 0, 0, nullptr, KEPT) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bdd_dimension, Symbolic, "bdd_dimension", 0, 1, 0, 3, bdd_dimension_labels, 0) \
    ROW(&bdd_nb_u, Int32, "bdd_nb_u", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&bdd_nb_v, Int32, "bdd_nb_v", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&bdd_nb_axe, Int32, "bdd_nb_axe", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&lock_u, Symbolic, "lock_u", 0, 1, 0, 3, lock_u_labels, 0) \
    ROW(&lock_v, Symbolic, "lock_v", 0, 1, 0, 3, lock_v_labels, 0) \
    ROW(&lock_axe, Symbolic, "lock_axe", 0, 1, 0, 3, lock_axe_labels, 0) \
    ROW(&space_u, Fp32, "space_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&space_v, Fp32, "space_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&space_axe, Fp32, "space_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Face...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&face_axe, Symbolic, "face_axe", 0, 1, 0, 2, face_axe_labels, 0) \
    ROW(&face_image_ratio, Bool, "face_image_ratio", 1, 0, 0, 1, nullptr, 0) \
    ROW(&face_size_u, Fp32, "face_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_v, Fp32, "face_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_axe, Fp32, "face_size_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_factor, Fp32, "face_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_u, Fp32, "face_offset_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_v, Fp32, "face_offset_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_axe, Fp32, "face_offset_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_factor, Fp32, "face_offset_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Rotation...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&rotation_speed_x, Fp32, "rotation_speed_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_y, Fp32, "rotation_speed_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_z, Fp32, "rotation_speed_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_factor, Fp32, "rotation_speed_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_x, Fp32, "rotation_origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_y, Fp32, "rotation_origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_z, Fp32, "rotation_origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_x, Fp32, "rotation_offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_y, Fp32, "rotation_offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_z, Fp32, "rotation_offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_u, Fp32, "tex_offset_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_v, Fp32, "tex_offset_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_axe, Fp32, "tex_offset_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_factor, Fp32, "tex_offset_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {FACE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_face::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_face::get_factory()
{
    static c_factory<c_bdd_face> factory("bdd_face", c_bdd_multiple::get_factory(), "Faces rotated", "face",
                                     "sub_menu=\"Old\";");
    return &factory;
}

c_bdd_face::c_bdd_face(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_face::~c_bdd_face() = default;

void c_bdd_face::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {FACE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
