// The camera multitouch image module's factory, 134-row table, construction
// and binding, and the list of the multitouch folder's module classes
// (multitouch_modules.h). The stages are in multitouch_stages.cpp.
// View thread only.
#include "bdd/multitouch/multitouch_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/multitouch/bdd_tuio.h"
#include "bdd/multitouch/multitouch_stages.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Lays out the parameters of the camera multitouch image module and ties them to its members. One
// macro list, MULTITOUCH_ROWS, is expanded twice: param_table() turns it into row definitions
// placed after the base image rows, and param_bind() turns it into member addresses written in the
// same order. The constructor installs the table before anything works on a parameter.
// param_bind() also marks the titles of the groups whose stage is on, through positions written by
// hand that must follow the table. The last function hands out the factories of the folder's four
// module classes.
const char* const dest_names[] = {"base", nullptr};
// The position in the list is the stored number, so the order must stay as it is: 0 is BLUR and 3
// is BILATERAL. The four method rows that use it are limited to 0..3.
const char* const smooth_names[] = {"BLUR", "GAUSSIAN", "MEDIAN", "BILATERAL", nullptr};
// Shared by remanence_diff_method and diff_method, both limited to 0..5 to match these six
// entries. A label added here needs a new maximum in both rows.
const char* const diff_names[] = {"No", "Difference absolue", "Difference", "Difference inverse", "Min", "Max",
                                  nullptr};
const char* const poly_n_names[] = {"5", "7", nullptr};

// Rows 27 to 133: storage, type, name, default, inactive, min, max, labels,
// flags. Each group title's default is the number of rows of its group.
#define MULTITOUCH_ROWS(ROW) \
    ROW(nullptr, Group_closed, "Invert...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&invert, Bool, "invert", 1, 0, 0, 1, nullptr, 0) \
    ROW(&invert_image_dst, Symbolic_negative, "invert_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(nullptr, Group_closed, "Smooth...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&smooth, Bool, "smooth", 1, 0, 0, 1, nullptr, 0) \
    ROW(&smooth_image_dst, Symbolic_negative, "smooth_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&smooth_method, Symbolic, "smooth_method", 1, 3, 0, 3, smooth_names, 0) \
    ROW(&smooth_size_x, Int32, "smooth_size_x", 1, 3, 1, 256, nullptr, 0) \
    ROW(&smooth_size_y, Int32, "smooth_size_y", 1, 3, 1, 256, nullptr, 0) \
    ROW(nullptr, Group_closed, "Remanence...", 17, 0, 0, 0, nullptr, KEPT) \
    ROW(&remanence, Bool, "remanence", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_max_wux, Bool, "remanence_max_wux", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_image_dst, Symbolic_negative, "remanence_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&remanence_image_ref, Bool, "remanence_image_ref", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_image_ref_src, Int32, "remanence_image_ref_src", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&remanence_save_trig, Bool, "remanence_save_trig", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&remanence_save_filename, Reference, "remanence_save_filename", 0, 0, 0, 0, nullptr, 0) \
    ROW(&remanence_restart_trig, Bool, "remanence_restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_accumulate_max, Bool, "remanence_accumulate_max", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_accumulate_min, Bool, "remanence_accumulate_min", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_accumulate, Bool, "remanence_accumulate", 0, 1, 0, 1, nullptr, 0) \
    ROW(&remanence_time, Fp32, "remanence_time", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&remanence_diff, Bool, "remanence_diff", 1, 0, 0, 1, nullptr, 0) \
    ROW(&remanence_diff_method, Symbolic, "remanence_diff_method", 2, 1, 0, 5, diff_names, 0) \
    ROW(&remanence_diff_min, Fp32, "remanence_diff_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&remanence_diff_factor, Fp32, "remanence_diff_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&remanence_max_found, Int32, "remanence_max_found", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Grey and Agitation...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&agitation, Bool, "agitation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&grey_average, Fp32, "grey_average", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&agitation_result, Fp32, "agitation_result", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Background...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&background, Bool, "background", 1, 0, 0, 1, nullptr, 0) \
    ROW(&background_image_dst, Symbolic_negative, "background_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&background_reset, Bool, "background_reset", 1, 0, 0, 1, nullptr, 0) \
    ROW(&background_absolute, Bool, "background_absolute", 1, 0, 0, 1, nullptr, 0) \
    ROW(&background_divide, Bool, "background_divide", 1, 0, 0, 1, nullptr, 0) \
    ROW(&background_divide_add, Fp32, "background_divide_add", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&background_divide_factor, Fp32, "background_divide_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Laplace...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&laplace, Bool, "laplace", 1, 0, 0, 1, nullptr, 0) \
    ROW(&laplace_image_dst, Symbolic_negative, "laplace_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&laplace_size, Int32, "laplace_size", 5, 3, 1, 256, nullptr, 0) \
    ROW(nullptr, Group_closed, "Sobel...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&sobel, Bool, "sobel", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sobel_image_dst, Symbolic_negative, "sobel_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&sobel_dx, Int32, "sobel_dx", 2, 1, 0, 256, nullptr, 0) \
    ROW(&sobel_dy, Int32, "sobel_dy", 2, 1, 0, 256, nullptr, 0) \
    ROW(&sobel_aperture, Int32, "sobel_aperture", 2, 1, -1, 7, nullptr, 0) \
    ROW(nullptr, Group_closed, "Brightness Contrast...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&bc, Bool, "bc", 1, 0, 0, 1, nullptr, 0) \
    ROW(&bc_image_dst, Symbolic_negative, "bc_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&bc_min, Fp32, "bc_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bc_max, Fp32, "bc_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Diff...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&diff, Bool, "diff", 1, 0, 0, 1, nullptr, 0) \
    ROW(&diff_method, Symbolic, "diff_method", 2, 1, 0, 5, diff_names, 0) \
    ROW(nullptr, Group_closed, "Dilate Erode...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&erode_first, Bool, "erode_first", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dilate, Bool, "dilate", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dilate_image_dst, Symbolic_negative, "dilate_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&dilate_pass, Int32, "dilate_pass", 2, 1, 1, 256, nullptr, 0) \
    ROW(&erode, Bool, "erode", 1, 0, 0, 1, nullptr, 0) \
    ROW(&erode_image_dst, Symbolic_negative, "erode_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&erode_pass, Int32, "erode_pass", 2, 1, 1, 256, nullptr, 0) \
    ROW(nullptr, Group_closed, "OpticalFlow...", 11, 0, 0, 0, nullptr, KEPT) \
    ROW(&optical_flow, Bool, "optical_flow", 1, 0, 0, 1, nullptr, 0) \
    ROW(&optical_flow_image_dst, Symbolic_negative, "optical_flow_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&optical_flow_pyr_scale, Fp32, "optical_flow_pyr_scale", 0.02f, 0.5f, 0.01f, 0.99f, nullptr, 0) \
    ROW(&optical_flow_levels, Int32, "optical_flow_levels", 3, 5, 1, 8, nullptr, 0) \
    ROW(&optical_flow_winsize, Int32, "optical_flow_winsize", 1, 13, 1, 255, nullptr, 0) \
    ROW(&optical_flow_iters, Int32, "optical_flow_iters", 1, 10, 1, 16, nullptr, 0) \
    ROW(&optical_flow_poly_n, Symbolic, "optical_flow_poly_n", 7, 5, 0, 1, poly_n_names, 0) \
    ROW(&optical_flow_poly_sigma, Fp32, "optical_flow_poly_sigma", 1.2f, 1.1f, 1.01f, 1.99f, nullptr, 0) \
    ROW(&optical_flow_initial_flow, Bool, "optical_flow_initial_flow", 1, 0, 0, 1, nullptr, 0) \
    ROW(&optical_flow_gaussian, Bool, "optical_flow_gaussian", 1, 0, 0, 1, nullptr, 0) \
    ROW(&optical_flow_convert, Bool, "optical_flow_convert", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Smooth2...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&smooth2, Bool, "smooth2", 1, 0, 0, 1, nullptr, 0) \
    ROW(&smooth2_image_dst, Symbolic_negative, "smooth2_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&smooth2_method, Symbolic, "smooth2_method", 1, 2, 0, 3, smooth_names, 0) \
    ROW(&smooth2_size_x, Int32, "smooth2_size_x", 1, 3, 1, 256, nullptr, 0) \
    ROW(&smooth2_size_y, Int32, "smooth2_size_y", 1, 3, 1, 256, nullptr, 0) \
    ROW(nullptr, Group_closed, "Highpass...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&highpass, Bool, "highpass", 1, 0, 0, 1, nullptr, 0) \
    ROW(&highpass_image_dst, Symbolic_negative, "highpass_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&highpass_simple, Bool, "highpass_simple", 1, 0, 0, 1, nullptr, 0) \
    ROW(&highpass_simple_smooth_method, Symbolic, "highpass_simple_smooth_method", 1, 2, 0, 3, smooth_names, 0) \
    ROW(&highpass_simple_smooth_size, Int32, "highpass_simple_smooth_size", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&highpass_simple_noise_method, Symbolic, "highpass_simple_noise_method", 1, 2, 0, 3, smooth_names, 0) \
    ROW(&highpass_simple_noise_size, Int32, "highpass_simple_noise_size", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&highpass_erode_dilate, Bool, "highpass_erode_dilate", 1, 0, 0, 1, nullptr, 0) \
    ROW(&highpass_filter, Int32, "highpass_filter", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&highpass_scale, Int32, "highpass_scale", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Brightness Contrast Out...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&bc_out, Bool, "bc_out", 1, 0, 0, 1, nullptr, 0) \
    ROW(&bc_out_image_dst, Symbolic_negative, "bc_out_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&bc_out_min, Fp32, "bc_out_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bc_out_max, Fp32, "bc_out_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Rectify...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&rectify, Bool, "rectify", 1, 0, 0, 1, nullptr, 0) \
    ROW(&rectify_image_dst, Symbolic_negative, "rectify_image_dst", 0, -1, -1, I_MAX, dest_names, 0) \
    ROW(&rectify_auto_trig, Bool, "rectify_auto_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&rectify_level, Fp32, "rectify_level", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&rectify_max, Bool, "rectify_max", 1, 0, 0, 1, nullptr, 0) \
    ROW(&rectify_max_level, Fp32, "rectify_max_level", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&rectify_inverse, Bool, "rectify_inverse", 1, 0, 0, 1, nullptr, 0)

// Each group title's position and whether its stage is on (the title then
// shows "ON").
struct group_state {
    // Equals the title's table row plus one: "Invert..." is row 27 and has 28, and "Smooth...",
    // three rows further, has 31.
    INT32 position;
    bool on;
};

// Its initialiser calls get_factory() during static initialisation, so the factory is asked for at
// program start and not at the first use of the class. The constructor names this pointer so that
// it counts as used.
c_factory_base* const factory_at_start = c_bdd_img_cv_multitouch::get_factory();

}  // namespace

// Defines the get_factory() called above and in the list at the end, with c_bdd_img as the parent
// class.
BDD_CATALOGUE_FACTORY(c_bdd_img_cv_multitouch, c_bdd_img, "bdd_img_cv_multitouch", "Image CV MultiTouch",
                      "bdd_img_cv_multitouch", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_cv_multitouch::param_table()
{
    // A static local is built once, at the first call, and lives until the program ends, so the
    // returned pointer stays valid for every instance. The base image rows come first because
    // param_bind() lets the base class bind its own rows and then continues from there.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           MULTITOUCH_ROWS(BDD_ROW_DEF)};
    // The macro adds 107 rows, 15 group titles and 92 parameters, to the 27 base rows. A row added
    // to MULTITOUCH_ROWS needs a new PARAM_NB, a new count in its group title and new positions in
    // param_bind() for the groups after it.
    static_assert(std::size(rows) == PARAM_NB, "134 rows");
    return rows;
}

c_bdd_img_cv_multitouch::c_bdd_img_cv_multitouch(c_factory_base* factory)
    : c_bdd_img(factory), stages(std::make_unique<stage_mats>())
{
    (void)factory_at_start;
    // PARAM_NB covers the base rows as well as this class's own, as param_table() returns both in
    // one array.
    param_init_with(param_table(), PARAM_NB);
    // Has to follow param_init_with(), since the parameter it works on belongs to the table
    // installed there.
    enable_mono_param();
}

c_bdd_img_cv_multitouch::~c_bdd_img_cv_multitouch()
{
    // The stage matrices are still alive here: stages is a member and is destroyed after this body
    // ends. If dealloc() is virtual, a call from a destructor does not reach an override in a
    // derived class.
    dealloc();
}

void c_bdd_img_cv_multitouch::param_bind()
{
    c_param* header = get_param_header();
    // The result is the position of the last base row bound. The loop below steps on from it, so a
    // change in the number of base rows moves the start of this class's rows without an edit
    // there, though not the fixed group positions.
    INT32 index = attach_params(false, false);  // rows 0 to 26
    // Entry n belongs to the nth row of the macro, titles included; a title has no storage and
    // puts a null pointer in its place. Leaving the titles out would bind each later parameter to
    // the wrong member.
    void* const storage[] = {MULTITOUCH_ROWS(BDD_ROW_VALUE)};
    // Guards the writes below: with fewer than PARAM_NB rows the loop would run past the end of
    // the table. The base rows are already bound when this returns, while this class's rows and
    // titles are left untouched.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    // The increment comes before the write because index still names a row that is already bound.
    for (void* s : storage)
        header[++index].value = s;
    // The switches are copied when this array is built, so a title shows the state at this call
    // and changes at the next param_bind(). "Dilate Erode..." holds two stages and counts as on
    // when either runs. The positions are plain numbers that the compiler cannot check: one more
    // row in "Smooth..." would move "Remanence..." from 37 to 38, and every later entry by one
    // too.
    const group_state groups[] = {
        {28, invert},     {31, smooth},         {37, remanence},    {55, agitation}, {59, background},
        {67, laplace},    {71, sobel},          {77, bc},           {82, diff},      {85, dilate || erode},
        {93, optical_flow}, {105, smooth2},     {111, highpass},    {122, bc_out},   {127, rectify},
    };
    // The null pointer takes back an "ON" left by an earlier call once the stage has been switched
    // off.
    for (const group_state& g : groups)
        header[g.position].set_comment(g.on ? "ON" : nullptr);
}

// Gives the folder's factories as an array that the caller reads but does not own or free. It has
// no end marker, so the length is known only through count.
c_factory_base* const* multitouch_module_factories(INT32* count)
{
    // Filled at the first call, which runs get_factory() of each class; later calls return the
    // same array. A new module class of this folder has to be added here to be listed, and count
    // follows by itself from the array size.
    static c_factory_base* const list[] = {
        c_bdd_img_contour::get_factory(),
        c_bdd_img_cv_multitouch::get_factory(),
        c_bdd_tuio::get_factory(),
        c_bdd_blob_tracking::get_factory(),
    };
    // A caller that does not need the length may pass null.
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
