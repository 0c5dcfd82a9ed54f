// The real program with the project's own TGA reader chosen: files in the
// user folder whose pixel data ends early load, with the pixels read kept and
// the rest of the picture black, and no "Can't read tga file" line.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// A TGA header of no identification field and no colour map.
std::string tga_header(int type, int width, int height, int depth)
{
    std::string h(18, '\0');
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(depth);
    return h;
}

}  // namespace

TEST(TgaEarlyEndEndToEnd, ThePixelsReadStayTheRestIsBlack)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // 4 x 4 run-length pixels: one raw packet of one pixel (B 10, G 20, R 30).
    write_text(user + "/one_packet.tga", tga_header(10, 4, 4, 24) + std::string("\x00\x0A\x14\x1E", 4));
    // 4 x 4 16-bit pixels, 5 of them there, each 0x7C00 (red 248).
    std::string five;
    for (int i = 0; i < 5; i++)
        five += std::string("\x00\x7C", 2);
    write_text(user + "/five16.tga", tga_header(2, 4, 4, 16) + five);
    const std::string body =
        "param.set(qvk.obj.find_first_by_class_name('img_master'), 'tga_read_custom', 1)\n"
        "for i, name in ipairs({'one_packet', 'five16'}) do\n"
        "  local ok = qvk.img.read(i, '" + user + "/' .. name .. '.tga')\n"
        "  local w, h = qvk.img.get_size(i)\n"
        "  local line = string.format('E2E %s %s %sx%s', name, tostring(ok), tostring(w), tostring(h))\n"
        "  for _, at in ipairs({{0, 0}, {1, 0}, {0, 1}, {3, 3}}) do\n"
        "    local r, g, b = qvk.img.get_color_xy(i, at[1], at[2])\n"
        "    line = line .. string.format(' %d,%d=%.3f/%.3f/%.3f', at[1], at[2], r or -1, g or -1, b or -1)\n"
        "  end\n"
        "  qvk.print(line)\n"
        "end\n";
    ASSERT_EQ(run_script_once(folder, server.name(), body, 90), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(lines_with(log, "E2E one_packet true 4x4 0,0=0.118/0.078/0.039 1,0=0.000/0.000/0.000 "
                              "0,1=0.000/0.000/0.000 3,3=0.000/0.000/0.000"),
              1)
        << tail_of(log);
    EXPECT_EQ(lines_with(log, "E2E five16 true 4x4 0,0=0.973/0.000/0.000 1,0=0.973/0.000/0.000 "
                              "0,1=0.973/0.000/0.000 3,3=0.000/0.000/0.000"),
              1)
        << tail_of(log);
    EXPECT_EQ(lines_with(log, "Can't read tga file"), 0) << tail_of(log);
    // Each file says where it ends (the image banks' load of the slots
    // reads it again: the print layer then counts the line).
    EXPECT_GE(lines_with(log, "one_packet.tga ends before its last pixel: 1 of 16 pixels are there"), 1)
        << tail_of(log);
    EXPECT_GE(lines_with(log, "five16.tga ends before its last pixel: 5 of 16 pixels are there"), 1)
        << tail_of(log);
}
