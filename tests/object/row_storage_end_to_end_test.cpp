// Rows whose storage another object holds, in the real program: a user
// script moves that storage or changes its holder between the rows' last
// binding and their next use (a mesh loaded again makes its sub-object
// records anew, a deformer taken out of its node closes its place, another
// layer becomes the interface layer), then gets and sets the rows with
// `param`. Each row reaches the storage where it lives now: nothing is read
// or written of freed memory (no signal, no sanitizer report in the
// sanitizer builds), a set changes the record, deformer or layer the row
// names and no other, and the show quits with status 0. Each case runs on a
// show of its own under one Xvfb.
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

struct row_case {
    const char* name;
    file_list files;                                   // the show and its files: user folder file, text
    std::string steps;                                 // the main script's steps (see steps_script)
    std::vector<std::string> lines;                    // each said in the log
    std::vector<std::pair<std::string, int>> counted;  // a line, the times it is said
};

// A show of one module holding one group with two layers, A and B, each
// drawing the module a script gives it (EXTERNAL).
file_list two_layer_show(file_list more = {})
{
    const std::string layer = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                              "\tbdd = \"EXTERNAL\" ;\n\t}\n";
    file_list files = show_files("", "");
    for (auto& [name, text] : files) {
        if (name == "shows/show1/grpA/fx.layers_param")
            text = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n"
                   "\tLayer_B = ON ;\n\tlua = OFF ;\n\t}\n";
        if (name == "shows/show1/grpA/fx_a.layer")
            text = layer;
    }
    files.push_back({"shows/show1/grpA/fx_b.layer", layer});
    for (auto& file : more)
        files.push_back(std::move(file));
    return files;
}

// The main script: once the group and its two layers are there, E2E holds
// the layers (E2E.a, E2E.b) and counts the frames from then on (E2E.n, 1
// the first); `steps` runs every such frame; at frame 14 a line, at frame
// 18 the quit.
std::string steps_script(const std::string& steps)
{
    return "if not E2E then\n"
           "  local group = qvk.obj.find_first_by_class_name('layers')\n"
           "  local layers = group and qvk.obj.get_branchs_by_class(group, 'layer')\n"
           "  if layers and #layers >= 2 then E2E = {a = layers[1], b = layers[2], n = 0} end\n"
           "  return\n"
           "end\n"
           "E2E.n = E2E.n + 1\n"
           "local n, A, B = E2E.n, E2E.a, E2E.b\n" +
           steps +
           "\nif n == 14 then qvk.print('E2E frame 14') end\n"
           "if n == 18 then qvk.print('E2E quit') qvk.os.exit(false, false) end\n";
}

// A Wavefront file of `objects` sub-objects, one triangle each.
std::string obj_file(int objects)
{
    std::string text;
    for (int i = 0; i < objects; i++) {
        const std::string x = std::to_string(i);
        text += "o part" + x + "\nv " + x + " 0 0\nv " + x + ".5 0 0\nv " + x + " 1 0\nvn 0 0 1\n";
        const std::string a = std::to_string(3 * i + 1), b = std::to_string(3 * i + 2), c = std::to_string(3 * i + 3);
        const std::string vn = std::to_string(i + 1);
        text += "f " + a + "//" + vn + " " + b + "//" + vn + " " + c + "//" + vn + "\n";
    }
    return text;
}

const row_case row_cases[] = {
    // The legend rows were bound to the second record of the mesh's
    // records; the next load made them anew (six sub-objects, a block of
    // another size) and the rows read and wrote the freed block.
    {"the legend rows of a 3D object after its mesh is loaded again",
     two_layer_show({{"two.obj", obj_file(2)}, {"six.obj", obj_file(6)}}),
     "if n == 1 then\n"
     "  E2E.t = qvk.obj.create_by_cid('bdd_tri', nil, A)\n"
     "  qvk.layer.set_bdd_external(A, E2E.t)\n"
     "  param.set(E2E.t, 'model_filename', '<user>/two.obj')\n"
     "  param.set(E2E.t, 'model_load_trig', 1)\n"
     "elseif n == 4 then\n"
     "  qvk.print('E2E objects ' .. param.get_int32(E2E.t, 'model_object_nb'))\n"
     "  param.set(E2E.t, 'object_legend', 2)\n"
     "  qvk.obj.update_params(E2E.t)\n"
     "  param.set(E2E.t, 'object_legend_scale', 2.5)\n"
     "  qvk.print('E2E scale set ' .. param.get_real(E2E.t, 'object_legend_scale'))\n"
     "elseif n == 5 then\n"
     "  param.set(E2E.t, 'model_filename', '<user>/six.obj')\n"
     "  param.set(E2E.t, 'model_load_trig', 1)\n"
     "elseif n == 8 then\n"
     "  qvk.print('E2E objects ' .. param.get_int32(E2E.t, 'model_object_nb'))\n"
     "  qvk.print('E2E scale after the load ' .. param.get_real(E2E.t, 'object_legend_scale'))\n"
     "  param.set(E2E.t, 'object_legend_scale', 4)\n"
     "  param.set(E2E.t, 'object_legend_offset_y', 0.25)\n"
     "  qvk.print('E2E scale set again ' .. param.get_real(E2E.t, 'object_legend_scale') .. ' offset '\n"
     "            .. param.get_real(E2E.t, 'object_legend_offset_y'))\n"
     "end\n",
     {"E2E objects 2", "E2E scale set 2.5", "E2E objects 6", "E2E scale after the load 1\n",
      "E2E scale set again 4 offset 0.25", "E2E frame 14", "E2E quit"},
     {}},
    // The node's rows named their deformers but were bound to places of
    // its branch: the first deformer deleted, the places closed up, and the
    // surface deformer's row switched the blob deformer.
    {"a deformer node's rows after its first deformer is deleted",
     two_layer_show(),
     "if n == 1 then\n"
     "  param.set(A, 'use_deformer', 2)\n"
     "  qvk.obj.update(A)\n"
     "  E2E.node = qvk.obj.get_branch_by_class(A, 'def_node')\n"
     "  E2E.first = qvk.obj.create_by_cid('def_water', nil, E2E.node)\n"
     "  qvk.obj.create_by_cid('def_bdd_uv', nil, E2E.node)\n"
     "  qvk.obj.create_by_cid('def_blob', nil, E2E.node)\n"
     "  qvk.obj.update_params(E2E.node)\n"
     "  qvk.print('E2E states uv ' .. tostring(param.get_bool(E2E.node, 'def_bdd_uv')) .. ' blob '\n"
     "            .. tostring(param.get_bool(E2E.node, 'def_blob')))\n"
     "elseif n == 3 then\n"
     "  qvk.obj.delete(E2E.first)\n"
     "  param.set(E2E.node, 'def_bdd_uv', 0)\n"
     "  qvk.print('E2E deleted, uv ' .. tostring(param.get_bool(E2E.node, 'def_bdd_uv')) .. ' water '\n"
     "            .. tostring(param.get_bool(E2E.node, 'def_water')))\n"
     "  qvk.obj.update_params(E2E.node)\n"
     "  qvk.print('E2E states uv ' .. tostring(param.get_bool(E2E.node, 'def_bdd_uv')) .. ' blob '\n"
     "            .. tostring(param.get_bool(E2E.node, 'def_blob')))\n"
     "end\n",
     {"E2E states uv true blob true", "E2E deleted, uv false water false", "E2E states uv false blob true",
      "E2E frame 14", "E2E quit"},
     {{"E2E states uv true blob false", 0}}},
    // The lights node's material rows were bound to the interface layer of
    // their last binding: after another layer became the interface layer,
    // a set of the row changed the old one.
    {"the lights node's rows after another layer becomes the interface layer",
     two_layer_show(),
     "if n == 1 then\n"
     "  qvk.obj.become_ui(A)\n"
     "  E2E.l = qvk.obj.create_by_cid('lights')\n"
     "  qvk.obj.update_params(E2E.l)\n"
     "  param.set(E2E.l, 'material_front', 2)\n"
     "  qvk.print('E2E first A ' .. param.get_int32(A, 'material_front') .. ' B ' .. param.get_int32(B, 'material_front'))\n"
     "elseif n == 3 then\n"
     "  qvk.obj.become_ui(B)\n"
     "  param.set(E2E.l, 'material_front', 5)\n"
     "  qvk.print('E2E then A ' .. param.get_int32(A, 'material_front') .. ' B ' .. param.get_int32(B, 'material_front')\n"
     "            .. ' row ' .. param.get_int32(E2E.l, 'material_front'))\n"
     "end\n",
     {"E2E first A 2 B ", "E2E then A 2 B 5 row 5", "E2E frame 14", "E2E quit"},
     {}},
};

TEST(RowStorageEndToEnd, ARowReachesItsStorageWhereItLivesNow)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    run_show_cases(server.name(), row_cases, RUN_SECONDS, [](const row_case& c) { return steps_script(c.steps); });
}

}  // namespace
