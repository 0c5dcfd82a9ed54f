// The old tube module (bdd_tube.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; the height-map
// load.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tube.h"

#include <iterator>
#include <new>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "image/img_2d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tube::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TUBE_ROWS(ROW) \
    ROW(&Time_Factor, Fp32, "Time_Factor", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Phase_increment, Fp32, "Phase_increment", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Tube_flat, Bool, "Tube_flat", 0, 1, 0, 1, nullptr, 0) \
    ROW(&Rayon_angle, Fp32, "Rayon_angle", PI_1, PI_2, -PI_2, PI_2, nullptr, 0) \
    ROW(&Rayon_Height, Bool, "Rayon_Height", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Rayon, Fp32, "Rayon", 0.1f, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Rayon_variation, Fp32, "Rayon_variation", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Rayon_Time_Freq, Fp32, "Rayon_Time_Freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Rayon_Space_Freq, Fp32, "Rayon_Space_Freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Rayon_Shape, Fp32, "Rayon_Shape", 0.3f, 0, -10, 10, nullptr, 0) \
    ROW(&Rayon_Shape_Time_influence, Fp32, "Rayon_Shape_Time_influence", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Rayon_small_perturbation, Bool, "Rayon_small_perturbation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Length, Fp32, "Length", 0.1f, 8, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Lego_Nb, Int32, "Lego_Nb", 64, 32, 1, 1000, nullptr, 0) \
    ROW(&Section_Modulo, Int32, "Section_Modulo", 4, 128, 0, 2048, nullptr, 0) \
    ROW(&Section_Nb, Int32, "Section_Nb", 8, 32, 1, 2048, nullptr, 0) \
    ROW(&Section_Rot, Fp32, "Section_Rot", 0.1f, 0, -PI_1, PI_1, nullptr, 0) \
    ROW(&Map_U_Nb, Fp32, "Map_U_Nb", 2, 1, -1000, 1000, nullptr, 0) \
    ROW(&Map_V_Nb, Fp32, "Map_V_Nb", 2, 1, -1000, 1000, nullptr, 0) \
    ROW(&Map_U_speed, Fp32, "Map_U_speed", 0.1f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Map_V_speed, Fp32, "Map_V_speed", 0.1f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Map_Animate_Texture, Bool, "Map_Animate_Texture", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Map_U_Sub, Int32, "Map_U_Sub", 2, 1, 1, 512, nullptr, 0) \
    ROW(&Map_V_Sub, Int32, "Map_V_Sub", 2, 1, 1, 512, nullptr, 0) \
    ROW(&Height_map, File_name, "Height_map", 3, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {TUBE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tube::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tube::get_factory()
{
    static c_factory<c_bdd_tube> factory("bdd_tube", c_bdd::get_factory(), "Old Tube", "tub",
                                     "sub_menu=\"Old\";");
    return &factory;
}

c_bdd_tube::c_bdd_tube(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    // The height map's own image, empty until a map is read.
    height_map_image = new (std::nothrow) c_img_2d();
}

c_bdd_tube::~c_bdd_tube()
{
    dealloc();
    delete height_map_image;
}

bool c_bdd_tube::height_map_load(C_PCHAR name)
{
    // Read into a new image (the reader makes it, and frees it when the
    // read fails): a failed read leaves the one in use whole.
    c_img_2d* image = img_read_2d(nullptr, name);
    if (image == nullptr) {
        print_error("%s() can't read the height map %s", "c_bdd_tube::height_map_load", name ? name : "");
        return false;
    }
    delete height_map_image;
    height_map_image = image;
    Height_map.set(name);
    // The sections take the new map at once.
    dealloc();
    alloc();
    build_sections();
    return true;
}

void c_bdd_tube::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {TUBE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
