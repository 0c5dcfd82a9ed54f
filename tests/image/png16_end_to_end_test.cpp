// 16-bit PNG files read by the real program: a grey, an RGB and an RGBA
// picture of 2 x 2 pixels, written here byte by byte (stored deflate
// blocks), each beside the same picture in 8 bits. The main script reads
// each into the 2D bank and prints its format, channels and pixels: a 16-bit
// file keeps its channels and its depth, and its pixels are the 8-bit
// file's, at the same places, to their 16-bit precision. The largest byte of
// a rectangle is measured on 8-bit pictures only.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/png_by_hand.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// A PNG of `width` x `height` pixels of `channels` samples (1 grey, 3 RGB,
// 4 RGBA), each sample a 16-bit value given top row first; `depth` 8 keeps
// the high byte of each.
std::string png_of(int width, int height, int channels, int depth, const std::vector<std::uint16_t>& samples)
{
    std::string raw;
    for (int y = 0; y < height; y++) {
        raw += '\0';  // filter: none
        for (int i = 0; i < width * channels; i++) {
            const std::uint16_t v = samples[static_cast<size_t>(y * width * channels + i)];
            raw += static_cast<char>(v >> 8);
            if (depth == 16)
                raw += static_cast<char>(v & 255);
        }
    }
    const char colour_type = channels == 1 ? 0 : channels == 3 ? 2 : 6;
    return png_by_hand::file(width, height, depth, colour_type, {}, raw);
}

struct png_case {
    const char* name;
    int channels;
    const char* format_16;  // the format the 16-bit file loads in (spaces as "_")
    const char* format_8;   // the 8-bit file's
};

const png_case cases[] = {
    {"grey", 1, "Red_Int16", "Red_Int8"},
    {"rgb", 3, "RGB_Int16", "RGB_Int8"},
    {"rgba", 4, "RGBA_Int16", "RGBA_Int8"},
};

// Four pixels' samples whose low bytes differ from their high bytes.
std::vector<std::uint16_t> samples_of(int channels)
{
    const std::uint16_t values[] = {0x1234, 0xFFFF, 0x8001, 0x0000, 0x4C7F, 0xA0A0, 0x2EE0, 0xD00D,
                                    0x0101, 0x7FFE, 0xC3C3, 0x5A00, 0x9999, 0x0F0F, 0xE001, 0x3333};
    std::vector<std::uint16_t> s;
    for (int i = 0; i < 4 * channels; i++)
        s.push_back(values[i % 16]);
    return s;
}

// The script's line for a file: "E2E PNG <tag> <format> <w> <h> <channels>
// <r g b a of (0,0)> <of (1,0)> <of (0,1)> <of (1,1)>", or "E2E PNG <tag> unread".
std::string script_for(const std::string& folder)
{
    std::ostringstream lua;
    lua << "if not e2e_done then\n"
           "  e2e_done = true\n"
           "  local slot = 0\n"
           "  for _, tag in ipairs({";
    for (const png_case& c : cases)
        lua << "'" << c.name << "8', '" << c.name << "16', ";
    lua << "}) do\n"
           "    slot = slot + 1\n"
           "    local file = '" << folder << "/' .. tag .. '.png'\n"
           "    if qvk.img.read(slot, file, false, false, true) then\n"
           "      local w, h, c = qvk.img.get_size_channel(slot)\n"
           "      local line = string.format('E2E PNG %s %s %d %d %d', tag, (qvk.img.get_format_name(slot):gsub(' ', '_')), w, h, c)\n"
           "      for _, p in ipairs({{0, 0}, {1, 0}, {0, 1}, {1, 1}}) do\n"
           "        local r, g, b, a = qvk.img.get_color_xy(slot, p[1], p[2])\n"
           "        line = line .. string.format(' %.6f %.6f %.6f %.6f', r, g, b, a)\n"
           "      end\n"
           "      qvk.print(line)\n"
           "    else\n"
           "      qvk.print('E2E PNG ' .. tag .. ' unread')\n"
           "    end\n"
           "  end\n"
           "  qvk.print('E2E PNG END')\n"
           "end\n";
    return lua.str();
}

// The words after "E2E PNG <tag> " in the log (empty when missing).
std::vector<std::string> words_for(const std::string& log, const std::string& tag)
{
    return words_after_mark(log, "E2E PNG " + tag + " ");
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += w + " ";
    return out;
}

TEST(Png16EndToEnd, SixteenBitFilesKeepTheirChannelsAndDepth)
{
    QVK_E2E_OPEN(server, folder);
    const std::string pictures = folder.path() + "/pictures";
    for (const png_case& c : cases) {
        const std::vector<std::uint16_t> s = samples_of(c.channels);
        write_text(pictures + "/" + c.name + "8.png", png_of(2, 2, c.channels, 8, s));
        write_text(pictures + "/" + c.name + "16.png", png_of(2, 2, c.channels, 16, s));
    }
    folder.set_script(script_for(pictures));
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E PNG END", 90)) << tail_of(read_text(log));
    program.signal(SIGTERM);
    program.wait(30);
    const std::string text = read_text(log);

    for (const png_case& c : cases) {
        const std::vector<std::string> w8 = words_for(text, std::string(c.name) + "8");
        const std::vector<std::string> w16 = words_for(text, std::string(c.name) + "16");
        ASSERT_EQ(w8.size(), 4u + 16u) << c.name << ": " << joined(w8);
        ASSERT_EQ(w16.size(), 4u + 16u) << c.name << " 16 bits: " << joined(w16);
        EXPECT_EQ(w8[0], c.format_8) << c.name;
        EXPECT_EQ(w16[0], c.format_16) << c.name;
        EXPECT_EQ(w16[1], "2");
        EXPECT_EQ(w16[2], "2");
        EXPECT_EQ(w16[3], std::to_string(c.channels)) << c.name;
        EXPECT_EQ(w8[3], std::to_string(c.channels)) << c.name;
        // The places: the 8-bit file's pixel and the 16-bit file's agree to
        // a step of 8 bits, the 16-bit one is its own value to 16 bits.
        const std::vector<std::uint16_t> s = samples_of(c.channels);
        for (int place = 0; place < 4; place++) {
            for (int k = 0; k < 4; k++) {
                const double v8 = std::stod(w8[static_cast<size_t>(4 + place * 4 + k)]);
                const double v16 = std::stod(w16[static_cast<size_t>(4 + place * 4 + k)]);
                EXPECT_NEAR(v16, v8, 1.0 / 255 + 1e-6) << c.name << " place " << place << " sample " << k;
            }
        }
        // Each 16-bit sample of the file is found among the printed values
        // to 16-bit precision, and none of the 8-bit file's high bytes alone.
        for (size_t i = 0; i < s.size(); i++) {
            const double want = s[i] / 65535.0;
            bool found = false;
            for (size_t k = 4; k < w16.size(); k++)
                found = found || std::fabs(std::stod(w16[k]) - want) < 1e-5;
            EXPECT_TRUE(found) << c.name << ": sample " << std::hex << s[i] << " at its 16-bit value";
        }
    }
}

// A 16-bit picture a script saves as PNG is written at its depth: read back,
// the saved file loads in the same format with the same samples.
TEST(Png16EndToEnd, SixteenBitPicturesAreSavedAtTheirDepth)
{
    QVK_E2E_OPEN(server, folder);
    const std::string pictures = folder.path() + "/pictures";
    for (const png_case& c : cases)
        write_text(pictures + "/" + c.name + "16.png", png_of(2, 2, c.channels, 16, samples_of(c.channels)));
    std::ostringstream lua;
    lua << "if not e2e_done then\n"
           "  e2e_done = true\n"
           "  local function line_of(slot)\n"
           "    local line = (qvk.img.get_format_name(slot):gsub(' ', '_'))\n"
           "    for _, p in ipairs({{0, 0}, {1, 0}, {0, 1}, {1, 1}}) do\n"
           "      local r, g, b, a = qvk.img.get_color_xy(slot, p[1], p[2])\n"
           "      line = line .. string.format(' %.6f %.6f %.6f %.6f', r, g, b, a)\n"
           "    end\n"
           "    return line\n"
           "  end\n"
           "  local slot = 0\n"
           "  for _, tag in ipairs({";
    for (const png_case& c : cases)
        lua << "'" << c.name << "', ";
    lua << "}) do\n"
           "    slot = slot + 1\n"
           "    local base = '" << pictures << "/' .. tag\n"
           "    if qvk.img.read(slot, base .. '16.png', false, false, true) then\n"
           "      local saved = qvk.img.save(slot, base .. '_saved.png')\n"
           "      qvk.print('E2E FROM ' .. tag .. ' ' .. line_of(slot))\n"
           "      if saved and qvk.img.read(slot + 10, base .. '_saved.png', false, false, true) then\n"
           "        qvk.print('E2E SAVED ' .. tag .. ' ' .. line_of(slot + 10))\n"
           "      else\n"
           "        qvk.print('E2E SAVED ' .. tag .. ' refused ' .. tostring(saved))\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "  qvk.print('E2E SAVED END')\n"
           "end\n";
    folder.set_script(lua.str());
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E SAVED END", 90)) << tail_of(read_text(log));
    program.signal(SIGTERM);
    program.wait(30);
    const std::string text = read_text(log);
    for (const png_case& c : cases) {
        const std::vector<std::string> from = words_after_mark(text, std::string("E2E FROM ") + c.name + " ");
        const std::vector<std::string> saved = words_after_mark(text, std::string("E2E SAVED ") + c.name + " ");
        ASSERT_EQ(from.size(), 1u + 16u) << c.name << ": " << joined(from) << tail_of(text);
        EXPECT_EQ(from[0], c.format_16) << c.name;
        EXPECT_EQ(joined(saved), joined(from)) << c.name << tail_of(text);
        EXPECT_TRUE(fs::exists(pictures + "/" + c.name + "_saved.png")) << c.name;
    }
}


// The largest byte over a rectangle, asked by a script: a picture whose
// channels are wider than a byte gives 0 with the format's report, only
// while the image settings ask for such reports; an 8-bit picture whose
// pixels went to the GPU without a CPU copy gives 0 with its own line; an
// 8-bit picture with its pixels gives its largest byte.
struct max_rect_case {
    const char* tag;
    const char* file;   // read into the slot
    bool gpu_only;      // read to be freed once on the GPU, then uploaded
    bool verbose;       // the image settings' unimplemented_verbose
    const char* value;  // the script's answer
    const char* said;   // the line said between the call's marks ("" none)
};

const max_rect_case max_rect_cases[] = {
    {"wide", "grey16", false, true, "0.000000",
     "c_img_2d::get_value_max_from_rect() not implemented with this format Red Int16"},
    {"wide_quiet", "grey16", false, false, "0.000000", ""},
    {"gpu_only", "grey8", true, true, "0.000000", "c_img_2d::get_value_max_from_rect() no data uint8."},
    {"bytes", "grey8", false, true, "1.000000", ""},
};

TEST(Png16EndToEnd, TheLargestByteOfARectangleIsForBytesOnly)
{
    QVK_E2E_OPEN(server, folder);
    const std::string pictures = folder.path() + "/pictures";
    const std::vector<std::uint16_t> s = samples_of(1);  // the second pixel is 0xFFFF
    write_text(pictures + "/grey8.png", png_of(2, 2, 1, 8, s));
    write_text(pictures + "/grey16.png", png_of(2, 2, 1, 16, s));
    std::ostringstream lua;
    lua << "if not e2e_done then\n"
           "  e2e_done = true\n"
           "  local master = qvk.obj.get_from_top_by_class('img_master')\n"
           "  local function row(tag, slot, file, gpu_only, verbose)\n"
           "    qvk.img.read(slot, '" << pictures << "/' .. file .. '.png', gpu_only, false, false)\n"
           "    if gpu_only then qvk.img.move_to_gpu(slot) end\n"
           "    param.set(master, 'unimplemented_verbose', verbose and 1 or 0)\n"
           "    qvk.print('E2E BEGIN ' .. tag)\n"
           "    local v = qvk.img.get_component_max_rect_xy(slot, 0, 1, 0, 1, 1)\n"
           "    qvk.print(string.format('E2E GOT %s %.6f', tag, v))\n"
           "  end\n";
    int slot = 0;
    for (const max_rect_case& c : max_rect_cases)
        lua << "  row('" << c.tag << "', " << ++slot << ", '" << c.file << "', " << (c.gpu_only ? "true" : "false")
            << ", " << (c.verbose ? "true" : "false") << ")\n";
    lua << "  param.set(master, 'unimplemented_verbose', 1)\n"
           "  qvk.print('E2E MAX END')\n"
           "end\n";
    folder.set_script(lua.str());
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E MAX END", 90)) << tail_of(read_text(log));
    program.signal(SIGTERM);
    program.wait(30);
    const std::string text = read_text(log);
    for (const max_rect_case& c : max_rect_cases) {
        SCOPED_TRACE(c.tag);
        const size_t begin = text.find(std::string("E2E BEGIN ") + c.tag + "\n");
        const size_t got = text.find(std::string("E2E GOT ") + c.tag + " ");
        ASSERT_NE(begin, std::string::npos) << tail_of(text);
        ASSERT_NE(got, std::string::npos) << tail_of(text);
        ASSERT_LT(begin, got);
        const std::string between = text.substr(begin, got - begin);
        EXPECT_EQ(said_after(text, std::string("E2E GOT ") + c.tag + " "), c.value) << between;
        // Only the line the case names, once, and no other of the measure's.
        EXPECT_EQ(lines_with(between, "get_value_max_from_rect()"), c.said[0] ? 1 : 0) << between;
        if (c.said[0]) {
            EXPECT_EQ(lines_with(between, c.said), 1) << between;
        }
    }
}

}  // namespace
