#pragma once
// The show of the particle end-to-end tests: one layer drawing the particle
// module, whose particles stand still and live long and are made only when
// the group's script asks, and the window read back once it settles.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"

namespace particle_show {

using namespace qvk_e2e;

// Writes the show: `layer_rows` and `part_rows` follow the layer's and the
// module's own, `script` is the group's script (run each frame), `files`
// the layer's other nodes, named from the group's folder.
inline void write(const std::string& user, const std::string& layer_rows, const std::string& part_rows,
                  const std::string& script, std::map<std::string, std::string> files = {})
{
    files["fx_a.part"] = "bdd_particle ( Version 0 )\n\t{\n\tnb_min = 0 ;\n\tnb_by_sec = 0 ;\n\tflow_continuous = ON ;\n"
                         "\tlife_time = 1000 ;\n\tlife_time_jitter = 0 ;\n\temission_speed_factor = 0 ;\n"
                         "\tjitter_speed_abs = 0 ;\n\tjitter_factor_u = 0 ;\n\tjitter_factor_v = 0 ;\n"
                         "\tjitter_factor_axe = 0 ;\n\trender_size_life = OFF ;\n" +
                         part_rows + "\t}\n";
    files["fx.lua_wrap"] =
        "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/particles.lua\" ;\n\t}\n";
    module_show_write(user, "\tlua = ON ;\n", "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_particle\" ;\n" + layer_rows,
                      files);
    write_text(user + "/particles.lua", script);
}

// Pixels of a picture that are not black.
inline int lit_pixels(const std::vector<unsigned long>& image)
{
    int n = 0;
    for (unsigned long p : image)
        n += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
}

// What a run gives: the window once it settled (empty when it never did)
// and the log's text.
struct settled_run {
    std::vector<unsigned long> window;
    std::string log;
};

// Runs the program on a start folder whose show `write_user` writes (given
// the user folder), until the log says `said` and two pictures in a row of
// the window agree and are `enough`.
inline settled_run settled_window(const std::string& display, const std::function<void(const std::string&)>& write_user,
                                  const std::string& said,
                                  const std::function<bool(const std::vector<unsigned long>&)>& enough)
{
    settled_run run;
    start_copy folder;
    if (!folder.ok())
        return run;
    write_user(folder.user());
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    display_connection x(display);
    std::vector<unsigned long> last, now;
    const bool settled = quorvel.started() && log_shows(quorvel, log, said, 90) &&
                         wait_until(quorvel, 30, [&] {
                             int w = 0, h = 0;
                             const Window win = x.find_program_window();
                             now = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
                             const bool same = !now.empty() && now == last && enough(now);
                             last = now;
                             return same;
                         }, 300);
    double_escape_until_end(quorvel, display, 30);
    run.log = read_text(log);
    if (settled)
        run.window = now;
    return run;
}

// The group's script: once the module is there, runs `first`, adds a still
// particle at each x of `xs` (y and z 0), then prints "E2E particles added"
// and the Lua expression `said` after it (a text).
inline std::string adding_script(const std::vector<double>& xs, const std::string& first = "",
                                 const std::string& said = "\"\"")
{
    std::string script = "local part = qvk.obj.get_from_top_by_class_no_error(\"bdd_particle\")\n"
                         "if part == nil or ADDED then return end\n"
                         "ADDED = true\n" +
                         first;
    for (double x : xs)
        script += "qvk.bdd.add_particle_at(part, " + std::to_string(x) + ", 0, 0)\n";
    return script + "qvk.print(\"E2E particles added\" .. " + said + ")\n";
}

}  // namespace particle_show
