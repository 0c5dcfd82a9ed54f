// The OpenCV image module: factory, parameter table and binding, the
// per-frame chain with its operation protocol, and the operations. The CUDA
// back-end is not built: with no CUDA device opencv_cuda_use stays off, and
// every operation runs on the transparent matrices (processor or OpenCL).
// View thread only.
//
// Sections: table rows; c_cv_op; construction and binding; the frame
// (update, process, op_begin, op_end); the operations.
#include "bdd/image/bdd_img_opencv.h"

#include <cfloat>
#include <cstdint>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/core/cuda.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/cv_formats.h"
#include "bdd/image/opencv_settings.h"
#include "image/bind_img.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/speed.h"
#include "bdd/image/cv_extra.h"

// Completes the member type of c_cv_op, so code that creates a results object has to stay below
// this definition. Each operation owns one and writes into it, which lets the output of one
// operation serve as the input of the next without a call reading and writing the same matrix.
struct c_cv_op::results {
    cv::UMat umat;
    cv::cuda::GpuMat gpu;
};

// Matrices that don't fit the one-result-per-operation scheme. _src_cur can point at equalize_4 or
// distance_src_8 after an operation, so they must outlive the frame's chain. previous carries the
// last frame from one call of do_optical_flow to the next, and distance_map holds the raw fp32
// distances before they are scaled to the output type.
struct c_bdd_img_opencv::extra_mats {
    cv::UMat equalize_4;
    cv::cuda::GpuMat equalize_4_gpu;
    cv::UMat previous;
    cv::cuda::GpuMat previous_gpu;
    cv::UMat distance_map;
    cv::UMat distance_src_8;
};

// ------------------------------------------------------------------ rows

namespace {

using namespace bdd_img_rows;

constexpr INT32 SYMNEG = param_type::Symbolic_negative;
// Such a row has no member behind it: attach_timing hangs the meter's display object on it at run
// time, so there is no value to save.
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LOCKED_F32 = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 F32 = param_type::Fp32;
constexpr INT32 F64 = param_type::Double;
constexpr INT32 SYM = param_type::Symbolic;

const char* const dst_names[] = {"base", "no_move_to_gpu"};
const char* const convert_names[] = {"HSL",        "HSV",      "YCrCb JPEG", "CIE XYZ.Rec 709", "CIE L*a*b*",
                                     "CIE L*u*v*", "Bayer BG", "Bayer GB",   "Bayer RG",        "Bayer GR"};
const char* const blur_names[] = {"BOX", "BOX_NORMALIZED", "GAUSSIAN", "MEDIAN"};
// The position gives the kernel size: 0 is Scharr, and position i from 1 up stands for 2 * i - 1,
// so position 4 is "7". do_edge computes the size with that formula, so the names can't be
// reordered or thinned out alone.
const char* const edge_size_names[] = {"Scharr", "1",  "3",  "5",  "7",  "9",  "11", "13", "15",
                                       "17",     "19", "21", "23", "25", "27", "29", "31"};
// do_canny turns positions 0, 1 and 2 into apertures 3, 5 and 7; a new name needs a new case
// there.
const char* const canny_size_names[] = {"3", "5", "7"};
const char* const morph_names[] = {"Rect", "Cross", "Ellipse"};
const char* const poly_n_names[] = {"5", "7"};
const char* const dist_type_names[] = {"L1", "L2", "C", "L12", "FAIR", "WELCH", "HUBER", "USER"};
const char* const dist_size_names[] = {"3", "5", "Precise"};
const char* const dist_out_names[] = {"int8", "int16", "fp16", "fp32"};

// Kinds of the module's own rows: a value, or the title, switch,
// destination or timing link of an operation.
enum row_kind : INT32 { ROW_VALUE, ROW_TITLE, ROW_ENABLE, ROW_DST, ROW_LINK };

// One group's four shared rows around its own rows.
#define CV_OP_TITLE(R, op, title, count) R(ROW_TITLE, op, GROUP, title, count, 0, 0, 0, nullptr)
// Title, switch and destination rows must stay adjacent and in this order, since
// c_cv_op::bind_params fills three positions in a row and param_bind then jumps over the last two.
// The count given to a title is the number of rows that follow it in its group: "Convert..." has
// 4, being its switch, destination, type and timing link.
#define CV_OP_ENABLE(R, op, name) R(ROW_ENABLE, op, BOOL, name, 1, 0, 0, 1, nullptr)
#define CV_OP_DST(R, op, name) R(ROW_DST, op, SYMNEG, name, -1, -2, -2, I32_MAX, dst_names)
#define CV_OP_LINK(R, op, name) R(ROW_LINK, op, LINK, name, 0, 0, 0, 0, nullptr)

// Rows 45 to 156: R(kind, storage or operation, type, name, default,
// initial, minimum, maximum, options).
#define BDD_IMG_OPENCV_ROWS(R)                                                                              \
    R(ROW_VALUE, &process_time, LOCKED_F32, "process_time", 0, 0, LOWEST, LARGEST, nullptr)                 \
    CV_OP_TITLE(R, OP_CONVERT, "Convert...", 4)                                                             \
    CV_OP_ENABLE(R, OP_CONVERT, "convert_enable")                                                           \
    CV_OP_DST(R, OP_CONVERT, "convert_img_dst")                                                             \
    R(ROW_VALUE, &convert_type, SYM, "convert_type", 1, 0, 0, 9, convert_names)                             \
    CV_OP_LINK(R, OP_CONVERT, "convert_timing->")                                                           \
    CV_OP_TITLE(R, OP_BLUR, "Blur...", 6)                                                                   \
    CV_OP_ENABLE(R, OP_BLUR, "blur_enable")                                                                 \
    CV_OP_DST(R, OP_BLUR, "blur_img_dst")                                                                   \
    R(ROW_VALUE, &blur_method, SYM, "blur_method", 1, 2, 0, 3, blur_names)                                  \
    R(ROW_VALUE, &blur_size_x, I32, "blur_size_x", 1, 0, 1, 1024, nullptr)                                  \
    R(ROW_VALUE, &blur_size_y, I32, "blur_size_y", 1, 0, 1, 1024, nullptr)                                  \
    CV_OP_LINK(R, OP_BLUR, "blur_timing->")                                                                 \
    CV_OP_TITLE(R, OP_BC, "Brightness Contrast...", 5)                                                      \
    CV_OP_ENABLE(R, OP_BC, "bc_enable")                                                                     \
    CV_OP_DST(R, OP_BC, "bc_img_dst")                                                                       \
    R(ROW_VALUE, &bc_min, F32, "bc_min", 1, 0, LOWEST, LARGEST, nullptr)                                    \
    R(ROW_VALUE, &bc_max, F32, "bc_max", 0, 1, LOWEST, LARGEST, nullptr)                                    \
    CV_OP_LINK(R, OP_BC, "bc_timing->")                                                                     \
    CV_OP_TITLE(R, OP_EQUALIZE, "Equalize Histogram...", 3)                                                 \
    CV_OP_ENABLE(R, OP_EQUALIZE, "equalize_hist_enable")                                                    \
    CV_OP_DST(R, OP_EQUALIZE, "equalize_hist_img_dst")                                                      \
    CV_OP_LINK(R, OP_EQUALIZE, "equalize_hist_timing->")                                                    \
    CV_OP_TITLE(R, OP_DENOISE, "Denoising...", 6)                                                           \
    CV_OP_ENABLE(R, OP_DENOISE, "denoise_enable")                                                           \
    CV_OP_DST(R, OP_DENOISE, "denoise_img_dst")                                                             \
    R(ROW_VALUE, &denoise_strenght, F32, "denoise_strenght", 1, 3, 0, 128, nullptr)                         \
    R(ROW_VALUE, &denoise_template_size, I32, "denoise_template_size", 1, 7, 1, 512, nullptr)               \
    R(ROW_VALUE, &denoise_windows_size, I32, "denoise_windows_size", 1, 21, 1, 512, nullptr)                \
    CV_OP_LINK(R, OP_DENOISE, "denoise_timing->")                                                           \
    CV_OP_TITLE(R, OP_BILATERAL, "Bilateral Filter...", 6)                                                  \
    CV_OP_ENABLE(R, OP_BILATERAL, "bilateral_enable")                                                       \
    CV_OP_DST(R, OP_BILATERAL, "bilateral_img_dst")                                                         \
    R(ROW_VALUE, &bilateral_size, I32, "bilateral_size", -1, 1, -1, 1024, nullptr)                          \
    R(ROW_VALUE, &bilateral_sigma_color, F32, "bilateral_sigma_color", 20, 0, 0, 1024, nullptr)             \
    R(ROW_VALUE, &bilateral_sigma_space, F32, "bilateral_sigma_space", 1, 0, 0, 1024, nullptr)              \
    CV_OP_LINK(R, OP_BILATERAL, "bilateral_timing->")                                                       \
    CV_OP_TITLE(R, OP_EDGE, "Edge...", 9)                                                                   \
    CV_OP_ENABLE(R, OP_EDGE, "edge_enable")                                                                 \
    CV_OP_DST(R, OP_EDGE, "edge_img_dst")                                                                   \
    R(ROW_VALUE, &edge_laplacian, BOOL, "edge_laplacian", 1, 0, 0, 1, nullptr)                              \
    R(ROW_VALUE, &edge_size, SYM, "edge_size", 1, 0, 0, 16, edge_size_names)                                \
    R(ROW_VALUE, &edge_offset, F32, "edge_offset", 1, 0, LOWEST, LARGEST, nullptr)                          \
    R(ROW_VALUE, &edge_scale, F32, "edge_scale", 0, 1, LOWEST, LARGEST, nullptr)                            \
    R(ROW_VALUE, &sobel_order_x, I32, "sobel_order_x", 1, 0, 0, 30, nullptr)                                \
    R(ROW_VALUE, &sobel_order_y, I32, "sobel_order_y", 1, 0, 0, 30, nullptr)                                \
    CV_OP_LINK(R, OP_EDGE, "edge_timing->")                                                                 \
    CV_OP_TITLE(R, OP_CANNY, "Canny...", 7)                                                                 \
    CV_OP_ENABLE(R, OP_CANNY, "canny_enable")                                                               \
    CV_OP_DST(R, OP_CANNY, "canny_img_dst")                                                                 \
    R(ROW_VALUE, &canny_threshold_min, F32, "canny_threshold_min", 0, 1, 0, LARGEST, nullptr)               \
    R(ROW_VALUE, &canny_threshold_max, F32, "canny_threshold_max", 0, 1, 0, LARGEST, nullptr)               \
    R(ROW_VALUE, &canny_size, SYM, "canny_size", 1, 0, 0, 2, canny_size_names)                              \
    R(ROW_VALUE, &canny_l2gradient, BOOL, "canny_l2gradient", 1, 0, 0, 1, nullptr)                          \
    CV_OP_LINK(R, OP_CANNY, "canny_timing->")                                                               \
    R(ROW_VALUE, &dilate_first, BOOL, "Dilate_first", 1, 0, 0, 1, nullptr)                                  \
    CV_OP_TITLE(R, OP_ERODE, "Erode...", 7)                                                                 \
    CV_OP_ENABLE(R, OP_ERODE, "erode_enable")                                                               \
    CV_OP_DST(R, OP_ERODE, "erode_img_dst")                                                                 \
    R(ROW_VALUE, &erode_type, SYM, "erode_type", 1, 0, 0, 2, morph_names)                                   \
    R(ROW_VALUE, &erode_size_x, I32, "erode_size_x", 1, 0, 0, 1024, nullptr)                                \
    R(ROW_VALUE, &erode_size_y, I32, "erode_size_y", 1, 0, 0, 1024, nullptr)                                \
    R(ROW_VALUE, &erode_iteration, I32, "erode_iteration", 1, 1, 1, 1024, nullptr)                          \
    CV_OP_LINK(R, OP_ERODE, "erode_timing->")                                                               \
    CV_OP_TITLE(R, OP_DILATE, "Dilate...", 7)                                                               \
    CV_OP_ENABLE(R, OP_DILATE, "dilate_enable")                                                             \
    CV_OP_DST(R, OP_DILATE, "dilate_img_dst")                                                               \
    R(ROW_VALUE, &dilate_type, SYM, "dilate_type", 1, 0, 0, 2, morph_names)                                 \
    R(ROW_VALUE, &dilate_size_x, I32, "dilate_size_x", 1, 0, 0, 1024, nullptr)                              \
    R(ROW_VALUE, &dilate_size_y, I32, "dilate_size_y", 1, 0, 0, 1024, nullptr)                              \
    R(ROW_VALUE, &dilate_iteration, I32, "dilate_iteration", 1, 1, 1, 1024, nullptr)                        \
    CV_OP_LINK(R, OP_DILATE, "dilate_timing->")                                                             \
    CV_OP_TITLE(R, OP_INVERT, "Invert...", 3)                                                               \
    CV_OP_ENABLE(R, OP_INVERT, "invert_enable")                                                             \
    CV_OP_DST(R, OP_INVERT, "invert_img_dst")                                                               \
    CV_OP_LINK(R, OP_INVERT, "invert_timing->")                                                             \
    CV_OP_TITLE(R, OP_BC_2, "Brightness Contrast 2...", 5)                                                  \
    CV_OP_ENABLE(R, OP_BC_2, "bc_enable")                                                                   \
    CV_OP_DST(R, OP_BC_2, "bc_img_dst")                                                                     \
    R(ROW_VALUE, &bc2_min, F32, "bc_min", 1, 0, LOWEST, LARGEST, nullptr)                                   \
    R(ROW_VALUE, &bc2_max, F32, "bc_max", 0, 1, LOWEST, LARGEST, nullptr)                                   \
    CV_OP_LINK(R, OP_BC_2, "bc_timing->")                                                                   \
    CV_OP_TITLE(R, OP_OPTICAL_FLOW, "Optical Flow...", 12)                                                  \
    CV_OP_ENABLE(R, OP_OPTICAL_FLOW, "optical_flow_enable")                                                 \
    CV_OP_DST(R, OP_OPTICAL_FLOW, "optical_flow_image_dst")                                                 \
    R(ROW_VALUE, &optical_flow_pyr_scale, F32, "optical_flow_pyr_scale", 0.1f, 0.5f, 0.01f, 0.999f, nullptr) \
    R(ROW_VALUE, &optical_flow_levels, I32, "optical_flow_levels", 3, 1, 1, 16, nullptr)                    \
    R(ROW_VALUE, &optical_flow_winsize, I32, "optical_flow_winsize", 15, 1, 1, 201, nullptr)                \
    R(ROW_VALUE, &optical_flow_iters, I32, "optical_flow_iters", 3, 1, 1, 16, nullptr)                      \
    R(ROW_VALUE, &optical_flow_poly_n, SYM, "optical_flow_poly_n", 7, 5, 0, 1, poly_n_names)                \
    R(ROW_VALUE, &optical_flow_poly_sigma, F32, "optical_flow_poly_sigma", 1.2f, 1.1f, 1.01f, 1.99f, nullptr) \
    R(ROW_VALUE, &optical_flow_initial_flow, BOOL, "optical_flow_initial_flow", 1, 0, 0, 1, nullptr)        \
    R(ROW_VALUE, &optical_flow_gaussian, BOOL, "optical_flow_gaussian", 1, 0, 0, 1, nullptr)                \
    R(ROW_VALUE, &optical_flow_farneback, BOOL, "optical_flow_Farneback", 0, 1, 0, 1, nullptr)              \
    CV_OP_LINK(R, OP_OPTICAL_FLOW, "optical_flow_timing->")                                                 \
    CV_OP_TITLE(R, OP_INPAINTING, "Inpainting Smoothing...", 7)                                             \
    R(ROW_ENABLE, OP_INPAINTING, BOOL, "inpaint_smooth", 1, 0, 0, 1, nullptr)                               \
    CV_OP_DST(R, OP_INPAINTING, "inpaint_smooth_img_dst")                                                   \
    R(ROW_VALUE, &inpaint_smooth_resize_x, F32, "inpaint_smooth_resize_x", 0.5f, 0.2f, 0, LARGEST, nullptr) \
    R(ROW_VALUE, &inpaint_smooth_resize_y, F32, "inpaint_smooth_resize_y", 0.5f, 0.2f, 0, LARGEST, nullptr) \
    R(ROW_VALUE, &inpaint_smooth_radius, F32, "inpaint_smooth_radius", 10, 5, 0, LARGEST, nullptr)          \
    R(ROW_VALUE, &inpaint_smooth_no_depth, I32, "inpaint_smooth_no_depth", 255, 0, 0, I32_MAX, nullptr)     \
    CV_OP_LINK(R, OP_INPAINTING, "inpaint_smooth_timing->")                                                 \
    CV_OP_TITLE(R, OP_DISTANCE, "Distance...", 8)                                                           \
    CV_OP_ENABLE(R, OP_DISTANCE, "dist_enable")                                                             \
    CV_OP_DST(R, OP_DISTANCE, "dist_img_dst")                                                               \
    R(ROW_VALUE, &dist_type, SYM, "dist_type", 1, 0, 0, 7, dist_type_names)                                 \
    R(ROW_VALUE, &dist_size, SYM, "dist_size", 1, 0, 0, 2, dist_size_names)                                 \
    R(ROW_VALUE, &dist_out_type, SYM, "dist_out_type", 1, 0, 0, 3, dist_out_names)                          \
    R(ROW_VALUE, &dist_factor, F64, "dist_factor", 0, 1, LOWEST, LARGEST, nullptr)                          \
    R(ROW_VALUE, &dist_offset, F64, "dist_offset", 1, 0, LOWEST, LARGEST, nullptr)                          \
    CV_OP_LINK(R, OP_DISTANCE, "dist_timing->")

// Drops the kind and storage arguments during macro expansion. That is what lets a static
// function, which has no object, use a list that names the addresses of members.
#define CV_ROW_DEF(kind, storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),

// The operations' names, in member order.
const char* const op_names[] = {"convert", "equalize histogram", "denoise", "bilateral filter", "blur",
                                "bc",      "bc_2",               "invert",  "edge",             "canny",
                                "dilate",  "erode",              "optical flow", "inpainting", "distance transform"};
// Checks the number of names only. The order must be kept by hand, because the constructor pairs
// ops[i] with op_names[i]; a swapped pair would compile and label the timings of the wrong
// operation.
static_assert(std::size(op_names) == c_bdd_img_opencv::OP_NB);

// The row's storage, or an operation index as an address-sized value.
void* row_arg(void* storage)
{
    return storage;
}
void* row_arg(INT32 op)
{
    // The result is a small number carried in a pointer, not an address, and must not be
    // dereferenced. param_bind turns it back into an index, and the row's kind tells it which of
    // the two it has.
    return reinterpret_cast<void*>(static_cast<intptr_t>(op));
}

}  // namespace

const c_param_def* c_bdd_img_opencv::param_table()
{
    // The storage argument of the rows (members) is not read here.
    static const c_param_def rows[] = {
        BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 40)
            BDD_IMG_GEOMETRY_ROWS(BDD_IMG_ROW_DEF)
            BDD_IMG_OPENCV_ROWS(CV_ROW_DEF)
    };
    // The 45 rows shared with other image modules come first, then the 112 of this one. A row
    // added to the list needs PARAM_NB raised with it, here and for the matching check in
    // param_bind.
    static_assert(std::size(rows) == PARAM_NB, "157 rows");
    return rows;
}

// ------------------------------------------------------------------ c_cv_op

c_cv_op::c_cv_op() : result(std::make_unique<results>()) {}

c_cv_op::~c_cv_op()
{
    if (result) {
        result->umat.release();
        result->gpu.release();
    }
    // The display object holds a plain pointer to the meter. Deleting it in the destructor's body,
    // before the members are destroyed, keeps it from outliving the meter it reads.
    delete meter_ui;
    meter_ui = nullptr;
}

// Second half of the construction: the operations are array elements built by default, so the
// module hands over itself and the name here. Until this has run, owner is null and bind_params
// and attach_timing return without touching a row.
void c_cv_op::init(c_bdd_img_opencv* module, C_PCHAR op_name)
{
    owner = module;
    meter = std::make_unique<c_speed>(true, 5, nullptr, op_name, module);
    meter->master_switch = &c_speed_master::print_bdd;
    // The operation owns this object through a plain pointer and deletes it in its destructor. It
    // may be null, and the code that uses it tests for that.
    meter_ui = c_obj_ui::obj_new<c_speed_ui>(module);
    if (meter_ui)
        meter_ui->speed = meter.get();
    name.set(op_name);
}

// Binds the title, switch and destination rows that follow position index, and leaves index on the
// destination. With index at 45 on entry, the title is 46, the switch 47, the destination 48, and
// index returns as 48. The caller then goes on with the operation's own values.
void c_cv_op::bind_params(INT32& index)
{
    c_param* header = owner ? owner->get_param_header() : nullptr;
    if (header == nullptr)
        return;
    // The title row doubles as a status display: while the operation is on, its comment is built
    // from the status that the last processed frame left behind.
    c_param& title = header[index + 1];
    if (enable) {
        title.set_comment_flagged(qvk::c_cv::build_comment_status(true, status));
    } else {
        qvk::c_cv::build_comment_status(false, status);
        title.set_comment_flagged(false);
    }
    header[index + 2].value = &enable;
    header[index + 3].value = &destination;
    index += 3;
}

// Attaches the meter's display to the next row, the timing link that closes a group. Without a
// display object the link is set to null, so that it doesn't keep one attached earlier.
void c_cv_op::attach_timing(INT32& index)
{
    // Advances before the header test so that index counts the link row whether or not it can be
    // attached.
    index++;
    c_param* header = owner ? owner->get_param_header() : nullptr;
    if (header == nullptr)
        return;
    c_param& link = header[index];
    if (meter_ui) {
        meter_ui->update();
        link.attach_obj(meter_ui);
    } else {
        link.attach_obj(nullptr);
    }
}

// ------------------------------------------------------------------ construction

BDD_CATALOGUE_FACTORY(c_bdd_img_opencv, c_bdd_img, "bdd_img_opencv", "Image OpenCV", "bdd_img_opencv",
                      "sub_menu=\"Image\";")

c_bdd_img_opencv::c_bdd_img_opencv(c_factory_base* factory)
    : c_bdd_img(factory), extra(std::make_unique<extra_mats>())
{
    meter_update = std::make_unique<c_speed>(true, 4, nullptr, "update", this);
    meter_update->master_switch = &c_speed_master::print_bdd;
    meter_update_ui = c_obj_ui::obj_new<c_speed_ui>(this);
    if (meter_update_ui)
        meter_update_ui->speed = meter_update.get();
    // The operations get their owner, meters and names before the parameters are set up, because
    // binding the rows reads all three through bind_params and attach_timing.
    for (INT32 i = 0; i < OP_NB; i++)
        ops[i].init(this, op_names[i]);
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_opencv::~c_bdd_img_opencv()
{
    dealloc();
}

// Releases what the module holds, not the module object itself, which stays with its owner. A null
// pointer is reported and ignored.
void c_bdd_img_opencv::dealloc(c_bdd_img_opencv* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_opencv::dealloc");
        return;
    }
    module->dealloc();
}

// Can run more than once, for instance by hand and then from the destructor: releasing an empty
// matrix does nothing, and the meter pointers are null after the first pass. That is also why
// update and param_bind test meter_update before using it. The per-operation results aren't
// touched here; each c_cv_op releases its own.
void c_bdd_img_opencv::dealloc()
{
    if (extra) {
        extra->equalize_4.release();
        extra->equalize_4_gpu.release();
        extra->previous.release();
        extra->previous_gpu.release();
        extra->distance_map.release();
        extra->distance_src_8.release();
    }
    // The display object goes first because it points at the meter that is destroyed two lines
    // below.
    delete meter_update_ui;
    meter_update_ui = nullptr;
    meter_update.reset();
}

// Connects each parameter row to its storage by walking the same row list that param_table is
// built from, so definitions and addresses can't drift apart. index follows the position in the
// header and r the position in the list; both have to advance by the same number of rows in each
// case of the switch.
void c_bdd_img_opencv::param_bind()
{
    c_param* header = get_param_header();
    if (header == nullptr)
        return;
    INT32 index = attach_params(false, true);  // rows 0 to 44: index 44
    struct bind_row {
        INT32 kind;
        void* arg;
    };
#define CV_BIND_ROW(kind, storage, ...) bind_row{kind, row_arg(storage)},
    const bind_row rows[] = {BDD_IMG_OPENCV_ROWS(CV_BIND_ROW)};
#undef CV_BIND_ROW
    static_assert(std::size(rows) == PARAM_NB - 45, "the module's own rows");
    if (meter_update) {
        // Refreshes the displayed time even when update hasn't run since the last binding.
        meter_update->compute();
        process_time = static_cast<FLOAT32>(meter_update->last_ms);
    }
    // With fewer rows than the table has, only the shared ones are bound. Going on would write
    // past the end of the header.
    if (_params.nb < PARAM_NB)
        return;
    // index: the position of the last row bound (row k is at position k + 1).
    for (size_t r = 0; r < std::size(rows); r++) {
        // Meaningful for title, link, switch and destination rows only. For a value row this is a
        // cut-down address, so it must not be used as an index in that case.
        const INT32 op = static_cast<INT32>(reinterpret_cast<intptr_t>(rows[r].arg));
        switch (rows[r].kind) {
        case ROW_VALUE: header[++index].value = rows[r].arg; break;
        case ROW_TITLE:
            // Advances index by three rows. Together with the loop's own r++, the r += 2 below
            // moves the list by three as well. Without it the next value would still land
            // correctly, but the list would no longer record which rows bind_params has taken.
            ops[op].bind_params(index);
            r += 2;  // its switch and destination rows
            break;
        case ROW_LINK: ops[op].attach_timing(index); break;
        default: break;
        }
    }
}

// ------------------------------------------------------------------ frame

bool c_bdd_img_opencv::on_gpu() const
{
    // Both conditions are needed: the module's own switch and the global setting.
    return use_cuda && opencv_cuda_use;
}

// The meter covers fetching the source as well as the chain. It is stopped and read even when
// there was nothing to process, so process_time then shows the cost of the check alone.
void c_bdd_img_opencv::update()
{
    if (meter_update)
        meter_update->start();
    bool converted = false;
    // process dereferences _src_cur without a test in most operations, so it may run only after
    // this call has reported a source.
    if (update_mat_src(&converted))
        process();
    if (meter_update) {
        meter_update->stop();
        meter_update->compute();
        process_time = static_cast<FLOAT32>(meter_update->last_ms);
    }
}

// Opens the profiling range and the timing of one operation. Each call must be matched by op_end,
// or by the exception handlers in process, which use op_cur to find what is still open. Checks
// that refuse an image therefore come before this call where possible: a plain return after it
// would leave the range and the meter running.
void c_bdd_img_opencv::op_begin(c_cv_op& op)
{
    PUSH_RANGE_DIRECT(op.name.c_str(), 0xFF40A0FFu);
    if (op.meter)
        op.meter->start();
    // Set last, once there is a range and a meter to close. A handler that finds op_cur null knows
    // that it has nothing to undo.
    op_cur = &op;
}

// Closes what op_begin opened and makes the operation's result the input of the next one. This is
// the only link between the operations: a step that returns before reaching it leaves _src_cur
// alone, and the next step works on the image from before.
void c_bdd_img_opencv::op_end(c_cv_op& op)
{
    // Only a status still at "started" becomes OK, so a more precise one set by the operation is
    // kept.
    if (op.status == CV_STATUS_STARTED)
        op.status = CV_STATUS_OK;
    // An empty result (no corner to track) leaves the current matrix.
    if (&op == &ops[OP_EQUALIZE] && _src_cur != nullptr && _src_cur->channels() == 4)
        _src_cur = &extra->equalize_4;
    else if (!op.result->umat.empty())
        _src_cur = &op.result->umat;
    // Comes after _src_cur has moved on, so the emptiness test concerns the new current image. It
    // also comes before the meter stops, which counts the time of this call in the operation's
    // timing.
    if (!_src_cur->empty())
        update_dst_index(op.destination, false);
    if (op.meter)
        op.meter->stop();
    POP_RANGE_DIRECT();
    op_cur = nullptr;
}

namespace {

// The status of an operation this frame: started when on, else "No".
bool start_op(c_cv_op& op)
{
    // Also resets the status left by the previous frame, so it has to be called for an operation
    // that is off too. Otherwise a switched-off operation would go on showing its last result.
    op.status = op.enable ? CV_STATUS_STARTED : CV_STATUS_NO;
    return op.enable;
}

}  // namespace

// Runs the enabled operations in a fixed order, each reading _src_cur and replacing it through
// op_end. With blur and invert on, invert reads the blurred image. An OpenCV exception ends the
// chain at the failing operation, but the steps after it still run on whatever _src_cur points at
// by then, so a failure doesn't stop the output from being written.
void c_bdd_img_opencv::process()
{
    try {
        if (start_op(ops[OP_CONVERT]))
            do_convert(ops[OP_CONVERT]);
        if (start_op(ops[OP_BLUR]))
            do_blur(ops[OP_BLUR]);
        if (start_op(ops[OP_BC]))
            do_bc(ops[OP_BC], bc_min, bc_max);
        if (start_op(ops[OP_EQUALIZE]))
            do_equalize_hist(ops[OP_EQUALIZE]);
        if (start_op(ops[OP_DENOISE]))
            do_denoise(ops[OP_DENOISE]);
        if (start_op(ops[OP_BILATERAL]))
            do_bilateral(ops[OP_BILATERAL]);
        if (start_op(ops[OP_EDGE]))
            do_edge(ops[OP_EDGE]);
        if (start_op(ops[OP_CANNY]))
            do_canny(ops[OP_CANNY]);
        // The order of the two tests matters. dilate_first is read first, so start_op isn't
        // reached at the place where dilation doesn't belong, and exactly one of the two places
        // sets its status in a frame.
        if (dilate_first && start_op(ops[OP_DILATE]))
            do_dilate(ops[OP_DILATE]);
        if (start_op(ops[OP_ERODE]))
            do_erode(ops[OP_ERODE]);
        if (!dilate_first && start_op(ops[OP_DILATE]))
            do_dilate(ops[OP_DILATE]);
        if (start_op(ops[OP_INVERT]))
            do_invert(ops[OP_INVERT]);
        if (start_op(ops[OP_BC_2]))
            do_bc(ops[OP_BC_2], bc2_min, bc2_max);
        if (start_op(ops[OP_OPTICAL_FLOW]))
            do_optical_flow(ops[OP_OPTICAL_FLOW]);
    } catch (const cv::Exception& e) {
        bdd_img_error(nullptr, "c_bdd_img_opencv::process chain", "Open CV Exception : %s", e.what());
        // Does the closing half of op_end by hand for the operation that threw. op_cur is null
        // when the exception came from outside a begin and end pair, and popping a range then
        // would close one opened by a caller.
        if (op_cur != nullptr) {
            op_cur->status = CV_STATUS_EXCEPTION;
            if (op_cur->meter)
                op_cur->meter->stop();
            POP_RANGE_DIRECT();
            op_cur = nullptr;
        }
    }
    // The steps after the chain run inside a handler of their own: the
    // distance transform refuses what it can't take by an exception too.
    try {
        // Sets "started" or "No"; inpaint_status then replaces "started" by a reason. No pixel is
        // changed and _src_cur stays as it is.
        start_op(ops[OP_INPAINTING]);
        if (ops[OP_INPAINTING].enable)
            inpaint_status(ops[OP_INPAINTING]);
        if (start_op(ops[OP_DISTANCE]))
            do_distance(ops[OP_DISTANCE]);
    } catch (const cv::Exception& e) {
        bdd_img_error(nullptr, "c_bdd_img_opencv::process end", "Open CV Exception : %s", e.what());
        if (op_cur != nullptr) {
            op_cur->status = CV_STATUS_EXCEPTION;
            if (op_cur->meter)
                op_cur->meter->stop();
            POP_RANGE_DIRECT();
            op_cur = nullptr;
        }
    }
    // The end result of the chain goes to the base slot, whichever operation produced it. The
    // write has its own handler so that a matrix the bank can't take is reported and the upload
    // below still runs.
    if (image_dst_base >= 0 && move_to_quorvel && _src_cur != nullptr) {
        try {
            update_dst_index(*_src_cur, image_dst_base, src_bgr, false);
        } catch (const cv::Exception& e) {
            bdd_img_error(nullptr, "c_bdd_img_opencv::process write", "Open CV Exception : %s", e.what());
        }
    }
    if (bdd_img_bank != nullptr && image_dst_base >= 0)
        bdd_img_bank->load_data_and_move_to_gpu(image_dst_base);
}

// ------------------------------------------------------------------ operations

void c_bdd_img_opencv::do_convert(c_cv_op& op)
{
    static const INT32 codes[] = {cv::COLOR_RGB2HSV,      cv::COLOR_RGB2HLS,      cv::COLOR_RGB2YCrCb,
                                  cv::COLOR_RGB2XYZ,      cv::COLOR_RGB2Lab,      cv::COLOR_RGB2Luv,
                                  cv::COLOR_BayerBG2RGB,  cv::COLOR_BayerGB2RGB,  cv::COLOR_BayerRG2RGB,
                                  cv::COLOR_BayerGR2RGB};
    const INT32 channels = _src_cur->channels();
    // Clamped because it indexes codes, which has ten entries: -3 becomes 0 and 12 becomes 9.
    // Types 0 to 5 are colour space changes, 6 to 9 decode a Bayer mosaic, and the two groups need
    // different channel counts.
    const INT32 type = convert_type < 0 ? 0 : convert_type > 9 ? 9 : convert_type;
    // Refused before op_begin, so there is nothing to close and the status keeps the reason. A
    // one-channel image with type 2 ends here and the next operation gets it unconverted.
    if (type <= 5 && channels != 3 && channels != 4) {
        op.status = CV_STATUS_3_OR_4_CHANNEL;
        bdd_img_error(this, "c_bdd_img_opencv::do_convert 3", "%s() needs 3 or 4 channel image for conversion",
                      "c_bdd_img_opencv::do_convert");
        return;
    }
    if (type >= 6 && channels > 1) {
        op.status = CV_STATUS_1_CHANNEL;
        bdd_img_error(this, "c_bdd_img_opencv::do_convert 1", "%s() needs 1 channel image for Bayer Conversion",
                      "c_bdd_img_opencv::do_convert");
        return;
    }
    op_begin(op);
    // The last argument, 0, lets OpenCV derive the number of output channels from the conversion
    // code.
    cv::cvtColor(*_src_cur, op.result->umat, codes[type], 0);
    op_end(op);
}

namespace {

// Rounds an even size up to the next odd one, as filters centred on a pixel need: 4 gives 5, 7
// stays 7, 0 gives 1. It keeps -1 as -1, which do_bilateral relies on.
INT32 odd(INT32 v)
{
    return (v & 1) == 0 ? v + 1 : v;
}

}  // namespace

// Method 0 is a plain box sum, 1 the box average, 2 the Gaussian and 3 the median. The output has
// the depth of the input, so the plain sum saturates quickly: a 3 x 3 box over 8-bit pixels of 100
// sums to 900 and is stored as 255.
void c_bdd_img_opencv::do_blur(c_cv_op& op)
{
    if (blur_method == 2) {
        do_blur_gauss(op);
        return;
    }
    // Used by the median alone, which takes one square size; blur_size_y has no effect there. The
    // size must be odd, and 1 would change nothing, so it is raised to 3: 1 gives 3, 4 gives 5.
    INT32 aperture = odd(blur_size_x);
    if (aperture == 1)
        aperture = 3;
    op_begin(op);
    if (blur_method == 3)
        cv::medianBlur(*_src_cur, op.result->umat, aperture);
    else
        cv::boxFilter(*_src_cur, op.result->umat, _src_cur->depth(), cv::Size(blur_size_x, blur_size_y),
                      cv::Point(-1, -1), blur_method == 1, cv::BORDER_DEFAULT);
    op_end(op);
}

void c_bdd_img_opencv::do_blur_gauss(c_cv_op& op)
{
    op_begin(op);
    const INT32 kx = odd(blur_size_x);
    const INT32 ky = odd(blur_size_y);
    // The same rule OpenCV uses to derive sigma from a kernel size, written out. A width of 5
    // gives 0.15 * 4 + 0.5 = 1.1, and a width of 1 gives 0.5. The blur therefore grows with the
    // size and needs no separate strength.
    const double sigma_x = 0.15 * (kx - 1) + 0.5;
    const double sigma_y = 0.15 * (ky - 1) + 0.5;
    cv::GaussianBlur(*_src_cur, op.result->umat, cv::Size(kx, ky), sigma_x, sigma_y, cv::BORDER_DEFAULT);
    op_end(op);
}

// Stretches the range min to max onto the full range of the image, with both bounds given as
// fractions. For 8 bits, 0.25 and 0.75 give a scale of 2 and an offset of -128: pixel 64 becomes
// 0, 128 stays 128, and 192 gives 256, which saturates to 255. Bounds in reverse order give a
// negative scale and so an inverted image. Both "bc" operations share this code with their own
// bounds.
void c_bdd_img_opencv::do_bc(c_cv_op& op, FLOAT32 min, FLOAT32 max)
{
    op_begin(op);
    // Equal bounds would divide by zero; the largest float takes the place of an infinite scale.
    const FLOAT32 scale = max != min ? 1.0f / (max - min) : FLT_MAX;
    // The offset is added after scaling, in pixel units, so it has to be brought from fractions to
    // the range of the pixels. As a float, the literal rounds to 256 exactly.
    const FLOAT32 k = src_is_float ? 1.0f : 255.9999999f;
    const FLOAT32 offset = -min * scale * k;
    _src_cur->convertTo(op.result->umat, -1, scale, offset);
    op_end(op);
}

// Equalises a grey image directly and a colour image through its luma plane, which keeps the hues
// from shifting as they would if each colour plane were equalised alone.
void c_bdd_img_opencv::do_equalize_hist(c_cv_op& op)
{
    if (src_is_float) {
        op.status = CV_STATUS_NOT_ON_FLOAT;
        return;
    }
    op_begin(op);
    const INT32 channels = _src_cur->channels();
    cv::UMat& result = op.result->umat;
    if (channels <= 2) {
        cv::equalizeHist(*_src_cur, result);
    } else {
        cv::cvtColor(*_src_cur, result, cv::COLOR_BGR2YCrCb);
        std::vector<cv::UMat> planes;
        cv::split(result, planes);
        // Plane 0 is Y; the two chroma planes go back into the merge unchanged.
        cv::equalizeHist(planes[0], planes[0]);
        cv::merge(planes, result);
        // The conversions through YCrCb give three channels, so the alpha of a four-channel source
        // is lost on the way. The BGRA copy made below restores the layout with an opaque alpha,
        // and op_end picks that copy instead of the result by testing the channel count of the
        // source, which _src_cur still points at.
        cv::cvtColor(result, result, cv::COLOR_YCrCb2BGR);
        if (channels == 4)
            cv::cvtColor(result, extra->equalize_4, cv::COLOR_BGR2BGRA);
    }
    op_end(op);
}

void c_bdd_img_opencv::do_denoise(c_cv_op& op)
{
    op_begin(op);
    // Both windows are centred on a pixel and must have odd sides: 8 becomes 9.
    const INT32 t = odd(denoise_template_size);
    const INT32 w = odd(denoise_windows_size);
    // The colour strength follows the luminance strength.
    if (const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_opencv::do_denoise")) {
        // The coloured variant treats brightness and colour separately and is kept for
        // three-channel images; other channel counts go through the plain one.
        if (_src_cur->channels() == 3)
            ext->fast_nl_means_denoising_colored(*_src_cur, op.result->umat, denoise_strenght, denoise_strenght, t, w);
        else
            ext->fast_nl_means_denoising(*_src_cur, op.result->umat, denoise_strenght, t, w);
    }
    op_end(op);
}

// A negative size asks OpenCV to work out the diameter from the spatial sigma. odd leaves -1
// alone, so that choice survives, while 0 turns into 1 and doesn't select it. Formats the filter
// doesn't accept raise an exception, which process reports.
void c_bdd_img_opencv::do_bilateral(c_cv_op& op)
{
    op_begin(op);
    cv::bilateralFilter(*_src_cur, op.result->umat, odd(bilateral_size), bilateral_sigma_color,
                        bilateral_sigma_space, cv::BORDER_DEFAULT);
    op_end(op);
}

// Computes a Laplacian, Scharr or Sobel derivative. The orders are adjusted in local copies, so
// the user's parameters keep their values. Combinations that OpenCV would reject with an exception
// are corrected first, as that exception would end the whole chain.
void c_bdd_img_opencv::do_edge(c_cv_op& op)
{
    op_begin(op);
    // Position 0 gives -1, OpenCV's marker for the Scharr kernel; position 1 gives 1 and position
    // 4 gives 7.
    INT32 ksize = edge_size <= 0 ? -1 : 2 * edge_size - 1;
    INT32 dx = sobel_order_x, dy = sobel_order_y;
    // The output keeps the input's depth, so negative slopes in an 8-bit image are cut to 0 unless
    // an offset lifts them. An edge_offset of 0.5 adds about 128: a slope of -40 is then stored as
    // 88 and a flat area as 128.
    const double delta = src_is_float ? edge_offset : edge_offset * 255.9999999;
    const double scale = edge_scale;
    if (edge_laplacian) {
        // The Laplacian has no Scharr form, so -1 falls back to the smallest aperture.
        if (ksize < 1)
            ksize = 1;
        cv::Laplacian(*_src_cur, op.result->umat, -1, ksize, scale, delta, cv::BORDER_DEFAULT);
    } else {
        // Scharr kernels exist only for a first derivative along one axis, so orders 1 / 0 and 0 /
        // 1 pass and the others become 1 / 0.
        if (ksize == -1) {
            if (dx + dy != 1) {
                bdd_img_error(this, "c_bdd_img_opencv::do_edge scharr",
                              "%s() Schaar case forcing order_x / order_y to 1 / 0", "c_bdd_img_opencv::do_edge");
                dx = 1;
                dy = 0;
            }
        } else if (dx + dy == 0) {
            bdd_img_error(this, "c_bdd_img_opencv::do_edge sobel", "%s() Sobel forcing order_x / order_y to 1 / 0",
                          "c_bdd_img_opencv::do_edge");
            dx = 1;
            dy = 0;
        } else {
            // A derivative order must be below the kernel size: size 5 allows up to 4, and an
            // order of 30 is cut to that. Size 1 is the exception, because OpenCV then uses three
            // taps along the derived axis, which allows order 2.
            const INT32 top = ksize == 1 ? 2 : ksize - 1;
            dx = dx > top ? top : dx;
            dy = dy > top ? top : dy;
        }
        cv::Sobel(*_src_cur, op.result->umat, -1, dx, dy, ksize, scale, delta, cv::BORDER_DEFAULT);
    }
    op_end(op);
}

// Takes a single-channel 8-bit image only. The three checks come before op_begin and leave a
// status that says which condition failed, with the image passed on unchanged. Float is tested
// ahead of the general depth test so that it gets its own message.
void c_bdd_img_opencv::do_canny(c_cv_op& op)
{
    if (_src_cur->channels() > 1) {
        op.status = CV_STATUS_1_CHANNEL;
        return;
    }
    if (src_is_float) {
        op.status = CV_STATUS_NOT_ON_FLOAT;
        return;
    }
    if (_src_cur->depth() != CV_8U) {
        op.status = CV_STATUS_8BITS_ONLY;
        return;
    }
    op_begin(op);
    const INT32 a = canny_size <= 0 ? 3 : canny_size == 1 ? 5 : 7;
    // Larger Sobel kernels give larger gradients, so the thresholds are scaled by the square of
    // the aperture to stay usable when it changes. A threshold of 0.1 becomes 230.4 for aperture 3
    // (9 * 256 * 0.1) and 640 for aperture 5.
    const FLOAT32 low = static_cast<FLOAT32>(a * a * 256) * canny_threshold_min;
    const FLOAT32 high = static_cast<FLOAT32>(a * a * 256) * canny_threshold_max;
    cv::Canny(*_src_cur, op.result->umat, low, high, a, canny_l2gradient);
    op_end(op);
}

namespace {

// The sizes are radii around the centre pixel, so the sides are odd by construction: sx = 2 and sy
// = 0 give a 5 x 1 element. Both at 0 give a single pixel, which leaves the image unchanged. An
// unknown type falls back to the rectangle.
cv::Mat structuring_element(INT32 type, INT32 sx, INT32 sy)
{
    const INT32 shape = type == 1 ? cv::MORPH_CROSS : type == 2 ? cv::MORPH_ELLIPSE : cv::MORPH_RECT;
    return cv::getStructuringElement(shape, cv::Size(2 * sx + 1, 2 * sy + 1), cv::Point(sx, sy));
}

}  // namespace

void c_bdd_img_opencv::do_erode(c_cv_op& op)
{
    if (src_is_float) {
        op.status = CV_STATUS_NOT_ON_FLOAT;
        return;
    }
    op_begin(op);
    const cv::Mat element = structuring_element(erode_type, erode_size_x, erode_size_y);
    // The default border value has a special meaning in OpenCV: pixels outside the image don't
    // take part in the minimum. An ordinary constant such as 0 would eat into the image from its
    // edges.
    cv::erode(*_src_cur, op.result->umat, element, cv::Point(-1, -1), erode_iteration, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    op_end(op);
}

void c_bdd_img_opencv::do_dilate(c_cv_op& op)
{
    if (src_is_float) {
        op.status = CV_STATUS_NOT_ON_FLOAT;
        return;
    }
    op_begin(op);
    const cv::Mat element = structuring_element(dilate_type, dilate_size_x, dilate_size_y);
    // As with erosion, the default border value keeps outside pixels out of the result, here out
    // of the maximum.
    cv::dilate(*_src_cur, op.result->umat, element, cv::Point(-1, -1), dilate_iteration, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    op_end(op);
}

// Float images are mirrored around the range 0 to 1, so 0.2 becomes 0.8 and 1.5 becomes -0.5.
// Integer images have their bits flipped, so 10 becomes 245 in 8 bits. An alpha channel is
// inverted along with the colours.
void c_bdd_img_opencv::do_invert(c_cv_op& op)
{
    op_begin(op);
    if (src_is_float)
        cv::subtract(cv::Scalar::all(1.0), *_src_cur, op.result->umat, cv::noArray(), -1);
    else
        cv::bitwise_not(*_src_cur, op.result->umat);
    op_end(op);
}

// A real copy, not a second reference: the matrix behind _src_cur is written again by the next
// frame, and a shared one would make previous equal to the current image.
void c_bdd_img_opencv::store_previous_frame()
{
    _src_cur->copyTo(extra->previous);
}

// Measures the motion between the previous frame and this one. The dense method gives one vector
// for each pixel; the sparse one gives a list of tracked corner positions. Both work on state kept
// between frames: extra->previous, and for the dense method also the last result.
void c_bdd_img_opencv::do_optical_flow(c_cv_op& op)
{
    if (_src_cur->channels() > 1) {
        op.status = CV_STATUS_1_CHANNEL;
        bdd_img_error(this, "c_bdd_img_opencv::do_optical_flow", "optical flow need mono image ( for now ? )");
        return;
    }
    const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_opencv::do_optical_flow");
    if (ext == nullptr)
        return;
    op_begin(op);
    const INT32 flags = (optical_flow_initial_flow ? cv::OPTFLOW_USE_INITIAL_FLOW : 0) +
                        (optical_flow_gaussian ? cv::OPTFLOW_FARNEBACK_GAUSSIAN : 0);
    const INT32 poly_n = optical_flow_poly_n == 0 ? 5 : 7;
    cv::UMat& result = op.result->umat;
    // The result isn't cleared between frames, because with the initial-flow flag it is an input
    // too: the last flow is the starting guess for the next. It must then have the frame's size
    // and two float channels, which also fails after a switch from the sparse method and causes a
    // restart.
    if (optical_flow_farneback) {
        // A new size starts again from a zero flow, measured against the
        // frame itself.
        if (result.cols != _src_cur->cols || result.rows != _src_cur->rows || result.type() != CV_32FC2) {
            result.release();
            result.create(_src_cur->rows, _src_cur->cols, CV_32FC2);
            result.setTo(cv::Scalar::all(0));
            store_previous_frame();
        }
        ext->calc_optical_flow_farneback(extra->previous, *_src_cur, result, optical_flow_pyr_scale,
                                        optical_flow_levels, optical_flow_winsize, optical_flow_iters, poly_n,
                                        optical_flow_poly_sigma, flags);
    } else {
        // Sparse: corners of the previous frame tracked into this one, one
        // point a row; the first frame (or a new size) is tracked against
        // itself.
        if (extra->previous.cols != _src_cur->cols || extra->previous.rows != _src_cur->rows ||
            extra->previous.type() != _src_cur->type())
            store_previous_frame();
        // Up to 100 corners are searched for again in each frame, at least 7 pixels apart. There
        // are no tracks running over several frames; each result covers one step.
        std::vector<cv::Point2f> corners;
        cv::goodFeaturesToTrack(extra->previous, corners, 100, 0.3, 7, cv::noArray(), 3, false, 0.04);
        if (corners.empty()) {
            // Tells op_end that there is nothing to show. Without it, the points of an earlier
            // frame would still be in the matrix and would be taken for the current result.
            result.release();
        } else {
            std::vector<uchar> status;
            std::vector<float> error;
            ext->calc_optical_flow_pyr_lk(extra->previous, *_src_cur, corners, result, status, error,
                                         cv::Size(15, 15), 3,
                                         cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10, 0.03),
                                         0, 0.0001);
            // Turns a row of points into a column without copying them: 40 corners come back as 1
            // x 40 and leave as 40 x 1, still with x and y as two channels.
            if (result.rows == 1 && result.cols > 1)
                result = result.reshape(2, result.cols);
        }
    }
    // Has to come before op_end, which points _src_cur at the flow result; stored later, previous
    // would hold motion vectors instead of the image. It is also done when no corner was found, so
    // that the next frame is compared with this one.
    store_previous_frame();
    op_end(op);
}

// Reports why the step gives no result, testing the image's format first. It opens no range or
// meter, so neither op_begin nor op_end is involved.
void c_bdd_img_opencv::inpaint_status(c_cv_op& op)
{
    if (src_is_float)
        op.status = CV_STATUS_NOT_ON_FLOAT;
    else if (_src_cur == nullptr || (_src_cur->channels() != 1 && _src_cur->channels() != 3))
        op.status = CV_STATUS_1_OR_3_CHANNEL;
    else
        op.status = CV_STATUS_UNIMPLEMENTED;
}

// Gives each pixel its distance to the nearest zero pixel, then scales it to the chosen output
// type. The work goes through three matrices: an 8-bit copy of the input if needed, the fp32
// distances, and the scaled result.
void c_bdd_img_opencv::do_distance(c_cv_op& op)
{
    op_begin(op);
    if (_src_cur->type() != CV_8UC1) {
        PUSH_RANGE_DIRECT("src cv::convertTo 8bits", 0xFF40A0FFu);
        // The transform reads 8-bit, one-channel images. Values are rounded without scaling, so in
        // a float image 0.4 becomes 0 and counts as a target while 0.6 becomes 1. The number of
        // channels isn't changed: a colour image is still refused by the transform with an
        // exception, which process catches.
        _src_cur->convertTo(extra->distance_src_8, CV_8U, 1, 0);
        POP_RANGE_DIRECT();
        _src_cur = &extra->distance_src_8;
    }
    static const INT32 types[] = {cv::DIST_L1,   cv::DIST_L2,    cv::DIST_C,     cv::DIST_L12,
                                  cv::DIST_FAIR, cv::DIST_WELSCH, cv::DIST_HUBER, cv::DIST_USER};
    static const INT32 masks[] = {cv::DIST_MASK_3, cv::DIST_MASK_5, cv::DIST_MASK_PRECISE};
    const INT32 type_index = dist_type < 0 ? 0 : dist_type > 7 ? 7 : dist_type;
    const INT32 size_index = dist_size < 0 ? 0 : dist_size > 2 ? 2 : dist_size;
    // The first three metrics use the chosen mask. From position 3 ("L12") up, the precise mask is
    // used whatever dist_size says.
    const INT32 mask = type_index > 2 ? cv::DIST_MASK_PRECISE : masks[size_index];
    PUSH_RANGE_DIRECT("cv::distanceTransform", 0xFF40A0FFu);
    cv::distanceTransform(*_src_cur, extra->distance_map, types[type_index], mask, CV_32F);
    POP_RANGE_DIRECT();
    // Factor and offset are fractions of the full range, so one setting gives the same brightness
    // in each type. With a factor of 0.01, a distance of 50 is stored as 128 in 8 bits, 32768 in
    // 16 bits and 0.5 in the float types. With a factor of 1, a distance of one pixel already
    // saturates the integer types.
    switch (dist_out_type) {
    case 0:
        PUSH_RANGE_DIRECT("dst cv::convertTo 8bits", 0xFF40A0FFu);
        extra->distance_map.convertTo(op.result->umat, CV_8U, 256 * dist_factor, 256 * dist_offset);
        break;
    case 1:
        PUSH_RANGE_DIRECT("dst cv::convertTo 16bits", 0xFF40A0FFu);
        extra->distance_map.convertTo(op.result->umat, CV_16U, 65536 * dist_factor, 65536 * dist_offset);
        break;
    case 2:
        PUSH_RANGE_DIRECT("dst cv::convertTo fp16", 0xFF40A0FFu);
        extra->distance_map.convertTo(op.result->umat, CV_16F, dist_factor, dist_offset);
        break;
    default:
        PUSH_RANGE_DIRECT("dst cv::convertTo fp32", 0xFF40A0FFu);
        extra->distance_map.convertTo(op.result->umat, CV_32F, dist_factor, dist_offset);
        break;
    }
    // Closes the range opened inside the switch; a new case must open exactly one as well.
    POP_RANGE_DIRECT();
    op_end(op);
}
