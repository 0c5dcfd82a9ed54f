// The tables of the gradient, image-from-functions and water modules: row
// names in order, the rows each group title covers, what a new module
// holds, what the dialog's "Default" gives, and how palette_bind is saved.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/image/bdd_img_proc.h"
#include "bdd/image/bdd_img_water.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "common/case_folder.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// One title row and the rows it covers, in table order. The title itself is not among the members,
// so their number equals the group size the row reports.
struct group_want {
    const char* title;
    std::vector<const char*> members;
};

// The expected layout of one module's parameter table. The count is written apart from the names,
// so a name dropped from or added to the list shows up as a mistake in this table before the
// module is blamed.
struct table_want {
    const char* registry;
    INT32 count;
    std::vector<const char*> names;  // every row in order
    std::vector<group_want> groups;
};

// Names are compared as literal text, so quotes and dots belong to them, as in "\"IN\"...". A row
// that sits next to a group without being a member, such as color_1_active before its title or
// verbose after the last stop colour, appears in the names alone.
const table_want tables[] = {
    {"bdd_img_gradient",
     67,
     {"name_symbo",        "size_asked_x",      "size_asked_y",      "channel_nb",        "channel_type",
      "texture_size_min",  "offset_u",          "offset_v",          "type",              "mid_point",
      "rounded_u",         "rounded_v",         "curve_circle",      "invert",            "offset_phase",
      "factor",            "factor_v",          "clamp",             "Out...",            "bias",
      "gain",              "gamma_red",         "gamma_green",       "gamma_blue",        "gamma_alpha",
      "gamma",             "interpolate_hsv",   "force_nearest",     "Start...",          "start_offset",
      "start_color_red",   "start_color_green", "start_color_blue",  "start_color_grey",  "start_color_alpha",
      "color_1_active",    "color_1_more...",   "color_1_u",         "color_1_red",       "color_1_green",
      "color_1_blue",      "color_1_grey",      "color_1_alpha",     "color_2_active",    "color_2_more...",
      "color_2_u",         "color_2_red",       "color_2_green",     "color_2_blue",      "color_2_grey",
      "color_2_alpha",     "color_3_active",    "color_3...",        "color_3_u",         "color_3_red",
      "color_3_green",     "color_3_blue",      "color_3_grey",      "color_3_alpha",     "Stop...",
      "stop_offset",       "stop_color_red",    "stop_color_green",  "stop_color_blue",   "stop_color_grey",
      "stop_color_alpha",  "verbose"},
     {{"Out...", {"bias", "gain", "gamma_red", "gamma_green", "gamma_blue", "gamma_alpha", "gamma", "interpolate_hsv",
                  "force_nearest"}},
      {"Start...", {"start_offset", "start_color_red", "start_color_green", "start_color_blue", "start_color_grey",
                    "start_color_alpha"}},
      {"color_1_more...", {"color_1_u", "color_1_red", "color_1_green", "color_1_blue", "color_1_grey",
                           "color_1_alpha"}},
      {"color_2_more...", {"color_2_u", "color_2_red", "color_2_green", "color_2_blue", "color_2_grey",
                           "color_2_alpha"}},
      {"color_3...", {"color_3_u", "color_3_red", "color_3_green", "color_3_blue", "color_3_grey", "color_3_alpha"}},
      {"Stop...", {"stop_offset", "stop_color_red", "stop_color_green", "stop_color_blue", "stop_color_grey",
                   "stop_color_alpha"}}}},
    {"bdd_img_proc",
     30,
     {"name_symbo", "active",      "do_rand", "type",         "flip_fn",      "fn1->",  "fn2->",      "rx",
      "ry",         "ra",          "factor",  "Image...",     "alpha",        "size_pixel_x", "size_pixel_y",
      "size_x",     "size_y",      "size_z",  "size_factor",  "cx",           "cy",     "sax",        "sfx",
      "say",        "sfy",         "move_green", "move_blue", "move_alpha",   "palette_use", "palette_bind"},
     {{"Image...", {"alpha", "size_pixel_x", "size_pixel_y", "size_x", "size_y", "size_z", "size_factor", "cx", "cy",
                    "sax", "sfx", "say", "sfy", "move_green", "move_blue", "move_alpha"}}}},
    {"bdd_img_water",
     40,
     {"name_symbo",      "\"use_model\"",   "\"use_multiple\"",    "size_x",          "size_y",
      "restart_trig",    "compute",         "\"IN\"...",           "image_update",    "image_src",
      "image_component", "image_clamped",   "image_threshold",     "image_influence", "DROP...",
      "drop_active",     "drop_by_sec",     "drop_strenght",       "method_5x5",      "convolution_cross",
      "convolution_diag", "convolution_cross_bis", "convolution_diag2", "wux_factor",  "Wave...",
      "weight_previous", "weight_previous_previous", "damping",    "inter",           "\"OUT\"...",
      "out_field_min",   "out_field_max",   "CLAMP...",            "clamp_min",       "clamp_max",
      "img_out_float",   "img_out_with_alpha", "value_factor",     "gradient",        "gradient_factor"},
     {{"\"IN\"...", {"image_update", "image_src", "image_component", "image_clamped", "image_threshold",
                     "image_influence"}},
      {"DROP...", {"drop_active", "drop_by_sec", "drop_strenght"}},
      {"Wave...", {"weight_previous", "weight_previous_previous"}},
      {"\"OUT\"...", {"out_field_min", "out_field_max"}},
      {"CLAMP...", {"clamp_min", "clamp_max"}}}},
};

// Creates modules through their factories, by registry name, and gives back what it made. A test
// pairs each make() with a destroy().
class ImageModuleTables : public object_model_test {
protected:
    void SetUp() override
    {
        // The base fixture is set up before any factory is asked for. A fatal failure in this
        // method makes gtest skip the test body, so the tests can count on the three factories
        // being there.
        object_model_test::SetUp();
        // The classes' factories, as their getters build them.
        ASSERT_NE(c_bdd_img_gradient::get_factory(), nullptr);
        ASSERT_NE(c_bdd_img_proc::get_factory(), nullptr);
        ASSERT_NE(c_bdd_img_water::get_factory(), nullptr);
    }
    // Gives null for a name without a factory, so callers assert on the result before using it.
    // The caller owns the object and ends it with destroy().
    static c_obj_ui* make(const char* registry)
    {
        c_factory_base* factory = c_factory_base::get_factory_by_name(registry);
        return factory ? factory->create_obj() : nullptr;
    }
    // Takes two steps: the factory ends the object, then the global operator delete releases its
    // storage without running a destructor. The factory is reached through the object, so that
    // call has to come first. The pointer must not be null.
    static void destroy(c_obj_ui* obj)
    {
        obj->_factory->destroy(obj);
        ::operator delete(obj);
    }
    // Every row set to its dialog default ("Default" button).
    static void press_default(c_obj_ui* obj)
    {
        for (INT32 i = 0; i < obj->_params.nb; i++) {
            c_param* p = obj->_params.get_param(i);
            const UINT32 t = p->get_type();
            // Only these five types take their default as a number. Rows of other types, such as
            // group titles, are passed over and keep what they hold.
            const bool numeric = t == param_type::Bool || t == param_type::Int32 || t == param_type::Fp32 ||
                                 t == param_type::Symbolic || t == param_type::Symbolic_negative;
            // A row without storage has nothing to set, and a locked row keeps its value, so
            // neither shows its default afterwards.
            if (numeric && p->value != nullptr && !p->is_locked())
                p->set_value_num_from_double(p->data->def);
        }
    }
};

}  // namespace

TEST_F(ImageModuleTables, RowsAndGroups)
{
    for (const table_want& t : tables) {
        c_obj_ui* obj = make(t.registry);
        ASSERT_NE(obj, nullptr) << t.registry;
        // These two assertions also bound the loop below: with both sizes equal to the count,
        // neither the names nor the rows are indexed past their end.
        ASSERT_EQ(static_cast<size_t>(t.count), t.names.size()) << t.registry;
        ASSERT_EQ(obj->_params.nb, t.count) << t.registry;  // after the header
        for (INT32 i = 0; i < t.count; i++)
            EXPECT_STREQ(obj->_params.get_param(i)->get_name(), t.names[static_cast<size_t>(i)]) << t.registry << " " << i;
        // Every title covers exactly its members, which follow it; no
        // title is left out.
        INT32 titles = 0;
        // Members are checked by position. In the gradient table "Out..." is row 18 with nine
        // members, so rows 19 to 27 must be bias to force_nearest, and row 28 is the next title.
        for (INT32 i = 0; i < t.count; i++) {
            const c_param* p = obj->_params.get_param(i);
            if (p->get_type() != param_type::Group && p->get_type() != param_type::Group_closed)
                continue;
            titles++;
            // Stays null when the module has a title the table does not list; the assertion after
            // the search stops the test before it is dereferenced.
            const group_want* g = nullptr;
            for (const group_want& w : t.groups)
                if (std::string(w.title) == p->get_name())
                    g = &w;
            ASSERT_NE(g, nullptr) << t.registry << " " << p->get_name();
            ASSERT_EQ(p->get_group_size(), static_cast<INT32>(g->members.size())) << p->get_name();
            for (size_t m = 0; m < g->members.size(); m++)
                EXPECT_STREQ(obj->_params.get_param(i + 1 + static_cast<INT32>(m))->get_name(), g->members[m])
                    << p->get_name();
        }
        // The loop catches a title the table lacks. This count catches the reverse, a listed group
        // whose row is no longer a title in the module.
        EXPECT_EQ(titles, static_cast<INT32>(t.groups.size())) << t.registry;
        destroy(obj);
    }
}

// A new module and the dialog's defaults are two separate sets of values, and the test pins both:
// size_asked_x starts at 256 but its default is 512. A change to one set should leave the other
// half of this test passing.
TEST_F(ImageModuleTables, NewGradientAndItsDefault)
{
    // The cast is unchecked, so the registry name and the class must match; a null from make()
    // stays null through it.
    auto* g = static_cast<c_bdd_img_gradient*>(make("bdd_img_gradient"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size_asked_x, 256);
    EXPECT_EQ(g->size_asked_y, 256);
    EXPECT_EQ(g->channel_nb, 3);
    EXPECT_EQ(g->channel_type, 0);
    EXPECT_EQ(g->type, 0);
    EXPECT_EQ(g->bias, 0.5f);
    EXPECT_EQ(g->gain, 0.5f);
    EXPECT_EQ(g->offset_u, 0.5f);
    for (const c_bdd_img_gradient::colour* c : {&g->start_color, &g->stop_color, &g->color[0], &g->color[1], &g->color[2]})
        for (FLOAT32 v : {c->red, c->green, c->blue, c->grey, c->alpha})
            EXPECT_EQ(v, 1.0f);
    for (INT32 k = 0; k < 3; k++) {
        EXPECT_FALSE(g->color_active[k]);
        // The three stops start evenly spaced at 0.25, 0.5 and 0.75. All are exact in binary, so
        // plain equality holds.
        EXPECT_EQ(g->color_u[k], 0.25f * static_cast<FLOAT32>(k + 1));
    }
    press_default(g);
    EXPECT_EQ(g->size_asked_x, 512);
    EXPECT_EQ(g->channel_nb, 4);
    EXPECT_EQ(g->channel_type, 1);  // "int16"
    EXPECT_EQ(g->type, 1);          // "vertical"
    // 0.7 has no exact binary form and the default passes through a double, hence the comparison
    // with a tolerance.
    EXPECT_FLOAT_EQ(g->bias, 0.7f);
    EXPECT_FLOAT_EQ(g->gain, 0.7f);
    // All five colours turn from one to zero, which shows that the press reached the rows of each
    // colour, including those of the inactive stops.
    for (const c_bdd_img_gradient::colour* c : {&g->start_color, &g->stop_color, &g->color[0], &g->color[1], &g->color[2]})
        for (FLOAT32 v : {c->red, c->green, c->blue, c->grey, c->alpha})
            EXPECT_EQ(v, 0.0f);
    destroy(g);
}

TEST_F(ImageModuleTables, NewWaterAndProc)
{
    auto* w = static_cast<c_bdd_img_water*>(make("bdd_img_water"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size_x, 128);
    EXPECT_EQ(w->size_y, 128);
    EXPECT_EQ(w->clamp_min, -10.0f);
    EXPECT_EQ(w->clamp_max, 10.0f);
    EXPECT_TRUE(w->compute);
    EXPECT_TRUE(w->gradient);
    EXPECT_EQ(w->image_component, 4);
    EXPECT_EQ(w->out_format(), qvk::RGB_INT8);
    // The read-outs start empty, the lowest above the highest, until a step
    // measures the field.
    EXPECT_EQ(w->out_field_min, FLT_MAX);
    // The negated FLT_MAX is the lowest finite float; FLT_MIN would be the smallest positive
    // normal one, and a field of negative values would never replace it as the highest.
    EXPECT_EQ(w->out_field_max, -FLT_MAX);
    destroy(w);

    auto* p = static_cast<c_bdd_img_proc*>(make("bdd_img_proc"));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->_active);
    EXPECT_TRUE(p->flip_fn);
    EXPECT_EQ(p->size_pixel_x, 64);
    EXPECT_FLOAT_EQ(p->factor, 0.1f);
    EXPECT_EQ(p->palette_bind, -1);
    // The values checked next differ from a new module's where both are tested: size_pixel_x goes
    // from 64 to 256 and flip_fn from true to false.
    press_default(p);
    EXPECT_EQ(p->size_pixel_x, 256);
    EXPECT_EQ(p->size_x, 10.0f);
    EXPECT_EQ(p->cx, 0.5f);
    EXPECT_FALSE(p->flip_fn);
    destroy(p);
}

// The statement the parameter-file writer makes of palette_bind: -1 by its
// name, other values as numbers; and a saved module file holds it.
TEST_F(ImageModuleTables, PaletteBindIsSavedByName)
{
    struct save_case {
        INT32 bind;
        const char* statement;
    };
    // The space after the number is part of the match: without it "palette_bind = 3" would also
    // accept 30. The named value is closed by its quote instead.
    const save_case cases[] = {{-1, "palette_bind = \"CURRENT\""}, {3, "palette_bind = 3 "}, {0, "palette_bind = 0 "}};
    auto* p = static_cast<c_bdd_img_proc*>(make("bdd_img_proc"));
    ASSERT_NE(p, nullptr);
    // Index 29 is the last of the module's thirty rows. The name check below stops the test if the
    // table order changes, instead of letting it examine another row.
    const c_param* row = p->_params.get_param(29);
    ASSERT_STREQ(row->get_name(), "palette_bind");
    for (const save_case& c : cases) {
        // The row is fetched once, before the loop, and has to write the value the field holds at
        // the time of each call.
        p->palette_bind = c.bind;
        char buffer[256] = {};
        char* cursor = buffer;
        // The writer gets the cursor by address and an end one byte short of the buffer. With the
        // buffer zeroed on each pass, that last byte stays zero and ends the string built below.
        ASSERT_TRUE(row->save_fprint(&cursor, buffer + sizeof buffer - 1)) << c.bind;
        EXPECT_NE(std::string(buffer).find(c.statement), std::string::npos) << buffer;
    }
    qvk_test::case_folder folder;
    const std::string base = folder.path().string() + "/m";
    // The loop above leaves 0 in the field, so 3 is set again to give the file a value of its own
    // to show.
    p->palette_bind = 3;
    // The base path carries no extension; the module supplies it. Reading back from a fixed
    // ".image_proc" therefore tests the extension too: under another one the stream would not open
    // and the text would be empty.
    ASSERT_EQ(c_obj_ui::save_to_file(p, base.c_str(), p->get_file_ext()), 0);
    std::ifstream in(base + ".image_proc");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("palette_bind = 3 "), std::string::npos) << text.str();
    destroy(p);
}
