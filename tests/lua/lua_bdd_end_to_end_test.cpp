// The real program runs a show whose layer holds the physics module and
// whose group script builds a Bullet scene through qvk.bdd: one sphere body
// under gravity, read back every frame with get_pos_bid. The log shows the
// height falling frame by frame while the module's own update steps the
// world, and the program quits cleanly. The script also meets the show's
// layer, which the table refuses as a module. Still box and cylinder bodies
// move where the script puts them.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

namespace {

// A show whose one layer holds the physics module and whose group script is
// user/physics.lua: the clock in fixed steps of 1/60 s, so that every frame
// steps the world once, then, on every frame once the module's world (b)
// exists, `script`.
void write_physics_show(const std::string& user, const std::string& script)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Bullet\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/physics.lua\" ;\n\t}\n");
    write_text(user + "/physics.lua",
               "if not FIXED then\n"
               "  local app = qvk.obj.get_from_top_by_class(\"app\")\n"
               "  param.set(app, \"time_real_time\", 0)\n"
               "  param.set(app, \"time_step\", 1 / 60)\n"
               "  FIXED = true\n"
               "end\n"
               "local b = qvk.obj.get_from_top_by_class(\"bdd_bullet\")\n"
               "if b == nil then return end\n" +
                   script);
}

// The first frame it reaches: gravity 9.81 downward and one sphere of
// diameter 1 at height 10 (S, T and R its shape, transform and rigid body,
// BID the body), printed as "BULLET body BID"; that frame ends there.
const std::string drop_sphere =
    "if BID == nil then\n"
    "  qvk.bdd.set_gravity(b, 0, 9.81, 0)\n"
    "  S = qvk.bdd.create_sphere_shape(b, 1)\n"
    "  T = qvk.bdd.create_transform(b, 0, 10, 0)\n"
    "  R = qvk.bdd.create_rigid_body(b, 1, T, S, 1)\n"
    "  BID = qvk.bdd.add_object_bid(b, 1, T, S, R, 1)\n"
    "  if BID then qvk.print(\"BULLET body \" .. BID) end\n"
    "  return\n"
    "end\n";

// The heights that the script printed after "BULLET height ".
std::vector<double> heights_in(const std::string& log)
{
    std::vector<double> heights;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("BULLET height ");
        if (at != std::string::npos)
            heights.push_back(std::stod(line.substr(at + 14)));
    }
    return heights;
}

// Every frame's height (at least one) lower than the one before, from the
// start height of 10 down.
void expect_falling(const std::vector<double>& heights, const std::string& log)
{
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_LT(heights[i], heights[i - 1]) << "frame " << i << "\n" << tail_of(log);
    EXPECT_LE(heights.front(), 10.0);
}

}  // namespace

TEST(LuaBddEndToEnd, SphereBodyFallsFrameByFrame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // The show's layer met once, the sphere dropped; then its height each
    // frame, 40 times.
    write_physics_show(user,
                       "if not LAYER_SEEN then\n"
                       "  LAYER_SEEN = true\n"
                       "  local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
                       "  local ok, err = pcall(qvk.bdd.set_ui, layer)\n"
                       "  qvk.print(\"BULLET layer as ui: \" .. tostring(err))\n"
                       "  qvk.bdd.get_blob_nb(layer)\n"
                       "end\n" +
                           drop_sphere +
                           "if (READS or 0) >= 40 then return end\n"
                           "READS = (READS or 0) + 1\n"
                           "local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
                           "qvk.print(string.format(\"BULLET height %.6f\", y))\n"
                           "if READS == 40 then qvk.print(\"BULLET done\") qvk.os.exit(false, false) end\n");

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "BULLET body "), 1) << tail_of(log);
    ASSERT_EQ(count_of(log, "BULLET done"), 1) << tail_of(log);
    const std::vector<double> heights = heights_in(log);
    ASSERT_EQ(heights.size(), 40u) << tail_of(log);
    // Every frame lower than the one before; after 40 frames of 1/60 s
    // under 9.81 the sphere has fallen about g t^2 / 2 = 2.2.
    expect_falling(heights, log);
    EXPECT_NEAR(heights.front() - heights.back(), 9.81 * (40.0 / 60) * (40.0 / 60) / 2, 0.5) << tail_of(log);
    EXPECT_EQ(count_of(log, "No dynamics world"), 0) << tail_of(log);
    // The show's layer is no module: refused as the UI module, and without blobs.
    EXPECT_EQ(count_of(log, "BULLET layer as ui: "), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "at position 1 object of class layer is not derived from class bdd."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "object of class layer don't have a qvklua::n_bdd::get_blob_nb()."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "not a valid bid"), 0) << tail_of(log);
}

// Places and sizes that are not finite are refused with the function's line:
// a start transform at a NaN gives no transform (so no body can be put
// there), a shape of infinite size no shape, and a move of a body to an
// infinity leaves it where the simulation has it. The body made from finite
// values falls as before, at finite heights.
TEST(LuaBddEndToEnd, NonFinitePlacesAreRefused)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_physics_show(user,
                       "if not REFUSALS then\n"
                       "  REFUSALS = true\n"
                       "  qvk.print(\"BULLET nan transform \" .. tostring((qvk.bdd.create_transform(b, 0/0, 1, 0))))\n"
                       "  qvk.print(\"BULLET inf box \" .. tostring((qvk.bdd.create_box_shape(b, 1, 1/0, 1))))\n"
                       "end\n" +
                           drop_sphere +
                           "if (READS or 0) >= 10 then return end\n"
                           "READS = (READS or 0) + 1\n"
                           "if READS == 2 then qvk.bdd.set_pos_bid(b, BID, 1/0, 5, 0) end\n"
                           "local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
                           "qvk.print(string.format(\"BULLET height %.6f\", y))\n"
                           "qvk.print(\"BULLET x \" .. (math.abs(x) < 1e-3 and \"stays\" or tostring(x)))\n"
                           "if READS == 10 then qvk.print(\"BULLET done\") qvk.os.exit(false, false) end\n");

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "BULLET done"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET nan transform nil"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET inf box nil"), 1) << tail_of(log);
    // The body made from the finite transform is the first one.
    EXPECT_EQ(count_of(log, "BULLET body 1\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "lua::n_bdd::create_transform() : the position ("), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "lua::n_bdd::create_box_shape() : the size (1.000000, inf, 1.000000) should be finite: refused"), 1)
        << tail_of(log);
    EXPECT_EQ(count_of(log, "lua::n_bdd::set_pos_bid() : the position (inf, 5.000000, 0.000000) should be finite: refused"), 1)
        << tail_of(log);
    EXPECT_EQ(count_of(log, "should be finite: refused"), 3) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET x stays"), 10) << tail_of(log);
    const std::vector<double> heights = heights_in(log);
    ASSERT_EQ(heights.size(), 10u) << tail_of(log);
    expect_falling(heights, log);
    EXPECT_GT(heights.back(), 8.0);
}

// Every other number of the physics table that is not finite is refused
// with the same kind of line, and the world and the body keep what they
// had: a NaN gravity, mass, inertia, damping, restitution, lock factor or
// size given while the body falls leaves it falling, at finite heights and
// with its size, and a body asked with a NaN mass is not made.
TEST(LuaBddEndToEnd, NonFinitePhysicsSettingsAreRefused)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The call (b the module, BID the body, S T R its shape, transform and
    // rigid body) and the line it gives.
    const struct {
        const char* call;
        const char* line;
    } rows[] = {
        {"qvk.bdd.set_gravity(b, 0, 0/0, 0)", "lua::n_bdd::set_gravity() : the gravity (0.000000, nan, 0.000000) should be finite: refused"},
        {"qvk.bdd.set_mass_bid(b, BID, 0/0)", "lua::n_bdd::set_mass_bid() : the mass nan should be finite: refused"},
        {"qvk.bdd.set_damping(b, BID, 0/0, 0)", "lua::n_bdd::set_damping() : the linear damping nan should be finite: refused"},
        {"qvk.bdd.set_damping(b, BID, 0, 1/0)", "lua::n_bdd::set_damping() : the angular damping inf should be finite: refused"},
        {"qvk.bdd.set_restitution(b, BID, 0/0)", "lua::n_bdd::set_restitution() : the restitution nan should be finite: refused"},
        {"qvk.bdd.lock_move_rotate_bid(b, BID, 1, 0/0, 1, 1, 1, 1)",
         "lua::n_bdd::lock_move_rotate_bid() : the linear factor (1.000000, nan, 1.000000) should be finite: refused"},
        {"qvk.bdd.lock_move_rotate_all_bid(b, 1, 1, 1, 1, -1/0, 1)",
         "lua::n_bdd::lock_move_rotate_all_bid() : the angular factor (1.000000, -inf, 1.000000) should be finite: refused"},
        {"qvk.bdd.set_size_bid(b, BID, 0/0, 1, 1)", "lua::n_bdd::set_size_bid() : the size (nan, 1.000000, 1.000000) should be finite: refused"},
        {"qvk.print(\"BULLET nan body \" .. qvk.bdd.create_rigid_body(b, 0/0, T, S, 1))",
         "lua::n_bdd::create_rigid_body() : the mass nan should be finite: refused"},
        {"qvk.print(\"BULLET nan inertia \" .. qvk.bdd.create_rigid_body(b, 0, T, S, 1, 0, 0/0, 0))",
         "lua::n_bdd::create_rigid_body() : the inertia (0.000000, nan, 0.000000) should be finite: refused"},
        {"qvk.print(\"BULLET nan add \" .. tostring((qvk.bdd.add_object_bid(b, 0/0, T, S, R, 1))))",
         "lua::n_bdd::add_object_bid() : the mass nan should be finite: refused"},
        {"qvk.print(\"BULLET nan sphere \" .. tostring((qvk.bdd.create_sphere_shape(b, 0/0))))",
         "lua::n_bdd::create_sphere_shape() : the diameter nan should be finite: refused"},
    };
    std::string calls;
    for (const auto& r : rows)
        calls += "  " + std::string(r.call) + "\n";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    write_physics_show(user, drop_sphere +
                                 "if (READS or 0) >= 10 then return end\n"
                                 "READS = (READS or 0) + 1\n"
                                 "if READS == 2 then\n" +
                                 calls +
                                 "end\n"
                                 "local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
                                 "local sx = qvk.bdd.get_size_bid(b, BID)\n"
                                 "qvk.print(string.format(\"BULLET height %.6f\", y))\n"
                                 "qvk.print(\"BULLET size \" .. (math.abs(sx - 1) < 1e-3 and \"stays\" or tostring(sx)))\n"
                                 "if READS == 10 then qvk.print(\"BULLET done\") qvk.os.exit(false, false) end\n");

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "BULLET done"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET body 1\n"), 1) << tail_of(log);
    for (const auto& r : rows)
        EXPECT_EQ(count_of(log, r.line), 1) << r.call << "\n" << r.line << "\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "should be finite: refused"), static_cast<int>(std::size(rows))) << tail_of(log);
    // No body from a NaN mass or inertia, no shape of a NaN diameter.
    EXPECT_EQ(count_of(log, "BULLET nan body 0\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET nan inertia 0\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET nan add nil\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET nan sphere nil\n"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET size stays"), 10) << tail_of(log);
    // Still falling under the gravity it had, every frame lower.
    const std::vector<double> heights = heights_in(log);
    ASSERT_EQ(heights.size(), 10u) << tail_of(log);
    expect_falling(heights, log);
    EXPECT_GT(heights.back(), 8.0);
}

// A body asked with ids that name nothing: every missing id is said before
// the call gives up, and nothing is added, so the body made before stays the
// only one and keeps falling.
TEST(LuaBddEndToEnd, AddObjectSaysEveryMissingId)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    // The call (S T R the sphere's shape, transform and rigid body) and how
    // many times each id message follows from it. The print layer says a
    // line once a minute (repeats are counted): each message is new where
    // it is expected.
    const struct {
        const char* call;
        int transform, body, shape;
    } rows[] = {
        {"qvk.bdd.add_object_bid(b, 1, T, S, 99, 1)", 0, 1, 0},
        {"qvk.bdd.add_object_bid(b, 1, 99, 99, R, 1)", 1, 0, 1},
    };
    // Each call on its own frame, between two markers.
    std::string calls;
    int frame = 2;
    for (const auto& r : rows) {
        calls += "if READS == " + std::to_string(frame) + " then\n  qvk.print(\"BULLET call " +
                 std::to_string(frame) + "\")\n  qvk.print(\"BULLET gave \" .. tostring((" + r.call +
                 ")))\n  qvk.print(\"BULLET end " + std::to_string(frame) + "\")\nend\n";
        frame++;
    }
    write_physics_show(user, drop_sphere +
                                 "if (READS or 0) >= 10 then return end\n"
                                 "READS = (READS or 0) + 1\n" +
                                 calls +
                                 "local x, y, z = qvk.bdd.get_pos_bid(b, BID)\n"
                                 "qvk.print(string.format(\"BULLET height %.6f\", y))\n"
                                 "if READS == 10 then qvk.print(\"BULLET done\") qvk.os.exit(false, false) end\n");

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "BULLET done"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET body 1\n"), 1) << tail_of(log);
    frame = 2;
    for (const auto& r : rows) {
        const std::string begin = "BULLET call " + std::to_string(frame) + "\n";
        const std::string end = "BULLET end " + std::to_string(frame) + "\n";
        const size_t from = log.find(begin), to = log.find(end);
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << r.call << "\n"
                                                                                        << tail_of(log);
        const std::string said = log.substr(from, to - from);
        EXPECT_EQ(count_of(said, "Transform id out of range !"), r.transform) << r.call << "\n" << said;
        EXPECT_EQ(count_of(said, "Body id out of range !"), r.body) << r.call << "\n" << said;
        EXPECT_EQ(count_of(said, "Shape id out of range !"), r.shape) << r.call << "\n" << said;
        EXPECT_EQ(count_of(said, "BULLET gave nil\n"), 1) << r.call << "\n" << said;
        frame++;
    }
    // Nothing was added: the one body keeps falling.
    EXPECT_EQ(count_of(log, "not a valid bid"), 0) << tail_of(log);
    const std::vector<double> heights = heights_in(log);
    ASSERT_EQ(heights.size(), 10u) << tail_of(log);
    expect_falling(heights, log);
}

// A ground box and a cylinder, both still, are moved by set_pos_bid: three
// frames of the module's steps later they are where the script put them, not
// back where they were made.
TEST(LuaBddEndToEnd, BoxAndCylinderBodiesMoveWhereTheScriptPutsThem)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_physics_show(user,
                       "if BOX == nil then\n"
                       "  qvk.bdd.set_gravity(b, 0, 9.81, 0)\n"
                       "  local s = qvk.bdd.create_box_shape(b, 10, 1, 10)\n"
                       "  local t = qvk.bdd.create_transform(b, 0, -2.5, 0)\n"
                       "  local r = qvk.bdd.create_rigid_body(b, 0, t, s, 2)\n"
                       "  BOX = qvk.bdd.add_object_bid(b, 0, t, s, r, 2)\n"
                       "  local cs = qvk.bdd.create_cylinder_shape(b, 1, 2, 1)\n"
                       "  local ct = qvk.bdd.create_transform(b, 3, -2.5, 0)\n"
                       "  local cr = qvk.bdd.create_rigid_body(b, 0, ct, cs, 3)\n"
                       "  CYL = qvk.bdd.add_object_bid(b, 0, ct, cs, cr, 3)\n"
                       "  return\n"
                       "end\n"
                       "READS = (READS or 0) + 1\n"
                       "if READS == 1 then\n"
                       "  qvk.bdd.set_pos_bid(b, BOX, 5, 5, 5)\n"
                       "  qvk.bdd.set_pos_bid(b, CYL, -5, 6, 7)\n"
                       "end\n"
                       "if READS == 4 then\n"
                       "  qvk.print(string.format(\"BULLET box %.3f %.3f %.3f\", qvk.bdd.get_pos_bid(b, BOX)))\n"
                       "  qvk.print(string.format(\"BULLET cylinder %.3f %.3f %.3f\", qvk.bdd.get_pos_bid(b, CYL)))\n"
                       "  qvk.print(\"BULLET done\") qvk.os.exit(false, false)\n"
                       "end\n");

    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "BULLET done"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET box 5.000 5.000 5.000"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "BULLET cylinder -5.000 6.000 7.000"), 1) << tail_of(log);
}
