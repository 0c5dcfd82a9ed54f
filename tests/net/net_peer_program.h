#pragma once
// One running program of a two-program network test: its own Xvfb, folder,
// host id and UDP port ("0" lets the system choose it; link 0 sends to the
// destination port given), a show of one group whose layers take the module
// bodies given, and a group script that quits the program (without saving)
// once the trigger file exists.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace qvk_e2e {

struct net_peer_program {
    xvfb_server server;
    start_copy folder;
    std::string trigger;
    std::unique_ptr<child_process> process;

    net_peer_program() : trigger(folder.path() + "/quit.now") {}
    // layers: one layer body per layer ("\tuse_bdd = ... ;\n\tbdd = ... ;\n").
    void write_show(INT32 host_id, const std::string& port, const std::string& dst_port,
                    const std::vector<std::string>& layers, const std::string& script)
    {
        const std::string user = folder.user();
        const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
        write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\thost_id = " +
                                          std::to_string(host_id) + " ;\n\t}\n");
        write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n"
                                             "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                                                 port + " ;\n\tport_nb_udp_dst = " + dst_port + " ;\n\t}\n");
        write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
        write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
        const std::string g = user + "/shows/show1/grpA/";
        std::string switches;
        char last = 'A';
        for (size_t i = 0; i < layers.size(); ++i) {
            last = static_cast<char>('A' + i);
            switches += std::string("\tLayer_") + last + " = ON ;\n";
            write_text(g + "fx_" + static_cast<char>('a' + i) + ".layer",
                       "layer ( Version 0 )\n\t{\n\tactive = ON ;\n" + layers[i] + "\t}\n");
        }
        write_text(g + "fx.layers_param", std::string("layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_") +
                                              last + " ;\n" + switches + "\tlua = ON ;\n\t}\n");
        write_text(g + "fx.lua_wrap",
                   "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/show.lua\" ;\n\t}\n");
        write_text(user + "/show.lua", script + "\nlocal quit_file = io.open(\"" + trigger +
                                           "\", \"r\")\nif quit_file then quit_file:close() qvk.os.exit(false, false) end\n");
    }
    bool start()
    {
        if (server.name().empty() || !folder.ok())
            return false;
        process = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), folder.log(),
                                                  server.name());
        return process->started();
    }
    std::string log() const { return read_text(folder.log()); }
    // The UDP port its link 0 bound, once the log says it (0 when it did not
    // within `seconds`): a show written with port "0" lets the system choose.
    int udp_port(double seconds) { return udp_port_when_said(*process, folder.log(), seconds); }
    // The log's lines of the network and its errors, wherever they stand
    // (a log's tail may have left them out).
    std::string net_lines() const
    {
        std::istringstream in(log());
        std::string out, line;
        while (std::getline(in, line))
            if (line.find("NET(") != std::string::npos || line.find("SOCKET") != std::string::npos ||
                line.find("ERR->") != std::string::npos)
                out += line + "\n";
        return out;
    }
    bool shows(const std::string& what, double seconds) { return log_shows(*process, folder.log(), what, seconds); }
    int quit()
    {
        write_text(trigger, "quit\n");
        if (!process->wait(30))
            return -1;
        return process->exit_code();
    }
};

// The module of the first layer of that class (Lua text defining find).
inline const char* net_peer_finder()
{
    return "local function find(class)\n"
           "  local group = qvk.obj.get_from_top_by_class('layers')\n"
           "  for _, l in ipairs(qvk.obj.get_branchs_by_class(group, 'layer')) do\n"
           "    local c = qvk.obj.get_down_by_class_no_error(l, class)\n"
           "    if c then return c end\n"
           "  end\n"
           "end\n";
}

}  // namespace qvk_e2e
