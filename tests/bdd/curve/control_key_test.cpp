// The control key sets: values through the phase and output mappings, the
// loop, the kinds of segments, key editing and the key file; the curve
// editor's phase clock, accessors, mouse editing and set files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/curve/control_key.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class ControlKeySet : public object_model_test {};

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> listing(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        out.push_back(f.path().filename().string());
    return out;
}

// Keys (phase, u) after the constructor's first key at (phase0, u0).
void set_keys(c_control_key& k, std::initializer_list<std::pair<FLOAT32, FLOAT32>> points)
{
    auto it = points.begin();
    k.keys[0]->phase = it->first;
    k.keys[0]->pos_u = it->second;
    for (++it; it != points.end(); ++it)
        k.insert_key(it->first)->pos_u = it->second;
    k.update();
}

}  // namespace

TEST_F(ControlKeySet, OutsideValues)
{
    c_control_key k;
    EXPECT_EQ(k.key_nb, 1);
    EXPECT_EQ(k.factor, 1.f);
    EXPECT_EQ(k.phase_factor, 1.f);
    EXPECT_EQ(k.control_type, KEY_LINEAR);
    set_keys(k, {{0, 0}, {10, 10}});
    k.offset = 5;
    k.factor = 2;
    const struct {
        FLOAT32 x, want;
    } rows[] = {{5, 15}, {-1, 0}, {11, 0}, {0, 5}, {10, 25}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(k.get_value(r.x, 0), r.want) << r.x;
    // Phase factor 2: half speed; 0 leaves the phase undivided.
    k.phase_factor = 2;
    EXPECT_FLOAT_EQ(k.get_value(10, 0), 15);
    k.phase_factor = 0;
    EXPECT_FLOAT_EQ(k.get_value(5, 0), 15);

    c_control_key one;
    one.keys[0]->pos_u = 3;
    one.offset = 100;
    for (FLOAT32 x : {-5.f, 0.f, 7.f})
        EXPECT_EQ(one.get_value(x, 0), 3.f);
}

TEST_F(ControlKeySet, LoopKindsAndEqualPhases)
{
    c_control_key k;
    set_keys(k, {{0, 0}, {10, 10}});
    k.loop = true;
    k.phase_start = 2;
    k.phase_stop = 4;
    EXPECT_FLOAT_EQ(k.get_value(7, 0), 3);
    EXPECT_FLOAT_EQ(k.get_value(-3, 0), 0);
    k.phase_stop = 2;
    EXPECT_EQ(k.wrap_phase(7), 7.f);

    c_control_key s;
    set_keys(s, {{0, 0}, {1, 2}});
    s.keys[0]->after = KEY_SINUS;
    EXPECT_NEAR(s.get_value(0.5f, 0), 1.f, 1e-4);
    EXPECT_NEAR(s.get_value(0.25f, 0), 2 * (1 - std::cos(3.14159265 * 0.25)) / 2, 1e-4);
    s.keys[0]->after = KEY_CONST;
    EXPECT_EQ(s.get_value(0.9f, 0), 0.f);

    // Catmull on the first segment uses the first key twice.
    c_control_key c;
    set_keys(c, {{0, 0}, {1, 1}, {2, 4}});
    c.control_type = KEY_CATMULL;
    const FLOAT32 t = 0.5f;
    const FLOAT32 want = 0.5f * ((2 * t * t - t - t * t * t) * 0 + (3 * t * t * t - 5 * t * t + 2) * 0 +
                                 (-3 * t * t * t + 4 * t * t + t) * 1 + (t * t * t - t * t) * 4);
    EXPECT_NEAR(c.get_value(0.5f, 0), want, 1e-5);

    // Equal phases: the left key.
    c_control_key e;
    set_keys(e, {{0, 0}, {1, 5}, {1, 9}, {2, 9}});
    EXPECT_EQ(e.eval_segment(KEY_LINEAR, 5, 9, 0), 5.f);
    EXPECT_EQ(e.find_segment(0.5f), 1);
    EXPECT_EQ(e.find_segment(1.5f), 3);
    EXPECT_EQ(e.find_segment(-1.f), 1);
    EXPECT_EQ(e.find_segment(5.f), 3);
}

TEST_F(ControlKeySet, ControlOnKeyAndSetIsReportedAndLinear)
{
    c_control_key k;
    set_keys(k, {{0, 0}, {2, 4}});
    k.control_type = KEY_CONTROL;
    print_repeats_reset();
    print_probe probe;
    EXPECT_FLOAT_EQ(k.get_value(1, 0), 2);
    EXPECT_TRUE(probe.has("c_control_key::get_key_type() should not have KEY_CONTROL value "));
    print_repeats_reset();
}

// A segment kind past Catmull_test evaluates to 0 and a key that is not in
// the set becomes current with index 0: both after the empty debug-break
// report, an error line.
TEST_F(ControlKeySet, NoSuchKindOrKeyGivesTheEmptyBreakReport)
{
    c_key stranger;
    c_control_key k;
    set_keys(k, {{0, 1}, {2, 5}});
    const struct {
        const char* what;
        void (*run)(c_control_key& k, c_key* stranger);
    } rows[] = {
        {"a kind above 5", [](c_control_key& k, c_key*) {
             k.keys[0]->after = 7;
             EXPECT_EQ(k.get_value(1, 0), k.offset);
             FLOAT32 u = -1, v = -1;
             k.eval_2d(1, &u, &v);
             EXPECT_EQ(u, 0.f);
             EXPECT_EQ(v, 0.f);
         }},
        {"a key of no set", [](c_control_key& k, c_key* stranger) {
             k.set_current_key(stranger);
             EXPECT_EQ(k.key_id, 0);
         }},
    };
    for (const auto& row : rows) {
        print_repeats_reset();
        print_probe probe;
        row.run(k, &stranger);
        EXPECT_TRUE(probe.has("!!! ERR-> !!! debug_break() Try to print empty string.")) << row.what;
    }
    print_repeats_reset();
}

// The pair form of one segment's evaluation between two given keys.
TEST_F(ControlKeySet, SegmentPairs)
{
    c_key l, r;
    l.pos_u = 2, l.pos_v = -4;
    r.pos_u = 6, r.pos_v = 4;
    const struct {
        INT32 kind;
        FLOAT32 t, u, v;
    } rows[] = {{KEY_CONST, 0.75f, 2, -4},  {KEY_LINEAR, 0.25f, 3, -2}, {KEY_LINEAR, 1.5f, 8, 8},
                {KEY_SINUS, 0.5f, 4, 0},    {KEY_SINUS, 1, 6, 4},       {KEY_CATMULL, 0.5f, 0, 0},
                {KEY_CONTROL, 0.5f, 0, 0}};
    for (const auto& row : rows) {
        FLOAT32 u = -9, v = -9;
        c_control_key::eval_segment_2d(row.kind, l, r, row.t, &u, &v);
        EXPECT_NEAR(u, row.u, 1e-4f) << "kind " << row.kind << " t " << row.t;
        EXPECT_NEAR(v, row.v, 1e-4f) << "kind " << row.kind << " t " << row.t;
    }
}

TEST_F(ControlKeySet, EditingKeysAndCommands)
{
    c_control_key k;
    k.default_value_x = 4;
    k.insert_key(3);
    EXPECT_EQ(k.key_nb, 2);
    EXPECT_EQ(k.key_id, 2);
    EXPECT_EQ(k.phase_stop, 3.f);
    EXPECT_EQ(k.current->pos_u, 4.f);
    k.insert_key(-2);
    EXPECT_EQ(k.phase_start, -2.f);
    EXPECT_EQ(k.key_id, 1);
    EXPECT_TRUE(k.do_key(274, true, 0));  // Left: wraps to the last key
    EXPECT_EQ(k.key_id, 3);
    EXPECT_TRUE(k.do_key(275, true, 0));
    EXPECT_EQ(k.key_id, 1);
    EXPECT_FALSE(k.do_key(275, true, 1));  // with CTRL: not consumed
    EXPECT_TRUE(k.do_key(127, false, 0));
    EXPECT_EQ(k.key_nb, 2);
    EXPECT_TRUE(k.do_key(127, false, 0));
    EXPECT_TRUE(k.do_key(127, false, 0));  // one key left: kept, still consumed
    EXPECT_EQ(k.key_nb, 1);
    EXPECT_EQ(k.keys.size(), 1u);
    // The key_phase row writes the key and leaves the list unsorted.
    k.insert_key(5);
    k.set_current_index(1);
    k.current->phase = 9;
    EXPECT_FALSE(k.dirty);
    k.set_current_phase(9);
    EXPECT_EQ(k.key_id, 2);
}

TEST_F(ControlKeySet, VariableStep)
{
    c_control_key k;
    set_keys(k, {{0, 0}, {1, 0.5f}, {3, 4}});
    FLOAT32 p = 0;
    EXPECT_FALSE(k.step_variable(p, 0.25f));
    EXPECT_FLOAT_EQ(p, 0.5f);
    EXPECT_TRUE(k.step_variable(p, 0.25f));
    EXPECT_FLOAT_EQ(p, 1);
    EXPECT_FALSE(k.step_variable(p, 2));
    EXPECT_FLOAT_EQ(p, 2);
    EXPECT_TRUE(k.step_variable(p, 2));
    EXPECT_FLOAT_EQ(p, 3);
    EXPECT_TRUE(k.step_variable(p, 1));  // past the last key: no segment
    EXPECT_FLOAT_EQ(p, 3);
}

TEST_F(ControlKeySet, KeyFileFormatAndReading)
{
    qvk_test::case_folder dir;
    const std::string base = (dir.path() / "s.control_key").string();
    EXPECT_EQ(c_control_key::key_file_name(base.c_str()), (dir.path() / "s.control_key_data").string());
    EXPECT_EQ(c_control_key::key_file_name("../a/b"), "../a/b.control_key_data");
    c_control_key k;
    set_keys(k, {{0, 1.5f}, {2, -3}});
    k.keys[1]->after = KEY_SINUS;
    k.keys[1]->include = false;
    ASSERT_EQ(k.save_do_after(base.c_str()), 0);
    const std::string text = read_file(dir.path() / "s.control_key_data");
    EXPECT_EQ(text,
              "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 1.5 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
              "\tinclude = TRUE ;\n}\n{\n\tphase = 2 ;\n\tpos_u = -3 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
              "\tafter = 3 ;\n\tinclude = FALSE ;\n}\n");
    c_control_key back;
    back.key_nb = 2;
    ASSERT_EQ(back.load_do_after(base.c_str()), 0);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[0]->pos_u, 1.5f);
    EXPECT_EQ(back.keys[1]->after, KEY_SINUS);
    EXPECT_FALSE(back.keys[1]->include);
    EXPECT_TRUE(back.keys[0]->include);

    // Version 1 is read with its box; "true" reads false.
    std::string v1 = text;
    v1.replace(v1.find("version(0)"), 10, "version(1)");
    v1.replace(v1.find("TRUE"), 4, "true");
    std::ofstream(dir.path() / "s.control_key_data") << v1;
    {
        print_probe probe;
        back.key_nb = 2;
        EXPECT_EQ(back.load_do_after(base.c_str()), 0);
        EXPECT_TRUE(probe.has("c_control_key keys not version 0"));
    }
    EXPECT_FALSE(back.keys[0]->include);
    // A block that ends early: 1031 with its box, and the key read last
    // keeps what was read of it; an include that was not read stays true.
    const struct {
        const char* what;
        const char* block;
        FLOAT32 phase;
        INT32 after;
    } cut_rows[] = {
        {"cut after its after", "{\n\tphase = 4 ;\n\tpos_u = 1 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 2 ;\n", 4,
         KEY_LINEAR},
        {"cut after its phase", "{\n\tphase = 6 ;\n", 6, KEY_CONTROL},
    };
    for (const auto& row : cut_rows) {
        std::ofstream(dir.path() / "s.control_key_data")
            << "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 0 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
               "\tinclude = FALSE ;\n}\n"
            << row.block;
        print_repeats_reset();
        print_probe probe;
        back.key_nb = 3;
        EXPECT_EQ(back.load_do_after(base.c_str()), c_control_key::ERR_KEY_READ) << row.what;
        EXPECT_TRUE(probe.has("error reading")) << row.what;
        ASSERT_EQ(back.keys.size(), 2u) << row.what;
        EXPECT_FALSE(back.keys[0]->include) << row.what;
        EXPECT_EQ(back.keys[1]->phase, row.phase) << row.what;
        EXPECT_EQ(back.keys[1]->after, row.after) << row.what;
        EXPECT_TRUE(back.keys[1]->include) << row.what;
    }
    print_repeats_reset();
    // A first line that does not match leaves the keys.
    std::ofstream(dir.path() / "s.control_key_data") << "nothing\n";
    back.keys[0]->pos_u = 42;
    EXPECT_EQ(back.load_do_after(base.c_str()), 0);
    EXPECT_EQ(back.keys[0]->pos_u, 42.f);
    // A missing file.
    const std::string missing = (dir.path() / "none.control_key").string();
    print_probe probe;
    EXPECT_EQ(back.load_do_after(missing.c_str()), c_control_key::ERR_KEY_OPEN);
    EXPECT_TRUE(probe.has("c_control_key::load_do_after()"));
    EXPECT_TRUE(probe.has("error reading \"" + (dir.path() / "none.control_key_data").string() + "\""));
}

// ------------------------------------------------------------ the editor

namespace {

class CurveEditor : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        clock_set_time(0);
        c_bdd_curve_edit::published_phase = 0;
    }
    void TearDown() override
    {
        clock_set_time(0);
        object_model_test::TearDown();
    }
    // One update at clock time t.
    static void tick(c_bdd_curve_edit& e, FLOAT64 t)
    {
        clock_set_time(t);
        e.update();
    }
};

}  // namespace

TEST_F(CurveEditor, FirstUpdateRestartsAndPlayTriggers)
{
    auto* e = new c_bdd_curve_edit();
    e->phase = 5;
    tick(*e, 1);
    EXPECT_EQ(e->phase, 0.f);
    EXPECT_EQ(c_bdd_curve_edit::published_phase_set, e->phase_set.get());
    // Stopped: stop_trig is cleared without effect; play_trig starts.
    e->stop_trig = true;
    tick(*e, 1.5);
    EXPECT_FALSE(e->stop_trig);
    EXPECT_FALSE(e->play);
    e->play_trig = true;
    tick(*e, 2);
    EXPECT_TRUE(e->play);
    EXPECT_FLOAT_EQ(e->phase, 0.5f);
    e->play_trig = true;  // while playing: cleared, no effect
    tick(*e, 2.5);
    EXPECT_FALSE(e->play_trig);
    EXPECT_TRUE(e->play);
    EXPECT_FLOAT_EQ(e->phase, 1.f);
    // previous_trig while playing forward: stops, forward off.
    e->previous_trig = true;
    tick(*e, 3);
    EXPECT_FALSE(e->play);
    EXPECT_FALSE(e->forward);
    e->play_trig = true;
    tick(*e, 3.25);
    EXPECT_FLOAT_EQ(e->phase, 0.75f);
    EXPECT_EQ(c_bdd_curve_edit::published_phase, e->phase);
    delete e;
}

TEST_F(CurveEditor, VariableSpeedStopsOnTheKey)
{
    auto* e = new c_bdd_curve_edit();
    tick(*e, 1);  // restart
    c_control_key& ps = *e->phase_set;
    ps.keys[0]->phase = 0;
    ps.insert_key(1)->pos_u = 0.5f;
    ps.insert_key(3)->pos_u = 4;
    e->phase_variable = true;
    e->play = true;
    tick(*e, 1.25);
    EXPECT_FLOAT_EQ(e->phase, 0.5f);
    tick(*e, 1.5);
    EXPECT_FLOAT_EQ(e->phase, 1.f);
    EXPECT_FALSE(e->play);  // stop_on_phase
    e->play = true;
    tick(*e, 3.5);
    EXPECT_FLOAT_EQ(e->phase, 2.f);
    tick(*e, 5.5);
    EXPECT_FLOAT_EQ(e->phase, 3.f);
    delete e;
}

TEST_F(CurveEditor, FollowerReadsThePhasePublishedBefore)
{
    auto* leader = new c_bdd_curve_edit();
    auto* follower = new c_bdd_curve_edit();
    follower->phase_control = false;
    follower->channel_id = 2;
    tick(*leader, 1);
    leader->phase = 0;
    leader->play = true;
    tick(*leader, 2);
    follower->update();
    EXPECT_FLOAT_EQ(follower->phase, 1.f);
    EXPECT_EQ(follower->phase_set_in_use, leader->phase_set.get());
    EXPECT_EQ(c_bdd_curve_edit::get(2), follower);
    EXPECT_EQ(c_bdd_curve_edit::cur, follower);
    delete leader;
    // The destroyed editor's phase set is no longer published.
    EXPECT_EQ(c_bdd_curve_edit::published_phase_set, nullptr);
    EXPECT_EQ(c_bdd_curve_edit::get(1), nullptr);
    follower->update();
    EXPECT_EQ(follower->phase_set_in_use, nullptr);
    delete follower;
    EXPECT_EQ(c_bdd_curve_edit::cur, nullptr);
    EXPECT_EQ(c_bdd_curve_edit::get(2), nullptr);
}

// A follower takes the leader's phase set as its own in use, and with
// ui_phase as its current set: once the leader goes, both read nothing
// before the follower's next update (its draw between reads neither).
TEST_F(CurveEditor, FollowerDropsTheDeletedLeadersPhaseSetAtOnce)
{
    auto* leader = new c_bdd_curve_edit();
    auto* follower = new c_bdd_curve_edit();
    follower->phase_control = false;
    follower->ui_phase = true;
    tick(*leader, 1);
    follower->update();
    ASSERT_EQ(static_cast<c_control_key*>(follower->phase_set_in_use), leader->phase_set.get());
    ASSERT_EQ(static_cast<c_control_key*>(follower->current_set), leader->phase_set.get());
    delete leader;
    EXPECT_EQ(static_cast<c_control_key*>(follower->phase_set_in_use), nullptr);
    EXPECT_EQ(static_cast<c_control_key*>(follower->current_set), nullptr);
    delete follower;
}

// Its class: registry and short name, label, category and its place in the
// module menu.
TEST_F(CurveEditor, TheClassIsRegisteredUnderTheUIMenu)
{
    c_factory_base* f = c_bdd_curve_edit::get_factory();
    EXPECT_EQ(c_factory_base::get_factory_by_name("bdd_curve_edit"), f);
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("bdd_curve_edit"), f);
    ASSERT_NE(f->super, nullptr);
    EXPECT_STREQ(f->super->class_name.c_str(), "bdd_multiple");
    EXPECT_STREQ(f->label.c_str(), "Curve Edit");
    EXPECT_STREQ(f->get_property("sub_menu"), "UI");
}

// The "control->" row shows the parameters of the current set, whichever it
// becomes.
TEST_F(CurveEditor, TheControlRowShowsTheCurrentSet)
{
    auto* e = new c_bdd_curve_edit();
    c_param* row = nullptr;
    for (INT32 i = 0; i < e->_params.nb; ++i)
        if (std::string(e->_params.get_param(i)->get_name()) == "control->")
            row = e->_params.get_param(i);
    ASSERT_NE(row, nullptr);
    auto shown = [&]() -> c_obj_ui* { return row->more ? row->more->get_attached_obj() : nullptr; };
    EXPECT_EQ(shown(), e->sets[0].get());
    e->add_set();
    e->add_set();
    const struct {
        INT32 control_id;
        size_t set;
    } rows[] = {{2, 1}, {3, 2}, {1, 0}, {5, 1}};
    for (const auto& r : rows) {
        e->control_id = r.control_id;
        e->update();
        EXPECT_EQ(shown(), e->sets[r.set].get()) << r.control_id;
        ASSERT_NE(row->more, nullptr);
        EXPECT_EQ(row->more->link, e->sets[r.set]->get_param_header()) << r.control_id;
    }
    delete e;
}

// While a module is dragged with the mouse the editor keeps its set count
// and number; after the release they are counted and wrapped again.
TEST_F(CurveEditor, ADragOfAModuleKeepsTheSetNumbers)
{
    static bool drag_on = false;
    struct hook_kept {
        decltype(bdd_edit_service.module_drag) value = bdd_edit_service.module_drag;
        ~hook_kept() { bdd_edit_service.module_drag = value; }
    } kept;
    bdd_edit_service.module_drag = [] { return drag_on; };
    auto* e = new c_bdd_curve_edit();
    e->add_set();
    e->add_set();
    e->control_nb = 1;
    e->control_id = 7;
    drag_on = true;
    e->update();
    EXPECT_EQ(e->control_nb, 1);
    EXPECT_EQ(e->control_id, 7);
    EXPECT_EQ(e->current_set, e->sets[2].get());  // set 7 clamped to the last
    drag_on = false;
    e->update();
    EXPECT_EQ(e->control_nb, 3);
    EXPECT_EQ(e->control_id, 1);
    EXPECT_EQ(e->current_set, e->sets[0].get());
    delete e;
}

// reset_view puts the view rectangle and the current set number back and
// leaves the parameters as they are.
TEST_F(CurveEditor, ResetViewPutsTheViewAndTheSetNumberBack)
{
    auto* e = new c_bdd_curve_edit();
    e->draw_u_min = -2, e->draw_v_max = 5;
    e->update();
    EXPECT_EQ(e->view[0], -2.f);
    EXPECT_EQ(e->view[3], 5.f);
    e->control_id = 3;
    e->channel_id = 9;
    print_probe probe;
    e->reset_view();
    EXPECT_EQ(probe.count("_params should not exist yet."), 0) << "the parameters are made once";
    const FLOAT32 want[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(e->view[k], want[k]) << k;
    EXPECT_EQ(e->control_id, 1);
    EXPECT_EQ(e->_params.nb, c_bdd_curve_edit::PARAM_NB);
    EXPECT_EQ(e->channel_id, 9);
    EXPECT_EQ(e->draw_u_min, -2.f);
    delete e;
}

TEST_F(CurveEditor, SetsByNumberAndByName)
{
    auto* e = new c_bdd_curve_edit();
    for (int i = 2; i <= 5; ++i)
        e->add_set()->keys[0]->pos_u = static_cast<FLOAT32>(i);
    e->sets[0]->keys[0]->pos_u = 1;
    e->update();
    EXPECT_EQ(e->control_nb, 5);
    const struct {
        INT32 a;
        FLOAT32 want;
    } rows[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {9, 5}};
    for (const auto& r : rows)
        EXPECT_EQ(e->get_key_value(r.a, 0), r.want) << r.a;
    e->sets[1]->name = "ab";
    e->sets[2]->name = "\xc3\xa9t\xc3\xa9";
    EXPECT_EQ(e->get_key_value_by_name("AB"), 2.f);
    EXPECT_EQ(e->get_key_value_by_name("\xc3\xa9T\xc3\xa9"), 3.f);  // A..Z fold, accents must match
    EXPECT_EQ(e->find_set("\xc3\x89T\xc3\x89"), nullptr);
    EXPECT_EQ(e->find_set("\xc3\xa9T\xc3\xa9"), e->sets[2].get());
    EXPECT_EQ(c_bdd_curve_edit::get_key_cur_value(1), 1.f);
    // control_id 0 becomes the last set at the next update.
    e->control_id = 0;
    e->update();
    EXPECT_EQ(e->control_id, 5);
    EXPECT_EQ(e->current_set, e->sets[4].get());
    e->remove_current_set();
    e->update();
    EXPECT_EQ(e->control_nb, 4);
    EXPECT_EQ(e->control_id, 1);
    // After dealloc the next update makes a phase set and a set again.
    e->dealloc();
    EXPECT_EQ(c_bdd_curve_edit::published_phase_set, nullptr);
    e->update();
    ASSERT_TRUE(e->phase_set);
    EXPECT_EQ(e->sets.size(), 1u);
    EXPECT_EQ(e->current_set, e->sets[0].get());
    delete e;
}

// Up and Down choose the previous or next set number; the next update makes
// that set current, so a further key of the same frame still acts on the set
// the frame began with.
TEST_F(CurveEditor, UpAndDownChooseTheSetTheNextUpdateMakesCurrent)
{
    auto* e = new c_bdd_curve_edit();
    e->add_set();
    e->add_set();
    e->control_id = 1;
    e->update();
    ASSERT_EQ(e->control_nb, 3);
    ASSERT_EQ(e->current_set, e->sets[0].get());
    e->ui_intercept = true;
    const struct {
        INT32 key;
        INT32 presses;
        INT32 id;  // the set number asked, then current after the update
    } rows[] = {{273, 1, 2}, {273, 2, 1}, {272, 1, 3}, {272, 2, 1}, {273, 4, 2}};
    for (const auto& r : rows) {
        c_control_key* before = e->current_set;
        for (INT32 i = 0; i < r.presses; ++i)
            EXPECT_TRUE(e->do_key(r.key, 1, 0, 0, 0)) << r.key;
        EXPECT_EQ(e->control_id, r.id) << r.key << " x " << r.presses;
        EXPECT_EQ(e->current_set, before) << r.key << " x " << r.presses << ": current before the update";
        e->update();
        EXPECT_EQ(e->current_set, e->sets[static_cast<size_t>(r.id - 1)].get()) << r.key << " x " << r.presses;
    }
    delete e;
}

TEST_F(CurveEditor, DragWithGridAndLocks)
{
    auto* e = new c_bdd_curve_edit();
    e->update();
    e->ui_intercept = true;
    e->ui_grid_lock_u = true;
    e->ui_grid_lock_u_size = 0.25f;
    e->set_ui_pos(-0.1, 0.7);
    EXPECT_EQ(e->current_set->current->phase, -0.25f);
    EXPECT_FLOAT_EQ(e->current_set->current->pos_u, 0.7f);
    EXPECT_TRUE(e->do_key('U', 0, 0, 0, 0));
    e->set_ui_pos(0.5, 0.1);
    EXPECT_EQ(e->current_set->current->phase, 0.5f);
    EXPECT_FLOAT_EQ(e->current_set->current->pos_u, 0.7f);
    EXPECT_TRUE(e->do_key('V', 0, 0, 0, 0));
    e->set_ui_pos(1.0, 0.2);
    EXPECT_EQ(e->current_set->current->phase, 0.5f);
    EXPECT_FLOAT_EQ(e->current_set->current->pos_u, 0.2f);
    FLOAT64 u = 0, v = 0;
    EXPECT_TRUE(e->get_ui_pos(u, v));
    EXPECT_EQ(u, 0.5);
    EXPECT_FALSE(e->do_key(' ', 0, 0, 0, 0));
    e->ui_intercept = false;
    EXPECT_FALSE(e->do_key('U', 0, 0, 0, 0));
    delete e;
}

TEST_F(CurveEditor, SetFiles)
{
    qvk_test::case_folder dir;
    const std::string file = (dir.path() / "n.bdd_curve_edit").string();
    EXPECT_EQ(c_bdd_curve_edit::set_file_name(file.c_str(), 1), (dir.path() / "n.001.control_key").string());
    EXPECT_EQ(c_bdd_curve_edit::set_file_name("a/b", 1000), "a/b.1000.control_key");
    EXPECT_EQ(c_bdd_curve_edit::set_file_name(".x", 7), ".x.007.control_key");
    {
        print_probe probe;
        EXPECT_EQ(c_bdd_curve_edit::set_file_name("a/b", 9999), "a/b.9999.control_key");
        EXPECT_EQ(probe.count("number too big in strnum::make()"), 0);
        EXPECT_EQ(c_bdd_curve_edit::set_file_name("a/b", 10001), "a/b.001.control_key");
        EXPECT_EQ(probe.count("number too big in strnum::make()"), 1);
    }
    auto* e = new c_bdd_curve_edit();
    e->save_do_after(file.c_str());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // before the first update: nothing
    e->add_set()->keys[0]->pos_u = 6;
    e->update();
    e->save_do_after(file.c_str());
    for (const char* f : {"n.000.control_key", "n.000.control_key_data", "n.001.control_key",
                          "n.001.control_key_data", "n.002.control_key", "n.002.control_key_data"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / f)) << f << " in " << ::testing::PrintToString(listing(dir.path()));
    auto* back = new c_bdd_curve_edit();
    back->control_nb = 2;
    back->load_do_after(file.c_str());
    ASSERT_EQ(back->sets.size(), 2u);
    EXPECT_EQ(back->sets[1]->keys[0]->pos_u, 6.f);
    delete back;
    delete e;
}
