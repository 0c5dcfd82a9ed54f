#pragma once
// c_bdd_img_base and c_bdd_img: the bases of the image-processing modules.
// They choose a source image in the 2D bank, bring it into an OpenCV working
// matrix (crop, one channel, equalisation, rotation, float, resize), and
// write a result back into a bank slot with a new change id. The parameter
// blocks every image module's table starts with are in bdd_img_rows.h.
// View thread only.
#include <memory>

#include "base/o_str.h"
#include "base/types.h"
#include "bdd/bdd.h"
#include "bdd/img_bank.h"
#include "image/img_hold.h"

struct _IplImage;
struct c_img_ipl;
namespace cv {
class Mat;
class UMat;
namespace cuda {
class GpuMat;
}
}  // namespace cv


class c_bdd_img_base : public c_bdd {
public:
    explicit c_bdd_img_base(c_factory_base* factory);
    ~c_bdd_img_base() override;
    // "bdd_img_base" ("Bdd Image Base", under "bdd"), abstract.
    static c_factory_base* get_factory();

    // False for a null image or one whose change id is src_change_id;
    // otherwise records the id, counts the image and gives true.
    bool is_new_image(const c_img_2d* image);

    INT32 process_index = -1;  // new source images accepted
    INT32 image_src = 0;       // bind of the first source; -1 the bank's current
    INT32 src_change_id = 0;   // change id of the last accepted source
};

struct bdd_img_mats;

class c_bdd_img : public c_bdd_img_base {
public:
    explicit c_bdd_img(c_factory_base* factory);
    ~c_bdd_img() override;
    // "bdd_img" ("Bdd Image", under "bdd_img_base"), abstract.
    static c_factory_base* get_factory();

    // Row counts of the blocks of bdd_img_rows.h.
    static constexpr INT32 HEAD_NB = 4;
    static constexpr INT32 BASE_NB = 23;
    static constexpr INT32 SRC_2_NB = 6;
    static constexpr INT32 GEOMETRY_NB = 18;

    // --- binding (each gives or advances the position of the last row bound)
    INT32 attach_params(bool two_sources, bool geometry);
    INT32 attach_params_head();
    void attach_params_base(INT32* last, bool two_sources, bool geometry);
    void attach_params_src_2(INT32* last);
    void attach_params_img(INT32* last);
    // Sets mono and locks the parameter "mono" (any case) when there is one.
    void enable_mono_param();
    // The text of the group img_src...: "0->1", "2,3->1 Cuda Mono Crop 320x240".
    C_PCHAR build_info_text(bool two_sources, bool geometry);

    // --- source
    // One source image of the bank, or null when there is nothing to process.
    c_img_2d* update_part_low(INT32 bind, INT32* last_change_id, INT32* width, INT32* prev_width, INT32* height,
                              INT32* prev_height);
    bool update_img_src();
    bool update_mat_src(bool* converted);
    bool update_mat_src_2();
    bool convert_to_mono(cv::UMat** current, INT32 pixel_format, INT32 component, cv::UMat& destination);
    // The source as a classic image header (8-bit, or float for a float
    // image), or its one-channel grey copy by image_component when mono is on
    // and the image is not float; false without a new source or with one
    // whose pixels the header can't show. ipl_src() is the view made.
    virtual bool update_img_ipl();
    struct _IplImage* ipl_src() const { return _ipl_src; }
    static bool is_mat_equal(const cv::UMat& a, const cv::UMat& b);

    // --- destination
    INT32 get_dst_index(INT32 index) const { return index == -1 ? image_dst_base : index; }
    void update_dst_index(INT32 index, bool upload = false);
    void update_dst_index(const cv::UMat& matrix, INT32 index, bool red_third, bool upload);
    void update_dst_index(const cv::Mat& matrix, INT32 index, bool red_third, bool upload);
    void update_img_dst(c_img_2d* image, INT32 index);
    void update_img_dst(c_img_2d* image);
    void update_img_dst(INT32 index);
    // A classic image header of channel_nb 8-bit channels over the
    // destination slot (-1: image_dst_base), sized as the source header, as
    // c_img_ipl::build makes it; false when it can't be made.
    bool build_ipl_dst(c_img_ipl* view, INT32 index, const _IplImage* source, INT32 channel_nb);

    // Releases every working matrix; the next source read rebuilds them.
    void release_img_src();
    // The same through a module pointer that may be null (reported).
    static void release_img_src(c_bdd_img* module);

    // The current working matrices (null when none).
    cv::UMat* src_cur() const { return _src_cur; }
    cv::UMat* src2_cur_mat() const { return src2_cur; }

    // The image module whose source read ran last.
    static c_bdd_img* last_img_module;

    // --- source and destination
    INT32 image_b = 0;
    INT32 image_b_src_size_x = 0, image_b_src_size_y = 0;
    INT32 image_b_prev_size_x = 0, image_b_prev_size_y = 0;
    INT32 src2_change_id = 0;
    INT32 resize_src = 0;  // 0 "No", 1 "scr_a", 2 "src_b"
    bool swap_src = false;
    INT32 image_b_component = 0;
    INT32 image_dst_base = 0;
    bool move_to_quorvel = false;
    INT32 image_src_size_x = 0, image_src_size_y = 0;
    o_str image_src_format;
    INT32 image_dst_size_x = 0, image_dst_size_y = 0;
    o_str image_dst_format;
    INT32 src_format = 50, dst_format = 50;
    c_img_hold<c_img_2d> src_img;  // the bank's, held from the update
    c_bdd_img* prev_img_module = nullptr;

    // --- processing switches
    bool force_compute = false, verbose = false, image_src_prev = false;
    bool use_cuda = false, use_opencl = false, use_opengl_tex = false, mono = false;
    INT32 image_component = 0;
    FLOAT32 mono_compo_factor1 = 0, mono_compo_factor2 = 0, mono_compo_offset = 0;
    bool mono_equalize_histogram = false;
    bool to_float = false;  // the parameter "float"

    // --- geometry
    bool crop = false;
    FLOAT32 crop_left = 0, crop_right = 0, crop_bottom = 0, crop_top = 0;
    INT32 crop_size_x = 0, crop_size_y = 0;
    bool resize = false;
    FLOAT32 resize_fx = 0, resize_fy = 0;
    INT32 resize_interpolation = 0;
    INT32 resize_size_x = 0, resize_size_y = 0;
    bool rotate = false;
    INT32 rotate_angle = 0;

    // --- state of the last conversion
    bool geometry_bound = false;
    bool crop_done = false, resize_done = false;
    bool size_changed = false;
    INT32 size_x = 0, size_y = 0, size_prev_x = 0, size_prev_y = 0;
    bool cuda_on = false;
    bool src_bgr = false, src2_bgr = false;
    bool src_is_float = false, src_is_mono = false;
    bool new_src = false;

protected:
    cv::UMat* _src_cur = nullptr;
    cv::cuda::GpuMat* _src_cur_gpu = nullptr;
    cv::UMat* src2_cur = nullptr;
    cv::cuda::GpuMat* src2_cur_gpu = nullptr;
    struct _IplImage* _ipl_src = nullptr;
    std::unique_ptr<bdd_img_mats> mats;  // the working matrices

private:
    bool update_mat_src_private(bool* converted);
    bool apply_crop(bool* converted);
    bool apply_rotation_float_resize(bool* converted);
};
