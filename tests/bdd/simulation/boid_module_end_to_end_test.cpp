// The real program with a show of one layer whose module a user script
// makes a boid module: 64 records, 32 boids kept alive, moving along x in
// a wrapping living box and drawn as points. The script reads the module's
// nb_current back (32), counts the births through poid.hook_do_create (32,
// each id carrying the set's id by poid.split_id) and the window shows the
// flock. A double Escape
// quits with status 0. A second case shows the same kind of flock twice,
// with the module's draw_force off and then on: the window lit with the
// forces (the target's cross and the living box as wire frames) has many
// more pixels than without. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The script and the test run in separate processes, so the flock's values reach the test through
// the log. The script counts its own runs. On run 5 it changes the layer's module, on the first
// later run that finds the flock it sets the parameters, and 30 runs after that it prints. With
// the flock found on run 6, the two lines come on run 36.
TEST(BoidModuleEndToEnd, FlockIsKeptAliveAndShows)
{
    // The macro has to declare server and folder, since both names are used from here on with no
    // other declaration in the test.
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();

    // The files form a chain by name: the first bind names shows/show1/default, the bind there
    // names grpA/fx, and the fx files switch on Layer_A and the script. A renamed file must be
    // renamed in the one that points to it. All are written before the process is started.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    // The layer starts with EXTERNAL as its module, and the script puts bdd_boid in its place on
    // run 5.
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/flock.lua\" ;\n\t}\n");
    // The globals outlive a run, hence the "or 0" starts, and "set" makes the parameters go in
    // once. The hook is assigned from the first run, before the module is made, so that no birth
    // is missed. Equal minimum and maximum pin the flock at 32 of its 64 records. A total of 32
    // births then also tells that no boid was replaced: one death and rebirth would print 33.
    write_text(user + "/flock.lua",
               "frames = (frames or 0) + 1\n"
               "created = created or 0\n"
               "mismatch = mismatch or 0\n"
               "poid.hook_do_create = function(set_id, id)\n"
               "  created = created + 1\n"
               "  local s, n = poid.split_id(id)\n"
               "  if s ~= set_id then mismatch = mismatch + 1 end\n"
               "end\n"
               "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
               "if frames == 5 then param.set(layer, \"bdd\", \"bdd_boid\") end\n"
               "if frames > 5 and not set then\n"
               "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
               "  if flock then\n"
               "    param.set(flock, \"id\", 3)\n"
               "    param.set(flock, \"nb_allocated\", 64)\n"
               "    param.set(flock, \"nb_alive_min\", 32)\n"
               "    param.set(flock, \"nb_alive_max\", 32)\n"
               "    param.set(flock, \"speed_x\", 0.2)\n"
               "    param.set(flock, \"speed_noise\", 1)\n"
               "    param.set(flock, \"box_type\", 3)\n"
               "    param.set(flock, \"box_size_factor\", 1.5)\n"
               "    param.set(flock, \"draw_point\", 1)\n"
               "    set = frames\n"
               "    boid = flock\n"
               "  end\n"
               "end\n"
               "if set and frames == set + 30 then\n"
               "  qvk.print(string.format(\"E2E boids %d\", param.get(boid, \"nb_current\")))\n"
               "  qvk.print(string.format(\"E2E created %d mismatch %d\", created, mismatch))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    // The longer wait covers the program's start and the script runs before the first print. A
    // missing line stops the test here, as the later checks need a running flock.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E boids", 90)) << tail_of(read_text(log));
    // The newline in the searched text matters: without it a count of 320 would match too. One
    // match is expected because the script's condition holds on a single run.
    EXPECT_EQ(count_of(read_text(log), "E2E boids 32\n"), 1) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E created", 20)) << tail_of(read_text(log));
    EXPECT_EQ(count_of(read_text(log), "E2E created 32 mismatch 0\n"), 1) << tail_of(read_text(log));

    // The window is looked for only after the log has shown a running flock, so it need not be
    // waited for.
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    // These live outside the lambda so that the failure message can give the count of the last
    // try.
    int lit = 0, width = 0, height = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> pixels = x.pixels(window, width, height);
        lit = 0;
        // Only the middle half of each side is counted. In a window of 1280 by 1024 that is x from
        // 320 to 959 and y from 256 to 767. If width and height stay 0, neither loop runs and the
        // try counts nothing.
        for (int y = height / 4; y < 3 * height / 4; ++y)
            for (int px = width / 4; px < 3 * width / 4; ++px)
                if (pixels[static_cast<size_t>(y) * width + px] != 0)
                    ++lit;
        // Eleven lit pixels are enough for 32 boids, which leaves room for points that overlap or
        // lie outside the middle.
        return lit > 10;
    }, 200)) << lit << " pixels lit\n" << tail_of(read_text(log));

    // This must hold before the exit code is read, as a process still running has none.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The lit pixels of the window of a run whose boid module draws its forces
// or not; -1 when the run failed (with its reason in `why`).
int lit_pixels_with_forces(bool forces, std::string& why)
{
    // Each call has a server and a start folder of its own, so the two runs share no display and
    // no files. Failures go back through the return value and why, since gtest's ASSERT macros
    // need a function that returns void.
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty()) {
        // The calling test compares this text word for word, so both places must change together.
        why = "Xvfb could not be started";
        return -1;
    }
    start_copy folder;
    if (!folder.ok()) {
        why = "no start folder";
        return -1;
    }
    const std::string user = folder.user();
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
    // Both runs use the same script but for the last parameter, the flock's draw_force. The
    // master's draw_force and both box_draw settings are on in each, so a difference in pixels
    // comes from the flock's own switch. The set-up waits until flock and master are both found.
    write_text(user + "/flock.lua",
               std::string("frames = (frames or 0) + 1\n"
                           "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
                           "local layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
                           "if frames == 5 then param.set(layer, \"bdd\", \"bdd_boid\") end\n"
                           "if frames > 5 and not set then\n"
                           "  local flock = qvk.obj.get_down_by_class_no_error(layer, \"bdd_boid\")\n"
                           "  local master = qvk.obj.get_from_top_by_class(\"master_boid\")\n"
                           "  if flock and master then\n"
                           "    param.set(master, \"draw_force\", 1)\n"
                           "    param.set(master, \"box_draw\", 1)\n"
                           "    param.set(flock, \"nb_allocated\", 16)\n"
                           "    param.set(flock, \"nb_alive_min\", 8)\n"
                           "    param.set(flock, \"nb_alive_max\", 8)\n"
                           "    param.set(flock, \"speed_x\", 0.05)\n"
                           "    param.set(flock, \"box_type\", 3)\n"
                           "    param.set(flock, \"box_size_factor\", 1.5)\n"
                           "    param.set(flock, \"box_draw\", 1)\n"
                           "    param.set(flock, \"target_influence\", 1.2)\n"
                           "    param.set(flock, \"draw_line\", 0)\n"
                           "    param.set(flock, \"draw_point\", 1)\n"
                           "    param.set(flock, \"draw_force\", ") +
                   (forces ? "1" : "0") +
                   ")\n"
                   "    set = frames\n"
                   "    boid = flock\n"
                   "  end\n"
                   "end\n"
                   "if set and frames == set + 20 then\n"
                   "  qvk.print(string.format(\"E2E drawn %d\", param.get(boid, \"nb_draw\")))\n"
                   "end\n");
    const std::string log = folder.log();
    // Declared after server and folder, the process object is destroyed before them on every
    // return.
    child_process quorvel({binary()}, folder.start(), log, server.name());
    if (!quorvel.started()) {
        why = "not started";
        return -1;
    }
    if (!log_shows(quorvel, log, "E2E drawn", 90)) {
        why = "no drawn line\n" + tail_of(read_text(log));
        return -1;
    }
    display_connection x(server.name());
    // A failed connection gives window 0 as well, so both cases end in the "no window" branch with
    // lit still at -1.
    const Window window = x.get() != nullptr ? x.find_program_window() : 0;
    int lit = -1;
    if (window != 0) {
        // The count once two reads a little apart agree within the flock's
        // own points: the forces' shapes do not move.
        int last = -1;
        // Reads of 0, 5000 and 5010 go like this: the first has no earlier read, the second
        // differs by 5000, the third by 10, so the wait ends with lit at 5010. A black window is
        // never steady, because now must be above 0.
        wait_until(quorvel, 20, [&] {
            int width = 0, height = 0;
            const std::vector<unsigned long> pixels = x.pixels(window, width, height);
            int now = 0;
            for (const unsigned long p : pixels)
                if (p != 0)
                    ++now;
            const bool steady = last >= 0 && now > 0 && std::abs(now - last) <= 32;
            last = now;
            // Each read stores its count, so a wait that runs out still leaves the newest one to
            // return.
            lit = now;
            return steady;
        }, 200);
    } else {
        why = "no window";
    }
    // The program is asked to quit even when no window was found. A bad end replaces any earlier
    // reason and discards the count.
    if (!double_escape_until_end(quorvel, server.name(), 20) || quorvel.exit_code() != 0) {
        why = "no clean end\n" + tail_of(read_text(log));
        return -1;
    }
    return lit;
}

TEST(BoidModuleEndToEnd, ForcesDrawnOnTopOfTheFlockLightTheWindow)
{
    // Checked first, so that a missing program is reported by its path and not as a failed start.
    ASSERT_TRUE(fs::exists(binary())) << binary();
    std::string why;
    const int without = lit_pixels_with_forces(false, why);
    // Only a server that could not start goes to the macro; other reasons fail at the next check
    // with their text. The second run has no such branch, since a server has already started once
    // by then.
    if (without < 0 && why == "Xvfb could not be started")
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // Zero lit pixels would pass here: only -1 marks a failed run.
    ASSERT_GE(without, 0) << why;
    const int with = lit_pixels_with_forces(true, why);
    ASSERT_GE(with, 0) << why;
    // The cross and the box outline are thousands of pixels; the flock's
    // eight points are a few.
    EXPECT_GT(with, without + 1000) << "without " << without << ", with " << with;
}

}  // namespace
