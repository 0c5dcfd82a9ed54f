// The worker guard of the script tables: a contact function run by a thread
// other than the view thread, or by any thread inside a parallel pass, has
// every function of every global table (Lua's own libraries too) refused
// with one line, except those of the short list, which docs/scripting.md
// gives; on the view thread outside a pass nothing is refused.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <lua.hpp>

#include "bdd/simulation/simulation_modules.h"
#include "common/case_folder.h"

#include "lua/lua_poid.h"
#include "lua/lua_worker.h"
#include "lua/lua_wrap.h"
#include "lua_bdd_family_fixture.h"
#include "object/obj_ui.h"

namespace {

// Fixture of the worker guard tests. The scripts leave their results in Lua globals, which the
// test reads back on its own thread once the contact function has returned.
class lua_worker : public lua_bdd_family {
protected:
    void SetUp() override
    {
        poid_lua_plug();
        lua_bdd_family::SetUp();
        // Marks the test's thread as the view thread, which makes any thread started by
        // run_contact() a different one.
        c_obj_ui::tree_thread_set(true);
    }
    void TearDown() override
    {
        // Taken back before the base is torn down; the registrar of poid is emptied last so that
        // later tests do not get the table.
        c_obj_ui::tree_thread_set(false);
        lua_bdd_family::TearDown();
        lua_registrar_set("poid", nullptr);
    }
    // Runs the global function `name` as a contact function on a thread of
    // its own (or on this one).
    void run_contact(const char* name, bool on_worker, bool in_pass = false)
    {
        lua_getglobal(L, name);
        // Takes the function off the stack and into the registry; the lambda below needs only the
        // number.
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        if (in_pass) {
            // The pass lasts as long as this object, so it is over at the end of the block and the
            // luaL_unref() below runs outside it. As in_pass is asked first, on_worker has no
            // effect together with it.
            const lua_parallel_pass_scope pass;
            c_lua_wrap::do_table_fn_central(ref, 1, 2);
        } else if (on_worker) {
            std::thread worker([ref] { c_lua_wrap::do_table_fn_central(ref, 1, 2); });
            // Joined before the reference is released and before the caller reads any global the
            // script has set.
            worker.join();
        } else {
            c_lua_wrap::do_table_fn_central(ref, 1, 2);
        }
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
};

// Every function of the tables, called with no argument: REFUSED holds
// the names whose call raised the guard's line, SAID one such line.
const char* const PROBE =
    "function probe(a, b)\n"
    "  REFUSED = {}\n"
    "  local seen = {}\n"
    "  local function walk(t, path)\n"
    "    if seen[t] then return end\n"
    "    seen[t] = true\n"
    "    for k, v in pairs(t) do\n"
    "      local name = path .. '.' .. tostring(k)\n"
    "      if type(v) == 'function' then\n"
    "        local ok, why = pcall(v)\n"
    "        if not ok and tostring(why):find(name .. '() can\\'t be called from a worker thread', 1, true) then\n"
    "          REFUSED[#REFUSED + 1] = name\n"
    "          SAID = why\n"
    "        end\n"
    "      elseif type(v) == 'table' then\n"
    "        walk(v, name)\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  for _, g in ipairs({'param', 'gol', 'poid', 'watchdog', 'process', 'qvk'}) do\n"
    "    if type(_G[g]) == 'table' then walk(_G[g], g) end\n"
    "  end\n"
    "  return 1\n"
    "end\n"
    "function count_functions()\n"
    "  local n, seen = 0, {}\n"
    "  local function walk(t)\n"
    "    if seen[t] then return end\n"
    "    seen[t] = true\n"
    "    for k, v in pairs(t) do\n"
    "      if type(v) == 'function' then n = n + 1 elseif type(v) == 'table' then walk(v) end\n"
    "    end\n"
    "  end\n"
    "  for _, g in ipairs({'param', 'gol', 'poid', 'watchdog', 'process', 'qvk'}) do\n"
    "    if type(_G[g]) == 'table' then walk(_G[g]) end\n"
    "  end\n"
    "  return n\n"
    "end\n";

// Compares whole names, written as the walks build them: the global table, a dot, then each key,
// as in "poid.set_fix_a".
bool on_safe_list(const std::string& name)
{
    for (INT32 i = 0; i < LUA_WORKER_SAFE_NB; i++) {
        if (name == LUA_WORKER_SAFE[i])
            return true;
    }
    return false;
}

TEST_F(lua_worker, AWorkerCallsOnlyTheListedFunctions)
{
    // Only what a probe may call with no argument on a worker thread: the
    // refused ones never run, the listed ones read or print.
    ASSERT_EQ(run(PROBE), "");
    // The probe runs off the view thread and takes a function as refused only if the error holds
    // the guard's line with that function's own path, so an error about missing arguments does not
    // count.
    run_contact("probe", true);
    // Counted on the view thread without calling anything. Each table is entered once, which also
    // ends the walk where tables refer to each other.
    const INT32 total = static_cast<INT32>(number("return count_functions()"));
    const INT32 refused = static_cast<INT32>(number("return #REFUSED"));
    // Keeps the test from passing on empty tables, where the loops below would have nothing to
    // check.
    ASSERT_GT(total, 100);
    INT32 listed = 0;
    // Lua sequences start at 1, so the last index is refused itself.
    for (INT32 i = 1; i <= refused; i++) {
        const std::string name = text("REFUSED[" + std::to_string(i) + "]");
        EXPECT_FALSE(on_safe_list(name)) << name << " is on the list but was refused";
    }
    // Every function not refused is one of the list.
    ASSERT_EQ(run("LISTED = {} local r = {} for _, n in ipairs(REFUSED) do r[n] = true end\n"
                  "local seen = {}\n"
                  "local function walk(t, path)\n"
                  "  if seen[t] then return end seen[t] = true\n"
                  "  for k, v in pairs(t) do\n"
                  "    local name = path .. '.' .. tostring(k)\n"
                  "    if type(v) == 'function' and not r[name] then LISTED[#LISTED + 1] = name\n"
                  "    elseif type(v) == 'table' then walk(v, name) end\n"
                  "  end\n"
                  "end\n"
                  "for _, g in ipairs({'param', 'gol', 'poid', 'watchdog', 'process', 'qvk'}) do\n"
                  "  if type(_G[g]) == 'table' then walk(_G[g], g) end\n"
                  "end\n"),
              "");
    // LISTED is the rest of the functions after those in REFUSED are left out. Both walks must
    // build their names in the same way, or a refused function would turn up here as one that ran.
    listed = static_cast<INT32>(number("return #LISTED"));
    for (INT32 i = 1; i <= listed; i++) {
        const std::string name = text("LISTED[" + std::to_string(i) + "]");
        EXPECT_TRUE(on_safe_list(name)) << name << " ran on a worker thread";
    }
    // These lower bounds make sure that both loops had names to look at.
    EXPECT_GT(listed, 8);
    EXPECT_GT(refused, 50);
    // SAID keeps the line of the last refusal; the whole wording is checked, not just the part the
    // probe searches for.
    EXPECT_TRUE(has(text("SAID"), "can't be called from a worker thread: a contact function there only reads rows "
                                  "and its pair, acts on the pair, prints and computes: refused"))
        << text("SAID");
}

TEST_F(lua_worker, TheViewThreadIsNotRefused)
{
    ASSERT_EQ(run("function view(a, b)\n"
                  "  local ok, why = pcall(qvk.obj.get_root)\n"
                  "  VIEW = tostring(why)\n"
                  "  return 1\n"
                  "end\n"),
              "");
    // pcall gives either the root or an error in its second value, and VIEW takes the text of
    // both; the test asks only that it is not the guard's refusal.
    run_contact("view", false);
    EXPECT_FALSE(has(text("VIEW"), "worker thread")) << text("VIEW");
    EXPECT_FALSE(lua_on_worker());
}

TEST_F(lua_worker, TheViewThreadInsideAParallelPassIsRefused)
{
    // The thread that starts a pass runs rows of it too: there the contact
    // function is a worker's; after the pass the same thread is not refused.
    ASSERT_EQ(run("function in_pass(a, b)\n"
                  "  local ok, why = pcall(os.getenv, 'HOME')\n"
                  "  PASS = tostring(why)\n"
                  "  local fixed, why_fix = pcall(poid.set_fix_a, 1)\n"
                  "  FIX = tostring(why_fix)\n"
                  "  return 1\n"
                  "end\n"),
              "");
    // The call stays on the view thread, so the refusal can come only from the pass.
    run_contact("in_pass", false, true);
    EXPECT_TRUE(has(text("PASS"), "os.getenv() can't be called from a worker thread")) << text("PASS");
    // poid.set_fix_a is one of the functions a contact function may call there, so the guard lets
    // it through in the same call that refuses os.getenv.
    EXPECT_FALSE(has(text("FIX"), "worker thread")) << text("FIX");
    // The second run has to overwrite PASS; if it did not, the old refusal would still be there
    // and the next check would fail.
    run_contact("in_pass", false);
    EXPECT_FALSE(has(text("PASS"), "worker thread")) << text("PASS");
}

TEST_F(lua_worker, LuasOwnLibrariesAreRefusedOnAWorkerButThePureOnes)
{
    const qvk_test::case_folder dir;
    // kept.txt exists beforehand and must outlive a refused os.remove; made.txt must not come into
    // being through a refused io.open.
    const std::string kept = dir.at("kept.txt");
    const std::string made = dir.at("made.txt");
    { std::ofstream(kept) << "kept"; }
    // Both paths are put between single quotes in the chunk, so they may hold neither a quote nor
    // a backslash.
    ASSERT_EQ(run("KEPT_FILE = '" + kept + "' MADE_FILE = '" + made + "'\n"
                  "function libs(a, b)\n"
                  "  LIBS = {}\n"
                  "  local function try(name, f, ...)\n"
                  "    local ok, why = pcall(f, ...)\n"
                  "    LIBS[name] = ok and 'ran' or tostring(why)\n"
                  "  end\n"
                  "  try('os.remove', os.remove, KEPT_FILE)\n"
                  "  try('io.open', io.open, MADE_FILE, 'w')\n"
                  "  try('os.getenv', os.getenv, 'HOME')\n"
                  "  try('os.setlocale', os.setlocale)\n"
                  "  try('require', require, 'string')\n"
                  "  try('loadstring', loadstring, 'return 1')\n"
                  "  try('debug.traceback', debug.traceback)\n"
                  "  try('jit.status', jit.status)\n"
                  "  try('print', print, 'x')\n"
                  "  try('socket.gettime', socket and socket.gettime or os.time)\n"
                  "  try('string.format', string.format, '%d', 3)\n"
                  "  try('math.sqrt', math.sqrt, 4)\n"
                  "  try('table.concat', table.concat, {1, 2})\n"
                  "  try('bit.band', bit.band, 3, 1)\n"
                  "  try('tostring', tostring, 3)\n"
                  "  try('setmetatable', setmetatable, {}, {})\n"
                  "  return 1\n"
                  "end\n"),
              "");
    // Every attempt has its own pcall, so all the entries of LIBS are filled even though many of
    // the calls are refused.
    run_contact("libs", true);
    for (const char* name : {"os.remove", "io.open", "os.getenv", "os.setlocale", "require", "loadstring",
                             "debug.traceback", "jit.status", "print", "socket.gettime"})
        EXPECT_TRUE(has(text(std::string("LIBS['") + name + "']"),
                        std::string(name) + "() can't be called from a worker thread"))
            << name << ": " << text(std::string("LIBS['") + name + "']");
    // These work on values alone and are not refused; "ran" means that the call also succeeded
    // with the arguments given.
    for (const char* name : {"string.format", "math.sqrt", "table.concat", "bit.band", "tostring", "setmetatable"})
        EXPECT_EQ(text(std::string("LIBS['") + name + "']"), "ran") << name;
    // The error text alone would not show that the functions had no effect, so the files are
    // looked at too.
    EXPECT_TRUE(std::ifstream(kept).good());
    EXPECT_FALSE(std::ifstream(made).good());
    // On the view thread outside a pass they all run.
    run_contact("libs", false);
    // libs() starts with a new LIBS, so this "ran" belongs to the second run.
    EXPECT_EQ(text("LIBS['io.open']"), "ran");
    EXPECT_EQ(text("LIBS['require']"), "ran");
    // The same os.remove now takes the file away, which shows that it survived the first run
    // because of the refusal.
    EXPECT_FALSE(std::ifstream(kept).good());
}

// Needs no Lua state, so it is a plain TEST without the fixture.
TEST(LuaWorkerDocs, TheDocumentationListsTheFunctions)
{
    std::ifstream in(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    ASSERT_TRUE(in.good());
    std::stringstream all;
    all << in.rdbuf();
    const std::string doc = all.str();
    const size_t from = doc.find("<!-- worker list -->");
    const size_t to = doc.find("<!-- end of worker list -->");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Only the text between the two markers counts; code in backquotes elsewhere in the guide is
    // left out.
    const std::string block = doc.substr(from, to - from);
    std::set<std::string> named;
    // Takes the backquotes in pairs. For "`a.b`, `c`" at is 0 and end is 4, so a.b is stored and
    // at becomes 5; the next search finds the quote at 7.
    for (size_t at = block.find('`'); at != std::string::npos; at = block.find('`', at)) {
        const size_t end = block.find('`', at + 1);
        // A backquote without a partner ends the search, as there is no name to close.
        if (end == std::string::npos)
            break;
        named.insert(block.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    std::set<std::string> listed;
    for (INT32 i = 0; i < LUA_WORKER_SAFE_NB; i++) {
        listed.insert(LUA_WORKER_SAFE[i]);
    }
    // Equal sets fail in both directions, for a name missing from the guide and for one too many
    // in it; order and repetition do not matter.
    EXPECT_EQ(named, listed);
}

}  // namespace
