// The real program following a face: a show whose layer holds the face
// tracker with the dlib engine on slot 1, loaded from a portrait photo (the
// slot's rows turned upright by the module's 180 degree rotation); a script
// reads the faces found and tracked and the points of the first; without
// a predictor the face is tracked with no points.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const std::string PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// The show of the tracker on slot 1 with the photo, the module's rows after
// its own; the script prints the faces found and tracked, and the points of
// the first face, once a face is tracked, then quits.
void write_face_show(start_copy& folder, const std::string& rows)
{
    const std::string user = folder.user();
    const std::string png = user + "/astronaut.png";
    fs::copy_file(PHOTO, png);
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/face/default\" ;\n\t}\n");
    const std::string show = user + "/shows/face";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_face_tracker\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_face_tracker",
               "bdd_img_face_tracker ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\timage_dst_base = 2 ;\n"
               "\trotate = ON ;\n\trotate_angle = \"180\" ;\n\tdetect_frame_skip = 0 ;\n" + rows + "\t}\n");

    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local m = qvk.obj.find_first_by_class_name(\"bdd_img_face_tracker\")\n"
        "local function g(n) return param.get(m, n) end\n"
        "if m == nil then\n"
        "  if frames > 600 then qvk.print(\"E2E NO MODULE\") qvk.os.exit(false, false) end\n"
        "elseif g(\"model_active_nb\") >= 1 or frames > 1500 then\n"
        "  qvk.bdd.set_point_dataset(m, 1)\n"
        "  qvk.print(string.format(\"E2E FACES %d %d %d %d\", g(\"face_detected_nb\"), g(\"model_active_nb\"), "
        "g(\"detect_size_x\"), g(\"detect_size_y\")))\n"
        "  qvk.print(string.format(\"E2E POINTS %d\", qvk.bdd.get_point_nb(m)))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
}

// Runs the show with the module's rows until the script quits: its log in
// *text, the program's exit code in *code.
void run_face_show(const std::string& rows, std::string* text, int* code)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    EXPECT_TRUE(folder.ok());
    if (!folder.ok())
        return;
    write_face_show(folder, rows);
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(program.wait(240)) << tail_of(read_text(log));
    *code = program.exit_code();
    *text = read_text(log);
}

}  // namespace

TEST(FaceTrackerEndToEnd, DlibTrackerFindsTheAstronaut)
{
    if (!fs::exists(PHOTO) || !fs::exists("/usr/share/dlib/shape_predictor_68_face_landmarks.dat"))
        GTEST_SKIP() << "python3-skimage or libdlib-data not installed";
    int code = -1;
    std::string text;
    run_face_show("", &text, &code);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(code, 0) << tail_of(text);
    EXPECT_NE(text.find("E2E FACES 1 1 512 512"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E POINTS 68"), std::string::npos) << tail_of(text);
    EXPECT_EQ(count_of(text, "DLIB version is 19.24"), 1) << tail_of(text);
    EXPECT_NE(text.find("shape_predictor deserialized"), std::string::npos) << tail_of(text);
}

// A predictor file that is missing: the error, and the face found is still
// tracked, with no points.
TEST(FaceTrackerEndToEnd, DlibTrackerWithoutAPredictorTracksTheFaceWithNoPoints)
{
    if (!fs::exists(PHOTO))
        GTEST_SKIP() << "python3-skimage not installed";
    int code = -1;
    std::string text;
    run_face_show("\tdlib_landmark_detector = \"Data/missing.dat\" ;\n", &text, &code);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(code, 0) << tail_of(text);
    EXPECT_NE(text.find("can't deserialize non existing shape_predictor \"Data/missing.dat\""), std::string::npos)
        << tail_of(text);
    EXPECT_NE(text.find("E2E FACES 1 1 512 512"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E POINTS 0"), std::string::npos) << tail_of(text);
}
