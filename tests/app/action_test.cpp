// The numbered actions: numbers out of range, every action with no object
// present, the hook and the recorder, and the actions whose targets exist:
// quitting, switches, keyboard country, camera edit, full screen, the
// parameter list and focus, undo and redo, focus on objects found by class,
// the time buffers and the network's remote switch.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/action.h"
#include "app/pref_plug.h"
#include "app/action_state.h"
#include "app/app_settings.h"
#include "app/input/keyboard.h"
#include "app/registrations.h"
#include "app/start_settings.h"
#include "app/thread/window_modes.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "lua/env_fixture.h"
#include "files/pref/pref.h"
#include "files/pref/pref_start.h"
#include "gol/core/gol_settings.h"
#include "net/net.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/class_registry_hold.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/tbuf.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "platform/monitors.h"
#include "tree/traxs.h"
#include "ui/dadozidi.h"

namespace {

const char* const AXE_NAMES[] = {"Invisible", "Visible Current", "Visible All"};

// The row order is the parameter index used by param_bind() and p(). In the numeric rows the last
// three values are default, minimum and maximum: action 110 brings "count" to 5, 112 to -1000 and
// 113 to 1000.
const c_param_def thing_defs[] = {
    {param_type::Symbolic, "axe", 1, 0, 0, 2, nullptr, AXE_NAMES},
    {param_type::Symbolic, "origin", 1, 0, 0, 2, nullptr, AXE_NAMES},
    {param_type::Fp32, "gain", 2, 0.5f, -100, 100},
    {param_type::Int32, "count", 5, 0, -1000, 1000},
};
// Must equal the number of rows above, and param_bind() must bind as many: a new row needs a
// change in all three places.
constexpr INT32 THING_DEFS_NB = 4;

// An object of a class named by the test (the class of an object that a
// later part of the program makes).
class thing : public c_obj_ui {
public:
    // The member initialisers below have already run when this body starts, so they can't
    // overwrite anything param_init_with stores.
    explicit thing(c_factory_base* factory) : c_obj_ui(factory) { param_init_with(thing_defs, THING_DEFS_NB); }
    void param_bind() override
    {
        // Each parameter points straight at a member. An action that changes the parameter in
        // focus therefore changes the member, and a test can set a starting value by plain
        // assignment.
        _params.get_param(0)->value = &axe;
        _params.get_param(1)->value = &origin;
        _params.get_param(2)->value = &gain;
        _params.get_param(3)->value = &count;
    }
    // Index as in thing_defs: 0 axe, 1 origin, 2 gain, 3 count.
    c_param* p(INT32 i) { return _params.get_param(i); }

    // An index into AXE_NAMES, from 0 to 2; the switch lines print the name found there.
    UINT32 axe = 0;
    UINT32 origin = 0;
    FLOAT32 gain = 0;
    INT32 count = 0;
};

// Makes things under whatever class name the test asks for, as a child class of c_obj_ui. Actions
// that search by class name then find a thing where the program would have its own object.
class thing_factory : public c_factory_base_concrete {
public:
    explicit thing_factory(C_PCHAR name) : c_factory_base_concrete(name, c_obj_ui::get_factory(), name, name, nullptr)
    {
    }
    // Gives null when memory runs out instead of throwing; make() passes that on and the tests
    // assert on it.
    c_obj_ui* create() override { return new (std::nothrow) thing(this); }
    // Ends the object's life by running its destructor and does nothing more with the storage.
    // Null is accepted.
    void destroy(c_obj_ui* obj) override
    {
        if (obj)
            static_cast<thing*>(obj)->~thing();
    }
};


// Holds what one case borrows from the process: the saved switches, the class names taken over and
// the factories made. TearDown gives them back in an order that matters.
class Action : public object_model_test {
protected:
    // The list layout counts the lines of the last list drawn, which the
    // actions that step through the list read, and the monitor list is
    // filled by every frame an earlier case ran: each case starts with no
    // list drawn and no monitor known, as the program does, and leaves none.
    void SetUp() override
    {
        // The base set-up comes first, and the list and monitor resets then have the last word on
        // the state the case starts from.
        object_model_test::SetUp();
        param_list = param_list_rec();
        monitors_current().clear();
    }
    void TearDown() override
    {
        param_list = param_list_rec();
        monitors_current().clear();
        // Tests hand over the address of a monitor_list on their own stack, and one of them leaves
        // it set. That list is gone by now, so the pointer must be dropped before another case
        // asks for monitors.
        window_modes_set_monitors(nullptr);
        // Cleared before the base tear-down, so that the global doesn't outlive the tree object a
        // test pointed it at.
        traxs_global = nullptr;
        // The network tests create the object with new and leave it to this line. In the other
        // cases the pointer is null and delete does nothing.
        delete c_net::instance;
        object_model_test::TearDown();
        // Only after the base tear-down: the objects were made by these factories and need them
        // until they are gone.
        factories_.clear();
        // The names return to their earlier classes once the test's own factories no longer hold
        // them.
        classes_.restore();
        saved_.restore();
    }

    // A class of that name for this test (its objects go before it); a
    // class registered under the name (a real one, by an earlier case)
    // gives way to it until the tear-down.
    c_factory_base* add_class(C_PCHAR name)
    {
        // The name has to be free before the new factory takes it, so this comes before the
        // construction below.
        classes_.give_way(name);
        factories_.push_back(std::make_unique<thing_factory>(name));
        // The vector keeps ownership. When it grows it moves the unique_ptrs and not the
        // factories, so pointers returned earlier stay valid.
        return factories_.back().get();
    }
    // Makes an object of the named class and puts it under the root. The first call for a name
    // registers a factory and later calls reuse it: the four "thing_a" objects of MovesInTheTree
    // share one. Returns null if the object can't be made.
    thing* make(C_PCHAR class_name)
    {
        c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
        // A factory found by name may be the program's real one, whose objects are no things. Only
        // a factory from this test's own list makes the static_cast at the end valid.
        const bool ours = std::any_of(factories_.begin(), factories_.end(),
                                      [&](const std::unique_ptr<c_factory_base>& f) { return f.get() == factory; });
        if (factory == nullptr || !ours)
            factory = add_class(class_name);
        c_obj_ui* obj = factory->create_obj();
        // The by-class actions look for their target in the tree, so an object left outside it
        // would not count as present.
        if (obj)
            obj->place_under(c_root::root);
        return static_cast<thing*>(obj);
    }

    // Declared first, so the switches are captured before the other members exist. Destruction
    // runs in reverse, factories, then classes, then switches, which is the same order TearDown
    // uses.
    saved_state saved_;
    class_registry_hold classes_;
    std::vector<std::unique_ptr<c_factory_base>> factories_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

TEST_F(Action, NumbersOutsideTheRangeDoNothing)
{
    // The valid numbers run from 1 to 183, so 0 and 184 are the nearest misses on either side. The
    // two INT limits would show a range check that overflows.
    for (INT32 n : {0, 184, -1, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(n);
        print_probe probe;
        EXPECT_FALSE(do_action(n));
        // The streamed text is evaluated only when the expectation fails. front() is therefore
        // reached only when at least one line was printed, never on an empty list.
        EXPECT_TRUE(probe.quiet()) << probe.lines().front();
    }
}

namespace {

// One action with no object of the tree present: its result, a text that a
// printed line holds ("" for an action that prints nothing), and the state
// it leaves.
struct no_object_case {
    // A row needs only the first three values; prepare and check default to null, which means
    // nothing to set up and no state to look at.
    INT32 n;
    bool result;
    // Has three meanings: a null pointer accepts any output, an empty text demands silence, and
    // any other text must occur within a printed line.
    const char* line;
    // Both are plain function pointers, so the lambdas in the table can't capture anything and
    // work on globals only.
    void (*prepare)() = nullptr;
    bool (*check)() = nullptr;
};

// Many actions look up an object and pass the result to set_focus() unchecked by themselves. With
// nothing found, this line is the visible effect, and the action still returns true.
const char* const FOCUS_NULL = "c_obj_ui::set_focus() called with a null pointer, returning";
const char* const NO_CAM = "No ui cam, can't use it";

// The result says whether the action was carried out, not whether its target existed: most rows
// are true although nothing is there. False is expected from 106 to 109, which need a drawn list,
// and from 110 to 119, which need a parameter in focus. Runs of numbers with the same outcome are
// added by the loops at the end.
std::vector<no_object_case> no_object_cases()
{
    std::vector<no_object_case> cases = {
        {4, true, FOCUS_NULL},
        {5, true, ""},
        {6, true, ""},
        {7, true, ""},
        {8, true, ""},
        {9, true, "c_layer::bdd_set_focus() called with a null pointer, returning"},
        {10, true, ""},
        {11, true, FOCUS_NULL},
        {12, true, ""},
        // Without monitors and window, full screen finds no rectangle but
        // takes mode 24.
        {13, true, "rect for full screen is invalid", [] { camera_format = 3; },
         [] { return camera_format == WINDOW_MODE_FULLSCREEN; }},
        {14, true, "rect for full screen is invalid", [] { camera_format = 3; },
         [] { return camera_format == WINDOW_MODE_FULLSCREEN && camera_format_last == 3; }},
        {15, true, "s_fullscreen_mode used is 0", [] { fullscreen_mode = 1; }, [] { return fullscreen_mode == 0; }},
        {16, true, "s_fullscreen_mode used is 0", [] { fullscreen_mode = 1; }, [] { return fullscreen_mode == 0; }},
        {17, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {18, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {19, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {20, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {21, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {22, true, "c_quorvelcam::align() called with a null pointer, returning"},
        {23, true, "c_quorvelcam::flip_perspective() called with a null pointer, returning"},
        {24, true, NO_CAM},
        {25, true, "c_layers::camera_ui_prev() called with a null pointer, returning"},
        {26, true, "c_layers::camera_ui_next() called with a null pointer, returning"},
        {27, true, ""},
        {28, true, NO_CAM},
        {29, true, "c_quorvelcam::reset_translation() called with a null pointer, returning"},
        {30, true, "c_quorvelcam::reset_rotation() called with a null pointer, returning"},
        {31, true, "c_quorvelcam::reset_scale() called with a null pointer, returning"},
        {32, true, "c_quorvelcam::flip_orbiting() called with a null pointer, returning"},
        {33, true, "c_quorvelcam::flip_orbiting_play() called with a null pointer, returning"},
        {34, true, "# Switch Camera Edit to On.", [] { camera_edit = false; }, [] { return camera_edit; }},
        {35, true, "# Switch Camera Edit to Off.", [] { camera_edit = true; }, [] { return !camera_edit; }},
        {36, true, "# Switch Camera Edit to On.", [] { camera_edit = false; }, [] { return camera_edit; }},
        {37, true, ""},
        {38, true, "# Switch cursor hide in render to On.", [] { cursor_hide_in_render = false; },
         [] { return cursor_hide_in_render; }},
        {39, true, "# Switch Cursor hide when static to On.", [] { cursor_hide_when_static = false; },
         [] { return cursor_hide_when_static; }},
        {40, true, ""},
        {41, true, FOCUS_NULL},
        {42, true, "# Switch Depth Allow to Off.", [] { GOL::depth_allow = true; }, [] { return !GOL::depth_allow; }},
        {43, true, ""},
        {44, true, "No dmx obj to focus on"},
        {45, true, "# Switch Clean Video to On.", [] { clean_render = false; }, [] { return clean_render; }},
        {46, true, "qvk_env::save()"},
        {47, true, ""},
        {48, true, ""},
        {49, true, ""},
        {50, true, "# Switch See Bounding Box on cur to On.", [] { GOL::bounding_box_on_current = false; },
         [] { return GOL::bounding_box_on_current; }},
        {59, true, ""},
        {60, true, ""},
        {61, true, "Switch c_keyboard to ", nullptr, [] { return keyboard_country == 4; }},
        {62, true, "Switch c_keyboard to France", nullptr, [] { return keyboard_country == 0; }},
        {63, true, "Switch c_keyboard to Mac/France", nullptr, [] { return keyboard_country == 2; }},
        {64, true, "Switch c_keyboard to Mac/US", nullptr, [] { return keyboard_country == 3; }},
        {65, true, "Switch c_keyboard to UK", nullptr, [] { return keyboard_country == 1; }},
        {66, true, FOCUS_NULL},
        {67, true, "c_layers::layer_ui_set() called with a null pointer, returning"},
        {68, true, "c_layers::layer_ui_set() called with a null pointer, returning"},
        {69, true, FOCUS_NULL},
        {70, true, "c_module::layers_ui_prev() called with a null pointer, returning"},
        {71, true, "c_module::layers_ui_next() called with a null pointer, returning"},
        {72, true, FOCUS_NULL},
        {73, true, "c_modules::module_ui_prev() called with a null pointer, returning"},
        {74, true, "c_modules::module_ui_next() called with a null pointer, returning"},
        {75, true, FOCUS_NULL},
        {76, true, "# Switch Light_Allow to Off.", [] { GOL::light_allow = true; }, [] { return !GOL::light_allow; }},
        {77, true, ""},
        {78, true, ""},
        {79, true, ""},
        {80, true, FOCUS_NULL},
        {81, true, FOCUS_NULL},
        {90, true, "No magellan obj to focus on"},
        {91, true, ""},
        {92, true, ""},
        {93, true, FOCUS_NULL},
        {94, true, ""},
        {95, true, ""},
        {96, true, "AutoConnect -> Waiting for midi input"},
        {97, true, FOCUS_NULL},
        {98, true, FOCUS_NULL},
        {99, true, ""},
        {100, true, ""},
        {101, true, ""},
        {102, true, ""},
        {103, true, ""},
        {104, true, ""},
        {105, true, ""},
        {106, false, "uh oh we got no lines here"},
        {107, false, "uh oh we got no lines here"},
        {108, false, "uh oh we got no lines here"},
        {109, false, "uh oh we got no lines here"},
        // An empty focus history: nothing to step to.
        {120, true, ""},
        {121, true, ""},
        {122, true, ""},
        {123, true, FOCUS_NULL},
        {124, true, FOCUS_NULL},
        {125, true, FOCUS_NULL},
        {126, true, FOCUS_NULL},
        {127, true, "c_param::disconnect() called with a null pointer, returning"},
        {128, true, ""},
        {129, true, "No polhemus obj to focus on"},
        {130, true, "No pref obj to focus on"},
        {131, true, "No pref_start obj to focus on"},
        {132, true, FOCUS_NULL},
        {133, true, ""},
        {134, true, FOCUS_NULL},
        {135, true, "", [] { slide_index = 7; }, [] { return slide_index == 0; }},
        {136, true, "", [] { slide_index = 7; }, [] { return slide_index == 6; }},
        {137, true, "", [] { slide_index = 7; }, [] { return slide_index == 8; }},
        {138, true, ""},
        {139, true, ""},
        {140, true, FOCUS_NULL},
        {141, true, nullptr},
        {142, true, ""},
        {143, true, "# Switch Texture_Allow to Off.", [] { GOL::texture_allow = true; },
         [] { return !GOL::texture_allow; }},
        {148, true, FOCUS_NULL},
        {149, true, ""},
        {150, true, FOCUS_NULL},
        {151, true, ""},
        {152, true, ""},
        {153, true, ""},
        {154, true, ""},
        {155, true, "Time Reset"},
        // Real time is possible only with a usable counter: either its switch
        // line or the clock's refusal.
        {156, true, "Real Time", [] { time_real_time = true; }, [] { return !time_real_time; }},
        {157, true, "real time", [] { time_real_time = false; }},
        {158, true, "Real Time to Off.", [] { time_real_time = true; }, [] { return !time_real_time; }},
        {159, true, "c_modules::traxs_set_focus() called with a null pointer, returning"},
        {160, true, "c_module::traxs_set_focus() called with a null pointer, returning"},
        {161, true, "c_layers::traxs_set_focus() called with a null pointer, returning"},
        {162, true, FOCUS_NULL},
        {163, true, "No stereo obj to focus on"},
        {164, true, "No Joystick A obj to focus on"},
        // Silent flips of the overlay.
        {165, true, "", [] { Draw_Focus = false; }, [] { return Draw_Focus; }},
        {166, true, "", [] { overlay_pref.Draw_Info = false; }, [] { return overlay_pref.Draw_Info; }},
        {167, true, "# Switch Viewport curve to On.", [] { overlay_pref.Draw_Curve = false; },
         [] { return overlay_pref.Draw_Curve; }},
        {168, true, "", [] { overlay_pref.draw_focus_lua = true; }, [] { return !overlay_pref.draw_focus_lua; }},
        {169, true, "", [] { overlay_pref.draw_info_lua = true; }, [] { return !overlay_pref.draw_info_lua; }},
        {170, true, "# Switch Edit mode to Off.", [] { edit = true; }, [] { return !edit; }},
        {171, true, ""},
        {172, true, ""},
        {173, true, "core::app::get_instance() no instance"},
        {174, true, "core::app::get_instance() no instance"},
        {175, true, "core::app::get_instance() no instance"},
        {176, true, "core::app::get_instance() no instance"},
        {177, true, "console_to_bottom()"},
        {178, true, "console_to_front()"},
        {179, true, "console_minimize()"},
        {180, true, "console_restore()"},
    };
    for (INT32 n = 51; n <= 58; n++)
        cases.push_back({n, true, ""});
    // Eight consecutive numbers, all ending in the same null-pointer line because no light switch
    // object exists.
    for (INT32 n = 82; n <= 89; n++)
        cases.push_back({n, true, "c_lights_switch::flip() called with a null pointer, returning"});
    // With no parameter in focus these refuse silently. ParameterActionsUseTheParameterInFocus
    // shows several of them returning true once there is one.
    for (INT32 n = 110; n <= 119; n++)
        cases.push_back({n, false, ""});
    // 144 and 145 bind through the texture banks, which say what they miss.
    for (INT32 n = 144; n <= 145; n++)
        cases.push_back({n, true, nullptr});
    for (INT32 n = 146; n <= 147; n++)
        cases.push_back({n, true, ""});
    // Monitor power: done by the display when it offers the control, else
    // a line; nothing else to see from here.
    for (INT32 n = 181; n <= 183; n++)
        cases.push_back({n, true, nullptr});
    return cases;
}

}  // namespace

// Checks first that the table is complete and then runs it, so a new action without a row fails
// here by its number.
TEST_F(Action, EveryActionRunsWithNoObjectPresent)
{
    const std::vector<no_object_case> cases = no_object_cases();
    // Every action from 4 on is in the table once (1..3 end the process:
    // they have their own tests).
    std::set<INT32> seen;
    // insert() reports false in second when the number is already in the set, which exposes a row
    // entered twice or one that overlaps a loop.
    for (const no_object_case& c : cases)
        EXPECT_TRUE(seen.insert(c.n).second) << "twice: " << c.n;
    for (INT32 n = 4; n <= ACTION_LAST; n++)
        EXPECT_EQ(seen.count(n), 1u) << "missing: " << n;

    for (const no_object_case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n));
        // Taken anew for each row and put back at its end, so neither what prepare set nor what
        // the action flipped reaches the next row. Action 42, for example, leaves depth_allow off.
        const saved_state before;
        if (c.prepare)
            c.prepare();
        // Starts after prepare, so only what the action itself prints is judged.
        print_probe probe;
        EXPECT_EQ(do_action(c.n), c.result);
        // The null test has to come first, since the next branch reads the first character of the
        // text.
        if (c.line == nullptr) {
            // Any output.
        } else if (c.line[0] == 0) {
            EXPECT_TRUE(probe.quiet()) << probe.lines().front();
        } else {
            // When the expectation fails there may be no line at all, so the message asks quiet()
            // before it takes front().
            EXPECT_TRUE(probe.has(c.line)) << (probe.quiet() ? std::string("nothing printed") : probe.lines().front());
        }
        // Has to look before the restore below, which would wipe out the change it is looking for.
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
        before.restore();
    }
}

TEST_F(Action, ActionsOfMissingObjectsChangeNothingElse)
{
    // The light switch actions leave the keyboard, the overlay and the
    // switches as they were.
    const saved_state before;
    // The calls run one after another with no restore between them, and every comparison is with
    // the state before the first. A change made by an early number would therefore also show up
    // under the later ones.
    for (INT32 n : {7, 8, 12, 40, 43, 47, 82, 89, 133, 171}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(do_action(n));
        EXPECT_EQ(keyboard_country, before.keyboard_country_);
        EXPECT_EQ(slide_index, before.slide_index_);
        EXPECT_EQ(GOL::depth_allow, before.depth_allow_);
        EXPECT_EQ(Draw_Focus, before.draw_focus_);
        EXPECT_EQ(param_focus_get_obj(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Hook and recorder

TEST_F(Action, RecorderTakesTheActionsOverWhenAsked)
{
    // Action 170 flips edit, so the start value must be known: false after the first block proves
    // that nothing ran, true in the second that it ran once.
    edit = false;
    {
        // Made without an argument, the recorder notes the number and keeps the action from
        // running. do_action still returns true for a number in range.
        do_action_recorder recorder;
        print_probe probe;
        EXPECT_TRUE(do_action(170));
        EXPECT_TRUE(do_action(1));  // recorded only: the process goes on
        // Numbers out of range are recorded as well, but being recorded doesn't make them valid:
        // the result stays false.
        EXPECT_FALSE(do_action(0));
        EXPECT_FALSE(do_action(184));
        EXPECT_EQ(recorder.numbers(), (std::vector<INT32>{170, 1, 0, 184}));
        EXPECT_FALSE(edit);
        EXPECT_TRUE(probe.quiet());
        recorder.clear();
        EXPECT_TRUE(recorder.numbers().empty());
    }
    {
        // With true the recorder notes the number and lets the action go on, so edit turns from
        // false to true.
        do_action_recorder recorder(true);
        EXPECT_TRUE(do_action(170));
        EXPECT_TRUE(edit);
        EXPECT_EQ(recorder.numbers(), std::vector<INT32>{170});
    }
    // Gone: the action runs and nobody records.
    EXPECT_TRUE(do_action(170));
    // Flipped a second time, from true back to false, with no recorder in the way.
    EXPECT_FALSE(edit);
}

TEST_F(Action, RecordersNestAndGiveTheHookBack)
{
    edit = false;
    // Lets actions run, so whenever edit doesn't change below, it is the inner recorder that
    // stopped it.
    do_action_recorder outer(true);
    {
        do_action_recorder inner;
        do_action(170);
        // The inner one takes the action over; the outer one sees it too.
        EXPECT_EQ(inner.numbers(), std::vector<INT32>{170});
        EXPECT_EQ(outer.numbers(), std::vector<INT32>{170});
        EXPECT_FALSE(edit);
    }
    // With the inner recorder gone the outer one is in charge again: its list grows to two entries
    // and edit flips for the first time.
    do_action(170);
    EXPECT_EQ(outer.numbers(), (std::vector<INT32>{170, 170}));
    EXPECT_TRUE(edit);
}

namespace {

// Collects the numbers the hook is shown and answers with let_run, which decides whether the
// action goes on.
struct hook_probe {
    std::vector<INT32> seen;
    bool let_run = true;
    // The hook is a plain function pointer with a user pointer beside it, so this must be static
    // and gets its object back through the cast.
    static bool fn(INT32 action, void* user)
    {
        auto* self = static_cast<hook_probe*>(user);
        self->seen.push_back(action);
        return self->let_run;
    }
};

}  // namespace

TEST_F(Action, HookSeesEveryNumberAndMayTakeItOver)
{
    hook_probe probe;
    // The setter returns the hook that was there before. Null is expected because the recorders of
    // earlier cases have given the hook back.
    const do_action_hook previous = do_action_hook_set({&hook_probe::fn, &probe});
    EXPECT_EQ(previous.fn, nullptr);
    slide_index = 3;
    EXPECT_TRUE(do_action(137));
    EXPECT_EQ(slide_index, 4);
    probe.let_run = false;
    // Taken over by the hook, the action still returns true but does nothing: slide_index stays at
    // 4 instead of going to 5.
    EXPECT_TRUE(do_action(137));
    EXPECT_EQ(slide_index, 4);
    // A number out of range stays refused whatever the hook says.
    probe.let_run = true;
    EXPECT_FALSE(do_action(-5));
    EXPECT_EQ(probe.seen, (std::vector<INT32>{137, 137, -5}));
    // The hook holds the address of a local object, so it must be replaced before this test
    // returns. The value handed back shows it was still ours.
    const do_action_hook mine = do_action_hook_set(previous);
    EXPECT_EQ(mine.user, &probe);
}

// ---------------------------------------------------------------------------
// Switches and settings

TEST_F(Action, FlipTwiceComesBack)
{
    // Pairs an action with the flag it flips. Only plain on/off switches that need no object
    // belong here.
    struct {
        INT32 n;
        bool* flag;
    } cases[] = {{42, &GOL::depth_allow},  {45, &clean_render},         {50, &GOL::bounding_box_on_current},
                 {76, &GOL::light_allow},  {143, &GOL::texture_allow},  {165, &Draw_Focus},
                 {166, &overlay_pref.Draw_Info}, {167, &overlay_pref.Draw_Curve}, {168, &overlay_pref.draw_focus_lua},
                 {169, &overlay_pref.draw_info_lua}, {170, &edit},      {39, &cursor_hide_when_static}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The start value is read and not set, so the test holds whichever way a switch stands by
        // default.
        const bool start = *c.flag;
        do_action(c.n);
        EXPECT_EQ(*c.flag, !start);
        do_action(c.n);
        EXPECT_EQ(*c.flag, start);
    }
}

TEST_F(Action, EraseSwitchesAndColourStepsActOnTheGlobalClearScreenObject)
{
    c_bdd_clear_screen* clear = c_bdd_clear_screen::create_global();
    ASSERT_NE(clear, nullptr);
    // The screen clear after each switch: here, the one that the frame's
    // colour-clear flag lets through (the object's own clear this frame).
    bool (*saved_color_now)() = render_service.clear_screen_color_now;
    // The service is global to the process, so the earlier function is kept and put back at the
    // end of the test.
    render_service.clear_screen_color_now = &clear_screen_global_color_now;
    clear->update();
    struct switch_case {
        INT32 n;
        const char* line;
        bool* flag;
        bool want;
    };
    // The rows build on each other: the first of each pair turns the flag off and the second turns
    // it on again. Both flags must therefore be on at the start, and the order can't be changed.
    const switch_case cases[] = {
        {47, "# Switch Erase to Off.", &clear->color, false},
        {47, "# Switch Erase to On.", &clear->color, true},
        {48, "# Switch Erase Depth to Off.", &clear->depth, false},
        {48, "# Switch Erase Depth to On.", &clear->depth, true},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(c.line);
        print_probe probe;
        EXPECT_TRUE(do_action(c.n));
        EXPECT_EQ(*c.flag, c.want);
        // Exactly one line per flip; a second copy would fail as much as a missing one.
        EXPECT_EQ(probe.count(c.line), 1);
        EXPECT_EQ(probe.count("no clear-screen module"), 0);
    }
    // 171 steps color_index forward, 172 backward, with wrap-around.
    clear->color_index = 10;
    // There are 12 values, 0 to 11. From 10, two steps forward give 11 and then 0, and two steps
    // back give 11 and then 10, so both ends of the range are crossed.
    const INT32 steps[][2] = {{171, 11}, {171, 0}, {172, 11}, {172, 10}};
    for (const auto& s : steps) {
        EXPECT_TRUE(do_action(s[0]));
        EXPECT_EQ(clear->color_index, s[1]) << s[0];
    }
    // Without a "color_index" parameter 171 changes nothing.
    clear->_params.get_param(4)->set_name("colour");
    // The action finds the parameter by its name, which has just been changed. It still returns
    // true, and the index stays at 10.
    EXPECT_TRUE(do_action(171));
    EXPECT_EQ(clear->color_index, 10);
    clear->_params.get_param(4)->set_name("color_index");
    // Put back before the object is deleted, so that the service no longer goes through a function
    // that works on the global clear-screen object.
    render_service.clear_screen_color_now = saved_color_now;
    delete clear;
}

TEST_F(Action, CameraEditTurnsTheLeftButtonToRotation)
{
    // The button and label values are set to something other than the expected result, so a match
    // below can only come from the action.
    camera_edit = false;
    move_left_type = 0;
    move_type = 0;
    mouse_move_label.set("");
    print_probe probe;
    do_action(34);
    EXPECT_TRUE(camera_edit);
    EXPECT_EQ(move_left_type, 1u);
    EXPECT_EQ(move_type, 1u);
    EXPECT_STREQ(mouse_move_label.c_str(), "Rot");
    EXPECT_TRUE(probe.has("# Switch Left mouse button to Rotation"));

    // Set back to 0 while camera edit is on. Had they stayed at 1, the check below could not tell
    // an untouched value from one that 35 had written.
    move_left_type = 0;
    move_type = 0;
    do_action(35);
    EXPECT_FALSE(camera_edit);
    EXPECT_EQ(move_left_type, 0u) << "turning camera edit off leaves the button";

    do_action(36);  // off -> on, with rotation
    EXPECT_TRUE(camera_edit);
    EXPECT_EQ(move_left_type, 1u);
    // Same idea for the flip: only its way to on sets rotation, so a 0 placed here must survive
    // the way to off.
    move_left_type = 0;
    do_action(36);  // on -> off
    EXPECT_FALSE(camera_edit);
    EXPECT_EQ(move_left_type, 0u);
}

TEST_F(Action, SlideIndexSteps)
{
    // There is no lower stop: one step back from 0 gives -1. Two steps forward then give 1, and
    // 135 goes to 0 from wherever the index is.
    slide_index = 0;
    do_action(136);
    EXPECT_EQ(slide_index, -1);
    do_action(137);
    do_action(137);
    EXPECT_EQ(slide_index, 1);
    do_action(135);
    EXPECT_EQ(slide_index, 0);
}

// ---------------------------------------------------------------------------
// Full screen

TEST_F(Action, FullScreenFlipGoesBackToThePreviousMode)
{
    // Action 14 stores the mode it leaves in camera_format_last: from 5 it goes to full screen
    // with 5 remembered, and the next 14 returns to 5. The -1 makes sure the 5 seen there was
    // written by the action.
    camera_format = 5;
    camera_format_last = -1;
    do_action(14);
    EXPECT_EQ(camera_format, WINDOW_MODE_FULLSCREEN);
    EXPECT_EQ(camera_format_last, 5);
    do_action(14);
    EXPECT_EQ(camera_format, 5);
    do_action(13);
    EXPECT_EQ(camera_format, WINDOW_MODE_FULLSCREEN);
}

namespace {

// Builds n equal monitors in a row, each starting where the one before ends: three of them start
// at 0, 1920 and 3840. Zero gives an empty list.
monitor_list monitors_of(INT32 n)
{
    std::vector<monitor_record> records;
    for (INT32 i = 0; i < n; i++)
        records.push_back(monitor_record_make(i * 1920, 0, 1920, 1080));
    monitor_list list;
    list.set(records);
    return list;
}

}  // namespace

TEST_F(Action, FullScreenChoiceStepsAcrossTheMonitors)
{
    // Action 16 steps up and 15 steps down, both wrapping around. The number of choices depends on
    // the monitors: one has only 0, two have 0 to 2, and three have 0 to 6. So one step down from
    // 0 gives 2 with two monitors and 6 with three.
    struct {
        INT32 monitors;
        INT32 action;
        std::vector<UINT32> indexes;  // after each step from 0
    } cases[] = {
        {1, 16, {0, 0, 0}},
        {1, 15, {0, 0}},
        {2, 16, {1, 2, 0, 1}},
        {2, 15, {2, 1, 0, 2}},
        {3, 16, {1, 2, 3, 4, 5, 6, 0}},
        {3, 15, {6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.monitors) + " monitors, action " + std::to_string(c.action));
        const monitor_list list = monitors_of(c.monitors);
        // Passed by address, so the list must outlive its use. The reset at the end of the loop
        // body comes before the list is destroyed.
        window_modes_set_monitors(&list);
        fullscreen_mode = 0;
        // Any mode but full screen will do; it shows that choosing a monitor also switches to full
        // screen.
        camera_format = 2;
        for (UINT32 expected : c.indexes) {
            do_action(c.action);
            EXPECT_EQ(fullscreen_mode, expected);
            EXPECT_EQ(camera_format, WINDOW_MODE_FULLSCREEN);
        }
        window_modes_set_monitors(nullptr);
    }
    // Stays set when the test ends; the fixture's TearDown takes the pointer away.
    const monitor_list one = monitors_of(1);
    window_modes_set_monitors(&one);
    print_probe probe;
    do_action(16);
    EXPECT_TRUE(probe.has("ask fullscreen_mode when only one monitor : will be full screen"));
}

// ---------------------------------------------------------------------------
// Objects found by class, the application's symbolic settings

TEST_F(Action, FocusOnObjectsFoundByClass)
{
    // Links an action to the class name it searches for. The objects of earlier rows stay in the
    // tree, so each search has to pick its own class among them.
    struct {
        INT32 n;
        const char* class_name;
    } cases[] = {{4, "app"},      {44, "dmx"},   {75, "modules"}, {90, "magellan"}, {129, "polhemus"},
                 {140, "snap"},   {163, "stereo"}, {164, "joy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name);
        thing* obj = make(c.class_name);
        ASSERT_NE(obj, nullptr);
        print_probe probe;
        EXPECT_TRUE(do_action(c.n));
        EXPECT_EQ(param_focus_get_list_obj(), obj);
        // This is the common part of the lines such as "No dmx obj to focus on" that these actions
        // print when the search fails.
        EXPECT_FALSE(probe.has("obj to focus on"));
    }
}

TEST_F(Action, FocusOnThePreferences)
{
    // Real preference classes are used here in place of things, one for each action.
    c_pref* pref = c_obj_ui::obj_new<c_pref>(c_root::root);
    ASSERT_NE(pref, nullptr);
    do_action(130);
    EXPECT_EQ(param_focus_get_list_obj(), pref);
    // The first object stays in the tree and in focus, so 131 passes only if it tells the two
    // classes apart.
    c_obj_ui* start = c_obj_ui::obj_new<c_pref_start>(c_root::root);
    ASSERT_NE(start, nullptr);
    do_action(131);
    EXPECT_EQ(param_focus_get_list_obj(), start);
}

TEST_F(Action, StereoFlipUsesTheObjectsActiveState)
{
    thing* stereo = make("stereo");
    ASSERT_NE(stereo, nullptr);
    // The flip starts from the object's own state, 1 here, and there is no global switch behind
    // it: off after the first call, on after the second.
    stereo->_active = 1;
    print_probe probe;
    do_action(37);
    EXPECT_EQ(stereo->_active, 0);
    EXPECT_TRUE(probe.has("to Off."));
    do_action(37);
    EXPECT_EQ(stereo->_active, 1);
}

TEST_F(Action, AxeAndOriginCycleOverTheirNames)
{
    thing* app = make("app");
    ASSERT_NE(app, nullptr);
    // The two pairs are numbered in opposite directions. For the axe, 5 goes forward (2 wraps to
    // 0) and 6 back (0 wraps to 2); for the origin, 104 goes back and 105 forward.
    struct {
        INT32 n;
        UINT32* value;
        UINT32 from;
        UINT32 to;
        const char* line;
    } cases[] = {
        {5, &app->axe, 0, 1, "# Switch Axe to Visible Current"},
        {5, &app->axe, 2, 0, "# Switch Axe to Invisible"},
        {6, &app->axe, 0, 2, "# Switch Axe to Visible All"},
        {104, &app->origin, 0, 2, "# Switch Origin to Visible All"},
        {105, &app->origin, 1, 2, "# Switch Origin to Visible All"},
        {105, &app->origin, 2, 0, "# Switch Origin to Invisible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        *c.value = c.from;
        print_probe probe;
        do_action(c.n);
        EXPECT_EQ(*c.value, c.to);
        EXPECT_TRUE(probe.has(c.line));
    }
}

// A switch line a user's action asks for again within the minute is said
// again, in its turn; outside an action a line said again is counted, as
// the repeat rule gives.
TEST_F(Action, EachFlipSaysItsSwitchLineWhileRepeatsAreHeld)
{
    // Forgets what earlier cases printed, since a line counted from then would be held back here.
    // Only then is the repeat rule switched on.
    print_repeats_reset();
    print_repeats_hold(true);
    print_probe probe;
    for (int i = 0; i < 3; i++)
        do_action(170);
    const std::vector<std::string> said = probe.lines();
    ASSERT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
    // rfind with position 0 tests for a prefix. The text stops after the "O" because the lines end
    // in On and Off by turns.
    for (const std::string& line : said)
        EXPECT_EQ(line.rfind("# Switch Edit mode to O", 0), 0u) << line;
    EXPECT_NE(said[0], said[1]);
    EXPECT_EQ(said[0], said[2]) << "the third flip said as the first";
    // Outside an action the same line keeps the rule: once, then counted.
    print_probe outside;
    // Called directly and not through do_action, so the repeat rule applies and the second call
    // prints nothing.
    for (int i = 0; i < 2; i++)
        print_switch_bool("Edit mode", 1);
    EXPECT_EQ(outside.lines().size(), 1u) << ::testing::PrintToString(outside.lines());
    print_repeats_hold(false);
    print_repeats_reset();
    // The fourth flip, which brings edit back to its value before the test.
    do_action(170);
}

TEST_F(Action, TimeBufferFlip)
{
    c_obj_ui* node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
    ASSERT_NE(node, nullptr);
    node->set_name_ui("NODE_PREF");
    c_tbuf_master::c_init();
    ASSERT_NE(g_tbuf_master, nullptr);
    // The master starts active: the first flip turns it off, with its own
    // line, then the switch line; the second turns it on. The writers'
    // switch (the saved "active" row) stays as it was, off or on.
    ASSERT_TRUE(g_tbuf_master->_active);
    // Each pass flips the master twice, so it is active again when the next pass begins, as the
    // first check expects.
    for (const bool writers : {false, true}) {
        tbuf_active = writers;
        print_probe probe;
        do_action(142);
        EXPECT_FALSE(g_tbuf_master->_active);
        EXPECT_EQ(tbuf_active, writers);
        EXPECT_TRUE(probe.has("# Switch Time Buffer Master to Off."));
        EXPECT_TRUE(probe.has("# Switch Time buffer to Off."));
        do_action(142);
        EXPECT_TRUE(g_tbuf_master->_active);
        EXPECT_EQ(tbuf_active, writers);
        EXPECT_TRUE(probe.has("# Switch Time Buffer Master to On."));
        EXPECT_TRUE(probe.has("# Switch Time buffer to On."));
    }
    // Undoes what the loop and c_init() set up, so that neither the writers' switch nor the master
    // is left for a later case.
    tbuf_active = false;
    c_tbuf_master::c_free();
}

// The network object takes the focus (98) and its two trace switches flip
// with their lines (99, 100).
TEST_F(Action, NetworkFocusAndTraces)
{
    // Constructing the object is enough to make it c_net::instance, as the next line confirms. The
    // fixture deletes it through that pointer.
    c_net* net = new c_net();
    ASSERT_EQ(c_net::instance, net);
    do_action(98);
    EXPECT_EQ(param_focus_get_list_obj(), net);
    // Opposite start values, so one pass covers a change to on and a change to off.
    net->verbose_in = false;
    net->verbose_out = true;
    print_probe probe;
    do_action(99);
    do_action(100);
    EXPECT_TRUE(net->verbose_in);
    EXPECT_FALSE(net->verbose_out);
    EXPECT_TRUE(probe.has("# Switch Net In Verbose to On."));
    EXPECT_TRUE(probe.has("# Switch Net Out Verbose to Off."));
}

TEST_F(Action, NetworkRemoteSwitch)
{
    c_net* net = new c_net();
    ASSERT_EQ(c_net::instance, net);
    // 101 sets the switch off, 102 sets it on and 103 flips it. The second row starts from off and
    // expects off: setting a value it already has still prints the line.
    struct {
        INT32 n;
        bool from;
        bool to;
    } cases[] = {{101, true, false}, {101, false, false}, {102, false, true}, {103, true, false}, {103, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        net->remote = c.from;
        print_probe probe;
        do_action(c.n);
        EXPECT_EQ(net->remote, c.to);
        EXPECT_TRUE(probe.has(std::string("# Switch Net remote Send to ") + (c.to ? "On." : "Off.")));
    }
}

// The global traxs are reached through the module list in focus (see the
// tree's action tests); without one, 159 says so and the focus stays.
TEST_F(Action, GlobalTraxsNeedTheModuleList)
{
    c_traxs* traxs = c_obj_ui::obj_new<c_traxs>(c_root::root);
    ASSERT_NE(traxs, nullptr);
    traxs_global = traxs;
    // With the focus empty there is no module list to go through. The traxs object exists and the
    // global points to it, and even so it must not get the focus.
    param_focus_set(nullptr, nullptr);
    print_probe probe;
    do_action(159);
    EXPECT_TRUE(probe.has("c_modules::traxs_set_focus() called with a null pointer, returning"));
    EXPECT_EQ(param_focus_get_list_obj(), nullptr);
}

// ---------------------------------------------------------------------------
// The interface camera

namespace {

// Like no_object_case, but both functions are given the camera, so a row can set it up and look at
// it without globals.
struct camera_case {
    INT32 n;
    void (*prepare)(c_quorvelcam*);
    bool (*check)(const c_quorvelcam*);
};

// Compares floats exactly. That works because the actions assign fixed values and don't accumulate
// small steps, and 0.25, 0.5 and 0.75 have exact float forms.
bool rot_is(const c_quorvelcam* c, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    return c->rot[0] == x && c->rot[1] == y && c->rot[2] == z;
}

// Three different values, none of them zero, so an action that forgets one axis can't pass by
// luck. The locked cases use the same numbers to show that nothing moved.
void turned(c_quorvelcam* c)
{
    c->rot[0] = 0.1f, c->rot[1] = 0.2f, c->rot[2] = 0.3f;
}

}  // namespace

TEST_F(Action, CameraActionsMoveTheUnlockedInterfaceCamera)
{
    c_quorvelcam* cam = c_obj_ui::obj_new<c_quorvelcam>(c_root::root);
    ASSERT_NE(cam, nullptr);
    // Actions 17 to 33 work on the one camera registered as the interface camera, so being in the
    // tree isn't enough.
    cam->become_ui();
    const camera_case cases[] = {
        {17, turned, [](const c_quorvelcam* c) { return rot_is(c, 0, 0.75f, 0); }},
        {18, turned, [](const c_quorvelcam* c) { return rot_is(c, 0, 0.25f, 0); }},
        {19, turned, [](const c_quorvelcam* c) { return rot_is(c, 0.25f, 0, 0); }},
        {20, turned, [](const c_quorvelcam* c) { return rot_is(c, 0.75f, 0, 0); }},
        {21, turned, [](const c_quorvelcam* c) { return rot_is(c, 0, 0, 0); }},
        {22, turned, [](const c_quorvelcam* c) { return rot_is(c, 0, 0.5f, 0); }},
        {23, [](c_quorvelcam* c) { c->perspective = true; }, [](const c_quorvelcam* c) { return !c->perspective; }},
        {24, [](c_quorvelcam* c) { c->flying = false; }, [](const c_quorvelcam* c) { return c->flying; }},
        {27, [](c_quorvelcam*) { c_obj_ui::set_focus(nullptr); },
         [](const c_quorvelcam* c) { return param_focus_get_list_obj() == c; }},
        {28, [](c_quorvelcam* c) { c->flying = false, c->tra[2] = 5, turned(c); },
         [](const c_quorvelcam* c) { return rot_is(c, 0, 0, 0) && c->tra[2] == -3.33f; }},
        {29, [](c_quorvelcam* c) { c->tra[0] = c->tra[1] = c->tra[2] = 2; },
         [](const c_quorvelcam* c) { return c->tra[0] == 0 && c->tra[1] == 0 && c->tra[2] == -3.33f; }},
        {30, turned, [](const c_quorvelcam* c) { return rot_is(c, 0, 0, 0); }},
        {31, [](c_quorvelcam* c) { c->sca[0] = c->sca[1] = c->sca[2] = 4; },
         [](const c_quorvelcam* c) { return c->sca[0] == 1 && c->sca[1] == 1 && c->sca[2] == 1; }},
        {32, [](c_quorvelcam* c) { c->orbiting = false; }, [](const c_quorvelcam* c) { return c->orbiting; }},
        {33, [](c_quorvelcam* c) { c->orbiting_play = true; }, [](const c_quorvelcam* c) { return !c->orbiting_play; }},
    };
    for (const camera_case& c : cases) {
        SCOPED_TRACE(c.n);
        c.prepare(cam);
        print_probe probe;
        EXPECT_TRUE(do_action(c.n));
        EXPECT_TRUE(c.check(cam));
        // Both refusals end this way, "No ui cam, can't use it" and "Ui cam is locked, can't use
        // it", so this one text rules out either.
        EXPECT_FALSE(probe.has("can't use it"));
    }

    // Locked: the camera's own line, and the camera stays as it is.
    cam->ui_lock = true;
    // Each number would change something if it got through, for example 24 flying and 32 orbiting.
    // The values are set again for every number, so one failure doesn't spread to the next.
    for (INT32 n : {17, 24, 28, 29, 30, 31, 32, 33}) {
        SCOPED_TRACE(n);
        turned(cam);
        cam->flying = false;
        cam->orbiting = false;
        print_probe probe;
        EXPECT_TRUE(do_action(n));
        EXPECT_TRUE(probe.has("Ui cam is locked, can't use it"));
        EXPECT_TRUE(rot_is(cam, 0.1f, 0.2f, 0.3f));
        EXPECT_FALSE(cam->flying);
        EXPECT_FALSE(cam->orbiting);
    }
    // The static pointer must not outlive the camera, which belongs to the tree and goes with it
    // at tear-down.
    c_quorvelcam::ui = nullptr;
}

// ---------------------------------------------------------------------------
// The parameter list and the focus

TEST_F(Action, ParameterActionsUseTheParameterInFocus)
{
    thing* obj = make("thing_a");
    ASSERT_NE(obj, nullptr);
    // All rows start at 7, inside the range of "count" and different from each expected result.
    // The targets come from its row in thing_defs, except 111, which gives 0, and 116 and 117,
    // which move by one.
    struct {
        INT32 n;
        double from;
        double to;
    } cases[] = {
        {110, 7, 5},     // default
        {111, 7, 0},     // inactive
        {112, 7, -1000}, // minimum
        {113, 7, 1000},  // maximum
        {116, 7, 8},     // increment
        {117, 7, 6},     // decrement
    };
    // Set once for the whole loop: the actions change the value but leave the parameter in focus.
    param_focus_set(obj, obj->p(3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        obj->count = (INT32)c.from;
        EXPECT_TRUE(do_action(c.n));
        EXPECT_EQ(obj->count, (INT32)c.to);
    }
}

TEST_F(Action, UndoThenRedo)
{
    thing* obj = make("thing_a");
    ASSERT_NE(obj, nullptr);
    // Has to be in place before the parameter gets the focus, because that is the value undo goes
    // back to.
    obj->gain = 0.5f;
    param_focus_set(obj, obj->p(2));
    // An edit after the parameter got the focus.
    obj->p(2)->set_value_num_from_double(3.0);
    // The same action undoes and redoes by swapping the two values: 3.0 gives way to 0.5, and the
    // next call brings 3.0 back.
    do_action(128);
    EXPECT_EQ(obj->gain, 0.5f);
    do_action(128);
    EXPECT_EQ(obj->gain, 3.0f);
}

TEST_F(Action, MarkOfTheParameterInFocus)
{
    thing* obj = make("thing_a");
    ASSERT_NE(obj, nullptr);
    // Parameter 1 is used so that parameter 0 can serve as a witness: the mark must not land on
    // the first one by default.
    param_focus_set(obj, obj->p(1));
    do_action(122);
    EXPECT_NE(obj->p(1)->flags & PARAM_MARKED, 0u);
    EXPECT_EQ(obj->p(0)->flags & PARAM_MARKED, 0u);
    do_action(122);
    EXPECT_EQ(obj->p(1)->flags & PARAM_MARKED, 0u);
}

TEST_F(Action, ListLinesUpAndDown)
{
    thing* obj = make("thing_a");
    ASSERT_NE(obj, nullptr);
    param_focus_set(obj, nullptr);
    // Drawing fills the line layout that param_list_set_line() and actions 106 and 107 read.
    // Without it they have no lines to work with.
    ASSERT_EQ(param_list_draw(obj), 0);
    ASSERT_TRUE(param_list_set_line(2));
    EXPECT_EQ(param_focus_get(), obj->p(0));
    EXPECT_TRUE(do_action(107));
    EXPECT_EQ(param_focus_get(), obj->p(1));
    EXPECT_TRUE(do_action(106));
    EXPECT_EQ(param_focus_get(), obj->p(0));
    // Below the last parameter: nothing there, the cursor stays.
    INT32 last = 1;
    while (param_list_param_at_line(last + 1) != nullptr)
        last++;
    ASSERT_TRUE(param_list_set_line(last));
    EXPECT_EQ(param_focus_get(), obj->p(3));
    // Unlike most actions, this one returns false when there is nowhere to go.
    EXPECT_FALSE(do_action(107));
    EXPECT_EQ(param_focus_get(), obj->p(3));
}

TEST_F(Action, MovingABankItemMovesItsNameAndTheCursor)
{
    // A bank is used because its parameters belong to named items, which 108 and 109 can reorder;
    // the name has to travel with its item.
    c_bind bank;
    bank.set(4, "Move", nullptr, 1, false, false);
    const char* names[] = {"a", "b", "c", "d"};
    for (INT32 i = 0; i < 4; i++) {
        o_str text(names[i]);
        bank.set_item_name(i, &text);
    }
    param_focus_set(&bank, nullptr);
    ASSERT_EQ(param_list_draw(&bank), 0);
    // The line of the parameter of item 1.
    INT32 line = -1;
    // Looks the line up instead of assuming it, so the test doesn't depend on how many lines come
    // before the items. If nothing matches, line stays at -1 and the assertion below stops the
    // test.
    for (INT32 l = 1; l < param_list.line_count; l++)
        if (param_list_param_at_line(l) == bank._params.get_param(1)) {
            line = l;
            break;
        }
    ASSERT_GT(line, 0);
    ASSERT_TRUE(param_list_set_line(line));
    // Moves item 1 down by swapping it with item 2: a, b, c, d becomes a, c, b, d. The cursor goes
    // to the next line, so it stays on the item that moved.
    EXPECT_TRUE(do_action(109));
    EXPECT_STREQ(bank.items[1].c_str(), "c");
    EXPECT_STREQ(bank.items[2].c_str(), "b");
    EXPECT_EQ(param_focus_get_line(), line + 1);
    // Item 0 can't go up: only the cursor moves.
    ASSERT_TRUE(param_list_set_line(line - 1));
    // The cursor is on the line of item 0, one above that of item 1. The action still returns
    // true, and "a" keeps its place.
    EXPECT_TRUE(do_action(108));
    EXPECT_STREQ(bank.items[0].c_str(), "a");
}

TEST_F(Action, MovesInTheTree)
{
    thing* parent = make("thing_a");
    ASSERT_NE(parent, nullptr);
    thing* kids[3];
    // Iterates by reference so that the array itself is filled. make() puts each object under the
    // root, and set_root() then moves it below the parent in order of creation, which is the order
    // the steps below rely on.
    for (thing*& k : kids) {
        k = make("thing_a");
        ASSERT_NE(k, nullptr);
        k->set_root(parent);
    }
    c_obj_ui::set_focus(parent);
    // From the parent to its first child; 125 and 126 then move among the siblings, and 124 goes
    // back up.
    do_action(123);
    EXPECT_EQ(param_focus_get_obj(), kids[0]);
    do_action(125);  // previous, wrapping to the last
    EXPECT_EQ(param_focus_get_obj(), kids[2]);
    do_action(126);  // next, wrapping to the first
    EXPECT_EQ(param_focus_get_obj(), kids[0]);
    do_action(126);
    EXPECT_EQ(param_focus_get_obj(), kids[1]);
    do_action(124);
    EXPECT_EQ(param_focus_get_obj(), parent);
    // A leaf has no first child.
    c_obj_ui::set_focus(kids[1]);
    print_probe probe;
    // The missing child arrives at set_focus() as null, which prints its line and leaves the focus
    // where it was.
    do_action(123);
    EXPECT_TRUE(probe.has(FOCUS_NULL));
    EXPECT_EQ(param_focus_get_obj(), kids[1]);
}

// ---------------------------------------------------------------------------
// Quitting

namespace {

using env_test::box_answer;
using env_test::box_texts;

// Exit codes asked for so far. process_end is a plain function pointer, so its replacement has no
// object to store them in and uses this list.
std::vector<int>& ends()
{
    static std::vector<int> codes;
    return codes;
}
// Returns to its caller, as a real process end would not. That is why do_action() comes back and
// the tests can look at what quitting left behind.
void record_end(int code)
{
    ends().push_back(code);
}

// Runs the quit actions against a live environment, with the end of the process replaced by a
// recorder. A case checks the saved file, whether the environment is still alive, and the codes in
// ends().
class ActionQuit : public env_test::env_fixture {
protected:
    void SetUp() override
    {
        pref_plug();  // as the program's start does, before the objects are made
        env_fixture::SetUp();
        saved_end_ = stop::process_end;
        // Replaced before qvk_env::init(), so from the moment the environment lives no quit can
        // end the test program.
        stop::process_end = record_end;
        // The list is static and shared by all cases, so codes from an earlier one must go first.
        ends().clear();
        qvk_env::init();
    }
    void TearDown() override
    {
        stop::process_end = saved_end_;
        delete c_net::instance;
        env_fixture::TearDown();
    }
    // The preference file on disk is the evidence: it exists only if the quit wrote it into this
    // test's user directory.
    bool saved() const { return std::filesystem::exists(user_ + "/default.pref"); }

    stop::process_end_fn saved_end_ = nullptr;
};

}  // namespace

TEST_F(ActionQuit, QuitWithSave)
{
    print_probe probe;
    EXPECT_TRUE(do_action(1));
    EXPECT_TRUE(saved());
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_TRUE(probe.has("in stop::quit() env_quit() is Done now calling exit."));
    // One entry means the end was asked for once, with code 0.
    EXPECT_EQ(ends(), std::vector<int>{0});
    // Action 1 asks nothing; only action 3 shows a confirmation.
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(ActionQuit, QuitWithoutSave)
{
    EXPECT_TRUE(do_action(2));
    EXPECT_FALSE(saved());
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(ends(), std::vector<int>{0});
}

TEST_F(ActionQuit, TheQuitHookGetsNoShutdownAndTheRebootSetting)
{
    exit_quick_and_dirty = true;  // the script state outlives the quit
    force_shutdown_reboot = true;
    // The hook stores both arguments as text in the global HOOK, where they can be read after the
    // quit is over.
    ASSERT_EQ(luaL_dostring(lua_state, "qvk.hook_quit = function(a, b) HOOK = tostring(a) .. ',' .. tostring(b) end"),
              0);
    do_action(2);
    lua_getglobal(lua_state, "HOOK");
    // Gives null if the hook never ran, because HOOK is then nil. The fallback text turns that
    // into a readable failure. The string belongs to Lua and is valid while the value is on the
    // stack, so the pop comes after the comparison.
    const char* text = lua_tostring(lua_state, -1);
    EXPECT_STREQ(text ? text : "<nil>", "false,true");
    lua_pop(lua_state, 1);
    EXPECT_EQ(ends(), std::vector<int>{0});
}

TEST_F(ActionQuit, AskBeforeQuitting)
{
    // The answer the replaced message box will give. On cancel nothing may happen: no end recorded
    // and the environment still alive.
    box_answer() = BOX_RESULT_CANCEL;
    EXPECT_TRUE(do_action(3));
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Confirmation|Really exit without save ?"});
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(ends().empty());

    // The second round relies on the first having left everything running. After OK, action 3
    // behaves like action 2: it quits and saves nothing.
    box_answer() = BOX_RESULT_OK;
    EXPECT_TRUE(do_action(3));
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_FALSE(saved());
    EXPECT_EQ(ends(), std::vector<int>{0});
}

TEST_F(ActionQuit, AskWhileAnotherDialogIsOpen)
{
    // Takes the dialog flag, as an open dialog would, so the confirmation can't be shown.
    ASSERT_TRUE(dialog_open_try_enter());
    print_probe probe;
    EXPECT_TRUE(do_action(3));
    // The flag is shared by the whole process and must be released, or later cases would find a
    // dialog still open.
    dialog_open_leave();
    EXPECT_TRUE(probe.has("dialog already used will return 2"));
    EXPECT_TRUE(box_texts().empty());
    // The refused dialog counts as not confirmed, so the program keeps running and no end is
    // recorded.
    EXPECT_TRUE(qvk_env::alive());
    EXPECT_TRUE(ends().empty());
}
