#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "app/app_settings.h"
#include "app/render_plug.h"
#include "app/sysutils.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "platform/file_dialog.h"
#include "platform/system_error.h"
#include "platform/system_window.h"
#include "files/ui_settings.h"
#include "ui/overlay.h"

// Error texts, strings, known folders, the dialogs (through a stand-in
// dialog program), the cursor choice and its messages.
namespace {

bool have_display()
{
    const char* name = getenv("DISPLAY");
    return name && *name && system_display() != nullptr;
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// A stand-in for the dialog program: writes its arguments to "args", prints
// the text of "answer" and exits with the code in "code".
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qvk_dialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::string script = folder + "/dialog.sh";
        write_text(script,
                   "#!/bin/sh\n"
                   "dir=$(dirname \"$0\")\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args\"\n"
                   "cat \"$dir/answer\"\n"
                   "exit $(cat \"$dir/code\")\n");
        chmod(script.c_str(), 0755);
        system_file_dialog_set_program(script.c_str());
        answer("", 0);
        saved_result.set(dialog_result.c_str());
    }
    void TearDown() override
    {
        system_file_dialog_set_program(nullptr);
        dialog_result.set(saved_result.c_str());
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    void answer(const std::string& text, int code)
    {
        write_text(folder + "/answer", text);
        write_text(folder + "/code", std::to_string(code));
    }
    std::vector<std::string> args()
    {
        std::vector<std::string> out;
        std::ifstream in(folder + "/args");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    int count_args(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& a : args())
            n += a.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::string folder;
    o_str saved_result;
};

// The cursor values, restored after each test.
class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = {cursor_hide_in_render, cursor_hide_when_static, cursor_locked, cursur_force_update_always,
                 edit, mouse_button_left};
        saved_delay = cursor_hide_delay;
        saved_requested = cursor_type_requested;
        saved_last = cursor_type_last;
        saved_move = mouse_last_motion_time;
        cursor_hide_in_render = cursor_hide_when_static = cursor_locked = false;
        cursur_force_update_always = edit = mouse_button_left = false;
        mouse_last_motion_time = program_seconds_since_start();
    }
    void TearDown() override
    {
        cursor_hide_in_render = saved[0];
        cursor_hide_when_static = saved[1];
        cursor_locked = saved[2];
        cursur_force_update_always = saved[3];
        edit = saved[4];
        mouse_button_left = saved[5];
        cursor_hide_delay = saved_delay;
        cursor_type_requested = saved_requested;
        cursor_type_last = saved_last;
        mouse_last_motion_time = saved_move;
        cursor_set_probes(nullptr, nullptr);
        dialog_in_use.store(false);
    }
    std::vector<bool> saved;
    FLOAT32 saved_delay;
    INT32 saved_requested, saved_last;
    FLOAT64 saved_move;
};

bool over_overlay_yes(INT32, INT32)
{
    return true;
}
bool in_render_no(INT32, INT32)
{
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Error texts and strings

TEST(SysUtils, ErrorTexts)
{
    EXPECT_STREQ(format_message_string(ENOENT), strerror(ENOENT));
    EXPECT_STREQ(format_message_string(EACCES), strerror(EACCES));
    errno = EPERM;
    EXPECT_EQ(last_error_get(), EPERM);
    last_error_clear();
    EXPECT_EQ(last_error_get(), 0);
    EXPECT_STREQ(get_last_error_string(), "strange because err_id is 0");
}

TEST(SysUtils, Utf8ToWide)
{
    struct row {
        const char* text;
        std::vector<wchar_t> expected;  // empty with ok false: refused
        bool ok;
    };
    const row rows[] = {
        {"abc", {L'a', L'b', L'c'}, true},
        {"", {}, true},
        {"\xC3\xA9t\xC3\xA9", {0xE9, L't', 0xE9}, true},
        {"\xE2\x82\xAC", {0x20AC}, true},
        {"\xF0\x9F\x98\x80", {0x1F600}, true},
        {"\xC3", {}, false},              // cut sequence
        {"\x80", {}, false},              // continuation byte alone
        {"\xC0\xAF", {}, false},          // overlong
        {"\xED\xA0\x80", {}, false},      // surrogate
        {"\xF4\x90\x80\x80", {}, false},  // above the code space
        {"a\xE2\x82", {}, false},
    };
    for (const row& r : rows) {
        wchar_t* wide = utf8_to_wide(r.text);
        if (!r.ok) {
            EXPECT_EQ(wide, nullptr) << r.text;
            delete[] wide;
            continue;
        }
        ASSERT_NE(wide, nullptr) << r.text;
        std::vector<wchar_t> got(wide, wide + wcslen(wide));
        EXPECT_EQ(got, r.expected) << r.text;
        delete[] wide;
    }
    EXPECT_EQ(utf8_to_wide(nullptr), nullptr);
}

TEST(SysUtils, ComFlag)
{
    com_stop();
    EXPECT_FALSE(com_started());
    com_start();
    com_start();
    EXPECT_TRUE(com_started());
    com_stop();
    EXPECT_FALSE(com_started());
}

TEST(SysUtils, KnownFolders)
{
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/tester", 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    o_str path;
    ASSERT_TRUE(get_known_folder_utf8(path, 0));
    EXPECT_STREQ(path.c_str(), "/home/tester/Documents");
    ASSERT_TRUE(get_known_folder_utf8(path, 5));
    EXPECT_STREQ(path.c_str(), "/cfg");
    ASSERT_TRUE(get_known_folder_utf8(path, 6));
    EXPECT_STREQ(path.c_str(), "/home/tester/Desktop");
    for (INT32 i = 0; i <= 6; i++) {
        wchar_t* wide = get_known_folder(i);
        EXPECT_NE(wide, nullptr) << i;
        delete[] wide;
    }
    path.set("kept");
    EXPECT_FALSE(get_known_folder_utf8(path, 7));
    EXPECT_FALSE(get_known_folder_utf8(path, -1));
    EXPECT_STREQ(path.c_str(), "kept");
    EXPECT_EQ(get_known_folder(7), nullptr);
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
}

TEST(SysUtils, MouseButtonNames)
{
    const char* names[] = {"None", "UNKNOWN", "Left", "Middle", "Right", "Wheel Up",
                           "Wheel Down", "Scroll Left", "Scroll Right", "Button X", "Button Y"};
    for (INT32 i = 0; i < 11; i++)
        EXPECT_STREQ(mouse_button_name(i), names[i]);
    EXPECT_STREQ(mouse_button_name(11), "UNKNOWN");
    EXPECT_STREQ(mouse_button_name(-1), "UNKNOWN");
    const char* states[] = {"None", "UNKNOWN", "Down", "Up", "Double click"};
    for (INT32 i = 0; i < 5; i++)
        EXPECT_STREQ(mouse_button_state_name(i), states[i]);
    EXPECT_STREQ(mouse_button_state_name(5), "UNKNOWN");
}

// ---------------------------------------------------------------------------
// Dialogs

TEST_F(DialogTest, FilterPairs)
{
    static const char filters[] = "Images\0*.png;*.jpg\0All\0*.*\0\0";
    EXPECT_EQ(sysutils::filter_count(filters), 2);
    EXPECT_STREQ(sysutils::filter_pattern(filters, 0), "*.png;*.jpg");
    EXPECT_STREQ(sysutils::filter_pattern(filters, 1), "*.*");
    EXPECT_EQ(sysutils::filter_pattern(filters, 2), nullptr);
    EXPECT_EQ(sysutils::filter_count(nullptr), 0);
    // An empty pattern ends the list.
    static const char cut[] = "Images\0*.png\0Broken\0\0";
    EXPECT_EQ(sysutils::filter_count(cut), 1);

    // 40 pairs offer the first 32.
    std::string many;
    for (int i = 0; i < 40; i++) {
        many += "Type" + std::to_string(i);
        many.push_back(0);
        many += "*.t" + std::to_string(i);
        many.push_back(0);
    }
    many.push_back(0);
    EXPECT_EQ(sysutils::filter_count(many.data()), 32);
    answer("/x/file.t0\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_open(nullptr, "Open", many.data(), nullptr, false));
    EXPECT_EQ(count_args("--file-filter="), 32);
    EXPECT_EQ(count_args("--file-filter=Type31 |"), 1);
    EXPECT_EQ(count_args("--file-filter=Type32 |"), 0);
}

TEST_F(DialogTest, SaveAddsTheSelectedExtension)
{
    static const char png[] = "Picture\0*.png\0\0";
    struct row {
        const char* chosen;
        const char* result;
    };
    const row rows[] = {
        {"/shows/picture", "/shows/picture.png"},
        {"/shows/picture.png", "/shows/picture.png"},
        {"/shows/picture.jpg", "/shows/picture.jpg.png"},
    };
    for (const row& r : rows) {
        answer(std::string(r.chosen) + "\n", 0);
        ASSERT_TRUE(sysutils::do_dialog_file_save(nullptr, "Save", png, nullptr)) << r.chosen;
        EXPECT_STREQ(dialog_result.c_str(), r.result);
    }
    EXPECT_EQ(count_args("--save"), 1);
    EXPECT_EQ(count_args("--title=Save"), 1);

    // Only the first pattern of a list counts; a wildcard type adds nothing.
    static const char list[] = "Images\0*.tga;*.png\0\0";
    answer("/shows/a\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_save(nullptr, nullptr, list, nullptr));
    EXPECT_STREQ(dialog_result.c_str(), "/shows/a.tga");
    static const char all[] = "All\0*.*\0\0";
    answer("/shows/b\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_save(nullptr, nullptr, all, nullptr));
    EXPECT_STREQ(dialog_result.c_str(), "/shows/b");
}

TEST_F(DialogTest, CancelKeepsTheResult)
{
    dialog_result.set("before");
    answer("", 1);
    print_probe probe;
    EXPECT_FALSE(sysutils::do_dialog_file_open(nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_FALSE(sysutils::do_dialog_folder(nullptr, nullptr, nullptr));
    EXPECT_STREQ(dialog_result.c_str(), "before");
    EXPECT_TRUE(probe.quiet());

    // The program gives nothing: a failure, reported.
    answer("", 0);
    print_probe failed;
    EXPECT_FALSE(sysutils::do_dialog_file_open(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(failed.has("sysutils::do_dialog_file_all() didn't get the result of file dialog."));
    EXPECT_STREQ(dialog_result.c_str(), "before");
}

// The dialog program does not say which type was chosen: a name that ends
// with the pattern of any offered type keeps it, another gets the first
// type's.
TEST_F(DialogTest, SaveKeepsANameThatEndsWithAnOfferedType)
{
    static const char images[] = "Targa\0*.tga\0Png\0*.png\0Mixed\0*.jpg;*.tif\0All\0*.*\0\0";
    struct row {
        const char* chosen;
        const char* result;
    };
    const row rows[] = {
        {"/shows/sheet.png", "/shows/sheet.png"}, {"/shows/sheet.tif", "/shows/sheet.tif"},
        {"/shows/sheet.tga", "/shows/sheet.tga"}, {"/shows/sheet", "/shows/sheet.tga"},
        {"/shows/sheet.bmp", "/shows/sheet.bmp.tga"},
    };
    for (const row& r : rows) {
        answer(std::string(r.chosen) + "\n", 0);
        ASSERT_TRUE(sysutils::do_dialog_file_save(nullptr, "Save", images, nullptr)) << r.chosen;
        EXPECT_STREQ(dialog_result.c_str(), r.result) << r.chosen;
    }
}

// A dialog program that can't be started says so, naming itself, and is no
// silent cancel; the result is kept.
TEST_F(DialogTest, ADialogProgramThatCannotStartSaysSo)
{
    dialog_result.set("before");
    system_file_dialog_set_program((folder + "/missing_dialog").c_str());
    print_probe probe;
    EXPECT_FALSE(sysutils::do_dialog_file_save(nullptr, "Save", nullptr, nullptr));
    EXPECT_TRUE(probe.has("sysutils::do_dialog_file_all() can't start the dialog program " + folder +
                          "/missing_dialog : No such file or directory"))
        << ::testing::PrintToString(probe.lines());
    EXPECT_STREQ(dialog_result.c_str(), "before");
}

// The default folder: a folder starts the dialog there, with the offered
// name in it; a path that is no folder can't be set (an error line, the
// dialog still shows, offering the name alone); a missing one makes no item
// (a debug line only).
TEST_F(DialogTest, TheDefaultFolderAndTheNameOffered)
{
    answer("/a/one.png\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_all(folder.c_str(), nullptr, nullptr, nullptr, true, false, false,
                                             "picture.png"));
    EXPECT_EQ(count_args("--filename=" + folder + "/picture.png"), 1);

    const std::string file = folder + "/plain_file";
    write_text(file, "x");
    {
        print_probe probe;
        ASSERT_TRUE(
            sysutils::do_dialog_file_all(file.c_str(), nullptr, nullptr, nullptr, true, false, false, "picture.png"));
        EXPECT_TRUE(probe.has("sysutils::do_dialog_file_all() unable to set default folder."))
            << ::testing::PrintToString(probe.lines());
        EXPECT_FALSE(probe.has("sysutils::do_dialog_file_all() unable to create IShellItem from path."));
        EXPECT_EQ(count_args("--filename=picture.png"), 1);
    }
    {
        print_probe probe;
        ASSERT_TRUE(sysutils::do_dialog_file_open((folder + "/missing").c_str(), nullptr, nullptr, nullptr, false));
        EXPECT_TRUE(probe.has("sysutils::do_dialog_file_all() unable to create IShellItem from path."));
        EXPECT_FALSE(probe.has("sysutils::do_dialog_file_all() unable to set default folder."));
        EXPECT_EQ(count_args("--filename="), 0);
    }
}

TEST_F(DialogTest, MultipleFoldersAndStartFolder)
{
    answer("/a/one.png\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_open(folder.c_str(), nullptr, nullptr, nullptr, true));
    EXPECT_STREQ(dialog_result.c_str(), "/a/one.png");
    EXPECT_EQ(count_args("--multiple"), 1);
    EXPECT_EQ(count_args("--filename=" + folder + "/"), 1);

    answer("/a/one.png;/a/two.png\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_file_open(nullptr, nullptr, nullptr, nullptr, true));
    EXPECT_STREQ(dialog_result.c_str(), "/a/one.png;/a/two.png");

    answer("/a/shows\n", 0);
    ASSERT_TRUE(sysutils::do_dialog_folder(folder.c_str(), "Pick", nullptr));
    EXPECT_STREQ(dialog_result.c_str(), "/a/shows");
    EXPECT_EQ(count_args("--directory"), 1);
    EXPECT_EQ(count_args("--file-filter="), 0);

    // A default folder that does not exist is dropped, with a debug line.
    print_probe probe;
    ASSERT_TRUE(sysutils::do_dialog_file_open("/no/such/folder", nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(probe.has("sysutils::do_dialog_file_all() unable to create IShellItem from path."));
    EXPECT_EQ(count_args("--filename="), 0);
}

// ---------------------------------------------------------------------------
// Cursor

TEST_F(CursorTest, ChoiceOfTheType)
{
    EXPECT_EQ(cursor_choose_type(), 7);
    mouse_button_left = true;
    EXPECT_EQ(cursor_choose_type(), 3);
    cursor_locked = true;
    EXPECT_EQ(cursor_choose_type(), 1);
    edit = true;
    cursor_type_requested = 16;
    EXPECT_EQ(cursor_choose_type(), 16);

    // Hidden in the render area unless over the overlay or outside.
    cursor_hide_in_render = true;
    EXPECT_EQ(cursor_choose_type(), CURSOR_TYPE_HIDDEN);
    cursor_set_probes(over_overlay_yes, nullptr);
    EXPECT_EQ(cursor_choose_type(), 16);
    cursor_set_probes(nullptr, in_render_no);
    EXPECT_EQ(cursor_choose_type(), 16);

    // Hidden when the mouse stood still longer than the delay.
    cursor_hide_when_static = true;
    cursor_hide_delay = 30.0f;
    mouse_last_motion_time = program_seconds_since_start() - 10.0;
    EXPECT_EQ(cursor_choose_type(), 16);
    mouse_last_motion_time = program_seconds_since_start() - 31.0;
    EXPECT_EQ(cursor_choose_type(), CURSOR_TYPE_HIDDEN);

    // A box or dialog open wins over everything.
    dialog_in_use.store(true);
    EXPECT_EQ(cursor_choose_type(), 7);
}

// The program's own probes: the overlay's shown areas keep the cursor, the
// rest of the render area hides it, and with clean_render a point past the
// render area keeps it too.
TEST_F(CursorTest, HiddenInTheRenderAreaButNotOverTheOverlay)
{
    const overlay_rect saved_focus = overlay_state.focus;
    const overlay_rect saved_info = overlay_state.info;
    const bool saved_draw_focus = Draw_Focus;
    const bool saved_clean_render = clean_render;
    const INT32 saved_x = cursor_client_x.load(), saved_y = cursor_client_y.load();
    cursor_probes_plug();
    cursor_hide_in_render = true;
    Draw_Focus = true;
    // The focus area runs over every row whatever the window's height.
    overlay_state.focus = {0, -1000000, 100, 2000000, true};
    overlay_state.info = {};

    struct point_case {
        INT32 x;
        bool clean;
        INT32 type;
    } cases[] = {
        {10, false, 7},                      // over the focus area
        {100000, false, CURSOR_TYPE_HIDDEN},  // in the render area
        {10, true, 7},                       // over the focus area, clean render
        {100000, true, 7},                   // past the clean render area
    };
    for (const point_case& c : cases) {
        clean_render = c.clean;
        cursor_client_x.store(c.x);
        cursor_client_y.store(0);
        EXPECT_EQ(cursor_choose_type(), c.type) << "x " << c.x << " clean_render " << c.clean;
    }

    overlay_state.focus = saved_focus;
    overlay_state.info = saved_info;
    Draw_Focus = saved_draw_focus;
    clean_render = saved_clean_render;
    cursor_client_x.store(saved_x);
    cursor_client_y.store(saved_y);
}

TEST_F(CursorTest, CacheAndRefusedTypes)
{
    if (!have_display())
        QVK_DISPLAY_MISSING("no X display");
    for (INT32 t = 0; t < CURSOR_TYPE_NB; t++) {
        UINT64 handle = cursor_load(t);
        EXPECT_NE(handle, 0u) << t;
        EXPECT_EQ(cursor_load(t), handle) << t;  // kept
    }
    EXPECT_EQ(cursor_load(0), cursor_load(1));  // both the arrow
    print_probe probe;
    EXPECT_EQ(cursor_load(CURSOR_TYPE_HIDDEN), 0u);
    EXPECT_TRUE(probe.quiet());
    EXPECT_EQ(cursor_load(100), 0u);
    EXPECT_TRUE(probe.has("we don't deal now with this cursor type 100"));
}

TEST_F(CursorTest, MessagesAndApply)
{
    if (!have_display())
        QVK_DISPLAY_MISSING("no X display");
    system_window window(0, 0, 4000, 4000);
    ASSERT_TRUE(window.init());
    window.set_windowed(0, 0, 4000, 4000);
    system_window::set_main_window(&window);

    // Twice with nothing changed: one message.
    cursor_type_last = -5;
    INT32 posts = cursor_post_nb.load();
    cursor_set();
    cursor_set();
    EXPECT_EQ(cursor_post_nb.load(), posts + 1);
    EXPECT_EQ(cursor_type_last, 7);
    EXPECT_EQ(cursor_pending.load(), cursor_load(7));
    cursur_force_update_always = true;
    cursor_set();
    EXPECT_EQ(cursor_post_nb.load(), posts + 2);
    cursur_force_update_always = false;

    // The message reaches the window thread with the window and hit code 1.
    INT32 message = 0;
    INT64 a = 0, b = 0;
    bool found = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!found && std::chrono::steady_clock::now() < end) {
        while (!found && system_window::pending() > 0) {
            system_native_event event;
            system_window::next_event(event);
            found = system_window::read_post(event, message, a, b);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(message, WINDOW_POST_SETCURSOR);
    EXPECT_EQ(static_cast<UINT64>(a), window.native_window());
    EXPECT_EQ(b, 1);

    // Applied on the window; a second apply changes nothing.
    cursor_apply(&window);
    EXPECT_EQ(cursor_applied.load(), cursor_load(7));
    EXPECT_EQ(cursor_applied_window.load(), &window);
    EXPECT_TRUE(cursor_visible);

    // Hidden: the applied handle is none and the cursor not visible.
    cursor_hide_in_render = true;
    cursor_set();
    EXPECT_EQ(cursor_pending.load(), 0u);
    cursor_apply(&window);
    EXPECT_EQ(cursor_applied.load(), 0u);
    EXPECT_FALSE(cursor_visible);
    cursor_show();
    EXPECT_EQ(cursor_pending.load(), cursor_load(0));

    // The position in the window.
    cursor_position_update();
    EXPECT_EQ(cursor_client_x.load(), cursor_screen_x.load());
    EXPECT_EQ(cursor_client_y.load(), cursor_screen_y.load());

    cursor_apply(nullptr);
    EXPECT_EQ(cursor_applied_window.load(), nullptr);
    system_window::set_main_window(nullptr);
}

// The frame's cursor read: the screen position and the position in the
// main window's client area, for a window away from the screen's corner.
TEST_F(CursorTest, PositionInTheMainWindowOffItsCorner)
{
    if (!have_display())
        QVK_DISPLAY_MISSING("no X display");
    system_window window(120, 80, 300, 200);
    ASSERT_TRUE(window.init());
    system_window::set_main_window(&window);
    struct point {
        INT32 x, y;
    };
    for (const point p : {point{150, 100}, point{121, 81}, point{600, 500}}) {
        ASSERT_TRUE(system_pointer_set(p.x, p.y));
        cursor_position_update();
        EXPECT_EQ(cursor_screen_x.load(), p.x);
        EXPECT_EQ(cursor_screen_y.load(), p.y);
        // Outside the window too: negative or past its size, never clamped.
        EXPECT_EQ(cursor_client_x.load(), p.x - 120);
        EXPECT_EQ(cursor_client_y.load(), p.y - 80);
    }
    system_window::set_main_window(nullptr);
}

TEST_F(CursorTest, SwitchLines)
{
    print_probe probe;
    cursor_hide_when_static_flip();
    EXPECT_TRUE(cursor_hide_when_static);
    EXPECT_TRUE(probe.has("# Switch Cursor hide when static to On."));
    cursor_hide_when_static_flip();
    EXPECT_TRUE(probe.has("# Switch Cursor hide when static to Off."));
    cursor_type_last = cursor_choose_type();  // nothing to post
    cursor_hide_in_render_flip();
    EXPECT_TRUE(probe.has("# Switch cursor hide in render to On."));
    cursor_hide_in_render_flip();
    EXPECT_TRUE(probe.has("# Switch cursor hide in render to Off."));
}

TEST(SysUtils, ScreenAndKeys)
{
    if (!have_display())
        QVK_DISPLAY_MISSING("no X display");
    EXPECT_GT(get_screen_width(), 0);
    EXPECT_GT(get_screen_height(), 0);
    EXPECT_GE(get_screen_width(), get_primary_screen_width());
    EXPECT_GE(get_monitor_nb(), 1);
    // Other test processes share the display and may hold a key or move the
    // pointer for a moment: each reading is taken again a few times.
    bool keys_up = false;
    for (int attempt = 0; attempt < 20 && !keys_up; attempt++) {
        keys_up = get_modifiers() == 0u && !(is_alt_down() || is_ctrl_down() || is_shift_down());
        if (!keys_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(keys_up);

    // Monitor power on moves the pointer down and back up.
    bool back = false;
    for (int attempt = 0; attempt < 20 && !back; attempt++) {
        INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(system_pointer_position(x0, y0));
        monitor_power_send(-1);
        ASSERT_TRUE(system_pointer_position(x1, y1));
        back = x1 == x0 && y1 == y0;
        if (!back)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(back);
}
