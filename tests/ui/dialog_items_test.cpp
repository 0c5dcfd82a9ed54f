// The dialog item helpers and the file dialogs' statuses for empty names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/env/file_dialogs.h"
#include "platform/file_dialog.h"
#include "ui/dialog_items.h"
#include "files/ui_settings.h"

namespace {

// Follows one text through a control and back: it goes in with single LFs, is held as separate
// lines and is joined again when read. The same output string is used for all the reads, so each
// one also has to replace what the last one left.
TEST(DialogItems, MultiLineTextIsJoinedByOneLf)
{
    dlg_window w;
    dlg_item_set_text_crlf(&w, 1069, "one\ntwo\nthree");
    ASSERT_EQ(w.controls[1069].lines.size(), 3u);
    o_str out;
    out.set("left over");
    dlg_item_get_text_o_str(&w, 1069, out);
    EXPECT_STREQ(out.c_str(), "one\ntwo\nthree");
    // A missing control reads empty.
    dlg_item_get_text_o_str(&w, 5, out);
    EXPECT_STREQ(out.c_str(), "");
    // A line longer than 1024 units is cut.
    dlg_item_set_text(&w, 7, std::string(1500, 'x').c_str());
    dlg_item_get_text_o_str(&w, 7, out);
    EXPECT_EQ(out.len, 1024);
    // The size counts the terminator: 5 bytes hold four characters and the zero, so the text ends
    // after the first LF.
    char small[5];
    dlg_item_get_text(&w, 1069, small, sizeof small);
    EXPECT_STREQ(small, "one\n");
}

// The size given is that of the whole destination, terminator included. With size 4, "abc" and its
// zero fill the buffer and the line break is dropped.
TEST(DialogItems, CrLfConversion)
{
    const struct {
        const char* src;
        int size;
        const char* expected;
    } cases[] = {
        {"a\nb", 16, "a\r\nb"},
        {"\n\n", 16, "\r\n\r\n"},
        {"abc\n", 4, "abc"},  // no room for the CR LF pair
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        char dst[16];
        // Passes the size of the case rather than that of dst, which is how a short buffer is
        // tried out. No case may give more than the 16 bytes of dst.
        text_to_crlf(dst, c.size, c.src);
        EXPECT_STREQ(dst, c.expected) << c.src;
    }
}

// The setters name no control, yet the value is read back through DLG_NUMBER_FIELD, so both sides
// have to agree on that field. Text that is no number makes the getters return false and leave the
// caller's variable as it was, which is why i and d are set to 7 and 1 first.
TEST(DialogItems, Numbers)
{
    dlg_window w;
    dlg_item_set_int(&w, -42);
    INT32 i = 7;
    EXPECT_TRUE(dlg_item_get_int(&w, DLG_NUMBER_FIELD, i));
    EXPECT_EQ(i, -42);
    dlg_item_set_float(&w, 2.5);
    double d = 0;
    EXPECT_TRUE(dlg_item_get_double(&w, d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    dlg_item_set_text(&w, DLG_NUMBER_FIELD, "abc");
    i = 7;
    d = 1;
    EXPECT_FALSE(dlg_item_get_int(&w, DLG_NUMBER_FIELD, i));
    EXPECT_FALSE(dlg_item_get_double(&w, d));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 1);
}

TEST(DialogItems, TraceOnlyWhileVerbose)
{
    // The switch is a global, set before each trace and turned off again at the end so that later
    // tests stay quiet.
    verbose_dialog = false;
    testing::internal::CaptureStdout();
    dialog_trace("hidden %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("hidden"), std::string::npos);
    verbose_dialog = true;
    testing::internal::CaptureStdout();
    dialog_trace("shown %d", 2);
    const std::string out = testing::internal::GetCapturedStdout();
    verbose_dialog = false;
    // Prefix and message are looked for separately, so whatever stands between them is left open.
    EXPECT_NE(out.find("# DIALOG : "), std::string::npos) << out;
    EXPECT_NE(out.find("shown 2"), std::string::npos) << out;
}

// A dialog that answers with an empty name: -3 for a save, -9 for an open.
TEST(FileDialogStatus, EmptyNames)
{
    const std::string program = std::string(::testing::TempDir()) + "/empty_dialog.sh";
    {
        // The block closes the stream, so the script is fully written before the dialog runs it.
        std::ofstream f(program);
        // echo prints a bare line end and the exit code is 0: the dialog reports success but gives
        // no name, which is not the same as cancelling.
        f << "#!/bin/sh\necho\nexit 0\n";
    }
    chmod(program.c_str(), 0755);
    const std::string saved = system_file_dialog_get_program();
    system_file_dialog_set_program(program.c_str());
    o_str name;
    EXPECT_EQ(dialog_file_save(name, "save", nullptr, nullptr), -3);
    name.set("");
    EXPECT_EQ(dialog_file_open(name, "open", nullptr, nullptr, false), -9);
    system_file_dialog_set_program(saved.c_str());
    std::remove(program.c_str());
}

// The open dialog says the name it gives, once the dialog is over: the
// chosen file, or nothing for a cancelled or empty answer.
TEST(FileDialogStatus, OpenSaysTheChosenName)
{
    // One answer of the dialog program, with the status and the printed line it has to lead to.
    struct open_case {
        const char* name;
        const char* script;  // the dialog program's body
        INT32 status;
        const char* line;
    };
    // Exit code 1 stands for a cancelled dialog and gives -11, while success with an empty line
    // gives -9. In both cases the line ends right after "is ".
    const open_case cases[] = {
        {"chosen", "echo /tmp/shows/picked.png\nexit 0\n", 0, "Open dialog Filename is /tmp/shows/picked.png"},
        {"cancelled", "exit 1\n", -11, "Open dialog Filename is "},
        {"empty", "echo\nexit 0\n", -9, "Open dialog Filename is "},
    };
    const std::string saved = system_file_dialog_get_program();
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = std::string(::testing::TempDir()) + "/open_dialog_" + c.name + ".sh";
        {
            std::ofstream f(program);
            f << "#!/bin/sh\n" << c.script;
        }
        chmod(program.c_str(), 0755);
        system_file_dialog_set_program(program.c_str());
        o_str name;
        name.set("start.png");
        // Set up just before the call, so the lines it collects are those of this one dialog.
        print_probe probe;
        EXPECT_EQ(dialog_file_open(name, "open", nullptr, nullptr, false), c.status);
        const std::vector<std::string> lines = probe.lines();
        int said = 0;
        for (const std::string& line : lines)
            if (line.find("Open dialog Filename is") != std::string::npos) {
                said++;
                EXPECT_NE(line.find(c.line), std::string::npos) << line;
                // The search above would also accept "is start.png", as the expected text is only
                // its beginning. So for a failed dialog the rest of the line has to be empty.
                if (c.status != 0) {
                    EXPECT_EQ(line.substr(line.find(c.line) + std::strlen(c.line)), "") << line;
                }
            }
        EXPECT_EQ(said, 1);
        if (c.status == 0) {
            EXPECT_STREQ(name.c_str(), "/tmp/shows/picked.png");
        } else {
            // A failed dialog leaves the caller's name alone, although the printed line shows
            // none.
            EXPECT_STREQ(name.c_str(), "start.png");
        }
        std::remove(program.c_str());
    }
    system_file_dialog_set_program(saved.c_str());
}

}  // namespace
