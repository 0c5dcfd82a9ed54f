// The real program refuses bad script arguments and bad files, and counts
// repeated errors instead of flooding its log: a user script whose error
// text changes every frame and that misses a class every frame; calls with
// too-short tables, integers and counts past 32 bits, Hilbert sides past what fits,
// flex shapes past what a lattice may hold; TGA files in the user folder that
// end early; and a script stuck in a loop, which SIGTERM still ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// A TGA header: id length, type, width, height, depth (no colour map).
std::string tga_header(int id_length, int type, int width, int height, int depth)
{
    std::string h(18, '\0');
    h[0] = static_cast<char>(id_length);
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(depth);
    return h;
}

}  // namespace

// An error raised every frame with the frame number in its text, and a
// class looked up every frame that does not exist: the class's line is
// printed once, then counted; the error's place says a few of its
// different messages, then counts the others together; the counts come at
// most once a second.
TEST(BadInputEndToEnd, ErrorsWhoseTextChangesEveryFrameArePrintedAFewTimesPerPlace)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script("FRAME = (FRAME or 0) + 1\n"
                      "qvk.obj.find_first_by_class_name(\"no_such_class_\" .. FRAME)\n"
                      "error(\"E2E failing in frame \" .. FRAME)\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << tail_of(read_text(log));
    // Both places have told their counts at least twice: over two seconds of
    // frames (the error's place counting its other messages).
    ASSERT_TRUE(log_shows(program, log, "other messages : ERROR ", 60, 2)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "can't find object of class no_such_class_1 (repeated ", 60, 2))
        << tail_of(read_text(log));
    const std::string during = read_text(log);
    // The lines said in full (the count lines begin with the first of them).
    const auto said = [&](const std::string& what) {
        int n = 0;
        std::istringstream in(during);
        for (std::string line; std::getline(in, line);)
            n += line.find(what) != std::string::npos && line.find("(repeated ") == std::string::npos;
        return n;
    };
    // Four different messages, then the first of the others (said as the
    // place's other messages are counted from then on).
    EXPECT_EQ(said("E2E failing in frame"), 5) << tail_of(during);
    EXPECT_GE(lines_with(during, "other messages : ERROR "), 1) << tail_of(during);
    EXPECT_EQ(said("can't find object of class no_such_class_"), 1) << tail_of(during);
    EXPECT_EQ(said("can't find object of class no_such_class_1"), 1) << tail_of(during);
    EXPECT_GE(lines_with(during, "can't find object of class no_such_class_1 (repeated "), 1) << tail_of(during);
    EXPECT_LT(lines_with(during, "(repeated "), 40) << tail_of(during);
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// A refusal said every frame from one line of a script (a bank picture
// that is not there, read by qvk.img.read): printed once in full, then
// counted by lines that begin with its message, never with the key of its
// place (the function and the script's file and line).
TEST(BadInputEndToEnd, ARepeatedRefusalIsCountedByLinesBeginningWithItsMessage)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string absent = folder.user() + "/absent.png";
    folder.set_script("qvk.img.read(1, \"" + absent + "\")\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    const std::string message = "!!! ERR-> lua::n_img::read() : can't read image " + absent + " in bind 1";
    // Its count told twice: a second and ten seconds after the line.
    ASSERT_TRUE(wait_until(program, 90, [&] { return lines_with(read_text(log), message + " (repeated ") >= 2; }))
        << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, message + "\n"), 1) << tail_of(text);
    EXPECT_EQ(lines_with(text, "qvklua::n_img::read"), 0) << tail_of(text);
    EXPECT_EQ(lines_with(text, "main.lua:1 (repeated"), 0) << tail_of(text);
    // Every count line of the script's refusals is one of its message's.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("(repeated ") != std::string::npos && line.find("n_img") != std::string::npos) {
            EXPECT_NE(line.find(message + " (repeated "), std::string::npos) << line;
        }
}

// Script arguments that do not fit are refused with a message, and what
// fits still works.
TEST(BadInputEndToEnd, ArgumentsThatDoNotFitAreRefused)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    // A 2 x 2 image whose pixels are all (0x40, 0x80, 0xC0) as blue, green,
    // red: read into slot 12 with its copy kept on the CPU.
    write_text(folder.user() + "/slot12.tga", tga_header(0, 2, 2, 2, 24) + std::string("\x40\x80\xC0\x40\x80\xC0\x40\x80\xC0\x40\x80\xC0", 12));
    folder.set_script("SLOT12 = \"" + folder.user() + "/slot12.tga\"\n" + R"LUA(
if not E2E then
  E2E = true
  local function try(name, f, ...)
    local ok, err = pcall(f, ...)
    qvk.print("E2E " .. name .. " " .. tostring(ok) .. " " .. tostring(err))
  end
  -- Integers past 32 bits: never read as their low bits (slot 12, x = 1).
  qvk.print("E2E slot 12 read " .. tostring(qvk.img.read(12, SLOT12, false, false, true)))
  try("exist past 32 bits", qvk.img.exist, 2^32 + 12)
  try("color past 32 bits", qvk.img.get_color_xy, 12, 2^32 + 1, 1)
  qvk.print("E2E slot 12 fits " .. tostring(qvk.img.exist(12)) .. " " .. string.format("%.3f", qvk.img.get_color_xy(12, 1, 1)))
  -- Object numbers past 32 bits and references past their bits find
  -- nothing, and the error names the number given, not the object of its
  -- low bits (which exists).
  qvk.print("E2E object 5 is there " .. tostring(qvk.obj.get_by_id(5) ~= nil))
  qvk.print("E2E object 5 by get is there " .. tostring(qvk.obj.get(5) ~= nil))
  try("get_by_id past 32 bits", qvk.obj.get_by_id, 2^32 + 5)
  try("get past 32 bits", qvk.obj.get, 2^32 + 5)
  qvk.print("E2E get_with_ud past 32 bits " .. tostring((qvk.obj.get_with_ud(2^33 + 5))))
  qvk.print("E2E is_ref of no kind " .. tostring(qvk.obj.is_ref(0x3000000 + 0x1000005)))
  try("get_name of no kind", qvk.obj.get_name, 0x3000000 + 0x1000005)
  try("gol table", gol.draw_g_uv_xyz_uv_xyz_table, {1, 2, 3})
  try("gol lines", gol.draw_lines_3d, {0, 0, 0, 1, 1, 1}, 2^21)
  try("gol attrib", gol.set_attrib_uv, {0, 0, 1, 1}, 2^21, 1)
  try("array new", qvk.array.new_fp32, 2^32 + 3)
  try("array resize", function() local a = qvk.array.new_uint8(4) a:resize(2^32 + 3) end)
  qvk.print("E2E array fits " .. #qvk.array.new_fp32(5))
  try("hilbert d", qvk.math.convert_hilbert_d_to_xy, 5, 2^30 + 1)
  try("hilbert xy", qvk.math.convert_hilbert_xy_to_d, 1, 1, 65536)
  try("hilbert nan", qvk.math.convert_hilbert_d_to_xy, 0/0, 4)
  try("hilbert nan side", qvk.math.convert_hilbert_d_to_xy, 5, 0/0)
  try("hilbert inf", qvk.math.convert_hilbert_xy_to_d, 1, 1/0, 4)
  local x, y = qvk.math.convert_hilbert_d_to_xy(3, 2)
  qvk.print("E2E hilbert fits " .. x .. " " .. y)
  local f = qvk.obj.create_by_cid("bdd_flex")
  local flex = qvk.bdd.flex
  flex.create_begin(f)
  qvk.print("E2E big box " .. tostring(flex.append_box(f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000, 3000, 3000, 1, 1, true, 1)) .. " " .. flex.get_particle_nb(f))
  qvk.print("E2E masked box " .. tostring(flex.append_box(f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100000, 100000, 1, 1, 1, false, 1, true, false, 0, 0, {1, 0, 1})) .. " " .. flex.get_particle_nb(f))
  qvk.print("E2E big ball " .. tostring(flex.append_sphere(f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000, 1, 1, false, 1)) .. " " .. flex.get_particle_nb(f))
  qvk.print("E2E big cloth " .. tostring(flex.append_cloth_grid(f, 0, 0, 0, 1, 1, 1, 2, 0, 100000, 100000, true, 1, 1, false, 1, 1, false, 1, 1)) .. " " .. flex.get_particle_nb(f))
  qvk.print("E2E small box " .. tostring(flex.append_box(f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 1, 1, true, 1)) .. " " .. flex.get_particle_nb(f))
  qvk.os.exit(false, false)
end
)LUA");
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    const struct {
        const char* line;
    } rows[] = {
        {"E2E slot 12 read true"},
        {"E2E exist past 32 bits false"},
        {"at position 1 the number 4294967308 does not fit in 32 bits"},
        {"E2E color past 32 bits false"},
        {"at position 2 the number 4294967297 does not fit in 32 bits"},
        {"E2E object 5 is there true"},
        {"E2E object 5 by get is there true"},
        {"E2E get_by_id past 32 bits false"},
        {"can't find object 4294967301"},
        {"E2E get past 32 bits false"},
        {"can't find object number 4294967301"},
        {"E2E get_with_ud past 32 bits nil"},
        {"lua::n_obj::get_with_ud() : can't find object 8589934597"},
        {"E2E is_ref of no kind false"},
        {"lua::n_obj::is_ref() : 4000005 is not an obj ref"},
        {"E2E get_name of no kind false"},
        {"ref 0x4000005 -> this is not a valid ref"},
        // The red of the pixel, 0xC0 / 255.
        {"E2E slot 12 fits true 0.753"},
        {"E2E gol table true"},
        {"E2E gol lines false nb 2097152 is too large: 2097150 entries past the table's end (at most 1048576)."},
        {"E2E gol attrib false nb 2097152 is too large: 2097151 entries past the table's end (at most 1048576)."},
        {"E2E array new false"},
        {"qvklua::n_array::new: count 4294967299 is more than an array holds (2147483647 elements)"},
        {"qvklua::n_array::resize: count 4294967299 is more than an array holds (2147483647 elements)"},
        {"E2E array fits 5"},
        {"E2E hilbert d false"},
        {"the side 1073741825 is above 32768"},
        {"E2E hilbert nan false"},
        {"at position 1 no number but a NaN"},
        {"E2E hilbert nan side false"},
        {"at position 2 no number but a NaN"},
        {"E2E hilbert inf false"},
        {"at position 2 no number but a Infinity"},
        {"E2E hilbert xy false"},
        {"the side 65536 is above 32768"},
        {"E2E hilbert fits 1 0"},
        {"E2E big box false 0"},
        {"flex_create_grid() a shape of 27000000000 lattice points is more than 16777216 : nothing appended."},
        {"E2E masked box false 0"},
        {"flex_create_grid() a shape of 10000000000 lattice points is more than 16777216"},
        {"E2E big ball false 0"},
        {"flex_create_sphere() a shape of 27000000000 lattice points"},
        {"E2E big cloth false 0"},
        {"flex_create_cloth_grid() a shape of 10000000000 lattice points"},
        // The mask given last stays: its second column is left out.
        {"E2E small box true 6"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(lines_with(log, r.line), 1) << r.line << "\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "C++ exception"), 0) << tail_of(log);
}

// A TGA file that ends early inside its pixels is refused with the reader's
// error by the image library's path (the default); the project's own reader
// keeps the pixels read. A file whose identification field runs past its
// end is refused by both; a whole file loads.
TEST(BadInputEndToEnd, TgaFilesThatEndEarly)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    for (const bool custom : {false, true}) {
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        // 23 bytes: a 2 x 2 image whose identification field claims 200 bytes.
        write_text(user + "/id_past_end.tga", tga_header(200, 2, 2, 2, 24) + std::string(5, '\x40'));
        // 100 x 100 run-length pixels: a run of 128, then a raw packet of 128
        // pixels whose values end after 320 of their 384 bytes.
        write_text(user + "/rle_cut.tga",
                   tga_header(0, 10, 100, 100, 24) + "\xFF\x10\x20\x30\x7F" + std::string(320, '\x55'));
        // A whole 2 x 2 plain file.
        write_text(user + "/whole.tga", tga_header(0, 2, 2, 2, 24) + std::string(12, '\x7F'));
        folder.set_script("if not E2E then\n"
                          "  E2E = true\n"
                          "  param.set(qvk.obj.find_first_by_class_name(\"img_master\"), \"tga_read_custom\", " +
                          std::string(custom ? "1" : "0") + ")\n"
                          "  local user = \"" + user + "\"\n"
                          "  for i, name in ipairs({\"id_past_end\", \"rle_cut\", \"whole\"}) do\n"
                          "    local ok = qvk.img.read(i, user .. \"/\" .. name .. \".tga\")\n"
                          "    local w, h = qvk.img.get_size(i)\n"
                          "    qvk.print(\"E2E \" .. name .. \" \" .. tostring(ok) .. \" \" .. tostring(w) .. \"x\" .. tostring(h))\n"
                          "  end\n"
                          "  qvk.os.exit(false, false)\n"
                          "end\n");
        ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
            << tail_of(read_text(folder.log()));
        const std::string log = read_text(folder.log());
        EXPECT_EQ(lines_with(log, "Can't read tga file : retcode 1030"), 1) << custom << tail_of(log);
        EXPECT_EQ(lines_with(log, "Can't read tga file : retcode 1025"), custom ? 0 : 1) << custom << tail_of(log);
        // The kept image is read again when the image banks load their
        // slots: the line is then counted by the print layer.
        if (custom)
            EXPECT_GE(lines_with(log, "ends before its last pixel: 128 of 10000 pixels are there"), 1)
                << tail_of(log);
        else
            EXPECT_EQ(lines_with(log, "ends before its last pixel: 128 of 10000 pixels are there"), 1)
                << tail_of(log);
        EXPECT_EQ(lines_with(log, "E2E id_past_end true"), 0) << custom << tail_of(log);
        EXPECT_EQ(lines_with(log, "E2E rle_cut true 100x100"), custom ? 1 : 0) << custom << tail_of(log);
        EXPECT_EQ(lines_with(log, "E2E whole true 2x2"), 1) << custom << tail_of(log);
    }
}

// A script that never returns holds the view thread: SIGTERM's quit cannot
// run at the loop's top, so after its grace the program ends at once with
// status 1 and a line that says why.
TEST(BadInputEndToEnd, SigtermEndsAProgramWhoseScriptNeverReturns)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script("qvk.print(\"E2E stuck now\")\nwhile true do end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(log_shows(program, log, "E2E stuck now", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 1);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "SIGTERM received: the program quits without saving"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "the quit asked by SIGTERM was not taken within 10 s"), 1) << tail_of(text);
}
