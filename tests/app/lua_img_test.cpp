// The script tables qvk.img and qvk.img3d over the application's banks, made
// and plugged by the program's own start functions: registration, argument
// errors, the image lookup with its on-demand load and the current image,
// slots read at once and by the loader threads, names, saves, sampling and
// writing on small hand-made images, sizes, copies, and the GPU transfers
// under a real GL context.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/image_banks.h"
#include "app/main_start.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "gol/core/fbo.h"
#include "image/bank_settings.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_file.h"
#include "lua/lua_fixture.h"
#include "lua/lua_img_cur.h"
#include "lua/lua_register.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// How many values a text returns, and the first as a number.
int result_count(lua_State* L, const std::string& code)
{
    // select('#', ...) also counts nils, so a call that returns nothing (0) is told from one that
    // returns nil (1). The code must be an expression, without a return of its own.
    return static_cast<int>(lua_number(L, "return select('#', " + code + ")"));
}

// Gives each case fresh banks, a fresh script state and a default folder of its own. The 2D bank
// has 2 x 8 = 16 slots, 0 to 15, which is where the "maximum is 15" of the expected lines comes
// from. The sizes, the save format and a replaced file reader are globals, so TearDown puts them
// back.
class lua_img_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        lua_error_flood_reset();
        saved[0] = bank_2d_nb;
        saved[1] = bank_2d_size;
        saved[2] = bank_3d_nb;
        saved[3] = bank_3d_size;
        saved_format = image_save_format;
        // The sizes have to be set before the banks are created below, and small ones keep the
        // indices past the end easy to reach.
        bank_2d_nb = 2;
        bank_2d_size = 8;
        bank_3d_nb = 1;
        bank_3d_size = 4;
        GOL::fbo_outputs_reset();
        bind_img_banks_create();
        img_libs_init();
        start_lua_plugs();
        ASSERT_TRUE(lua_state_init());
        // L is the program's global state under a short name. It is valid until
        // lua_state_release() in TearDown.
        L = lua_state;
        new c_lua_master();
        folder = lua_test_folder();
        // Relative names in the scripts are looked up from this folder, and names inside it are
        // kept without their path.
        ASSERT_EQ(c_dir::push_def(folder.string().c_str()), 0);
    }
    void TearDown() override
    {
        // The folder is left before it is removed at the end.
        c_dir::pop_def();
        lua_state_release();
        bind_img_banks_release();
        object_model_stop();
        // The sizes go back only after the banks made with them are released.
        bank_2d_nb = saved[0];
        bank_2d_size = saved[1];
        bank_3d_nb = saved[2];
        bank_3d_size = saved[3];
        image_save_format = saved_format;
        // Set only by a case that replaced the reader. Doing this here also covers a case that an
        // ASSERT ended early.
        if (real_reader != nullptr)
            img_read_2d_reader = real_reader;
        // With an error code, a folder that can't be removed does not throw out of the tear-down.
        std::error_code e;
        fs::remove_all(folder, e);
    }
    // The default folder entered in the set-up is left with the case.
    files_test::cwd_keep cwd_;
    // A PNG of w x h "RGBA Int8" pixels in the test folder; its path.
    std::string make_png(const std::string& base, INT32 w, INT32 h)
    {
        c_img_2d image;
        EXPECT_EQ(image.set_format_and_alloc(w, h, qvk::RGBA_INT8, "test"), 0);
        // The bytes differ from their neighbours and wrap at 256: a 5 x 3 image has 60 bytes, and
        // the last is 59 x 5 + 1 = 296, kept as 40.
        for (UINT32 i = 0; i < image.data_size; i++)
            image.data[i] = static_cast<UINT8>(i * 5 + 1);
        const std::string path = (folder / base).string();
        // write() gets the name without an extension and adds ".png" itself, hence the longer name
        // returned.
        EXPECT_EQ(image.write(o_str(path.c_str()), 1), 0);
        return path + ".png";
    }
    std::string run(const std::string& code) { return lua_run(L, code); }
    double number(const std::string& code) { return lua_number(L, code); }
    // What a text returns, through tostring ("nil" for nothing).
    std::string text(const std::string& code)
    {
        // The code is a function body here, so it needs its own return, unlike the text given to
        // result_count(). Only the first value returned is of use.
        return lua_text(L, "return tostring((function() " + code + " end)())");
    }

    lua_State* L = nullptr;
    fs::path folder;
    // In the order of SetUp: 2D bank count and size, then 3D bank count and size.
    INT32 saved[4] = {};
    UINT32 saved_format = 0;
    // Null as long as the case has not replaced img_read_2d_reader.
    img_read_2d_fn real_reader = nullptr;
};

TEST_F(lua_img_test, TwoTablesWithTheirFunctionsAndNoHelp)
{
    // The 18 names here and the 15 below add up to the 33 entries counted in qvk.img, and
    // qvk.img3d has just these 18. A function added to a table therefore fails the counts until it
    // is listed here too.
    const char* const both[] = {"read", "read_no_error", "is_ready", "get_bind_index", "get_bind_filename",
                                "set_bind_filename", "exist", "erase", "swap", "set_lua_cur", "get_size",
                                "get_size_channel", "get_channel", "set_size_channel", "get_format_name",
                                "get_state_unique", "set_cpu_keep", "move_to_gpu"};
    const char* const only_2d[] = {"make_tex_index", "move_from_gpu", "copy_tex_to_tex", "copy", "save",
                                   "get_component_xy", "get_component_max_rect_xy", "get_color_xy",
                                   "set_color_xy", "get_component_uv", "get_component_uv_ellipse",
                                   "get_gradient_uv", "get_gradient_uv_ellipse", "get_color_uv",
                                   "build_snap_filename"};
    for (const char* name : both) {
        EXPECT_EQ(text(std::string("return type(qvk.img.") + name + ")"), "function") << name;
        EXPECT_EQ(text(std::string("return type(qvk.img3d.") + name + ")"), "function") << name;
        EXPECT_EQ(text(std::string("return type(qvk.img.") + name + "_help)"), "nil") << name;
        EXPECT_EQ(text(std::string("return type(qvk.img.") + name + "_3d)"), "nil") << name;
    }
    for (const char* name : only_2d) {
        EXPECT_EQ(text(std::string("return type(qvk.img.") + name + ")"), "function") << name;
        EXPECT_EQ(text(std::string("return type(qvk.img3d.") + name + ")"), "nil") << name;
    }
    EXPECT_EQ(number("local n = 0 for k in pairs(qvk.img) do n = n + 1 end return n"), 33);
    EXPECT_EQ(number("local n = 0 for k in pairs(qvk.img3d) do n = n + 1 end return n"), 18);
    // The 3D functions name themselves with "_3d" in their lines.
    print_probe probe;
    EXPECT_EQ(run("qvk.img3d.read(1, '')"), "");
    // The two spaces are where the file name stands, empty in this call.
    EXPECT_TRUE(probe.has("lua::n_img::read_3d() : can't read image  in bind 1"));
}

TEST_F(lua_img_test, ArgumentErrorsAreRaised)
{
    struct error_case {
        const char* code;
        const char* message;
    };
    // A nil counts as an argument: set_color_xy(nil, 0, 0, 1, 1) has five. The string '0' is
    // refused as a number, while the lookup case below passes '4' and gets slot 4. The messages
    // are compared as parts of the full error text.
    const error_case cases[] = {
        {"qvk.img.exist()", "not the right arguments number : 0 instead of 1."},
        {"qvk.img.exist('0')", "at position 1 no number but a String"},
        {"qvk.img.exist({})", "at position 1 no number but a Table"},
        {"qvk.img.set_color_xy(nil, 0, 0, 1, 1)", "5 arguments instead of 4 or 6 or 7."},
        {"qvk.img.set_bind_filename(1, 'a', 'b')", "3 arguments instead of 1 or 2."},
        {"qvk.img.copy(1, 2, 3)", "3 arguments instead of 6."},
        {"qvk.img.read(1)", "not enough arguments : 1 instead of 2 at least."},
        {"qvk.img.read(1, 'a', 1, 1, 1, 1, 1)", "too many arguments : 7 instead of 6."},
        {"qvk.img.copy_tex_to_tex(1, 2, 3, 4)", "too many arguments : 4 instead of 3."},
        {"qvk.img.read(1, nil)", "at position 2 nil where string needed"},
        {"qvk.img.get_bind_index(nil)", "at position 1 nil where string needed"},
        {"qvk.img.save(0, 'a', nil)", "at position 3 nil where string needed"},
        {"qvk.img.set_lua_cur(nil)", "at position 1 no number but a Nil"},
        {"qvk.img3d.set_size_channel(nil, 1, 1, 1)", "not the right arguments number : 4 instead of 5."},
        {"qvk.img.get_component_uv(nil, 0, 0, 1)", "4 arguments instead of 5 or 6."},
    };
    for (const error_case& c : cases)
        EXPECT_TRUE(has(run(c.code), c.message)) << c.code << " -> " << run(c.code);
    // Pixel functions without an image read nothing more: no error.
    EXPECT_EQ(run("qvk.img.set_lua_cur(-1) qvk.img.get_component_xy(nil, 'x', {}, nil)"), "");
}

TEST_F(lua_img_test, LookupLoadsListedFilesAndTracksTheCurrentImage)
{
    const std::string png = make_png("pic", 5, 3);
    // Without an image the functions return no value, not false or 0.
    EXPECT_EQ(result_count(L, "qvk.img.exist(-1)"), 0);
    EXPECT_EQ(result_count(L, "qvk.img.get_size(-1)"), 0);
    // A listed file loads on demand; the string "4" is slot 4.
    ASSERT_EQ(run("qvk.img.set_bind_filename(4, '" + png + "')"), "");
    // set_bind_filename() only lists the name. The file is read by this first lookup.
    EXPECT_EQ(text("return qvk.img.exist('4')"), "true");
    // Two sizes packed in one number: 5 x 100 + 3 = 503.
    EXPECT_EQ(number("local w, h = qvk.img.get_size(4) return w * 100 + h"), 503);
    // Past the end: the line, then slot 0 (empty: nothing).
    {
        print_probe probe;
        EXPECT_EQ(result_count(L, "qvk.img.get_size(9999)"), 0);
        EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::get_index_valid( 9999 )index too high, maximum is 15"));
    }
    ASSERT_EQ(run("qvk.img.read(0, '" + png + "')"), "");
    // Slot 0 now holds the 5 x 3 picture, so an index past the end gives its width. A script with
    // a wrong index thus works on slot 0 rather than on nothing.
    EXPECT_EQ(number("local w = qvk.img.get_size(9999) return w"), 5);

    // The current image: set, read through nil, cleared by erase.
    EXPECT_EQ(text("return qvk.img.set_lua_cur(4)"), "true");
    // The picture was written as RGBA, so it has 4 channels.
    EXPECT_EQ(number("local w, h, c = qvk.img.get_size_channel(nil) return c"), 4);
    ASSERT_EQ(run("qvk.img.erase(4)"), "");
    // The current image is a plain pointer into the bank. It has to be cleared together with the
    // image, or a later nil would reach a deleted one.
    EXPECT_EQ(img_lua_cur, nullptr);
    EXPECT_EQ(result_count(L, "qvk.img.get_size(nil)"), 0);
    EXPECT_EQ(text("return qvk.img.get_bind_filename(4)"), "");
    // ... and by a failed read that deletes the slot's image.
    EXPECT_EQ(text("return qvk.img.set_lua_cur(0)"), "true");
    EXPECT_EQ(result_count(L, "qvk.img.read_no_error(0, 'missing.png')"), 0);
    EXPECT_EQ(img_lua_cur, nullptr);
    // A failed read does not keep the old picture: the slot loses the image it had.
    EXPECT_EQ(bind_img_2d->img_at(0), nullptr);
    // A slot whose listed file can't be read leaves no current image.
    ASSERT_EQ(run("qvk.img.set_bind_filename(6, 'missing.png')"), "");
    // The lookup tries to load the listed name first, and its failure makes the call return false.
    EXPECT_EQ(text("return qvk.img.set_lua_cur(6)"), "false");
    EXPECT_EQ(img_lua_cur, nullptr);
    EXPECT_EQ(text("return qvk.img.set_lua_cur(-1)"), "false");

    // The 3D table: its own bank and current image.
    EXPECT_EQ(text("return qvk.img3d.set_size_channel(1, 2, 3, 4, 1)"), "true");
    // Four sizes in one number: 2 x 1000 + 3 x 100 + 4 x 10 + 1 = 2341.
    EXPECT_EQ(number("local w, h, d, c = qvk.img3d.get_size_channel(1) return w * 1000 + h * 100 + d * 10 + c"),
              2341);
    EXPECT_EQ(text("return qvk.img3d.get_format_name(1)"), "Red Int8");
    ASSERT_NE(bind_img_3d->img_at(1), nullptr);
    // An image that only got a size counts as having no data. The 3D table has no function that
    // writes pixels, so the flag is cleared by hand to let the image become the current one.
    bind_img_3d->img_at(1)->no_data = 0;
    EXPECT_EQ(text("return qvk.img3d.set_lua_cur(1)"), "true");
    // The 3D current image is a pointer separate from img_lua_cur, and erase clears it in the same
    // way.
    EXPECT_EQ(img3d_lua_cur, bind_img_3d->img_at(1));
    ASSERT_EQ(run("qvk.img3d.erase(1)"), "");
    EXPECT_EQ(img3d_lua_cur, nullptr);
}

TEST_F(lua_img_test, SlotsReadNamesAndSaves)
{
    const std::string png = make_png("pic", 4, 2);
    {
        print_probe probe;
        EXPECT_EQ(result_count(L, "qvk.img.read(2, '')"), 0);
        EXPECT_TRUE(probe.has("lua::n_img::read() : can't read image  in bind 2"));
    }
    {
        print_probe probe;
        // The same failure as above, again with no value returned, but without the printed line.
        EXPECT_EQ(result_count(L, "qvk.img.read_no_error(2, '')"), 0);
        EXPECT_FALSE(probe.has("can't read image"));
    }
    EXPECT_EQ(text("return qvk.img.read(1, '" + png + "')"), "true");
    // Names are kept relative to the default folder.
    EXPECT_EQ(text("return qvk.img.get_bind_filename(1)"), "pic.png");
    // The same file and time is not read again.
    const double stamp = number("return qvk.img.get_state_unique(1)");
    EXPECT_EQ(text("return qvk.img.read(1, '" + png + "')"), "true");
    EXPECT_EQ(number("return qvk.img.get_state_unique(1)"), stamp);

    // Names: clamped reads, modulo writes, the first equal name.
    ASSERT_EQ(run("qvk.img.set_bind_filename(0, 'first.png') qvk.img.set_bind_filename(-1, 'last.png')"), "");
    EXPECT_EQ(text("return qvk.img.get_bind_filename(-5)"), "first.png");
    EXPECT_EQ(text("return qvk.img.get_bind_filename(15)"), "last.png");
    EXPECT_EQ(text("return qvk.img.get_bind_filename(99)"), "last.png");
    EXPECT_EQ(number("return qvk.img.get_bind_index('last.png')"), 15);
    // Slots 0 and 1 have names by now, so the first empty one is 2.
    EXPECT_EQ(number("return qvk.img.get_bind_index('')"), 2);
    // Names are compared with their case, and no match returns no value.
    EXPECT_EQ(result_count(L, "qvk.img.get_bind_index('LAST.png')"), 0);
    // Without a second argument the name is emptied.
    ASSERT_EQ(run("qvk.img.set_bind_filename(15)"), "");
    EXPECT_EQ(text("return qvk.img.get_bind_filename(15)"), "");

    // Swap exchanges images and names and stamps both.
    ASSERT_EQ(run("qvk.img.swap(1, 3)"), "");
    // Slot 3 was empty, so after the exchange slot 1 is.
    EXPECT_EQ(result_count(L, "qvk.img.get_size(1)"), 0);
    EXPECT_EQ(number("return qvk.img.get_size(3)"), 4);
    // The picture is the same, but its place is not, so the stamp must be a new one for anything
    // that watches slot 3.
    EXPECT_NE(number("return qvk.img.get_state_unique(3)"), stamp);
    EXPECT_EQ(text("return qvk.img.get_bind_filename(3)"), "pic.png");

    // Saves: an empty slot, a PNG by its extension, the default type with a
    // third argument.
    {
        print_probe probe;
        EXPECT_EQ(text("return qvk.img.save(5, 'nothing.png')"), "false");
        // The line gives the name without its extension.
        EXPECT_TRUE(probe.has("no image in bind 5 to save as nothing"));
    }
    const std::string x = (folder / "x").string();
    EXPECT_EQ(text("return qvk.img.save(3, '" + x + ".png')"), "true");
    std::ifstream written(x + ".png", std::ios::binary);
    char signature[8] = {};
    written.read(signature, 8);
    // The type is checked by the eight bytes every PNG begins with, not by the file's name. The
    // length is given so that the comparison is over exactly eight bytes.
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    image_save_format = 0;
    const std::string y = (folder / "y").string();
    // With a third argument the extension of the name is dropped and image_save_format decides, so
    // a name ending in .png gives a .tga file here.
    EXPECT_EQ(text("return qvk.img.save(3, '" + y + ".png', 'png')"), "true");
    EXPECT_TRUE(fs::exists(y + ".tga"));
    EXPECT_FALSE(fs::exists(y + ".png"));
    // Erase past the end erases slot 0.
    ASSERT_EQ(run("qvk.img.read(0, '" + png + "')"), "");
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.img.erase(40)"), "");
        EXPECT_TRUE(probe.has("get_index_valid( 40 )index too high, maximum is 15"));
    }
    // Index 40 fell back to slot 0, so the picture just read there is the one erased.
    EXPECT_EQ(bind_img_2d->img_at(0), nullptr);

    // The next free snapshot name, past the numbers already used.
    const o_str saved_dir(image_save_dir);
    const INT32 saved_index = image_save_index;
    const bool saved_dated = image_save_filename_with_date;
    image_save_dir.set(folder.string().c_str());
    image_save_index = 0;
    image_save_filename_with_date = false;
    const std::string first = text("return qvk.img.build_snap_filename(1, 2, 3)");
    // rfind() from position 0 matches only at the beginning, so this tests the prefix.
    EXPECT_EQ(first.rfind(folder.string() + "/", 0), 0u) << first;
    ASSERT_GE(first.size(), 6u);
    EXPECT_EQ(first.substr(first.size() - 6), "000001") << first;
    // Takes the first name. The index goes back to 0 below, so the search starts at 1 again and
    // has to step over the existing file to reach 000002.
    std::ofstream(first + ".png") << "taken";
    image_save_index = 0;
    const std::string second = text("return qvk.img.build_snap_filename()");
    // Says that the second name ends in 000002: replacing its last six characters by that number
    // must leave it unchanged.
    EXPECT_EQ(second.substr(0, second.size() - 6) + "000002", second) << second;
    EXPECT_NE(second, first);
    image_save_dir.set_str(saved_dir);
    image_save_index = saved_index;
    image_save_filename_with_date = saved_dated;
}

// The file reader held until the test lets it go.
std::atomic<bool> reader_open{false};
// The reader that gated_reader() passes its calls on to. It must be set before the gate is
// installed.
img_read_2d_fn held_reader = nullptr;
// Runs in a loader thread and waits there until reader_open is true, so a test can look at a slot
// while its file is surely still being read. The flag is atomic because the test's thread sets it.
c_img_2d* gated_reader(c_img_2d* image, C_PCHAR name, UINT8 a, UINT8 b, UINT8 c)
{
    while (!reader_open.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return held_reader(image, name, a, b, c);
}

// Asks the script again every 10 ms until the expression is true, or gives false once the time is
// over. The steady clock keeps the limit right when the system time is changed.
bool ready_within(lua_State* L, const std::string& code, double seconds)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
        if (lua_number(L, "if " + code + " then return 1 end return 0") == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(lua_img_test, AsynchronousReadsAndReadiness)
{
    const std::string png = make_png("pic", 3, 2);
    // From here on TearDown restores the reader, even if the case stops early.
    real_reader = img_read_2d_reader;
    held_reader = img_read_2d_reader;
    reader_open = false;
    // Installed last: a loader thread that came in earlier would find held_reader null or the gate
    // in an unknown state.
    img_read_2d_reader = &gated_reader;
    // The true only says that the request was queued. The fourth argument asks for the loader
    // threads.
    EXPECT_EQ(text("return qvk.img.read(6, '" + png + "', false, true)"), "true");
    // Certain and not a matter of timing, as the reader can't return before the gate opens.
    EXPECT_EQ(text("return qvk.img.is_ready(6)"), "false");
    reader_open = true;
    // The ten seconds are a limit, not a delay: the wait ends as soon as the slot is ready.
    EXPECT_TRUE(ready_within(L, "qvk.img.is_ready(6)", 10));
    EXPECT_EQ(number("return qvk.img.get_size(6)"), 3);
    // A queued request that reads nothing leaves the slot ready.
    EXPECT_EQ(text("return qvk.img.read(7, '', false, true)"), "true");
    EXPECT_TRUE(ready_within(L, "qvk.img.is_ready(7)", 10));
    // Indices the bank refuses.
    print_probe probe;
    // No fallback here: get_size() turns an index past the end into slot 0, whereas is_ready()
    // refuses it. 16 is the first index past the end.
    EXPECT_EQ(text("return qvk.img.is_ready(16)"), "false");
    EXPECT_EQ(text("return qvk.img.is_ready(-2)"), "false");
    EXPECT_TRUE(probe.has("is_index_valid( 16 )index too high, maximum is 15"));
    EXPECT_TRUE(probe.has("is_index_valid( -2 ) index too low, start at 0, and -1 for cur"));
    // No loader thread may still be inside gated_reader() when TearDown puts the real reader back.
    bind_img_2d->stop_threads();
}

// A grey 8-bit image of the bytes given, written through the script.
void grey_row(lua_State* L, int slot, const std::vector<int>& bytes, int height = 1)
{
    // The number of bytes must be a multiple of the height: 9 bytes in 3 rows give a width of 3.
    const int w = static_cast<int>(bytes.size()) / height;
    std::string code = "local i = " + std::to_string(slot) + " qvk.img.set_size_channel(i, " + std::to_string(w) +
                       ", " + std::to_string(height) + ", 1)\n";
    // Byte k goes to column k % w of row k / w. Values are written as byte / 256 and read back as
    // byte / 255: a 40 goes in as 40 / 256 and comes out as 40 / 255.
    for (int k = 0; k < static_cast<int>(bytes.size()); k++)
        code += "qvk.img.set_color_xy(i, " + std::to_string(k % w) + ", " + std::to_string(k / w) + ", " +
                std::to_string(bytes[k]) + " / 256)\n";
    // An ASSERT here leaves only this helper. The calling case goes on.
    ASSERT_EQ(lua_run(L, code), "");
}

TEST_F(lua_img_test, SamplingRules)
{
    // Four columns of one row: a nearest sample takes column u x 4 without its fraction.
    grey_row(L, 1, {10, 20, 30, 40});
    struct sample_case {
        const char* args;  // u, v, channel, clamp, linear
        double byte;
    };
    // Without clamp, -0.1 gives -0.4, cut to column 0 (10), but -0.3 gives -1.2, cut to -1 and
    // wrapped to column 3 (40). 1.3 gives 5.2, so column 5 wraps to 1 (20). Exactly 1 stays on the
    // last column. Linear sampling has no half-pixel shift: 0.375 x 4 = 1.5 lies midway between 20
    // and 30, so 25. In the row with 1 and 0 the 0 means false, as a linear sample at 2.4 would
    // give 34. A u that is not a number gives column 0.
    const sample_case cases[] = {
        {"-0.1, 0, 1, false, false", 10}, {"-0.3, 0, 1, false, false", 40}, {"1, 0, 1, false, false", 40},
        {"1, 0, 1, false, true", 40},     {"1, 0, 1, true, false", 40},     {"-1, 0, 1, true, false", 10},
        {"0.5, 0, 1, true, false", 30},   {"0.375, 0, 1, true, true", 25},  {"0.6, 0, 1, 1, 0", 30},
        {"1.3, 0, 1, false, false", 20},  {"0 / 0, 0, 1, true, false", 10},
    };
    for (const sample_case& c : cases)
        EXPECT_NEAR(number(std::string("return qvk.img.get_component_uv(1, ") + c.args + ")"), c.byte / 255.0, 1e-6)
            << c.args;
    // A grey image has no green: 1; its own channel is the byte.
    EXPECT_EQ(number("return qvk.img.get_component_xy(1, 2, 0, 2)"), 1);
    EXPECT_NEAR(number("return qvk.img.get_component_xy(1, 2, 0, 1)"), 30 / 255.0, 1e-6);
    // Column 4 is outside the image: a single component then reads as 1, the whole colour as 0.
    EXPECT_EQ(number("return qvk.img.get_component_xy(1, 4, 0, 1)"), 1);
    EXPECT_EQ(number("return qvk.img.get_color_xy(1, 4, 0)"), 0);
    // The rectangle is first and last x, then first and last y, with both ends included, as the 40
    // is in column 3. With the ends reversed, as below, it is empty and gives 0.
    EXPECT_NEAR(number("return qvk.img.get_component_max_rect_xy(1, 0, 3, 0, 0, 1)"), 40 / 255.0, 1e-6);
    EXPECT_EQ(number("return qvk.img.get_component_max_rect_xy(1, 3, 0, 0, 0, 1)"), 0);

    // A uniform image has no gradient in any mode.
    grey_row(L, 2, {50, 50, 50, 50, 50, 50, 50, 50, 50}, 3);
    // The two words are clamp and linear, in all four combinations.
    for (const char* mode : {"true, false", "true, true", "false, false", "false, true"}) {
        // The absolute values keep two opposite errors from adding up to 0.
        EXPECT_EQ(number(std::string("local a, b = qvk.img.get_gradient_uv(2, 0.4, 0.7, 1, ") + mode +
                         ") return math.abs(a) + math.abs(b)"),
                  0)
            << mode;
        EXPECT_EQ(number(std::string("local a, b = qvk.img.get_gradient_uv_ellipse(2, 0.5, 0.5, 0.2, 0.3, 7, 1, ") +
                         mode + ") return math.abs(a) + math.abs(b)"),
                  0)
            << mode;
    }
    // Ellipses: no points gives 0; four points sample right, down, left, up.
    grey_row(L, 3, {250, 40, 250, 30, 250, 10, 250, 20, 250}, 3);
    // The mean of no samples is given as 0 instead of a division by zero.
    EXPECT_EQ(number("return qvk.img.get_component_uv_ellipse(3, 0.5, 0.5, 0.34, 0.34, 0, 1, true)"), 0);
    // On the 3 x 3 image the points fall on the middles of the sides: right 10, down 20, left 30
    // and up 40, with a mean of 25. The centre and the corners hold 250, so one wrong sample would
    // show clearly.
    EXPECT_NEAR(number("return qvk.img.get_component_uv_ellipse(3, 0.5, 0.5, 1/3, 1/3, 4, 1, true)"),
                (10 + 20 + 30 + 40) / 4.0 / 255.0, 1e-6);
    // A gradient along u, nearest: the cell's two columns.
    grey_row(L, 4, {0, 100, 0, 100}, 2);
    // Both rows are 0, 100, so the step along u is 100 and the step along v is 0.
    EXPECT_NEAR(number("local a, b = qvk.img.get_gradient_uv(4, 0.2, 0.2, 1, true) return a"), 100 / 255.0, 1e-6);
    EXPECT_EQ(number("local a, b = qvk.img.get_gradient_uv(4, 0.2, 0.2, 1, true) return b"), 0);
    // A slot that holds no pixels gives the neutral results.
    ASSERT_EQ(run("qvk.img.set_size_channel(5, 2, 2, 4)"), "");
    // The slot has a size but no pixels written, and all four components come back as 0, alpha
    // included.
    EXPECT_EQ(number("local r, g, b, a = qvk.img.get_color_uv(5, 0, 0, true) return r + g + b + a"), 0);
}

TEST_F(lua_img_test, WritingPixels)
{
    ASSERT_EQ(text("return qvk.img.set_size_channel(1, 2, 2, 4)"), "true");
    c_img_2d* image = bind_img_2d->img_at(1);
    ASSERT_NE(image, nullptr);
    // A size alone does not make the image exist. The first written pixel does.
    EXPECT_EQ(text("return qvk.img.exist(1)"), "false");
    ASSERT_EQ(run("qvk.img.set_color_xy(1, 0, 0, 0.1, 0.2, 0.3, 0.4)"), "");
    EXPECT_EQ(text("return qvk.img.exist(1)"), "true");
    const double before = number("return qvk.img.get_state_unique(1)");
    // One value is a grey: it goes to red, green and blue and leaves alpha alone, which stays at
    // the 102 of the earlier 0.4.
    ASSERT_EQ(run("qvk.img.set_color_xy(1, 0, 0, 0.5)"), "");
    EXPECT_EQ(image->data[0], 128);
    EXPECT_EQ(image->data[1], 128);
    EXPECT_EQ(image->data[2], 128);
    EXPECT_EQ(image->data[3], 102);
    const double after = number("return qvk.img.get_state_unique(1)");
    EXPECT_NE(after, before);
    ASSERT_EQ(run("qvk.img.get_size(1) qvk.img.get_color_xy(1, 0, 0) qvk.img.get_format_name(1)"), "");
    // Reading must not change the stamp, or everything that watches it would take the image for a
    // new one after each look.
    EXPECT_EQ(number("return qvk.img.get_state_unique(1)"), after);
    // A table of three also leaves alpha alone. Pixel (1, 0) starts at byte 4, so its alpha is
    // byte 7, still 0.
    ASSERT_EQ(run("qvk.img.set_color_xy(1, 1, 0, {1, 1, 1})"), "");
    EXPECT_EQ(image->data[4], 255);
    EXPECT_EQ(image->data[7], 0);
    EXPECT_NEAR(number("local r, g, b, a = qvk.img.get_color_xy(1, 0, 0) return a"), 102 / 255.0, 1e-6);

    // BGRA: the given red lands in the first byte.
    c_img_2d* bgra = bind_img_2d->get_or_create(2);
    ASSERT_EQ(bgra->set_format_and_alloc(1, 1, qvk::BGRA_INT8, "test"), 0);
    ASSERT_EQ(run("qvk.img.set_color_xy(2, 0, 0, 0.5, 0.25, 0.125, 1)"), "");
    EXPECT_EQ(bgra->data[0], 128);
    EXPECT_EQ(bgra->data[1], 64);
    EXPECT_EQ(bgra->data[2], 32);
    EXPECT_EQ(bgra->data[3], 255);
    EXPECT_NEAR(number("local r, g, b = qvk.img.get_color_xy(2, 0, 0) return b"), 128 / 255.0, 1e-6);

    // Refusals are printed.
    print_probe probe;
    // The image is 2 wide, so x = 2 is the first column outside. Both calls print a line and raise
    // no error, so the script goes on to its second line.
    ASSERT_EQ(run("qvk.img.set_color_xy(1, 2, 0, 1)\nqvk.img.set_color_xy(9, 0, 0, 1)"), "");
    EXPECT_TRUE(probe.has("lua::n_img::set_color_xy() : 2,0 invalid x,y"));
    EXPECT_TRUE(probe.has("lua::n_img::set_color_xy() : No image for bind 9"));
}

TEST_F(lua_img_test, SizesFormatsAndCopies)
{
    EXPECT_EQ(text("return qvk.img.set_size_channel(3, 4, 4, 3)"), "true");
    EXPECT_EQ(text("return qvk.img.get_format_name(3)"), "RGB Int8");
    EXPECT_EQ(number("return qvk.img.get_channel(3)"), 3);
    EXPECT_EQ(text("return qvk.img.exist(3)"), "false");
    {
        print_probe probe;
        EXPECT_EQ(text("return qvk.img.set_size_channel(4, 8, 4, 5)"), "false");
        EXPECT_TRUE(probe.has("qvk::c_pixel_format::make_format_from_channel_type() channel_nb 5 not supported"));
    }
    // The size asked is kept, with no pixels.
    EXPECT_EQ(text("return qvk.img.get_format_name(4)"), "Unknown");
    // The refused format still leaves the size: 8 x 10 + 4 = 84.
    EXPECT_EQ(number("local w, h = qvk.img.get_size(4) return w * 10 + h"), 84);
    EXPECT_EQ(bind_img_2d->img_at(4)->no_data, 1);
    EXPECT_EQ(text("return qvk.img.exist(4)"), "false");
    // Neither -1 nor nil without a current image names a slot to resize, whereas set_cpu_keep()
    // below accepts -1.
    EXPECT_EQ(text("return qvk.img.set_size_channel(-1, 4, 4, 3)"), "false");
    EXPECT_EQ(text("return qvk.img.set_size_channel(nil, 4, 4, 3)"), "false");
    EXPECT_EQ(text("return qvk.img.set_cpu_keep(3, true)"), "true");
    EXPECT_EQ(bind_img_2d->img_at(3)->cpu_keep, 1);
    EXPECT_EQ(text("return qvk.img.set_cpu_keep(-1, 0)"), "true");  // -1: the current slot, 0 here
    EXPECT_EQ(bind_img_2d->img_at(0)->cpu_keep, 0);

    // Each slot takes eight numbers here: 2 x 8 + 3 = 19, and 6 x 8 + 3 = 51.
    EXPECT_EQ(number("return qvk.img.make_tex_index(2, 3)"), 19);
    EXPECT_EQ(number("return qvk.img.make_tex_index(6, 3)"), 51);
    // The registered output replaces the computed 51 by 12 until the reset below.
    GOL::fbo_output_set_color(3, 12);
    EXPECT_EQ(number("return qvk.img.make_tex_index(6, 3)"), 12);
    GOL::fbo_outputs_reset();

    // A 4 x 4 source whose pixel (x, y) holds 10 x + y in red.
    std::string fill = "qvk.img.set_size_channel(1, 4, 4, 4)\n";
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            fill += "qvk.img.set_color_xy(1, " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                    std::to_string(10 * x + y) + " / 256, 0, 0, 1)\n";
    ASSERT_EQ(run(fill), "");
    struct copy_case {
        const char* args;  // x, y, width, height
        int width, height;
        int first;  // red byte at (0, 0) of the copy
    };
    // The rectangle is cut to the source. At 3, 3 only one pixel of the 4 x 4 is left, with red 10
    // x 3 + 3 = 33. From -2 a width of 3 covers -2 to 0, so only pixel (0, 0) remains. From 2 a
    // width of 9 is cut to 2, starting with red 20.
    const copy_case cases[] = {
        {"1, 1, 2, 2", 2, 2, 11}, {"3, 3, 4, 4", 1, 1, 33}, {"-2, -2, 3, 3", 1, 1, 0}, {"2, 0, 9, 1", 2, 1, 20},
    };
    for (const copy_case& c : cases) {
        ASSERT_EQ(run(std::string("qvk.img.copy(1, 2, ") + c.args + ")"), "") << c.args;
        // Each copy gives slot 2 a new size, so nothing of the copy before may remain.
        EXPECT_EQ(number("local w, h = qvk.img.get_size(2) return w * 10 + h"), c.width * 10 + c.height) << c.args;
        EXPECT_EQ(bind_img_2d->img_at(2)->data[0], c.first) << c.args;
    }
    ASSERT_EQ(run("qvk.img.copy(1, 2, 1, 1, 2, 2)"), "");
    // Four bytes for one pixel plus one row of two pixels make byte 12. That pixel comes from (2,
    // 2) of the source, hence 22.
    EXPECT_EQ(bind_img_2d->img_at(2)->data[4 * 1 + 2 * 4 * 1 + 0], 22);  // (1, 1) of the copy
    EXPECT_EQ(text("return qvk.img.exist(2)"), "true");
    // Into itself: the rectangle moves to the origin.
    ASSERT_EQ(run("qvk.img.copy(1, 1, 2, 2, 2, 2)"), "");
    // The image shrinks to the rectangle, which is read from the same pixels it replaces. The old
    // corner (2, 2) is now the first pixel.
    EXPECT_EQ(number("return qvk.img.get_size(1)"), 2);
    EXPECT_EQ(bind_img_2d->img_at(1)->data[0], 22);
}

}  // namespace

// ---------------------------------------------------------------- with a real GL context

#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/tex_fixture.h"
#undef Bool
#undef None

TEST_F(lua_img_test, GpuMovesGiveBackThePixels)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Keeps the global texture settings, which the next line changes, for the restore() at the
    // end.
    tex_settings_saved settings;
    tex_settings_plain();
    // Gives the texture table as many entries as the bank has slots, since a slot and its texture
    // share their index.
    c_tex2d_base::alloc(bind_img_2d->size);
    // Red and blue differ in each of the 8 pixels, so a swapped row, column or channel would show
    // in the comparison.
    std::string fill = "qvk.img.set_size_channel(2, 4, 2, 4)\n";
    for (int k = 0; k < 8; k++)
        fill += "qvk.img.set_color_xy(2, " + std::to_string(k % 4) + ", " + std::to_string(k / 4) + ", " +
                std::to_string(k * 20) + " / 256, 0.5, " + std::to_string(k) + " / 256, 1)\n";
    ASSERT_EQ(run(fill), "");
    c_img_2d* image = bind_img_2d->img_at(2);
    // A copy, because the image's own buffer is changed before the comparison.
    const std::vector<UINT8> sent(image->data, image->data + image->data_size);
    ASSERT_EQ(run("qvk.img.move_to_gpu(2)"), "");
    // The CPU pixels cleared and made smaller: the read-back brings the
    // texture's size and pixels.
    ASSERT_EQ(run("qvk.img.set_size_channel(2, 2, 1, 4) qvk.img.set_color_xy(2, 0, 0, 0, 0, 0, 0)"), "");
    ASSERT_EQ(run("qvk.img.move_from_gpu(2)"), "");
    // Fetched again after the read-back rather than relying on the earlier pointer.
    image = bind_img_2d->img_at(2);
    // 4 x 10 + 2 = 42: the size is that of the texture, not the 2 x 1 set just before.
    EXPECT_EQ(number("local w, h = qvk.img.get_size(2) return w * 10 + h"), 42);
    ASSERT_EQ(image->data_size, sent.size());
    EXPECT_EQ(std::vector<UINT8>(image->data, image->data + image->data_size), sent);
    EXPECT_EQ(text("return qvk.img.exist(2)"), "true");
    // An image never given a format reads nothing.
    print_probe probe;
    ASSERT_EQ(run("qvk.img.move_from_gpu(9)"), "");
    EXPECT_TRUE(probe.has("qvklua::n_img::move_from_gpu() BINDING in"));
    EXPECT_TRUE(probe.has("with invalid format"));
    // The call stops at the missing format, before any GL format is looked up for it.
    EXPECT_FALSE(probe.has("GOL::get_gl_format_from_channel_nb()"));
    EXPECT_EQ(bind_img_2d->img_at(9)->data, nullptr);

    // The texture copy into a slot without texture: redefined like the
    // source, level 0 copied (with the image copy of the GL in use).
    if (qgl::is_loaded(qgl::entry::glCopyImageSubData)) {
        // The setting is a global: switched on for this one call, as the GL function is known to
        // be loaded, and put back at once.
        const bool can = GOL::copy_image_sub_can;
        GOL::copy_image_sub_can = true;
        ASSERT_EQ(run("qvk.img.copy_tex_to_tex(2, 3) qvk.img.move_from_gpu(3)"), "");
        GOL::copy_image_sub_can = can;
        c_img_2d* copy = bind_img_2d->img_at(3);
        // Slot 3 had no image before, so its format and pixels can only have come through the
        // copied texture and the read-back.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(text("return qvk.img.get_format_name(3)"), "RGBA Int8");
        ASSERT_EQ(copy->data_size, sent.size());
        EXPECT_EQ(std::vector<UINT8>(copy->data, copy->data + copy->data_size), sent);
    }
    // Done while the GL context still stands, as ctx is destroyed when the case returns.
    tex_tables_reset();
    settings.restore();
}
