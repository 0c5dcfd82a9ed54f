// A load whose file does not read deletes the object it was to read into,
// in the real program, whether it runs or its owner runs: a module's script
// loading its module from a name whose script wrapper file is damaged (the
// wrapper running the script is gone at once for the script and freed once
// its step ends), a multiple node's draw hook loading its layer from a name
// whose multiple file is damaged, the same hook loading the layer of the
// module being drawn by another layer, and a boid module's contact hook
// loading its layer from a name whose boid file is damaged. No refusal for
// running is said. A layer loaded again beside a damaged module file (by
// the main script, by a draw hook while another layer draws that module, by
// a contact hook while the module runs) reads the file into a new instance,
// which alone goes: the layer keeps the module it had. The program goes on
// drawing frames and quits with status 0. Each case runs on a show of its
// own under one Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Seconds a program may take from its start to its end.
constexpr double RUN_SECONDS = 180;

// A parameter file that does not read: no header.
const char* const DAMAGED = "damaged\n";

// Replaces every "<user>" of a text by the user folder.
std::string with_user(std::string text, const std::string& user)
{
    const std::string mark = "<user>";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + user.size()))
        text.replace(at, mark.size(), user);
    return text;
}

using file_list = std::vector<std::pair<std::string, std::string>>;

// A show of one module (its script `module_script` when not empty) holding
// one layers group whose layers A and B have the texts given (an empty text:
// no such layer), with `more` files beside them.
file_list show(const std::string& module_script, const std::string& layer_a, const std::string& layer_b,
               const file_list& more)
{
    file_list files = {
        {"default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n"},
        {"shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tmodule_lua = " +
                                                  std::string(module_script.empty() ? "OFF" : "ON") + " ;\n\t}\n"},
        {"shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n"},
        {"shows/show1/grpA/fx.layers_param",
         "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"" +
             std::string(layer_b.empty() ? "Layer_A" : "Layer_B") + "\" ;\n\tLayer_A = ON ;\n" +
             (layer_b.empty() ? "" : "\tLayer_B = ON ;\n") + "\t}\n"},
        {"shows/show1/grpA/fx_a.layer", layer_a},
    };
    if (!layer_b.empty())
        files.push_back({"shows/show1/grpA/fx_b.layer", layer_b});
    if (!module_script.empty()) {
        files.push_back({"shows/show1/default.lua_wrap",
                         "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"<user>/module.lua\" ;\n\t}\n"});
        files.push_back({"module.lua", module_script});
    }
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// The demo's layer of one teapot module.
std::string demo_layer()
{
    return read_text(run_folder() + "/QVKKernel/Dev/QVKUser/user/demo/scene/fx_a.layer");
}

// A layer of the physics module whose own multiple node draws the copies.
const char* const BULLET_LAYER = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                 "\tbdd = \"Bullet\" ;\n\tuse_multiple = Owner ;\n\t}\n";
const char* const CUBES = "multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = CUBE ;\n\t}\n";
// The same without a multiple node.
const char* const BULLET_PLAIN_LAYER = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                       "\tbdd = \"Bullet\" ;\n\t}\n";
// A layer drawing the module current before it, with its own multiple node.
const char* const CURRENT_LAYER = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = CURRENT_draw ;\n"
                                  "\tuse_multiple = Owner ;\n\t}\n";
const char* const BOID_LAYER = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                               "\tbdd = \"EXTERNAL\" ;\n\t}\n";

// The main script counts its frames in e2e_n and quits 10 frames after the
// frame E2E_AT names (it quits at frame 600 in any case). E2E_AT is declared
// here, so that a hook may set it.
const char* const QUIT = "e2e_n = (e2e_n or 0) + 1\n"
                         "E2E_AT = E2E_AT\n"
                         "if e2e_n == (E2E_AT or 590) + 10 then\n"
                         "  qvk.print(\"E2E quit\")\n"
                         "  qvk.os.exit(false, false)\n"
                         "end\n";

// The main script's part that gives the physics module of the first layer
// three bodies in a row, then defines the multiple draw's hook: its first
// call loads the layer named `layer_expr` from `file`.
std::string bullet_hook_script(const std::string& layer_expr, const std::string& file)
{
    return std::string(QUIT) +
           "local b = qvk.obj.get_from_top_by_class_no_error(\"bdd_bullet\")\n"
           "if b == nil then return end\n"
           "if (BODIES or 0) < 3 then\n"
           "  qvk.bdd.set_gravity(b, 0, 0, 0)\n"
           "  local s = qvk.bdd.create_sphere_shape(b, 1)\n"
           "  local t = qvk.bdd.create_transform(b, 3 * ((BODIES or 0) - 1), 0, 0)\n"
           "  local r = qvk.bdd.create_rigid_body(b, 1, t, s, 1)\n"
           "  if qvk.bdd.add_object_bid(b, 1, t, s, r, 1) then BODIES = (BODIES or 0) + 1 end\n"
           "  return\n"
           "end\n"
           "if not HOOKED then\n"
           "  HOOKED = true\n"
           "  qvk.bdd.hook_draw_multiple = function(i)\n"
           "    if E2E_AT then return end\n"
           "    E2E_AT = e2e_n\n"
           "    local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
           "    local layer = " + layer_expr + "\n"
           "    qvk.obj.load(layer, \"<user>/" + file + "\")\n"
           "    qvk.print(\"E2E hook loaded\")\n"
           "  end\n"
           "end\n";
}

struct load_case {
    const char* name;
    file_list files;                 // user folder file, text
    std::string script;              // the main script
    std::vector<std::string> lines;  // each said in the log
};

std::vector<load_case> load_cases()
{
    return {
        {"a module's script loading its module beside a damaged script wrapper file",
         show("local owner = qvk.obj.get_root(qvk.get_caller())\n"
              "if not E2E_LOADED then\n"
              "  E2E_LOADED = true\n"
              "  qvk.obj.load(owner, \"<user>/bad\")\n"
              "  qvk.print(qvk.obj.is_ref_no_error(qvk.get_caller()) and \"E2E wrapper kept\" or \"E2E wrapper gone\")\n"
              "end\n",
              "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n", "", {{"bad.lua_wrap", DAMAGED}}),
         std::string(QUIT) + "if e2e_n == 5 then E2E_AT = 5 end\n",
         {"bad.lua_wrap, deleting object", "E2E wrapper gone", "E2E quit"}},
        {"a layer loaded again beside a damaged module file",
         show("", demo_layer(), "", {{"badlay.layer", demo_layer()}, {"badlay.bdd_gene", DAMAGED}}),
         std::string(QUIT) +
             "if e2e_n == 5 then\n"
             "  E2E_AT = 5\n"
             "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
             "  local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
             "  local old = qvk.layer.get_bdd(layer)\n"
             "  qvk.obj.load(layer, \"<user>/badlay.layer\")\n"
             "  if qvk.obj.is_ref_no_error(old) and qvk.layer.get_bdd(layer) == old then\n"
             "    qvk.print(\"E2E old module kept \" .. qvk.obj.get_class(old))\n"
             "  end\n"
             "end\n",
         {"Error loading Dev/QVKUser/user/badlay.bdd_gene, deleting object", "E2E old module kept bdd_gene",
          "E2E quit"}},
        {"a multiple node's draw hook loading its layer beside a damaged multiple file",
         show("", BULLET_LAYER, "",
              {{"shows/show1/grpA/fx_a.multiple", CUBES},
               {"badmul.layer", BULLET_LAYER},
               {"badmul.multiple", DAMAGED}}),
         bullet_hook_script("qvk.obj.get_branchs_by_class(group, \"layer\")[1]", "badmul.layer"),
         {"badmul.multiple, deleting object", "E2E hook loaded", "E2E quit"}},
        {"a multiple node's draw hook loading the layer of the module another layer draws",
         show("", BULLET_PLAIN_LAYER, CURRENT_LAYER,
              {{"shows/show1/grpA/fx_b.multiple", CUBES},
               {"badbul.layer", BULLET_PLAIN_LAYER},
               {"badbul.bdd_bullet", DAMAGED}}),
         bullet_hook_script("qvk.obj.get_branchs_by_class(group, \"layer\")[1]", "badbul.layer"),
         {"Error loading Dev/QVKUser/user/badbul.bdd_bullet, deleting object", "E2E hook loaded", "E2E quit"}},
        {"a boid module's contact hook loading its layer beside a damaged boid file",
         show("", BOID_LAYER, "", {{"badboid.layer", BOID_LAYER}, {"badboid.boid", DAMAGED}}),
         std::string(QUIT) +
             "local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
             "if group == nil then return end\n"
             "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
             "poid.hook_do_contact = function(a, b)\n"
             "  if not E2E_AT then\n"
             "    E2E_AT = e2e_n\n"
             "    qvk.obj.load(layer, \"<user>/badboid.layer\")\n"
             "    qvk.print(\"E2E contact loaded\")\n"
             "  end\n"
             "  return 1\n"
             "end\n"
             "if e2e_n == 5 then param.set(layer, \"bdd\", \"bdd_boid\") end\n"
             "if e2e_n > 5 and not FLOCK_SET then\n"
             "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
             "  if flock then\n"
             "    param.set(flock, \"nb_allocated\", 32)\n"
             "    param.set(flock, \"nb_alive_min\", 16)\n"
             "    param.set(flock, \"nb_alive_max\", 16)\n"
             "    param.set(flock, \"contact_do_lua\", 1)\n"
             "    FLOCK_SET = true\n"
             "  end\n"
             "end\n",
         {"Error loading Dev/QVKUser/user/badboid.boid, deleting object", "E2E contact loaded", "E2E quit"}},
    };
}

// Runs one case to its end: the exit code, and the log in *log.
int run_case(const std::string& display, const load_case& c, std::string* log)
{
    start_copy run;
    if (!run.ok())
        return -2;
    for (const auto& [name, text] : c.files)
        write_text(run.user() + "/" + name, with_user(text, run.user()));
    run.set_script(with_user(c.script, run.user()));
    const int code = run_to_end({binary()}, run.start(), run.log(), display, RUN_SECONDS);
    *log = read_text(run.log());
    return code;
}

TEST(LoadRefusalEndToEnd, AFailedLoadLeavesNothingPointingAtWhatItDeletes)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::vector<load_case> cases = load_cases();
    ASSERT_FALSE(demo_layer().empty());
    const size_t n = cases.size();
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] { codes[i] = run_case(server.name(), cases[i], &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const load_case& c = cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
        for (const char* line : {"can't replace", "while it runs"})
            EXPECT_EQ(logs[i].find(line), std::string::npos) << c.name << ": \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

}  // namespace
