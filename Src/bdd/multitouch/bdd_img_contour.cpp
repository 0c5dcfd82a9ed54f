// The contour module (bdd_img_contour.h): factory, the 89-row parameter
// table and its binding, the update with its contour search and the offer
// to the destination blob module, the transfer, the points and the drawing.
// View thread only.
#include "bdd/multitouch/bdd_img_contour.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/blob_draw.h"
#include "gol/core/color_cache.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

// Turns the bright regions of an 8-bit single-channel image into blobs with an outline, a centre,
// a box, an area and an angle. When update gets a new image it places the model rectangle, then
// process runs find_blob_contour, which empties and refills the kept and discarded lists; drawing,
// point copying and transfer only read those lists. Coordinates go from pixels to unit values
// between 0 and 1, then to model units, and the steps in the search depend on which of these is in
// force. Offering to the destination only registers this module as a source; blobs are copied when
// transfer_blobs_to is called. Parameters are tied to members by row position, so the row list,
// the row constants and the binding loop must stay in step.
c_bdd_img_contour* c_bdd_img_contour::current = nullptr;

namespace {

using namespace bdd_img_rows;

const char* const contour_dst_names[] = {"base", nullptr};
// The position in this list is the stored value of contour_mode and also the index into the modes
// array in find_blob_contour, so both must keep the same order and length.
const char* const contour_mode_names[] = {"External", "All", "All_then_two_level", "All_then_full_hierarchy",
                                          nullptr};
// The use_model row has no storage in the row list; param_attach links it through
// attach_model_param instead.
const char* const use_model_names[] = {"CURRENT", "Owner", nullptr};

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 F32 = param_type::Fp32;

// Rows 27 to 88: R(storage, type, name, default, inactive, minimum, maximum, options).
#define CONTOUR_ROWS(R)                                                                                          \
    R(nullptr, param_type::None | PARAM_TYPE_NOT_SAVED, "Bdd_ui_pref->", 0, 0, 0, 0, nullptr)                   \
    R(&draw_in_texture, BOOL, "draw_in_texture", 1, 0, 0, 1, nullptr)                                            \
    R(&contour_dst, param_type::Symbolic_negative, "contour_dst", 0, -1, -1, I32_MAX, contour_dst_names)        \
    R(&contour_dst_clear, BOOL, "contour_dst_clear", 0, 1, 0, 1, nullptr)                                        \
    R(nullptr, GROUP, "How...", 21, 0, 0, 0, nullptr)                                                            \
    R(&band_nb, I32, "band_nb", 1, 0, 0, I32_MAX, nullptr)                                                       \
    R(&threshold, F32, "threshold", 1, 0, 0, LARGEST, nullptr)                                                   \
    R(&contour_mode, param_type::Symbolic, "contour_mode", 0, 1, 0, 3, contour_mode_names)                      \
    R(&blob_point_nb_filter, BOOL, "blob_point_nb_filter", 1, 0, 0, 1, nullptr)                                  \
    R(&blob_point_nb_min, I32, "blob_point_nb_min", 2, 1, 1, I32_MAX, nullptr)                                   \
    R(&blob_point_nb_max, I32, "blob_point_nb_max", 12, 10, 1, I32_MAX, nullptr)                                 \
    R(&blob_area_filter, BOOL, "blob_area_filter", 1, 0, 0, 1, nullptr)                                          \
    R(&blob_area_min, F32, "blob_area_min", 1, 0, 0, LARGEST, nullptr)                                           \
    R(&blob_area_max, F32, "blob_area_max", 0, 1, 0, LARGEST, nullptr)                                           \
    R(&blob_size_x_filter, BOOL, "blob_size_x_filter", 1, 0, 0, 1, nullptr)                                      \
    R(&blob_size_x_min, F32, "blob_size_x_min", 1, 0, 0, LARGEST, nullptr)                                       \
    R(&blob_size_x_max, F32, "blob_size_x_max", 0, 1, 0, LARGEST, nullptr)                                       \
    R(&blob_size_y_filter, BOOL, "blob_size_y_filter", 1, 0, 0, 1, nullptr)                                      \
    R(&blob_size_y_min, F32, "blob_size_y_min", 1, 0, 0, LARGEST, nullptr)                                       \
    R(&blob_size_y_max, F32, "blob_size_y_max", 0, 1, 0, LARGEST, nullptr)                                       \
    R(&contour_wanted, BOOL, "contour_wanted", 0, 1, 0, 1, nullptr)                                              \
    R(&polygon_approximation, BOOL, "polygon_approximation", 1, 0, 0, 1, nullptr)                                \
    R(&polygon_approximation_factor, F32, "polygon_approximation_factor", 1, 0.02f, 0, LARGEST, nullptr)         \
    R(&bounding_find_angle, BOOL, "bounding_find_angle", 1, 0, 0, 1, nullptr)                                    \
    R(&bounding_find_y_max, BOOL, "bounding_find_y_max", 1, 0, 0, 1, nullptr)                                    \
    R(&bounding_find_y_max_distance, F32, "bounding_find_y_max_distance", 1, 0.1f, 0, LARGEST, nullptr)          \
    R(&contour_discarded_nb, LOCKED_I32, "contour_discarded_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                \
    R(&contour_nb, LOCKED_I32, "contour_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                                    \
    R(&contour_point_nb, LOCKED_I32, "contour_point_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                        \
    R(&center[0], F32, "center_x", 1, 0, LOWEST, LARGEST, nullptr)                                               \
    R(&center[1], F32, "center_y", 1, 0, LOWEST, LARGEST, nullptr)                                               \
    R(&center[2], F32, "center_z", 1, 0, LOWEST, LARGEST, nullptr)                                               \
    R(nullptr, BOOL | PARAM_TYPE_NOT_SAVED, "\"use_model\"", 1, 0, 0, 1, use_model_names)                        \
    R(nullptr, GROUP, "Draw...", 13, 0, 0, 0, nullptr)                                                           \
    R(&center_draw_discarded, BOOL, "center_draw_discarded", 1, 0, 0, 1, nullptr)                                \
    R(&center_draw, BOOL, "center_draw", 1, 0, 0, 1, nullptr)                                                    \
    R(&center_draw_size, F32, "center_draw_size", 0, 1, LOWEST, LARGEST, nullptr)                                \
    R(&contour_draw_discarded, BOOL, "contour_draw_discarded", 1, 0, 0, 1, nullptr)                              \
    R(&contour_draw, BOOL, "contour_draw", 1, 0, 0, 1, nullptr)                                                  \
    R(&contour_draw_alpha, F32, "contour_draw_alpha", 0, 1, LOWEST, LARGEST, nullptr)                            \
    R(&contour_draw_as_quad, BOOL, "contour_draw_as_quad", 1, 0, 0, 1, nullptr)                                  \
    R(&bounding_draw, BOOL, "bounding_draw", 1, 0, 0, 1, nullptr)                                                \
    R(&bounding_draw_alpha, F32, "bounding_draw_alpha", 0, 1, LOWEST, LARGEST, nullptr)                          \
    R(&bounding_draw_size_u, F32, "bounding_draw_size_u", 0, 1, LOWEST, LARGEST, nullptr)                        \
    R(&bounding_draw_size_v, F32, "bounding_draw_size_v", 0, 1, LOWEST, LARGEST, nullptr)                        \
    R(&bounding_draw_size_factor, F32, "bounding_draw_size_factor", 0, 1, LOWEST, LARGEST, nullptr)              \
    R(&bounding_draw_ellipse, BOOL, "bounding_draw_ellipse", 1, 0, 0, 1, nullptr)                                \
    R(nullptr, GROUP, "Fiducial...", 5, 0, 0, 0, nullptr)                                                        \
    R(&fiducial_active, BOOL, "fiducial_active", 1, 0, 0, 1, nullptr)                                            \
    R(&fiducial_size_min, F32, "fiducial_size_min", 1000, 200, 0, LARGEST, nullptr)                              \
    R(&fiducial_discarded_nb, LOCKED_I32, "fiducial_discarded_nb", 0, 0, I32_MIN, I32_MAX, nullptr)              \
    R(&fiducial_kept_nb, LOCKED_I32, "fiducial_kept_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                        \
    R(&fiducial_draw, BOOL, "fiducial_draw", 1, 0, 0, 1, nullptr)                                                \
    R(nullptr, GROUP, "Transfer...", 8, 0, 0, 0, nullptr)                                                        \
    R(&transfer_bdd_target, param_type::Reference, "transfer_bdd_target", 0, 0, 0, 0, nullptr)                  \
    R(&transfer_center[0], F32, "transfer_center_x", 1, 0, LOWEST, LARGEST, nullptr)                             \
    R(&transfer_center[1], F32, "transfer_center_y", 1, 0, LOWEST, LARGEST, nullptr)                             \
    R(&transfer_center[2], F32, "transfer_center_z", 1, 0, LOWEST, LARGEST, nullptr)                             \
    R(&transfer_size[0], F32, "transfer_size_x", 0, 1, LOWEST, LARGEST, nullptr)                                 \
    R(&transfer_size[1], F32, "transfer_size_y", 0, 1, LOWEST, LARGEST, nullptr)                                 \
    R(&transfer_size[2], F32, "transfer_size_z", 0, 1, LOWEST, LARGEST, nullptr)                                 \
    R(&transfer_size_factor, F32, "transfer_size_factor", 0, 1, LOWEST, LARGEST, nullptr)

// Row positions of the links.
constexpr INT32 ROW_UI_PREF = 27;
// These positions are counted by hand and no assertion covers them. Adding or removing a row above
// one of them in CONTOUR_ROWS means changing the constant, PARAM_NB and the row count carried by
// the enclosing GROUP row, as "Transfer..." carries 8 for the 8 rows after it.
constexpr INT32 ROW_USE_MODEL = 59;
constexpr INT32 ROW_TARGET = 81;

const c_param_def* contour_table()
{
    // The same row list serves here and in param_bind, so definitions and storage cannot get out
    // of order. This is a free function, where member names such as threshold mean nothing, so the
    // row macro used here has to drop the storage argument.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           CONTOUR_ROWS(BDD_IMG_ROW_DEF)};
    // 27 shared rows (0 to 26) plus the 62 of CONTOUR_ROWS make 89. A row added without raising
    // PARAM_NB stops the build here.
    static_assert(std::size(rows) == c_bdd_img_contour::PARAM_NB, "89 rows");
    return rows;
}

// The table and the factory exist before main.
const c_param_def* const contour_table_at_start = contour_table();

// A point of a contour in unit coordinates (pixel centres).
st_point_2d unit_point(const cv::Point& p, const st_contour_scale& s)
{
    // The half pixel moves the point from the pixel's corner to its centre. In an image 100 wide,
    // x = 49 gives 49.5 * 0.01 = 0.495.
    return {(static_cast<FLOAT32>(p.x) + 0.5f) * s.scale_x, (static_cast<FLOAT32>(p.y) + 0.5f) * s.scale_y};
}

// Inside the closed interval between a and b, whichever is larger.
bool within(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    // The bounds may come in either order, so a minimum set above the maximum still describes a
    // range: 5 is within (10, 0). Equal bounds let through just that one value.
    return v >= std::min(a, b) && v <= std::max(a, b);
}

}  // namespace

c_factory_base* c_bdd_img_contour::get_factory()
{
    // A function-local static is built on first use, and its arguments ask the base class for its
    // factory first, so the parent exists whatever order the source files are initialised in.
    static c_factory<c_bdd_img_contour> factory("bdd_img_contour", c_bdd_img::get_factory(), "Image Contour",
                                                "bdd_img_contour", "sub_menu=\"Image\";");
    return &factory;
}

namespace {
// Forces the call during static initialisation, so the factory exists even if no other code has
// asked for it yet.
c_factory_base* const contour_factory_at_start = c_bdd_img_contour::get_factory();
}  // namespace

c_bdd_img_contour::c_bdd_img_contour(c_factory_base* factory) : c_bdd_img(factory)
{
    param_init_with(contour_table(), PARAM_NB);
    enable_mono_param();
}

c_bdd_img_contour::~c_bdd_img_contour()
{
    // The static pointer does not own the module, so it is cleared here to keep it from dangling.
    // If another module has become current since, it is left alone.
    if (current == this)
        current = nullptr;
    release();
}

// Both go together because scale holds a raw pointer to the draw image. find_blob_contour creates
// a new scale when it needs one, and process a new draw image.
void c_bdd_img_contour::release()
{
    draw_image.reset();
    scale.reset();
}

void c_bdd_img_contour::release(c_bdd_img_contour* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_contour::release");
        return;
    }
    module->release();
}

// Ties each row's value to its member. The shared rows are attached first and return the index of
// the last one, 26; the loop increments before use, so the first entry of storage lands on row 27.
void c_bdd_img_contour::param_bind()
{
    c_param* header = get_param_header();
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define CONTOUR_STORAGE(storage, ...) storage,
        CONTOUR_ROWS(CONTOUR_STORAGE)
#undef CONTOUR_STORAGE
    };
    // With a missing or short header, the writes below would run past its end, so the module's own
    // rows stay unbound.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage) {
        ++index;
        // Group titles and link rows have a null storage entry. They still consume an index, which
        // keeps the following rows aligned.
        if (s)
            header[index].value = s;
    }
}

void c_bdd_img_contour::param_attach()
{
    // Storage is bound before the links are made. The size test is repeated below because
    // param_bind returns nothing and may have stopped early.
    param_bind();
    if (get_param_header() == nullptr || _params.nb < PARAM_NB)
        return;
    // The UI colours' link row shows the current UI preference object.
    bdd_ui_pref_link(_params.get_param(ROW_UI_PREF));
    INT32 position = ROW_USE_MODEL;
    attach_model_param(&position);
    // Shows the object resolved so far, which is null until offer_to_destination has found one.
    _params.get_param(ROW_TARGET)->attach_obj(transfer_target());
}

// The pointer goes into the blobs_kept vector, so it holds only until the next search clears that
// list. An index out of range gives null.
c_blob* c_bdd_img_contour::get_blob(INT32 index)
{
    if (index < 0 || index >= get_blob_nb())
        return nullptr;
    return &blobs_kept[static_cast<size_t>(index)];
}

// The target is remembered as a reference number and not as a pointer, so an object that has since
// been deleted is noticed here and gives null. Zero means no target.
c_obj_ui* c_bdd_img_contour::transfer_target() const
{
    if (transfer_target_ref == 0 || !is_obj_ref_valid(transfer_target_ref))
        return nullptr;
    return obj_from_ref(transfer_target_ref);
}

// ---------------------------------------------------------------- update

void c_bdd_img_contour::update()
{
    // Cleared before the active test, so an inactive module does not go on reporting the last
    // frame as new.
    new_frame = false;
    if (!_active)
        return;
    bool converted = false;
    if (update_mat_src(&converted)) {
        new_frame = true;
        INT32 axis = 0;
        FLOAT32 size[3] = {1, 1, 1};
        // If the service is absent or returns false, model_size keeps its earlier value.
        if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
            std::copy(size, size + 3, model_size);
        // Places the rectangle so that unit coordinate 0.5 falls on the centre. With size 4 and
        // centre 1 the offset is -1, and 0.5 * 4 - 1 = 1. Depth has no extent, so z is taken as it
        // is. This must precede process, which maps the blobs with these values.
        model_offset[0] = center[0] - 0.5f * model_size[0];
        model_offset[1] = center[1] - 0.5f * model_size[1];
        model_offset[2] = center[2];
        process();
        // The most recent module to process a new image becomes the current one.
        current = this;
    } else if (_src_cur == nullptr) {
        // With no image at all there is nothing to offer. With an unchanged image the blobs of the
        // last search remain valid and the offer below is still made.
        return;
    }
    offer_to_destination();
}

void c_bdd_img_contour::process()
{
    try {
        // Draws the outlines into an image of the module's own, which then replaces the source as
        // the module's working image. The image is kept between frames and rebuilt only when the
        // source changes size or type.
        if (draw_in_texture) {
            if (draw_image && (draw_image->cols != _src_cur->cols || draw_image->rows != _src_cur->rows ||
                               draw_image->type() != _src_cur->type()))
                release();
            if (!draw_image)
                draw_image = std::make_unique<cv::UMat>(_src_cur->rows, _src_cur->cols, _src_cur->type(),
                                                        cv::Scalar::all(0));
            // The search reads _src_cur, so the switch to the drawn image has to come after it. If
            // the search throws, _src_cur still points to the source.
            find_blob_contour(contour_mode, draw_image.get());
            _src_cur = draw_image.get();
            update_dst_index(contour_dst, false);
        } else {
            find_blob_contour(contour_mode, nullptr);
        }
    } catch (const cv::Exception& e) {
        print_error("Open CV Exception in %s(): %s", "c_bdd_img_contour::process", e.what());
    }
}

void c_bdd_img_contour::offer_to_destination()
{
    // An empty name means no destination. Dropping the reference here also makes the target row
    // show none at the next attach.
    if (transfer_bdd_target.len == 0 || transfer_bdd_target.c_str()[0] == 0) {
        transfer_target_ref = 0;
        return;
    }
    c_obj_ui* target = transfer_target();
    C_PCHAR wanted = transfer_bdd_target.c_str();
    // The remembered target is reused only while it still hangs in a tree and bears the wanted
    // name. Editing the parameter or renaming the target therefore leads to a new search.
    if (target != nullptr && target->_root != nullptr && target->_name_symbo.len == transfer_bdd_target.len &&
        std::memcmp(target->_name_symbo.c_str(), wanted, static_cast<size_t>(transfer_bdd_target.len)) == 0) {
        static_cast<c_bdd*>(target)->add_source(this);
        return;
    }
    // The search widens step by step: this module's own branch, then the parent's branch without
    // this module, then upwards from the grandparent without the parent's branch. A nearer blob
    // module thus wins over a distant one of the same name.
    target = find_in_branch("bdd_blob", wanted);
    if (target == nullptr && _root != nullptr) {
        c_obj_ui* parent = _root;
        target = parent->find_in_branch_skip("bdd_blob", wanted, this);
        if (target == nullptr && parent->_root != nullptr)
            target = parent->_root->find_in_tree_up("bdd_blob", wanted, parent);
    }
    // Storing 0 when nothing is found makes the next call search again, so a destination created
    // later is picked up.
    transfer_target_ref = target ? c_obj_ui::get_obj_ref(target) : 0;
    if (target != nullptr)
        static_cast<c_bdd*>(target)->add_source(this);
}

bool c_bdd_img_contour::find_blob_contour(INT32 mode, cv::UMat* draw_target)
{
    // Cleared before the early returns, so a missing image or an unsupported type leaves no blobs
    // from the previous frame.
    blobs_kept.clear();
    blobs_discarded.clear();
    contour_point_nb = 0;
    if (_src_cur == nullptr)
        return false;
    pixel_scale[0] = 1.0f / static_cast<FLOAT32>(_src_cur->cols);
    pixel_scale[1] = 1.0f / static_cast<FLOAT32>(_src_cur->rows);
    if (_src_cur->type() != CV_8UC1) {
        print_error("%s() only support CV_8UC1 type (8bits)", "c_bdd_img_contour::find_blob_contour");
        contour_discarded_nb = contour_nb = 0;
        return false;
    }
    std::vector<std::vector<cv::Point>> contours;
    PUSH_RANGE_DIRECT("src cv::convertTo 8bits", 0xFF40A0FFu);
    // The threshold goes into a copy of the module's own: the working image
    // may be the bank's own pixels.
    const cv::UMat* searched = _src_cur;
    if (threshold != 0) {
        if (!threshold_image)
            threshold_image = std::make_unique<cv::UMat>();
        // The parameter is a fraction of the 8-bit range. With 0.5 the limit is 128: a pixel of
        // 128 becomes 0, one of 129 keeps its value. findContours treats any non-zero pixel as
        // part of a region.
        cv::threshold(*_src_cur, *threshold_image, threshold * 256, 255.9999999, cv::THRESH_TOZERO);
        searched = threshold_image.get();
    }
    static const int modes[] = {cv::RETR_EXTERNAL, cv::RETR_LIST, cv::RETR_CCOMP, cv::RETR_TREE};
    // The clamp keeps an out-of-range mode from indexing past the array. CHAIN_APPROX_NONE returns
    // every border pixel, which the point count filter below relies on. The hierarchy is not
    // requested, so nested contours arrive as separate entries.
    cv::findContours(*searched, contours, modes[std::clamp(mode, 0, 3)], cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
    POP_RANGE_DIRECT();
    if (!scale)
        scale = std::make_unique<st_contour_scale>();
    if (draw_target)
        scale->draw_target = draw_target;
    scale->scale_x = pixel_scale[0];
    scale->scale_y = pixel_scale[1];
    const st_contour_scale& s = *scale;
    cv::Mat drawing;
    if (draw_target) {
        // Without the clear, outlines from earlier frames stay in the image, since it persists
        // between calls.
        if (contour_dst_clear) {
            // The UI preference's Background colour.
            INT32 c[4] = {0, 0, 0, 0};
            if (bdd_ui_pref_service.color_256)
                bdd_ui_pref_service.color_256(BDD_UI_BACKGROUND, c);
            if (draw_target->channels() == 1)
                draw_target->setTo(cv::Scalar(std::min(c[0], 255)));
            else
                draw_target->setTo(cv::Scalar(c[0], c[1], c[2], c[3]));
        }
        // Maps the UMat for CPU drawing. The mapping ends when this local goes out of scope,
        // before process hands the image on. An empty Mat means that nothing is drawn.
        drawing = draw_target->getMat(cv::ACCESS_RW);
    }
    // A factor of 1 allows a deviation of 2% of the perimeter: a contour 400 pixels long is
    // simplified to within 8 pixels. Zero leaves the outline as found.
    const FLOAT32 k = polygon_approximation ? polygon_approximation_factor * 0.02f : 0.f;
    // The y_max search works on the outline points, so it needs them even when the contour itself
    // is not wanted. With both off, blobs carry no points and contour_point_nb stays 0.
    const bool outline_on = contour_wanted || bounding_find_y_max;
    const FLOAT32 map_scale[2] = {model_size[0], model_size[1]};
    const FLOAT32 map_offset[2] = {model_offset[0], model_offset[1]};
    for (const std::vector<cv::Point>& contour : contours) {
        const INT32 n = static_cast<INT32>(contour.size());
        // Counts border pixels before simplification. A filled square of 10 by 10 pixels counts as
        // 36, although its polygon may have only 4 corners.
        const bool count_refused =
            blob_point_nb_filter && (n < blob_point_nb_min || n > blob_point_nb_max);
        // A refused contour is worth the work only if it will be drawn. Those skipped here do not
        // enter contour_discarded_nb, so that count depends on this drawing option.
        if (count_refused && !contour_draw_discarded)
            continue;
        std::vector<cv::Point> polygon;
        if (k > 0)
            cv::approxPolyDP(contour, polygon, cv::arcLength(contour, true) * k, true);
        else
            polygon = contour;
        c_blob blob;
        if (outline_on) {
            const size_t m = polygon.size();
            for (size_t i = 0; i + 1 < m; i++) {
                blob.contour.points.push_back(unit_point(polygon[i], s));
                if (!drawing.empty())
                    cv::line(drawing, polygon[i], polygon[i + 1], cv::Scalar(0, 255, 0, 255), 1, 8, 0);
            }
        }
        // Such a blob gets only its outline, mapped to model units for drawing; no box, area or
        // angle is computed for it.
        if (count_refused) {
            blob.valid = false;
            polyline_2d_scale_offset(blob.contour, map_scale, map_offset);
            blobs_discarded.push_back(std::move(blob));
            continue;
        }
        bool band = false;
        FLOAT32 band_x = 0, band_y = 0;
        // Replaces the blob's centre by the mean of the points closest to its largest y. With a
        // distance of 0.1 and y values 0.2, 0.75 and 0.8, the limit is 0.7 and the mean y is
        // 0.775. The distance is in unit coordinates, so this must run before the outline is
        // mapped to model units.
        if (bounding_find_y_max && !blob.contour.points.empty()) {
            FLOAT32 top = 0;
            for (const st_point_2d& p : blob.contour.points)
                top = std::max(top, p.y);
            const FLOAT32 limit = top - std::max(bounding_find_y_max_distance, 0.f);
            FLOAT32 sx = 0, sy = 0;
            INT32 count = 0;
            for (const st_point_2d& p : blob.contour.points)
                if (p.y >= limit) {
                    sx += p.x;
                    sy += p.y;
                    count++;
                }
            if (count > 0) {
                const FLOAT64 inv = 1.0 / count;
                band_x = static_cast<FLOAT32>(sx * inv);
                band_y = static_cast<FLOAT32>(sy * inv);
                band = true;
            }
        }
        blob.valid = true;
        if (bounding_find_angle) {
            // Uses the full contour and not the simplified polygon, so the approximation factor
            // does not change box or area.
            const cv::RotatedRect r = cv::minAreaRect(contour);
            blob.x = (r.center.x + 0.5f) * s.scale_x;
            blob.y = (r.center.y + 0.5f) * s.scale_y;
            // The rectangle spans pixel centres, so one pixel is added to cover whole pixels.
            // Columns 20 to 29 of 100 give a centre of 24.5 and a width of 9, hence 0.25 plus or
            // minus 0.05. The extents run along the rectangle's own sides; for a tilted one, x_min
            // and x_max are not its limits on the image axes.
            const FLOAT32 hw = (s.scale_x + s.scale_x * r.size.width) * 0.5f;
            const FLOAT32 hh = (s.scale_y + s.scale_y * r.size.height) * 0.5f;
            blob.x_min = blob.x - hw;
            blob.x_max = blob.x + hw;
            blob.y_min = blob.y - hh;
            blob.y_max = blob.y + hh;
            blob.area = r.size.width * r.size.height;
            // Converts degrees to turns, 0.0027777778 being 1/360, and reverses the direction: 90
            // degrees gives 0, 45 gives 0.125.
            blob.angle = 0.25f - r.angle * 0.0027777778f;
        } else {
            const cv::Rect r = cv::boundingRect(contour);
            // boundingRect already counts whole pixels, so no half pixel is added: x 20 and width
            // 10 in an image 100 wide give 0.20 to 0.30.
            blob.x_min = static_cast<FLOAT32>(r.x) * s.scale_x;
            blob.y_min = static_cast<FLOAT32>(r.y) * s.scale_y;
            blob.x = blob.x_min + static_cast<FLOAT32>(r.width) * s.scale_x * 0.5f;
            blob.y = blob.y_min + static_cast<FLOAT32>(r.height) * s.scale_y * 0.5f;
            blob.x_max = blob.x + static_cast<FLOAT32>(r.width) * s.scale_x * 0.5f;
            blob.y_max = blob.y + static_cast<FLOAT32>(r.height) * s.scale_y * 0.5f;
            blob.area = static_cast<FLOAT32>(r.width * r.height);
            blob.angle = 0;
        }
        // From here on outline, centre and box are in model units. The area stays in source
        // pixels.
        polyline_2d_scale_offset(blob.contour, map_scale, map_offset);
        blob.x = blob.x * map_scale[0] + map_offset[0];
        blob.x_min = blob.x_min * map_scale[0] + map_offset[0];
        blob.x_max = blob.x_max * map_scale[0] + map_offset[0];
        blob.y = blob.y * map_scale[1] + map_offset[1];
        blob.y_min = blob.y_min * map_scale[1] + map_offset[1];
        blob.y_max = blob.y_max * map_scale[1] + map_offset[1];
        bool passed = true;
        // The filters use different units. In an image 100 pixels wide with a model width of 4, an
        // upright region of 10 by 10 pixels has an x size of 0.4, while its boundingRect area is
        // 100.
        if (blob_area_filter && !within(blob.area, blob_area_min, blob_area_max))
            passed = false;
        if (passed && blob_size_x_filter && !within(blob.x_max - blob.x_min, blob_size_x_min, blob_size_x_max))
            passed = false;
        if (passed && blob_size_y_filter && !within(blob.y_max - blob.y_min, blob_size_y_min, blob_size_y_max))
            passed = false;
        // The band mean was taken in unit coordinates, so it gets its own mapping here. Only the
        // centre moves; the box keeps its place, and the centre need not lie in its middle.
        if (band) {
            blob.x = model_size[0] * band_x + model_offset[0];
            blob.y = model_size[1] * band_y + model_offset[1];
        }
        if (passed) {
            // The sum covers kept blobs only, matching what copy_points walks through. It has to
            // be read before the blob is moved away.
            contour_point_nb += static_cast<INT32>(blob.contour.points.size());
            if (blob.fiducial != 0)
                fiducial_kept_nb++;
            blobs_kept.push_back(std::move(blob));
        } else {
            if (blob.fiducial != 0)
                fiducial_discarded_nb++;
            blobs_discarded.push_back(std::move(blob));
        }
    }
    contour_discarded_nb = static_cast<INT32>(blobs_discarded.size());
    contour_nb = static_cast<INT32>(blobs_kept.size());
    return true;
}

// ---------------------------------------------------------------- transfer and points

void c_bdd_img_contour::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    const FLOAT32 su = transfer_size_factor * transfer_size[0];
    const FLOAT32 sv = transfer_size_factor * transfer_size[1];
    const FLOAT32 sc[2] = {su, sv};
    const FLOAT32 off[2] = {transfer_center[0], transfer_center[1]};
    // Only an exact factory match justifies the cast. Such a receiver gets the whole blob, outline
    // included; any other destination gets just the id, the centre and the box.
    c_bdd_blob* receiver =
        destination->_factory == c_bdd_blob::get_factory() ? static_cast<c_bdd_blob*>(destination) : nullptr;
    for (const c_blob& b : blobs_kept) {
        // Works on a copy, so the kept blobs stay in this module's model units and can be
        // transferred again to another destination.
        c_blob copy = b;
        blob_scale_offset(copy, sc, off);
        if (receiver)
            receiver->blobs.push_back(std::move(copy));
        else
            destination->take_blob(copy.id, copy.x, copy.y, copy.x_min, copy.x_max, copy.y_min, copy.y_max);
    }
}

// Writes count points in a row, blob after blob, with no mark between them, so xyz needs room for
// 3 * count floats. Asking for more than contour_point_nb fails before anything is written; zero
// or less succeeds without touching xyz.
bool c_bdd_img_contour::copy_points(FLOAT32* xyz, INT32 count)
{
    if (count <= 0)
        return true;
    if (count > contour_point_nb)
        return false;
    INT32 written = 0;
    for (const c_blob& b : blobs_kept)
        for (const st_point_2d& p : b.contour.points) {
            if (written >= count)
                return true;
            xyz[3 * written] = p.x;
            xyz[3 * written + 1] = p.y;
            xyz[3 * written + 2] = 0;
            written++;
        }
    return true;
}

// ---------------------------------------------------------------- drawing

void c_bdd_img_contour::draw()
{
    const FLOAT32 z = center[2];
    // Discarded blobs in the UI preference's Construction colour and width,
    // kept ones in its Output colour with their alpha times
    // contour_draw_alpha.
    const bdd_ui_pref_services& ui = bdd_ui_pref_service;
    // An alpha of 0 hides the outlines and the crosses of both lists, not just the kept contours.
    // The boxes below have their own alpha.
    if (contour_draw_alpha != 0) {
        // The colour is GL state shared by the calls that follow, so it is set once for each list
        // and before its first draw. Without the service, the colour already in force is used.
        if ((contour_draw_discarded || center_draw_discarded) && ui.set_gl_color)
            ui.set_gl_color(BDD_UI_CONSTRUCTION, 1);
        if (contour_draw_discarded)
            draw_polylines_z(blobs_discarded, contour_draw_as_quad, z);
        if (center_draw_discarded)
            draw_blob_crosses(blobs_discarded, center_draw_size, z);
        if ((contour_draw || center_draw) && ui.set_gl_color)
            ui.set_gl_color(BDD_UI_OUTPUT, contour_draw_alpha);
        if (contour_draw)
            draw_polylines_z(blobs_kept, contour_draw_as_quad, z);
        if (center_draw)
            draw_blob_crosses(blobs_kept, center_draw_size, z);
    }
    if (bounding_draw && bounding_draw_alpha != 0) {
        const FLOAT32 red[4] = {1, 0, 0, bounding_draw_alpha};
        GOL::color4fv_cached(red);
        for (const c_blob& b : blobs_kept)
            draw_blob_box(b, bounding_draw_size_factor * bounding_draw_size_u,
                          bounding_draw_size_factor * bounding_draw_size_v, bounding_draw_ellipse, z);
    }
    // Depends on neither alpha, so the text can be shown with outlines and boxes hidden.
    if (fiducial_draw) {
        GOL::set_color_opaque(1, 0, 0);
        draw_text_gl_all(blobs_kept);
    }
}
