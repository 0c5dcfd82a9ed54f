// The real program and the pixels of its images: a TGA file whose run
// runs past its picture is refused in front of the picture library with one
// line (the program runs on); a new image, and an image given a new size,
// start cleared; a particle module whose visibility image loses its pixels
// between its update and its draw (from the multiple node's copy hook)
// draws on without them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "image/picture_read_case.h"

using namespace qvk_e2e;

namespace {

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A grey 8-bit TGA file of `type` (3 plain, 11 run-length), `w` x `h`,
// its pixel bytes as given.
std::vector<unsigned char> grey_tga(unsigned char type, unsigned char w, unsigned char h,
                                    const std::vector<unsigned char>& pixels)
{
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = type;
    bytes[12] = w;
    bytes[14] = h;
    bytes[16] = 8;
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// Writes the file anew with a time on disk `later` seconds after the one
// it had, whatever the clock's grain. The new file, its time set, takes the
// old one's place in one step: the program never sees it half written.
void rewrite_later(const std::string& path, const std::vector<unsigned char>& bytes, int later)
{
    const std::string part = path + ".part";
    write_bytes(part, bytes);
    fs::last_write_time(part, fs::last_write_time(path) + std::chrono::seconds(later));
    fs::rename(part, path);
}

// The program just made: started, and its log showing `line` within 60 s.
void started_until(child_process& program, const std::string& log, const std::string& line)
{
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, line, 60)) << tail_of(read_text(log));
}

}  // namespace

TEST(ImagePixelsEndToEnd, ATgaRunPastItsPictureIsRefusedByTheTgaCheckAndEndsOnlyTheLibrarysHelperUnderAnotherName)
{
    // The file by its extension goes through the TGA layout check; the same
    // bytes under a name the program does not know go to the library as
    // they are, whose reader they drive past its buffer. Whether that ends
    // its helper depends on what lies past the buffer (the heap's layout,
    // which the paths of a run change): when it does, that is one line and
    // the read fails; when it does not, the picture is read with no line.
    // Either way the program runs on to its clean end.
    struct row {
        const char* name;
        const char* line;  // the one error line's start, after the file
        bool refused;      // by the TGA check
    };
    const row rows[] = {{"run.tga", " has a packet of 7 pixels past its last pixel (pixel 0 of 4)", true},
                        {"run.pic", ": its decoder crashed (signal ", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The library's overrun ends its helper where the C library's heap
        // checks catch it (SIGABRT in the plain build); under a sanitizer's
        // allocator the bytes the library (not instrumented) writes past its
        // buffer land in memory that allocator keeps aside, and nothing ends.
        if (!r.refused)
            continue;
#endif
        QVK_E2E_OPEN(server, folder);
        // 20 bytes written by hand: grey run-length (type 11), 2 x 2, 8
        // bits, then one run of 7 pixels of 0xC8.
        const std::string file = folder.path() + "/" + r.name;
        write_bytes(file, grey_tga(11, 2, 2, {0x86, 0xC8}));
        // With the default settings a TGA file goes to the picture library.
        folder.set_script("e2e = e2e or { n = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "if e2e.n == 5 then\n"
                          "  qvk.img.read(44, \"" + file + "\")\n"
                          "end\n"
                          "if e2e.n == 30 then\n"
                          "  qvk.print(\"E2E done \" .. tostring(qvk.img.exist(44)))\n"
                          "  qvk.os.quit(false, false, false, false)\n"
                          "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
        const std::string errors = unexpected_error_lines(text);
        const std::string line = (r.refused ? "IMG : tga file " : "IMG : Failed to read ") + file + r.line;
        if (r.refused || count_of(text, "E2E done false") == 1) {
            EXPECT_EQ(count_of(text, "E2E done false"), 1) << errors;
            EXPECT_EQ(lines_with(errors, line), 1) << errors;
        } else {
            EXPECT_EQ(count_of(text, "E2E done true"), 1) << tail_of(text);
            EXPECT_EQ(errors, "");
        }
    }
}

TEST(ImagePixelsEndToEnd, TgaFilesTheLibraryWouldMisreadAreRefusedAndALookAlikeIsReadAsATgaFile)
{
    // Bytes written by hand, read through the picture library (the default
    // settings), each with the size the script then sees and the line the
    // log shows.
    std::vector<unsigned char> map_without_type = grey_tga(11, 2, 2, {0x86, 0, 0, 0x83, 5});
    map_without_type[5] = 1;   // one colour-map entry ...
    map_without_type[7] = 24;  // ... of 24 bits, under a map type of 0
    std::vector<unsigned char> sparse_rows(18, 0);
    sparse_rows[2] = 10;
    sparse_rows[12] = 1;
    sparse_rows[15] = 1;  // 1 x 256
    sparse_rows[16] = 16;
    sparse_rows.insert(sparse_rows.end(), {0xFF, 1, 2, 0xFF, 3, 4});
    // 2 x 1 of 24 bits whose 66-byte identification and map type 77 make
    // it begin with "BM".
    std::vector<unsigned char> look_alike = {0x42, 0x4D, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0};
    look_alike.resize(look_alike.size() + 0x42, 0);
    look_alike.insert(look_alike.end(), {0, 0, 255, 0, 255, 0});
    struct row {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* size;
        const char* line;  // after "IMG : tga file <path>"
    };
    const row rows[] = {
        {"map.tga", map_without_type, "0x0", " counts 1 colour-map entries but has no colour map"},
        {"sparse.tga", sparse_rows, "0x0", " has 0 bytes of run-length data a row, fewer than its 2-byte pixel"},
        {"alike.tga", look_alike, "2x1", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string file, text;
        ASSERT_NO_FATAL_FAILURE(picture_row_case(r.name, r.bytes, r.size, file, text));
        if (r.line != nullptr)
            EXPECT_EQ(count_of(text, "IMG : tga file " + file + r.line), 1) << tail_of(text);
        else
            EXPECT_EQ(count_of(text, "FreeImage can't read image " + file), 0) << tail_of(text);
    }
}

TEST(ImagePixelsEndToEnd, ANewImageAndANewSizeStartCleared)
{
    QVK_E2E_OPEN(server, folder);
    // Slot 40 is filled white at 64 x 64, then made 32 x 32: its pixels are
    // cleared. Slot 41 is filled, erased, and slot 42 made at its size in
    // its place: cleared too.
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local function fill(slot)\n"
                      "  for y = 0, 63 do for x = 0, 63 do qvk.img.set_color_xy(slot, x, y, 1, 1, 1, 1) end end\n"
                      "end\n"
                      "local function show(what, slot)\n"
                      "  local r, g, b, a = qvk.img.get_color_xy(slot, 20, 20)\n"
                      "  local w, h = qvk.img.get_size(slot)\n"
                      "  qvk.print(string.format(\"E2E %s %dx%d %g %g %g %g\", what, w, h, r, g, b, a))\n"
                      "end\n"
                      "if e2e.n == 5 then\n"
                      "  qvk.img.set_size_channel(40, 64, 64, 4)\n"
                      "  fill(40)\n"
                      "  show(\"filled\", 40)\n"
                      "  qvk.img.set_size_channel(40, 32, 32, 4)\n"
                      "  show(\"resized\", 40)\n"
                      "  qvk.img.set_size_channel(41, 64, 64, 4)\n"
                      "  fill(41)\n"
                      "  qvk.img.erase(41)\n"
                      "  qvk.img.set_size_channel(42, 64, 64, 4)\n"
                      "  show(\"new\", 42)\n"
                      "end\n"
                      "if e2e.n == 10 then\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E filled 64x64 1 1 1 1\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E resized 32x32 0 0 0 0\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E new 64x64 0 0 0 0\n"), 1) << tail_of(text);
}

TEST(ImagePixelsEndToEnd, AVisibilityImageWithoutPixelsAtTheDrawIsNotRead)
{
    QVK_E2E_OPEN(server, folder);
    // Each copy draws its group (none here), then calls the script's hook.
    module_show_write(folder.user(), "",
                      "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n\tuse_multiple = Owner ;\n",
                      {{"fx_a.multiple", "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = LAYERS ;\n\t}\n"},
                       {"fx_a.part",
                        "bdd_particle ( Version 0 )\n\t{\n\tnb_max = 3 ;\n\tnb_min = 0 ;\n\tnb_by_sec = 0 ;\n"
                        "\tflow_continuous = ON ;\n\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n"
                        "\temission_speed_factor = 0 ;\n\tjitter_speed_abs = 0 ;\n\tjitter_factor_u = 0 ;\n"
                        "\tjitter_factor_v = 0 ;\n\tjitter_factor_axe = 0 ;\n\trender_size_life = OFF ;\n"
                        "\tvisibility_image = ON ;\n\tvisibility_image_bind = 40 ;\n\t}\n"}});
    // Every frame the image gets its 8 x 8 pixels back (the update finds
    // it ready); the first copy's hook then takes them away, before the
    // other particles are drawn.
    folder.set_script("e2e = e2e or { n = 0, shrunk = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "function qvk.bdd.hook_draw_multiple(index)\n"
                      "  if e2e.shrink then\n"
                      "    e2e.shrink = false\n"
                      "    qvk.img.set_size_channel(40, 0, 0, 4)\n"
                      "    e2e.shrunk = e2e.shrunk + 1\n"
                      "  end\n"
                      "end\n"
                      "local part = qvk.obj.get_from_top_by_class_no_error(\"bdd_particle\")\n"
                      "if part and not e2e.added then\n"
                      "  e2e.added = true\n"
                      "  qvk.bdd.add_particle_at(part, -1.5, 0, 0)\n"
                      "  qvk.bdd.add_particle_at(part, 0, 0, 0)\n"
                      "  qvk.bdd.add_particle_at(part, 1.5, 0, 0)\n"
                      "end\n"
                      "qvk.img.set_size_channel(40, 8, 8, 4)\n"
                      "e2e.shrink = true\n"
                      "if e2e.n == 120 then\n"
                      "  qvk.print(\"E2E shrunk \" .. (e2e.shrunk > 10 and \"often\" or tostring(e2e.shrunk)))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E shrunk often"), 1) << tail_of(text);
}

TEST(ImagePixelsEndToEnd, APictureFileChangedOnDiskIsReadAgain)
{
    QVK_E2E_OPEN(server, folder);
    // Grey TGA pictures written by hand: 8 x 8 first, then 16 x 16.
    auto square = [](int side) {
        return grey_tga(3, side, side, std::vector<unsigned char>(static_cast<size_t>(side * side), 0x80));
    };
    const std::string file = folder.path() + "/a.tga";
    const std::string marker = folder.path() + "/changed";
    write_bytes(file, square(8));
    folder.set_script("e2e = e2e or { n = 0, after = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end "
                      "return false end\n"
                      "if e2e.n == 5 then\n"
                      "  qvk.img.read(40, \"" + file + "\")\n"
                      "  local w, h = qvk.img.get_size(40)\n"
                      "  qvk.print(string.format(\"E2E first %dx%d\", w, h))\n"
                      "end\n"
                      "if e2e.n > 5 and exists(\"" + marker + "\") then\n"
                      "  e2e.after = e2e.after + 1\n"
                      "  if e2e.after == 50 then\n"
                      "    local w, h = qvk.img.get_size(40)\n"
                      "    qvk.print(string.format(\"E2E after %dx%d\", w, h))\n"
                      "    qvk.os.quit(false, false, false, false)\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_NO_FATAL_FAILURE(started_until(program, log, "E2E first 8x8"));
    rewrite_later(file, square(16), 5);
    write_text(marker, "1\n");
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E after 16x16"), 1) << tail_of(text);
}

TEST(ImagePixelsEndToEnd, TheTgaReadersBoxNamesTheCorruptFile)
{
    QVK_E2E_OPEN(server, folder);
    // This program's own TGA reader; a grey run-length 2 x 1 picture whose
    // one run of 5 pixels runs past its last row.
    write_text(folder.user() + "/default.img_master", "img_master ( Version 0 )\n\t{\n\ttga_read_custom = ON ;\n\t}\n");
    const std::string file = folder.path() + "/over.tga";
    write_bytes(file, grey_tga(11, 2, 1, {0x84, 9}));
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n == 5 then qvk.img.read(44, \"" + file + "\") end\n"
                      "if e2e.n == 20 then qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    // The box (and its line in the log) name the file, never an empty name.
    EXPECT_GE(count_of(text, "Error reading Tga file: " + file + "\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Error reading Tga file: \n"), 0) << tail_of(text);
}

TEST(ImagePixelsEndToEnd, APictureRewrittenWithBytesThatDoNotReadIsRefusedOnceUntilItChangesAgain)
{
    QVK_E2E_OPEN(server, folder);
    const std::string file = folder.path() + "/a.tga";
    const std::string bad = folder.path() + "/bad";
    const std::string good = folder.path() + "/good";
    write_bytes(file, grey_tga(3, 8, 8, std::vector<unsigned char>(64, 0x40)));
    // Slot 40 is asked for at every frame; once the picture is bad, the
    // script waits 10 s of frames before it says so.
    folder.set_script("e2e = e2e or { n = 0, bad_n = 0, good_n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end "
                      "return false end\n"
                      "local function show(what)\n"
                      "  local w, h = qvk.img.get_size(40)\n"
                      "  local r = qvk.img.get_color_xy(40, 3, 3)\n"
                      "  qvk.print(string.format(\"E2E %s %dx%d %.2f\", what, w, h, r))\n"
                      "end\n"
                      "if e2e.n == 5 then\n"
                      "  qvk.img.read(40, \"" + file + "\")\n"
                      "  show(\"first\")\n"
                      "end\n"
                      "if e2e.n > 5 then qvk.img.get_size(40) end\n"
                      "if e2e.n > 5 and exists(\"" + bad + "\") and not exists(\"" + good + "\") then\n"
                      "  e2e.bad_n = e2e.bad_n + 1\n"
                      "  e2e.bad_t = e2e.bad_t or os.time()\n"
                      "  if not e2e.held and e2e.bad_n >= 50 and os.time() - e2e.bad_t >= 11 then\n"
                      "    e2e.held = true\n"
                      "    show(\"held\")\n"
                      "  end\n"
                      "end\n"
                      "if e2e.held and exists(\"" + good + "\") then\n"
                      "  e2e.good_n = e2e.good_n + 1\n"
                      "  if e2e.good_n == 5 then\n"
                      "    show(\"good\")\n"
                      "    qvk.os.quit(false, false, false, false)\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_NO_FATAL_FAILURE(started_until(program, log, "E2E first 8x8 0.25"));
    // Bytes that are no picture, with a later time on disk.
    rewrite_later(file, std::vector<unsigned char>(40, 0xFF), 5);
    write_text(bad, "1\n");
    ASSERT_TRUE(log_shows(program, log, "E2E held 8x8", 90)) << tail_of(read_text(log));
    rewrite_later(file, grey_tga(3, 16, 16, std::vector<unsigned char>(256, 0xC0)), 10);
    write_text(good, "1\n");
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Failed to read"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E good 16x16 0.75"), 1) << tail_of(text);
}
