// The real program with a show whose layers hold the background
// segmentation, stereo and erode-dilate modules over bank images read from
// PNG files of the user folder. After frames of a flat scene the main
// script reads a picture with a white square into the source slot and reads
// the mask back; the stereo disparity of a shifted pair is read too. The
// show is saved at the quit, and a second run loads the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

bool magick(std::vector<const char*> args)
{
    args.push_back(nullptr);
    std::string out;
    int code = -1;
    return system_process_run_capture(args.data(), out, &code) == 0 && code == 0;
}

// The values after a marker on the log's line holding it.
std::vector<std::string> words_after(const std::string& text, const std::string& marker)
{
    std::vector<std::string> words;
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return words;
    const size_t end = text.find('\n', at);
    std::istringstream line(text.substr(at + marker.size(), end - at - marker.size()));
    for (std::string w; line >> w;)
        words.push_back(w);
    return words;
}

const char* const params_script =
    "local function p(class, names)\n"
    "  local o = qvk.obj.find_first_by_class_name(class)\n"
    "  local t = {}\n"
    "  for _, n in ipairs(names) do t[#t + 1] = string.format(\"%.6g\", param.get(o, n)) end\n"
    "  return table.concat(t, \" \")\n"
    "end\n"
    "local function params()\n"
    "  return p(\"bdd_img_cv_back_segm\", {\"algorithm\", \"mog2_learning_rate\", \"mog2_history\", "
    "\"background_img_dst\", \"image_dst_base\"}) .. \" \" ..\n"
    "    p(\"bdd_img_cv_stereo\", {\"type\", \"image_b\", \"mono\", \"threshold_max\", \"bm_num_of_disparities\"}) "
    ".. \" \" ..\n"
    "    p(\"bdd_img_erode_dilate\", {\"erode\", \"erode_pass\", \"dilate_image_dst\"})\n"
    "end\n";

}  // namespace

TEST(SegmStereoEndToEnd, MaskOfASquareDisparityAndTheShowSavedBack)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();

    // The pictures, made by another program: a flat scene, the same with a
    // white 16 x 16 square at (20, 16), and a random texture seen by two
    // cameras 20 pixels apart.
    const std::string flat = user + "/flat.png", square = user + "/square.png";
    const std::string left = user + "/left.png", right = user + "/right.png";
    const std::string flat24 = "PNG24:" + flat, square24 = "PNG24:" + square;
    const std::string left24 = "PNG24:" + left, right24 = "PNG24:" + right;
    if (!magick({"convert", "-size", "64x48", "xc:rgb(60,90,120)", flat24.c_str()}) ||
        !magick({"convert", "-size", "64x48", "xc:rgb(60,90,120)", "-fill", "white", "-draw",
                 "rectangle 20,16 35,31", square24.c_str()}) ||
        !magick({"convert", "-size", "180x60", "-seed", "5", "xc:gray", "+noise", "Random", "-colorspace", "Gray",
                 "-crop", "160x60+0+0", "+repage", left24.c_str()}) ||
        !magick({"convert", "-size", "180x60", "-seed", "5", "xc:gray", "+noise", "Random", "-colorspace", "Gray",
                 "-crop", "160x60+20+0", "+repage", right24.c_str()}))
        QVK_TOOL_MISSING("ImageMagick could not make the pictures");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + flat + " ;\n\tBind_03 = " +
                                                 left + " ;\n\tBind_04 = " + right + " ;\n\t}\n");

    // One group, three layers: segmentation 1 -> 2, stereo 3 | 4 -> 5,
    // erode-dilate on 1.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/cv/default\" ;\n\t}\n");
    const std::string show = user + "/shows/cv";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tLayer_C = ON ;\n\t}\n");
    const char* const classes[] = {"bdd_img_cv_back_segm", "bdd_img_cv_stereo", "bdd_img_erode_dilate"};
    const char* const letters[] = {"a", "b", "c"};
    for (int i = 0; i < 3; i++)
        write_text(show + "/grp/fx_" + letters[i] + ".layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                       classes[i] + "\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_cv_back_segm",
               "bdd_img_cv_back_segm ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
               "\talgorithm = \"MOG2\" ;\n\tmog2_learning_rate = 0.05 ;\n\tmog2_history = 20 ;\n\t}\n");
    write_text(show + "/grp/fx_b.bdd_img_cv_stereo",
               "bdd_img_cv_stereo ( Version 0 )\n\t{\n\tactive = ON ;\n\tforce_compute = ON ;\n\timage_src = 3 ;\n\timage_dst_base = 5 ;\n"
               "\tmono = ON ;\n\timage_b = 4 ;\n\ttype = \"Block Matching\" ;\n\tthreshold_max = 200 ;\n\t}\n");
    write_text(show + "/grp/fx_c.bdd_img_erode_dilate",
               "bdd_img_erode_dilate ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\terode = ON ;\n"
               "\terode_pass = 3 ;\n\tdilate_image_dst = 6 ;\n\t}\n");

    folder.set_script(std::string(params_script) +
                      "frames = (frames or 0) + 1\n"
                      "local function v(slot, x, y)\n"
                      "  local r = qvk.img.get_color_xy(slot, x, y)\n"
                      "  return math.floor(r * 255 + 0.5)\n"
                      "end\n"
                      "if frames == 150 then qvk.img.read(1, \"" + square + "\", false, false, true) end\n"
                      "if frames > 150 and not done and qvk.img.exist(2) and v(2, 27, 23) == 255 then\n"
                      "  done = true\n"
                      "  local w, h = qvk.img.get_size(2)\n"
                      "  qvk.print(string.format(\"E2E MASK %s %d %d %d %d %d\", qvk.img.get_format_name(2), w, h,"
                      " v(2, 20, 16), v(2, 35, 31), v(2, 1, 1)))\n"
                      "  local s = {}\n"
                      "  for i = 0, 10 do s[#s + 1] = v(5, 110 + 4 * i, 30) end\n"
                      "  local sw, sh = qvk.img.get_size(5)\n"
                      "  qvk.print(\"E2E STEREO \" .. qvk.img.get_format_name(5) .. \" \" .. sw .. \" \" .. sh .. \" \""
                      " .. table.concat(s, \" \"))\n"
                      "  qvk.print(\"E2E PARAMS \" .. params())\n"
                      "  local st = qvk.obj.find_first_by_class_name(\"bdd_img_cv_stereo\")\n"
                      "  qvk.print(string.format(\"E2E TIME %.6f\", param.get(st, \"process_time\")))\n"
                      "  qvk.os.quit(false, true, false, false)\n"
                      "elseif frames > 3000 then\n"
                      "  qvk.print(\"E2E NO MASK\")\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    std::string log = folder.log();
    {
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.wait(180)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    }
    std::string text = read_text(log);
    // The mask: one 8-bit channel of the source's size, set inside the
    // square and clear in a corner.
    EXPECT_EQ((std::vector<std::string>{"Red", "Int8", "64", "48", "255", "255", "0"}),
              words_after(text, "E2E MASK "))
        << tail_of(text);
    // The disparity of the pair: 20 pixels of 80 disparities, 64 in 8 bits.
    std::vector<std::string> stereo = words_after(text, "E2E STEREO ");
    ASSERT_EQ(15u, stereo.size()) << tail_of(text);
    EXPECT_EQ("Red", stereo[0]);
    EXPECT_EQ("Int8", stereo[1]);
    EXPECT_EQ("160", stereo[2]);
    EXPECT_EQ("60", stereo[3]);
    std::vector<int> values;
    for (size_t i = 4; i < stereo.size(); i++)
        values.push_back(std::stoi(stereo[i]));
    std::nth_element(values.begin(), values.begin() + 5, values.end());
    EXPECT_NEAR(64, values[5], 1) << tail_of(text);
    // The erode-dilate line in full once, its repeats counted in lines
    // that name it.
    const int counts = count_of(text, "Unimplemented for now in : 4.10.0 with CUDA (repeated ");
    EXPECT_EQ(count_of(text, "Unimplemented for now in : 4.10.0 with CUDA"), 1 + counts) << tail_of(text);
    EXPECT_GE(counts, 1) << tail_of(text);
    // The stereo module (forced to match every frame) timed its update.
    const std::vector<std::string> time = words_after(text, "E2E TIME ");
    ASSERT_EQ(1u, time.size()) << tail_of(text);
    EXPECT_GT(std::stod(time[0]), 0.0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Open CV Exception"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Error No CUDA device"), 0) << tail_of(text);
    const std::vector<std::string> first = words_after(text, "E2E PARAMS ");
    ASSERT_EQ(13u, first.size()) << tail_of(text);
    EXPECT_EQ((std::vector<std::string>{"1", "0.05", "20", "-2", "2", "0", "4", "1", "200", "80", "1", "3", "6"}),
              first);

    // Saved at the quit: the values away from their start, no read-out,
    // title or link.
    const std::string saved = read_text(show + "/grp/fx_a.bdd_img_cv_back_segm");
    EXPECT_NE(saved.find("algorithm = \"MOG2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("mog2_history = 20"), std::string::npos) << saved;
    for (const char* missing : {"process_index", "image_src_size_x", "image_dst_format", "...", "->"})
        EXPECT_EQ(saved.find(missing), std::string::npos) << missing << "\n" << saved;
    const std::string saved_stereo = read_text(show + "/grp/fx_b.bdd_img_cv_stereo");
    EXPECT_NE(saved_stereo.find("type = \"Block Matching\""), std::string::npos) << saved_stereo;
    EXPECT_EQ(saved_stereo.find("image_b_source_size_x"), std::string::npos) << saved_stereo;
    EXPECT_EQ(saved_stereo.find("process_time"), std::string::npos) << saved_stereo;
    EXPECT_EQ(read_text(show + "/grp/fx_c.bdd_img_erode_dilate").find("mono"), std::string::npos);

    // A second run loads what was saved.
    folder.set_script(std::string(params_script) +
                      "frames = (frames or 0) + 1\n"
                      "if frames == 5 then qvk.print(\"E2E PARAMS \" .. params()) qvk.os.exit(false, false) end\n");
    log = folder.path() + "/log2.txt";
    child_process again({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.wait(180)) << tail_of(read_text(log));
    EXPECT_EQ(again.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(first, words_after(text, "E2E PARAMS ")) << tail_of(text);
}
