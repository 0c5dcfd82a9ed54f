// The image module base's write-back: a result matrix into a slot of the 2D
// bank in the matching pixel format, then a new change id for the image (and
// at request its upload into the slot's texture). View thread only; the
// upload needs the GL context.
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/image/bdd_img.h"
#include "bdd/image/bdd_img_mats.h"
#include "bdd/image/cv_formats.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"

namespace {

constexpr INT32 MARK_ONLY = -42;

// The pixels of a matrix into the slot's image (sized and converted); the
// image is then marked. Every failure leaves the slot as it was.
void write_mat(c_bdd_img* module, const cv::Mat& view, INT32 slot, bool red_third, bool upload)
{
    const INT32 format = pixel_format_from_cv_type(view.type(), red_third);
    if (format == qvk::UNKNOWN) {
        print_error("%s() unknown OpenCV format", "c_bdd_img::update_dst_index");
        return;
    }
    c_img_2d* image = bdd_img_bank ? bdd_img_bank->get_img(slot) : nullptr;
    if (image == nullptr) {
        print_error("%s() : no image source at bind %d", "c_bdd_img::update_dst_index", slot);
        return;
    }
    if (view.data != nullptr && view.data != image->data &&
        image->set_format_and_alloc(view.cols, view.rows, static_cast<qvk::PIXEL_FORMAT>(format),
                                    "c_img_2d::copy_from_src") == 0) {
        // The image now has the matrix's own format: the rows are copied as
        // they are; an image too small for its stride receives nothing.
        if (image->data != nullptr && image->is_valid("c_img_base::is_valid")) {
            const size_t row_bytes = view.elemSize() * static_cast<size_t>(view.cols);
            for (INT32 y = 0; y < view.rows; y++)
                std::memcpy(image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride), view.ptr(y),
                            row_bytes);
        }
    }
    module->update_img_dst(image, upload ? slot : MARK_ONLY);
}

}  // namespace

void c_bdd_img::update_dst_index(INT32 index, bool upload)
{
    const INT32 slot = get_dst_index(index);
    if (slot < 0 || !move_to_quorvel)
        return;
    if (_src_cur == nullptr)
        return;
    update_dst_index(*_src_cur, slot, src_bgr, upload);
}

void c_bdd_img::update_dst_index(const cv::UMat& matrix, INT32 index, bool red_third, bool upload)
{
    const INT32 slot = get_dst_index(index);
    if (slot < 0 || !move_to_quorvel)
        return;
    if (!cv::ocl::useOpenCL() && matrix.u == nullptr) {
        if (pixel_format_from_cv_type(matrix.type(), red_third) == qvk::UNKNOWN) {
            print_error("%s() unknown OpenCV format", "c_bdd_img::update_dst_index");
            return;
        }
        print_error("%s() umat.u is null this should not happen", "c_bdd_img::update_dst_index");
        return;
    }
    const cv::Mat view = matrix.getMat(cv::ACCESS_READ);
    write_mat(this, view, slot, red_third, upload);
}

void c_bdd_img::update_dst_index(const cv::Mat& matrix, INT32 index, bool red_third, bool upload)
{
    write_mat(this, matrix, index, red_third, upload);
}

void c_bdd_img::update_img_dst(c_img_2d* image, INT32 index)
{
    if (index >= 0 && bdd_img_bank != nullptr && image != nullptr) {
        const INT32 slot = bdd_img_bank->get_index_valid(index);
        if (c_tex2d_base::index_cur != slot)
            c_tex2d::bind_slot(slot);
        // New pixels of an unchanged size leave no mark of their own: the
        // upload is asked for so that the texture receives them.
        image->changed = 1;
        image->move_to_gpu("c_bdd_img::update_img_dst");
    }
    update_img_dst(image);
}

void c_bdd_img::update_img_dst(c_img_2d* image)
{
    if (image == nullptr)
        return;
    image->changed = 1;
    UINT32 id = 0;
    id_unique::positif_32(&id);
    image->unique_id = id;
    image->no_data = 0;
    if (image == src_img)
        src_change_id = static_cast<INT32>(id);
    image_dst_size_x = image->width;
    image_dst_size_y = image->height;
    dst_format = image->format;
    image_dst_format.set(pixel_format_get(dst_format).name);
}

void c_bdd_img::update_img_dst(INT32 index)
{
    if (bdd_img_bank == nullptr)
        return;
    INT32 slot = get_dst_index(index);
    slot = bdd_img_bank->get_index_valid(slot);
    c_img_2d* image = bdd_img_bank->img_at_loaded(slot);
    if (image == nullptr)
        return;
    update_img_dst(image);
}
