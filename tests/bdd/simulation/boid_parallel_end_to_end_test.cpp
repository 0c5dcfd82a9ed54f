// The real program with a show of one layer whose module a user script
// makes a boid module of 3000 living boids that repulse and flock, the set
// asking for parallel rows and the boid master allowing them. With the
// compute master's use_parallel on, the module reports parallel_used on
// and counts contacts; with it off (the master's state after construction),
// parallel_used stays off. Under an Xvfb of its own; a double Escape quits
// with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The log of a run whose script sets up the flock (with use_parallel as
// given) and prints "E2E flock parallel_used P contacts C alive N".
std::string flock_run(bool use_parallel, std::string& why)
{
    // A run is good when why is still empty at the end. The returned text alone does not tell,
    // since a bad end also returns the log.
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty()) {
        why = "Xvfb could not be started";
        return {};
    }
    start_copy folder;
    if (!folder.ok()) {
        why = "no start folder";
        return {};
    }
    const std::string user = folder.user();
    // These files lead from the first bind through the show to the layer and its script, and are
    // all in place before the process starts.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/flock.lua\" ;\n\t}\n");
    // Three switches bear on parallel rows: use_parallel on the compute master, parallel_allow on
    // the boid master and parallel_asked on the flock. Only the first differs between runs, and it
    // is written as 0 too, so the off case does not lean on a starting value. Both masters are set
    // before the layer gets its boid module. The pool size equals the living minimum and maximum,
    // so all 3000 records are in use.
    write_text(user + "/flock.lua",
               std::string("frames = (frames or 0) + 1\n") +
                   "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
                   "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
                   "if frames == 5 then\n"
                   "  param.set(qvk.obj.get_from_top_by_class(\"compute_master\"), \"use_parallel\", " +
                   (use_parallel ? "1" : "0") +
                   ")\n"
                   "  param.set(qvk.obj.get_from_top_by_class(\"master_boid\"), \"parallel_allow\", 1)\n"
                   "  param.set(layer, \"bdd\", \"bdd_boid\")\n"
                   "end\n"
                   "if frames > 5 and not set then\n"
                   "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
                   "  if flock then\n"
                   "    param.set(flock, \"nb_allocated\", 3000)\n"
                   "    param.set(flock, \"nb_alive_min\", 3000)\n"
                   "    param.set(flock, \"nb_alive_max\", 3000)\n"
                   "    param.set(flock, \"birth_size_factor\", 1)\n"
                   "    param.set(flock, \"speed_noise\", 1)\n"
                   "    param.set(flock, \"box_type\", 3)\n"
                   "    param.set(flock, \"box_size_factor\", 1)\n"
                   "    param.set(flock, \"repulse_distance\", 0.05)\n"
                   "    param.set(flock, \"flocking_active\", 1)\n"
                   "    param.set(flock, \"flocking_distance\", 0.08)\n"
                   "    param.set(flock, \"parallel_asked\", 1)\n"
                   "    param.set(flock, \"draw_point\", 1)\n"
                   "    set = frames\n"
                   "    boid = flock\n"
                   "  end\n"
                   "end\n"
                   "if set and frames == set + 20 then\n"
                   "  qvk.print(string.format(\"E2E flock parallel_used %d contacts %d alive %d\",\n"
                   "    param.get(boid, \"parallel_used\"), param.get(boid, \"contact_nb\"),\n"
                   "    param.get(boid, \"nb_current\")))\n"
                   "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    if (!quorvel.started()) {
        why = "quorvel did not start";
        return {};
    }
    // One print carries all three values, so they belong to the same script run, 20 runs after the
    // set-up.
    if (!log_shows(quorvel, log, "E2E flock", 120)) {
        why = "no flock line\n" + tail_of(read_text(log));
        return {};
    }
    // Unlike the earlier failures, this one still returns the log; why marks the run as failed.
    if (!double_escape_until_end(quorvel, server.name(), 20) || quorvel.exit_code() != 0)
        why = "no clean end\n" + tail_of(read_text(log));
    return read_text(log);
}

}  // namespace

TEST(BoidParallelEndToEnd, AskedAndAllowedRowsRunInParallel)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    // The expected value is an int because the script prints the switch as a number.
    const struct {
        bool use_parallel;
        int parallel_used;
    } cases[] = {{true, 1}, {false, 0}};
    // Each pass starts a new server, folder and process, so no setting carries over from one case
    // to the next.
    for (const auto& c : cases) {
        // Names the case in failure messages, as both cases run through the same checks.
        SCOPED_TRACE(c.use_parallel ? "use_parallel on" : "use_parallel off");
        std::string why;
        const std::string log = flock_run(c.use_parallel, why);
        // This returns from the whole test, so a failed first case leaves the second one unrun.
        ASSERT_TRUE(why.empty()) << why;
        const size_t at = log.find("E2E flock parallel_used ");
        // Must come before the scan, which adds this position to the start of the log.
        ASSERT_NE(at, std::string::npos) << tail_of(log);
        // The scan has to fill all three. A line ending in "parallel_used 1 contacts 52 alive
        // 3000" gives 1, 52 and 3000, while a cut line gives fewer than three and stops the test.
        int used = -1, contacts = -1, alive = -1;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "E2E flock parallel_used %d contacts %d alive %d", &used, &contacts,
                              &alive),
                  3)
            << tail_of(log);
        // The switch and the living count are fixed by the set-up and compared exactly. The number
        // of contacts depends on where the boids are, so it only has to be above 0, with parallel
        // rows or without.
        EXPECT_EQ(used, c.parallel_used) << tail_of(log);
        EXPECT_EQ(alive, 3000) << tail_of(log);
        EXPECT_GT(contacts, 0) << tail_of(log);
    }
}
