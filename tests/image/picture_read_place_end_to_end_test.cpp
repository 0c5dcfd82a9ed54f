// The real program and a picture that does not read, asked by a user script
// or by the show's bank: a script's read says, in front of the reader's own
// line, the script file and line that asked, as a script error does, with
// the file, why and the slot; once, however often the line asks again. The
// bank's own read of the same files says its lines as they always were.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A PNG signature, then words: no picture any reader takes.
const std::string corrupt_png = std::string("\x89PNG\r\n\x1a\n", 8) + "only words, no chunks";

struct place_row {
    const char* name;
    // The script's lines 3 and 4, `%M` the missing picture, `%C` the corrupt
    // one; empty in the row where the show's bank reads them.
    const char* line3;
    const char* line4;
    // The bank's list names them for slots 44 and 45.
    bool listed;
    // Lines said in full that name each file: the reader's, and the
    // script call's own when it reports a failed read.
    int lines;
};

std::string with_files(std::string text, const std::string& missing, const std::string& corrupt)
{
    for (size_t at = text.find("%M"); at != std::string::npos; at = text.find("%M"))
        text.replace(at, 2, missing);
    for (size_t at = text.find("%C"); at != std::string::npos; at = text.find("%C"))
        text.replace(at, 2, corrupt);
    return text;
}

// The first line of `text` holding `what`, without its end ("" when none).
std::string line_with(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    if (at == std::string::npos)
        return "";
    const size_t begin = text.rfind('\n', at);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(from, text.find('\n', at) - from);
}

}  // namespace

TEST(PictureReadPlaceEndToEnd, AFailedReadNamesTheScriptLineThatAskedOnceAndTheBanksOwnReadNone)
{
    const place_row rows[] = {
        {"read", "qvk.img.read(44, \"%M\")", "qvk.img.read(45, \"%C\")", false, 2},
        {"read_no_error", "qvk.img.read_no_error(44, \"%M\")", "qvk.img.read_no_error(45, \"%C\")", false, 1},
        {"read by the loader threads", "qvk.img.read(44, \"%M\", false, true)", "qvk.img.read(45, \"%C\", false, true)",
         false, 1},
        {"a slot read when asked", "qvk.img.set_bind_filename(44, \"%M\") qvk.img.get_size(44)",
         "qvk.img.set_bind_filename(45, \"%C\") qvk.img.get_size(45)", false, 1},
        {"the bank's list", "", "", true, 1},
    };
    for (const place_row& r : rows) {
        SCOPED_TRACE(r.name);
        QVK_E2E_OPEN(server, folder);
        const std::string missing = folder.path() + "/not_there.png";
        const std::string corrupt = folder.path() + "/corrupt.png";
        const std::string quit = folder.path() + "/quit";
        write_text(corrupt, corrupt_png);
        if (r.listed)
            write_text(folder.user() + "/default.image_bind", "bind ( Version 0 )\n\t{\n"
                                                              "\tBind_44 = " + missing + " ;\n"
                                                              "\tBind_45 = " + corrupt + " ;\n"
                                                              "\t}\n");
        // Every frame asks again until the test asks the program to quit.
        folder.set_script("e2e = e2e or { n = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "if e2e.n >= 5 then " + with_files(r.line3, missing, corrupt) + " end\n"
                          "if e2e.n >= 5 then " + with_files(r.line4, missing, corrupt) + " end\n"
                          "if e2e.n == 60 then qvk.print(\"E2E asked again\") end\n"
                          "local f = io.open(\"" + quit + "\", \"r\")\n"
                          "if f then f:close() qvk.os.quit(false, false, false, false) end\n");
        const std::string log = folder.log();
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        const std::string missing_line = "IMG : Can't find image : " + missing + " (slot Bind_44 of ";
        const std::string corrupt_line = "IMG : Failed to read " + corrupt + ": ";
        ASSERT_TRUE(log_shows(program, log, missing_line, 60)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(program, log, corrupt_line, 60)) << tail_of(read_text(log));
        // Some frames more, each asking again.
        ASSERT_TRUE(log_shows(program, log, "E2E asked again\n", 60)) << tail_of(read_text(log));
        write_text(quit, "");
        ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0);
        const std::string text = read_text(log);

        // Each failure said once, in full, in no more lines than before.
        EXPECT_EQ(lines_with(text, "IMG : Can't find image : " + missing), 1) << tail_of(text);
        EXPECT_EQ(lines_with(text, "IMG : Failed to read " + corrupt), 1) << tail_of(text);
        EXPECT_EQ(lines_said_in_full(text, missing), r.lines) << tail_of(text);
        EXPECT_EQ(lines_said_in_full(text, corrupt), r.lines) << tail_of(text);
        const std::string said_missing = line_with(text, missing_line);
        const std::string said_corrupt = line_with(text, corrupt_line);
        if (r.listed) {
            // The bank's own read: the lines as they were, no script named.
            EXPECT_EQ(said_missing, "# NO MEDIA-> " + missing_line + "Dev/QVKUser/user/default.image_bind)");
            EXPECT_EQ(said_corrupt.rfind("!!! ERR-> " + corrupt_line, 0), 0u) << said_corrupt;
            EXPECT_EQ(text.find(".lua:3: IMG : "), std::string::npos) << said_missing;
            EXPECT_EQ(text.find(".lua:4: IMG : "), std::string::npos) << said_corrupt;
            continue;
        }
        // The script's file and line in front, as a script error names its
        // place, then the reader's line as it always was.
        EXPECT_NE(said_missing.find("/user/e2e.lua:3: " + missing_line), std::string::npos) << said_missing;
        EXPECT_NE(said_corrupt.find("/user/e2e.lua:4: " + corrupt_line), std::string::npos) << said_corrupt;
        EXPECT_NE(said_corrupt.find(" (slot Bind_45 of "), std::string::npos) << said_corrupt;
    }
}
