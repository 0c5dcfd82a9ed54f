// Every hook is plugged by the real program's own start: the program, run
// with QVK_HOOK_REPORT set, lists after its first frame every hook of the
// hook list (app/hook_rows.h) still empty. Each one must be in the reviewed
// list below, which names the later subsystem that sets it; a hook that is
// neither set nor reviewed fails the test by name, and so does a reviewed
// entry that is now set (the list only shrinks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// The hooks no start function can set yet: each names what will set it.
const std::map<std::string, std::string> reviewed = {
    {"power_scheme.get_active", "the power-scheme back-end of the system masters"},
    {"power_scheme.read", "the power-scheme back-end of the system masters"},
    {"power_scheme.release", "the power-scheme back-end of the system masters"},
    {"power_scheme.set_active", "the power-scheme back-end of the system masters"},
    {"power_scheme.write", "the power-scheme back-end of the system masters"},
    {"qvk_env::env_services.image_format_unload",
     "an image format library bound for the run (FreeImage stays linked; the GflSDK has no build here)"},
    {"trax_source_service.image_value", "the 2D image bank's ratio values (image subsystem)"},
};

// The names after "hook unset: " in the log.
std::set<std::string> unset_in(const std::string& log)
{
    std::set<std::string> names;
    std::istringstream in(log);
    const std::string mark = "hook unset: ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        std::string name = line.substr(at + mark.size());
        while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        names.insert(name);
    }
    return names;
}

// Sets an environment variable for the programs this test starts; puts the
// old state back at the end.
class scoped_env {
public:
    scoped_env(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~scoped_env()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(HookCheckEndToEnd, EveryHookIsSetByTheStartOrReviewed)
{
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    const std::string& display = server.name();
    start_copy run;
    ASSERT_TRUE(run.ok());
    const scoped_env report("QVK_HOOK_REPORT", "1");
    child_process program({binary()}, run.start(), run.log(), display);
    ASSERT_TRUE(log_shows(program, run.log(), "Hooks unset after the start: ", 90)) << tail_of(read_text(run.log()));
    // The count line comes first; wait until every name line is written.
    const std::string first = read_text(run.log());
    const int count = std::atoi(first.c_str() + first.find("Hooks unset after the start: ") + 29);
    ASSERT_TRUE(wait_until(program, 30, [&] { return (int)unset_in(read_text(run.log())).size() >= count; }))
        << tail_of(read_text(run.log()));
    const std::set<std::string> unset = unset_in(read_text(run.log()));
    ASSERT_TRUE(double_escape_until_end(program, display, 30, 250, 200)) << tail_of(read_text(run.log()));
    EXPECT_EQ(program.exit_code(), 0);

    std::string not_plugged;
    for (const std::string& name : unset)
        if (reviewed.count(name) == 0)
            not_plugged += "\n  " + name;
    EXPECT_TRUE(not_plugged.empty()) << "hooks that no start function sets:" << not_plugged;
    std::string now_set;
    for (const auto& [name, setter] : reviewed)
        if (unset.count(name) == 0)
            now_set += "\n  " + name + " (" + setter + ")";
    EXPECT_TRUE(now_set.empty()) << "reviewed hooks that the start now sets; take them off the list:" << now_set;
}
