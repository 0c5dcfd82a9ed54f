// Classic image-header views of bank images, component and grey extraction,
// the classic smoothing filters. The caller's thread.
#include "bdd/image/cv_ipl.h"

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

namespace {

// The colour model the grey conversion reads: the image's channel order.
void set_color_model(IplImage* header, INT32 pixel_format)
{
    // A channel map that starts with 2 has red stored third. ipl::to_gray picks its conversion
    // from this text, so it has to follow the image's real order; four channels with red first are
    // marked "RGB" too.
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    const char* model = "RGB";
    if (entry.channel_map[0] == 2)
        model = entry.channel_nb == 4 ? "BGRA" : "BGR";
    // colorModel holds four characters: "RGB" and "BGR" go in with their terminator, while "BGRA"
    // fills it and leaves none.
    std::memcpy(header->colorModel, model, std::strlen(model) < 4 ? std::strlen(model) + 1 : 4);
}

qvk::PIXEL_FORMAT format_of_channels(INT32 channel_nb)
{
    switch (channel_nb) {
    case 1: return qvk::RED_INT8;
    case 2: return qvk::RG_INT8;
    case 3: return qvk::RGB_INT8;
    case 4: return qvk::RGBA_INT8;
    default:
        print_error("%s() channel_nb %d not supported", "qvk::c_pixel_format::make_format_from_channel_type",
                    channel_nb);
        return qvk::UNKNOWN;
    }
}

}  // namespace

// Points the view's header at the pixels of a bank image of the source's size with channel_nb
// 8-bit channels. The source gives only its size and the address for the overlap check; its pixels
// are not copied.
bool c_img_ipl::build(c_img_ipl* view, c_bind_img<c_img_2d>* bank, INT32 index, const _IplImage* source,
                      INT32 channel_nb)
{
    if (view == nullptr || source == nullptr)
        return false;
    // A header is kept across calls while size and channel count match, and only its data pointer
    // is set again.
    if (view->header != nullptr && view->active &&
        (view->header->width != source->width || view->header->height != source->height ||
         view->header->nChannels != channel_nb))
        release(view);
    if (view->header == nullptr) {
        if (channel_nb < 1 || channel_nb > 4)
            return false;
        view->header = cvCreateImageHeader(cvSize(source->width, source->height), IPL_DEPTH_8U, channel_nb);
        view->active = view->header != nullptr;
        view->header_only = view->header != nullptr;
    }
    if (view->header == nullptr || bank == nullptr)
        return false;
    const qvk::PIXEL_FORMAT format = format_of_channels(view->header->nChannels);
    // The source's own bank image can't be re-made under it.
    if (bank->is_index_valid(index)) {
        const c_img_2d* existing = bank->img_at(index);
        // Equal data pointers mean the source is itself a view of this slot, and re-making the
        // slot would pull the pixels from under it. A BGR_INT8 source asked for three channels is
        // refused too, since format_of_channels answers RGB_INT8.
        if (existing != nullptr && existing->data != nullptr &&
            reinterpret_cast<const char*>(existing->data) == source->imageData &&
            (existing->format != format || existing->width != view->header->width ||
             existing->height != view->header->height)) {
            bdd_img_error(nullptr, "c_img_ipl::build source", "%s() bank image %d is the source: it can't become %s",
                          "c_img_ipl::build", index, pixel_format_get(format).name);
            return false;
        }
    }
    c_img_2d* image = bank->get_with_image_size(index, view->header->width, view->header->height, format);
    if (image == nullptr)
        return false;
    if (image->channel_type == PIXEL_TYPE::UINT_8 && image->data != nullptr &&
        image->is_valid("c_img_base::is_valid")) {
        // The image's own stride: its rows are padded to four bytes.
        cvSetData(view->header, image->data, image->stride);
        set_color_model(view->header, image->format);
        // mark_changed finds the image again through this index, so it is set only once the view
        // is complete.
        view->index = index;
        return true;
    }
    print_error("%s() try to use img src with NULL data", "c_img_ipl::build");
    return false;
}

// Views the given image directly, without a bank. created is only ever set to true, so the caller
// has to clear it first; it can be true with a false result, because the header is made before the
// pixels are checked.
bool c_img_ipl::build_using(c_img_ipl* view, c_img_2d* image, bool* created)
{
    if (view == nullptr || image == nullptr)
        return false;
    // Any other channel type also gets an 8-bit depth here and is turned down by the usable test
    // further on.
    const INT32 depth = image->channel_type == PIXEL_TYPE::FP_32 ? IPL_DEPTH_32F : IPL_DEPTH_8U;
    if (view->header != nullptr && view->active &&
        (view->header->width != image->width || view->header->height != image->height ||
         view->header->nChannels != image->channel_nb || view->header->depth != depth))
        release(view);
    if (view->header == nullptr) {
        if (image->width < 1 || image->height < 1 || image->channel_nb < 1 || image->channel_nb > 4)
            return false;
        view->header = cvCreateImageHeader(cvSize(image->width, image->height), depth, image->channel_nb);
        if (view->header == nullptr)
            return false;
        view->active = true;
        view->header_only = true;
        if (created)
            *created = true;
    }
    // Only formats whose pixels are those of the header (8-bit or float
    // channels, nothing packed).
    const INT32 bytes = image->channel_nb * (depth == IPL_DEPTH_32F ? 4 : 1);
    // Three float channels must take 12 bytes and three 8-bit ones 3; with any other pixel size
    // OpenCV would step through the row wrongly.
    const bool usable = (image->channel_type == PIXEL_TYPE::UINT_8 || image->channel_type == PIXEL_TYPE::FP_32) &&
                        image->bytes_per_pixel == bytes;
    if (!image->is_valid("c_img_base::is_valid") || image->data == nullptr || !usable) {
        print_error("%s() try to use img src with NULL data", "c_img_ipl::build_using");
        return false;
    }
    cvSetData(view->header, image->data, image->stride);
    set_color_model(view->header, image->format);
    return true;
}

// Unlike the two builders, this allocates pixels that belong to the view, hence header_only false.
// An image that still fits is reused with its old contents.
bool c_img_ipl::create_gray(c_img_ipl* view, const _IplImage* source)
{
    if (view == nullptr || source == nullptr)
        return false;
    if (view->active && view->header != nullptr &&
        (view->header->width != source->width || view->header->height != source->height ||
         view->header->nChannels != 1))
        release(view);
    if (view->header == nullptr) {
        view->header = cvCreateImage(cvSize(source->width, source->height), IPL_DEPTH_8U, 1);
        view->active = view->header != nullptr;
        view->header_only = false;
    }
    return view->header != nullptr;
}

void c_img_ipl::mark_changed(c_img_ipl* view, c_bind_img<c_img_2d>* bank)
{
    if (view == nullptr || view->index < 0 || bank == nullptr)
        return;
    if (!bank->is_index_valid(view->index))
        return;
    c_img_2d* image = bank->img_at(view->index);
    if (image == nullptr)
        return;
    // Writing through the header changes the image's memory but none of its fields, so they are
    // brought up to date here, with a new unique id.
    image->file_name.clear();
    image->changed = 1;
    image->no_data = 0;
    UINT32 id = 0;
    id_unique::positif_32(&id);
    image->unique_id = id;
}

void c_img_ipl::release(c_img_ipl* view)
{
    if (view == nullptr)
        return;
    if (view->active && view->header != nullptr) {
        // A header over an image's pixels must be freed alone, as the pixels belong to that image;
        // cvReleaseImage would free them too.
        if (view->header_only) {
            cvReleaseImageHeader(&view->header);
            view->header_only = false;
        } else {
            cvReleaseImage(&view->header);
        }
    }
    view->header = nullptr;
    view->active = false;
    view->index = -1;
}

void ipl::to_gray(_IplImage* source, _IplImage* destination, INT32 component)
{
    if (source == nullptr || destination == nullptr)
        return;
    // With one source channel there is nothing to extract, and several destination channels can't
    // hold a grey result, so the component is ignored and the pixels are copied as they are.
    if (source->nChannels == 1 || destination->nChannels > 1) {
        if (source != destination)
            cvCopy(source, destination, nullptr);
        return;
    }
    if (component >= 0 && component <= 3) {
        // The channel of interest counts from 1, with 0 for all channels, so component 2 selects
        // channel 3 and cvCopy moves that one alone. The earlier setting is put back for later
        // users of the source.
        const INT32 coi = cvGetImageCOI(source);
        cvSetImageCOI(source, component + 1);
        cvCopy(source, destination, nullptr);
        cvSetImageCOI(source, coi);
        return;
    }
    if (component == 4) {
        // The fifth byte stays zero and ends the text when all four characters are used, as with
        // "BGRA".
        char model[5] = {};
        std::memcpy(model, source->colorModel, 4);
        if (strcasecmp(model, "BGRA") == 0)
            cvCvtColor(source, destination, CV_BGRA2GRAY);
        else if (strcasecmp(model, "BGR") == 0)
            cvCvtColor(source, destination, CV_BGR2GRAY);
        else if (strcasecmp(model, "RGB") == 0)
            cvCvtColor(source, destination, CV_RGB2GRAY);
        return;
    }
    print_error_where("%s() This type %s not unimplemented.", "ipl::to_gray",
                      component >= 0 && component < 13 ? bdd_img_rows::component_names[component] : "?");
}

INT32 QVK_cvSmooth(const void* source, void* destination, INT32 type, INT32 size1, INT32 size2)
{
    cv::Mat src = cv::cvarrToMat(source);
    const cv::Mat dst0 = cv::cvarrToMat(destination);
    // This second header shares the destination's pixels. A filter that finds it unsuitable would
    // reallocate it, which the pointer comparison at the end detects.
    cv::Mat dst = dst0;
    if (src.size() != dst.size()) {
        bdd_img_error(nullptr, "QVK_cvSmooth size", "%s() size of src/dst differ", "QVK_cvSmooth");
        return 0;
    }
    // The unscaled box filter may differ in type because its sums outgrow the source: a 3 x 3
    // window of 100s gives 900, against 100 for the scaled one.
    if (type != QVK_CV_BLUR_NO_SCALE && src.type() != dst.type()) {
        bdd_img_error(nullptr, "QVK_cvSmooth type", "%s() type of src/dst differ", "QVK_cvSmooth");
        return 0;
    }
    const cv::Size kernel(size1, size2 < 1 ? size1 : size2);
    switch (type) {
    case QVK_CV_BLUR_NO_SCALE:
    case QVK_CV_BLUR:
        cv::boxFilter(src, dst, dst.depth(), kernel, cv::Point(-1, -1), type == QVK_CV_BLUR, cv::BORDER_REPLICATE);
        break;
    // With both sigmas 0, OpenCV derives them from the kernel size, which has to be odd.
    case QVK_CV_GAUSSIAN: cv::GaussianBlur(src, dst, kernel, 0, 0, cv::BORDER_REPLICATE); break;
    case QVK_CV_MEDIAN: cv::medianBlur(src, dst, size1); break;
    default: cv::bilateralFilter(src, dst, size1, 0, 0, cv::BORDER_REPLICATE); break;
    }
    if (dst.data != dst0.data)
        bdd_img_error(nullptr, "QVK_cvSmooth formats", "%s() formats of input/output arrays differ", "QVK_cvSmooth");
    return 0;
}

// Both images must be non-null. True means the filter was called; a size or type that QVK_cvSmooth
// refuses shows only in its error line.
bool cv_smooth_odd_sizes(const _IplImage* source, _IplImage* destination, INT32 type, INT32 size1, INT32 size2)
{
    // Even sizes go up by one: 4 becomes 5, and a size2 of 0 becomes 1, giving a 5 x 1 kernel. A
    // size2 of -1 is already odd and stays, so QVK_cvSmooth replaces it with size1.
    if ((size1 & 1) == 0)
        size1++;
    if ((size2 & 1) == 0)
        size2++;
    if (type == QVK_CV_BLUR_NO_SCALE && (source->nChannels != 1 || destination->nChannels != 1)) {
        bdd_img_error(nullptr, "cv_smooth_odd_sizes box",
                      "CV_BLUR_NO_SCALE filter only implemented for 1 channel images (src and dst). skipping it .");
        return false;
    }
    if (type == QVK_CV_BILATERAL) {
        if (source->nChannels != 1 && source->nChannels != 3) {
            bdd_img_error(nullptr, "cv_smooth_odd_sizes bilateral",
                          "BILATERAL filter only implemented for 1 or 3 channel images. skipping it .");
            return false;
        }
        size2 = size1;
    }
    QVK_cvSmooth(source, destination, type, size1, size2);
    return true;
}
