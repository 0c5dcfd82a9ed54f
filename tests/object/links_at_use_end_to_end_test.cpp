// Objects that another object found and then lost, in the real program: a
// user script deletes (or replaces) the object between the step that found
// it and the next use, or runs a nested step that makes other objects
// current. Each object is read through its link at each use: nothing is read
// of a deleted object (no signal, no sanitizer report in the sanitizer
// builds), no other object is taken for it, and the show goes on and quits
// with status 0. Each case runs on a show of its own under one Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 180;

using file_list = std::vector<std::pair<std::string, std::string>>;

struct link_case {
    const char* name;
    file_list files;                                    // the show: user folder file, text
    std::string steps;                                  // the main script's steps (see steps_script)
    std::vector<std::string> lines;                     // each said in the log
    std::vector<std::pair<std::string, int>> counted;   // a line, the times it is said
};

// A show of one module holding one group with two layers, A and B, each
// drawing the module a script gives it (EXTERNAL), with `rows_a` and
// `rows_b` more rows.
file_list two_layer_show(const std::string& rows_a, const std::string& rows_b)
{
    const std::string layer = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                              "\tbdd = \"EXTERNAL\" ;\n";
    file_list files = show_files("", "");
    for (auto& [name, text] : files) {
        if (name == "shows/show1/grpA/fx.layers_param")
            text = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n"
                   "\tLayer_B = ON ;\n\tlua = OFF ;\n\t}\n";
        if (name == "shows/show1/grpA/fx_a.layer")
            text = layer + rows_a + "\t}\n";
    }
    files.push_back({"shows/show1/grpA/fx_b.layer", layer + rows_b + "\t}\n"});
    return files;
}

// The main script: once the group and its two layers are there, E2E holds
// them (E2E.group, E2E.a, E2E.b) and counts the frames from then on
// (E2E.n, 1 the first); `steps` runs every such frame; at frame 12 a line,
// at frame 16 the quit.
std::string steps_script(const std::string& steps)
{
    return "if not E2E then\n"
           "  local group = qvk.obj.find_first_by_class_name('layers')\n"
           "  local layers = group and qvk.obj.get_branchs_by_class(group, 'layer')\n"
           "  if layers and #layers >= 2 then E2E = {group = group, a = layers[1], b = layers[2], n = 0} end\n"
           "  return\n"
           "end\n"
           "E2E.n = E2E.n + 1\n"
           "local n, A, B = E2E.n, E2E.a, E2E.b\n" +
           steps +
           "\nif n == 12 then qvk.print('E2E frame 12') end\n"
           "if n == 16 then qvk.print('E2E quit') qvk.os.exit(false, false) end\n";
}

// A deformer of layer A's node following a module of A by name (its row
// `row`, the module of class `module_class` named "e2e_followed", `setup`
// run on it as M); layer B (deformer CURRENT) draws a cone. A is updated
// once more, stopped, `last` run on M, and the module deleted; B then
// applies A's node.
link_case followed_case(const char* name, const std::string& def_class, const std::string& row,
                        const std::string& module_class, const std::string& setup, const std::string& last = "")
{
    return {name,
            two_layer_show("", "\tuse_deformer = CURRENT ;\n"),
            "if n == 1 then\n"
            "  local M = qvk.obj.create_by_cid('" + module_class + "', nil, A)\n"
            "  E2E.m = M\n"
            "  qvk.obj.set_name_symbo(M, 'e2e_followed')\n"
            "  qvk.layer.set_bdd_external(A, M)\n" + setup +
            "\n  param.set(A, 'use_deformer', 2)\n"
            "  qvk.obj.update(A)\n"
            "  local node = qvk.obj.get_branch_by_class(A, 'def_node')\n"
            "  E2E.d = qvk.obj.create_by_cid('" + def_class + "', nil, node)\n"
            "  param.set(E2E.d, 'active', true)\n"
            "  param.set(E2E.d, '" + row + "', 'e2e_followed')\n"
            "  E2E.cone = qvk.obj.create_by_cid('bdd_cone', nil, B)\n"
            "  qvk.layer.set_bdd_external(B, E2E.cone)\n"
            "elseif n == 3 then\n"
            "  param.set(A, 'active', false)\n"
            "  qvk.obj.update(A)\n"
            "  qvk.print('E2E node ready ' .. tostring(qvk.deformer.get_cur() ~= nil))\n"
            "  local M = E2E.m\n" + last +
            "\n  qvk.obj.delete(M)\n"
            "  qvk.obj.update(B) qvk.obj.draw(B)\n"
            "  qvk.print('E2E applied after the followed module went')\n"
            "end\n",
            {"E2E node ready true", "E2E applied after the followed module went", "E2E frame 12", "E2E quit"},
            {}};
}

const link_case link_cases[] = {
    // The tube kept the curve it found; the curve module deleted, its next
    // update read the freed curve's change flag. That read changes nothing
    // the next steps use: only the sanitizer builds tell it.
    {"a tube updated after its curve module went",
     two_layer_show("", ""),
     "if n == 1 then\n"
     "  E2E.c = qvk.obj.create_by_cid('bdd_curve_3d', nil, A)\n"
     "  qvk.layer.set_bdd_external(A, E2E.c)\n"
     "  qvk.bdd.push_control_point_back(E2E.c, 1, -0.8, -0.5, 0)\n"
     "  qvk.bdd.push_control_point_back(E2E.c, 1, 0, 0.5, 0)\n"
     "  qvk.bdd.push_control_point_back(E2E.c, 1, 0.8, -0.5, 0)\n"
     "  E2E.t = qvk.obj.create_by_cid('bdd_tube_path', nil, B)\n"
     "  qvk.layer.set_bdd_external(B, E2E.t)\n"
     "  param.set(E2E.t, 'b_curve', 1) param.set(E2E.t, 'channel', 1) param.set(E2E.t, 'node', 1)\n"
     "elseif n == 4 then\n"
     "  qvk.print('E2E tube rings ' .. qvk.bdd.get_ring_nb(E2E.t))\n"
     "  qvk.obj.delete(E2E.c)\n"
     "  qvk.obj.update(E2E.t)\n"
     "  qvk.obj.update(B) qvk.obj.draw(B)\n"
     "  qvk.print('E2E tube updated after its curve went')\n"
     "end\n",
     {"E2E tube updated after its curve went", "E2E frame 12", "E2E quit"},
     {{"E2E tube rings 0", 0}}},
    // The distance deformer of layer A's node kept its field usable; layer
    // B (deformer CURRENT) applied that node after A stopped and the field
    // module went: the deformer followed the null link.
    {"a current deformer node applied after its distance field went",
     two_layer_show("", "\tuse_deformer = CURRENT ;\n"),
     "if n == 1 then\n"
     "  E2E.fbx = qvk.obj.create_by_cid('bdd_fbx', nil, A)\n"
     "  qvk.obj.set_name_symbo(E2E.fbx, 'e2e_source')\n"
     "  E2E.field = qvk.obj.create_by_cid('bdd_field_gene', nil, A)\n"
     "  qvk.obj.set_name_symbo(E2E.field, 'e2e_field')\n"
     "  param.set(E2E.field, 'bdd_src', 'e2e_source')\n"
     "  param.set(E2E.field, 'precision', 1)\n"
     "  param.set(E2E.field, 'compute_trig', 1)\n"
     "  qvk.obj.update(E2E.field)\n"
     "  param.set(A, 'use_deformer', 2)\n"
     "  qvk.obj.update(A)\n"
     "  local node = qvk.obj.get_branch_by_class(A, 'def_node')\n"
     "  E2E.d = qvk.obj.create_by_cid('def_distance_field', nil, node)\n"
     "  param.set(E2E.d, 'active', true)\n"
     "  param.set(E2E.d, 'bdd_src_01', 'e2e_field')\n"
     "  E2E.cone = qvk.obj.create_by_cid('bdd_cone', nil, B)\n"
     "  qvk.layer.set_bdd_external(B, E2E.cone)\n"
     "elseif n == 3 then\n"
     "  param.set(A, 'active', false)\n"
     "  qvk.obj.update(A)\n"
     "  qvk.print('E2E node ready ' .. tostring(qvk.deformer.get_cur() ~= nil))\n"
     "  qvk.obj.delete(E2E.field)\n"
     "  qvk.obj.update(B) qvk.obj.draw(B)\n"
     "  qvk.print('E2E current node applied after its field went')\n"
     "end\n",
     {"E2E current node applied after its field went", "E2E frame 12", "E2E quit"},
     {}},
    // The deformers that follow a module by name kept a raw object, trusted
    // in apply.
    followed_case("an interpolate deformer applied after its module went", "def_interpolate", "bdd_name_symbo",
                  "bdd_cone", ""),
    followed_case("a path deformer applied after its curve module went", "def_path", "bdd_name_symbo",
                  "bdd_curve_3d",
                  "  qvk.bdd.push_control_point_back(M, 1, -0.8, -0.5, 0)\n"
                  "  qvk.bdd.push_control_point_back(M, 1, 0, 0.5, 0)\n"
                  "  qvk.bdd.push_control_point_back(M, 1, 0.8, -0.5, 0)"),
    followed_case("a surface deformer applied after its surface went", "def_bdd_uv", "bdd_name_symbo", "bdd_cone",
                  ""),
    // The blob module holds so many blobs that their storage is a mapping
    // of its own, given back when the module goes: the blobs read after it
    // lie in memory no longer mapped.
    followed_case("a blob shape deformer applied after its blob module went", "def_bdd_blob", "bdd_blob_src",
                  "bdd_blob", "",
                  "  for i = 1, 600000 do qvk.bdd.add_blob(M, i, 0, 0, 0.1, 0.1) end"),
    // The four-view gizmos drew the cameras of the group that set the
    // camera last, kept in a plain static: the group deleted (its module
    // replaced), the next frames read it. Names as long as a group is big,
    // given right after, take the freed blocks of its size: the group's
    // camera set read there is made of the name's bytes.
    {"the four-view gizmos after the group that set the camera went",
     two_layer_show("", ""),
     "if n == 1 then\n"
     "  param.set(E2E.group, 'use_camera', 2)\n"
     "  param.set(qvk.obj.find_first_by_class_name('app'), 'view_type', 1)\n"
     "elseif n == 4 then\n"
     "  local named = {}\n"
     "  for i = 1, 64 do named[i] = qvk.obj.create_by_cid('bdd_cone') end\n"
     "  qvk.modules.new_module(qvk.modules.get_cur(), 1, '')\n"
     "  qvk.print('E2E group deleted ' .. tostring(not qvk.obj.is_ref_no_error(E2E.group)))\n"
     "  local name = string.rep('Z', 920)\n"
     "  for i = 1, 64 do qvk.obj.set_name_symbo(named[i], name) end\n"
     "end\n",
     {"E2E group deleted true", "E2E frame 12", "E2E quit"},
     {}},
    // A boid birth hook updating layer B inside the boid module's update
    // left B's module and B current: layer A then drew B's module.
    {"a boid hook updating another layer inside its module's update",
     two_layer_show("", ""),
     "if n == 1 then\n"
     "  E2E.flock = qvk.obj.create_by_cid('bdd_boid', nil, A)\n"
     "  qvk.layer.set_bdd_external(A, E2E.flock)\n"
     "  param.set(E2E.flock, 'nb_allocated', 32)\n"
     "  param.set(E2E.flock, 'nb_alive_min', 16)\n"
     "  param.set(E2E.flock, 'nb_alive_max', 16)\n"
     "  E2E.cone = qvk.obj.create_by_cid('bdd_cone', nil, B)\n"
     "  qvk.layer.set_bdd_external(B, E2E.cone)\n"
     "  poid.hook_do_create = function(set_id, id)\n"
     "    E2E.born = (E2E.born or 0) + 1\n"
     "    if E2E.born == 1 then qvk.obj.update(B) end\n"
     "  end\n"
     "elseif n == 3 then\n"
     "  E2E.born = 0\n"
     "  poid.kill_all(E2E.flock)\n"
     "  qvk.obj.update(A)\n"
     "  local m, l = qvk.bdd.get_cur(), qvk.layer.get_cur()\n"
     "  qvk.print('E2E births ' .. E2E.born)\n"
     "  qvk.print('E2E module after the update of A: ' .. (m == E2E.flock and 'boids' or m == E2E.cone and 'cone' or 'other'))\n"
     "  qvk.print('E2E layer after the update of A: ' .. (l == A and 'A' or l == B and 'B' or 'other'))\n"
     "  qvk.obj.draw(A)\n"
     "end\n",
     {"E2E module after the update of A: boids", "E2E layer after the update of A: A", "E2E frame 12", "E2E quit"},
     {{"E2E births 0", 0}}},
    // The mapping node's row attached to its u,v source was checked by the
    // address in the source's table slot: the source deleted and another
    // object made in the same slot at the same address, the row was attached
    // to that other object.
    {"the mapping node's source row after the source went",
     two_layer_show("\tuse_mapping = ON ;\n", ""),
     "if n == 1 then\n"
     "  E2E.uv = qvk.obj.create_by_cid('bdd_cone', nil, A)\n"
     "  qvk.obj.set_name_symbo(E2E.uv, 'e2e_uv')\n"
     "  qvk.obj.update(A)\n"
     "  E2E.map = qvk.obj.get_branch_by_class(A, 'mapping')\n"
     "  param.set(E2E.map, 'uv_src_bdd_use', 1)\n"
     "  param.set(E2E.map, 'uv_src_bdd_name_symbo', 'e2e_uv')\n"
     "elseif n == 3 then\n"
     "  local function attached()\n"
     "    qvk.obj.update_params(E2E.map)\n"
     "    local o = param.get_obj_attached(E2E.map, 'uv_src_bdd_name_symbo')\n"
     "    return o and qvk.obj.get_name_symbo(o) or 'nothing'\n"
     "  end\n"
     "  qvk.print('E2E attached before ' .. attached())\n"
     "  local slot = E2E.uv % 1048576\n"
     "  qvk.obj.delete(E2E.uv)\n"
     "  local made = 0\n"
     "  while made < 1048576 do\n"
     "    local x = qvk.obj.create_by_cid('bdd_cone')\n"
     "    made = made + 1\n"
     "    if x % 1048576 == slot then E2E.other = x break end\n"
     "    qvk.obj.delete(x)\n"
     "  end\n"
     "  qvk.obj.set_name_symbo(E2E.other, 'e2e_other')\n"
     "  qvk.print('E2E attached after ' .. attached())\n"
     "end\n",
     {"E2E attached before e2e_uv", "E2E attached after nothing", "E2E frame 12", "E2E quit"},
     {}},
};

TEST(LinksAtUseEndToEnd, AnObjectGoneSinceItWasFoundIsNeverRead)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    run_show_cases(server.name(), link_cases, RUN_SECONDS, [](const link_case& c) { return steps_script(c.steps); });
}

}  // namespace
