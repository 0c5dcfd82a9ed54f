// The Lumio touch frame's read thread: a named thread ("lumio") whose
// argument is the module. Without a module or a device it prints nothing
// and ends at once; with one it announces its start, runs the module's read
// step until its running flag is cleared or the environment quits, and
// announces its stop; begun, it says so with the named thread's lines, and
// stopping it from the view thread ends a thread that runs.
#include <gtest/gtest.h>

#include <atomic>

#include "base/print_probe.h"
#include "base/thread.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/hardware/thread_lumio.h"
#include "object/object_model_fixture.h"

namespace {

// A module whose read step counts, and may clear the thread's flag or ask
// the environment to quit after a number of turns; its device is a mark
// that nothing reads through.
class counting_lumio : public c_bdd_lumio {
public:
    counting_lumio() : c_bdd_lumio(c_bdd_lumio::get_factory()) {}
    ~counting_lumio() override
    {
        reader.stop();
        device = nullptr;
    }
    void thread_step() override
    {
        steps++;
        if (stop_after && steps >= stop_after) {
            if (quit_after)
                app_quitting = true;
            else if (thread)
                thread->running = 0;
        }
    }
    std::atomic<INT32> steps{0};
    INT32 stop_after = 0;  // 0: never
    bool quit_after = false;
    c_thread_lumio* thread = nullptr;
};

hid_api::device* device_mark()
{
    static int mark = 0;
    return reinterpret_cast<hid_api::device*>(&mark);
}

class ThreadLumio : public object_model_test {};

}  // namespace

TEST_F(ThreadLumio, WithoutModuleOrDeviceNothingRuns)
{
    counting_lumio module;
    for (bool with_module : {false, true}) {
        print_probe probe;
        c_thread_lumio t;
        t.runnable = with_module ? &module : nullptr;
        t.run();
        EXPECT_EQ(module.steps.load(), 0) << with_module;
        EXPECT_EQ(t.running.load(), 0) << with_module;
        EXPECT_TRUE(probe.quiet()) << "no line without a device";
    }
}

TEST_F(ThreadLumio, StepsUntilItsFlagIsClearedOrTheEnvironmentQuits)
{
    const struct {
        bool quit;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        print_probe probe;
        counting_lumio module;
        c_thread_lumio t;
        module.device = device_mark();
        module.thread = &t;
        module.stop_after = 3;
        module.quit_after = c.quit;
        t.runnable = &module;
        t.run();
        app_quitting = false;
        EXPECT_EQ(module.steps.load(), 3) << c.quit;
        EXPECT_EQ(probe.count("THREAD start : lumio"), 1) << c.quit;
        EXPECT_EQ(probe.count("THREAD stop : lumio"), 1) << c.quit;
    }
}

TEST_F(ThreadLumio, BegunWithItsNameAndStoppedWhileItRuns)
{
    counting_lumio module;
    module.device = device_mark();
    c_thread_lumio t;
    print_probe probe;
    ASSERT_TRUE(t.begin(&module));
    EXPECT_TRUE(t.begin(&module)) << "one thread at a time: a begun thread is left alone";
    EXPECT_EQ(probe.count("THREAD lumio will begin"), 1);
    EXPECT_EQ(probe.count("THREAD lumio started"), 1);
    t.stop();  // returns once the body has left
    EXPECT_EQ(t.running.load(), 0) << "the body has left";
    EXPECT_TRUE(t.is_ended());
}

// The module's own first active update begins its reader, under the name
// "lumio".
TEST_F(ThreadLumio, TheModuleBeginsItsReaderAtItsFirstActiveUpdate)
{
    print_probe probe;
    counting_lumio module;
    module._active = 1;
    module.update();
    module.update();
    EXPECT_EQ(probe.count("THREAD lumio will begin"), 1);
    EXPECT_EQ(probe.count("THREAD lumio started"), 1);
    module.reader.stop();
    EXPECT_TRUE(module.reader.is_ended());
}
