// Every function of the script tables called blind from a script of the
// real program: no argument, nil, numbers at and past the 32- and 64-bit
// edges, NaN and the infinities, odd strings, tables, a function, a
// boolean and the references of live and deleted objects, in every position
// the function's count allows (tests/lua/data/script_sweep.lua). The
// program must live through all of it: no sanitizer report, no signal, no
// frame that takes longer than a bound, and a clean exit at the end.
//
// Each run tries a seeded sample of the shapes in each position, a new seed
// each run, shown in the output:
//   QVK_SWEEP_SEED=N     repeats the run of seed N;
//   QVK_SWEEP_SAMPLE=K   K shapes in each position (0: all of them);
//   QVK_SWEEP_ONLY=PAT   only the functions whose name the Lua pattern PAT
//                        matches (for instance "^qvk%.img%.");
//   QVK_SWEEP_LOGS=DIR   the call log and the program's log are kept there
//                        (calls.txt, log.txt);
// scripts/script_sweep.sh runs every shape (the whole table).
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The functions never called, each with why it can not be called blind.
const struct {
    const char* name;
    const char* reason;
} leave_out[] = {
    {"qvk.os.exit", "quits the program"},
    {"qvk.os.quit", "quits the program"},
    {"qvk.os.shutdown", "quits the program and powers the machine off or restarts it"},
    {"qvk.os.execute_shell", "starts the command it is given"},
    {"qvk.os.execute_process", "starts the program it is given"},
    {"qvk.os.open_editor", "starts the text editor"},
    {"qvk.do_action", "runs the numbered application actions, quit and shutdown among them"},
    {"qvk.edit_dialog", "opens the parameter edit dialog, a window of its own"},
    {"qvk.file.do_dialog_open", "starts the file dialog program and waits for a choice"},
    {"qvk.file.do_dialog_save", "starts the file dialog program and waits for a choice"},
    {"qvk.file.do_dialog_folder", "starts the file dialog program and waits for a choice"},
    {"qvk.sleep", "holds the view thread for the time it is given"},
    {"process.kill_by_name", "ends a process of the machine by its name"},
    {"qvk.net.requests.get", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.post", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.put", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.patch", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.delete", "sends an HTTP request to the address given, which may name a host off the machine"},
    {"qvk.net.requests.download", "sends an HTTP request to the address given, which may name a host off the machine"},
};

// The longest a frame may take on an idle machine, in seconds (grown with
// the machine's load).
constexpr double FRAME_BOUND_S = 10;

std::string env_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A Lua string literal of a text.
std::string lua_quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The last line of a text that is not empty.
std::string last_line(const std::string& text)
{
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    const size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// The first line of a sanitizer report in the program's output, or "".
std::string sanitizer_report(const std::string& log)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"}) {
        const size_t at = log.find(mark);
        if (at != std::string::npos) {
            const size_t begin = log.rfind('\n', at);
            return log.substr(begin == std::string::npos ? 0 : begin + 1, 400);
        }
    }
    return "";
}

}  // namespace

TEST(ScriptSweepEndToEnd, EveryFunctionOfTheScriptTablesLivesThroughHostileArguments)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());

    const std::string seed = env_or("QVK_SWEEP_SEED", std::to_string(std::random_device{}() % 2147483647u));
    const std::string sample = env_or("QVK_SWEEP_SAMPLE", "8");
    const std::string only = env_or("QVK_SWEEP_ONLY", "");
    const std::string shapes = std::atoi(sample.c_str()) > 0 ? sample + " shapes" : "every shape";
    std::printf("script sweep: seed %s, %s in each position (QVK_SWEEP_SEED=%s repeats this run)\n", seed.c_str(),
                shapes.c_str(), seed.c_str());
    std::fflush(stdout);

    // A show of two groups, the second running a script that draws.
    const std::string user = folder.user();
    write_script_draw_show(user, "OFF", "group.lua");
    write_text(user + "/group.lua",
               "gol.set_matrix_projection()\ngol.push_matrix()\ngol.set_matrix_identity()\n"
               "gol.set_matrix_modelview()\ngol.push_matrix()\ngol.set_matrix_identity()\n"
               "qvk.draw_rect(-0.5, -0.5, 0.5, 0.5)\n"
               "gol.pop_matrix()\ngol.set_matrix_projection()\ngol.pop_matrix()\n");

    const std::string calls = folder.path() + "/calls.txt";
    // The sweep starts once the show's groups and the network object are
    // there (the show loads after the first frames).
    std::string lua = "if not SWEEP_STEP and qvk.obj.find_first_by_class_name(\"layers\") and\n"
                      "    qvk.obj.find_first_by_class_name(\"net\") then\n";
    lua += "  SWEEP_LOG = " + lua_quoted(calls) + "\n";
    lua += "  SWEEP_SEED = " + std::to_string(std::atoll(seed.c_str())) + "\n";
    lua += "  SWEEP_SAMPLE = " + std::to_string(std::atoi(sample.c_str())) + "\n";
    lua += "  SWEEP_BUDGET_MS = 20\n";
    if (!only.empty())
        lua += "  SWEEP_ONLY = " + lua_quoted(only) + "\n";
    lua += "  SWEEP_LEAVE_OUT = {\n";
    for (const auto& row : leave_out)
        lua += "    [" + lua_quoted(row.name) + "] = " + lua_quoted(row.reason) + ",\n";
    lua += "  }\n";
    lua += "  SWEEP_STEP = dofile(" + lua_quoted(std::string(QVK_SOURCE_DIR) + "/tests/lua/data/script_sweep.lua") +
           ")\nend\nif SWEEP_STEP then\n  SWEEP_STEP()\nend\n";
    folder.set_script(lua);

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());

    // The call log is read as it grows: a frame is over when its line
    // "SWEEP FRAME" comes.
    std::ifstream in;
    std::string pending, last_call;
    auto frame_seen = clock_type::now();
    double slowest = 0;
    bool done = false, stalled = false;
    long frames = 0;
    // Reads what the call log gained since the last read.
    const auto read_calls = [&] {
        if (!in.is_open())
            in.open(calls, std::ios::binary);
        if (!in.is_open())
            return;
        in.clear();
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            pending.append(buffer, static_cast<size_t>(in.gcount()));
        size_t begin = 0;
        for (size_t nl; (nl = pending.find('\n', begin)) != std::string::npos; begin = nl + 1) {
            const std::string line = pending.substr(begin, nl - begin);
            if (line.rfind("SWEEP FRAME", 0) == 0) {
                slowest = std::max(slowest, seconds_since(frame_seen));
                frame_seen = clock_type::now();
                frames++;
            } else if (line.rfind("SWEEP DONE", 0) == 0) {
                done = true;
            } else if (line.rfind("SWEEP", 0) != 0) {
                last_call = line;
            }
        }
        pending.erase(0, begin);
    };
    while (program.running()) {
        read_calls();
        // The program's first frame comes after its start, which takes its
        // own time: the bound holds from the first frame on.
        const double bound = FRAME_BOUND_S * machine_load_factor();
        if (frames > 0 && !done && seconds_since(frame_seen) > bound) {
            stalled = true;
            break;
        }
        if (frames == 0 && seconds_since(frame_seen) > 120 * machine_load_factor()) {
            stalled = true;
            break;
        }
        sleep_ms(50);
    }
    // Where a stalled program is, when gdb can tell.
    std::string stacks;
    if (stalled) {
        const std::string pid = std::to_string(program.pid());
        const char* gdb[] = {"gdb", "-p", pid.c_str(), "-batch", "-ex", "thread apply all bt 12", nullptr};
        int code = 0;
        system_process_run_capture(gdb, stacks, &code);
        program.signal(SIGKILL);
        program.wait(30);
    } else {
        program.wait(60);
    }
    read_calls();
    const std::string text = read_text(log);
    const std::string call_log = read_text(calls);
    const std::string keep = env_or("QVK_SWEEP_LOGS", "");
    if (!keep.empty()) {
        std::error_code error;
        fs::create_directories(keep, error);
        fs::copy_file(calls, keep + "/calls.txt", fs::copy_options::overwrite_existing, error);
        fs::copy_file(log, keep + "/log.txt", fs::copy_options::overwrite_existing, error);
    }
    const std::string culprit = "the last call: " + (last_call.empty() ? last_line(call_log) : last_call) +
                                "\n(seed " + seed + ", QVK_SWEEP_SEED=" + seed + " repeats it)\n";
    // The first fault found says what it is: a stall, a sanitizer's
    // report, a signal, an exit before the end, an unclean exit.
    if (stalled) {
        ADD_FAILURE() << "a frame took longer than " << FRAME_BOUND_S * machine_load_factor() << " s; " << culprit
                      << tail_of(text) << "\n" << stacks.substr(0, 20000);
    } else if (!sanitizer_report(text).empty()) {
        ADD_FAILURE() << sanitizer_report(text) << "\n" << culprit << tail_of(text, 12000);
    } else if (program.end_signal() != 0) {
        ADD_FAILURE() << "the program was ended by signal " << program.end_signal() << "; " << culprit
                      << tail_of(text);
    } else {
        EXPECT_TRUE(done) << "the program ended before the sweep; " << culprit << tail_of(text);
        EXPECT_EQ(program.exit_code(), 0) << culprit << tail_of(text);
    }
    // Every name of the list is a function of the tables: a renamed one
    // would be called blind, a gone one is a row to drop.
    const size_t at = call_log.find(" LEFT OUT ");
    if (at != std::string::npos) {
        EXPECT_EQ(std::atoi(call_log.c_str() + at + 10), static_cast<int>(std::size(leave_out)));
    }
    std::printf("script sweep: %s, %ld frames, the slowest %.2f s\n", last_line(call_log).c_str(), frames, slowest);
}

// What the sweep found beyond the faults it was written for, each a call of
// a script in the real program: the call's line, and the program goes on
// (a later call works) and quits cleanly.
TEST(ScriptSweepFindingsEndToEnd, CallsTheSweepEndedTheProgramWithAreRefused)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb could not be started";
    const struct {
        const char* name;
        const char* script;  // prints "E2E after" once its calls returned
        const char* line;    // the program's line for the refused call
    } rows[] = {
        // A data grid's cell far past its rows or columns asked the grid
        // for 2^31 cells (64 GB).
        {"grid column", "local g = qvk.obj.create_by_cid('bdd_datagrid')\n"
                        "qvk.obj_set_real(g, 2^31 - 1, 1, 5)\n"
                        "qvk.obj_set_real(g, 2, 3, 7)\n"
                        "qvk.print('E2E after ' .. qvk.obj_get_real(g, 2, 3))\n",
         "c_bdd_datagrid::row_set_cell() row 0 column 2147483646 (from 0) is past the 1048576 rows and 65536 "
         "columns a write may grow a grid to: refused"},
        {"grid row", "local g = qvk.obj.create_by_cid('bdd_datagrid')\n"
                     "qvk.obj_set_str(g, 1, 2^31 - 1, 'x')\n"
                     "qvk.obj_set_str(g, 1, 1, 'y')\n"
                     "qvk.print('E2E after ' .. qvk.obj_get_str(g, 1, 1))\n",
         "c_bdd_datagrid::row_set_cell() row 2147483646 column 0 (from 0) is past the 1048576 rows and 65536 "
         "columns a write may grow a grid to: refused"},
        // A list recorded with a call of a name that holds no list, its
        // colour changed inside a begin block: the list's end read the
        // missing list.
        {"list calling no list", "local l = gol.gen_list()\n"
                                 "gol.compile_list(l)\n"
                                 "gol.call_list(2^31 - 1)\n"
                                 "gol.begin_triangles()\n"
                                 "gol.vertex(0, 0, 0)\ngol.color3(1, 0, 0)\ngol.vertex(1, 0, 0)\ngol.vertex(0, 1, 0)\n"
                                 "gol.do_end()\n"
                                 "gol.end_list()\n"
                                 "gol.call_list(l)\n"
                                 "qvk.print('E2E after ' .. l)\n",
         "lua::n_gol::call_list() : 2147483647 is no list: not recorded into list "},
        // A voxel line of an object reference's count of points (2^24 and
        // more) took seconds and gigabytes a call.
        {"voxel line", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                       "qvk.bdd.add_point_line_y(v, 0, 0, 0, 0.1, 2^24 + 5, 1)\n"
                       "qvk.bdd.add_point_line_y(v, 0, 0, 0, 0.1, 3, 1)\n"
                       "qvk.print('E2E after ' .. qvk.bdd.get_point_nb(v))\n",
         "c_bdd_voxel::add_point_line_y() a line of 16777221 points is more than the 1048576 rows of the tallest "
         "output image: refused"},
        // Arrays of gigabytes were zeroed, and moved when resized, by
        // writing every page: seconds a call, and all of it resident though
        // the script touched none.
        {"array pages", "local function resident()\n"
                        "  local f = io.open('/proc/self/statm')\n"
                        "  local _, pages = f:read('*n', '*n')\n"
                        "  f:close()\n"
                        "  return pages * 4096\n"
                        "end\n"
                        "local before = resident()\n"
                        "local a = qvk.array.new_fp32(2^29)\n"
                        "local b = qvk.array.new_fp32(4)\n"
                        "b[4] = 3\n"
                        "b:resize(2^29)\n"
                        "b:resize(2^29 - 1)\n"
                        "local grown = resident() - before\n"
                        "qvk.print('E2E made ' .. #a .. ' and ' .. #b .. (grown < 2^28 and ' untouched' or "
                        "' touched'))\n"
                        "qvk.print('E2E after ' .. a[2^29] .. b[4] .. b[2^29 - 1])\n",
         "E2E made 536870912 and 536870911 untouched"},
        // The keys of a point table near the 32-bit limit overflowed.
        {"point table keys", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                             "qvk.bdd.add_point_line_y(v, 1, 2, 3, 0.5, 3, 7)\n"
                             "local t = {}\n"
                             "qvk.bdd.get_points_to_table(t, 2^31 - 2, v, 0, 2, 1)\n"
                             "qvk.print('E2E keys ' .. t[2^31 - 2] .. ' ' .. t[2^31 + 3])\n"
                             "qvk.print('E2E after ' .. t[2^31 + 1])\n",
         "E2E keys 1 3"},
        // A point table of a count far past the module's points wrote zeros
        // for ever.
        {"point table count", "local v = qvk.obj.create_by_cid('bdd_voxel')\n"
                              "qvk.bdd.add_point_line_y(v, 1, 2, 3, 0.5, 3, 7)\n"
                              "local t = {}\n"
                              "local ok = qvk.bdd.get_points_to_table(t, 1, v, 0, 2^31 - 1, 0, 2^31 - 1, 1)\n"
                              "qvk.bdd.get_points_to_table(t, 1, v, 0, 3, 1)\n"
                              "qvk.print('E2E after ' .. tostring(ok) .. ' ' .. #t)\n",
         "2147483647 points in 2147483647 rows are more than the 3 points of the module: refused"},
        // An ellipse of 2^31 points (its angles those of a table of 2^18)
        // took minutes a call.
        {"ellipse points", "qvk.img.set_size_channel(5, 8, 8, 1)\n"
                           "qvk.img.set_color_xy(5, 2, 4, {1, 1, 1, 1})\n"
                           "local a, b = qvk.img.get_gradient_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^31 - 1, 1, true)\n"
                           "local m = qvk.img.get_component_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^31 - 1, 1, true)\n"
                           "local n = qvk.img.get_component_uv_ellipse(5, 0.5, 0.5, 0.25, 0.25, 2^18, 1, true)\n"
                           "qvk.print('E2E ellipse ' .. tostring(m == n and m > 0))\n"
                           "qvk.print('E2E after ' .. a .. ' ' .. b)\n",
         "E2E ellipse true"},
    };
    for (const auto& row : rows) {
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        folder.set_script(std::string("if not E2E then\n  E2E = true\n") + row.script +
                          "  qvk.os.exit(false, false)\nend\n");
        EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120), 0)
            << row.name << "\n" << tail_of(read_text(folder.log()));
        const std::string log = read_text(folder.log());
        EXPECT_EQ(sanitizer_report(log), "") << row.name << "\n" << tail_of(log, 12000);
        EXPECT_EQ(lines_with(log, row.line), 1) << row.name << "\n" << tail_of(log);
        EXPECT_EQ(lines_with(log, "E2E after "), 1) << row.name << "\n" << tail_of(log);
        EXPECT_EQ(count_of(log, "C++ exception"), 0) << row.name << "\n" << tail_of(log);
    }
}
