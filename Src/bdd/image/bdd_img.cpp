// The image module bases: factories, binding of the shared parameter blocks
// and the info text, the source read and its conversions into OpenCV
// matrices, and the write-back of a result into a bank slot. View thread
// only (the info text is one shared scratch string).
#include "bdd/image/bdd_img.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/cuda.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/image/bdd_img_mats.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/cv_formats.h"
#include "bdd/image/opencv_settings.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

// Builds the parameter binding and shared state that image modules inherit. Constructing a module
// enters it in a live set; destroying it clears the links other modules hold to it. Binding runs
// as a chain of blocks over one position counter: head, common rows, then the optional
// second-source and geometry rows, each block starting where the previous one ended. The group
// comments written on the way report flags and sizes kept in the module, so binding again
// refreshes them. Working matrices belong to the module, and the current-source pointers are
// cleared together with them.
c_bdd_img* c_bdd_img::last_img_module = nullptr;

namespace bdd_img_rows {
// The bound is written out, so dropping a name without changing it would leave a null pointer at
// the end instead of a shorter list.
const char* const component_names[13] = {"RED",
                                         "GREEN",
                                         "BLUE",
                                         "ALPHA",
                                         "GREY",
                                         "MAX",
                                         "MIN",
                                         "RED_MINUS_GREEN",
                                         "RED_MINUS_BLUE",
                                         "GREEN_MINUS_RED",
                                         "GREEN_MINUS_BLUE",
                                         "BLUE_MINUS_RED",
                                         "BLUE_MINUS_GREEN"};
const char* const resize_src_names[3] = {"No", "scr_a", "src_b"};
const char* const interpolation_names[5] = {"Nearest", "Linear", "Cubic", "Area", "Lanczos4"};
const char* const rotate_names[4] = {"None", "90", "180", "270"};
}  // namespace bdd_img_rows

namespace {

// Each build overwrites this string, so a pointer taken from it holds only until the next build by
// any module.
std::string info_scratch;  // the info text, shared by every module

}  // namespace

// ------------------------------------------------------------------ base

c_factory_base* c_bdd_img_base::get_factory()
{
    // The static is built on the first call, and its arguments call the parent's get_factory
    // first, so the parent factory exists before this one whatever the order of initialisation
    // between source files.
    static c_factory_abstract<c_bdd_img_base> factory("bdd_img_base", c_bdd::get_factory(), "Bdd Image Base",
                                                      nullptr, nullptr);
    return &factory;
}

c_bdd_img_base::c_bdd_img_base(c_factory_base* factory) : c_bdd(factory) {}

c_bdd_img_base::~c_bdd_img_base() = default;

// Compares only with the last accepted id, so one source counts once however often it is offered.
// From the initial state, ids 5, 5, 6 give true, false, true and take process_index from -1 to 0,
// then 1. As src_change_id starts at 0, an image with id 0 is not new to a fresh module.
bool c_bdd_img_base::is_new_image(const c_img_2d* image)
{
    if (image == nullptr || static_cast<INT32>(image->unique_id) == src_change_id)
        return false;
    src_change_id = static_cast<INT32>(image->unique_id);
    process_index++;
    return true;
}

// ------------------------------------------------------------------ image base

c_factory_base* c_bdd_img::get_factory()
{
    static c_factory_abstract<c_bdd_img> factory("bdd_img", c_bdd_img_base::get_factory(), "Bdd Image", nullptr,
                                                 nullptr);
    return &factory;
}

namespace {

// The image modules alive, so that a module going away is forgotten by the
// modules that take their source from it.
std::set<c_bdd_img*> live_modules;

}  // namespace

c_bdd_img::c_bdd_img(c_factory_base* factory) : c_bdd_img_base(factory), mats(std::make_unique<bdd_img_mats>())
{
    // The set holds plain pointers and owns nothing; the destructor must take the entry out again.
    live_modules.insert(this);
}

// Defined here because destroying the unique_ptr mats needs the complete bdd_img_mats type, which
// the header only declares.
c_bdd_img::~c_bdd_img()
{
    // Leaving the set first keeps the loop below to the other modules.
    live_modules.erase(this);
    for (c_bdd_img* module : live_modules) {
        // A module chained to this one loses its current matrix pointer along with the link, so
        // neither can dangle once this module's matrices are destroyed.
        if (module->prev_img_module == this) {
            module->prev_img_module = nullptr;
            module->_src_cur = nullptr;
        }
    }
    if (last_img_module == this)
        last_img_module = nullptr;
    release_img_src();
}

// ------------------------------------------------------------------ binding

namespace {

// The parameter at a position of the array (1 .. nb), or null.
c_param* param_at(c_params& params, INT32 position)
{
    // Positions count from 1 while the array counts from 0: position 1 is data[0] and position nb
    // is the last valid one.
    if (params.data == nullptr || position < 1 || position > params.nb)
        return nullptr;
    return params.data + position;
}

// A position outside the table is skipped silently, so a table shorter than its blocks simply
// leaves the surplus rows unbound.
void bind_at(c_params& params, INT32 position, void* storage)
{
    if (c_param* p = param_at(params, position))
        p->value = storage;
}

// Shows why an optional device path can't be used: the row stays bound,
// marked unavailable with the reason as its comment.
void mark_device(c_param* p, bool in_use, C_PCHAR reason)
{
    if (p == nullptr)
        return;
    // Clears both marks, so a row shown as unavailable earlier recovers when the path comes into
    // use.
    if (in_use) {
        p->set_comment(nullptr);
        p->flags &= ~PARAM_UNAVAILABLE;
        return;
    }
    p->set_comment(reason);
    p->flags |= PARAM_UNAVAILABLE;
}

}  // namespace

// With image_src 0, image_dst_base 1, a crop done and a 320x240 result, the geometry form gives
// "0->1 Crop 320x240". The size is printed even when no resize took place.
C_PCHAR c_bdd_img::build_info_text(bool two_sources, bool geometry)
{
    info_scratch = std::to_string(swap_src ? image_b : image_src);
    if (two_sources)
        info_scratch += "," + std::to_string(image_b);
    info_scratch += "->" + std::to_string(image_dst_base);
    if (use_cuda)
        info_scratch += " Cuda";
    if (mono)
        info_scratch += " Mono";
    if (geometry) {
        if (crop_done)
            info_scratch += " Crop";
        if (resize_done)
            info_scratch += " Resize";
        if (rotate)
            info_scratch += " Rotate";
        info_scratch += " " + std::to_string(resize_size_x) + "x" + std::to_string(resize_size_y);
    }
    return info_scratch.c_str();
}

INT32 c_bdd_img::attach_params_head()
{
    // The macro keeps the first field of each row in list order, so storage[i] belongs to position
    // i + 1. Reordering the row list therefore moves the bindings with it.
    void* const storage[] = {
#define BDD_IMG_STORAGE(storage, ...) storage,
        BDD_IMG_HEAD_ROWS(BDD_IMG_STORAGE)
#undef BDD_IMG_STORAGE
    };
    // Later blocks compute their positions from this count, so a row added to the list without
    // changing the constant stops the build instead of shifting them.
    static_assert(sizeof(storage) / sizeof(storage[0]) == HEAD_NB, "four head rows");
    for (INT32 i = 0; i < HEAD_NB; i++)
        bind_at(_params, i + 1, storage[i]);
    return HEAD_NB;
}

void c_bdd_img::attach_params_base(INT32* last, bool two_sources, bool geometry)
{
    void* const storage[] = {
#define BDD_IMG_STORAGE(storage, ...) storage,
        BDD_IMG_BASE_ROWS(BDD_IMG_STORAGE, 0)
#undef BDD_IMG_STORAGE
    };
    static_assert(sizeof(storage) / sizeof(storage[0]) == BASE_NB, "23 common rows");
    // On entry *last is the last position already bound; after the four head rows it is 4, so this
    // block covers 5 to 27. The fixed offsets below count from first and must follow any change in
    // the row order.
    const INT32 first = *last + 1;
    C_PCHAR text = build_info_text(two_sources, geometry);
    if (c_param* group = param_at(_params, first))
        group->set_comment(text[0] ? text : nullptr);
    for (INT32 i = 0; i < BASE_NB; i++)
        bind_at(_params, first + i, storage[i]);
    // Besides its storage, the third row of the block is attached to the previous module itself,
    // which may be null.
    if (c_param* link = param_at(_params, first + 2))
        link->attach_obj(prev_img_module);
    // The reason separates a machine without a device from one whose device is switched off.
    mark_device(param_at(_params, first + 13), opencv_cuda_use, opencv_cuda_device_nb <= 0 ? "No device" : "Disabled");
    mark_device(param_at(_params, first + 14), opencv_opencl_use, opencv_opencl_can ? "Disabled" : "Can't");
    // The constant false keeps this row marked unavailable whatever the settings are.
    mark_device(param_at(_params, first + 15), false, "Unimplemented");
    *last = first + BASE_NB - 1;
}

// Must run after the common rows and before the geometry rows, since it takes its start from
// *last: 27 on entry gives positions 28 to 33.
void c_bdd_img::attach_params_src_2(INT32* last)
{
    void* const storage[] = {
#define BDD_IMG_STORAGE(storage, ...) storage,
        BDD_IMG_SRC_2_ROWS(BDD_IMG_STORAGE)
#undef BDD_IMG_STORAGE
    };
    static_assert(sizeof(storage) / sizeof(storage[0]) == SRC_2_NB, "six second-source rows");
    for (INT32 i = 0; i < SRC_2_NB; i++)
        bind_at(_params, *last + 1 + i, storage[i]);
    *last += SRC_2_NB;
}

void c_bdd_img::attach_params_img(INT32* last)
{
    void* const storage[] = {
#define BDD_IMG_STORAGE(storage, ...) storage,
        BDD_IMG_GEOMETRY_ROWS(BDD_IMG_STORAGE)
#undef BDD_IMG_STORAGE
    };
    static_assert(sizeof(storage) / sizeof(storage[0]) == GEOMETRY_NB, "18 geometry rows");
    geometry_bound = true;
    const INT32 first = *last + 1;
    for (INT32 i = 0; i < GEOMETRY_NB; i++)
        bind_at(_params, first + i, storage[i]);
    char text[160];
    if (c_param* group = param_at(_params, first)) {
        // Tests what the last conversion did, not the crop switch, so the size shown is one that
        // was really produced; otherwise the old text is removed.
        if (crop_done) {
            std::snprintf(text, sizeof text, "%dx%d", crop_size_x, crop_size_y);
            group->set_comment(text);
        } else {
            group->set_comment(nullptr);
        }
    }
    // The offsets 8 and 15 are the rows that head the resize and rotation groups.
    if (c_param* group = param_at(_params, first + 8)) {
        if (resize_done) {
            std::snprintf(text, sizeof text, "%.24g %.24g -> %dx%d", static_cast<double>(resize_fx),
                          static_cast<double>(resize_fy), resize_size_x, resize_size_y);
            group->set_comment(text);
        } else {
            group->set_comment(nullptr);
        }
    }
    if (c_param* group = param_at(_params, first + 15))
        group->set_comment(rotate ? "ON" : nullptr);
    *last = first + GEOMETRY_NB - 1;
}

// The optional blocks close up when left out: with both, the geometry rows take 34 to 51 and the
// result is 51; without a second source they take 28 to 45 and the result is 45. A derived module
// can bind its own rows from the position after the result.
INT32 c_bdd_img::attach_params(bool two_sources, bool geometry)
{
    INT32 last = attach_params_head();
    attach_params_base(&last, two_sources, geometry);
    if (two_sources)
        attach_params_src_2(&last);
    if (geometry)
        attach_params_img(&last);
    return last;
}

void c_bdd_img::enable_mono_param()
{
    // Set before the search, so mono processing is on even when the table has no such row.
    mono = true;
    for (INT32 position = 1; position <= _params.nb; position++) {
        c_param* p = param_at(_params, position);
        C_PCHAR name = p->get_name();
        // The length test rejects longer names, whatever name_matches accepts; the search ends at
        // the first match.
        if (std::strlen(name) == 4 && c_param::name_matches(name, "mono")) {
            p->set_lock(true);
            return;
        }
    }
}

// ------------------------------------------------------------------ release

void c_bdd_img::release_img_src(c_bdd_img* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img::release_img_src");
        return;
    }
    module->release_img_src();
}

// Can be called repeatedly. The pointers are cleared with the matrices they may refer to, so
// src_cur() gives null afterwards; src_img and the recorded change ids stay as they are.
void c_bdd_img::release_img_src()
{
    if (mats)
        mats->release();
    _src_cur = nullptr;
    src2_cur = nullptr;
    _src_cur_gpu = nullptr;
    src2_cur_gpu = nullptr;
    _ipl_src = nullptr;
}
