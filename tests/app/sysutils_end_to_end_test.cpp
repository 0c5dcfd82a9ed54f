// The program's save dialog as a user script of the real program asks for
// it: the dialog program is a script of the test (first on the program's
// PATH) that notes how it was started and answers with a name. The name
// typed without an extension comes back with the selected type's; a start
// name whose folder is a file says that the default folder can't be set; a
// dialog program that can't be started says so and the script goes on.
// With the cursor set to hide when the mouse stands still, the pointer put
// in the window once and then left alone hides after the delay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/x_cursor_image.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The program run once with a user script, under an Xvfb of its own.
class SysutilsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(binary())) << binary();
        if (server.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        ASSERT_TRUE(folder.ok());
    }
    // Runs the script body with PATH set to `path`; the log afterwards.
    std::string run(const std::string& path, const std::string& body)
    {
        const env_hold hold("PATH", path);
        const int code = run_script_once(folder, server.name(), body);
        const std::string text = read_text(folder.log());
        EXPECT_EQ(code, 0) << tail_of(text);
        return text;
    }

    xvfb_server server{{"1280x1024x24"}, false, true};
    start_copy folder;
};

}  // namespace

TEST_F(SysutilsEndToEnd, ASaveDialogGivesTheTypesExtensionAndSaysWhatItCannotDo)
{
    const std::string bin = folder.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = folder.path() + "/dialog_calls.txt";
    const std::string typed = folder.path() + "/picture";
    write_text(bin + "/zenity", "#!/bin/sh\n"
                                "echo \"$*\" >> '" + calls + "'\n"
                                "echo '" + typed + "'\n");
    chmod((bin + "/zenity").c_str(), 0755);
    // A file where the start name wants a folder.
    const std::string plain = folder.path() + "/plain_file";
    write_text(plain, "not a folder\n");

    const char* path = std::getenv("PATH");
    const std::string text =
        run(bin + ":" + (path ? path : ""),
            "local a = qvk.file.do_dialog_save('" + folder.path() + "/start_name', 'image')\n"
            "qvk.print('E2E SAVE A ' .. tostring(a))\n"
            "local b = qvk.file.do_dialog_save('" + plain + "/inside.tga', 'image')\n"
            "qvk.print('E2E SAVE B ' .. tostring(b))\n");
    EXPECT_EQ(count_of(text, "E2E SAVE A " + typed + ".tga"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E SAVE B " + typed + ".tga"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "sysutils::do_dialog_file_all() unable to set default folder."), 1) << tail_of(text);
    const std::string dialogs = read_text(calls);
    EXPECT_EQ(count_of(dialogs, "--save"), 2) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--filename=" + folder.path() + "/start_name"), 1) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--filename=inside.tga"), 1) << dialogs;
    EXPECT_EQ(count_of(dialogs, "--file-filter=Targa | *.tga"), 2) << dialogs;
}

TEST_F(SysutilsEndToEnd, ADialogProgramThatCannotStartIsSaidAndTheScriptGoesOn)
{
    // A PATH where no dialog program is.
    const std::string empty_bin = folder.path() + "/empty_bin";
    fs::create_directories(empty_bin);
    const std::string text = run(empty_bin, "local a = qvk.file.do_dialog_save('picture.tga', 'image')\n"
                                            "qvk.print('E2E AFTER ' .. tostring(a))\n");
    EXPECT_EQ(count_of(text, "sysutils::do_dialog_file_all() can't start the dialog program zenity : "
                             "No such file or directory"),
              1)
        << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E AFTER nil"), 1) << tail_of(text);
}

TEST_F(SysutilsEndToEnd, TheCursorHidesOnceTheMouseStoodStillPastTheDelay)
{
    // The delay grows with the machine's load, so that the test sees the
    // cursor shown by the move before it hides.
    const double delay = 2 * machine_load_factor() * SANITIZER_SLOWER;
    char delay_text[32];
    std::snprintf(delay_text, sizeof delay_text, "%.3f", delay);
    write_text(folder.user() + "/default.pref", std::string("pref ( Version 0 )\n\t{\n"
                                                            "\tcursor_hide_when_static = ON ;\n"
                                                            "\tcursor_hide_delay = ") +
                                                    delay_text + " ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 10 then qvk.print('E2E cursor ready') end\n");
    const std::string& display = server.name();
    child_process program({binary()}, folder.start(), folder.log(), display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, folder.log(), "E2E cursor ready", 90)) << tail_of(read_text(folder.log()));
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_NE(cursor_shown(x.get()), cursor_seen::unknown) << "the server reads no cursor image";
    std::string id;
    ASSERT_EQ(run_x_tool(display, {"xdotool", "search", "--classname", "^quorvel$"}, &id), 0);
    id = id.substr(0, id.find('\n'));

    // One move into the window shows the cursor; left still, it hides once
    // the delay has passed, without another move.
    ASSERT_EQ(xdotool(display, {"mousemove", "--window", id, "300", "200"}), 0);
    const auto moved = clock_type::now();
    const double bound = delay + 30 * machine_load_factor() * SANITIZER_SLOWER;
    EXPECT_TRUE(wait_until(program, bound, [&] { return cursor_shown(x.get()) == cursor_seen::drawn; }, 20))
        << "the move shows the cursor";
    EXPECT_TRUE(wait_until(program, bound, [&] { return cursor_shown(x.get()) == cursor_seen::blank; }, 20))
        << "the cursor stays shown though the mouse stood still " << seconds_since(moved) << " s, delay " << delay
        << " s";
    // Not before the delay (less the time the move took to reach the program).
    EXPECT_GE(seconds_since(moved), delay - 0.25);

    ASSERT_TRUE(double_escape_until_end(program, display, 60)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_EQ(unexpected_errors(read_text(folder.log())), 0) << tail_of(read_text(folder.log()));
}
