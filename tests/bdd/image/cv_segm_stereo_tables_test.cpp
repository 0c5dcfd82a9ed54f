// The tables of the background segmentation, stereo disparity (with its
// matchers' rows) and erode-dilate modules: the landed head first, then
// their own rows as the user meets them (type, flags, Default, the value a
// new module starts with, bounds), the groups' extents, and what reaches a
// parameter file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bdd/image/bdd_img_cv_back_segm.h"
#include "bdd/image/bdd_img_cv_stereo.h"
#include "bdd/image/bdd_img_erode_dilate.h"
#include "bdd/image/bdd_img_smooth.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Compares the parameter tables of three image modules with rows written out by hand, then with
// what live objects hold, show and save. One module number, 0 to 2, selects the same module in
// module_recs, own_rows, groups and make(), so their order must stay in step. A table row is
// addressed by its entry, and the object's parameter for it sits at entry + 1 in the header array.
// The first test checks untouched values before it sets any to Default; the second saves changed
// objects and loads them into new ones.
class CvSegmStereoTables : public object_model_test {};

constexpr UINT32 LOCKED = PARAM_TYPE_LOCKED;
constexpr UINT32 NOT_SAVED = PARAM_TYPE_NOT_SAVED;
// This is 2^31 - 128, the largest float that still fits an INT32. The INT32 maximum itself would
// round up to 2^31 and overflow when converted back.
constexpr FLOAT32 BIG = 2147483520.0f;
// Exactly -2^31, which a float holds without rounding.
constexpr FLOAT32 LOW = -2147483648.0f;

// Formats the value as the interface does, from the type and options of the row, so a symbolic
// value comes back as its label and not its number.
std::string shown(c_param* p)
{
    char text[256] = {};
    c_param::sprint_ui(text, static_cast<INT32>(sizeof text), nullptr, p->data->type, p->value, p->data->options);
    return text;
}

struct module_rec {
    const char* registry;
    const char* label;
    // Counts all rows of the table, the 27 shared head rows included.
    INT32 nb;
    const c_param_def* table;
};

// The tables are fetched while globals are initialised, before any fixture has run, so
// param_table() cannot depend on SetUp.
const module_rec module_recs[] = {
    {"bdd_img_cv_back_segm", "Image OpenCV Background Segmentation", 59, c_bdd_img_cv_back_segm::param_table()},
    {"bdd_img_cv_stereo", "Image OpenCV Stereo", 112, c_bdd_img_cv_stereo::param_table()},
    {"bdd_img_erode_dilate", "Image Erode Dilate", 34, c_bdd_img_erode_dilate::param_table()},
};

// One own row: module (index in module_recs), entry, name, type word,
// Default, the value a new module holds, minimum, maximum.
struct row_rec {
    INT32 module, entry;
    const char* name;
    UINT32 type;
    // def is what set_to_def gives, start what a new object holds. They are separate columns of
    // the table and often differ.
    FLOAT32 def, start, min, max;
};

// start is the Inactive value after clamping. The "MOG..." title has no value, so its start is not
// compared; its Default, 7, equals the number of entries listed for it in groups.
const row_rec own_rows[] = {
    {0, 27, "algorithm", param_type::Symbolic, 1, 0, 0, 3},
    {0, 28, "background_reset", param_type::Bool, 1, 0, 0, 1},
    {0, 29, "background_enable", param_type::Bool, 0, 1, 0, 1},
    {0, 30, "background_img_dst", param_type::Symbolic_negative, -1, -2, -2, BIG},
    {0, 32, "foreground_img_dst", param_type::Symbolic_negative, -1, -2, -2, BIG},
    {0, 33, "MOG...", param_type::Group_closed | NOT_SAVED, 7, 0, 0, 0},
    {0, 35, "mog_gaussian_nb", param_type::Int32, -1, 2, -1, 21},
    {0, 36, "mog_learning_rate", param_type::Fp32, 0, 1, 0, FLT_MAX},
    {0, 37, "mog_history", param_type::Int32, 19, 10, 0, 1024},
    {0, 39, "mog_background_ratio", param_type::Fp32, 0, 1, -FLT_MAX, FLT_MAX},
    {0, 42, "mog2_gpu", param_type::Bool, 1, 0, 0, 1},
    {0, 45, "mog2_history", param_type::Int32, 19, 10, 0, 1024},
    {0, 46, "mog2_var_threshold", param_type::Fp32, 0, 1, -FLT_MAX, FLT_MAX},
    {0, 49, "gmg_max_feature", param_type::Int32, 64, 80, 0, 256},
    {0, 50, "gmg_learning_rate", param_type::Fp32, 1, 0, 0, 1},
    {0, 56, "gmg_update_background", param_type::Bool, 1, 0, 0, 1},
    {0, 58, "fgf_out_channel", param_type::Int32, 4, 3, 3, 4},
    {1, 27, "image_b", param_type::Int32, 1, 0, 0, BIG},
    {1, 28, "image_b_source_size_x", param_type::Int32 | LOCKED, 0, 0, LOW, BIG},
    {1, 32, "type", param_type::Symbolic, 0, 1, 0, 4},
    {1, 34, "resize_size_x", param_type::Fp32, 0.5f, 1, 0, FLT_MAX},
    {1, 36, "process_time", param_type::Fp32 | LOCKED, 0, 0, -FLT_MAX, FLT_MAX},
    {1, 40, "bilateral_nb_disparities", param_type::Int32, 64, 80, 16, 1024},
    {1, 42, "bilateral_nb_iter", param_type::Int32, 1, 3, 1, 20},
    {1, 49, "threshold_max", param_type::Int32, 255, 255, 0, BIG},
    {1, 53, "speckle_filter_value", param_type::Int32, 0, 255, 0, BIG},
    {1, 55, "speckle_filter_max_diff", param_type::Int32, 0, 1, 0, 2048},
    {1, 58, "inpaint_smooth_size_x", param_type::Fp32, 0.5f, 0.2f, 0, FLT_MAX},
    {1, 60, "inpaint_smooth_no_depth", param_type::Int32, 0, 255, 0, BIG},
    {1, 63, "bm_preset", param_type::Symbolic, 1, 0, 0, 2},
    {1, 65, "bm_pre_filter_size", param_type::Int32, 5, 11, 5, 21},
    {1, 67, "bm_sad_window_size", param_type::Int32, 5, 11, 5, 255},
    {1, 68, "bm_min_disparity", param_type::Int32, 5, 10, -1024, 1024},
    {1, 69, "bm_num_of_disparities", param_type::Int32, 64, 80, 16, 1024},
    {1, 78, "bm_gpu_win_size", param_type::Int32, 19, 10, 2, 51},
    {1, 83, "csbp_nb_disparities", param_type::Int32, 128, 80, 1, 256},
    {1, 85, "csbp_nb_of_levels", param_type::Int32, 4, 8, 1, 8},
    {1, 91, "csbp_min_disparity_threshold", param_type::Int32, 5, 10, LOW, BIG},
    {1, 97, "bp_gpu_nb_of_levels", param_type::Int32, 5, 8, 1, 8},  // Inactive 10, held in 1..8
    {1, 104, "sgbm_sad_window_size", param_type::Int32, 5, 11, LOW, BIG},
    {1, 106, "sgbm_num_of_disparities", param_type::Int32, 64, 80, LOW, BIG},
    {1, 111, "sgbm_full_dp", param_type::Bool, 1, 0, 0, 1},
    {2, 27, "dilate_first", param_type::Bool, 1, 0, 0, 1},
    {2, 28, "erode", param_type::Bool, 1, 0, 0, 1},
    {2, 29, "erode_image_dst", param_type::Int32, 1, 0, 0, BIG},
    {2, 30, "erode_pass", param_type::Int32, 2, 1, 1, 256},
    {2, 31, "dilate", param_type::Bool, 1, 0, 0, 1},
    {2, 32, "dilate_image_dst", param_type::Int32, 1, 0, 0, BIG},
    {2, 33, "erode_pass", param_type::Int32, 2, 1, 1, 256},
};

// Every group title: module, entry, entries covered, the last one's name.
struct group_rec {
    // nb leaves out the title itself, so the last entry covered is entry + nb.
    INT32 module, entry, nb;
    const char* last;
};
// The title at entry 4 covers 5 to 26, which ends exactly where the shared head ends, hence the
// same row for each module. Likewise 33 with 7 entries reaches 40, and the next title follows at
// 41.
const group_rec groups[] = {
    {0, 4, 22, "float"},
    {0, 33, 7, "mog_noise_sigma"},
    {0, 41, 5, "mog2_var_threshold"},
    {0, 47, 9, "gmg_update_background"},
    {0, 57, 1, "fgf_out_channel"},
    {1, 4, 22, "float"},
    {1, 38, 7, "bilateral_sigma_range"},
    {1, 46, 4, "threshold_normalize"},
    {1, 51, 4, "speckle_filter_max_diff"},
    {1, 56, 4, "inpaint_smooth_no_depth"},
    {1, 61, 13, "bm_try_smaller_windows"},
    {1, 75, 4, "bm_average_tex_threshold"},
    {1, 80, 12, "csbp_use_global_minimum_data_cost"},
    {1, 93, 8, "bp_gpu_discontinuity_single_jump"},
    {1, 102, 9, "sgbm_full_dp"},
    {2, 4, 22, "float"},
};

// Any number other than 0 and 1 gives the erode-dilate module. A fourth module needs its own case
// here, and the loops and arrays sized 3 below must grow with it.
std::unique_ptr<c_obj_ui> make(INT32 module)
{
    switch (module) {
    case 0: return std::make_unique<c_bdd_img_cv_back_segm>();
    case 1: return std::make_unique<c_bdd_img_cv_stereo>();
    default: return std::make_unique<c_bdd_img_erode_dilate>();
    }
}

}  // namespace

TEST_F(CvSegmStereoTables, HeadOwnRowsAndGroups)
{
    // The smooth module's table serves as the reference for the head, so a change to the shared
    // rows has to reach all four tables.
    const c_param_def* head = c_bdd_img_smooth::param_table();
    // The objects outlive the first loop because the later sections read them again. Those that
    // change values come last, or the start values would no longer be there to check.
    std::unique_ptr<c_obj_ui> objs[3];
    for (INT32 m = 0; m < 3; m++) {
        const module_rec& rec = module_recs[m];
        objs[m] = make(m);
        ASSERT_NE(nullptr, objs[m]) << rec.registry;
        c_factory_base* factory = objs[m]->_factory;
        EXPECT_STREQ(rec.label, factory->label.c_str());
        EXPECT_STREQ(rec.registry, factory->short_name.c_str());
        EXPECT_EQ(c_bdd_img::get_factory(), factory->super) << rec.registry;
        // This must stop the test, since the loops below index both the table and the header array
        // up to nb.
        ASSERT_EQ(rec.nb, objs[m]->_params.nb) << rec.registry;
        // The first 27 rows are the landed head, row for row.
        for (INT32 i = 0; i < 27; i++) {
            const c_param_def& a = rec.table[i];
            const c_param_def& b = head[i];
            EXPECT_STREQ(b.name.c_str(), a.name.c_str()) << rec.registry << " entry " << i;
            EXPECT_EQ(b.type, a.type) << rec.registry << " entry " << i;
            EXPECT_EQ(b.def, a.def) << rec.registry << " entry " << i;
            EXPECT_EQ(b.ina, a.ina) << rec.registry << " entry " << i;
            EXPECT_EQ(b.min, a.min) << rec.registry << " entry " << i;
            EXPECT_EQ(b.max, a.max) << rec.registry << " entry " << i;
            EXPECT_EQ(b.options, a.options) << rec.registry << " entry " << i;
        }
        // Every row is bound, and what a new module holds is its Inactive
        // value, clamped (locked read-outs keep what the module wrote: 0).
        c_param* header = objs[m]->get_param_header();
        // Entry 0 is passed over; the comparison of values starts at entry 1.
        for (INT32 i = 1; i < rec.nb; i++) {
            c_param& p = header[i + 1];
            const UINT32 type = p.get_type();
            // Titles, empty rows and strings have no number to compare.
            if (type == param_type::Group_closed || type == param_type::None || type == param_type::String)
                continue;
            EXPECT_NE(nullptr, p.value) << rec.registry << " entry " << i << " " << p.get_name();
            // A missing value has already been reported just above; skipping it here avoids
            // reading through a null pointer.
            if (p.is_locked() || p.value == nullptr)
                continue;
            // For bp_gpu_nb_of_levels the Inactive value 10 with bounds 1 to 8 becomes min(max(10,
            // 1), 8), so 8.
            double want = std::fmin(std::fmax(rec.table[i].ina, rec.table[i].min), rec.table[i].max);
            // A Bool holds 0 or 1, so a fractional Inactive value is cut at 0.5 before comparing.
            if (type == param_type::Bool)
                want = want > 0.5 ? 1 : 0;
            EXPECT_FLOAT_EQ(static_cast<float>(want), static_cast<float>(p.get_value_as_double()))
                << rec.registry << " entry " << i << " " << p.get_name();
        }
    }
    for (const row_rec& r : own_rows) {
        c_param& p = objs[r.module]->get_param_header()[r.entry + 1];
        const c_param_def& d = module_recs[r.module].table[r.entry];
        const std::string where = std::string(module_recs[r.module].registry) + " entry " + std::to_string(r.entry);
        EXPECT_STREQ(r.name, p.get_name()) << where;
        // The whole type word is compared, so a lost or added flag such as LOCKED fails even when
        // the base type is right.
        EXPECT_EQ(r.type, static_cast<UINT32>(d.type)) << where;
        EXPECT_EQ(r.def, d.def) << where;
        EXPECT_EQ(r.min, d.min) << where;
        EXPECT_EQ(r.max, d.max) << where;
        EXPECT_EQ((r.type & LOCKED) != 0, p.is_locked()) << where;
        // The mask strips the flags first; without it a title marked NOT_SAVED would not equal
        // Group_closed and its value would be read.
        if ((r.type & PARAM_TYPE_MASK) != param_type::Group_closed) {
            EXPECT_FLOAT_EQ(r.start, static_cast<float>(p.get_value_as_double())) << where;
        }
    }
    for (const group_rec& g : groups) {
        c_param* header = objs[g.module]->get_param_header();
        c_param& title = header[g.entry + 1];
        const std::string where = std::string(module_recs[g.module].registry) + " " + title.get_name();
        EXPECT_EQ(g.nb, title.get_group_size()) << where;
        // For the title at entry 33 with 7 entries this reads slot 41, which is entry 40,
        // mog_noise_sigma. An inserted or removed row moves the name and fails here.
        EXPECT_STREQ(g.last, header[g.entry + 1 + g.nb].get_name()) << where;
        EXPECT_FALSE(title.is_saved()) << where;
    }
    // Every title of the three tables is one of the rows above.
    for (INT32 m = 0; m < 3; m++) {
        // The loop above sees just the titles listed in groups. Comparing the two counts, each
        // comparison adding 0 or 1, also catches a title added to a table but not listed.
        INT32 titles = 0, listed = 0;
        for (INT32 i = 0; i < module_recs[m].nb; i++)
            titles += (module_recs[m].table[i].type & PARAM_TYPE_MASK) == param_type::Group_closed;
        for (const group_rec& g : groups)
            listed += g.module == m;
        EXPECT_EQ(listed, titles) << module_recs[m].registry;
    }
    // As the user reads them.
    struct text_rec {
        INT32 module, entry;
        const char* start;
        const char* after_default;
    };
    // The labels tie to the numbers in own_rows: algorithm starts at 0, "MOG", and its Default 1
    // reads "MOG2"; background_img_dst goes from -2, "no_move_to_gpu", to -1, "base".
    const text_rec texts[] = {
        {0, 27, "MOG", "MOG2"},
        {0, 30, "no_move_to_gpu", "base"},
        {0, 32, "no_move_to_gpu", "base"},
        {1, 32, "Block Matching GPU", "Block Matching"},
        {1, 62, "16 bits signed", "32 bits floating point"},
        {1, 64, "Normalized Response", "XSobel"},
        {1, 76, "Basic", "Sobel pre-filtering"},
        {1, 81, "16 bits signed", "32 bits floating point"},
    };
    for (const text_rec& t : texts) {
        c_param& p = objs[t.module]->get_param_header()[t.entry + 1];
        EXPECT_EQ(t.start, shown(&p)) << p.get_name();
        // This changes the object, so the checks of start values have to be done by now.
        p.set_to_def();
        EXPECT_EQ(t.after_default, shown(&p)) << p.get_name();
    }
    // A locked read-out takes no value from outside; the erode-dilate
    // module's mono reads on and stays on.
    c_param& size_b = objs[1]->get_param_header()[29];
    size_b.set_value_num_from_double(640);
    EXPECT_EQ(0.0, size_b.get_value_as_double());
    c_param* mono = objs[2]->_params.get_param_by_name("mono");
    ASSERT_NE(nullptr, mono);
    EXPECT_TRUE(mono->is_locked());
    EXPECT_EQ("ON", shown(mono));
    mono->set_value_num_from_double(0);
    EXPECT_EQ("ON", shown(mono));
    EXPECT_TRUE(static_cast<c_bdd_img*>(objs[2].get())->mono);
    // The other two leave mono to the user.
    EXPECT_FALSE(objs[0]->_params.get_param_by_name("mono")->is_locked());
}

// Changed values are written, read back into a new module the same; the
// file holds no locked read-out, title or link.
TEST_F(CvSegmStereoTables, ParameterFilesRoundTrip)
{
    qvk_test::case_folder folder;
    struct change {
        INT32 module, entry;
        double value;
    };
    // Where own_rows lists the entry, the value differs from its start, so one that was not saved
    // would come back as the start value and fail. All lie within their bounds, so clamping does
    // not alter them.
    const change changes[] = {
        {0, 27, 1},  {0, 29, 0},  {0, 30, -1},  {0, 32, 3},   {0, 45, 50},  {0, 46, 16},  {0, 53, 0.25},
        {1, 27, 2},  {1, 32, 0},  {1, 34, 0.5}, {1, 48, 100}, {1, 49, 200}, {1, 69, 20},  {1, 82, 1},
        {1, 104, 0}, {1, 111, 1}, {2, 28, 1},   {2, 30, 4},   {2, 31, 1},   {2, 33, 6},   {2, 27, 1},
    };
    for (INT32 m = 0; m < 3; m++) {
        std::unique_ptr<c_obj_ui> obj = make(m);
        ASSERT_NE(nullptr, obj);
        c_param* header = obj->get_param_header();
        for (const change& c : changes)
            if (c.module == m)
                header[c.entry + 1].set_value_num_from_double(c.value);
        // The base has no extension: saving takes it as a separate argument, loading is given the
        // base alone, and only the direct read of the file adds it.
        const std::string base = folder.at(std::string("m") + std::to_string(m));
        ASSERT_EQ(0, c_obj_ui::save_to_file(obj.get(), base.c_str(), obj->get_file_ext()));
        std::ifstream in(base + "." + obj->get_file_ext());
        std::stringstream text;
        text << in.rdbuf();
        const std::string file = text.str();
        // An empty file would pass all the checks for absent names below, so the test stops here.
        ASSERT_FALSE(file.empty()) << module_recs[m].registry;
        for (INT32 i = 0; i < module_recs[m].nb; i++) {
            const c_param& p = header[i + 1];
            // The leading tab and the trailing " =" make the whole name match; a search for
            // "erode" alone would also hit "erode_pass".
            const std::string name = std::string("\t") + p.get_name() + " =";
            // Only absence is checked here. That the saved rows are present follows from the
            // values read back below.
            if (p.is_locked() || !p.is_saved()) {
                EXPECT_EQ(std::string::npos, file.find(name)) << module_recs[m].registry << " " << p.get_name();
            }
        }
        // Group titles such as "MOG..." end in three dots, so this finds one written in any form,
        // not just as a name with a value.
        EXPECT_EQ(std::string::npos, file.find("...")) << file;
        EXPECT_EQ(std::string::npos, file.find("->")) << file;
        // A new object starts from the Inactive values, so the changed ones can come only from the
        // file.
        std::unique_ptr<c_obj_ui> back = make(m);
        ASSERT_EQ(0, c_obj_ui::load_from_file(back.get(), base.c_str()));
        c_param* again = back->get_param_header();
        for (INT32 i = 1; i < module_recs[m].nb; i++) {
            if (header[i + 1].value == nullptr || header[i + 1].get_type() == param_type::String)
                continue;
            // The comparison is exact, so the text in the file needs enough digits to restore a
            // float such as 0.2f, the start value of inpaint_smooth_size_x. Rows that were not
            // changed are compared too, which shows that loading does not disturb them.
            EXPECT_EQ(header[i + 1].get_value_as_double(), again[i + 1].get_value_as_double())
                << module_recs[m].registry << " entry " << i << " " << header[i + 1].get_name() << "\n"
                << file;
        }
    }
}
