// The spot simulation's image entry points (spots_image.h): checks and
// sizing of the image, the start, the load of field C and the display.
// View thread only.
#include "bdd/geometry/spots_image.h"

#include "base/print.h"
#include "image/img_2d.h"
#include "math/spots.h"

namespace n_spots {

c_img_hold<c_img_2d> sim_image;

namespace {

bool has_data(const c_img_2d* image)
{
    return image->data != nullptr && image->data_size > 0;
}

// The image can hold the simulation's pixels: RGBA 8-bit, at most 512 a
// side; otherwise the message naming the caller.
bool acceptable(const c_img_2d* image, C_PCHAR caller)
{
    if (image->format != qvk::RGBA_INT8 || image->channel_type != PIXEL_TYPE::UINT_8 || image->channel_nb != 4) {
        print_error("%s() only deal with RGBA format", caller);
        return false;
    }
    if (image->width > SPOT_GRID || image->height > SPOT_GRID) {
        print_error("%s() image %d x %d is larger than %d x %d", caller, image->width, image->height, SPOT_GRID,
                    SPOT_GRID);
        return false;
    }
    return true;
}

}  // namespace

void start(c_img_2d* image, bool five_field)
{
    const C_PCHAR caller = "n_spots::start";
    if (image == nullptr)
        return;
    const bool valid = image->is_valid(caller);
    if (!has_data(image) || !valid) {
        // Sized like the simulation image; without one there is no size.
        if (sim_image == nullptr || sim_image == image)
            return;
        if (image->set_format_and_alloc(sim_image->width, sim_image->height, image->format, caller) != 0)
            return;
        if (!image->is_valid(caller) || !has_data(image))
            return;
    }
    if (!acceptable(image, caller))
        return;
    image->cpu_keep = 1;
    if (!spot_start(image->width, image->height, five_field))
        return;
    sim_image = image;
}

void init_from_image(c_img_2d* image)
{
    const C_PCHAR caller = "n_spots::init_from_image";
    if (image == nullptr || image->format != qvk::RGBA_INT8) {
        print_error("%s() only deal with RGBA format", caller);
        return;
    }
    const bool valid = image->is_valid(caller);
    if (!has_data(image) || !valid || image->width < g_spots.width || image->height < g_spots.height) {
        if (image->set_format_and_alloc(g_spots.width, g_spots.height, image->format, caller) != 0)
            return;
        if (!image->is_valid(caller))
            return;
        if (!has_data(image)) {
            print_error("%s() data invalid", caller);
            return;
        }
    }
    if (image->channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", caller);
        return;
    }
    if (!acceptable(image, caller))
        return;
    sim_image = image;
    spot_load_rgba(image->data, image->stride);
}

c_img_2d* show()
{
    c_img_2d* image = sim_image;
    if (image == nullptr || !has_data(image) || image->channel_type != PIXEL_TYPE::UINT_8 ||
        image->format != qvk::RGBA_INT8 || image->width < g_spots.width || image->height < g_spots.height ||
        !image->is_valid("n_spots::show")) {
        // The selector is still checked, as the display does.
        if (g_spots.display < 1 || g_spots.display > 5)
            print_error("bad switch in compute: %d", g_spots.display);
        return nullptr;
    }
    if (!semi_equilibria_show_rgba(image->data, image->stride))
        return nullptr;
    image->stamp();
    return image;
}

void forget(const c_img_2d* image)
{
    if (sim_image == image)
        sim_image = nullptr;
}

}  // namespace n_spots
