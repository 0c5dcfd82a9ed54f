// Keyboard processing: keys to numbered actions, sequences, layouts, the
// edited modules, the camera keys. The last tests drive it with real X key
// events sent through XTest to a window of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/xvfb_server.h"
#include "app/action.h"
#include "app/app_settings.h"
#include "app/input/event_record.h"
#include "app/thread/frame_display.h"
#include "app/input/global_events.h"
#include "app/input/input_controller.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/registrations.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "files/files_async.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "platform/system_window.h"
#include "platform/x_event_translate.h"
#include "files/ui_settings.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr INT32 CTRL = KEY_MODIFIER_CTRL;
constexpr INT32 SHIFT = KEY_MODIFIER_SHIFT;
constexpr INT32 ALT = KEY_MODIFIER_ALT;

// A module edited with the keys: takes the keys it is told to, and records
// every key it is offered.
class key_module : public ui_edit_module {
public:
    // takes is the one key code the module claims. With -1 it claims none of the keys sent here
    // and just records them.
    explicit key_module(std::vector<std::string>* log, std::string name, INT32 takes)
        : log_(log), name_(std::move(name)), takes_(takes)
    {
    }
    // The key is logged before the answer is given, so refused keys appear in the log too. The
    // comparison uses the number alone; special affects only the text.
    bool do_key(INT32 key, bool special, INT32, INT32, INT32) override
    {
        log_->push_back(name_ + (special ? " special " : " regular ") + std::to_string(key));
        return key == takes_;
    }
    bool is_mouse_over(INT32, INT32) override { return false; }
    bool drag_start(double*, double*) override { return false; }
    void drag_move(double, double) override {}
    void drag_end(double, double) override {}
    bool wheel(double) override { return false; }

private:
    std::vector<std::string>* log_;
    std::string name_;
    INT32 takes_;
};

// Stands in for a camera and keeps each rotation as its three angles, so a test can tell which
// axis a key turned.
class test_camera : public ui_camera {
public:
    std::vector<std::vector<FLOAT32>> rotations;
    void rotate_by_angles(FLOAT32 x, FLOAT32 y, FLOAT32 z) override { rotations.push_back({x, y, z}); }
    C_PCHAR description() const override { return "test camera"; }
};
test_camera* the_camera = nullptr;
// The service table holds plain function pointers, so the object is reached through a global. Null
// means there is no camera, which is one of the tested cases.
ui_camera* get_camera()
{
    return the_camera;
}

class test_ship : public ui_ship_camera {
public:
    // Does nothing, so a move flag set by a key can be watched without anything using it up.
    void step() override {}
};
test_ship* the_ship = nullptr;
ui_ship_camera* get_ship()
{
    return the_ship;
}

class test_snapshot : public ui_snapshot {
public:
    int shoots = 0;
    int rewinds = 0;
    void set_shoot() override { shoots++; }
    // Clears run as well as counting; the Alt+Space check depends on that.
    void rewind() override { rewinds++; run = false; }
};
test_snapshot* the_snapshot = nullptr;
ui_snapshot* get_snapshot()
{
    return the_snapshot;
}

// Sends keys straight to c_keyboard and compares the numbers of the actions asked for. Key
// history, settings and services are process-wide, so SetUp gives them known values and TearDown
// removes pointers to a test's own objects.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_init();
        // An empty history: no earlier key can form a pair with the first key of a test.
        keyboard_state = keyboard_state_rec();
        edit = true;
        camera_edit = false;
        param_keyboard_change = true;
        Draw_Focus = true;
        keyboard_country = KEYBOARD_FRANCE;
        keyboard_alphabet_for_ui = true;
        keyboard_alphabet_for_trax = true;
        keyboard_ascii_for_trax = true;
        keyboard_special_for_trax = true;
        verbose_keyboard = false;
        numeric_pad_flying_sliding = false;
        // The limit in seconds for a double press. The tests that move last_time back by 1 or 2
        // seconds rely on it being smaller.
        mouse_click_double_interval = 0.5f;
        keyboard_outs_reset();
        // Tests put in functions that reach their own objects; TearDown writes this copy back.
        saved_services = ui_input_service;
        param_focus.focus_param = nullptr;
        // A drag left by another case would take the first Escape.
        mouse_drag = mouse_drag_rec();
    }
    void TearDown() override
    {
        // The modules are locals of a test and no longer exist at this point, so the list must
        // drop its pointers before another key is processed.
        ui_edit_modules().clear();
        ui_input_service = saved_services;
        param_focus.focus_param = nullptr;
        the_camera = nullptr;
        the_ship = nullptr;
        the_snapshot = nullptr;
        edit = false;
        Draw_Focus = false;
        mouse_drag = mouse_drag_rec();
    }

    // The actions asked for by a row of regular keys with their modifiers.
    std::vector<INT32> keys(std::vector<std::pair<INT32, INT32>> row)
    {
        // The recorder collects action numbers while it lives, so each call returns the actions of
        // its own row alone. The key history is not reset between calls, and several tests use
        // that to continue a sequence.
        do_action_recorder recorder;
        for (const auto& [key, mods] : row)
            c_keyboard::process(key, mods, 1, 2);
        return recorder.numbers();
    }
    // The same for special keys, which have their own entry point.
    std::vector<INT32> special(std::vector<std::pair<INT32, INT32>> row)
    {
        do_action_recorder recorder;
        for (const auto& [key, mods] : row)
            c_keyboard::process_special(key, mods, 1, 2);
        return recorder.numbers();
    }

    // The service table as it was before the test.
    ui_input_services saved_services;
};

using Actions = std::vector<INT32>;

}  // namespace

// ---------------------------------------------------------------- quitting

TEST_F(Keyboard, EscapeTwiceQuitsSavingOnlyInEditModeWithoutShift)
{
    // The first Escape asks for nothing. The second gives action 1, quit with saving, or action 2
    // when Shift is held or edit mode is off.
    EXPECT_EQ(keys({{27, 0}, {27, 0}}), Actions{1});
    // Without this reset the last Escape would pair with the first one of the next row.
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(keys({{27, 0}, {27, SHIFT}}), Actions{2});
    keyboard_state = keyboard_state_rec();
    edit = false;
    EXPECT_EQ(keys({{27, 0}, {27, 0}}), Actions{2});
    // A third escape pairs with the second.
    EXPECT_EQ(keys({{27, 0}}), Actions{2});
}

TEST_F(Keyboard, OneEscapeQuitsNothingAndAnotherKeyBetweenBreaksThePair)
{
    print_probe probe;
    EXPECT_EQ(keys({{27, 0}}), Actions{});
    EXPECT_TRUE(probe.has("Unused Keyboard"));
    EXPECT_TRUE(probe.has("( 27 ) in c_keyboard::process(), at xy 1 2"));
    keyboard_state = keyboard_state_rec();
    // The j has no action of its own, but it replaces the Escape in the history, so the third key
    // is a first Escape again.
    EXPECT_EQ(keys({{27, 0}, {'j', 0}, {27, 0}}), Actions{});
}

TEST_F(Keyboard, NoTimeLimitBetweenTheTwoEscapes)
{
    c_keyboard::process(27, 0, 0, 0);
    // Makes the first Escape look 1000 seconds old. The pair still counts, unlike the double
    // presses of F10.
    keyboard_state.last_time -= 1000;
    EXPECT_EQ(keys({{27, 0}}), Actions{1});
}

TEST_F(Keyboard, EscapeDuringADragCancelsItAndStartsNoPair)
{
    // Sets up a drag that began at 0.25, 0.5. Escape must put the values back to that start
    // instead of counting as a quit key.
    mouse_drag.in_progress = true;
    mouse_drag.x0 = 0.25;
    mouse_drag.y0 = 0.5;
    move_type = MOVE_NONE;
    EXPECT_EQ(keys({{27, 0}}), Actions{});
    EXPECT_FLOAT_EQ(ui_value_x, 0.25f);
    EXPECT_FLOAT_EQ(ui_value_y, 0.5f);
    // The cancelling Escape is not in the history, so the next one is the first of a pair and
    // quits nothing.
    EXPECT_EQ(keyboard_state.last_regular, 0);
    mouse_drag.in_progress = false;
    EXPECT_EQ(keys({{27, 0}}), Actions{});
}

// ---------------------------------------------------------------- sequences

TEST_F(Keyboard, DoubleHThenFSwitchesToFrance)
{
    // Starts from another layout, so the change to France can be seen.
    keyboard_country = KEYBOARD_UK;
    print_probe probe;
    // With true the recorder also lets the actions run, which is needed here because the layout
    // itself must change.
    do_action_recorder recorder(true);
    for (INT32 k : {'h', 'h', 'F'})
        c_keyboard::process(k, 0, 0, 0);
    EXPECT_EQ(recorder.numbers(), Actions{62});
    EXPECT_EQ(keyboard_country, static_cast<UINT32>(KEYBOARD_FRANCE));
    EXPECT_TRUE(probe.has("Double h asked: waiting for next keyboard input"));
    EXPECT_TRUE(probe.has("double h : key F"));
    EXPECT_TRUE(probe.has("Switch c_keyboard to France"));
    EXPECT_FALSE(keyboard_state.double_h_pending);
}

TEST_F(Keyboard, DoubleHSequences)
{
    // The case of the third key matters for some letters and not for others: R gives 102 and r
    // gives 101, while E and e both give 65.
    const struct {
        INT32 third;
        Actions actions;
    } cases[] = {{'E', {65}}, {'e', {65}}, {'f', {62}}, {'x', {63}}, {'R', {102}}, {'r', {101}}, {'Q', {}}};
    for (const auto& c : cases) {
        keyboard_state = keyboard_state_rec();
        print_probe probe;
        // Capital and small h together still make the pair.
        EXPECT_EQ(keys({{'H', 0}, {'h', 0}, {c.third, 0}}), c.actions) << static_cast<char>(c.third);
        if (c.actions.empty()) {
            EXPECT_TRUE(probe.has("double h : key Q unused"));
        }
    }
}

TEST_F(Keyboard, DoubleHWaitsOutsideEditMode)
{
    EXPECT_EQ(keys({{'h', 0}, {'h', 0}}), Actions{});
    ASSERT_TRUE(keyboard_state.double_h_pending);
    edit = false;
    // Outside edit mode the letters neither use up the wait nor act. Back in edit mode the x
    // completes the sequence that the two h began.
    EXPECT_EQ(keys({{'f', 0}, {'f', 0}}), Actions{});
    EXPECT_TRUE(keyboard_state.double_h_pending);
    edit = true;
    EXPECT_EQ(keys({{'x', 0}}), Actions{63});
}

TEST_F(Keyboard, DoubleNAndDoubleAltSequences)
{
    // The key after the double n is also kept in keyboard_double_alt, as its character code.
    EXPECT_EQ(keys({{'n', 0}, {'N', 0}, {'d', 0}}), Actions{44});
    EXPECT_EQ(keyboard_double_alt, 'd');
    const struct {
        INT32 key;
        Actions actions;
    } cases[] = {{'J', {164}}, {'l', {162}}, {'m', {95}}, {'n', {98}}, {'S', {163}}, {'3', {90}}, {'q', {}}};
    for (const auto& c : cases) {
        keyboard_state = keyboard_state_rec();
        // The waiting state is set directly, so each row tests one following key without typing a
        // double n first.
        keyboard_state.double_alt_pending = true;
        EXPECT_EQ(keys({{c.key, 0}}), c.actions) << static_cast<char>(c.key);
        // The wait ends after one key, even for q, which has no action.
        EXPECT_FALSE(keyboard_state.double_alt_pending);
    }
    // With ALT an n is not a double n: it is the letter table's 49.
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(keys({{'n', 0}, {'n', ALT}}), Actions{49});
}

TEST_F(Keyboard, DoubleAltWaitsForTheParameterKeys)
{
    keyboard_state.double_alt_pending = true;
    // With parameter keys off, the d is seen and traced but asks for nothing. The wait is kept, so
    // the same key works once they are on again.
    param_keyboard_change = false;
    print_probe probe;
    EXPECT_EQ(keys({{'d', 0}}), Actions{});
    EXPECT_TRUE(probe.has("double Alt : key d"));
    EXPECT_TRUE(probe.has("param_keyboard_change is FALSE"));
    EXPECT_TRUE(keyboard_state.double_alt_pending);
    param_keyboard_change = true;
    EXPECT_EQ(keys({{'d', 0}}), Actions{44});
}

TEST_F(Keyboard, SuppressedHistoryMakesNoPair)
{
    // S takes the snapshot focus and leaves nothing in the history.
    EXPECT_EQ(keys({{'S', 0}}), Actions{140});
    // The key itself is left out of the history, and the flag that asked for this is already
    // cleared, so the key after it is recorded as usual.
    EXPECT_EQ(keyboard_state.last_regular, 0);
    EXPECT_EQ(keyboard_state.last_time, 0);
    EXPECT_FALSE(keyboard_state.suppress_next_history);
    // ALT+CTRL+S records the run instead.
    EXPECT_EQ(keys({{'s', ALT | CTRL}}), Actions{139});
    // This variant does enter the history, so the suppression belongs to the plain S and not to
    // the letter.
    EXPECT_EQ(keyboard_state.last_regular, 's');
}

// ---------------------------------------------------------------- tables

TEST_F(Keyboard, LetterTable)
{
    // Each row gives a key, its modifiers, the camera edit flag and the expected actions. Letter
    // case can change the number (A is 6, a is 5), Alt can choose another one (A with Alt is 104),
    // and x, y and z are tried with camera edit on, where X gives 18 and x gives 17.
    const struct {
        INT32 key;
        INT32 mods;
        bool camera;
        Actions actions;
    } cases[] = {
        {'A', 0, false, {6}},     {'a', 0, false, {5}},     {'A', ALT, false, {104}}, {'a', ALT, false, {105}},
        {'D', 0, false, {43}},    {'d', ALT, false, {42}},  {'e', ALT, false, {171}}, {'g', 0, false, {58}},
        {'i', ALT, false, {59}},  {'J', 0, false, {}},      {'k', ALT, false, {143}}, {'L', 0, false, {77}},
        {'l', ALT, false, {76}},  {'O', 0, false, {23}},    {'p', 0, false, {39}},    {'p', ALT, false, {38}},
        {'R', 0, false, {138}},   {'r', ALT, false, {12}},  {'T', 0, false, {}},      {'t', 0, false, {155}},
        {'T', ALT, false, {156}}, {'v', ALT, false, {24}},  {'w', 0, false, {14}},    {'W', ALT, false, {45}},
        {'x', 0, false, {}},      {'X', 0, true, {18}},     {'x', 0, true, {17}},     {'Y', 0, true, {20}},
        {'y', ALT, true, {19}},   {'Z', 0, true, {22}},     {'z', 0, true, {21}},     {'u', 0, false, {}},
    };
    for (const auto& c : cases) {
        // A fresh history for each row; otherwise two equal letters in a row could start a
        // double-key sequence.
        keyboard_state = keyboard_state_rec();
        camera_edit = c.camera;
        EXPECT_EQ(keys({{c.key, c.mods}}), c.actions) << static_cast<char>(c.key) << " mods " << c.mods;
    }
    // Outside edit mode, or without keyboard_alphabet_for_ui, letters do nothing.
    edit = false;
    EXPECT_EQ(keys({{'a', 0}}), Actions{});
    edit = true;
    keyboard_alphabet_for_ui = false;
    // The setting stops the letter's action, not its output: a still arrives as letter number 1.
    EXPECT_EQ(keys({{'a', 0}}), Actions{});
    EXPECT_EQ(keyboard_alphabet_out, 1) << "the letter still reaches the traxs";
}

TEST_F(Keyboard, DigitRowsOfTheLayouts)
{
    // The same action sits on different characters in different layouts: 75 is on & in the French
    // row and on 1 in the UK row. The same character can also differ, as & gives 134 in the UK
    // row.
    const struct {
        UINT32 country;
        INT32 key;
        Actions actions;
    } cases[] = {
        {KEYBOARD_FRANCE, '&', {75}},      {KEYBOARD_FRANCE, 178, {75}},    {KEYBOARD_FRANCE, 233, {72}},
        {KEYBOARD_FRANCE, '"', {69}},      {KEYBOARD_FRANCE, '\'', {66}},   {KEYBOARD_FRANCE, '(', {9}},
        {KEYBOARD_FRANCE, '-', {41}},      {KEYBOARD_FRANCE, 232, {134}},   {KEYBOARD_FRANCE, 224, {4}},
        {KEYBOARD_MAC_FRANCE, '~', {4}},   {KEYBOARD_UK, '1', {75}},        {KEYBOARD_UK, '@', {72}},
        {KEYBOARD_UK, '#', {69}},          {KEYBOARD_UK, '$', {66}},        {KEYBOARD_UK, '%', {9}},
        {KEYBOARD_UK, '^', {41}},          {KEYBOARD_UK, '&', {134}},       {KEYBOARD_UK, '*', {4}},
    };
    for (const auto& c : cases) {
        keyboard_country = c.country;
        // The keypad layer takes some of these characters when this is on: in the French layout, -
        // gives 41 here but 117 in the keypad test.
        Draw_Focus = false;
        EXPECT_EQ(keys({{c.key, 0}}), c.actions) << c.key << " layout " << c.country;
    }
}

TEST_F(Keyboard, WithoutADigitRowDigitsReachTheEditTable)
{
    // These two layouts have no digit row, so 1 passes through to the end and is reported as
    // unused, with its code 49.
    for (UINT32 country : {static_cast<UINT32>(KEYBOARD_MAC_US), static_cast<UINT32>(KEYBOARD_NO_NAME)}) {
        keyboard_country = country;
        print_probe probe;
        EXPECT_EQ(keys({{'1', 0}}), Actions{});
        EXPECT_TRUE(probe.has("Unused Keyboard 1( 49 ) in c_keyboard::process(), at xy 1 2"));
    }
}

TEST_F(Keyboard, OtherRegularKeys)
{
    // The service exists but returns null here, as no snapshot object is set. Space must then fall
    // back to its normal action 137.
    ui_input_service.snapshot = get_snapshot;
    // Edit mode is a column because the same key can differ: 18 with Ctrl gives 103 in edit mode
    // and nothing outside it. Some codes need Ctrl to count, such as 10, which gives 123 with it
    // and nothing without.
    const struct {
        INT32 key;
        INT32 mods;
        bool edit_mode;
        Actions actions;
    } cases[] = {
        {5, CTRL, false, {170}}, {8, 0, false, {136}},      {9, 0, false, {165}},   {9, SHIFT, false, {168}},
        {19, 0, false, {46}},    {32, 0, false, {137}},     {32, CTRL, false, {135}}, {10, CTRL, true, {123}},
        {10, 0, true, {}},       {18, CTRL, true, {103}},   {23, SHIFT, true, {15}}, {23, 0, true, {16}},
        {26, CTRL, true, {128}}, {'!', 0, true, {94}},      {127, CTRL, true, {124}}, {127, 0, true, {}},
        {223, 0, true, {133}},   {18, CTRL, false, {}},
    };
    for (const auto& c : cases) {
        keyboard_state = keyboard_state_rec();
        edit = c.edit_mode;
        EXPECT_EQ(keys({{c.key, c.mods}}), c.actions) << c.key << " mods " << c.mods << " edit " << c.edit_mode;
    }
}

TEST_F(Keyboard, SpaceFlipsTheExpandFlagsUnlessTheSnapshotIsActive)
{
    c_param p;
    param_focus.focus_param = &p;
    EXPECT_EQ(keys({{' ', 0}}), Actions{137});
    // Compared with the whole mask, so each bit in it has to be set; the second press clears them
    // all again.
    EXPECT_EQ(p.flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);
    EXPECT_EQ(keys({{' ', 0}}), Actions{137});
    EXPECT_EQ(p.flags & PARAM_EXPAND_ALL, 0u);

    test_snapshot snap;
    // An active snapshot takes the Space key: it flips run and no action is asked for.
    snap.active = true;
    the_snapshot = &snap;
    ui_input_service.snapshot = get_snapshot;
    print_probe probe;
    EXPECT_EQ(keys({{' ', 0}}), Actions{});
    EXPECT_TRUE(snap.run);
    EXPECT_TRUE(probe.has("# Switch Snap run to On."));
    // With Alt held, the film is rewound (its run stops there).
    EXPECT_EQ(keys({{' ', ALT}}), Actions{});
    // The rewind in test_snapshot clears run, so the next Space starts the run again and the one
    // after stops it.
    EXPECT_EQ(snap.rewinds, 1);
    EXPECT_FALSE(snap.run);
    EXPECT_FALSE(snap.shot_now);
    EXPECT_EQ(keys({{' ', 0}}), Actions{});
    EXPECT_TRUE(snap.run);
    EXPECT_EQ(keys({{' ', 0}}), Actions{});
    EXPECT_FALSE(snap.run);
    EXPECT_TRUE(probe.has("# Switch Snap run to Off."));
    EXPECT_EQ(keys({{'>', 0}}), Actions{});
    EXPECT_EQ(snap.shoots, 1);
    // None of the keys handled by the snapshot reached the parameter, which is still the one in
    // focus.
    EXPECT_EQ(p.flags & PARAM_EXPAND_ALL, 0u);
}

TEST_F(Keyboard, BackslashFlipsTheViewTypeAndClearsTheScreen)
{
    // Static because the two service functions below are lambdas without captures.
    static INT32 view_type = 0;
    static int clears = 0;
    ui_input_service.view_type = []() { return &view_type; };
    ui_input_service.clear_screen = []() { clears++; };
    // Each press flips the type, 0 to 1 and back to 0, and clears the screen once, which makes two
    // clears.
    keys({{'\\', 0}});
    EXPECT_EQ(view_type, 1);
    keys({{'\\', 0}});
    EXPECT_EQ(view_type, 0);
    EXPECT_EQ(clears, 2);
}

TEST_F(Keyboard, KeypadLayer)
{
    // Alt with a digit works with the focus drawing off; the rows without Alt are run with it on.
    // The key for action 66 depends on the layout: @ in the French one and ~ in the UK one, while
    // @ in KEYBOARD_MAC_FRANCE gives nothing.
    const struct {
        INT32 key;
        INT32 mods;
        UINT32 country;
        bool draw_focus;
        Actions actions;
    } cases[] = {
        {'0', ALT, KEYBOARD_FRANCE, false, {82}}, {'7', ALT, KEYBOARD_FRANCE, false, {89}},
        {'8', ALT, KEYBOARD_FRANCE, false, {81}}, {'9', ALT, KEYBOARD_FRANCE, false, {80}},
        {13, 0, KEYBOARD_FRANCE, true, {115}},    {'*', 0, KEYBOARD_FRANCE, true, {118}},
        {'+', 0, KEYBOARD_FRANCE, true, {116}},   {'-', 0, KEYBOARD_FRANCE, true, {117}},
        {'.', 0, KEYBOARD_FRANCE, true, {114}},   {'/', 0, KEYBOARD_FRANCE, true, {119}},
        {'@', 0, KEYBOARD_FRANCE, true, {66}},    {'~', 0, KEYBOARD_UK, true, {66}},
        {'@', 0, KEYBOARD_MAC_FRANCE, true, {}},
    };
    for (const auto& c : cases) {
        keyboard_state = keyboard_state_rec();
        keyboard_country = c.country;
        Draw_Focus = c.draw_focus;
        EXPECT_EQ(keys({{c.key, c.mods}}), c.actions) << c.key;
    }
}

// ---------------------------------------------------------------- special keys

TEST_F(Keyboard, F10OnceTwiceThreeTimes)
{
    EXPECT_EQ(special({{KEY_F10, 0}}), Actions{130});
    keyboard_state = keyboard_state_rec();
    // Each press acts at once, without waiting for a possible further one, so a double press gives
    // 130 and then 131, and a triple press adds 4.
    EXPECT_EQ(special({{KEY_F10, 0}, {KEY_F10, 0}}), (Actions{130, 131}));
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(special({{KEY_F10, 0}, {KEY_F10, 0}, {KEY_F10, 0}}), (Actions{130, 131, 4}));
    // Too slow: each press counts alone.
    keyboard_state = keyboard_state_rec();
    do_action_recorder recorder;
    c_keyboard::process_special(KEY_F10, 0, 0, 0);
    // Makes the first press one second old, beyond the 0.5 s set in SetUp, so the second press is
    // a single one and gives 130 again.
    keyboard_state.last_time -= 1.0;
    c_keyboard::process_special(KEY_F10, 0, 0, 0);
    EXPECT_EQ(recorder.numbers(), (Actions{130, 130}));
}

TEST_F(Keyboard, F4OnceFocusesTheCameraTwiceFlipsCameraEdit)
{
    Draw_Focus = false;
    EXPECT_EQ(special({{KEY_F4, 0}}), Actions{27});
    // A separate call, but the history is kept from the line above, so this press counts as the
    // second of a pair.
    EXPECT_EQ(special({{KEY_F4, 0}}), Actions{36});
    keyboard_state = keyboard_state_rec();
    // With parameter keys off the single press gives no action, and it is reported as unused.
    param_keyboard_change = false;
    print_probe probe;
    EXPECT_EQ(special({{KEY_F4, 0}}), Actions{});
    EXPECT_TRUE(probe.has("Unused Keyboard Special "));
}

TEST_F(Keyboard, SpecialKeysByModifiers)
{
    // The modifiers select the action: Up gives 73 with all three, 70 with Alt and Ctrl, 67 with
    // Alt, 108 with Ctrl and 106 alone. F4 with Ctrl and Shift gives nothing here because camera
    // edit is off.
    const struct {
        INT32 key;
        INT32 mods;
        Actions actions;
    } cases[] = {
        {KEY_UP, ALT | CTRL | SHIFT, {73}}, {KEY_DOWN, ALT | CTRL | SHIFT, {74}}, {KEY_UP, ALT | CTRL, {70}},
        {KEY_DOWN, ALT | CTRL, {71}},       {KEY_LEFT, ALT | CTRL, {40}},         {KEY_INSERT, ALT | CTRL, {122}},
        {KEY_F2, ALT | CTRL, {91}},         {KEY_F3, ALT | CTRL, {92}},           {KEY_F7, ALT | CTRL, {79}},
        {KEY_F9, ALT | CTRL, {159}},        {KEY_UP, ALT, {67}},                  {KEY_DOWN, ALT, {68}},
        {KEY_F5, ALT, {150}},               {KEY_F9, ALT, {160}},                 {KEY_LEFT, ALT, {149}},
        {KEY_F4, ALT, {3}},                 {9, CTRL | SHIFT, {169}},             {KEY_F4, CTRL | SHIFT, {}},
        {KEY_UP, CTRL, {108}},              {KEY_DOWN, CTRL, {109}},              {KEY_LEFT, CTRL, {125}},
        {KEY_RIGHT, CTRL, {126}},           {KEY_F5, CTRL, {148}},                {KEY_F6, CTRL, {97}},
        {KEY_F9, CTRL, {160}},              {KEY_F10, CTRL, {131}},               {9, CTRL, {166}},
        {KEY_F5, SHIFT, {149}},             {'+', 0, {116}},                      {'-', 0, {117}},
        {KEY_PAD_SEPARATOR, 0, {114}},      {215, 0, {118}},                      {247, 0, {119}},
        {KEY_UP, 0, {106}},                 {KEY_DOWN, 0, {107}},                 {KEY_LEFT, 0, {121}},
        {KEY_RIGHT, 0, {120}},              {KEY_HOME, 0, {110}},                 {KEY_END, 0, {111}},
        {KEY_PAGE_UP, 0, {113}},            {KEY_PAGE_DOWN, 0, {112}},            {KEY_F5, 0, {93}},
        {KEY_F6, 0, {132}},                 {KEY_F7, 0, {78}},                    {KEY_F8, 0, {11}},
        {KEY_F9, 0, {161}},
    };
    for (const auto& c : cases) {
        // Several rows use the same key; without a reset they could count as double presses.
        keyboard_state = keyboard_state_rec();
        EXPECT_EQ(special({{c.key, c.mods}}), c.actions) << c.key << " mods " << c.mods;
    }
    // The row that gave nothing in the table gives 28 once camera edit is on.
    camera_edit = true;
    EXPECT_EQ(special({{KEY_F4, CTRL | SHIFT}}), Actions{28});
}

TEST_F(Keyboard, ParameterFlagKeys)
{
    c_param p;
    param_focus.focus_param = &p;
    print_probe probe;
    // Ctrl, Shift and Alt each set a flag of their own, and these add up. The plain Insert then
    // clears all of them, because at least one was set.
    special({{KEY_INSERT, CTRL}});
    EXPECT_EQ(p.flags & PARAM_SHOW_INS, PARAM_SHOW_INS);
    special({{KEY_INSERT, SHIFT}});
    EXPECT_EQ(p.flags & PARAM_SHOW_OUTS, PARAM_SHOW_OUTS);
    special({{KEY_INSERT, ALT}});
    EXPECT_EQ(p.flags & PARAM_MARKED, PARAM_MARKED);
    special({{KEY_INSERT, 0}});
    EXPECT_EQ(p.flags & PARAM_EXPAND_ALL, 0u) << "any of the three set: all three cleared";
    EXPECT_FALSE(probe.has("Unused Keyboard Special"));
    // Without a parameter in focus, CTRL+Insert says so and is still handled.
    param_focus.focus_param = nullptr;
    // The key counts as handled even though there is nothing to change, so a null message is
    // printed and no unused-key line.
    special({{KEY_INSERT, CTRL}});
    EXPECT_TRUE(probe.has("c_param::flip_expand_in() called with a null pointer, returning"));
    EXPECT_FALSE(probe.has("Unused Keyboard Special"));
}

TEST_F(Keyboard, SpecialKeysOutsideEditModeGoOnlyToTheModules)
{
    std::vector<std::string> log;
    // A module that refuses the key, so the missing action is due to edit mode and not to the
    // module.
    key_module module(&log, "m", -1);
    ui_edit_modules().push_back(&module);
    edit = false;
    print_probe probe;
    EXPECT_EQ(special({{KEY_F10, 0}}), Actions{});
    // The number is the code of F10.
    EXPECT_EQ(log, std::vector<std::string>{"m special 290"});
    EXPECT_EQ(keyboard_state.last_special, 0) << "no history update";
    // The output for scripts is still written outside edit mode, although the history is not.
    EXPECT_EQ(keyboard_special_out, KEY_F10);
    EXPECT_TRUE(probe.quiet());
}

TEST_F(Keyboard, EditedModulesAreAskedLastRegisteredFirst)
{
    std::vector<std::string> log;
    key_module first(&log, "first", 'q');
    key_module second(&log, "second", KEY_UP);
    key_module focused(&log, "focused", 'w');
    // Static so that the service lambda, which cannot capture, can return it.
    static key_module* focus_module = nullptr;
    focus_module = &focused;
    // second is the later entry in the list and is therefore asked first.
    ui_edit_modules() = {&first, &second};
    ui_input_service.focus_module = []() -> ui_edit_module* { return focus_module; };

    // A regular key that a module took still reaches the history.
    EXPECT_EQ(keys({{'q', 0}}), Actions{});
    // second refuses the q (113), then first takes it, and the asking stops there: focused is not
    // in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"second regular 113", "first regular 113"}));
    EXPECT_EQ(keyboard_state.last_regular, 'q');
    EXPECT_EQ(keyboard_ascii_out, 0) << "a key a module took is not an output";
    // The focused layer's module: regular keys in edit mode only.
    log.clear();
    EXPECT_EQ(keys({{'w', 0}}), Actions{});
    // The focused module comes after the listed ones, which have both refused the w.
    EXPECT_EQ(log.back(), "focused regular 119");
    log.clear();
    edit = false;
    keys({{'w', 0}});
    // Just the two listed modules were asked. As neither took the key, it becomes an output this
    // time.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(keyboard_ascii_out, 'w');
    // A special key that a module took does not reach the history.
    log.clear();
    edit = true;
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(special({{KEY_UP, 0}}), Actions{});
    // second takes the Up key, so first is not asked at all.
    EXPECT_EQ(log, std::vector<std::string>{"second special 272"});
    EXPECT_EQ(keyboard_state.last_special, 0);
}

TEST_F(Keyboard, ArrowsFlyTheCamera)
{
    test_camera cam;
    // A flying camera takes the arrow keys before their normal actions, so no action number
    // appears.
    cam.flying = true;
    the_camera = &cam;
    ui_input_service.ui_cam = get_camera;
    camera_rotation_step = 3;
    camera_translation_step = 0.1f;
    // One step forward and two back leave one step back. A press moves the camera by 0.01, a tenth
    // of the translation step of 0.1.
    EXPECT_EQ(special({{KEY_UP, 0}, {KEY_DOWN, 0}, {KEY_DOWN, 0}}), Actions{});
    EXPECT_FLOAT_EQ(cam.fly_pos[2], -0.01f);
    // Shift exchanges moving and turning. Left alone turns about the second axis and Up with Shift
    // about the first, each by 2.4, which is 0.8 of the rotation step of 3. Right with Shift moves
    // sideways instead, so three keys give two rotations.
    special({{KEY_LEFT, 0}, {KEY_RIGHT, SHIFT}, {KEY_UP, SHIFT}});
    ASSERT_EQ(cam.rotations.size(), 2u);
    EXPECT_FLOAT_EQ(cam.rotations[0][1], -2.4f);
    EXPECT_FLOAT_EQ(cam.rotations[1][0], -2.4f);
    EXPECT_FLOAT_EQ(cam.fly_pos[0], -0.01f);

    // A locked camera refuses the key with a message, and Up falls back to its normal action 106.
    // A missing camera does the same with another message.
    cam.ui_lock = true;
    print_probe probe;
    EXPECT_EQ(special({{KEY_UP, 0}}), Actions{106});
    EXPECT_TRUE(probe.has("Ui cam is locked, can't use it : test camera"));
    the_camera = nullptr;
    EXPECT_EQ(special({{KEY_UP, 0}}), Actions{106});
    EXPECT_TRUE(probe.has("No ui cam, can't use it"));
}

TEST_F(Keyboard, DigitsPulseTheShipCamera)
{
    test_ship ship;
    the_ship = &ship;
    ui_input_service.ship_cam = get_ship;
    // Static, as is watched below, because the hook that uses them is a lambda without captures.
    static std::vector<INT32> held;
    static test_ship* watched = nullptr;
    watched = &ship;
    held.clear();
    const frame_services saved = frame_service;
    // An empty service table, so that the hook set next is the one thing that runs from it.
    frame_service = frame_services();
    // The deferred requests run once while the flag is held.
    frame_service.key_modifiers_update = []() {
        // Notes each flag that is up at this moment. The flags are down again when
        // process_for_camera returns, so they can be caught only from inside the call.
        for (INT32 i = 0; i < ui_ship_camera::MOVE_NB; i++)
            if (watched->move[i])
                held.push_back(i);
    };
    first_frame_window_request = false;
    // The rows run in order on one ship and build on each other. After 1 and 3 have been pressed,
    // the digits 2, 4, 6 and 8 raise flags 8, 7, 6 and 9 instead of 3, 1, 0 and 2. The final 1
    // brings the first set back, so 2 raises flag 3 again.
    const struct {
        INT32 key;
        std::vector<INT32> flags;
    } cases[] = {
        {'0', {11}}, {'2', {3}}, {'4', {1}}, {'5', {10}}, {'6', {0}}, {'7', {5}}, {'8', {2}}, {'9', {4}},
        {'1', {}},   {'3', {}},  {'2', {8}}, {'4', {7}},  {'6', {6}}, {'8', {9}}, {'1', {}},  {'2', {3}},
    };
    for (const auto& c : cases) {
        held.clear();
        process_for_camera(c.key);
        EXPECT_EQ(held, c.flags) << static_cast<char>(c.key);
        // Each flag is a pulse: after the call none may stay up, and -1 in the state says that no
        // flag is held.
        for (bool flag : ship.move)
            EXPECT_FALSE(flag);
        EXPECT_EQ(keyboard_state.ship_move_held, -1);
    }
    // CTRL with 2, 4, 6, 8 reaches it.
    held.clear();
    // The first set is in force again after the last row, so 6 raises flag 0.
    special({{'6', CTRL}});
    EXPECT_EQ(held, std::vector<INT32>{0});
    // The hook reads an object local to this test, so it must not stay in the table.
    frame_service = saved;
}

// ---------------------------------------------------------------- history and outputs

TEST_F(Keyboard, HistoryKeepsTheSpecialKeyBeforeOnlyWhenClose)
{
    // The first argument is the regular key and the second the special one, with 0 for the one
    // that does not apply.
    keyboard_history_update(0, KEY_F1);
    keyboard_history_update(0, KEY_F2);
    EXPECT_EQ(keyboard_state.special_before, KEY_F1);
    EXPECT_EQ(keyboard_state.last_special, KEY_F2);
    // Double means equal to the last special key and close to it in time: F1 fails because F2 came
    // after it.
    EXPECT_TRUE(keyboard_is_double(KEY_F2));
    EXPECT_FALSE(keyboard_is_double(KEY_F1));
    // Two seconds is beyond the 0.5 s limit, so even the right key is no longer a double.
    keyboard_state.last_time -= 2;
    EXPECT_FALSE(keyboard_is_double(KEY_F2));
    keyboard_history_update('a', 0);
    // F2 was already two seconds old at this update, so it is not kept as the key before.
    EXPECT_EQ(keyboard_state.special_before, 0);
    EXPECT_EQ(keyboard_state.last_regular, 'a');
    // A key from the future does not count.
    keyboard_state.last_special = KEY_F3;
    // A last key ten seconds ahead gives a negative distance, which must not pass as a short one.
    keyboard_state.last_time = program_seconds_since_start() + 10;
    EXPECT_FALSE(keyboard_is_double(KEY_F3));
}

TEST_F(Keyboard, OutputsForScriptsAndTraxs)
{
    keys({{'c', 0}});
    EXPECT_EQ(keyboard_ascii_out_get(), 'c');
    // Letters are numbered from 1 whatever their case: c gives 3 and Z gives 26.
    EXPECT_EQ(keyboard_alphabet_out_get(), 3);
    keys({{'Z', 0}});
    EXPECT_EQ(keyboard_alphabet_out_get(), 26);
    keys({{'5', 0}});
    EXPECT_EQ(keyboard_alphabet_out_get(), 26) << "digits leave it";
    EXPECT_EQ(keyboard_ascii_out_get(), '5');
    special({{KEY_HOME, 0}});
    EXPECT_EQ(keyboard_special_out, KEY_HOME);
    keyboard_double_alt = 9;
    // Clears the key kept from the double sequences along with the letter number.
    keyboard_alphabet_out_clear();
    EXPECT_EQ(keyboard_alphabet_out, 0);
    EXPECT_EQ(keyboard_double_alt, 0);
    // With the setting off the output is left alone: the d is processed, but the 5 from before
    // stays.
    keyboard_ascii_for_trax = false;
    keys({{'d', 0}});
    EXPECT_EQ(keyboard_ascii_out_get(), '5');
    keyboard_outs_reset();
    EXPECT_EQ(keyboard_ascii_out + keyboard_alphabet_out + keyboard_special_out + keyboard_double_alt, 0);
    param_keyboard_change = false;
    // Returns false when the parameter keys are off, so a caller can tell that the action was not
    // asked for.
    EXPECT_FALSE(do_action_if_keyboard_change(116));
}

TEST_F(Keyboard, CountriesAndSwitches)
{
    // The number wraps around the five layouts in both directions: 7 becomes 2 and -2 becomes 3.
    // The last layout has no name, so its line ends after "to ".
    const struct {
        INT32 n;
        UINT32 value;
        const char* line;
    } cases[] = {{0, 0, "Switch c_keyboard to France"},     {1, 1, "Switch c_keyboard to UK"},
                 {7, 2, "Switch c_keyboard to Mac/France"}, {-2, 3, "Switch c_keyboard to Mac/US"},
                 {4, 4, "Switch c_keyboard to "}};
    for (const auto& c : cases) {
        print_probe probe;
        keyboard_country_set(c.n);
        EXPECT_EQ(keyboard_country, c.value) << c.n;
        EXPECT_TRUE(probe.has(c.line)) << c.n;
    }
    print_probe probe;
    numeric_pad_flying_set(true);
    numeric_pad_flying_flip();
    verbose_keyboard_flip();
    verbose_keyboard_set(false);
    EXPECT_TRUE(probe.has("# Switch Flying with numpad to On."));
    EXPECT_TRUE(probe.has("# Switch Flying with numpad to Off."));
    EXPECT_TRUE(probe.has("# Switch Verbose Keyboard to On."));
    EXPECT_TRUE(probe.has("# Switch Verbose Keyboard to Off."));
    // The set and flip above left flying off, so this key is what turns it on.
    keys({{12, CTRL}});
    EXPECT_TRUE(numeric_pad_flying);
}

TEST_F(Keyboard, KeyNames)
{
    // Codes without a name, such as 331, 337 and -1, must give an empty string and not a null
    // pointer, since EXPECT_STREQ treats the two as different. Code 233 comes back as two bytes of
    // UTF-8.
    const struct {
        INT32 key;
        const char* name;
    } cases[] = {
        {0, "Null"},           {1, "CTRL_A SOH"},     {27, "ESC Escape"},        {32, "Space"},
        {33, "Exclamation"},   {34, "Double quote"},  {35, "Hash"},              {'0', "0"},
        {'A', "A"},            {'z', "z"},            {123, "Left acolade"},     {124, "|"},
        {125, "right acolade"}, {126, "tilde"},       {127, "Delete"},           {233, "\xC3\xA9"},
        {256, "Keypad 0"},     {265, "Keypad 9"},     {266, "Keypad separator"}, {271, "Keypad enter"},
        {272, "Up"},           {280, "Page Down"},    {281, "F1"},               {304, "F24"},
        {305, "Num Lock"},     {312, "Left ALT"},     {316, "Alt Gr"},           {321, "Print screen"},
        {330, "Dead abovering"}, {331, ""},           {336, ""},                 {337, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(keyboard_key_name(c.key), c.name) << c.key;
}

TEST_F(Keyboard, VerboseOutput)
{
    verbose_keyboard = true;
    print_probe probe;
    // F10 is 290, printed again as 0x122. With Ctrl and Alt it has no action, so the line checked
    // at the end of this test comes from this call.
    c_keyboard::process_special(KEY_F10, CTRL | ALT, 7, 8);
    EXPECT_TRUE(probe.has("c_keyboard::process_special()\t--F10--\t290\t0x122\tat\t7\t8"));
    EXPECT_TRUE(probe.has("Modifier CTRL down"));
    EXPECT_TRUE(probe.has("Modifier ALT down"));
    EXPECT_FALSE(probe.has("Modifier SHIFT down"));
    // Focus drawing is on from SetUp, so the + goes to the keypad layer, which prints its own
    // trace.
    c_keyboard::process('+', 0, 3, 4);
    EXPECT_TRUE(probe.has("keyboard_numpad() +(43), at xy 3 4"));
    EXPECT_TRUE(probe.has("Unused Keyboard Special Alt Ctrl "));
}

// ---------------------------------------------------------------- real X keys

namespace {

// The default Xlib handler ends the process on a protocol error. This one ignores the error, so a
// refused request shows as a failed check instead.
int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

Display* open_display()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    // The server may not accept a connection at once, so up to 100 attempts are made, 20 ms apart,
    // about two seconds in all. Without DISPLAY there is nothing to try.
    for (int tries = 0; tries < 100; tries++) {
        if (Display* d = XOpenDisplay(nullptr))
            return d;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// A window of our own receives keys sent through XTest; the event reader
// turns them into records, which go out as global events as the view thread
// sends them, to an input controller. The server is held while keys are
// sent, so that no other test process takes the focus meanwhile.
class KeyboardX : public Keyboard {
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        dpy = open_display();
        if (dpy == nullptr)
            QVK_DISPLAY_MISSING("no X display");
        int event_base, error_base, major, minor;
        if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor))
            QVK_DISPLAY_MISSING("the X server has no XTest");
        // The handler belongs to the whole process, so the one before is kept for TearDown.
        handler_before = XSetErrorHandler(ignore_x_errors);
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, 160, 120, 0, 0, 0);
        // The structure events are needed for the wait below, the key events for the event reader.
        XSelectInput(dpy, win, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
        XMapRaised(dpy, win);
        XEvent e;
        // Waits until the window is really mapped. The server refuses to give the input focus to a
        // window that is not viewable, and the keys would then go elsewhere.
        do {
            XWindowEvent(dpy, win, StructureNotifyMask, &e);
        } while (e.type != MapNotify);
        controller = core::QVK_controller::create();
        app_quitting = false;
    }
    void TearDown() override
    {
        // The checks for null are needed because SetUp can end before the controller or the
        // display connection exists.
        if (controller)
            core::Controller::release_ptr(controller);
        if (dpy) {
            XDestroyWindow(dpy, win);
            XCloseDisplay(dpy);
            // Put back after the connection is closed, so errors from the last requests are still
            // ignored.
            if (handler_before != nullptr)
                XSetErrorHandler(handler_before);
        }
        Keyboard::TearDown();
    }

    // XTest sends key codes and not symbols, so the symbol is looked up in the server's current
    // keymap. A code of 0 means the keymap has no such key; the check then leaves this helper
    // without sending anything.
    void key(KeySym sym, bool press)
    {
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        ASSERT_NE(code, 0) << "keysym not in the keymap: " << sym;
        XTestFakeKeyEvent(dpy, code, press ? True : False, CurrentTime);
    }

    // Sends the keys (with Shift held when asked) to the window and hands
    // the key records to the global events; the actions asked for.
    Actions type(std::vector<KeySym> row, bool shift = false)
    {
        // Created before the keys are sent on, and run_actions decides whether the actions also
        // take effect.
        do_action_recorder recorder(run_actions);
        XGrabServer(dpy);
        XRaiseWindow(dpy, win);
        // Keys sent through XTest go to whichever window has the focus, so it is taken inside the
        // grab, where no other client can move it.
        XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
        XSync(dpy, False);
        // Held around the whole row, so each key in it arrives with the Shift modifier.
        if (shift)
            key(XK_Shift_L, true);
        for (KeySym sym : row) {
            key(sym, true);
            key(sym, false);
        }
        if (shift)
            key(XK_Shift_L, false);
        // Waits until the server has handled all the keys, so they are delivered before the grab
        // ends and the focus can move.
        XSync(dpy, False);
        XUngrabServer(dpy);
        // A second round trip after the release; the events for this window are then in the local
        // queue, where XPending finds them.
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.xany.window == win)
                reader.read(&listener, &e);
        }
        // The records read above become available to pop() through this swap, so it has to come
        // after the loop over X events.
        listener.swap_queues();
        event_record r;
        // Only key records are passed on; others, such as those from the focus change, are dropped
        // here.
        while (listener.pop(r)) {
            if (r.type == EVENT_KEY_DOWN)
                evt::fire::key_down(r.key.key, r.key.modifiers, r.key.special);
            else if (r.type == EVENT_KEY_UP)
                evt::fire::key_up(r.key.key, r.key.modifiers, r.key.special);
        }
        return recorder.numbers();
    }

    Display* dpy = nullptr;
    Window win = 0;
    XErrorHandler handler_before = nullptr;
    system_event_reader reader;
    system_event_listener listener;
    core::QVK_controller* controller = nullptr;
    // Off by default, so that recorded actions such as quitting stay numbers. A test turns it on
    // when it needs an action's effect.
    bool run_actions = false;
};

}  // namespace

TEST_F(KeyboardX, EscapeTwiceInEditModeQuitsWithSaveAndWithShiftWithout)
{
    EXPECT_EQ(type({XK_Escape, XK_Escape}), Actions{1});
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(type({XK_Escape, XK_Escape}, true), Actions{2});
}

TEST_F(KeyboardX, DoubleHThenShiftFSwitchesTheCountryToFrance)
{
    // Any layout other than the French one would do, so that the change shows.
    keyboard_country = KEYBOARD_MAC_US;
    run_actions = true;
    print_probe probe;
    Actions actions = type({XK_h, XK_h});
    // A marker between the two calls: the expected list starts with -1, so the two h alone asked
    // for nothing. The waiting state lives in keyboard_state and lasts into the second call, and
    // the Shift press before the f does not end it.
    actions.push_back(-1);
    for (INT32 n : type({XK_f}, true))
        actions.push_back(n);
    EXPECT_EQ(actions, (Actions{-1, 62}));
    EXPECT_EQ(keyboard_country, static_cast<UINT32>(KEYBOARD_FRANCE));
    EXPECT_TRUE(probe.has("Switch c_keyboard to France"));
}

TEST_F(KeyboardX, F10OnceTwiceThreeTimesFocusesPreferencesStartingPreferencesApplication)
{
    EXPECT_EQ(type({XK_F10}), Actions{130});
    keyboard_state = keyboard_state_rec();
    // The presses arrive in one burst, well within the double press limit.
    EXPECT_EQ(type({XK_F10, XK_F10}), (Actions{130, 131}));
    keyboard_state = keyboard_state_rec();
    EXPECT_EQ(type({XK_F10, XK_F10, XK_F10}), (Actions{130, 131, 4}));
}

// The frame's modifier update reads the keys held on the program's display:
// Control and Shift held through XTest on an Xvfb of the case's own (a held
// key on the shared display would reach other cases), then released.
TEST(KeyModifiers, TheUpdateReadsTheKeysHeldOnTheDisplay)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const char* before = std::getenv("DISPLAY");
    // A copy, because the text returned by getenv may no longer be valid after setenv changes the
    // variable.
    const std::string kept = before ? before : "";
    // The program's own connection is closed before DISPLAY changes, so that its next use connects
    // to the new server and not to the old one.
    system_display_close();
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* dpy = XOpenDisplay(server.name().c_str());
    ASSERT_NE(dpy, nullptr);
    auto hold = [dpy](KeySym sym, bool press) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press ? True : False, CurrentTime);
        // The keys are sent on one connection and read on another. The sync makes sure the server
        // has handled the key before the update asks for the state.
        XSync(dpy, False);
    };
    // Both values are process-wide and are written back below.
    const UINT32 saved = key_modifiers, saved_previous = key_modifiers_previous;

    hold(XK_Control_L, true);
    // The right Shift is used here and the left Control above; either side must count as its
    // modifier.
    hold(XK_Shift_R, true);
    update_key_modifiers();
    EXPECT_EQ(key_modifiers, static_cast<UINT32>(KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT));
    hold(XK_Shift_R, false);
    hold(XK_Alt_L, true);
    update_key_modifiers();
    EXPECT_EQ(key_modifiers, static_cast<UINT32>(KEY_MODIFIER_CTRL | KEY_MODIFIER_ALT));
    // Each update moves the old value here first, so this is the Ctrl and Shift state of the
    // update before.
    EXPECT_EQ(key_modifiers_previous, static_cast<UINT32>(KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT));
    // All keys are released again, so the last update must find no modifier at all.
    hold(XK_Alt_L, false);
    hold(XK_Control_L, false);
    update_key_modifiers();
    EXPECT_EQ(key_modifiers, 0u);

    key_modifiers = saved;
    key_modifiers_previous = saved_previous;
    keyboard_state = keyboard_state_rec();
    XCloseDisplay(dpy);
    // Closed once more, so the program does not keep a connection to a server that ends with this
    // test. DISPLAY is then set back, or removed if it was not set before.
    system_display_close();
    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
