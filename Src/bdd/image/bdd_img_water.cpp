// The water module (bdd_img_water.h): factory, its field grids and its
// time step. View thread only.
#include "bdd/image/bdd_img_water.h"

#include <cstring>

#include "base/mem.h"
#include "bdd/bdd_catalogue.h"

BDD_CATALOGUE_FACTORY(c_bdd_img_water, c_bdd, "bdd_img_water", "Image Water", "image_water", "sub_menu=\"Image\";")

c_bdd_img_water::c_bdd_img_water(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(bdd_catalogue::name_rows, bdd_catalogue::NAME_ROW_NB);
}

c_bdd_img_water::~c_bdd_img_water()
{
    free_grids();
}

void c_bdd_img_water::param_bind()
{
    attach_name_param();
}

FLOAT64 c_bdd_img_water::time_step(FLOAT64 now, FLOAT64 last_update, FLOAT64 previous_frame)
{
    FLOAT64 step = now - last_update;
    if (step < 0)
        step = now - previous_frame;
    return step < 0 ? 0 : step;
}

bool c_bdd_img_water::alloc_grids(INT32 width, INT32 height)
{
    free_grids();
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(FLOAT32);
    for (FLOAT32*& g : grid) {
        g = static_cast<FLOAT32*>(mem::malloc(bytes, "c_bdd_img_water::alloc_grids"));
        if (g == nullptr) {
            free_grids();
            return false;
        }
        std::memset(g, 0, bytes);
    }
    size_x = width;
    size_y = height;
    return true;
}

void c_bdd_img_water::free_grids()
{
    if (grid[0] || grid[1] || grid[2]) {
        for (FLOAT32*& g : grid) {
            if (g)
                mem::free(g, "c_bdd_img_water::free_grids");
            g = nullptr;
        }
    }
    size_x = size_y = 0;
}
