// The real program with a show of fourteen layers: the user's script gives
// each layer one of the device, link, image-zone, plug-in, internal and
// watch module classes or the Emotiv or Yocto-Puce module by name, sets one
// row of each, and saves every layer into a second show. A script sent by a
// peer as OSC "/qvk/lua" then tries to name the external library module's
// library: the change is refused with its line and the name stays. A second
// run loads the saved show and reads the same values back; no module but the
// signature (which has no table) is told to have no parameters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const letters = "abcdefghijklmn";

// Class, row, value (a Lua literal) for each of the fourteen layers.
const char* const rows_lua =
    "E2E_ROWS = {\n"
    "  {\"bdd_pjlink\", \"check_interval\", 2.5},\n"
    "  {\"bdd_touchco\", \"max\", 321},\n"
    "  {\"bdd_spout2\", \"gpu_adapter\", 3},\n"
    "  {\"bdd_vicon\", \"subject_03_sca_factor\", 4.5},\n"
    "  {\"bdd_morvessa\", \"color_42\", 0.75},\n"
    "  {\"bdd_dll\", \"dll_name\", \"mine.so\"},\n"
    "  {\"bdd_ffgl\", \"plugin_param_value_05\", 0.25},\n"
    "  {\"bdd_web\", \"render_size_x\", 2048},\n"
    "  {\"bdd_signature\", nil, nil},\n"
    "  {\"bdd_time_watcher\", \"marker_per_sec\", 30},\n"
    "  {\"bdd_watchdog\", \"timeout\", 7},\n"
    "  {\"bdd_layer_selector\", \"selector\", 1.5},\n"
    "  {\"emotiv\", \"curve_end\", 9},\n"
    "  {\"bdd_yocto\", \"polling_interval\", 0.5},\n"
    "}\n"
    "function E2E_same(v, want)\n"
    "  if type(want) == \"number\" then return type(v) == \"number\" and math.abs(v - want) < 1e-6 end\n"
    "  return v == want\n"
    "end\n"
    "function E2E_modules()\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  local ls = group and qvk.obj.get_branchs_by_class(group, \"layer\")\n"
    "  if not ls or #ls < 14 then return nil end\n"
    "  local m = {}\n"
    "  for i = 1, 14 do\n"
    "    m[i] = qvk.obj.get_down_by_class_no_error(ls[i], E2E_ROWS[i][1])\n"
    "    if not m[i] then return nil, ls end\n"
    "  end\n"
    "  return m, ls\n"
    "end\n"
    "function E2E_report(m)\n"
    "  for i = 1, 14 do\n"
    "    local r = E2E_ROWS[i]\n"
    "    if r[2] then\n"
    "      local v = param.get(m[i], r[2])\n"
    "      local same = E2E_same(v, r[3]) and \"same\" or \"differs\"\n"
    "      qvk.print(\"E2E value \" .. r[1] .. \" \" .. r[2] .. \" \" .. same .. \" \" .. tostring(v))\n"
    "    end\n"
    "  end\n"
    "end\n";

std::string first_run_script(const std::string& user)
{
    return std::string(rows_lua) +
           "if not E2E then E2E = {frames = 0} end\n"
           "E2E.frames = E2E.frames + 1\n"
           "if not E2E.chosen then\n"
           "  local m, ls = E2E_modules()\n"
           "  if ls then\n"
           "    for i = 1, 14 do param.set(ls[i], \"bdd\", E2E_ROWS[i][1]) end\n"
           "    E2E.chosen = true\n"
           "  end\n"
           "elseif not E2E.m then\n"
           "  local m, ls = E2E_modules()\n"
           "  if m then\n"
           "    for i = 1, 14 do\n"
           "      if E2E_ROWS[i][2] then param.set(m[i], E2E_ROWS[i][2], E2E_ROWS[i][3]) end\n"
           "    end\n"
           "    E2E.m, E2E.ls, E2E.set_at = m, ls, E2E.frames\n"
           "  end\n"
           "elseif not E2E.saved and E2E.frames > E2E.set_at + 5 then\n"
           "  local letters = \"" + letters + "\"\n"
           "  for i = 1, 14 do\n"
           "    qvk.obj.save(E2E.ls[i], \"" + user + "/shows/show2/grpA/fx_\" .. letters:sub(i, i) .. \".layer\")\n"
           "  end\n"
           "  E2E_report(E2E.m)\n"
           "  E2E.saved = true\n"
           "  E2E_DLL = E2E.m[6]\n"
           "  qvk.print(\"E2E saved\")\n"
           "end\n";
}

const char* const second_run_script =
    "if not E2E then E2E = {frames = 0} end\n"
    "E2E.frames = E2E.frames + 1\n"
    "if not E2E.done and E2E.frames > 5 then\n"
    "  local m = E2E_modules()\n"
    "  if m then\n"
    "    E2E_report(m)\n"
    "    E2E.done = true\n"
    "    qvk.print(\"E2E read back\")\n"
    "  end\n"
    "end\n";

void write_show_files(const std::string& folder, bool layers_too)
{
    write_text(folder + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(folder + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_N ;\n";
    for (const char* l = letters; *l; ++l)
        group += std::string("\tLayer_") + static_cast<char>(*l - 'a' + 'A') + " = ON ;\n";
    write_text(folder + "/grpA/fx.layers_param", group + "\t}\n");
    if (!layers_too)
        return;
    for (const char* l = letters; *l; ++l)
        write_text(folder + "/grpA/fx_" + *l + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
}

void write_net_link(const std::string& start, int port)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net",
               "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\thost_id = 3 ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\t}\n");
}

std::vector<std::string> lines_from(const std::string& text, const std::string& what)
{
    std::vector<std::string> found;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos)
            found.push_back(line.substr(line.find(what)));
    return found;
}

}  // namespace

TEST(StaticTablesEndToEnd, ModulesNamedByAShowKeepTheirValuesAndAPeerNamesNoLibrary)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string user = copy.user();
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    write_net_link(copy.start(), port);
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_show_files(user + "/shows/show1", true);
    write_show_files(user + "/shows/show2", false);
    copy.set_script(first_run_script(user));

    std::string first;
    {
        const std::string log = copy.log();
        child_process program({binary()}, copy.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E saved", 120)) << tail_of(read_text(log));
        // A peer's script names a library for the external library module.
        const auto t0 = clock_type::now();
        while (program.running() && seconds_since(t0) < 30 && read_text(log).find("E2E osc") == std::string::npos) {
            std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port), "/qvk/lua", "s",
                                             "param.set(E2E_DLL, \"dll_name\", \"/tmp/peer.so\") "
                                             "qvk.print('E2E osc ' .. tostring(param.get(E2E_DLL, 'dll_name')))"};
            ASSERT_EQ(run_x_tool(server.name(), args), 0);
            program.wait(1.0);
        }
        ASSERT_TRUE(log_shows(program, log, "E2E osc", 5)) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
        first = read_text(log);
    }
    EXPECT_NE(first.find("dll_name refused from 127.0.0.1"), std::string::npos) << tail_of(first);
    EXPECT_NE(first.find("E2E osc mine.so"), std::string::npos) << tail_of(first);
    EXPECT_EQ(first.find("E2E osc /tmp/peer.so"), std::string::npos) << tail_of(first);
    const std::vector<std::string> set = lines_from(first, "E2E value ");
    EXPECT_EQ(set.size(), 13u) << tail_of(first);
    for (const std::string& line : set)
        EXPECT_NE(line.find(" same "), std::string::npos) << line;
    // The saved files: the spout and FreeFrame modules under their own
    // extensions, the read-only and layer rows left out.
    const std::string saved = user + "/shows/show2/grpA/fx_";
    EXPECT_NE(read_text(saved + "c.spout2").find("gpu_adapter = 3"), std::string::npos);
    EXPECT_NE(read_text(saved + "g.FreeFrame").find("plugin_param_value_05 = 0.25"), std::string::npos);
    const std::string vicon = read_text(saved + "d.bdd_vicon");
    EXPECT_NE(vicon.find("subject_03_sca_factor = 4.5"), std::string::npos) << vicon;
    EXPECT_EQ(vicon.find("Subject_0"), std::string::npos) << vicon;
    EXPECT_EQ(vicon.find("frame_rate"), std::string::npos) << vicon;
    EXPECT_EQ(read_text(saved + "j.bdd_time_watcher").find("use_color"), std::string::npos);

    // The second run loads the saved show.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show2/default\" ;\n\t}\n");
    copy.set_script(std::string(rows_lua) + second_run_script);
    std::string second;
    {
        const std::string log = copy.log() + ".second";
        child_process program({binary()}, copy.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(log_shows(program, log, "E2E read back", 120)) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
        second = read_text(log);
    }
    EXPECT_EQ(lines_from(second, "E2E value "), set) << tail_of(second);
    for (const std::string* text : {&first, &second}) {
        EXPECT_EQ(text->find("no param_header to attach"), std::string::npos) << tail_of(*text);
        for (const std::string& line : lines_from(*text, "Object_ui ")) {
            if (line.find("don't have params") != std::string::npos) {
                EXPECT_NE(line.find("ignature"), std::string::npos) << line;
            }
        }
    }
}
