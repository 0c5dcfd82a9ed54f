// The face-tracker module (bdd_img_face_tracker.h): factory, its 111 rows
// and their binding, update (images, tracker, destination, records), draw
// and the point operations. View thread only.
//
// Sections: rows; life; update; draw; points.
#include "bdd/image/bdd_img_face_tracker.h"

#include <cstdio>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/face_tracker.h"
#include "draw/prim_base.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/speed.h"

// ------------------------------------------------------------------ rows

namespace {

using namespace bdd_img_rows;

// Runs a face tracker on the module's source image and shows what it finds. Each update lets the
// engine impose its input format, fetches the source, converts it into a work image, runs
// detection on some frames and landmarks through the same call, then writes the work image to the
// destination slot. The tracker's records feed the locked output rows, the drawing and the point
// queries, which therefore reflect the last update. The rows hold raw addresses into the tracker,
// so it has to exist before they are bound.
const char* const tracker_names[] = {"Dlib", "Clm"};
// A locked row combines its value type with a flag in one integer; here it marks the values that
// the module computes and the user only reads.
constexpr INT32 LOCKED_F32 = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 LOCKED_BOOL = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 OPEN_GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;

// Rows 45 to 74: R(storage, type, name, default, initial, minimum, maximum,
// options); `t` is the tracker.
#define FACE_TRACKER_ROWS(R)                                                                                   \
    R(nullptr, GROUP, "Timings...", 3, 0, 0, 0, nullptr)                                                       \
    R(&process_time, LOCKED_F32, "process_time", 0, 0, LOWEST, LARGEST, nullptr)                               \
    R(&detect_time, LOCKED_F32, "detect_time", 0, 0, LOWEST, LARGEST, nullptr)                                 \
    R(&landmark_time, LOCKED_F32, "landmark_time", 0, 0, LOWEST, LARGEST, nullptr)                             \
    R(&t->tracker, param_type::Symbolic, "tracker", 1, 0, 0, 1, tracker_names)                                 \
    R(&t->dlib_landmark_detector, param_type::File_name, "dlib_landmark_detector", 100, 0, 0, 0, nullptr)      \
    R(&t->face_nb_max, param_type::Int32, "face_nb_max", 2, 1, 1, 8, nullptr)                                  \
    R(&t->detect_frame_skip, param_type::Int32, "detect_frame_skip", 1, 3, 0, 1024, nullptr)                   \
    R(&detect_resize, param_type::Fp32, "detect_resize", 0, 1, 0, 1, nullptr)                                  \
    R(&detect_size_x, LOCKED_I32, "detect_size_x", 0, 0, I32_MIN, I32_MAX, nullptr)                            \
    R(&detect_size_y, LOCKED_I32, "detect_size_y", 0, 0, I32_MIN, I32_MAX, nullptr)                            \
    R(&t->detect_pyramid_levels_nb_max, param_type::Int32, "detect_pyramid_levels_nb_max", 1, 8, 1, 1024,      \
      nullptr)                                                                                                 \
    R(&t->failures_max, param_type::Int32, "failures_max", 1, 4, 1, 32, nullptr)                               \
    R(&landmark_keep_rgb, param_type::Bool, "landmark_keep_rgb", 1, 0, 0, 1, nullptr)                          \
    R(&t->average_nb, param_type::Int32, "average_nb", 2, 1, 1, 16, nullptr)                                   \
    R(&t->filter_landmark, param_type::Double, "filter_landmark", 1, 0, 0, 1, nullptr)                         \
    R(&draw_cube, param_type::Bool, "draw_cube", 1, 0, 0, 1, nullptr)                                          \
    R(&draw_point, param_type::Bool, "draw_point", 0, 1, 0, 1, nullptr)                                        \
    R(&draw_face_2d, param_type::Bool, "draw_face_2d", 0, 1, 0, 1, nullptr)                                    \
    R(&draw_face_3d, param_type::Bool, "draw_face_3d", 0, 1, 0, 1, nullptr)                                    \
    R(&draw_face_number, param_type::Bool, "draw_face_number", 1, 0, 0, 1, nullptr)                            \
    R(&draw_face_number_size, param_type::Fp32, "draw_face_number_size", 1, 0.1f, 0, LARGEST, nullptr)         \
    R(nullptr, OPEN_GROUP, "Img Out...", 4, 0, 0, 0, nullptr)                                                  \
    R(&t->img_out, param_type::Bool, "img_out", 0, 1, 0, 1, nullptr)                                           \
    R(&img_out_mark, param_type::Bool, "img_out_mark", 1, 0, 0, 1, nullptr)                                    \
    R(&t->img_out_draw_tracker, param_type::Bool, "img_out_draw_tracker", 1, 0, 0, 1, nullptr)                 \
    R(&t->img_out_draw_box, param_type::Bool, "img_out_draw_box", 1, 0, 0, 1, nullptr)                         \
    R(nullptr, GROUP, "Out...", 2, 0, 0, 0, nullptr)                                                           \
    R(&t->face_detected_nb, LOCKED_I32, "face_detected_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                   \
    R(&model_active_nb, LOCKED_I32, "model_active_nb", 0, 0, I32_MIN, I32_MAX, nullptr)

// The nine rows of face record F (1 to 4), record `f`.
#define FACE_TRACKER_FACE_ROWS(R, F)                                                                           \
    R(nullptr, GROUP, "face_" #F "...", 8, 0, 0, 0, nullptr)                                                   \
    R(&f[F - 1].active, LOCKED_BOOL, "face_" #F "_active", 0, 0, 0, 1, nullptr)                                \
    R(&f[F - 1].certainty, LOCKED_F32, "face_" #F "_certainty", 0, 0, LOWEST, LARGEST, nullptr)                \
    R(&f[F - 1].tra_x, LOCKED_F32, "face_" #F "_tra_x", 0, 0, LOWEST, LARGEST, nullptr)                        \
    R(&f[F - 1].tra_y, LOCKED_F32, "face_" #F "_tra_y", 0, 0, LOWEST, LARGEST, nullptr)                        \
    R(&f[F - 1].tra_z, LOCKED_F32, "face_" #F "_tra_z", 0, 0, LOWEST, LARGEST, nullptr)                        \
    R(&f[F - 1].rot_x, LOCKED_F32, "face_" #F "_rot_x", 0, 0, LOWEST, LARGEST, nullptr)                        \
    R(&f[F - 1].rot_y, LOCKED_F32, "face_" #F "_rot_y", 0, 0, LOWEST, LARGEST, nullptr)                        \
    R(&f[F - 1].rot_z, LOCKED_F32, "face_" #F "_rot_z", 0, 0, LOWEST, LARGEST, nullptr)

// Four records of nine rows give 36 rows. face_nb_max goes up to 8, but only the first four
// records have rows of their own.
#define FACE_TRACKER_ALL_FACE_ROWS(R) \
    FACE_TRACKER_FACE_ROWS(R, 1) FACE_TRACKER_FACE_ROWS(R, 2) FACE_TRACKER_FACE_ROWS(R, 3) FACE_TRACKER_FACE_ROWS(R, 4)

// Row positions follow from these sizes: shared image rows 0 to 44, own rows 45 to 74, face rows
// 75 to 110. The second face starts at 75 + 9 = 84, so its active flag is row 85.
constexpr INT32 IMAGE_ROW_NB = 45;
constexpr INT32 OWN_ROW_NB = 30;
constexpr INT32 FACE_ROW_NB = 36;

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_face_tracker, c_bdd_img, "bdd_img_face_tracker", "Image Face Tracker",
                      "bdd_img_face_tracker", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_face_tracker::param_table()
{
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 40)
                                           BDD_IMG_GEOMETRY_ROWS(BDD_IMG_ROW_DEF) FACE_TRACKER_ROWS(BDD_IMG_ROW_DEF)
                                               FACE_TRACKER_ALL_FACE_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "111 rows");
    // Ties the three block sizes to the table, so that a row added to one block without its
    // constant stops the build.
    static_assert(IMAGE_ROW_NB + OWN_ROW_NB + FACE_ROW_NB == PARAM_NB, "the three blocks");
    return rows;
}

void c_bdd_img_face_tracker::param_bind()
{
    c_param* header = get_param_header();
    // Nothing is bound without the tracker, since many of the rows point to its members.
    if (header == nullptr || _params.nb < PARAM_NB || !face_tracker)
        return;
    INT32 index = attach_params(false, true);  // rows 0 to 44
    c_face_tracker* t = face_tracker.get();
    // The face rows keep addresses inside records 0 to 3, so the list needs at least four records
    // and must not move them once bound.
    c_face_tracker::c_face_info* f = t->faces.data();
    // Built from the same macro lists as the table, so entry n belongs to own row n. Group rows
    // contribute a null pointer: they hold no value but must keep their place, or each later row
    // would be bound to its neighbour's storage.
    void* const storage[] = {
#define FACE_TRACKER_STORAGE(storage, ...) static_cast<void*>(storage),
        FACE_TRACKER_ROWS(FACE_TRACKER_STORAGE) FACE_TRACKER_ALL_FACE_ROWS(FACE_TRACKER_STORAGE)
#undef FACE_TRACKER_STORAGE
    };
    static_assert(std::size(storage) == OWN_ROW_NB + FACE_ROW_NB, "the module's own rows");
    // index stands at 44 after the shared rows, so the first write goes to row 45 and the last to
    // row 110.
    for (void* s : storage)
        header[++index].value = s;
}

// ------------------------------------------------------------------ life

struct c_bdd_img_face_tracker::images_rec {
    // Starts as an empty matrix made from a float one; it is handed to the tracker along with the
    // colour image.
    cv::Mat depth{cv::Mat_<float>()};
    // Receives the reduced image on detection frames; it is left alone when detection runs on the
    // work image itself.
    cv::UMat img_detect;
    cv::UMat img_work;
};

// The tracker is made in the initialiser list, ahead of the rows, because param_bind gives up
// while it is null.
c_bdd_img_face_tracker::c_bdd_img_face_tracker(c_factory_base* factory)
    : c_bdd_img(factory),
      face_tracker(std::make_unique<c_face_tracker>()),
      meter_update(std::make_unique<c_speed>(false, 4, nullptr, "update", this)),
      images(std::make_unique<images_rec>())
{
    // The meter keeps a pointer to the shared switch, not a copy of its value, so a later change
    // of the switch reaches it.
    meter_update->master_switch = &c_speed_master::print_bdd;
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_face_tracker::~c_bdd_img_face_tracker()
{
    dealloc();
}

void c_bdd_img_face_tracker::dealloc(c_bdd_img_face_tracker* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_face_tracker::dealloc");
        return;
    }
    module->dealloc();
}

// Can run more than once, for example by an explicit call and then from the destructor: the second
// pass finds null pointers and does nothing. Afterwards update and draw return at their first
// test.
void c_bdd_img_face_tracker::dealloc()
{
    if (images) {
        images->img_detect.release();
        images->img_work.release();
        images->depth.release();
    }
    // _src_cur may point into the images record since the last processed frame. It has to be
    // cleared before the record is freed, or the base would keep a dangling pointer.
    if (_src_cur == (images ? &images->img_work : nullptr))
        _src_cur = nullptr;
    images.reset();
    face_tracker.reset();
    meter_update.reset();
    frame_done = false;
}

// ------------------------------------------------------------------ update

void c_bdd_img_face_tracker::copy_model_scale()
{
    // Takes the size of the current layer model; with no service, or when it answers false, the
    // scale falls back to 1 on each axis. The axis it returns is not used.
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size)) {
        model_scale[0] = size[0];
        model_scale[1] = size[1];
        model_scale[2] = size[2];
    } else {
        model_scale[0] = model_scale[1] = model_scale[2] = 1;
    }
}

// Brings the source to the tracker's channel order, runs the tracker and makes the work image the
// current source. Returns false with no tracking done when there is no source or the channel count
// is not 1, 3 or 4.
bool c_bdd_img_face_tracker::prepare_and_process()
{
    if (_src_cur == nullptr || !images)
        return false;
    c_face_tracker& t = *face_tracker;
    PUSH_RANGE_DIRECT("Prepare Images", 0xFFFF0000u);
    // A skip of 3 gives a divisor of 4, so detection runs at process_index 0, 4, 8 and so on. A
    // negative skip counts as 0, which detects on each frame and keeps the divisor from reaching
    // zero.
    const INT32 skip = t.detect_frame_skip < 0 ? 0 : t.detect_frame_skip;
    const bool detect_frame = process_index % (skip + 1) == 0;
    cv::UMat& work = images->img_work;
    const INT32 channels = _src_cur->channels();
    // When the current source is already the work image, converting again would swap its channels
    // back, so this step is left out.
    if (_src_cur != &work) {
        switch (channels) {
        // With landmark_keep_rgb on, only alpha is dropped; off, the first and third channels also
        // change places. A pixel (10, 20, 30, 255) becomes (10, 20, 30) or (30, 20, 10).
        case 4: cv::cvtColor(*_src_cur, work, landmark_keep_rgb ? cv::COLOR_BGRA2BGR : cv::COLOR_RGBA2BGR); break;
        case 3:
            if (landmark_keep_rgb)
                work = *_src_cur;
            else
                cv::cvtColor(*_src_cur, work, cv::COLOR_BGR2RGB);
            break;
        // Assigning a UMat shares the pixel buffer instead of copying it; a single channel has no
        // order to change.
        case 1: work = *_src_cur; break;
        default:
            bdd_img_error(this, "c_bdd_img_face_tracker::prepare", "%d channel unimplemented here", channels);
            // This early exit must close the profiling range opened at the top, as the normal path
            // does.
            POP_RANGE_DIRECT();
            return false;
        }
    }
    // Stays null on skipped frames, so that the tracker receives only the work image for
    // landmarks.
    const cv::UMat* detect = nullptr;
    if (detect_frame) {
        detect = &work;
        if (detect_resize != 1) {
            const INT32 w = static_cast<INT32>(static_cast<FLOAT32>(work.cols) * detect_resize);
            const INT32 h = static_cast<INT32>(static_cast<FLOAT32>(work.rows) * detect_resize);
            // Sizes are truncated: 640 x 480 at 0.25 gives 160 x 120. At 0.005 it gives 3 x 2,
            // below the minimum of 4, and detection then uses the full work image, as it does for
            // a factor of 0.
            if (w >= 4 && h >= 4) {
                PUSH_RANGE_DIRECT("cv::resize", 0xFFFF0000u);
                cv::resize(work, images->img_detect, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
                POP_RANGE_DIRECT();
                detect = &images->img_detect;
            }
        }
        // Written on detection frames only, so the rows keep the last detection size in between.
        detect_size_x = detect->cols;
        detect_size_y = detect->rows;
    }
    t.process(detect, work, images->depth);
    // The destination write that follows takes its pixels from _src_cur, so this is what sends the
    // tracker's image to the slot.
    _src_cur = &work;
    model_active_nb = t.get_active_nb();
    if (t.img_out && img_out_mark) {
        cv::Mat marks = work.getMat(cv::ACCESS_RW);
        for (INT32 x = process_index % 32; x < marks.cols; x += 32)
            cv::line(marks, cv::Point(x, 0), cv::Point(x, marks.rows / 2), cv::Scalar(256, 0, 256, 0), 1, cv::LINE_8);
    }
    POP_RANGE_DIRECT();
    return true;
}

// Tracking depends on a source, but update_points and the timings run on each update, with or
// without a new image.
void c_bdd_img_face_tracker::update()
{
    if (!face_tracker || !images)
        return;
    c_face_tracker& t = *face_tracker;
    meter_update->start();
    t.select_engine();
    // The engine's demands are put in place before update_mat_src fetches the source; where it
    // imposes nothing, the module's own settings stand.
    if (t.engine) {
        if (t.engine->imposes_mono())
            mono = t.engine->imposed_mono();
        if (t.engine->imposes_float())
            to_float = t.engine->imposed_float();
    }
    bool converted = false;
    bool have = false;
    try {
        have = update_mat_src(&converted);
        if (have) {
            prepare_and_process();
            // Writes whatever _src_cur points to: the work image after tracking, or the
            // unconverted source when its channel count was refused.
            update_dst_index(-1, false);
            frame_done = true;
        }
    } catch (const cv::Exception& e) {
        bdd_img_error(this, "c_bdd_img_face_tracker::update", "Open CV Exception : %s", e.what());
        // A failed frame must not store landmarks. frame_done keeps its value, so faces from an
        // earlier frame can still be drawn.
        have = false;
    }
    if (have) {
        PUSH_RANGE_DIRECT("store_landmark", 0xFFFF0000u);
        if (_src_cur != nullptr) {
            copy_model_scale();
            // Landmarks are stored against the work image's size, not the reduced detection size.
            t.store_landmarks(static_cast<FLOAT32>(images->img_work.cols), static_cast<FLOAT32>(images->img_work.rows));
        }
        POP_RANGE_DIRECT();
    }
    t.update_points(model_scale);
    meter_update->stop();
    // The meters are computed after the update meter has stopped and before last_ms is read for
    // the locked time rows.
    for (c_speed* m : {meter_update.get(), t.meter_detect, t.meter_landmark})
        m->compute();
    process_time = static_cast<FLOAT32>(meter_update->last_ms);
    detect_time = static_cast<FLOAT32>(t.meter_detect->last_ms);
    landmark_time = static_cast<FLOAT32>(t.meter_landmark->last_ms);
}

// ------------------------------------------------------------------ draw

namespace {

// Points [from, to) of a list as float vertices, drawn as one primitive.
void draw_points_as(UINT32 mode, const FLOAT64 (*points)[3], INT32 from, INT32 to)
{
    const INT32 n = to - from;
    // The range is half open, so {17, 22} draws five points. An empty range, or no room in the
    // scratch buffer, draws nothing.
    if (n <= 0 || !prim_scratch_3d.room(static_cast<UINT32>(n)))
        return;
    for (INT32 i = 0; i < n; i++) {
        FLOAT32* v = prim_scratch_3d.at(static_cast<UINT32>(i));
        for (INT32 c = 0; c < 3; c++)
            v[c] = static_cast<FLOAT32>(points[from + i][c]);
    }
    // The scratch buffer is shared, so the vertices are drawn at once, before another caller can
    // overwrite them.
    prim_scratch_3d.draw(mode, static_cast<UINT32>(n));
}

}  // namespace

// Expects the 68-point face layout: the line ranges read up to index 67 whatever point_nb says, so
// the array must hold that many. point_nb limits only the number labels.
void c_bdd_img_face_tracker::draw_outline(const FLOAT64 (*p)[3], INT32 point_nb)
{
    // Strips: jaw, eyebrows, nose bridge, lower nose; loops: eyes, lips.
    static const INT32 strips[][2] = {{0, 17}, {17, 22}, {22, 27}, {27, 31}, {31, 36}};
    // Closed contours: {36, 42} joins indices 36 to 41 and returns to 36; the labels for these
    // points read 37 to 42.
    static const INT32 loops[][2] = {{36, 42}, {42, 48}, {48, 60}, {60, 68}};
    for (const auto& s : strips)
        draw_points_as(GL_LINE_STRIP, p, s[0], s[1]);
    for (const auto& l : loops)
        draw_points_as(GL_LINE_LOOP, p, l[0], l[1]);
    if (!draw_face_number)
        return;
    char text[16];
    for (INT32 k = 0; k < point_nb && k < c_face_tracker::POINT_NB_MAX; k++) {
        // Each label gets its own matrix level, so that its offset and scale do not carry over to
        // the next point.
        GOL::push_matrix_gl();
        GOL::translatef(static_cast<FLOAT32>(p[k][0]), static_cast<FLOAT32>(p[k][1]), static_cast<FLOAT32>(p[k][2]));
        if (draw_face_number_size != 1)
            GOL::scalef(draw_face_number_size, draw_face_number_size, draw_face_number_size);
        std::snprintf(text, sizeof(text), "%d", k + 1);
        text_begin(0);
        text_print(text);
        text_end();
        GOL::pop_matrix_gl();
    }
}

void c_bdd_img_face_tracker::draw()
{
    if (!frame_done || !face_tracker)
        return;
    // The scale is read again here, so the cube follows the model size at drawing time rather than
    // that of the last update.
    copy_model_scale();
    c_face_tracker& t = *face_tracker;
    // A slot number means the same face in both lists, so the loop stops at the shorter one.
    const size_t slots = std::min(t.actives.size(), t.faces.size());
    for (size_t i = 0; i < slots; i++) {
        if (t.actives[i] == 0)
            continue;
        const c_face_tracker::c_face_info& r = t.faces[i];
        // Rotations are stored in turns, so 0.25 becomes 90 degrees. Position is scaled by the
        // model, but the cube keeps size 1. The drawing call needs its leading :: because the
        // setting of the same name hides the function.
        if (draw_cube) {
            GOL::push_matrix_gl();
            GOL::translatef(r.tra_x * model_scale[0], r.tra_y * model_scale[1], r.tra_z * model_scale[2]);
            if (r.rot_z != 0)
                GOL::rotatef(r.rot_z * 360.0f, 0, 0, 1);
            if (r.rot_y != 0)
                GOL::rotatef(r.rot_y * 360.0f, 0, 1, 0);
            if (r.rot_x != 0)
                GOL::rotatef(r.rot_x * 360.0f, 1, 0, 0);
            ::draw_cube(1.0f);
            GOL::pop_matrix_gl();
        }
        // Points go out unscaled, because update_points was already given the model scale.
        if (draw_point)
            draw_points_as(GL_POINTS, r.points_2d, 0, r.point_nb);
        if (draw_face_2d)
            draw_outline(r.points_2d, r.point_nb);
        if (draw_face_3d)
            draw_outline(r.points_3d, r.point_nb);
    }
}

// ------------------------------------------------------------------ points

INT32 c_bdd_img_face_tracker::get_point_dataset_nb()
{
    return model_active_nb;
}

bool c_bdd_img_face_tracker::set_point_dataset(INT32 n)
{
    // Datasets are numbered from 1. A number above the active count is refused and the earlier
    // choice stays; 0 or less is accepted and then yields no points.
    if (n > model_active_nb)
        return false;
    point_dataset = n;
    return true;
}

INT32 c_bdd_img_face_tracker::get_point_nb()
{
    // If fewer faces are active than the chosen number, the choice reads as 0 without being
    // changed: dataset 2 gives no points while one face is active, and works again once two are.
    const INT32 f = point_dataset > model_active_nb ? 0 : point_dataset;
    if (f < 1 || !face_tracker || f > static_cast<INT32>(face_tracker->faces.size()))
        return 0;
    return face_tracker->faces[static_cast<size_t>(f - 1)].point_nb;
}

bool c_bdd_img_face_tracker::get_point(FLOAT32* xyz, INT32 k)
{
    const INT32 f = point_dataset > model_active_nb ? 0 : point_dataset;
    if (xyz == nullptr)
        return false;
    // Cleared before the remaining checks, so a refused request leaves zeros rather than old
    // values. Only x and y are filled later, so z is 0 on success too.
    xyz[0] = xyz[1] = xyz[2] = 0;
    if (f < 1 || !face_tracker || f > static_cast<INT32>(face_tracker->faces.size()))
        return false;
    const c_face_tracker::c_face_info& r = face_tracker->faces[static_cast<size_t>(f - 1)];
    if (k < 0 || k >= r.point_nb)
        return false;
    // Reads the last entry of the point history, with k counted from 0, while the dataset counts
    // from 1.
    xyz[0] = static_cast<FLOAT32>(r.history[c_face_tracker::HISTORY_NB - 1][k][0]);
    xyz[1] = static_cast<FLOAT32>(r.history[c_face_tracker::HISTORY_NB - 1][k][1]);
    return true;
}
