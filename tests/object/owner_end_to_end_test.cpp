// Owners and the children they hold, in the real program: a script that
// deletes a child its owner holds is refused with one line and the owner
// goes on with it (a layers group's traxs, a frame buffer object's
// clear-screen module); an object the script made itself goes at the quit's
// teardown, or when the script deletes it, with what it holds. The sweep
// makes an object of every class the script factory can make, in a few
// programs at once, deletes each of its children, updates and draws it some
// frames, deletes every second object and quits: every program must end
// through its quit with status 0.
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
constexpr double RUN_SECONDS = 240;

// The main script runs every frame; `body` runs at frame 5 (the demo show
// is loaded and drawing by then), `later` at frame 10, and the program
// quits at frame 15.
std::string frames_script(const std::string& body, const std::string& later)
{
    return "e2e_n = (e2e_n or 0) + 1\n"
           "if e2e_n == 5 then\n" + body + "\nend\n"
           "if e2e_n == 10 then\n" + later + "\nend\n"
           "if e2e_n == 15 then qvk.print(\"E2E quit\") qvk.os.exit(false, false) end\n";
}

struct owner_case {
    const char* name;
    std::string script;
    std::vector<std::string> lines;  // each said in the log
};

const owner_case owner_cases[] = {
    {"group traxs deleted, then quit",
     frames_script("local g = qvk.layers.get_cur()\n"
                   "e2e_t = qvk.layers.get_traxs(g)\n"
                   "qvk.obj.delete(e2e_t)\n",
                   "local g = qvk.layers.get_cur()\n"
                   "if qvk.obj.is_ref_no_error(e2e_t) and qvk.layers.get_traxs(g) == e2e_t then\n"
                   "  qvk.print(\"E2E traxs kept\")\n"
                   "end\n"),
     {"qvklua::n_obj::delete_obj() can't delete Local Traxs (", "E2E traxs kept", "E2E quit"}},
    {"fbo made, then quit",
     frames_script("e2e_f = qvk.obj.create_by_cid(\"fbo\")\n",
                   "if qvk.obj.is_ref_no_error(e2e_f) then qvk.print(\"E2E fbo made\") end\n"),
     {"E2E fbo made", "E2E quit"}},
    {"fbo clear-screen child deleted, then the fbo mid-show",
     frames_script("e2e_f = qvk.obj.create_by_cid(\"fbo\")\n"
                   "for _, c in ipairs(qvk.obj.get_branches(e2e_f)) do qvk.obj.delete(c) end\n",
                   "qvk.obj.delete(e2e_f)\n"
                   "if not qvk.obj.is_ref_no_error(e2e_f) then qvk.print(\"E2E fbo deleted\") end\n"),
     {"qvklua::n_obj::delete_obj() can't delete Clear screen (", "holds it and deletes it", "E2E fbo deleted",
      "E2E quit"}},
};

// Runs the demo show with a main script to its end: the exit code, and the
// log in *log.
int run_script(const std::string& display, const std::string& script, std::string* log)
{
    start_copy run(shipped_show::kept);
    if (!run.ok())
        return -2;
    run.set_script(script);
    const int code = run_to_end({binary()}, run.start(), run.log(), display, RUN_SECONDS);
    *log = read_text(run.log());
    return code;
}

TEST(OwnersEndToEnd, AHeldChildIsNotDeletedUnderItsOwner)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const size_t n = std::size(owner_cases);
    std::vector<std::string> logs(n);
    std::vector<int> codes(n, -3);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < n; i++)
        runs.emplace_back([&, i] { codes[i] = run_script(server.name(), owner_cases[i].script, &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    for (size_t i = 0; i < n; i++) {
        const owner_case& c = owner_cases[i];
        EXPECT_EQ(codes[i], 0) << c.name << "\n" << tail_of(logs[i]);
        for (const std::string& line : c.lines)
            EXPECT_NE(logs[i].find(line), std::string::npos) << c.name << ": no \"" << line << "\"\n"
                                                             << tail_of(logs[i]);
    }
}

// The sweep: program `part` of `parts` takes every parts-th class of the
// list the script factory gives (qvk.obj.get_class_names) once the demo show
// draws (frame 5), from the part-th. For each: "E2E class <name>", the object made, each of its
// children deleted (a held one stays, with its line), the object updated
// and drawn in two frames; then every second object is deleted by the
// script ("E2E kept <name>" when it stays), the others stay for the
// teardown. Then "E2E sweep <made> of <listed>" and the quit.
std::string sweep_script(int part, int parts)
{
    return "e2e_frame = (e2e_frame or 0) + 1\n"
           "if e2e_frame < 5 then return end\n"
           "if not e2e then\n"
           "  local all = qvk.obj.get_class_names()\n"
           "  local names = {}\n"
           "  for i = " + std::to_string(part + 1) + ", #all, " + std::to_string(parts) +
           " do names[#names + 1] = all[i] end\n"
           "  e2e = { names = names, listed = #all, i = 0, step = 0, made = 0 }\n"
           "end\n"
           "local s = e2e\n"
           "if s.step == 0 then\n"
           "  s.i = s.i + 1\n"
           "  if s.i > #s.names then\n"
           "    s.step = -1\n"
           "    qvk.print(\"E2E sweep \" .. s.made .. \" of \" .. s.listed)\n"
           "    qvk.os.exit(false, false)\n"
           "    return\n"
           "  end\n"
           "  local name = s.names[s.i]\n"
           "  qvk.print(\"E2E class \" .. name)\n"
           "  local ok, obj = pcall(qvk.obj.create_by_cid, name)\n"
           "  s.obj = ok and obj or nil\n"
           "  if s.obj then\n"
           "    s.made = s.made + 1\n"
           "    for _, c in ipairs(qvk.obj.get_branches(s.obj)) do pcall(qvk.obj.delete, c) end\n"
           "  end\n"
           "  s.step = 1\n"
           "elseif s.step > 0 then\n"
           "  if s.obj and qvk.obj.is_ref_no_error(s.obj) then pcall(qvk.obj.update_then_draw, s.obj) end\n"
           "  s.step = s.step + 1\n"
           "  if s.step > 2 then\n"
           "    s.step = 0\n"
           "    if s.obj and s.i % 2 == 0 and qvk.obj.is_ref_no_error(s.obj) then\n"
           "      qvk.obj.delete(s.obj)\n"
           "      if qvk.obj.is_ref_no_error(s.obj) then qvk.print(\"E2E kept \" .. s.names[s.i]) end\n"
           "    end\n"
           "  end\n"
           "end\n";
}

TEST(OwnersEndToEnd, EveryClassMadeByScriptLosesItsChildrenAndQuits)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    constexpr int PARTS = 3;
    std::vector<std::string> logs(PARTS);
    std::vector<int> codes(PARTS, -3);
    std::vector<std::thread> runs;
    for (int i = 0; i < PARTS; i++)
        runs.emplace_back([&, i] { codes[i] = run_script(server.name(), sweep_script(i, PARTS), &logs[i]); });
    for (std::thread& t : runs)
        t.join();
    int classes = 0;
    for (int i = 0; i < PARTS; i++) {
        // The class being made or drawn when a program ended badly.
        const size_t last = logs[i].rfind("E2E class ");
        const std::string at = last == std::string::npos ? "" : logs[i].substr(last, logs[i].find('\n', last) - last);
        EXPECT_EQ(codes[i], 0) << "part " << i << ", last " << at << "\n" << tail_of(logs[i]);
        EXPECT_NE(logs[i].find("E2E sweep "), std::string::npos) << "part " << i << ", last " << at << "\n"
                                                                 << tail_of(logs[i]);
        classes += count_of(logs[i], "E2E class ");
        // An object the script made is the script's to delete.
        EXPECT_EQ(count_of(logs[i], "E2E kept "), 0) << "part " << i;
    }
    // The parts together went through the whole list, which holds at least
    // the classes of the object tree's own start.
    const size_t listed_at = logs[0].find("E2E sweep ");
    ASSERT_NE(listed_at, std::string::npos);
    const int listed = std::atoi(logs[0].c_str() + logs[0].find(" of ", listed_at) + 4);
    EXPECT_EQ(classes, listed);
    EXPECT_GT(listed, 100);
    // The frame buffer object's factory is made by the show's groups: the
    // list is taken once the show draws.
    bool fbo_swept = false;
    for (const std::string& log : logs)
        fbo_swept = fbo_swept || log.find("E2E class fbo\n") != std::string::npos;
    EXPECT_TRUE(fbo_swept);
}

}  // namespace
