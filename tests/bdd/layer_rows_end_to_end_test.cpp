// A module's rows bound at every attach, in the real program: every module
// class made by a script under a script-made layer set to use_model ON and
// use_multiple "Owner" shows those settings in its rows "use_model" and
// "use_multiple" once its rows are attached (the parameter list's refresh,
// qvk.obj.update_params). The values live in the layer: with the layer
// deleted, each row reads its own default and a set of it is refused with
// one line. The image modules' summary texts ("img_src..." of the
// sources, destination and mono switch) and the OpenCV stages' notes are
// those of their rows and statuses as they are at the attach, not at the
// module's making. Rows the binding attaches to other objects show them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// The script's lines of a log, for failure messages.
std::string e2e_lines(const std::string& log)
{
    std::string out;
    for (size_t at = log.find("E2E"); at != std::string::npos; at = log.find("E2E", at + 1)) {
        const size_t end = log.find('\n', at);
        out += log.substr(at, end - at) + "\n";
        if (end == std::string::npos)
            break;
        at = end;
    }
    return out;
}

// Each case runs the real program once under a display of its own: its
// script at frame 5 of a show without groups, then the quit.
class LayerRowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(binary())) << binary();
        if (server_.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
    }
    // The program ran `body` and ended cleanly; its log in `log`, the
    // script's lines printed.
    ::testing::AssertionResult run(const std::string& body, std::string& log)
    {
        const int code = run_show_to_end(server_.name(), {}, frames_script(body), 240, &log);
        std::printf("%s", e2e_lines(log).c_str());
        if (code != 0)
            return ::testing::AssertionFailure() << "exit " << code << "\n" << tail_of(log);
        return ::testing::AssertionSuccess();
    }
    xvfb_server server_;
};

// Classes whose rows of these names are their own settings, not their
// layer's (their table gives them fields of the module).
const char* const OWN_ROWS = "{bdd_uniview = true}";

const std::string every_class_script =
    "local own = " + std::string(OWN_ROWS) + "\n"
    "local skip = {layers = true, traxs = true, cameras = true, layer = true}\n"
    "local layer = qvk.obj.create_by_cid('layer')\n"
    "param.set(layer, 'use_model', 1) param.set(layer, 'use_multiple', 2)\n"
    "local names = qvk.obj.get_class_names() table.sort(names)\n"
    "local made, wrong = {}, 0\n"
    "for _, name in ipairs(names) do\n"
    "  local ok, m = false, nil\n"
    "  if not skip[name] then ok, m = pcall(qvk.obj.create_by_cid, name, nil, layer) end\n"
    "  if ok and m then\n"
    "    local rows = {}\n"
    "    for _, n in ipairs(param.get_names(m)) do rows[n] = true end\n"
    "    if rows['\"use_model\"'] and rows['\"use_multiple\"'] and not own[name] then\n"
    "      qvk.obj.update_params(m)\n"
    "      local a, b = param.get(m, '\"use_model\"'), param.get(m, '\"use_multiple\"')\n"
    "      if a == 1 and b == 2 then made[#made + 1] = {name, m}\n"
    "      else wrong = wrong + 1 qvk.print('E2E NOT BOUND ' .. name .. ' ' .. tostring(a) .. ' ' .. tostring(b)) end\n"
    "    else pcall(qvk.obj.delete, m) end\n"
    "  end\n"
    "end\n"
    "qvk.print('E2E BOUND ' .. #made .. ' NOT BOUND ' .. wrong)\n"
    "qvk.obj.delete(layer)\n"
    "local defaults = 0\n"
    "for _, e in ipairs(made) do\n"
    "  local name, m = e[1], e[2]\n"
    "  local da, db = param.get_def(m, '\"use_model\"'), param.get_def(m, '\"use_multiple\"')\n"
    "  param.set(m, '\"use_model\"', 1 - da) param.set(m, '\"use_multiple\"', db == 1 and 2 or 1)\n"
    "  local a, b = param.get(m, '\"use_model\"'), param.get(m, '\"use_multiple\"')\n"
    "  if a == da and b == db then defaults = defaults + 1\n"
    "  else qvk.print('E2E NOT DEFAULT ' .. name .. ' ' .. tostring(a) .. ' ' .. tostring(b)) end\n"
    "end\n"
    "qvk.print('E2E DEFAULTS ' .. defaults .. ' OF ' .. #made)\n";

}  // namespace

TEST_F(LayerRowsEndToEnd, EveryModuleClassShowsItsLayersRowsAndItsDefaultsOnceTheLayerIsGone)
{
    std::string log;
    ASSERT_TRUE(run(every_class_script, log));
    const std::vector<std::string> bound = words_after_mark(log, "E2E BOUND ");
    ASSERT_GE(bound.size(), 4u) << tail_of(log);
    const int made = std::atoi(bound[0].c_str());
    // The generic rows are those of most drawing classes: a few dozen.
    EXPECT_GE(made, 40) << tail_of(log);
    EXPECT_EQ(bound[3], "0") << "classes whose rows do not show their layer's settings:\n" << e2e_lines(log);
    EXPECT_EQ(count_of(log, "E2E NOT DEFAULT"), 0) << e2e_lines(log);
    EXPECT_NE(log.find("E2E DEFAULTS " + bound[0] + " OF " + bound[0]), std::string::npos) << e2e_lines(log);
    // Each set of a row whose layer is gone is refused, with its line.
    EXPECT_EQ(said_times(log, "c_param::set_value_num_from_double() param \"use_model\": the object holding its "
                              "value is gone, will not change it\n"),
              made)
        << tail_of(log);
    EXPECT_EQ(said_times(log, "c_param::set_value_num_from_double() param \"use_multiple\": the object holding its "
                              "value is gone, will not change it\n"),
              made)
        << tail_of(log);
    EXPECT_NE(log.find("E2E quit"), std::string::npos) << tail_of(log);
}

namespace {

// The image module classes that bind their rows in one binding: the
// sources, destination and mono switch set after the module is made show
// in the summary text of "img_src..." at the next attach.
const std::string image_texts_script =
    "local classes = {'bdd_img_cv_back_segm', 'bdd_img_cv_mix', 'bdd_img_cv_writer', 'bdd_img_cv_stereo',\n"
    "  'bdd_img_erode_dilate', 'bdd_img_face_tracker', 'bdd_img_mediapipe', 'bdd_img_opencl', 'bdd_img_opencv',\n"
    "  'bdd_img_send', 'bdd_img_smooth', 'bdd_img_cv_multitouch'}\n"
    "for _, name in ipairs(classes) do\n"
    "  local m = qvk.obj.create_by_cid(name)\n"
    "  local before = param.get_comment(m, 'img_src...')\n"
    "  param.set(m, 'image_src', 5) param.set(m, 'image_dst_base', 7) param.set(m, 'mono', 1)\n"
    "  qvk.obj.update_params(m)\n"
    "  qvk.print('E2E TEXT ' .. name .. ' [' .. before .. '] [' .. param.get_comment(m, 'img_src...') .. ']')\n"
    "  qvk.obj.delete(m)\n"
    "end\n"
    // An OpenCV stage switched on after the module is made: its title's note
    // is the stage's status at the attach.
    "qvk.img.set_size_channel(5, 32, 24, 4)\n"
    "local cv = qvk.obj.create_by_cid('bdd_img_opencv')\n"
    "param.set(cv, 'image_src', 5) param.set(cv, 'image_dst_base', 7) param.set(cv, 'invert_enable', 1)\n"
    "qvk.obj.update(cv) qvk.obj.update_params(cv)\n"
    "qvk.print('E2E INVERT NOTE [' .. param.get_comment(cv, 'Invert...') .. ']')\n";

}  // namespace

TEST_F(LayerRowsEndToEnd, ImageModulesSummaryTextsFollowTheirRowsAtEachAttach)
{
    std::string log;
    ASSERT_TRUE(run(image_texts_script, log));
    const struct {
        const char* name;
        const char* text;
    } expected[] = {
        {"bdd_img_cv_back_segm", "[5->7 Mono"},  {"bdd_img_cv_mix", "[5,0->7 Mono"},
        {"bdd_img_cv_writer", "[5->7 Mono"},     {"bdd_img_cv_stereo", "[5->7 Mono"},
        {"bdd_img_erode_dilate", "[5->7 Mono"},  {"bdd_img_face_tracker", "[5->7 Mono"},
        {"bdd_img_mediapipe", "[5->7 Mono"},     {"bdd_img_opencl", "[5->7 Mono"},
        {"bdd_img_opencv", "[5->7 Mono"},        {"bdd_img_send", "[5->7 Mono"},
        {"bdd_img_smooth", "[5->7 Mono"},        {"bdd_img_cv_multitouch", "[5->7 Mono"},
    };
    for (const auto& e : expected) {
        const std::string mark = std::string("E2E TEXT ") + e.name + " [";
        const size_t at = log.find(mark);
        ASSERT_NE(at, std::string::npos) << e.name << "\n" << e2e_lines(log);
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(std::string("] ") + e.text), std::string::npos) << line;
    }
    // Asked, or done when the update ran the stage; never the empty note of
    // the stage as it was made (off).
    EXPECT_TRUE(log.find("E2E INVERT NOTE [Asked]") != std::string::npos ||
                log.find("E2E INVERT NOTE [OK]") != std::string::npos)
        << e2e_lines(log);
}

namespace {

// Rows attached to another object by the class's binding, at each attach:
// the boxes' and a touch module's (PQLabs, active) target rows to the
// receiver the update found, the projector link's "net_link" row to the
// hub's link it names, a link of its own for each index.
const std::string link_rows_script =
    "local p = qvk.obj.create_by_cid('bdd_null')\n"
    "local rx = qvk.obj.create_by_cid('bdd_blob', nil, p) qvk.obj.set_name_symbo(rx, 'rxB')\n"
    "local bx = qvk.obj.create_by_cid('bdd_boxes', nil, p)\n"
    "param.set(bx, 'transfer_bdd_target', 'rxB')\n"
    "qvk.obj.update(bx) qvk.obj.update_params(bx)\n"
    "qvk.print('E2E BOXES TARGET ' .. tostring(param.get_obj_attached(bx, 'transfer_bdd_target') == rx))\n"
    "local pq = qvk.obj.create_by_cid('bdd_pqlabs', nil, p)\n"
    "param.set(pq, 'active', 1) param.set(pq, 'transfer_bdd_target', 'rxB')\n"
    "qvk.obj.update(pq) qvk.obj.update_params(pq)\n"
    "qvk.print('E2E TOUCH TARGET ' .. tostring(param.get_obj_attached(pq, 'transfer_bdd_target') == rx))\n"
    "local pj = qvk.obj.create_by_cid('bdd_pjlink')\n"
    "local seen = {}\n"
    "for _, index in ipairs({0, 1, 2}) do\n"
    "  param.set(pj, 'net_link', index) qvk.obj.update_params(pj)\n"
    "  local a = param.get_obj_attached(pj, 'net_link')\n"
    "  local class = a and qvk.obj.get_class(a) or 'nothing'\n"
    "  qvk.print('E2E NET LINK ' .. index .. ' ' .. class .. ' ' .. tostring(a ~= nil and not seen[a]))\n"
    "  if a then seen[a] = true end\n"
    "end\n";

}  // namespace

TEST_F(LayerRowsEndToEnd, RowsLinkedByTheBindingShowTheirObjectsAtEachAttach)
{
    std::string log;
    ASSERT_TRUE(run(link_rows_script, log));
    EXPECT_NE(log.find("E2E BOXES TARGET true"), std::string::npos) << e2e_lines(log);
    EXPECT_NE(log.find("E2E TOUCH TARGET true"), std::string::npos) << e2e_lines(log);
    for (const char* line : {"E2E NET LINK 0 net_link true", "E2E NET LINK 1 net_link true", "E2E NET LINK 2 net_link true"})
        EXPECT_NE(log.find(line), std::string::npos) << e2e_lines(log);
}

// The interface layer's material choices in a lights node's rows: each row
// is linked to the material in effect at the layer's resolved index, as the
// layer's own rows are, "CURRENT" (the front's -1) included.
TEST_F(LayerRowsEndToEnd, LightsMaterialRowsShowTheInterfaceLayersMaterialsInEffect)
{
    const std::string script =
        "e2e_n = (e2e_n or 0) + 1\n"
        "if e2e_n == 5 then\n"
        "  e2e_layer = qvk.obj.get_from_top_by_class_no_error('layer')\n"
        "  qvk.obj.become_ui(e2e_layer)\n"
        "  param.set(e2e_layer, 'material_back', 3)\n"
        "end\n"
        "if e2e_n == 12 then\n"
        "  local lights = qvk.obj.create_by_cid('lights')\n"
        "  qvk.obj.update_params(lights) qvk.obj.update_params(e2e_layer)\n"
        "  for _, side in ipairs({'material_front', 'material_back'}) do\n"
        "    local a, b = param.get_obj_attached(lights, side), param.get_obj_attached(e2e_layer, side)\n"
        "    local class = a and qvk.obj.get_class(a) or 'nothing'\n"
        "    qvk.print('E2E LIGHTS ' .. side .. ' ' .. tostring(param.get(lights, side)) .. ' ' .. class .. ' ' ..\n"
        "              tostring(a == b))\n"
        "  end\n"
        "end\n"
        "if e2e_n == 20 then qvk.print('E2E quit') qvk.os.exit(false, false) end\n";
    std::string log;
    ASSERT_EQ(run_show_to_end(server_.name(), show_files("", ""), script, 240, &log), 0) << tail_of(log);
    for (const char* line : {"E2E LIGHTS material_front -1 material true", "E2E LIGHTS material_back 3 material true"})
        EXPECT_NE(log.find(line), std::string::npos) << e2e_lines(log);
}
