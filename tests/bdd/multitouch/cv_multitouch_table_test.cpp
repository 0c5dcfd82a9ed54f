// The camera multitouch module's table: its 134 rows in order, the types,
// flags and bounds, what a new module starts with and what "Default" sets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bdd/image/bdd_img.h"
#include "bdd/multitouch/multitouch_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Two tests pin the camera multitouch module's parameter table: one reads its layout and bounds,
// the other follows the values through a new module and a reset to defaults. Both build a fresh
// module and reach its rows through the parameter header, where slot 0 is skipped, so table row r
// sits at header[r + 1]. The second test also reads the module's fields directly, which shows that
// writing a row changes the field behind it. Adding, moving or renaming a row means updating the
// counts, the name list and the fixed row numbers together.
class CvMultitouchTable : public object_model_test {};

// Formats the row's current value with its own type and options, so a symbolic row gives its label
// and not the stored index. The buffer is copied into the returned string before it goes out of
// scope.
std::string shown(c_param* p)
{
    char text[256] = {};
    c_param::sprint_ui(text, static_cast<INT32>(sizeof text), nullptr, p->data->type, p->value, p->data->options);
    return text;
}

// Linear search over slots 1 to nb inclusive. A missing name records a failure without ending the
// test and gives null, so names passed to callers that dereference at once must exist.
c_param* row(c_obj_ui* obj, C_PCHAR name)
{
    c_param* header = obj->get_param_header();
    for (INT32 i = 1; header != nullptr && i <= obj->_params.nb; i++)
        if (std::strcmp(header[i].get_name(), name) == 0)
            return &header[i];
    ADD_FAILURE() << "no row " << name;
    return nullptr;
}

// Names in exact table order: entry i is table row 27 + i. Those ending in "..." are group titles,
// and the rows after one, up to the next title, belong to it.
const char* const own_names[] = {
    "Invert...", "invert", "invert_image_dst", "Smooth...", "smooth", "smooth_image_dst", "smooth_method",
    "smooth_size_x", "smooth_size_y", "Remanence...", "remanence", "remanence_max_wux", "remanence_image_dst",
    "remanence_image_ref", "remanence_image_ref_src", "remanence_save_trig", "remanence_save_filename",
    "remanence_restart_trig", "remanence_accumulate_max", "remanence_accumulate_min", "remanence_accumulate",
    "remanence_time", "remanence_diff", "remanence_diff_method", "remanence_diff_min", "remanence_diff_factor",
    "remanence_max_found", "Grey and Agitation...", "agitation", "grey_average", "agitation_result",
    "Background...", "background", "background_image_dst", "background_reset", "background_absolute",
    "background_divide", "background_divide_add", "background_divide_factor", "Laplace...", "laplace",
    "laplace_image_dst", "laplace_size", "Sobel...", "sobel", "sobel_image_dst", "sobel_dx", "sobel_dy",
    "sobel_aperture", "Brightness Contrast...", "bc", "bc_image_dst", "bc_min", "bc_max", "Diff...", "diff",
    "diff_method", "Dilate Erode...", "erode_first", "dilate", "dilate_image_dst", "dilate_pass", "erode",
    "erode_image_dst", "erode_pass", "OpticalFlow...", "optical_flow", "optical_flow_image_dst",
    "optical_flow_pyr_scale", "optical_flow_levels", "optical_flow_winsize", "optical_flow_iters",
    "optical_flow_poly_n", "optical_flow_poly_sigma", "optical_flow_initial_flow", "optical_flow_gaussian",
    "optical_flow_convert", "Smooth2...", "smooth2", "smooth2_image_dst", "smooth2_method", "smooth2_size_x",
    "smooth2_size_y", "Highpass...", "highpass", "highpass_image_dst", "highpass_simple",
    "highpass_simple_smooth_method", "highpass_simple_smooth_size", "highpass_simple_noise_method",
    "highpass_simple_noise_size", "highpass_erode_dilate", "highpass_filter", "highpass_scale",
    "Brightness Contrast Out...", "bc_out", "bc_out_image_dst", "bc_out_min", "bc_out_max", "Rectify...",
    "rectify", "rectify_image_dst", "rectify_auto_trig", "rectify_level", "rectify_max", "rectify_max_level",
    "rectify_inverse"};

}  // namespace

TEST_F(CvMultitouchTable, RowsInOrderWithTheirGroups)
{
    auto module = std::make_unique<c_bdd_img_cv_multitouch>();
    // Fatal on purpose: the loops below index up to table[133] and header[134], which exist only
    // with this count.
    ASSERT_EQ(134, module->_params.nb);
    c_factory_base* factory = module->_factory;
    ASSERT_NE(nullptr, factory);
    EXPECT_STREQ("bdd_img_cv_multitouch", factory->class_name.c_str());
    EXPECT_STREQ("Image CV MultiTouch", factory->label.c_str());
    EXPECT_STREQ("bdd_img_cv_multitouch", factory->short_name.c_str());
    EXPECT_EQ(c_bdd_img::get_factory(), factory->super);
    const c_param_def* table = c_bdd_img_cv_multitouch::param_table();
    // Rows 0 to 26 are only sampled, at three places; the full name check starts at row 27.
    EXPECT_STREQ("name_symbo", table[0].name.c_str());
    EXPECT_STREQ("img_src...", table[4].name.c_str());
    EXPECT_STREQ("float", table[26].name.c_str());
    static_assert(std::size(own_names) == 107, "rows 27 to 133");
    c_param* header = module->get_param_header();
    for (INT32 i = 0; i < 107; i++)
        EXPECT_STREQ(own_names[i], header[28 + i].get_name()) << "row " << 27 + i;
    // Every title is a closed group, kept out of files, covering its stage.
    for (INT32 r = 27; r < 134; r++) {
        // The size test keeps size() - 3 from wrapping on short names. Both comparisons work in
        // two directions: a title must be a closed, unsaved group, and an ordinary row must be
        // neither.
        const c_param_def& d = table[r];
        const std::string name = d.name.c_str();
        const bool title = name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0;
        EXPECT_EQ(title, (d.type & PARAM_TYPE_MASK) == param_type::Group_closed) << name;
        EXPECT_EQ(title, (d.type & PARAM_TYPE_NOT_SAVED) != 0) << name;
        if (title) {
            // The group size leads to the row just past the group, which must be another title or
            // the table's end. "Invert..." at row 27 covers 2 rows, so next is 27 + 1 + 2 = 30,
            // "Smooth..."; "Rectify..." at 126 covers 7 and reaches 134.
            const INT32 nb = header[r + 1].get_group_size();
            const INT32 next = r + 1 + nb;
            EXPECT_TRUE(next == 134 || std::string(table[next].name.c_str()).find("...") != std::string::npos)
                << name << " covers " << nb;
        }
    }
    // Locked rows: the results the module writes and the save trigger.
    for (const char* name : {"remanence_save_trig", "remanence_max_found", "grey_average", "agitation_result",
                             "process_index"})
        EXPECT_TRUE((row(module.get(), name)->data->type & PARAM_TYPE_LOCKED) != 0) << name;
    // Here def is what "Default" sets and ina the inactive value a new module starts from. Bounds
    // are floats even for integer rows, hence 2147483520, the largest float below 2^31.
    struct type_row {
        const char* name;
        INT32 type;
        FLOAT32 def, ina, min, max;
    };
    const type_row types[] = {
        {"invert_image_dst", param_type::Symbolic_negative, 0, -1, -1, 2147483520.0f},
        {"smooth_method", param_type::Symbolic, 1, 3, 0, 3},
        {"remanence_save_filename", param_type::Reference, 0, 0, 0, 0},
        {"remanence_time", param_type::Fp32, 0, 1, -3.4028235e38f, 3.4028235e38f},
        {"remanence_max_found", param_type::Int32, 0, 0, -2147483648.0f, 2147483520.0f},
        {"laplace_size", param_type::Int32, 5, 3, 1, 256},
        {"sobel_aperture", param_type::Int32, 2, 1, -1, 7},
        {"optical_flow_pyr_scale", param_type::Fp32, 0.02f, 0.5f, 0.01f, 0.99f},
        {"optical_flow_poly_n", param_type::Symbolic, 7, 5, 0, 1},
        {"optical_flow_poly_sigma", param_type::Fp32, 1.2f, 1.1f, 1.01f, 1.99f},
        {"highpass_filter", param_type::Int32, 1, 0, 0, 2147483520.0f},
        {"rectify_level", param_type::Fp32, 1, 0, 0, 3.4028235e38f},
        {"rectify_max_level", param_type::Fp32, 0, 1, 0, 3.4028235e38f},
        {"diff_method", param_type::Symbolic, 2, 1, 0, 5},
    };
    for (const type_row& t : types) {
        c_param* p = row(module.get(), t.name);
        ASSERT_NE(nullptr, p);
        // The mask drops flags such as locked, so remanence_max_found compares as a plain Int32.
        EXPECT_EQ(t.type, static_cast<INT32>(p->data->type & PARAM_TYPE_MASK)) << t.name;
        EXPECT_EQ(t.def, p->data->def) << t.name;
        EXPECT_EQ(t.ina, p->data->ina) << t.name;
        EXPECT_EQ(t.min, p->data->min) << t.name;
        EXPECT_EQ(t.max, p->data->max) << t.name;
    }
}

TEST_F(CvMultitouchTable, StartAndDefault)
{
    auto module = std::make_unique<c_bdd_img_cv_multitouch>();
    // An alias to the same object: changes made through the header rows below are seen in these
    // fields.
    c_bdd_img_cv_multitouch& m = *module;
    // A new module: every stage off, the average on, every destination "base".
    for (bool on : {m.invert, m.smooth, m.remanence, m.agitation, m.background, m.laplace, m.sobel, m.bc, m.diff,
                    m.dilate, m.erode, m.optical_flow, m.smooth2, m.highpass, m.bc_out, m.rectify})
        EXPECT_FALSE(on);
    EXPECT_TRUE(m.remanence_accumulate);
    EXPECT_EQ(1.0f, m.remanence_time);
    EXPECT_TRUE(m.move_to_quorvel);
    EXPECT_TRUE(m.mono);
    struct start_row {
        const char* name;
        const char* text;
    };
    // Compared as displayed text: an image destination of -1 reads "base", and optical_flow_poly_n
    // reads "7" although its field holds index 1.
    const start_row starts[] = {
        {"invert_image_dst", "base"}, {"rectify_image_dst", "base"}, {"smooth_method", "BILATERAL"},
        {"smooth2_method", "MEDIAN"}, {"smooth_size_x", "3"},        {"optical_flow_poly_n", "7"},
        {"optical_flow_levels", "5"}, {"optical_flow_winsize", "13"}, {"optical_flow_iters", "10"},
        {"remanence_diff_method", "Difference absolue"},
    };
    for (const start_row& s : starts)
        EXPECT_EQ(s.text, shown(row(module.get(), s.name))) << s.name;
    EXPECT_EQ(1, m.optical_flow_poly_n);
    EXPECT_EQ(0.5f, m.optical_flow_pyr_scale);
    EXPECT_EQ(1.1f, m.optical_flow_poly_sigma);
    // The index "5" (its inactive value) is clamped to 1, that is 7.
    row(module.get(), "optical_flow_poly_n")->set_value_num_from_double(5);
    EXPECT_EQ(1, m.optical_flow_poly_n);
    // "Default" on every row.
    c_param* header = module->get_param_header();
    // Slots run from 1 to nb inclusive. Locked rows are passed over and keep their values.
    for (INT32 i = 1; i <= module->_params.nb; i++)
        if (!header[i].is_locked())
            header[i].set_to_def();
    for (bool on : {m.invert, m.smooth, m.remanence, m.remanence_max_wux, m.agitation, m.background, m.laplace,
                    m.sobel, m.bc, m.diff, m.dilate, m.erode, m.optical_flow, m.smooth2, m.highpass, m.bc_out,
                    m.rectify, m.use_cuda, m.to_float})
        EXPECT_TRUE(on);
    // Defaults do not simply switch everything on: these three go the other way from their
    // starting values of true, true and 1.
    EXPECT_FALSE(m.move_to_quorvel);
    EXPECT_FALSE(m.remanence_accumulate);
    EXPECT_EQ(0.0f, m.remanence_time);
    EXPECT_EQ(0, m.invert_image_dst);
    EXPECT_EQ(0, m.rectify_image_dst);
    // Index 0 displays as a number, unlike the starting -1.
    EXPECT_EQ("0", shown(row(module.get(), "bc_image_dst")));
    EXPECT_EQ(5, m.laplace_size);
    EXPECT_EQ(2, m.sobel_dx);
    EXPECT_EQ(2, m.sobel_dy);
    EXPECT_EQ(0.02f, m.optical_flow_pyr_scale);
    EXPECT_EQ(3, m.optical_flow_levels);
    // The default of 7 is outside the index range 0 to 1, so it is clamped to 1 just as 5 was.
    EXPECT_EQ(1, m.optical_flow_poly_n);
}
