// The real program runs a user script that works on the image banks through
// qvk.img: under its own Xvfb it reads a PNG made by another program from
// the user folder into a slot, writes a pixel, saves the slot as "x.png" in
// the user folder, uploads the slot to its texture, spoils the CPU pixels
// and reads the texture back, and copies the texture into another slot; a
// slot read from a file that is then removed keeps its image and the pixel
// written into it. A script sent over the network (OSC "/qvk/lua") may save
// inside the user folder but not outside it. The log says what happened and the program
// ends cleanly. A picture and a volume read by their absolute names from under
// the default folder keep, in their slots, the names relative to that folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/png_by_hand.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Width and height of a PNG file from its header; 0 x 0 when it is not one.
void png_size(const std::string& path, unsigned& width, unsigned& height)
{
    width = height = 0;
    const std::string bytes = read_text(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return;
    auto be32 = [&](size_t at) {
        return (unsigned(UINT8(bytes[at])) << 24) | (unsigned(UINT8(bytes[at + 1])) << 16) |
               (unsigned(UINT8(bytes[at + 2])) << 8) | unsigned(UINT8(bytes[at + 3]));
    };
    width = be32(16);
    height = be32(20);
}

// A slot table of the scripts and the file one of its slots is read from.
struct bind_name_case {
    const char* table;  // qvk.img or qvk.img3d
    const char* file;   // in the user folder
};

const bind_name_case bind_name_cases[] = {
    {"img", "pic.png"},
    {"img3d", "vol.vtk"},
};

}  // namespace

// A script reads a picture into a slot of qvk.img and a volume into a slot of
// qvk.img3d, each by its absolute name in the user folder, which lies under
// the default folder: each slot's name (get_bind_filename) is the name
// relative to the default folder, the same form for both tables.
TEST(LuaImgEndToEnd, ASlotReadByItsAbsoluteNameKeepsItRelativeToTheDefaultFolder)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // A 2 x 2 picture of 8-bit RGB pixels and a 2 x 2 x 2 volume of bytes.
    write_text(user + "/pic.png",
               png_by_hand::file(2, 2, 8, 2, {}, std::string("\0\xff\0\0\0\xff\0\0\0\0\0\xff\xff\xff\xff", 14)));
    write_text(user + "/vol.vtk",
               std::string("STRUCTURED_POINTS DIMENSIONS 2 2 2\n") + "\x01\x02\x03\x04\x05\x06\x07\x08");

    std::string body = "qvk.print(\"E2E default \" .. tostring(qvk.dir.get_def()))\n";
    for (const bind_name_case& c : bind_name_cases)
        body += std::string("do\n") +
                "  local ok = qvk." + c.table + ".read(1, \"" + user + "/" + c.file + "\")\n"
                "  qvk.print(\"E2E read " + c.table + " \" .. tostring(ok))\n"
                "  qvk.print(\"E2E name " + c.table + " \" .. tostring(qvk." + c.table + ".get_bind_filename(1)))\n"
                "end\n";
    ASSERT_EQ(run_script_once(folder, server.name(), body), 0) << tail_of(read_text(folder.log()));
    const std::string text = read_text(folder.log());

    // The user folder lies under the default folder.
    const std::string def = said_after(text, "E2E default ");
    ASSERT_FALSE(def.empty()) << tail_of(text);
    ASSERT_EQ(user.compare(0, def.size() + 1, def + "/"), 0) << "default folder " << def << ", user folder " << user;
    const std::string relative_user = user.substr(def.size() + 1);
    for (const bind_name_case& c : bind_name_cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(said_after(text, std::string("E2E read ") + c.table + " "), "true") << tail_of(text);
        EXPECT_EQ(said_after(text, std::string("E2E name ") + c.table + " "), relative_user + "/" + c.file)
            << tail_of(text);
    }
}

TEST(LuaImgEndToEnd, ScriptReadsWritesSavesAndMovesImages)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string trigger = folder.path() + "/quit.now";

    // A 4 x 3 blue PNG of 8-bit RGB pixels from another program.
    const std::string png = user + "/in.png";
    const std::string png24 = "PNG24:" + png;
    std::vector<const char*> convert = {"convert", "-size", "4x3", "xc:blue", png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    fs::copy_file(png, user + "/gone.png");

    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");

    folder.set_script(
        "if not E2E then\n"
        "  E2E = true\n"
        "  local user = \"" + user + "\"\n"
        "  local ok = qvk.img.read(3, user .. \"/in.png\")\n"
        "  local w, h = qvk.img.get_size(3)\n"
        "  qvk.print(\"E2E read \" .. tostring(ok) .. \" \" .. tostring(w) .. \"x\" .. tostring(h))\n"
        "  qvk.img.set_color_xy(3, 0, 0, 1, 0, 0, 1)\n"
        "  qvk.print(\"E2E saved \" .. tostring(qvk.img.save(3, user .. \"/x.png\")))\n"
        "  local function bytes(slot, x, y)\n"
        "    local r, g, b, a = qvk.img.get_color_xy(slot, x, y)\n"
        "    return string.format(\"%d %d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5, a * 255 + 0.5)\n"
        "  end\n"
        "  qvk.img.move_to_gpu(3)\n"
        "  qvk.img.set_color_xy(3, 1, 0, 0, 0, 0, 0)\n"
        "  qvk.print(\"E2E spoiled \" .. bytes(3, 1, 0))\n"
        "  qvk.img.move_from_gpu(3)\n"
        "  qvk.print(\"E2E back \" .. bytes(3, 0, 0) .. \" / \" .. bytes(3, 1, 0))\n"
        "  qvk.img.copy_tex_to_tex(3, 4)\n"
        "  qvk.img.move_from_gpu(4)\n"
        "  local cw, ch = qvk.img.get_size(4)\n"
        "  qvk.print(\"E2E copy \" .. tostring(cw) .. \"x\" .. tostring(ch) .. \" \" .. bytes(4, 0, 0))\n"
        "  qvk.print(\"E2E unknown \" .. tostring(qvk.img.set_size_channel(21, 8, 4, 5)))\n"
        "  local uw, uh = qvk.img.get_size(21)\n"
        "  qvk.print(\"E2E unknown size \" .. tostring(uw) .. \" \" .. tostring(uh) .. \" \" ..\n"
        "            qvk.img.get_format_name(21) .. \" \" .. tostring(qvk.img.exist(21)))\n"
        "  qvk.img.move_from_gpu(22)\n"
        "  qvk.print(\"E2E empty slot read back\")\n"
        "  qvk.img.read(5, user .. \"/gone.png\")\n"
        "  qvk.img.set_color_xy(5, 2, 1, 0, 1, 0, 1)\n"
        "  os.remove(user .. \"/gone.png\")\n"
        "  local gw, gh = qvk.img.get_size(5)\n"
        "  qvk.print(\"E2E gone \" .. tostring(gw) .. \"x\" .. tostring(gh) .. \" \" .. tostring(qvk.img.exist(5)) ..\n"
        "            \" \" .. bytes(5, 2, 1))\n"
        "end\n"
        "local f = io.open(\"" + trigger + "\", \"r\")\n"
        "if f then f:close() qvk.os.exit(false, false) end\n");

    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, server.name(), 60)) << read_text(log);
    ASSERT_TRUE(log_shows(program, log, "E2E gone ", 60)) << tail_of(read_text(log));

    // A network script: a save outside the user folders is refused, one
    // inside is made.
    const std::string outside = folder.path() + "/outside";
    const std::string inside = user + "/from_net";
    if (access("/usr/bin/oscsend", X_OK) == 0) {
        const std::string script = "qvk.img.save(3, '" + outside + ".png') qvk.img.save(3, '" + inside +
                                   ".png') print('E2E net ' .. 'done')";
        const auto t0 = clock_type::now();
        while (program.running() && seconds_since(t0) < 30 && read_text(log).find("E2E net done") == std::string::npos) {
            std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s",
                                             script};
            ASSERT_EQ(run_x_tool(server.name(), args), 0);
            sleep_ms(500);
        }
        const std::string text = read_text(log);
        EXPECT_NE(text.find("E2E net done"), std::string::npos) << tail_of(text);
        EXPECT_NE(text.find("refused: a network script may only use files inside the user folders"),
                  std::string::npos)
            << tail_of(text);
        EXPECT_FALSE(fs::exists(outside + ".png"));
        EXPECT_TRUE(fs::exists(inside + ".png"));
    }

    write_text(trigger, "quit\n");
    ASSERT_TRUE(program.wait(30)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);

    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E read true 4x3"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E saved true"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("Saved image of texture 3 as " + user + "/x"), std::string::npos) << tail_of(text);
    unsigned w = 0, h = 0;
    png_size(user + "/x.png", w, h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 3u);
    // Five channels: refused, the size asked kept with the format "Unknown"
    // and no pixels; an empty slot's read-back says so in its own line only.
    EXPECT_NE(text.find("E2E unknown false"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E unknown size 8 4 Unknown false"), std::string::npos) << tail_of(text);
    const size_t empty_read = text.find("E2E empty slot read back");
    ASSERT_NE(empty_read, std::string::npos) << tail_of(text);
    const size_t unknown_at = text.find("E2E unknown size");
    const std::string around_read = text.substr(unknown_at, empty_read - unknown_at);
    EXPECT_NE(around_read.find("qvklua::n_img::move_from_gpu() BINDING in     22 image  with invalid format"),
              std::string::npos)
        << around_read;
    EXPECT_EQ(around_read.find("GOL::get_gl_format_from_channel_nb()"), std::string::npos) << around_read;
    // The read-back restores the spoiled pixel from the texture.
    EXPECT_NE(text.find("E2E spoiled 0 0 0 "), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E back 255 0 0 255 / 0 0 255 255"), std::string::npos) << tail_of(text);
    // The texture copy, when the GL has the image copy; said otherwise.
    const bool copied = text.find("E2E copy 4x3 255 0 0 255") != std::string::npos;
    const bool skipped = text.find("we can't use copy_image_sub_data_2d() : skip copy") != std::string::npos;
    EXPECT_TRUE(copied || skipped) << tail_of(text);
    // A slot read from a file keeps its image, and the pixel written since,
    // once the file is removed: the lookup does not read the file again.
    EXPECT_NE(text.find("E2E gone 4x3 true 0 255 0 255"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("Houston"), std::string::npos) << tail_of(text);
}
