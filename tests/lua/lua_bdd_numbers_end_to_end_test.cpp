// The real program with a user script that hands module functions numbers
// the module itself decides about, as a user may: a points module's
// set_point with the number of a dot it does not have yet makes that dot
// and answers true; a voxel module's set_color with colour 9 sets colour
// 8 and with colour 0 colour 1, without a refusal; a curve set with no
// current curve (after clear_datasets) reads and writes its slot 0, which
// says it has no control points; a blob tracker asked for a point it does
// not have says it can't find the blob. Each run ends by itself with
// status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct number_case {
    const char* name;
    const char* script;               // run once, at the first frame
    std::vector<std::string> seen;    // in the log
    std::vector<std::string> unseen;  // not in the log
};

class LuaBddNumbersEndToEnd : public ::testing::TestWithParam<number_case> {};

TEST_P(LuaBddNumbersEndToEnd, TheModuleDecides)
{
    const number_case& c = GetParam();
    QVK_E2E_OPEN(server, folder);
    folder.set_script(std::string("local n = (rawget(_G, 'e2e_frames') or 0) + 1\nrawset(_G, 'e2e_frames', n)\n"
                                  "if n == 2 then\n") +
                      c.script +
                      "end\n"
                      "if n == 5 then qvk.print('E2E alive') qvk.os.exit(false, false) end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const std::string& want : c.seen)
        EXPECT_NE(log.find(want), std::string::npos) << c.name << ": no \"" << want << "\"\n" << unexpected_error_lines(log);
    for (const std::string& not_want : c.unseen)
        EXPECT_EQ(log.find(not_want), std::string::npos) << c.name << ": \"" << not_want << "\"\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E alive"), 1) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LuaBddNumbersEndToEnd,
    ::testing::Values(
        number_case{"PointsModuleMakesTheDot",
                    "  local p = qvk.obj.create_by_cid('bdd_point')\n"
                    "  local r = qvk.bdd.set_point(p, 1, 0.25, 0.5, 0.75)\n"
                    "  qvk.obj.update(p)\n"
                    "  qvk.obj.draw(p)\n"
                    "  qvk.print('E2E set_point ' .. tostring(r) .. ' points ' .. qvk.bdd.get_point_nb(p))\n"
                    "  qvk.print(string.format('E2E point %.2f %.2f %.2f', qvk.bdd.get_point(p, 1)))\n",
                    {"E2E set_point true points 1", "E2E point 0.25 0.50 0.75"},
                    {}},
        number_case{"VoxelColoursAreClamped",
                    "  local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                    "  qvk.bdd.set_lua_cur(v)\n"
                    "  qvk.bdd.set_color(9, 1, 0, 0)\n"
                    "  qvk.bdd.set_color(0, 0, 1, 0, 0.5)\n"
                    "  qvk.print('E2E colours set')\n",
                    {"E2E colours set"},
                    {"no colour slot"}},
        number_case{"CurveWithoutCurrentReadsSlotZero",
                    "  local c = qvk.obj.create_by_cid('bdd_curve_3d')\n"
                    "  qvk.bdd.push_control_point_back(c, 1, 0, 0, 0)\n"
                    "  qvk.bdd.clear_datasets(c)\n"
                    "  qvk.print('E2E read ' .. select('#', qvk.bdd.get_control_point(c, 0)))\n"
                    "  qvk.bdd.set_control_point(c, 0, 1, 2, 3)\n",
                    {"E2E read 0", "c_curve_3d::get_control_point() no control points"},
                    {"is not in 1 .. 9999"}},
        number_case{"BlobTrackerSaysItCantFindTheBlob",
                    "  local t = qvk.obj.create_by_cid('bdd_blob_tracking')\n"
                    "  local x, y, z, id = qvk.bdd.get_point_and_id(t, 5)\n"
                    "  local lx, ly, lz, lid = qvk.bdd.get_point_and_id_local(t, 6)\n"
                    "  local iid = qvk.bdd.get_id_and_point(t, 7)\n"
                    "  qvk.print('E2E ids ' .. id .. ' ' .. lid .. ' ' .. iid .. ' ' .. x .. ' ' .. lz)\n"
                    "  qvk.print('E2E point ' .. select('#', qvk.bdd.get_point(t, 5)))\n",
                    {"E2E ids 0 0 0 0 0", "c_bdd_blob_tracking::get_point_and_id() can't find blob index 4",
                     "c_bdd_blob_tracking::get_point_and_id() can't find blob index 5",
                     "c_bdd_blob_tracking::get_point_and_id() can't find blob index 6", "E2E point 0"},
                    {}}),
    [](const ::testing::TestParamInfo<number_case>& info) { return info.param.name; });

}  // namespace
