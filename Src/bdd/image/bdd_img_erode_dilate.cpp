// The erode and dilate module: factory, parameter table and binding, and
// the update that reports the processing as not provided. View thread only.
#include "bdd/image/bdd_img_erode_dilate.h"

#include <iterator>
#include <opencv2/core.hpp>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/opencv_settings.h"
#include "object/factory.h"
#include "object/param.h"

// Registers a module whose seven own rows are listed once in a macro and used twice: param_table
// turns them into definitions and param_bind into storage addresses, so both keep the same order.
// The constructor makes the two result matrices before it sets up the rows, and release empties
// them again on destruction. An update touches neither matrix and reads no source: it only reports
// an error.
struct c_bdd_img_erode_dilate::holders {
    cv::Mat eroded, dilated;
};

namespace {

using namespace bdd_img_rows;

// Rows 27 to 33: R(storage, type, name, default, initial, minimum, maximum,
// options). Two rows share the name erode_pass: the erode passes, then, in
// last place, the dilate passes.
#define ERODE_DILATE_ROWS(R)                                                                  \
    R(&dilate_first, param_type::Bool, "dilate_first", 1, 0, 0, 1, nullptr)                   \
    R(&erode, param_type::Bool, "erode", 1, 0, 0, 1, nullptr)                                 \
    R(&erode_image_dst, param_type::Int32, "erode_image_dst", 1, 0, 0, I32_MAX, nullptr)      \
    R(&erode_pass, param_type::Int32, "erode_pass", 2, 1, 1, 256, nullptr)                    \
    R(&dilate, param_type::Bool, "dilate", 1, 0, 0, 1, nullptr)                               \
    R(&dilate_image_dst, param_type::Int32, "dilate_image_dst", 1, 0, 0, I32_MAX, nullptr)    \
    R(&dilate_pass, param_type::Int32, "erode_pass", 2, 1, 1, 256, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_erode_dilate, c_bdd_img, "bdd_img_erode_dilate", "Image Erode Dilate",
                      "bdd_img_erode_dilate", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_erode_dilate::param_table()
{
    // A static method has no object, so the storage argument of a row must go unused in this
    // expansion; param_bind is where it counts.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           ERODE_DILATE_ROWS(BDD_IMG_ROW_DEF)};
    // 27 shared rows and 7 own rows make 34; a row added to the list without raising PARAM_NB
    // stops the build.
    static_assert(std::size(rows) == PARAM_NB, "34 rows");
    return rows;
}

c_bdd_img_erode_dilate::c_bdd_img_erode_dilate(c_factory_base* factory)
    : c_bdd_img(factory), results(std::make_unique<holders>())
{
    param_init_with(param_table(), PARAM_NB);
    enable_mono_param();
}

c_bdd_img_erode_dilate::~c_bdd_img_erode_dilate()
{
    // The holders still exist while the destructor body runs; the unique_ptr frees them
    // afterwards.
    release(this);
}

void c_bdd_img_erode_dilate::release(c_bdd_img_erode_dilate* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_erode_dilate::release");
        return;
    }
    module->results->eroded.release();
    module->results->dilated.release();
}

bool c_bdd_img_erode_dilate::holders_empty() const
{
    return results->eroded.empty() && results->dilated.empty();
}

void c_bdd_img_erode_dilate::param_bind()
{
    c_param* header = get_param_header();
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define ERODE_DILATE_STORAGE(storage, ...) storage,
        ERODE_DILATE_ROWS(ERODE_DILATE_STORAGE)
#undef ERODE_DILATE_STORAGE
    };
    // attach_params leaves index on the last shared row, 26, so the pre-increment below fills rows
    // 27 to 33. Without a header, or with fewer than 34 rows, the own rows stay unbound.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_erode_dilate::update()
{
    bdd_img_error(this, "c_bdd_img_erode_dilate::update", "Unimplemented for now in : %s",
                  opencv_build_version_text());
}
