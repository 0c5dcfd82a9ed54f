// The parameter tables of the OpenCV, smooth and mix modules: their sizes,
// what a new module starts with, what "Default" sets, groups, and rows of
// the same name that keep their own values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bdd/image/bdd_img_analyse.h"
#include "bdd/image/bdd_img_cv_mix.h"
#include "bdd/image/bdd_img_gene.h"
#include "bdd/image/bdd_feedback.h"
#include "bdd/image/bdd_img_opencl.h"
#include "bdd/image/bdd_img_send.h"
#include "bdd/image/bdd_img_substrate.h"
#include "bdd/image/bdd_img_opencv.h"
#include "bdd/image/bdd_img_smooth.h"
#include "bdd/image/bdd_tex_copy.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Pins the parameter tables of ten modules against literal tables of expected values, so that a
// row added, moved or renamed shows up as a failed count, name or group extent. Each test builds
// its modules afresh, finds rows by name with row() or by position in the header array, and
// compares either the text that shown() produces or the module's own member. Positions run one
// ahead of entry numbers: entry 0 is at position 1, and the last row of a table of 157 is at
// position 157. Within a test the order matters, because "Default" and the value setters change
// the module that later checks read.
class ModuleTables : public object_model_test {};

// The module's row of that name (the first from position `from` on).
c_param* row(c_obj_ui* obj, C_PCHAR name, INT32 from = 1)
{
    // A null header skips the loop, so the result is null just as for a name that isn't found. The
    // loops over expected values assert on that before they use the row.
    c_param* header = obj->get_param_header();
    for (INT32 i = from; header != nullptr && i < 400; i++)
        if (std::strcmp(header[i].get_name(), name) == 0)
            return &header[i];
    return nullptr;
}

// The text comes from the parameter's own type and options, so a choice reads as its word and not
// its number: a destination holding -2 gives "no_move_to_gpu", one holding 3 gives "3".
std::string shown(c_param* p)
{
    // Zero-filled, so the text is an empty string if nothing is written into it. The return copies
    // it into a std::string before the buffer goes out of scope.
    char text[256] = {};
    c_param::sprint_ui(text, static_cast<INT32>(sizeof text), nullptr, p->data->type, p->value, p->data->options);
    return text;
}

}  // namespace

// Reads only the state that construction leaves: nothing here sets a value, so the checks can be
// reordered freely, unlike those of the tests below.
TEST_F(ModuleTables, SizesFactoriesAndStarts)
{
    auto opencv = std::make_unique<c_bdd_img_opencv>();
    auto smooth = std::make_unique<c_bdd_img_smooth>();
    auto mix = std::make_unique<c_bdd_img_cv_mix>();
    struct module_row {
        // Borrowed from the unique_ptr above, which lives to the end of the test and so outlasts
        // the table.
        c_obj_ui* obj;
        INT32 nb;
        // Stands for both the class name and the short name, which are equal for these three
        // modules. ModulesOfTheirOwnBase needs a separate field because there they can differ, as
        // "bdd_img_analyse" and "image_analyse" do.
        const char* registry;
        const char* label;
        INT32 group_nb;  // rows covered by "img_src..."
    };
    const module_row modules[] = {
        {opencv.get(), 157, "bdd_img_opencv", "Image OpenCV", 40},
        {smooth.get(), 36, "bdd_img_smooth", "Image Smooth", 22},
        {mix.get(), 38, "bdd_img_cv_mix", "Image OpenCV Mix", 28},
    };
    for (const module_row& m : modules) {
        EXPECT_EQ(m.nb, m.obj->_params.nb) << m.registry;
        c_factory_base* factory = m.obj->_factory;
        // ASSERT and not EXPECT: the lines below dereference the factory, so a null one has to end
        // the test here.
        ASSERT_NE(nullptr, factory) << m.registry;
        EXPECT_STREQ(m.registry, factory->class_name.c_str());
        EXPECT_STREQ(m.label, factory->label.c_str());
        EXPECT_STREQ(m.registry, factory->short_name.c_str());
        // Compares addresses, not names: the super of each factory has to be the very object that
        // c_bdd_img::get_factory() returns.
        EXPECT_EQ(c_bdd_img::get_factory(), factory->super) << m.registry;
        EXPECT_EQ(m.group_nb, row(m.obj, "img_src...")->get_group_size()) << m.registry;
    }

    // What each starts with, as the user sees it.
    struct start_row {
        c_obj_ui* obj;
        const char* name;
        // Start position handed to row(). It is 1 throughout this table, which picks the first row
        // of a name; to reach a later row with the same name, it has to be past the first one.
        INT32 from;
        const char* text;
    };
    const start_row starts[] = {
        {opencv.get(), "convert_img_dst", 1, "no_move_to_gpu"},
        {opencv.get(), "blur_size_x", 1, "1"},
        {opencv.get(), "optical_flow_poly_n", 1, "7"},
        {opencv.get(), "optical_flow_levels", 1, "1"},
        {opencv.get(), "blur_method", 1, "GAUSSIAN"},
        {smooth.get(), "smooth", 1, "ON"},
        {smooth.get(), "smooth_method", 1, "GAUSSIAN"},
        {smooth.get(), "smooth_size_x", 1, "3"},
        {smooth.get(), "smooth_size_y", 1, "3"},
        {smooth.get(), "bc", 1, "OFF"},
        {mix.get(), "mix_method", 1, "ADD"},
        {mix.get(), "resize_src", 1, "No"},
        {mix.get(), "image_b_component", 1, "GREY"},
        {mix.get(), "swap_src", 1, "OFF"},
    };
    for (const start_row& s : starts) {
        c_param* p = row(s.obj, s.name, s.from);
        ASSERT_NE(nullptr, p) << s.name;
        // An exact match of the whole text, stricter than the check after "Default" in the next
        // test, which compares only the beginning.
        EXPECT_EQ(s.text, shown(p)) << s.name;
    }
    // Read from the members and not through shown(), so these hold whatever way the numbers are
    // formatted.
    EXPECT_EQ(1.0f, mix->factor_a);
    EXPECT_EQ(1.0f, mix->factor_b);
    EXPECT_EQ(0.0f, mix->offset);
    EXPECT_EQ(0.0f, opencv->bilateral_sigma_color);
    // Every switch off, every destination -2.
    for (const c_cv_op& op : opencv->ops) {
        EXPECT_FALSE(op.enable) << op.name.c_str();
        // -2 is the value behind the "no_move_to_gpu" text checked above for convert_img_dst.
        EXPECT_EQ(-2, op.destination) << op.name.c_str();
    }
    // The mix module's second-source rows are inside "img_src...": rows 5
    // to 32 (positions 6 to 33); mix_method stands outside it.
    c_param* header = mix->get_param_header();
    // The title is at position 5 and its group size is 28, so the last row covered is at 5 + 28 =
    // 33 and the next one, 34, is outside. A row inserted before or inside the group shifts these
    // positions.
    EXPECT_STREQ("img_src...", header[5].get_name());
    EXPECT_STREQ("resize_src", header[33].get_name());
    EXPECT_STREQ("mix_method", header[34].get_name());
}

// Works on new modules of its own, since set_to_def() and the setters change them. What a module
// starts with and what "Default" gives are separate values: optical_flow_levels starts at 1 and
// goes to 3.
TEST_F(ModuleTables, DefaultButtonAndRowsOfOneName)
{
    auto opencv = std::make_unique<c_bdd_img_opencv>();
    auto smooth = std::make_unique<c_bdd_img_smooth>();
    struct default_row {
        c_obj_ui* obj;
        const char* name;
        // The beginning of the text expected after "Default", not necessarily all of it.
        const char* text;
    };
    const default_row rows[] = {
        {opencv.get(), "optical_flow_levels", "3"},   {opencv.get(), "optical_flow_winsize", "15"},
        {opencv.get(), "optical_flow_iters", "3"},    {opencv.get(), "optical_flow_poly_sigma", "1.2"},
        {opencv.get(), "bilateral_sigma_color", "20"}, {opencv.get(), "convert_img_dst", "base"},
        {opencv.get(), "optical_flow_image_dst", "base"}, {smooth.get(), "smooth_method", "BLUR"},
        {smooth.get(), "smooth_size_x", "1"},          {smooth.get(), "smooth_size_y", "1"},
    };
    for (const default_row& r : rows) {
        c_param* p = row(r.obj, r.name);
        ASSERT_NE(nullptr, p) << r.name;
        p->set_to_def();
        // find() returning 0 means that the text begins with the expected one, so trailing digits
        // or words don't matter; a text without it gives npos and fails.
        EXPECT_EQ(0u, shown(p).find(r.text)) << r.name << " shows " << shown(p);
    }
    // Ties the text to the stored number: convert_img_dst showed "no_move_to_gpu" at -2, and after
    // "Default" it shows "base" at -1.
    EXPECT_EQ(-1, opencv->ops[c_bdd_img_opencv::OP_CONVERT].destination);
    EXPECT_EQ(3, opencv->optical_flow_levels);
    // A destination of 3 reads as the number.
    c_param* dst = row(opencv.get(), "blur_img_dst");
    // Goes through the parameter and not the member, so the setter and the display are tested
    // together.
    dst->set_value_num_from_double(3);
    EXPECT_EQ("3", shown(dst));
    // Entry 124 (position 125) and entry 61 share the name bc_min.
    c_param* header = opencv->get_param_header();
    // Addressed by position because a search by name from position 1 stops before it gets to 125.
    // The names are asserted first, so that a shifted table ends the test here and doesn't write
    // to some other row.
    ASSERT_STREQ("bc_min", header[62].get_name());
    ASSERT_STREQ("bc_min", header[125].get_name());
    header[125].set_value_num_from_double(0.25);
    // 0.25 has an exact float form, so plain equality holds. The next two checks show that the
    // first row kept its 0, both in the member and through the parameter.
    EXPECT_EQ(0.25f, opencv->bc2_min);
    EXPECT_EQ(0.0f, opencv->bc_min);
    EXPECT_EQ(0.0, header[62].get_value_as_double());
    // Titles cover their groups; Dilate_first stands alone between them.
    struct group_row {
        // nb counts the rows after the title, without the title itself, so the group's last row is
        // at position + nb.
        INT32 position, nb;
        const char* last;
    };
    // For example the title at 47 with 4 rows ends at 51, and the next title follows at 52. A size
    // of 0 makes the row its own last one, as at 101. The group at 149 ends at 149 + 8 = 157, the
    // end of the table.
    const group_row groups[] = {{47, 4, "convert_timing->"},     {52, 6, "blur_timing->"},
                                {83, 9, "edge_timing->"},        {101, 0, "Dilate_first"},
                                {128, 12, "optical_flow_timing->"}, {149, 8, "dist_timing->"}};
    for (const group_row& g : groups) {
        EXPECT_EQ(g.nb, header[g.position].get_group_size()) << header[g.position].get_name();
        EXPECT_STREQ(g.last, header[g.position + g.nb].get_name()) << header[g.position].get_name();
    }
}

// The tables of the modules built on c_bdd and c_bdd_img_base: size,
// factory, what a new module starts with (Inactive), what "Default" sets,
// the groups' extents, and the rows kept out of files.
TEST_F(ModuleTables, ModulesOfTheirOwnBase)
{
    auto analyse = std::make_unique<c_bdd_img_analyse>();
    auto gene = std::make_unique<c_bdd_img_gene>();
    auto substrate = std::make_unique<c_bdd_img_substrate>();
    auto send = std::make_unique<c_bdd_img_send>();
    auto opencl = std::make_unique<c_bdd_img_opencl>();
    auto feedback = std::make_unique<c_bdd_feedback>();
    auto tex_copy = std::make_unique<c_bdd_tex_copy>();
    struct module_row {
        c_obj_ui* obj;
        INT32 nb;
        const char* registry;
        const char* label;
        const char* short_name;
        // The expected parent factory. It differs from row to row here: c_bdd_img_base, c_bdd or
        // c_bdd_img.
        c_factory_base* super;
    };
    const module_row modules[] = {
        {analyse.get(), 57, "bdd_img_analyse", "Image analyse", "image_analyse", c_bdd_img_base::get_factory()},
        {gene.get(), 9, "bdd_img_gene", "Image generator blank", "image_generator", c_bdd::get_factory()},
        {substrate.get(), 20, "bdd_img_substrate", "Image Substrate", "image_substrate", c_bdd::get_factory()},
        {send.get(), 56, "bdd_img_send", "Image Sender", "bdd_img_send", c_bdd_img::get_factory()},
        {opencl.get(), 75, "bdd_img_opencl", "Image OpenCL", "bdd_img_opencl", c_bdd_img::get_factory()},
        {feedback.get(), 49, "bdd_feedback", "Feedback", "feedback", c_bdd::get_factory()},
        {tex_copy.get(), 30, "bdd_tex_copy", "Texture Copy", "bdd_tex_copy", c_bdd::get_factory()},
    };
    for (const module_row& m : modules) {
        EXPECT_EQ(m.nb, m.obj->_params.nb) << m.registry;
        c_factory_base* factory = m.obj->_factory;
        ASSERT_NE(nullptr, factory) << m.registry;
        EXPECT_STREQ(m.registry, factory->class_name.c_str());
        EXPECT_STREQ(m.label, factory->label.c_str());
        EXPECT_STREQ(m.short_name, factory->short_name.c_str());
        EXPECT_EQ(m.super, factory->super) << m.registry;
    }
    // name, start text, text after "Default" (null: not tried).
    struct value_row {
        c_obj_ui* obj;
        // Compared character by character in row(), so spaces and case count, as in "c
        // olor_attachment".
        const char* name;
        const char* start;
        // Null also leaves the row untouched for the checks further down: out_coverage relies on
        // it to be still at its start value there.
        const char* after_default;
    };
    // List a row of a module once only: its start text is checked just before "Default" changes
    // it, so a second entry would meet the changed value.
    const value_row values[] = {
        {analyse.get(), "active", "OFF", nullptr},
        {analyse.get(), "image_src", "CURRENT", "0"},
        {analyse.get(), "image_component", "RED", "GREEN"},
        {analyse.get(), "begin_u", "0.", "1."},
        {analyse.get(), "end_v", "1.", "0."},
        {analyse.get(), "size_u", "1.", nullptr},
        {analyse.get(), "discrete_skip_line", "3", "0"},
        {analyse.get(), "draw_frame_in", "ON", "OFF"},
        {analyse.get(), "draw_corosshair", "ON", nullptr},
        {analyse.get(), "threshold_max", "1.", "0."},
        {analyse.get(), "coverage_max", "1.", nullptr},
        {analyse.get(), "find_max_skew_y", "0.1", "0."},
        {analyse.get(), "find_max_refine_range", "0.1", "0."},
        {analyse.get(), "process_index", "-1", nullptr},
        {analyse.get(), "out_coverage", "0.", nullptr},
        {gene.get(), "tex_3d", "ON", "OFF"},
        {gene.get(), "sphere", "ON", "OFF"},
        {gene.get(), "size_asked_x", "32", "5"},
        {gene.get(), "size_asked_z", "32", "5"},
        {gene.get(), "min", "0.", "0.1"},
        {gene.get(), "max", "1.", "0.9"},
        {gene.get(), "texture_size_min", "ON", "OFF"},
        {substrate.get(), "size_pixel_x", "1024", "128"},
        {substrate.get(), "texture_size_min", "ON", "OFF"},
        {substrate.get(), "crack_seed_nb", "2", "4"},
        {substrate.get(), "move", "ON", "OFF"},
        {substrate.get(), "move_nb", "8", "4"},
        {substrate.get(), "restart_trig", "OFF", "ON"},
        {substrate.get(), "image_erase_trig", "OFF", "ON"},
        {substrate.get(), "color_back_grey", "1.", "0."},
        {substrate.get(), "color_draw_red", "0.", "1."},
        {substrate.get(), "color_draw_alpha", "1.", "0."},
        {send.get(), "link_index", "0", "1"},
        {send.get(), "channel_id", "1", "2"},
        {send.get(), "out_bind_dst", "Same", "0"},
        {send.get(), "compress", "ON", "OFF"},
        {send.get(), "blk_nb", "0", nullptr},
        {tex_copy.get(), "c olor_attachment", "ON", "OFF"},
        {tex_copy.get(), "color_attachment_index", "0", "1"},
        {tex_copy.get(), "src_bind_2d", "CURRENT", "0"},
        {tex_copy.get(), "dst_bind_2d", "CURRENT", "0"},
        {tex_copy.get(), "copy_tex_to_tex", "ON", "OFF"},
        {tex_copy.get(), "mipmap_generate", "OFF", "ON"},
        {tex_copy.get(), "grab_to_cpu", "OFF", "ON"},
        {tex_copy.get(), "size_x", "VIEW_WIDTH", "VIEW_HEIGHT"},
        {tex_copy.get(), "size_y", "VIEW_HEIGHT", "VIEW_WIDTH"},
        {tex_copy.get(), "size_factor", "1.", "0."},
        {tex_copy.get(), "size_offset_x", "0", "1"},
        {tex_copy.get(), "pos_y", "0.", "1."},
        {tex_copy.get(), "dst_format_force", "ON", "OFF"},
        {tex_copy.get(), "check_gl", "OFF", "ON"},
        {opencl.get(), "platform", "NVidia then GPU second then GPU first", "0"},
        {opencl.get(), "device_type", "Default", "CPU"},
        {opencl.get(), "use_gl_texture", "OFF", "ON"},
        {opencl.get(), "device_index", "0", "1"},
        {opencl.get(), "reload_trig", "OFF", nullptr},
        {opencl.get(), "kernel_01_block_x_ui", "64", "8"},
        {opencl.get(), "kernel_04_block_x_ui", "64", "8"},
        {opencl.get(), "kernel_03_active", "OFF", "ON"},
        {opencl.get(), "kernel_02_param_01", "0.", "1."},
        {opencl.get(), "kernel_04_param_02", "0.", "1."},
        {opencl.get(), "kernel_01_block_x", "0", nullptr},
        {feedback.get(), "bind_2d_dst", "CURRENT", "0"},
        {feedback.get(), "size_x_p2", "256", "512"},
        {feedback.get(), "size_x", "0", "1"},
        {feedback.get(), "strobe", "1", "1"},
        {feedback.get(), "grab_alpha", "ON", "OFF"},
        {feedback.get(), "smooth", "ON", "OFF"},
        {feedback.get(), "grab_to_image_size_y", "1", "16"},
        {feedback.get(), "draw_nb_z", "1", "3"},
        {feedback.get(), "scale_factor", "1.", "0.5"},
        {feedback.get(), "seed_width", "0.1", "1."},
        {feedback.get(), "seed_type", "0", "16"},
        {feedback.get(), "tex_size_u", "0.", nullptr},
    };
    for (const value_row& v : values) {
        c_param* p = row(v.obj, v.name);
        ASSERT_NE(nullptr, p) << v.name;
        EXPECT_EQ(v.start, shown(p)) << v.name;
        if (v.after_default) {
            // Comes after the start check, since it overwrites the value. The change stays for the
            // rest of the test.
            p->set_to_def();
            EXPECT_EQ(0u, shown(p).find(v.after_default)) << v.name << " shows " << shown(p);
        }
    }
    // A locked read-out does not take a value from outside.
    c_param* coverage = row(analyse.get(), "out_coverage");
    coverage->set_value_num_from_double(0.5);
    // The member still has its start value of 0; had the setter taken effect, it would read 0.5.
    EXPECT_EQ(0.0f, analyse->out_coverage);
    // Sizes are held in 4 .. 65536.
    c_param* size_y = row(gene.get(), "size_asked_y");
    size_y->set_value_num_from_double(3);
    // An out-of-range value is moved to the nearest bound and not refused: 3 becomes 4, and 70000
    // below becomes 65536.
    EXPECT_EQ(4, gene->size_asked_y);
    size_y->set_value_num_from_double(70000);
    EXPECT_EQ(65536, gene->size_asked_y);
    // Holds after the "Default" calls and size changes made above on this same generator.
    EXPECT_EQ(-42, gene->last_bind_2d);
    EXPECT_EQ(-42, gene->last_bind_3d);
    // Groups: position, extent, last row of the group; titles and links are
    // kept out of files.
    struct group_row {
        // The table mixes modules, so each entry names the one whose header its position refers
        // to.
        c_obj_ui* obj;
        INT32 position, nb;
        const char* last;
    };
    // Some groups reach the end of their table, which ties them to the row counts above: 50 + 7 =
    // 57 for analyse, 67 + 8 = 75 for opencl, 41 + 8 = 49 for feedback and 27 + 3 = 30 for
    // tex_copy.
    const group_row groups[] = {{analyse.get(), 9, 10, "discrete_skip_line"}, {analyse.get(), 20, 6, "draw_center"},
                                {analyse.get(), 36, 6, "out_size_v"},         {analyse.get(), 43, 6, "out_size_y"},
                                {analyse.get(), 50, 7, "max_coverage"},       {substrate.get(), 10, 10, "color_draw_alpha"},
                                {send.get(), 5, 40, "rotate_angle"},
                                {opencl.get(), 5, 22, "float"},
                                {opencl.get(), 40, 8, "kernel_01_param_02"},
                                {opencl.get(), 49, 8, "kernel_02_param_02"},
                                {opencl.get(), 58, 8, "kernel_03_param_02"},
                                {opencl.get(), 67, 8, "kernel_04_param_02"},
                                {feedback.get(), 6, 13, "smooth"},
                                {feedback.get(), 20, 4, "grab_to_image_size_y"},
                                {feedback.get(), 25, 15, "scale_factor"},
                                {feedback.get(), 41, 8, "seed_alpha"},
                                {tex_copy.get(), 15, 11, "pos_y"},
                                {tex_copy.get(), 27, 3, "check_gl"}};
    for (const group_row& g : groups) {
        c_param* header = g.obj->get_param_header();
        EXPECT_EQ(g.nb, header[g.position].get_group_size()) << header[g.position].get_name();
        // Checking the name at the far end as well catches a row swapped or moved across the
        // group's edge, which would leave the size unchanged.
        EXPECT_STREQ(g.last, header[g.position + g.nb].get_name()) << header[g.position].get_name();
    }
    // The two titles are adjacent groups: 15 + 11 = 26 is the last row of the first, and 27 opens
    // the second.
    EXPECT_STREQ("Grab...", tex_copy->get_param_header()[15].get_name());
    EXPECT_STREQ("TEK...", tex_copy->get_param_header()[27].get_name());
    // The head's link to the previous module is kept out of files too.
    for (c_obj_ui* obj : {static_cast<c_obj_ui*>(send.get()), static_cast<c_obj_ui*>(opencl.get())}) {
        c_param* prev = row(obj, "prev->");
        ASSERT_NE(nullptr, prev);
        // The flag is one bit among others in the type, so it is masked out and compared with
        // zero.
        EXPECT_NE(0u, prev->data->type & PARAM_TYPE_NOT_SAVED);
    }
    // Position 21 is the first row inside the group that starts at 20 and ends at 26; find_rect at
    // 27 is the first row after it.
    EXPECT_STREQ("bdd_ui_pref->", analyse->get_param_header()[21].get_name());
    EXPECT_STREQ("find_rect", analyse->get_param_header()[27].get_name());
}
