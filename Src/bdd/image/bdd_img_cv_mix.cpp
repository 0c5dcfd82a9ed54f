// The OpenCV mix module: factory, parameter table and binding, the source
// checks and the eight operations. The CUDA path is not built: without a
// CUDA device opencv_cuda_use stays off and the transparent matrices (the
// processor or OpenCL) run every mix. View thread only.
#include "bdd/image/bdd_img_cv_mix.h"

#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/core/cuda.hpp>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "object/factory.h"
#include "object/param.h"

// Runs one pixel operation on two source matrices and hands the outcome to a destination image.
// Each update fetches both sources, refuses pairs that differ in channels or depth, then lets
// mix() order the operands, compute into the module's own matrix and pass that on. The parameter
// macro is expanded once for the table and once for the storage addresses, so both keep the same
// row order.
struct c_bdd_img_cv_mix::results {
    cv::cuda::GpuMat gpu;
    cv::UMat umat;
};

namespace {

using namespace bdd_img_rows;

// Indexed by the mix_kind value, so the order must follow that enum: entry 2, "A-B", labels A_B.
const char* const mix_names[] = {"ADD", "ABS(A-B)", "A-B", "B-A", "MIN", "MAX", "MUL", "DIV"};

// Rows 33 to 37: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define BDD_IMG_CV_MIX_ROWS(R)                                                                   \
    R(&mix_method, param_type::Symbolic, "mix_method", 1, 0, 0, 7, mix_names)                    \
    R(&factor_a, param_type::Fp32, "factor_a", 0, 1, LOWEST, LARGEST, nullptr)                   \
    R(&factor_b, param_type::Fp32, "factor_b", 0, 1, LOWEST, LARGEST, nullptr)                   \
    R(&offset, param_type::Fp32, "offset", 1, 0, LOWEST, LARGEST, nullptr)                       \
    R(&scale, param_type::Fp32, "scale", 0, 1, LOWEST, LARGEST, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_mix, c_bdd_img, "bdd_img_cv_mix", "Image OpenCV Mix", "bdd_img_cv_mix",
                      "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_cv_mix::param_table()
{
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 28)
                                           BDD_IMG_SRC_2_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_CV_MIX_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "38 rows");
    return rows;
}

c_bdd_img_cv_mix::c_bdd_img_cv_mix(c_factory_base* factory)
    : c_bdd_img(factory), result(std::make_unique<results>())
{
    param_init_with(param_table(), PARAM_NB);
}

// The destructor is defined here because the unique_ptr needs the complete results type to delete
// it.
c_bdd_img_cv_mix::~c_bdd_img_cv_mix()
{
    close(this);
}

void c_bdd_img_cv_mix::close(c_bdd_img_cv_mix* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_cv_mix::close");
        return;
    }
    module->result->umat.release();
    module->result->gpu.release();
}

const cv::UMat& c_bdd_img_cv_mix::mat_result() const
{
    return result->umat;
}

void c_bdd_img_cv_mix::param_bind()
{
    c_param* header = get_param_header();
    INT32 index = attach_params(true, false);  // rows 0 to 32
    void* const storage[] = {
#define MIX_STORAGE(storage, ...) storage,
        BDD_IMG_CV_MIX_ROWS(MIX_STORAGE)
#undef MIX_STORAGE
    };
    // Without a full table of 38 rows, the mix rows are left unbound rather than written past its
    // end.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    // The index enters as 32, the last row bound by the base, and is raised before use: mix_method
    // lands in row 33 and scale in row 37.
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_cv_mix::update()
{
    if (!update_mat_src_2())
        return;
    if (_src_cur == nullptr || src2_cur == nullptr)
        return;
    if (_src_cur->channels() != src2_cur->channels()) {
        bdd_img_error(nullptr, "c_bdd_img_cv_mix::update",
                      "c_bdd_img_cv_mix : source have different channels number %d and %d", _src_cur->channels(),
                      src2_cur->channels());
        return;
    }
    // Operands of different depths (one made float by the common option)
    // are refused before any operation.
    if (_src_cur->depth() != src2_cur->depth()) {
        is_mat_equal(*_src_cur, *src2_cur);
        return;
    }
    try {
        mix();
    } catch (const cv::Exception& e) {
        // Channels and depth were compared above but sizes were not; OpenCV throws on operands it
        // cannot combine, and the destination write is then skipped.
        bdd_img_error(nullptr, "c_bdd_img_cv_mix::mix", "Open CV Exception : %s", e.what());
    }
}

void c_bdd_img_cv_mix::mix()
{
    // Swapping happens before the operation, so A_B then yields B minus A, and factor_a weights
    // source B.
    const cv::UMat& first = swap_src ? *src2_cur : *_src_cur;
    const cv::UMat& second = swap_src ? *_src_cur : *src2_cur;
    do_mix_cpu(first, second, result->umat);
    update_dst_index(result->umat, image_dst_base, src_bgr, false);
}

bool c_bdd_img_cv_mix::do_mix_cpu(const cv::UMat& a, const cv::UMat& b, cv::UMat& out)
{
    PUSH_RANGE_DIRECT("c_bdd_img_cv_mix::do_mix_cpu", 0xFF80FF40u);
    switch (mix_method) {
    // The offset is in units of 256 levels: 0.5 adds 128. The -1 keeps the sources' depth, so
    // 8-bit sums saturate at 255.
    case ADD: cv::addWeighted(a, factor_a, b, factor_b, static_cast<double>(offset * 256.0f), out, -1); break;
    case ABS_A_B: cv::absdiff(a, b, out); break;
    // On unsigned pixels a negative difference saturates to 0, unlike ABS_A_B: 50 - 80 gives 0,
    // not 30.
    case A_B: cv::subtract(a, b, out, cv::noArray(), -1); break;
    case B_A: cv::subtract(b, a, out, cv::noArray(), -1); break;
    case MIN: cv::min(a, b, out); break;
    case MAX: cv::max(a, b, out); break;
    // Dividing by 256 brings an 8-bit product back into range: 200 * 100 at scale 1 gives 20000 /
    // 256, stored as 78.
    case MUL: cv::multiply(a, b, out, static_cast<double>(scale / 256.0f), -1); break;
    // Also takes any value outside the enum. The factor 256 keeps ratios below one visible in 8
    // bits: 100 / 200 at scale 1 gives 128.
    default: cv::divide(a, b, out, static_cast<double>(scale * 256.0f), -1); break;
    }
    POP_RANGE_DIRECT();
    return true;
}
