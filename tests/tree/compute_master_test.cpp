// The compute master: its table, the task count against the limit, the gate
// that the task ending at the limit opens (also from another thread), and
// the frame's task pair as the program plugs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/print_probe.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "tree/compute_master.h"
#include "tree_fixture.h"

namespace {

using tree_test::tree_fixture;

class ComputeMaster : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        saved_ = c_compute_master::instance;
        master_ = c_obj_ui::obj_new<c_compute_master>(nullptr);
        ASSERT_NE(master_, nullptr);
        c_compute_master::instance = master_;
    }
    void TearDown() override
    {
        delete master_;
        c_compute_master::instance = saved_;
        use_parallel = false;
        tree_fixture::TearDown();
    }
    c_compute_master* master_ = nullptr;
    c_compute_master* saved_ = nullptr;
};

const char* const LIMIT_LINE = "Compute Master max task limit";

}  // namespace

TEST_F(ComputeMaster, TableStartValuesAndDefaults)
{
    EXPECT_EQ(master_->compute_task_max_nb, 4);
    EXPECT_EQ(master_->compute_task_nb, 0);
    EXPECT_FALSE(use_parallel);
    EXPECT_STREQ(parallel_library.c_str(), "concurrency");
    EXPECT_STREQ(tbb_version.c_str(), "");
    EXPECT_EQ(tbb_thread_nb_default, 0);
    EXPECT_STREQ(master_->get_class_name(), "compute_master");
    EXPECT_STREQ(master_->get_file_ext(), "compute_master");

    // Rows bound to their storage; outputs refuse the user's set.
    c_param* limit = master_->_params.get_param_by_name("compute_task_max_nb");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->value, &master_->compute_task_max_nb);
    c_param* parallel = master_->_params.get_param_by_name("use_parallel");
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->value, &use_parallel);
    for (C_PCHAR locked : {"compute_task_nb", "parallel_library", "tbb_version", "tbb_thread_nb_default"}) {
        c_param* p = master_->_params.get_param_by_name(locked);
        ASSERT_NE(p, nullptr) << locked;
        EXPECT_TRUE(p->get_type_word() & PARAM_TYPE_LOCKED) << locked;
    }
}

// Limit 1, only the frame counting: each frame start prints the line once and
// closes the gate; its frame end opens it again, so the next frame does not wait.
TEST_F(ComputeMaster, LimitOneFramePrintsOnceAtStartAndReopens)
{
    master_->compute_task_max_nb = 1;
    ASSERT_NE(render_service.compute_task_begin, nullptr);
    ASSERT_NE(render_service.compute_task_end, nullptr);
    for (int frame = 0; frame < 3; frame++) {
        print_probe probe;
        render_service.compute_task_begin();
        EXPECT_EQ(probe.count(LIMIT_LINE), 1) << "frame " << frame;
        EXPECT_FALSE(master_->limit_gate.is_open());
        EXPECT_EQ(master_->compute_task_nb, 1);
        render_service.compute_task_end();
        EXPECT_TRUE(master_->limit_gate.is_open());
        EXPECT_EQ(master_->compute_task_nb, 0);
        EXPECT_EQ(probe.count(LIMIT_LINE), 1);
    }
}

// Limit 4: the fourth task prints and closes; a fifth counts to 5 without
// printing or waiting; the gate opens when a task ends at exactly 4.
TEST_F(ComputeMaster, LimitFourFifthTaskNeitherPrintsNorWaits)
{
    master_->compute_task_max_nb = 4;
    print_probe probe;
    for (int i = 0; i < 3; i++)
        master_->task_limit_check();
    EXPECT_EQ(probe.count(LIMIT_LINE), 0);
    master_->task_limit_check();
    EXPECT_EQ(probe.count(LIMIT_LINE), 1);
    EXPECT_FALSE(master_->limit_gate.is_open());
    master_->task_limit_check();  // would hang here if it waited
    EXPECT_EQ(master_->compute_task_nb, 5);
    EXPECT_EQ(probe.count(LIMIT_LINE), 1);
    master_->task_done();  // 5 -> 4: not at the limit, stays closed
    EXPECT_FALSE(master_->limit_gate.is_open());
    master_->task_done();  // at 4: opens
    EXPECT_TRUE(master_->limit_gate.is_open());
    EXPECT_EQ(master_->compute_task_nb, 3);
    // Opening an open gate keeps one token: the next closing is immediate.
    master_->set_task_nb(4);
    master_->task_done();
    master_->task_done();
    master_->set_task_nb(3);
    master_->task_limit_check();
    EXPECT_FALSE(master_->limit_gate.is_open());
    master_->task_done();
    EXPECT_TRUE(master_->limit_gate.is_open());
}

// A second task reaching the limit while the gate is closed waits until
// another thread's task ends at the limit.
TEST_F(ComputeMaster, GateOpenedByAnotherThread)
{
    master_->compute_task_max_nb = 1;
    master_->task_limit_check();  // closes
    master_->task_done();         // opens
    master_->task_limit_check();  // closes again
    std::atomic<bool> through{false};
    master_->set_task_nb(0);
    std::thread waiter([&] {
        master_->task_limit_check();  // reaches the limit: waits for the gate
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(through.load());
    master_->task_done();  // count 1 == limit: opens for the waiter
    waiter.join();
    EXPECT_TRUE(through.load());
    master_->task_done();
}
