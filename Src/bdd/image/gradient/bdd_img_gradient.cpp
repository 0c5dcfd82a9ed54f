// The image gradient module: its parameters, its update over the 2D bank,
// the dispatcher by pixel format and the float and half-float kernels (the
// horizontal and vertical modes). View thread only.
#include "bdd/image/gradient/bdd_img_gradient.h"

#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/image/bdd_img.h"
#include "bdd/image/gradient/half_store.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/param.h"

FLOAT32 gradient_color_scratch[4] = {0, 0, 0, 0};

const char* const c_bdd_img_gradient::mode_names[MODE_NB] = {
    "horizontal",          "vertical",         "radial",           "radial_square_rounded",
    "radial_square_rounded_2", "radial_square", "radial_losange",   "dots",
    "squares",             "losanges",         "colorbar_TV",      "test_pattern_grey_8",
    "test_pattern_grey_16", "test_pattern_grey_32", "test_pattern_grey_64", "test_pattern_grey",
    "pattern_2x2_horizontal", "pattern_2x2_vertical", "pattern_2x2_dot", "pattern_2x2_checkboard"};

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 F32 = param_type::Fp32;
constexpr FLOAT32 LARGEST = 3.40282346638528859812e+38f;
constexpr FLOAT32 LOWEST = -3.40282346638528859812e+38f;

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define GRADIENT_ROWS(ROW) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1, nullptr) \
    ROW(&verbose, BOOL, "verbose", 1, 0, 0, 1, nullptr) \
    ROW(&image_dst, param_type::Int32, "image_dst", 0, 0, 0, 2147483520.0f, nullptr) \
    ROW(&size_x, param_type::Int32, "size_x", 256, 256, 0, 16384, nullptr) \
    ROW(&size_y, param_type::Int32, "size_y", 256, 256, 0, 16384, nullptr) \
    ROW(&pixel_format, param_type::Int32, "pixel_format", 22, 22, 0, 49, nullptr) \
    ROW(&type, param_type::Symbolic, "type", 0, 0, 0, 19, c_bdd_img_gradient::mode_names) \
    ROW(&start_offset, F32, "start_offset", 0, 0, 0, 1, nullptr) \
    ROW(&stop_offset, F32, "stop_offset", 0, 0, 0, 1, nullptr) \
    ROW(&invert, BOOL, "invert", 1, 0, 0, 1, nullptr) \
    ROW(&start_color_red, F32, "start_color_red", 0, 0, LOWEST, LARGEST, nullptr) \
    ROW(&start_color_green, F32, "start_color_green", 0, 0, LOWEST, LARGEST, nullptr) \
    ROW(&start_color_blue, F32, "start_color_blue", 0, 0, LOWEST, LARGEST, nullptr) \
    ROW(&start_color_grey, F32, "start_color_grey", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&start_color_alpha, F32, "start_color_alpha", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&stop_color_red, F32, "stop_color_red", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&stop_color_green, F32, "stop_color_green", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&stop_color_blue, F32, "stop_color_blue", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&stop_color_grey, F32, "stop_color_grey", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&stop_color_alpha, F32, "stop_color_alpha", 1, 1, LOWEST, LARGEST, nullptr) \
    ROW(&change_count, param_type::Int32 | PARAM_TYPE_LOCKED, "change_count", 0, 0, -2147483648.0f, 2147483520.0f, \
        nullptr)

const c_param_def gradient_params[] = {
#define GRADIENT_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
    GRADIENT_ROWS(GRADIENT_DEF)
#undef GRADIENT_DEF
};

static_assert(sizeof(gradient_params) / sizeof(gradient_params[0]) == c_bdd_img_gradient::PARAM_NB,
              "one definition per row");

template <INT32 CHANNELS, bool HALF>
void store(UINT8* pixel, const FLOAT32* colour)
{
    if constexpr (HALF) {
        half_float::half* h = reinterpret_cast<half_float::half*>(pixel);
        for (INT32 k = 0; k < CHANNELS; k++)
            half_from_float(h + k, colour[k]);
    } else {
        std::memcpy(pixel, colour, CHANNELS * sizeof(FLOAT32));
    }
}

}  // namespace

c_factory_base* c_bdd_img_gradient::get_factory()
{
    static c_factory<c_bdd_img_gradient> factory("bdd_img_gradient", c_bdd::get_factory(), "Image Gradient",
                                                 "image_gradient", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_gradient::c_bdd_img_gradient(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(gradient_params, PARAM_NB);
}

c_bdd_img_gradient::~c_bdd_img_gradient() = default;

void c_bdd_img_gradient::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define GRADIENT_VALUE(storage, ...) storage,
        GRADIENT_ROWS(GRADIENT_VALUE)
#undef GRADIENT_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

const FLOAT32* c_bdd_img_gradient::colour_at(FLOAT32 position) const
{
    const FLOAT32* first = invert ? stop_color_use : start_color_use;
    const FLOAT32* last = invert ? start_color_use : stop_color_use;
    if (position <= start_offset_use)
        return first;
    const FLOAT32 band = 1.0f - stop_offset_use - start_offset_use;
    if (band < 0 || position >= 1.0f - stop_offset_use)
        return last;
    const FLOAT32 u = (position - start_offset_use) / band;
    for (INT32 k = 0; k < 4; k++)
        gradient_color_scratch[k] = first[k] + (last[k] - first[k]) * u;
    return gradient_color_scratch;
}

template <INT32 CHANNELS, bool HALF>
void c_bdd_img_gradient::compute_low(c_img_2d* image)
{
    if (image == nullptr || !image->is_valid("c_img_base::is_valid") || image->data == nullptr) {
        ::print_debug("in %s(), get_data() was not suposed to return nullptr.", "c_bdd_img_gradient::compute_low");
        return;
    }
    image->file_name.set("");
    const INT32 width = image->width;
    const INT32 height = image->height;
    if (verbose)
        ::print_debug("compute gradient %s",
                      static_cast<UINT32>(type_use) < MODE_NB ? mode_names[type_use] : "");
    // The modes beyond the horizontal and vertical ones draw nothing yet.
    if (static_cast<UINT32>(type_use) > 1)
        return;
    constexpr INT32 bytes = CHANNELS * (HALF ? 2 : 4);
    for (INT32 r = 0; r < height; r++) {
        UINT8* row = image->data + static_cast<size_t>(r) * static_cast<size_t>(image->stride);
        if (type_use == 1) {
            const FLOAT32* colour = colour_at(height > 0 ? static_cast<FLOAT32>(r) / static_cast<FLOAT32>(height) : 0);
            for (INT32 c = 0; c < width; c++)
                store<CHANNELS, HALF>(row + c * bytes, colour);
            continue;
        }
        for (INT32 c = 0; c < width; c++)
            store<CHANNELS, HALF>(row + c * bytes, colour_at(static_cast<FLOAT32>(c) / static_cast<FLOAT32>(width)));
    }
}

void c_bdd_img_gradient::compute(c_img_2d* image)
{
    if (image == nullptr)
        return;
    switch (image->format) {
    case qvk::RED_FP16:
    case qvk::DEPTH_16: compute_low<1, true>(image); break;
    case qvk::RED_FP32:
    case qvk::DEPTH_32: compute_low<1, false>(image); break;
    case qvk::RG_FP16: compute_low<2, true>(image); break;
    case qvk::RG_FP32: compute_low<2, false>(image); break;
    case qvk::RGB_FP16: compute_low<3, true>(image); break;
    case qvk::RGB_FP32: compute_low<3, false>(image); break;
    case qvk::RGBA_FP16: compute_low<4, true>(image); break;
    case qvk::RGBA_FP32: compute_low<4, false>(image); break;
    default: break;  // the integer kernels come with the other formats
    }
}

bool c_bdd_img_gradient::cache_differs() const
{
    if (cache.type != type_use || cache.size_x != size_x || cache.size_y != size_y ||
        cache.pixel_format != pixel_format || cache.image_dst != image_dst || cache.invert != invert ||
        cache.start_offset != start_offset_use || cache.stop_offset != stop_offset_use)
        return true;
    return std::memcmp(cache.start, start_color_use, sizeof cache.start) != 0 ||
           std::memcmp(cache.stop, stop_color_use, sizeof cache.stop) != 0;
}

void c_bdd_img_gradient::update()
{
    if (!_active || bdd_img_bank == nullptr)
        return;
    type_use = type;
    start_offset_use = start_offset;
    stop_offset_use = stop_offset;
    const FLOAT32 start[4] = {start_color_red * start_color_grey, start_color_green * start_color_grey,
                              start_color_blue * start_color_grey, start_color_alpha};
    const FLOAT32 stop[4] = {stop_color_red * stop_color_grey, stop_color_green * stop_color_grey,
                             stop_color_blue * stop_color_grey, stop_color_alpha};
    std::memcpy(start_color_use, start, sizeof start);
    std::memcpy(stop_color_use, stop, sizeof stop);
    c_img_2d* image = bdd_img_bank->get_with_image_size(image_dst, size_x, size_y, pixel_format);
    if (image == nullptr || image->format != pixel_format || image->data == nullptr) {
        ::print_debug("%s() img->get_data() failed", "c_bdd_img_gradient::update");
        return;
    }
    if (!cache_differs() && cache.image_id == image->unique_id)
        return;
    compute(image);
    image->changed = 1;
    image->no_data = 0;
    id_unique::positif_32(&image->unique_id);
    change_count++;
    cache.type = type_use;
    cache.size_x = size_x;
    cache.size_y = size_y;
    cache.pixel_format = pixel_format;
    cache.image_dst = image_dst;
    cache.invert = invert;
    cache.start_offset = start_offset_use;
    cache.stop_offset = stop_offset_use;
    std::memcpy(cache.start, start_color_use, sizeof cache.start);
    std::memcpy(cache.stop, stop_color_use, sizeof cache.stop);
    cache.image_id = image->unique_id;
}

template void c_bdd_img_gradient::compute_low<1, true>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<1, false>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, true>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, false>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, true>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, false>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, true>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, false>(c_img_2d*);
