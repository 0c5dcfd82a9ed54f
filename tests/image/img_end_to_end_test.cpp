// The real program under its own X server: the image master's rows come
// from the user's parameter file at start, are in force in the running
// program, and are written back when the user quits with a save; a slot
// image freed after its upload stays with its texture.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/png_by_hand.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

// The user's image master file is loaded at start (its rows in force in the
// running program), and saving the environment from the keyboard (CTRL+S)
// writes every row of the master back, the loaded values kept; the program
// then quits cleanly on Escape twice.
TEST(ImageEndToEnd, MasterRowsLoadAndSaveWithTheEnvironment)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string master_file = user + "/default.img_master";

    // Three rows changed from their initial values.
    write_text(master_file, "img_master ( Version 0 )\n\t{\n"
                            "\tlib_used = FreeImage ;\n"
                            "\tnet_out_blk_size_max = 20000 ;\n"
                            "\tscale_on_load_size_min = 300 ;\n"
                            "\t}\n");

    const std::string log = folder.log();
    child_process program({binary()}, start, log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    sleep_ms(300);

    // CTRL+S over the window saves the environment, the key sent again until
    // the file is written. The program writes the rows in the order of its
    // table (ours had another order) and only those away from their initial
    // values.
    std::string saved;
    int failed_sends = 0;
    key_until(server.name(), "ctrl+s", 30, [&] {
        saved = read_text(master_file);
        return saved.find("\"FreeImage\"") != std::string::npos;
    }, &failed_sends);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 20, 200, 200, &failed_sends))
        << "the program did not end\n" << read_text(log);
    EXPECT_EQ(failed_sends, 0);
    EXPECT_EQ(program.exit_code(), 0);
    // The image class started with the environment.
    EXPECT_NE(read_text(log).find("c_img_2d::c_init() Done"), std::string::npos);

    // The loaded rows kept, in table order; the others at their initial
    // values are not written.
    EXPECT_EQ(value_of(saved, "lib_used"), "\"FreeImage\"") << saved << read_text(log);
    EXPECT_EQ(value_of(saved, "net_out_blk_size_max"), "20000") << saved;
    EXPECT_EQ(value_of(saved, "scale_on_load_size_min"), "300") << saved;
    EXPECT_LT(saved.find("lib_used"), saved.find("scale_on_load_size_min")) << saved;
    EXPECT_LT(saved.find("scale_on_load_size_min"), saved.find("net_out_blk_size_max")) << saved;
    EXPECT_EQ(value_of(saved, "reader_2d_thread_nb"), "<missing>") << saved;
    EXPECT_EQ(value_of(saved, "unimplemented_verbose"), "<missing>") << saved;
}

// The image library's formats are listed by the trigger poll once each time
// a script sets the trigger; a listing is never repeated while the trigger
// stays clear. FreeImage is bound by the first listing; on a machine without
// it (a library of its name holding none of its calls first on the path)
// that first ask says so in one line, a second ask says nothing more, no
// format is listed and the program goes on.
TEST(ImageEndToEnd, TheFormatListingIsMadeOncePerAsk)
{
    const struct {
        const char* name;
        bool freeimage_there;
    } cases[] = {{"FreeImage there", true}, {"FreeImage missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xvfb_server server;
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        write_text(folder.user() + "/default.img_master", "img_master ( Version 0 )\n\t{\n"
                                                          "\tlib_used = FreeImage ;\n"
                                                          "\t}\n");
        const std::string ask = folder.path() + "/ask.now";
        const std::string quit = folder.path() + "/quit.now";
        // Frames are counted from the first; the poll runs after each frame.
        folder.set_script("e2e_frame = (e2e_frame or 0) + 1\n"
                          "if e2e_frame == 10 then qvk.print(\"E2E frame 10\") end\n"
                          "if e2e_frame == 40 then qvk.print(\"E2E frame 40\") end\n"
                          "if e2e_asked then e2e_asked = e2e_asked + 1 end\n"
                          "if e2e_asked == 2 then qvk.print(\"E2E frame after ask \" .. e2e_asks) end\n"
                          "if e2e_asked == 30 then qvk.print(\"E2E thirty frames after ask \" .. e2e_asks) end\n"
                          "local a = io.open(\"" + ask + "\", \"r\")\n"
                          "if a then a:close() os.remove(\"" + ask + "\") e2e_asked = 1\n"
                          "  e2e_asks = (e2e_asks or 0) + 1\n"
                          "  param.set(qvk.obj.find_first_by_class_name(\"img_master\"), \"lib_print_format_trig\", 1)\n"
                          "end\n"
                          "local q = io.open(\"" + quit + "\", \"r\")\n"
                          "if q then q:close() qvk.os.exit(false, false) end\n");
        const std::string log = folder.log();
        const std::vector<std::string> env =
            c.freeimage_there ? program_environment(server.name())
                              : environment_edited(program_environment(server.name()), {"LD_LIBRARY_PATH"},
                                                   {"LD_LIBRARY_PATH=" QVK_BINARY_DIR "/no_freeimage"});
        child_process program({binary()}, folder.start(), log, env);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E frame 10", 60)) << tail_of(read_text(log));
        const int at_start = count_of(read_text(log), "FreeImage supports");
        ASSERT_TRUE(log_shows(program, log, "E2E frame 40", 60)) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "FreeImage supports"), at_start) << "listed again unasked";
        write_text(ask, "now\n");
        ASSERT_TRUE(log_shows(program, log, "E2E frame after ask 1", 60)) << tail_of(read_text(log));
        const int formats = count_of(read_text(log), "FreeImage supports") - at_start;
        if (c.freeimage_there) {
            EXPECT_GT(formats, 0) << tail_of(read_text(log));
            if (at_start > 0) {
                EXPECT_EQ(formats, at_start);
            }
        } else {
            EXPECT_EQ(formats, 0) << tail_of(read_text(log));
        }
        ASSERT_TRUE(log_shows(program, log, "E2E thirty frames after ask 1", 60)) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "FreeImage supports"), at_start + formats) << "one listing per ask";
        // A second ask (its listing, the same lines again, is held by the
        // print layer's repeat rule) binds nothing again.
        write_text(ask, "now\n");
        ASSERT_TRUE(log_shows(program, log, "E2E thirty frames after ask 2", 60)) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "Could not load FreeImage dll"), c.freeimage_there ? 0 : 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "Could not found method"), 0) << tail_of(text);
        write_text(quit, "now\n");
        ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0);
    }
}

// A volume file that is not there, read by a script into the 3D bank at
// several frames: said as missing media (no read is tried, no failed read
// reported), the script told each time, and the program runs on.
TEST(ImageEndToEnd, AMissingVolumeIsMissingMedia)
{
    QVK_E2E_OPEN(server, folder);
    const std::string gone = folder.user() + "/gone.vtk";
    folder.set_script("vol_frames = (vol_frames or 0) + 1\n"
                      "if vol_frames <= 3 then\n"
                      "  local read = qvk.img3d.read(1, '" + gone + "')\n"
                      "  qvk.print('E2E VOL ' .. tostring(read))\n"
                      "elseif vol_frames == 4 then\n"
                      "  qvk.print('E2E VOL END')\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E VOL END", 90)) << tail_of(read_text(log));
    program.signal(SIGTERM);
    program.wait(30);
    const std::string text = read_text(log);
    // The log's lines about the volume, for a failure's message.
    std::string said;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("E2E VOL") != std::string::npos || line.find("gone.vtk") != std::string::npos)
            said += line + "\n";
    EXPECT_EQ(count_of(text, "E2E VOL nil\n"), 3) << said;
    EXPECT_GE(count_of(text, "IMG : Can't find image : " + gone), 1) << said;
    EXPECT_EQ(count_of(text, "IMG : Failed to read"), 0) << said;
    EXPECT_EQ(count_of(text, "c_file_io::read_file() can't read"), 0) << said;
}

// A script reads a picture into a slot with free-after-upload and uploads
// it: the CPU pixels go, the texture keeps them. Once the file is moved, the
// next upload of the slot does not go back to the file: the slot keeps its
// image (its size) and its texture the picture, and no line says the file
// is missing.
TEST(ImageEndToEnd, AnImageFreedAfterUploadIsNotReadAgain)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // 2 x 2 8-bit RGB: red, green / blue, white.
    write_text(user + "/freed.png",
               png_by_hand::file(2, 2, 8, 2, {}, std::string("\0\xff\0\0\0\xff\0\0\0\0\xff\xff\xff\xff", 14)));
    const std::string body =
        "local user = \"" + user + "\"\n"
        "local function report(what)\n"
        "  local w, h = qvk.img.get_size(40)\n"
        "  qvk.print(\"E2E \" .. what .. \" \" .. tostring(w) .. \"x\" .. tostring(h))\n"
        "end\n"
        "qvk.print(\"E2E read \" .. tostring(qvk.img.read(40, user .. \"/freed.png\", 1)))\n"
        "qvk.img.move_to_gpu(40)\n"
        "report(\"uploaded\")\n"
        "os.rename(user .. \"/freed.png\", user .. \"/moved.png\")\n"
        "qvk.img.move_to_gpu(40)\n"
        "report(\"again\")\n"
        "qvk.img.move_from_gpu(40)\n"
        "local texels = {}\n"
        "for y = 0, 1 do for x = 0, 1 do\n"
        "  local r, g, b = qvk.img.get_color_xy(40, x, y)\n"
        "  texels[#texels + 1] = string.format(\"%d%d%d\", r + 0.5, g + 0.5, b + 0.5)\n"
        "end end\n"
        "qvk.print(\"E2E texture \" .. table.concat(texels, \" \"))\n";
    // A few frames in, once the environment and its slot names are loaded.
    // The frame after ends the program, whatever the script met.
    folder.set_script("E2E_FRAME = (E2E_FRAME or 0) + 1\n"
                      "if E2E_FRAME == 6 then qvk.os.exit(false, false) end\n"
                      "if E2E_FRAME ~= 5 then return end\n" + body);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());
    ASSERT_EQ(said_after(text, "E2E read "), "true") << tail_of(text);
    EXPECT_EQ(said_after(text, "E2E uploaded "), "2x2") << tail_of(text);
    EXPECT_EQ(said_after(text, "E2E again "), "2x2") << tail_of(text);
    // The picture's four texels, in some row order.
    const std::string texture = said_after(text, "E2E texture ");
    EXPECT_TRUE(texture == "100 010 001 111" || texture == "001 111 100 010") << tail_of(text);
    const size_t missing = text.find("Can't find image");
    EXPECT_EQ(missing, std::string::npos) << text.substr(missing == std::string::npos ? 0 : missing, 400);
}
