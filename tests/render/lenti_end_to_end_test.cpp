// The real program with the lenticular interlacer asked at start: a script
// finds it among the application's children; the user saves a lenticular
// image of four PNG slots through the main menu's "Save as", "Image",
// "Lenticular..." and the file dialog (a script of the test first on the
// PATH, answering a PNG name), and the file holds the 600 x 1600 image;
// the progress line shows a dot every 64 lenses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Width and height of a PNG file from its header; zeros when not a PNG.
std::pair<unsigned, unsigned> png_size(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    auto be = [&](int at) {
        return (unsigned(h[at]) << 24) | (unsigned(h[at + 1]) << 16) | (unsigned(h[at + 2]) << 8) | h[at + 3];
    };
    return {be(16), be(20)};
}

class path_first {
public:
    explicit path_first(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        setenv("PATH", (folder + ":" + saved_).c_str(), 1);
    }
    ~path_first() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

}  // namespace

TEST(LentiEndToEnd, ChildOfTheApplicationSavesFourSlotsThroughTheMenu)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();

    std::string binds = "bind ( Version 0 )\n\t{\n";
    const char* colours[] = {"red", "lime", "blue", "white"};
    for (int i = 1; i <= 4; i++) {
        const std::string png = user + "/slot" + std::to_string(i) + ".png";
        const std::string target = "PNG24:" + png;
        const std::string fill = std::string("xc:") + colours[i - 1];
        std::vector<const char*> convert = {"convert", "-size", "600x400", fill.c_str(), target.c_str(), nullptr};
        std::string out;
        int code = -1;
        if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
            QVK_TOOL_MISSING("ImageMagick could not make the pictures");
        binds += "\tBind_0" + std::to_string(i) + " = " + png + " ;\n";
    }
    write_text(user + "/default.image_bind", binds + "\t}\n");
    write_text(user + "/default.pref_start", "pref_start ( Version 0 )\n\t{\n\tstart_with_lenticular = ON ;\n\t}\n");

    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    const std::string sheet = folder.path() + "/sheet.png";
    write_text(bin + "/zenity", "#!/bin/sh\n"
                                "echo \"$*\" >> '" + calls + "'\n"
                                "case \"$*\" in\n"
                                "  *'--title=Save Lenticular Image'*) echo '" + sheet + "' ;;\n"
                                "  *) exit 1 ;;\n"
                                "esac\n");
    chmod((bin + "/zenity").c_str(), 0755);

    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames == 5 then\n"
        "  local app = qvk.obj.find_first_by_class_name(\"app\")\n"
        "  local l = app and qvk.obj.get_branch_by_class_no_error(app, \"lenti\")\n"
        "  qvk.print(\"E2E LENTI CHILD \" .. tostring(l ~= nil))\n"
        "  for i = 1, 4 do qvk.img.get_size(i) end\n"
        "end\n");
    const path_first path(bin);
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return read_text(log).find("E2E LENTI CHILD") != std::string::npos; }))
        << tail_of(read_text(log));
    EXPECT_NE(read_text(log).find("E2E LENTI CHILD true"), std::string::npos) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(quorvel, display, log));
    // "Save as" (2nd), "Image" (1st), "Lenticular..." (6th).
    ASSERT_TRUE(main_menu_walk(quorvel, display, {2, 1, 6})) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 60, [&] { return png_size(sheet).second == 1600; }))
        << read_text(calls) << tail_of(read_text(log));
    EXPECT_EQ(png_size(sheet), std::make_pair(600u, 1600u));
    const std::string text = read_text(log);
    const size_t building = text.find("Building lenticular image");
    ASSERT_NE(building, std::string::npos) << tail_of(text);
    // Sources of 400 rows: a dot every 64 source rows, 7 whatever the number
    // of images.
    const size_t line_end = text.find('\n', building);
    const std::string line = text.substr(building, line_end == std::string::npos ? std::string::npos : line_end - building);
    EXPECT_EQ(std::count(line.begin(), line.end(), '.'), 7) << line;
    EXPECT_EQ(count_of(text, "Can't load image"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
