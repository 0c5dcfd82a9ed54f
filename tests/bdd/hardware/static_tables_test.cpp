// The tables of the device, link, image-zone, plug-in, internal and watch
// module classes and of the Emotiv and Yocto-Puce modules: their factory
// rows, telling rows, what a new object shows, the group spans, what a save
// leaves out, the rows' storage; the Emotiv's once-told headset and its
// channel curves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_rows.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "bdd/hardware/hardware_modules.h"
#include "common/case_folder.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_origin.h"
#include "object/tbuf.h"
#include "object/row_binding_check.h"

namespace {

using namespace bdd_rows;

class StaticTables : public object_model_test {};

// Gives the value as the row itself would print it, so a symbolic row yields its label and not its
// number. The text is copied into a std::string because the local o_str ends with the call.
std::string shown(c_param* p)
{
    o_str text;
    p->get_value_as_str(text);
    return text.c_str();
}

// Looks a row up by its exact name. Trailing dots, arrows and quote marks are part of the name, as
// in "time_buffer_master->". Tests that could meet a missing row check the result for null before
// using it.
c_param* row(c_obj_ui* o, const char* name)
{
    return o->_params.get_param_by_name(name);
}

// Owns one object built by class name through the factory and deletes it at the end of the scope.
// If the factory gives null, the delete does nothing. Do not copy it: both copies would delete the
// same object. obj has the base type, so tests cast it to the class they named.
struct made {
    c_obj_ui* obj;
    explicit made(const char* cls) : obj(c_factory_base::create_obj_by_cid(cls)) {}
    ~made() { delete obj; }
};

}  // namespace

TEST_F(StaticTables, FactoryRowsAndParameterCounts)
{
    // One line per class with what its factory must report. params is one more than the number of
    // rows: bdd_signature has 1, so no rows at all, and bdd_vicon has 154, so 153 rows with
    // indexes 0 to 152.
    const struct {
        const char* registry;
        const char* label;
        const char* short_name;
        const char* sub_menu;
        INT32 params;  // rows and the header
    } classes[] = {
        {"bdd_pjlink", "PJLink protocol", "bdd_pjlink", "Hardware", 40},
        {"bdd_touchco", "Touch CO", "bdd_touchco", "Hardware", 11},
        {"bdd_spout2", "Spout2", "spout2", "Special", 49},
        {"bdd_vicon", "Vicon", "bdd_vicon", "Special", 154},
        {"bdd_morvessa", "Morvessa", "bdd_morvessa", "Special", 92},
        {"bdd_dll", "External Dll", "bdd_dll", "Special", 57},
        {"bdd_ffgl", "FreeFrame Plugin", "FreeFrame", "Special", 47},
        {"bdd_web", "Web Browser", "bdd_web", "Special", 43},
        {"bdd_signature", "Signature", "bdd_signature", "Internal", 1},
        {"bdd_time_watcher", "Time Watcher", "bdd_time_watcher", "Internal", 26},
        {"bdd_watchdog", "Watchdog", "bdd_watchdog", "Special", 6},
        {"bdd_layer_selector", "Layer Selector", "bdd_layer_selector", "To Sort", 41},
        {"emotiv", "Emotiv", "emotiv", "Hardware", 51},
        {"bdd_yocto", "Yocto Puce", "bdd_yocto", "Hardware", 7},
    };
    // The folder's classes as the program's start registers them, before
    // any object exists.
    hardware_module_factories(nullptr);
    // The failure messages carry the registry name, since all classes share the same checks. The
    // ASSERT lines guard pointers that the lines after them follow, and a null there ends the
    // whole test, not just this class.
    for (const auto& c : classes) {
        c_factory_base* f = c_factory_base::get_factory_by_name(c.registry);
        ASSERT_NE(f, nullptr) << c.registry;
        // The lookups by registry name and by short name must give the same factory object. For
        // bdd_spout2 and bdd_ffgl the two names differ, so this shows that the short name is
        // registered separately.
        EXPECT_EQ(c_factory_base::get_factory_by_short_name(c.short_name), f) << c.registry;
        ASSERT_NE(f->super, nullptr) << c.registry;
        EXPECT_STREQ(f->super->class_name.c_str(), "bdd") << c.registry;
        EXPECT_STREQ(f->label.c_str(), c.label) << c.registry;
        EXPECT_STREQ(f->short_name.c_str(), c.short_name) << c.registry;
        C_PCHAR menu = f->get_property("sub_menu");
        ASSERT_NE(menu, nullptr) << c.registry;
        EXPECT_STREQ(menu, c.sub_menu) << c.registry;
        made m(c.registry);
        ASSERT_NE(m.obj, nullptr) << c.registry;
        // _params.nb leaves the header out, hence the 1 added before comparing: emotiv has nb 50,
        // and 50 + 1 gives the 51 in the table.
        EXPECT_EQ(m.obj->_params.nb + 1, c.params) << c.registry;
        EXPECT_NE(m.obj->get_param_header(), nullptr) << c.registry;
    }
}

TEST_F(StaticTables, TellingRowsHaveTheirTypeNumbersOptionsAndFlags)
{
    // L and K are the two flag bits compared below. Other bits that may be set in a row's type
    // word are not looked at.
    const UINT32 L = PARAM_TYPE_LOCKED, K = PARAM_TYPE_NOT_SAVED;
    // Sample rows picked out of each table. at counts from 0 without the header, so the last row
    // of emotiv is 49 although its count above is 51. For a group title, def is the number of rows
    // the group spans: "Electrode..." at 35 with 14 covers rows 36 to 49.
    const struct {
        const char* cls;
        INT32 at;
        const char* name;
        INT32 type;
        // def and ina are separate columns and easy to swap. ina agrees with what a new object
        // holds: render_size_x has def 512 and ina 1024, and a new bdd_web shows 1024. min and max
        // are the limits that the numeric setter clamps to.
        FLOAT32 def, ina, min, max;
        UINT32 flags;
        const char* first_option;  // null: no options
        const char* last_option;
    } rows[] = {
        {"bdd_pjlink", 0, "name_symbo", param_type::Reference, 0, 0, 0, 0, 0, nullptr, nullptr},
        {"bdd_pjlink", 4, "net_link", param_type::Int32, 2, 1, 0, 16, 0, nullptr, nullptr},
        {"bdd_pjlink", 7, "power_state", param_type::Symbolic, 1, 0, 0, 3, 0, "OFF", "Warming-up"},
        {"bdd_pjlink", 10, "s_input_type_state", param_type::Symbolic, 1, 0, 0, 4, L, "RGB", "NETWORK"},
        {"bdd_pjlink", 21, "Result...", param_type::Group, 12, 0, 0, 0, K, nullptr, nullptr},
        {"bdd_pjlink", 33, "class", param_type::String, 0, 0, 0, 0, L, nullptr, nullptr},
        {"bdd_pjlink", 38, "state", param_type::Symbolic, 1, 0, 0, 5, L, "Closed", "Closing"},
        {"bdd_touchco", 8, "max", param_type::Fp32, 100, 2500, 0, F_MAX, 0, nullptr, nullptr},
        {"bdd_spout2", 24, "src_15", param_type::String, 0, 0, 0, 0, L, nullptr, nullptr},
        {"bdd_spout2", 25, "receiver_index", param_type::UInt32, 1, 0, 0, U_MAX, 0, nullptr, nullptr},
        {"bdd_spout2", 31, "receiving_count", param_type::Int32, 1, 0, I_MIN, I_MAX, K, nullptr, nullptr},
        {"bdd_spout2", 47, "size_y", param_type::Int32, 0, 0, I_MIN, I_MAX, L, nullptr, nullptr},
        {"bdd_vicon", 0, "active", param_type::Bool, 1, 0, 0, 1, 0, nullptr, nullptr},
        {"bdd_vicon", 7, "Info...", param_type::Group_closed, 4, 0, 0, 0, K, nullptr, nullptr},
        {"bdd_vicon", 12, "translation_out_in_meter", param_type::Bool, 0, 1, 0, 1, 0, nullptr, nullptr},
        {"bdd_vicon", 25, "subject_01_sca_factor", param_type::Fp32, 0, 1, -F_MAX, F_MAX, 0, nullptr, nullptr},
        {"bdd_vicon", 152, "subject_04_rot_occluded", param_type::Bool, 0, 0, 0, 1, L, nullptr, nullptr},
        {"bdd_morvessa", 1, "src_bind", param_type::Symbolic_negative, 0, -1, -1, I_MAX, 0, "CURRENT", "CURRENT"},
        {"bdd_morvessa", 9, "crop_bottom", param_type::Int32, 100, 0, 0, I_MAX, 0, nullptr, nullptr},
        {"bdd_morvessa", 90, "color_81", param_type::Fp32, 0, 1, -F_MAX, F_MAX, 0, nullptr, nullptr},
        {"bdd_dll", 1, "\"use_model\"", param_type::Bool, 1, 0, 0, 1, K, "CURRENT", "Owner"},
        {"bdd_dll", 4, "dll_name", param_type::Reference, 0, 0, 0, 0, 0, nullptr, nullptr},
        {"bdd_dll", 39, "Param_float...", param_type::Group_closed, 16, 0, 0, 0, K, nullptr, nullptr},
        {"bdd_dll", 38, "int_16", param_type::Int32, 1, 0, I_MIN, I_MAX, 0, nullptr, nullptr},
        {"bdd_ffgl", 4, "plugin_filename", param_type::Reference, 0, 0, 0, 0, 0, nullptr, nullptr},
        {"bdd_ffgl", 44, "plugin_param_name_16", param_type::String, 0, 0, 0, 0, L, nullptr, nullptr},
        {"bdd_ffgl", 45, "plugin_param_value_16", param_type::Fp32, 0, 1, 0, 1, 0, nullptr, nullptr},
        {"bdd_web", 3, "library", param_type::Symbolic, 1, 0, 0, 2, 0, "Global", "Awesomium"},
        {"bdd_web", 17, "render_size_x", param_type::Int32, 512, 1024, 4, 1048576, 0, nullptr, nullptr},
        {"bdd_web", 20, "render_max_fps", param_type::Fp32, 25, 50, 1, 200, 0, nullptr, nullptr},
        {"bdd_web", 41, "history_offset", param_type::Int32, 0, 1, I_MIN, I_MAX, 0, nullptr, nullptr},
        {"bdd_time_watcher", 3, "\"use_color\"", param_type::Bool, 1, 0, 0, 1, K, "CURRENT", "Owner"},
        {"bdd_time_watcher", 4, "time_buffer_master->", param_type::None, 0, 0, 0, 0, K, nullptr, nullptr},
        {"bdd_time_watcher", 5, "channel", param_type::Symbolic, 1, 0, 0, 24, 0, "Swap buffer", "Process Event"},
        {"bdd_time_watcher", 16, "marker_per_sec", param_type::Fp32, 50, 60, 1e-05f, F_MAX, 0, nullptr, nullptr},
        {"bdd_watchdog", 4, "startup_delay_from", param_type::Fp32, 0, 16, 0, F_MAX, 0, nullptr, nullptr},
        {"bdd_layer_selector", 0, "type", param_type::Symbolic, 0, 1, 0, 1, 0, "selector value", "camera to position"},
        {"bdd_layer_selector", 9, "nb_selector", param_type::Int32, 1, 0, 0, 5, 0, nullptr, nullptr},
        {"bdd_layer_selector", 39, "layer_4_max", param_type::Fp32, 0, 1, -F_MAX, F_MAX, 0, nullptr, nullptr},
        {"bdd_layer_selector", 13, "layer_high_quatre", param_type::Symbolic, 1, 0, 0, 26, 0, "No", "Layer_Z"},
        {"emotiv", 5, "opened", param_type::Bool, 0, 0, 0, 1, L, nullptr, nullptr},
        {"emotiv", 14, "Electrode Raw...", param_type::Group_closed, 14, 0, 0, 0, K, nullptr, nullptr},
        {"emotiv", 31, "offset", param_type::Fp32, 1, 0, -F_MAX, F_MAX, 0, nullptr, nullptr},
        {"emotiv", 34, "curve_end", param_type::Int32, 4, 14, 1, 14, 0, nullptr, nullptr},
        {"emotiv", 35, "Electrode...", param_type::Group, 14, 0, 0, 0, K, nullptr, nullptr},
        {"emotiv", 49, "electrode_14", param_type::Fp32, 0, 0, -F_MAX, F_MAX, L, nullptr, nullptr},
        {"bdd_yocto", 4, "polling_interval", param_type::Fp32, 0, 1, 0, F_MAX, 0, nullptr, nullptr},
        {"bdd_yocto", 5, "input", param_type::Int32, 0, 0, I_MIN, I_MAX, L, nullptr, nullptr},
    };
    // Each line builds its own object, so no row check can be affected by an earlier one.
    for (const auto& r : rows) {
        made m(r.cls);
        ASSERT_NE(m.obj, nullptr) << r.cls;
        c_param* p = m.obj->_params.get_param(r.at);
        ASSERT_NE(p, nullptr) << r.cls << " " << r.at;
        const c_param_data* d = p->data;
        const std::string what = std::string(r.cls) + " row " + std::to_string(r.at);
        EXPECT_STREQ(d->name.c_str(), r.name) << what;
        // The type number and the flags are checked apart: get_type must equal the bare number
        // even on a locked row such as emotiv's "opened", and the next check reads the flag bits
        // from the raw type word.
        EXPECT_EQ(d->get_type(), static_cast<UINT32>(r.type)) << what;
        EXPECT_EQ(d->type & (L | K), r.flags) << what;
        EXPECT_EQ(d->def, r.def) << what;
        EXPECT_EQ(d->ina, r.ina) << what;
        EXPECT_EQ(d->min, r.min) << what;
        EXPECT_EQ(d->max, r.max) << what;
        // options is an untyped pointer. For the rows listed with labels it is read as an array of
        // C strings that ends with a null pointer.
        const auto* labels = static_cast<const char* const*>(d->options);
        if (r.first_option == nullptr) {
            EXPECT_EQ(labels, nullptr) << what;
            // A row without options has no label list to walk, so the rest of the loop body is
            // skipped for it.
            continue;
        }
        ASSERT_NE(labels, nullptr) << what;
        EXPECT_STREQ(labels[0], r.first_option) << what;
        // Finds the last label by looking one entry ahead until the closing null. This needs at
        // least one label in the list. A list of one label leaves n at 0, and then the first and
        // last labels are the same, as expected for src_bind.
        INT32 n = 0;
        while (labels[n + 1])
            ++n;
        EXPECT_STREQ(labels[n], r.last_option) << what;
    }
}

TEST_F(StaticTables, NewObjectsShowTheirStartingValues)
{
    made pj("bdd_pjlink");
    c_param* power = row(pj.obj, "power_state");
    // 5 lies above the row's maximum of 3, so the setter must store 3, and label 3 is
    // "Warming-up". Counting starts at 0 with "OFF".
    power->set_value_num_from_double(5);
    EXPECT_EQ(*static_cast<INT32*>(power->value), 3);
    EXPECT_EQ(shown(power), "Warming-up");
    // The state row is flagged as locked. The value is therefore put straight into the storage the
    // row points to, past the setters, and 2 must then show as the third label.
    c_param* state = row(pj.obj, "state");
    *static_cast<INT32*>(state->value) = 2;
    EXPECT_EQ(shown(state), "Waiting for Id");

    made vicon("bdd_vicon");
    EXPECT_TRUE(static_cast<c_bdd_vicon*>(vicon.obj)->translation_out_in_meter);

    made mv("bdd_morvessa");
    auto* morvessa = static_cast<c_bdd_morvessa*>(mv.obj);
    EXPECT_EQ(shown(row(mv.obj, "src_bind")), "CURRENT");
    EXPECT_EQ(shown(row(mv.obj, "mask_bind")), "CURRENT");
    // The grid of 9 by 9 gives 81 points, which agrees with the table's last colour row, color_81.
    // A change to either count has to be made in both places.
    EXPECT_EQ(morvessa->nb_u, 9);
    EXPECT_EQ(morvessa->nb_v, 9);
    EXPECT_EQ(morvessa->width * morvessa->height, 81);

    made web_obj("bdd_web");
    auto* web = static_cast<c_bdd_web*>(web_obj.obj);
    EXPECT_EQ(web->render_size_x, 1024);
    EXPECT_EQ(web->render_size_y, 1024);
    EXPECT_EQ(web->render_max_fps, 50);
    EXPECT_EQ(shown(row(web, "library")), "Global");
    EXPECT_EQ(shown(row(web, "bind_dst")), "CURRENT");
    // The starting value shows as the label CURRENT, while 0 is an ordinary index to this row and
    // shows as a digit.
    web->bind_dst = 0;
    EXPECT_EQ(shown(row(web, "bind_dst")), "0");
    // The clamp works at the lower end too: 1 is below the row's minimum of 4 and becomes 4.
    row(web, "render_size_x")->set_value_num_from_double(1);
    EXPECT_EQ(web->render_size_x, 4);

    made ff("bdd_ffgl");
    auto* ffgl = static_cast<c_bdd_ffgl*>(ff.obj);
    // The values start at 1, the ina of the plugin_param_value rows, and not at their def of 0.
    for (FLOAT32 v : ffgl->param_values)
        EXPECT_EQ(v, 1);
    EXPECT_EQ(ffgl->frame_dst, 0);

    made tw("bdd_time_watcher");
    auto* watcher = static_cast<c_bdd_time_watcher*>(tw.obj);
    EXPECT_EQ(shown(row(tw.obj, "channel")), "Swap buffer");
    // 24 is the row's maximum and must hit the last label. If a label is added or removed without
    // moving the maximum, this check or the row check above fails.
    watcher->channel = 24;
    EXPECT_EQ(shown(row(tw.obj, "channel")), "Process Event");
    EXPECT_EQ(watcher->marker_per_sec, 60);
    // 0 is raised to the row's minimum, so the setter cannot leave a zero rate here. The
    // comparison is exact, and the f suffix matters: a double 1e-05 would not equal the stored
    // float.
    row(tw.obj, "marker_per_sec")->set_value_num_from_double(0);
    EXPECT_EQ(watcher->marker_per_sec, 1e-05f);

    made dog_obj("bdd_watchdog");
    auto* dog = static_cast<c_bdd_watchdog*>(dog_obj.obj);
    EXPECT_EQ(dog->timeout, 1);
    EXPECT_EQ(dog->startup_delay_from, 16);

    made ls("bdd_layer_selector");
    auto* selector = static_cast<c_bdd_layer_selector*>(ls.obj);
    // Rows 10 to 39 are those after nb_selector up to the table's last row, layer_4_max. Rows of
    // other types in that stretch, such as the float limits, are passed over.
    for (INT32 i = 10; i < 40; ++i) {
        c_param* p = selector->_params.get_param(i);
        if (p->data->get_type() == param_type::Symbolic) {
            EXPECT_EQ(shown(p), "No") << p->data->name.c_str();
        }
    }
    // groups[0] belongs to the layer_high rows, so groups[1] is the one behind layer_1 and the
    // number in the name matches the index. 26 is the highest value of these rows and shows the
    // last label.
    selector->groups[1].layers[0] = 26;
    EXPECT_EQ(shown(row(selector, "layer_1")), "Layer_Z");
    // 9 is clamped to 5, which is also the number of layer groups: high, then 1 to 4.
    row(selector, "nb_selector")->set_value_num_from_double(9);
    EXPECT_EQ(selector->nb_selector, 5);
}

// A group title holds its length in def, so the group's last row is the title's index plus def. A
// row added inside a subject without raising def would push that subject's last row out of its
// group.
TEST_F(StaticTables, ViconGroupsEndWhereTheirSubjectEnds)
{
    made vicon("bdd_vicon");
    // Each subject takes 35 rows, its title and 34 more: 13 to 47, then 48 to 82, and so on to
    // 152. The "Rot..." entry is an inner group that must end on the same row as the subject
    // around it: 135 + 17 = 152.
    const struct {
        INT32 title, last;
        const char* title_name;
        const char* last_name;
    } groups[] = {
        {48, 82, "Subject_02...", "subject_02_rot_occluded"},
        {135, 152, "Rot...", "subject_04_rot_occluded"},
        {13, 47, "Subject_01...", "subject_01_rot_occluded"},
    };
    for (const auto& g : groups) {
        c_param* title = vicon.obj->_params.get_param(g.title);
        EXPECT_STREQ(title->data->name.c_str(), g.title_name);
        EXPECT_EQ(g.title + static_cast<INT32>(title->data->def), g.last) << g.title_name;
        EXPECT_STREQ(vicon.obj->_params.get_param(g.last)->data->name.c_str(), g.last_name);
    }
    // Row 83 directly follows subject 2's last row, 82, so the next title begins with no gap and
    // no overlap.
    EXPECT_STREQ(vicon.obj->_params.get_param(83)->data->name.c_str(), "Subject_03...");
}

TEST_F(StaticTables, SavingLeavesOutReadOnlyRowsTitlesAndQuotedRows)
{
    qvk_test::case_folder folder("static_tables_save");
    // The changed row proves that the save really wrote something; without it an empty file would
    // pass all the never checks.
    const struct {
        const char* cls;
        const char* changed;  // a row that is written
        const char* value;
        // These are searched as plain pieces of text in the whole file, with case respected.
        // "Subject_0" therefore catches all four titles but not the lower-case subject rows. A new
        // entry must not be part of any name or value that is rightly saved.
        std::vector<const char*> never;
    } cases[] = {
        {"bdd_vicon",
         "hostname",
         "7",
         {"Info...", "Subject_0", "Rot...", "version", "subject_01_pos_x", "subject_04_rot_occluded"}},
        {"bdd_time_watcher",
         "channel",
         "Lua",
         {"use_color", "use_model", "use_multiple", "time_buffer_master", "Marker..."}},
        {"bdd_layer_selector", "selector", "7", {"selector_out"}},
        {"bdd_web", "http_address", "7", {"Render...", "Interaction...", "http_title", "dirty", "bind_out"}},
        {"bdd_dll", "dll_name", "7", {"Param_bool", "use_model", "use_multiple"}},
        {"bdd_ffgl", "frame_dst", "7", {"Plugin_param...", "plugin_name", "plugin_param_name_01", "use_model"}},
    };
    for (const auto& c : cases) {
        made m(c.cls);
        ASSERT_NE(m.obj, nullptr) << c.cls;
        c_param* p = row(m.obj, c.changed);
        ASSERT_NE(p, nullptr) << c.cls;
        // The value goes in as text, the same way for each type of row: "Lua" is taken as a label
        // of the channel row, "7" as a string or a number. 0 means the change was accepted.
        ASSERT_EQ(p->set_value_from_str(c.value), 0) << c.cls;
        const std::string file = folder.at(std::string("m.") + c.cls);
        ASSERT_EQ(m.obj->save(file.c_str()), 0) << c.cls;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // The file's text is added to the message, so a failure shows what was written.
        EXPECT_NE(text.str().find(c.changed), std::string::npos) << c.cls << "\n" << text.str();
        for (const char* never : c.never)
            EXPECT_EQ(text.str().find(never), std::string::npos) << c.cls << " " << never << "\n" << text.str();
    }
}

// Checks that a named row points at the very member listed, by address and not by value, so two
// rows swapped in a table are caught even when both hold 0.
TEST_F(StaticTables, RowsShowTheirModulesStorage)
{
    made e("emotiv");
    auto* emotiv = static_cast<c_bdd_emotiv*>(e.obj);
    // Numbers in row names start at 1 and array indexes at 0, so electrode_raw_14 is
    // electrode_raw[13]. A group title has no value of its own, hence the null expected for
    // "Electrode...".
    expect_rows_bound(emotiv->_params, {{"active", &emotiv->_active}, {"opened", &emotiv->opened},
                                        {"gyro_y", &emotiv->gyro_y}, {"electrode_raw_14", &emotiv->electrode_raw[13]},
                                        {"curve_end", &emotiv->curve_end}, {"electrode_1", &emotiv->electrode[0]},
                                        {"Electrode...", nullptr}}, "emotiv");
    made d("bdd_dll");
    // The row and its member may have different names: dll_name is held in dll_path, and vicon's
    // hostname in host. Renaming the member leaves the row name as it is.
    auto* dll = static_cast<c_bdd_dll*>(d.obj);
    expect_rows_bound(dll->_params, {{"dll_name", &dll->dll_path}, {"bool_16", &dll->block.flags[15]},
                                     {"int_01", &dll->block.ints[0]}, {"real_16", &dll->block.reals[15]}}, "dll");
    made v("bdd_vicon");
    auto* vicon = static_cast<c_bdd_vicon*>(v.obj);
    expect_rows_bound(vicon->_params, {{"hostname", &vicon->host},
                                       {"subject_03_rot_quat_w", &vicon->subjects[2].quat[3]},
                                       {"subject_04_sca_factor", &vicon->subjects[3].sca_factor}}, "vicon");
    made y("bdd_yocto");
    auto* yocto = static_cast<c_bdd_yocto*>(y.obj);
    expect_rows_bound(yocto->_params, {{"polling_interval", &yocto->polling_interval}, {"input", &yocto->input}},
                      "yocto");
    made t("bdd_touchco");
    // verbose is a static member, so the row of each bdd_touchco object shows the same variable,
    // and a change through one object is seen in all of them.
    expect_rows_bound(t.obj->_params, {{"verbose", &c_bdd_touchco::verbose}}, "touchco");
    made l("bdd_layer_selector");
    auto* selector = static_cast<c_bdd_layer_selector*>(l.obj);
    // Here the index equals the number in the name, layer_4 being groups[4], because layer_high
    // takes index 0.
    expect_rows_bound(selector->_params, {{"layer_4_max", &selector->groups[4].max},
                                          {"layer_high", &selector->groups[0].layers[0]}}, "layer selector");
}

TEST_F(StaticTables, YoctoPuceHoldsItsParametersAndChangesNothing)
{
    made y("bdd_yocto");
    auto* yocto = static_cast<c_bdd_yocto*>(y.obj);
    // The input row is flagged as locked, so the member is set directly. 12 is a marker that
    // differs from the starting value of 0, so an update that resets or refills input would show.
    yocto->input = 12;
    for (const char* name : {"open", "active", "polling_interval"})
        ASSERT_EQ(row(yocto, name)->set_value_from_str("1"), 0) << name;
    // The probe is made after the setters have run, so it watches the three rounds of update and
    // draw alone.
    print_probe probe;
    for (int frame = 0; frame < 3; ++frame) {
        yocto->update();
        yocto->draw();
    }
    EXPECT_EQ(yocto->input, 12);
    EXPECT_EQ(probe.count(""), 0);
}

namespace {

// One line strip as the replaced GL calls saw it. z and vertices grow together in rec_vertex, so
// their counts agree.
struct strip {
    std::vector<FLOAT32> z;
    INT32 vertices = 0;
};
// Kept outside the test because the GL entries are plain function pointers and cannot carry a
// pointer to the test's data. They collect across draws, so both lists must be cleared before a
// draw whose output is counted.
std::vector<strip> strips;
std::vector<std::vector<FLOAT32>> colors;

// Each line strip begun adds an entry, even if no vertex follows, which is how empty curves are
// counted. Other primitive modes add none, and their vertices would go to the latest strip.
void APIENTRY rec_begin(GLenum mode)
{
    if (mode == GL_LINE_STRIP)
        strips.emplace_back();
}
void APIENTRY rec_end() {}
// Keeps just z, the coordinate that tells the channels apart. Vertices sent before the first line
// strip are dropped, as there is no entry to put them in.
void APIENTRY rec_vertex(const GLfloat* v)
{
    if (!strips.empty()) {
        strips.back().z.push_back(v[2]);
        ++strips.back().vertices;
    }
}
// Copies the three components at once, since the caller's array need not outlive the call.
void APIENTRY rec_color(const GLfloat* c)
{
    colors.push_back({c[0], c[1], c[2]});
}

}  // namespace

TEST_F(StaticTables, EmotivTellsTheMissingHeadsetOnceAndDrawsItsCurves)
{
    made e("emotiv");
    auto* emotiv = static_cast<c_bdd_emotiv*>(e.obj);
    {
        print_probe probe;
        emotiv->_active = 1;
        // Four updates with the module active must print the line a single time, and the module
        // still ends up marked as opened.
        for (int frame = 0; frame < 4; ++frame)
            emotiv->update();
        EXPECT_EQ(probe.count("emokit not implemented in x64 for now"), 1);
        EXPECT_TRUE(emotiv->opened);
        EXPECT_EQ(row(emotiv, "opened")->value, &emotiv->opened);
    }

    // The whole table is copied, so one assignment puts the four replaced entries back once the
    // drawing has been checked.
    qgl::dispatch_table saved = qgl::table;
    qgl::table.glBegin = &rec_begin;
    qgl::table.glEnd = &rec_end;
    qgl::table.glVertex3fv = &rec_vertex;
    qgl::table.glColor3fv = &rec_color;
    GOL::set_color_opaque(0.25f, 0.25f, 0.25f);  // the shadow differs from every channel colour
    // begin and end count from 1 and both are included: 4 to 4 draws one curve and 1 to 14 draws
    // fourteen. A begin above the end, 6 to 2, draws nothing and is not swapped round.
    const struct {
        INT32 begin, end;
        bool color_auto;
        INT32 strips;
    } cases[] = {{4, 4, false, 1}, {1, 14, true, 14}, {6, 2, true, 0}};
    for (const auto& c : cases) {
        strips.clear();
        colors.clear();
        emotiv->curve_begin = c.begin;
        emotiv->curve_end = c.end;
        emotiv->color_auto = c.color_auto;
        emotiv->draw();
        ASSERT_EQ(static_cast<INT32>(strips.size()), c.strips) << c.begin << ".." << c.end;
        for (const strip& s : strips)
            EXPECT_EQ(s.vertices, 0) << "empty histories";
        // A colour is expected only with color_auto on and at least one curve drawn. Of the three
        // cases that is the middle one: the first has color_auto off and the last has no curves.
        EXPECT_EQ(colors.empty(), !c.color_auto || c.strips == 0);
    }
    // Fourteen strips at z = 0, 1/14, ... 13/14, one sample each.
    for (INT32 ch = 0; ch < c_bdd_emotiv::CHANNEL_NB; ++ch)
        c_bdd_emotiv::history(ch).push_back(0.5f);
    // The loop's draws left a channel colour as the last one sent, so grey is set again. The lists
    // are cleared after this call, not before, so that the grey itself is not counted among the
    // fourteen colours.
    GOL::set_color_opaque(0.25f, 0.25f, 0.25f);
    strips.clear();
    colors.clear();
    // color_auto is not set again here: it is still true from the last case above, and the colour
    // checks below depend on that.
    emotiv->curve_begin = 1;
    emotiv->curve_end = 14;
    emotiv->draw();
    ASSERT_EQ(strips.size(), 14u);
    for (INT32 k = 0; k < 14; ++k) {
        // The size is asserted before the sample is read, since a strip without vertices would
        // make z[0] read past the end.
        ASSERT_EQ(strips[k].z.size(), 1u);
        EXPECT_FLOAT_EQ(strips[k].z[0], static_cast<FLOAT32>(k) / 14.0f) << k;
    }
    // The histories are static and shared by all objects of the class, so they are emptied here.
    // Samples left behind would be drawn by the next emotiv object in this process.
    for (INT32 ch = 0; ch < c_bdd_emotiv::CHANNEL_NB; ++ch)
        c_bdd_emotiv::history(ch).clear();
    qgl::table = saved;
    // Channel colours: a colour is sent only when it differs from the last,
    // so 1..14 sends each change: red, green, blue, white, yellow, cyan,
    // magenta, (white again after magenta), red ... cyan for 14.
    const std::vector<FLOAT32> red = {1, 0, 0}, yellow = {1, 1, 0}, cyan = {0, 1, 1};
    // Entry k is the colour of channel k + 1. The cycle is eight channels long, so entries 0 and 8
    // are both red and 4 and 12 both yellow, while entry 13 falls on the sixth colour, cyan.
    ASSERT_EQ(colors.size(), 14u);
    EXPECT_EQ(colors[0], red);
    EXPECT_EQ(colors[8], red);
    EXPECT_EQ(colors[4], yellow);
    EXPECT_EQ(colors[12], yellow);
    EXPECT_EQ(colors[13], cyan);
}

// A library's file name is set only on this machine: inside a peer's scope
// the change is refused with a line naming the row (once, then counted),
// whatever setter brings it; outside it the change is taken.
TEST_F(StaticTables, LibraryNamesRefuseAPeersChange)
{
    made d("bdd_dll");
    made f("bdd_ffgl");
    const struct {
        c_obj_ui* obj;
        const char* row;
    } cases[] = {{d.obj, "dll_name"}, {f.obj, "plugin_filename"}};
    for (const auto& c : cases) {
        c_param* p = row(c.obj, c.row);
        ASSERT_NE(p, nullptr) << c.row;
        // Set with no scope open, which counts as a local change. It also gives the row a known
        // value that the refused changes must leave in place.
        ASSERT_EQ(c_obj_ui::set_param_value(c.obj, c.row, "mine.so", true), 0) << c.row;
        {
            print_probe probe;
            // Changes made while this object lives count as coming from the named peer; the end of
            // the block ends that.
            param_remote_scope peer("10.1.2.3");
            // The same change is tried by three routes: by object and row name, by C string and by
            // o_str. Return values are left unchecked, and the test is that the row still shows
            // the old name afterwards.
            c_obj_ui::set_param_value(c.obj, c.row, "/tmp/peer.so", true);
            p->set_value_str("/tmp/peer.so");
            o_str text;
            text.set("/tmp/peer.so");
            p->set_value_o_str(text);
            EXPECT_EQ(shown(p), "mine.so") << c.row;
            EXPECT_EQ(probe.count(std::string(c.row) + " refused from 10.1.2.3"), 1) << c.row;
            // Other rows of the module still take the peer's changes.
            ASSERT_EQ(c_obj_ui::set_param_value(c.obj, "active", "1", false), 0);
            EXPECT_EQ(shown(row(c.obj, "active")), "ON");
        }
        {
            // A scope opened with null stands for this machine, so the setter that was refused
            // above now returns 0 and the value changes.
            param_remote_scope local(nullptr);
            ASSERT_EQ(p->set_value_str("other.so"), 0);
            EXPECT_EQ(shown(p), "other.so") << c.row;
        }
    }
    // With all the scopes closed no peer may remain set, or later changes in this process would be
    // refused as well.
    EXPECT_EQ(param_remote_scope::current(), nullptr);
    // The last row's two refusals counted, told at the print layer's flush,
    // their count line beginning with the line it counts.
    print_probe probe;
    // Three setters gave three refusals for plugin_filename. The first was printed at once, which
    // leaves 3 - 1 = 2 for the count line that this flush brings out.
    print_repeats_flush();
    EXPECT_TRUE(probe.has("plugin_filename refused from 10.1.2.3: plugin_filename names a library to load, it is set "
                          "only on this machine (repeated 2 times)"))
        << probe.count("(repeated");
}

// The selector runs the objects it selected while they live: one deleted
// since it was chosen is skipped, not handed to the layers' run.
TEST_F(StaticTables, LayerSelectorSkipsADeletedSelection)
{
    // Static, because the lambda below must become a plain function pointer and so cannot capture
    // a local. It is cleared first in case the test runs more than once in a process.
    static std::vector<c_obj_ui*> ran;
    ran.clear();
    // run_layer is shared by the whole class, so the old function is kept here and put back at the
    // end; otherwise later tests would record into this list instead of running layers.
    void (*const saved)(c_obj_ui*) = c_bdd_layer_selector::run_layer;
    c_bdd_layer_selector::run_layer = [](c_obj_ui* layer) { ran.push_back(layer); };
    c_bdd_layer_selector selector;
    auto* kept = new c_bdd_layer_selector();
    auto* gone = new c_bdd_layer_selector();
    // The object to be deleted goes in first, so the test also shows that the draw carries on past
    // a dead entry and reaches the live one behind it.
    selector.selected.push_back(gone);
    selector.selected.push_back(kept);
    // Its entry is left in selected on purpose: draw has to notice by itself that the object is
    // gone.
    delete gone;
    selector.draw();
    EXPECT_EQ(ran, std::vector<c_obj_ui*>{kept});
    delete kept;
    c_bdd_layer_selector::run_layer = saved;
}

// The time watcher's link row names the time buffers' master while there is
// one, and nothing once it is gone; saving never writes the link.
TEST_F(StaticTables, TimeWatcherLinksTheTimeBufferMaster)
{
    // Frees whatever master an earlier test may have left and makes a new one, so the result does
    // not depend on test order.
    c_tbuf_master::c_free();
    c_tbuf_master::c_init();
    ASSERT_NE(g_tbuf_master, nullptr);
    {
        made watcher("bdd_time_watcher");
        ASSERT_NE(watcher.obj, nullptr);
        c_param* link = row(watcher.obj, "time_buffer_master->");
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->more, nullptr) << "the link row is attached";
        // The watcher was made after the master, and its row must already be attached to it
        // without any update call.
        EXPECT_EQ(link->more->get_attached_obj(), g_tbuf_master);
        qvk_test::case_folder folder("time_watcher_link");
        const std::string file = folder.at("w.bdd_time_watcher");
        ASSERT_EQ(watcher.obj->save(file.c_str()), 0);
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("time_buffer_master"), std::string::npos) << text.str();
        // The master goes while the watcher is still alive, so the link must drop to null by
        // itself and not keep a pointer to freed memory. The next block relies on this call too:
        // it needs a time without a master.
        c_tbuf_master::c_free();
        EXPECT_EQ(link->more->get_attached_obj(), nullptr) << "the master is gone";
    }
    {
        made watcher("bdd_time_watcher");
        ASSERT_NE(watcher.obj, nullptr);
        c_param* link = row(watcher.obj, "time_buffer_master->");
        ASSERT_NE(link, nullptr);
        // Two states count as no link: the row has no extra data at all, or it has some with
        // nothing attached. The null test comes first so that the second part can follow the
        // pointer.
        EXPECT_TRUE(link->more == nullptr || link->more->get_attached_obj() == nullptr) << "no master: no link";
    }
}
