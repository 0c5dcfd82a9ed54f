#include "video/texture_flux_master.h"

#include "object/factory.h"
#include "object/param.h"

bool convert_to_rgb_fast = true;
bool convert_use_SSE = false;
bool convert_use_SSE2 = false;
bool convert_use_SSE3 = false;
bool convert_use_AVX2 = false;
INT32 convert_yuv_bt_conv = 2;
bool convert_timing_print = false;

namespace {

const c_param_def texture_flux_master_params[] = {
    {param_type::Group, "Convert...", 7, 0, 0, 0},
    {param_type::Bool, "convert_to_rgb_fast", 0, 1, 0, 1},
    {param_type::Bool, "convert_use_SSE", 1, 0, 0, 1},
    {param_type::Bool, "convert_use_SSE2", 1, 0, 0, 1},
    {param_type::Bool, "convert_use_SSE3", 1, 0, 0, 1},
    {param_type::Bool, "convert_use_AVX2", 1, 0, 0, 1},
    {param_type::Int32, "convert_yuv_bt_conv", 0, 2, 0, 2},
    {param_type::Bool, "timing_print", 1, 0, 0, 1},
};
constexpr INT32 PARAM_NB =
    static_cast<INT32>(sizeof(texture_flux_master_params) / sizeof(texture_flux_master_params[0]));

}  // namespace

c_texture_flux_master* c_texture_flux_master::instance = nullptr;

c_factory_base* c_texture_flux_master::get_factory()
{
    static c_factory<c_texture_flux_master> factory("texture_flux_master", c_obj_ui::get_factory(),
                                                    "Texture Flux Master", "tex_flux_master", nullptr);
    return &factory;
}

c_texture_flux_master::c_texture_flux_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(texture_flux_master_params, PARAM_NB);
}

c_texture_flux_master::~c_texture_flux_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_texture_flux_master::param_bind()
{
    void* const values[PARAM_NB] = {nullptr,          &convert_to_rgb_fast, &convert_use_SSE,     &convert_use_SSE2,
                                     &convert_use_SSE3, &convert_use_AVX2,    &convert_yuv_bt_conv, &convert_timing_print};
    INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; i++)
        _params.get_param(i)->value = values[i];
}
