// c_run_once: the first ask of an operation runs it; an ask made while it
// runs does not, and says so in one line; once the run ends, the next ask
// runs again. Two operations do not stand in each other's way.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "base/run_once.h"

namespace {

std::atomic<bool> quitting{false};
std::atomic<bool> saving{false};

// An operation that asks for itself `inner` times from inside its run, and
// for the other operation once: how many runs entered.
int runs = 0;
int saves = 0;
void save_op()
{
    const c_run_once once(saving, "test::save", "the save");
    if (once.entered())
        saves++;
}
void quit_op(const char* name, int inner)
{
    const c_run_once once(quitting, name, "the quit");
    if (!once.entered())
        return;
    runs++;
    save_op();
    for (int i = 0; i < inner; i++)
        quit_op(name, inner);
}

}  // namespace

TEST(RunOnce, AnAskMadeWhileItsOperationRunsIsThatRun)
{
    struct {
        const char* name;
        int inner;
    } const rows[] = {{"test::quit_alone", 0}, {"test::quit_once_inside", 1}, {"test::quit_thrice_inside", 3}};
    for (const auto& row : rows) {
        runs = 0;
        saves = 0;
        print_probe probe;
        quit_op(row.name, row.inner);
        EXPECT_EQ(runs, 1) << row.name;
        EXPECT_EQ(saves, 1) << row.name << ": the other operation is not held by this one";
        const std::string line = std::string(row.name) + "() asked again while the quit runs: it is that one, not another";
        EXPECT_EQ(probe.count(line), row.inner) << row.name << ": one line for each ask inside";
        EXPECT_FALSE(probe.has("test::save()"));
        EXPECT_FALSE(quitting.load()) << row.name << ": the run's end frees the operation";
        // The next ask, after the run, runs again.
        runs = 0;
        quit_op(row.name, 0);
        EXPECT_EQ(runs, 1) << row.name;
    }
}

TEST(RunOnce, AnAskFromAnotherThreadWhileTheOperationRunsIsRefusedToo)
{
    print_probe probe;
    bool other_entered = true;
    {
        const c_run_once once(quitting, "test::quit_threads", "the quit");
        ASSERT_TRUE(once.entered());
        std::thread other([&other_entered] {
            const c_run_once inner(quitting, "test::quit_threads", "the quit");
            other_entered = inner.entered();
        });
        other.join();
    }
    EXPECT_FALSE(other_entered);
    EXPECT_EQ(probe.count("test::quit_threads() asked again while the quit runs"), 1);
    EXPECT_FALSE(quitting.load());
}
