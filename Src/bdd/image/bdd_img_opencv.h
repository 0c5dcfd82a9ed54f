#pragma once
// c_bdd_img_opencv: the general OpenCV image module. Each frame its base
// prepares the source matrix; the module runs its chain of operations
// (conversion, blur, brightness-contrast, equalisation, denoising,
// bilateral filter, edges, Canny, erosion and dilation, inversion, a second
// brightness-contrast, optical flow), the inpainting status and the distance
// transform, each with its own switch, destination, settings and meter, and
// writes the end of the chain into image_dst_base. View thread only.
#include <memory>

#include "base/o_str.h"
#include "bdd/image/bdd_img.h"

class c_speed;
class c_speed_ui;
class c_bdd_img_opencv;

// One operation of the chain: its switch, last status, meter and the meter's
// UI object (a child of the module), destination (-1 image_dst_base, -2 none,
// 0 and up a bank slot), owner and name.
class c_cv_op {
public:
    c_cv_op();
    ~c_cv_op();
    c_cv_op(const c_cv_op&) = delete;
    c_cv_op& operator=(const c_cv_op&) = delete;

    // The owner, a meter named after the operation and its UI object.
    void init(c_bdd_img_opencv* module, C_PCHAR op_name);
    // Binds the group's title (its comment shows the status while enabled),
    // enable and destination rows, from the title at `index`; index then
    // stands on the destination row.
    void bind_params(INT32& index);
    // Binds the next row, the group's timing link, to the meter's UI object.
    void attach_timing(INT32& index);

    bool enable = false;
    INT32 status = 1;  // cv_status
    std::unique_ptr<c_speed> meter;
    c_speed_ui* meter_ui = nullptr;
    INT32 destination = -2;
    c_bdd_img_opencv* owner = nullptr;
    struct results;  // the result matrices (UMat and GpuMat)
    std::unique_ptr<results> result;
    o_str name;
};

class c_bdd_img_opencv : public c_bdd_img {
public:
    explicit c_bdd_img_opencv(c_factory_base* factory = get_factory());
    ~c_bdd_img_opencv() override;
    // "bdd_img_opencv" ("Image OpenCV", sub menu "Image").
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    void param_bind() override;
    // Releases the module's extra matrices and the update meter.
    void dealloc() override;
    static void dealloc(c_bdd_img_opencv* module);

    // The operations, in member order.
    enum op_index : INT32 {
        OP_CONVERT,
        OP_EQUALIZE,
        OP_DENOISE,
        OP_BILATERAL,
        OP_BLUR,
        OP_BC,
        OP_BC_2,
        OP_INVERT,
        OP_EDGE,
        OP_CANNY,
        OP_DILATE,
        OP_ERODE,
        OP_OPTICAL_FLOW,
        OP_INPAINTING,
        OP_DISTANCE,
        OP_NB
    };
    static constexpr INT32 PARAM_NB = 157;

    // The chain, the inpainting status, the distance transform and the
    // final write (one call a frame with a source).
    void process();
    void op_begin(c_cv_op& op);
    void op_end(c_cv_op& op);
    // True when the CUDA back-end is chosen (use_cuda and opencv_cuda_use).
    bool on_gpu() const;

    void do_convert(c_cv_op& op);
    void do_blur(c_cv_op& op);
    void do_blur_gauss(c_cv_op& op);
    void do_bc(c_cv_op& op, FLOAT32 min, FLOAT32 max);
    void do_equalize_hist(c_cv_op& op);
    void do_denoise(c_cv_op& op);
    void do_bilateral(c_cv_op& op);
    void do_edge(c_cv_op& op);
    void do_canny(c_cv_op& op);
    void do_dilate(c_cv_op& op);
    void do_erode(c_cv_op& op);
    void do_invert(c_cv_op& op);
    void do_optical_flow(c_cv_op& op);
    void store_previous_frame();
    void inpaint_status(c_cv_op& op);
    void do_distance(c_cv_op& op);

    c_cv_op* op_cur = nullptr;
    std::unique_ptr<c_speed> meter_update;
    c_speed_ui* meter_update_ui = nullptr;
    c_cv_op ops[OP_NB];
    FLOAT32 process_time = 0;

    // --- settings, one per row
    INT32 convert_type = 0;
    INT32 blur_method = 2, blur_size_x = 1, blur_size_y = 1;
    FLOAT32 bc_min = 0, bc_max = 1, bc2_min = 0, bc2_max = 1;
    FLOAT32 denoise_strenght = 3;
    INT32 denoise_template_size = 7, denoise_windows_size = 21;
    INT32 bilateral_size = 1;
    FLOAT32 bilateral_sigma_color = 0, bilateral_sigma_space = 0;
    bool edge_laplacian = false;
    INT32 edge_size = 0;
    FLOAT32 edge_offset = 0, edge_scale = 1;
    INT32 sobel_order_x = 0, sobel_order_y = 0;
    FLOAT32 canny_threshold_min = 1, canny_threshold_max = 1;
    INT32 canny_size = 0;
    bool canny_l2gradient = false;
    bool dilate_first = false;
    INT32 erode_type = 0, erode_size_x = 0, erode_size_y = 0, erode_iteration = 1;
    INT32 dilate_type = 0, dilate_size_x = 0, dilate_size_y = 0, dilate_iteration = 1;
    FLOAT32 optical_flow_pyr_scale = 0.5f;
    INT32 optical_flow_levels = 1, optical_flow_winsize = 1, optical_flow_iters = 1, optical_flow_poly_n = 1;
    FLOAT32 optical_flow_poly_sigma = 1.1f;
    bool optical_flow_initial_flow = false, optical_flow_gaussian = false, optical_flow_farneback = true;
    FLOAT32 inpaint_smooth_resize_x = 0.2f, inpaint_smooth_resize_y = 0.2f, inpaint_smooth_radius = 5;
    INT32 inpaint_smooth_no_depth = 0;
    INT32 dist_type = 0, dist_size = 0, dist_out_type = 0;
    FLOAT64 dist_factor = 1, dist_offset = 0;

    struct extra_mats;  // equalisation, previous frame, distance map and source
    std::unique_ptr<extra_mats> extra;

    // The parameter table.
    static const c_param_def* param_table();
};
