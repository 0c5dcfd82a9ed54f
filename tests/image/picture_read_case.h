#pragma once
// A case of the real program reading one picture file: the file written with
// the bytes given, a user script that reads it into slot 44 of the image bank
// at its fifth frame and prints "E2E size <w>x<h>" at its thirtieth, then
// quits; the log in text. And a row of a table of such cases, each in a
// folder and display of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/xvfb_server.h"

namespace qvk_e2e {

inline void read_picture_case(const start_copy& folder, const std::string& display, const std::string& file,
                              const std::vector<unsigned char>& bytes, std::string& text)
{
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "if e2e.n == 5 then qvk.img.read(44, \"" + file + "\") end\n"
                      "if e2e.n == 30 then\n"
                      "  local w, h = qvk.img.get_size(44)\n"
                      "  qvk.print(string.format(\"E2E size %dx%d\", w or 0, h or 0))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, display, 120, text));
}

// The case of one row: the file `name` in a folder and on a display of
// their own, its path in `file`; checks that the size printed is `size`.
inline void picture_row_case(const char* name, const std::vector<unsigned char>& bytes, const char* size,
                             std::string& file, std::string& text)
{
    QVK_E2E_OPEN(server, folder);
    file = folder.path() + "/" + name;
    ASSERT_NO_FATAL_FAILURE(read_picture_case(folder, server.name(), file, bytes, text));
    EXPECT_EQ(count_of(text, std::string("E2E size ") + size + "\n"), 1)
        << text.substr(text.find("E2E size") == std::string::npos ? text.size() : text.find("E2E size"), 40)
        << unexpected_error_lines(text);
}

}  // namespace qvk_e2e
