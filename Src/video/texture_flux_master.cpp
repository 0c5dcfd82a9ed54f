// The texture-stream master: its parameter table, its frame update and its
// release of the pixel-buffer pool. View thread.
#include "video/texture_flux_master.h"

#include <atomic>

#include "gol/fbo/fbo_readback.h"
#include "gol/core/gol_settings.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/pbo_users.h"
#include "object/factory.h"
#include "object/param.h"

// Publishes the texture-stream settings as parameters and runs the one-time allocation of the
// pixel-buffer pool. A single row list is expanded twice, once into the static definition table
// the constructor hands to the parameter block and once into the storage addresses param_bind
// attaches, so both follow the same order. The frame update allocates the pool when pbo_use is
// first seen on, and the destructor releases it. Some values are members, others are globals here
// or in GOL that can be read without the object.
c_texture_flux_master* c_texture_flux_master::instance = nullptr;

// The drop count is bound as the plain word it holds.
static_assert(sizeof(std::atomic<INT32>) == sizeof(INT32));

// These starting values repeat the initial-value column of their rows below; change both together.
bool convert_to_rgb_fast = true;
bool convert_use_SSE = false;
bool convert_use_SSE2 = false;
bool convert_use_SSE3 = false;
bool convert_use_AVX2 = false;
UINT32 convert_yuv_bt_conv = 2;
bool convert_timing_print = false;

namespace {

constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;
// A float holds -2^31 exactly, but 2^31 - 1 would round up to 2^31 and no longer fit an INT32.
// Floats just below 2^31 are 128 apart, hence the upper bound 2^31 - 128.
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;

constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 DOUBLE_R = param_type::Double | PARAM_TYPE_LOCKED;
constexpr INT32 SYM = param_type::Symbolic;

// The position is the stored value of convert_yuv_bt_conv, so its start value 2 selects "BT709". A
// new name goes at the end, and the row's maximum must rise with it.
const char* const bt_conv_names[] = {"None", "BT601", "BT709"};

// Columns: type, name, default, initial value, minimum, maximum. A group
// title's default is its member count.
// Each row starts with the storage its value is bound to (null: none).
#define TEXTURE_FLUX_PARAMS_ROWS(ROW) \
    ROW(&verbose, BOOL, "verbose", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Pixel Buffer Object...", 10, 0, 0, 0) \
    ROW(&GOL::b_pbo_can, BOOL_R, "pbo_can", 0, 0, 0, 1) \
    ROW(&pbo_use, BOOL, "pbo_use", 1, 0, 0, 1) \
    ROW(&GOL::pbo_use_several, BOOL, "pbo_use_several", 0, 1, 0, 1) \
    ROW(&GOL::pbo_use_double_buffer, BOOL, "pbo_use_double_buffer", 1, 0, 0, 1) \
    ROW(&GOL::pbo_use_buffer_range, BOOL, "pbo_use_buffer_range", 1, 0, 0, 1) \
    ROW(&pbo_requested_nb, INT, "pbo_requested_nb", 1, 16, 0, INT32_HIGH) \
    ROW(&GOL::pbo_free_nb, INT_R, "pbo_free_nb", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&pbo_unique_by_tex_video, BOOL, "pbo_unique_by_tex_video", 0, 1, 0, 1) \
    ROW(&GOL::pbo_free_dealloc, BOOL, "pbo_free_dealloc", 1, 0, 0, 1) \
    ROW(&GOL::pbo_size_used, DOUBLE_R, "pbo_size_used", 0, 0, -FP32_SPAN, FP32_SPAN) \
    ROW(nullptr, GROUP, "Convert...", 7, 0, 0, 0) \
    ROW(&convert_to_rgb_fast, BOOL, "convert_to_rgb_fast", 0, 1, 0, 1) \
    ROW(&convert_use_SSE, BOOL, "convert_use_SSE", 1, 0, 0, 1) \
    ROW(&convert_use_SSE2, BOOL, "convert_use_SSE2", 1, 0, 0, 1) \
    ROW(&convert_use_SSE3, BOOL, "convert_use_SSE3", 1, 0, 0, 1) \
    ROW(&convert_use_AVX2, BOOL, "convert_use_AVX2", 1, 0, 0, 1) \
    ROW(&convert_yuv_bt_conv, SYM, "convert_yuv_bt_conv", 0, 2, 0, 2, nullptr, bt_conv_names) \
    ROW(&convert_timing_print, BOOL, "timing_print", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "move_to_gpu...", 2, 0, 0, 0) \
    ROW(&move_to_gpu_flip_bgr, BOOL, "move_to_gpu_flip_bgr", 1, 0, 0, 1) \
    ROW(&move_to_gpu_force_32bits, BOOL, "move_to_gpu_force_32bits", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "move_from_gpu...", 2, 0, 0, 0) \
    ROW(&move_from_gpu_use_pbo, BOOL, "move_from_gpu_use_pbo", 1, 0, 0, 1) \
    ROW(&move_from_gpu_bgr, BOOL, "move_from_gpu_bgr", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "image_flux...", 2, 0, 0, 0) \
    ROW(&image_flux_lock_fail, INT_R, "image_flux_lock_fail", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&image_flux_lock_fail_verbose, BOOL, "image_flux_lock_fail_verbose", 1, 0, 0, 1)

// This expansion drops the storage column and keeps the rest of each row as one definition.
const c_param_def texture_flux_params[] = {
#define TEXTURE_FLUX_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    TEXTURE_FLUX_PARAMS_ROWS(TEXTURE_FLUX_PARAMS_DEF)
#undef TEXTURE_FLUX_PARAMS_DEF
};
// A row added or removed without changing PARAM_NB in the header stops the build here.
static_assert(std::size(texture_flux_params) == c_texture_flux_master::PARAM_NB);

}  // namespace

c_factory_base* c_texture_flux_master::get_factory()
{
    // Built on the first call and shared by later ones; asking for the parent factory through its
    // function avoids depending on static initialization order between source files.
    static c_factory<c_texture_flux_master> factory("texture_flux_master", c_obj_ui::get_factory(),
                                                    "Texture Flux Master", "tex_flux_master", nullptr);
    return &factory;
}

c_texture_flux_master::c_texture_flux_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(texture_flux_params, PARAM_NB);
}

c_texture_flux_master::~c_texture_flux_master()
{
    // The pool lives as long as its master: released with GL while the
    // context is still there (pbo_deinit does nothing without pixel buffers).
    GOL::pbo_deinit();
    pool_ready = false;
    // The constructor does not set the pointer, so an object that was never made the instance must
    // not clear it when it ends.
    if (instance == this)
        instance = nullptr;
}

void c_texture_flux_master::param_bind()
{
    // The rows name members without an object, so this expansion has to sit inside a member
    // function; it yields this object's addresses. Parameters therefore point at the live fields,
    // not at copies, and group titles get null.
    void* const values[] = {
#define TEXTURE_FLUX_PARAMS_VALUE(storage, ...) storage,
        TEXTURE_FLUX_PARAMS_ROWS(TEXTURE_FLUX_PARAMS_VALUE)
#undef TEXTURE_FLUX_PARAMS_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // A block with fewer entries than the table is bound only as far as it goes: with 20 entries,
    // rows 0 to 19.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

INT32 c_texture_flux_master::load_do_after(C_PCHAR fname)
{
    (void)fname;
    // Loading allocates nothing itself; if it turns pbo_use on, the next update makes the pool
    // with the count held then.
    return 0;
}

void c_texture_flux_master::update()
{
    // pool_ready latches the allocation: with 16 slots made, raising pbo_requested_nb to 32 or
    // switching pbo_use off and on changes nothing while this object lives.
    if (pbo_use && !pool_ready) {
        GOL::pbo_alloc_buf(pbo_requested_nb);
        pool_ready = true;
    }
}

void texture_flux_frame_update()
{
    // The destructor nulls this pointer for the registered instance, so a frame that starts after
    // its end skips the update.
    if (c_texture_flux_master::instance != nullptr)
        c_texture_flux_master::instance->update();
}
