// The real program under its own X server with a user folder whose 2D bank
// names image files (a PNG made by ImageMagick, a TGA written byte by byte,
// a missing file): the loader threads read them at start, the log says what
// was read and what is missing (naming the slot and the list file that ask
// for it), the environment saved from the keyboard
// keeps the bank's names, and the program ends cleanly with its loader
// threads joined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/guide_text.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(ImageBanksEndToEnd, NamedImagesAreReadAtStartByTheLoaderThreads)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string log = folder.log();

    // A 4 x 3 PNG from another program.
    const std::string png = user + "/red.png";
    std::vector<const char*> convert = {"convert", "-size", "4x3", "xc:red", png.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    // A 5 x 2 24-bit TGA written by hand.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 2, 0, 24, 0};
    for (int i = 0; i < 10; i++)
        tga += std::string{char(255), 0, 0};
    write_text(user + "/blue.tga", tga);
    // The bank: an absolute name, a name from the kernel folder (the default
    // folder), and a file that is not there.
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n"
                                             "\tBind_00 = " + png + " ;\n"
                                             "\tBind_01 = Dev/QVKUser/user/blue.tga ;\n"
                                             "\tBind_02 = Dev/QVKUser/user/missing.png ;\n"
                                             "\t}\n");

    child_process program({binary()}, start, log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, display, 60)) << read_text(log);
    EXPECT_TRUE(log_shows(program, log, "bind_img_load_loop() slot 1 : ", 30)) << read_text(log);
    EXPECT_TRUE(log_shows(program, log, "IMG : Can't find image : ", 10)) << read_text(log);

    // CTRL+S saves the environment: the bank's names are written back.
    const std::string bind_file = user + "/default.image_bind";
    std::remove(bind_file.c_str());
    key_until(display, "ctrl+s", 30, [&] { return fs::exists(bind_file); });
    sleep_ms(300);
    const std::string saved = read_text(bind_file);
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << read_text(log);
    EXPECT_EQ(program.exit_code(), 0);

    const std::string text = read_text(log);
    EXPECT_NE(text.find("THREAD bind_img_load_loop started"), std::string::npos);
    EXPECT_NE(text.find("bind_img_load_loop() slot 0 : " + png + " 4x3"), std::string::npos) << text;
    EXPECT_NE(text.find("bind_img_load_loop() slot 1 : "), std::string::npos);
    EXPECT_NE(text.find("blue.tga 5x2"), std::string::npos) << text;
    // The missing picture's line names the slot and the list file that ask for it.
    EXPECT_EQ(count_of(text, "IMG : Can't find image : " + start + "/QVKKernel/Dev/QVKUser/user/missing.png "
                                 "(slot Bind_02 of Dev/QVKUser/user/default.image_bind)\n"),
              1)
        << text;
    EXPECT_EQ(text.find("IMG : Failed to read"), std::string::npos) << text;
    // The chosen library is absent here: FreeImage reads, said in full
    // once, the other reads counted.
    EXPECT_EQ(lines_said_in_full(text, "is not available here"), 1) << text;
    EXPECT_NE(text.find("Successfully joined thread: bind_img_load_loop"), std::string::npos);
    EXPECT_NE(value_of(saved, "Bind_00").find("red.png"), std::string::npos) << saved;
    EXPECT_NE(value_of(saved, "Bind_01").find("blue.tga"), std::string::npos) << saved;
}

// docs/media.md's pixels of a bank picture, tests/app/fixtures/bank_pixels.lua,
// run as the main script with slot 1 holding a picture of the test's whose
// top half is red and bottom half blue: row 0 is the picture's bottom row,
// its last row the top one, and a row past it reads as zeros.
TEST(ImageBanksEndToEnd, APicturesRowsCountFromItsBottomRow)
{
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/bank_pixels.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/media.md");
    const std::string lines = guide_block(guide, "    # lua, a bank picture's pixels\n");
    ASSERT_FALSE(lines.empty()) << "docs/media.md gives no pixels of a bank picture";
    EXPECT_NE(script.find(lines), std::string::npos) << "the guide's lines are not the fixture's:\n" << lines;

    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string png = user + "/halves.png";
    std::vector<const char*> convert = {"convert", "-size", "4x2", "xc:red", "-size", "4x2", "xc:blue",
                                        "-append", png.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + png + "\" ;\n\t}\n");
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const char* line : {"E2E size 4x4", "E2E bottom left 0 0 1 1", "E2E top left 1 0 0 1",
                             "E2E past the top 4 values 0"})
        EXPECT_EQ(count_of(log, std::string(line) + "\n"), 1) << line << "\n" << tail_of(log);
}
