// Time buffers: the master, recording, the sample cycle, recycling, the
// parameter table and the frame start.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/spy.h"
#include "object/param.h"
#include "object/root.h"
#include "base/print_probe.h"
#include "object/tbuf.h"

namespace {

// The tests write samples with tbuf_add_value(), run the master's update() by hand and look
// straight into the buffers' queues. The fixture builds an object model with a preferences node
// for each test, lets the master be made under it, and takes both down again. A sample goes from
// write_side to history at an update, to expired once it is older than buffer_time_len, and to
// free_list at the update after that, where the next write finds it. Ages are not waited for:
// advance() moves the global program_start_stamp back, and TearDown restores it. The last test
// works on a bare c_tdata_queue without the fixture.
constexpr INT64 ONE_SECOND = 1000000000;  // counter units

// Destroys every object of the table and ends the object model.
void model_stop()
{
    // SetUp calls this before c_init(), so it has to cope with a model that does not exist yet.
    if (c_root::root == nullptr && obj_table == nullptr)
        return;
    // The deletes in the loop run between class_dealloc(true) and class_dealloc(false); keep the
    // two calls on either side of it.
    c_obj_ui::class_dealloc(true);
    // Slot 0 is not visited, and OBJ_INDEX_MASK itself is the last index that is.
    if (obj_table)
        for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
            // The slot is read on its own turn, not from a list gathered beforehand, so an object
            // whose slot an earlier delete has cleared is skipped by the null check.
            c_obj_ui* obj = obj_table[slot];
            if (obj && obj != c_root::root)
                delete obj;
        }
    c_obj_ui::class_dealloc(false);
}

class TimeBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        tbuf_plug();  // as the program's start does
        if (clock_frequency == 0)
            clock_init();
        // Taken before the test can call advance(), so one assignment in TearDown undoes all the
        // shifts together.
        saved_program_start = program_start_stamp;
        // The master goes before the model, here and in TearDown, because it is a branch of a node
        // that model_stop() deletes. Here there may be no master at all, so c_free() has to accept
        // that.
        c_tbuf_master::c_free();
        model_stop();
        c_obj_ui::c_init();
        pref = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        ASSERT_NE(pref, nullptr);
        // The node gets its name before c_tbuf_master::c_init() runs, which is expected to hang
        // the master under it.
        pref->set_name_ui("NODE_PREF");
        c_tbuf_master::c_init();
        ASSERT_NE(g_tbuf_master, nullptr);
        master = g_tbuf_master;
    }
    void TearDown() override
    {
        c_tbuf_master::c_free();
        model_stop();
        program_start_stamp = saved_program_start;
    }
    // As if `seconds` more had passed since the program started.
    static void advance(FLOAT64 seconds) { program_start_stamp -= static_cast<INT64>(seconds * ONE_SECOND); }

    // Copies the values in queue order, the front first, and leaves the samples in the queue, so a
    // test can compare a whole history with a list.
    static std::vector<FLOAT32> values_of(const c_tdata_queue& queue)
    {
        std::vector<FLOAT32> values;
        for (size_t i = 0; i < queue.size(); ++i)
            values.push_back(queue.at(i)->value);
        return values;
    }

    // The start stamp from before the test. advance(2.0) lowers the global one by 2000000000
    // units, which makes each sample already stored look two seconds older.
    INT64 saved_program_start = 0;
    c_node_ui* pref = nullptr;
    c_tbuf_master* master = nullptr;
};

TEST_F(TimeBuffer, InitCreatesOneMasterUnderThePreferences)
{
    EXPECT_EQ(master->_root, pref);
    EXPECT_STREQ(master->get_class_name(), "time_buffer_master");
    EXPECT_STREQ(master->get_class_label(), "Time Buffer Master");
    EXPECT_STREQ(master->get_file_ext(), "time_buffer_master");
    // -1.0 stands for "no update yet"; an update of an active master replaces it with a time of 0
    // or more.
    EXPECT_EQ(master->last_stamp, -1.0);
    EXPECT_EQ(master->nb_elt, 0);
    // Buffer 1 exists from the start, while the other slots stay null until their first value
    // arrives.
    EXPECT_NE(master->get(1), nullptr);
    for (INT32 i = 0; i < TBUF_NB; ++i) {
        if (i != 1) {
            EXPECT_EQ(master->get(i), nullptr) << i;
        }
    }

    print_probe probe;
    // A second init with a master in place keeps it: the message is printed, the pointer is
    // unchanged and the node still has a single branch.
    c_tbuf_master::c_init();
    EXPECT_TRUE(probe.has("Will do obj_get( g_tbuf_master )"));
    EXPECT_EQ(g_tbuf_master, master);
    EXPECT_EQ(pref->get_nb_branch(), 1);
}

TEST_F(TimeBuffer, ParameterTable)
{
    // Row i is checked against get_param(i), so the rows must stand in the order of the table; a
    // parameter inserted in the middle shifts all the rows after it.
    const struct {
        const char* name;
        UINT32 type;
        bool locked;
        bool saved;
        FLOAT32 ina;
        // Address of the variable the parameter is bound to, compared as a pointer. The two group
        // rows bind nothing and have null.
        void* value;
    } rows[] = {
        {"Spy...", param_type::Group, false, false, 7, nullptr},
        {"nsight_started", param_type::Bool, true, true, 0, &nsight_started},
        {"nsight_active", param_type::Bool, false, true, 0, &nsight_active},
        {"nsight_active_event", param_type::Bool, false, true, 0, &nsight_active_event},
        {"spy_stack_check", param_type::Int32, false, false, 0, &spy_stack_check},
        {"spy_stack_check_use_atomic", param_type::Bool, false, true, 0, &spy_stack_check_use_atomic},
        {"spy_print_frame_trig", param_type::Bool, false, true, 0, &spy_print_frame_trig},
        {"spy_print", param_type::Bool, false, true, 0, &spy_print},
        {"TBuf...", param_type::Group, false, false, 7, nullptr},
        {"active", param_type::Bool, false, true, 0, &tbuf_active},
        {"buffer_time_len", param_type::Fp32, false, true, 32, &master->buffer_time_len},
        {"draw_time_len", param_type::Fp32, false, true, 1, &master->draw_time_len},
        {"text_size", param_type::Fp32, false, true, 1, &master->text_size},
        {"text_always", param_type::Bool, false, true, 0, &master->text_always},
        {"nb_elt", param_type::Int32, true, true, 0, &master->nb_elt},
        {"nb_elt_free", param_type::Int32, true, true, 0, &master->nb_elt_free},
    };
    // Stops the test here if the count differs, before the loop indexes parameters that may not
    // exist.
    ASSERT_EQ(master->_params.nb, 16);
    for (INT32 i = 0; i < 16; ++i) {
        const c_param* p = master->_params.get_param(i);
        EXPECT_STREQ(p->get_name(), rows[i].name) << i;
        EXPECT_EQ(p->get_type(), rows[i].type) << rows[i].name;
        EXPECT_EQ(p->is_locked(), rows[i].locked) << rows[i].name;
        EXPECT_EQ(p->is_saved(), rows[i].saved) << rows[i].name;
        EXPECT_EQ(p->data->ina, rows[i].ina) << rows[i].name;
        EXPECT_EQ(p->value, rows[i].value) << rows[i].name;
    }
    // Initial values reached the bound settings.
    EXPECT_EQ(master->buffer_time_len, 32.0f);
    EXPECT_EQ(master->draw_time_len, 1.0f);
    EXPECT_EQ(master->text_size, 1.0f);
    // Edits go to the settings, within the limits.
    c_param* window = master->_params.get_param_by_name("buffer_time_len");
    ASSERT_NE(window, nullptr);
    // A value below the range is not refused but raised to the limit: -5 is stored as 0, while 10
    // passes unchanged.
    window->set_value_num_from_double(-5.0);
    EXPECT_EQ(master->buffer_time_len, 0.0f);
    window->set_value_num_from_double(10.0);
    EXPECT_EQ(master->buffer_time_len, 10.0f);
    c_param* active = master->_params.get_param_by_name("active");
    active->set_value_num_from_bool(true);
    EXPECT_TRUE(tbuf_active);
    // tbuf_active is a global the fixture does not save, so the test leaves it at false, the
    // initial value in the table.
    active->set_value_num_from_bool(false);
    EXPECT_FALSE(tbuf_active);
}

TEST_F(TimeBuffer, IndexIsClampedToTheSlots)
{
    const struct {
        INT32 index;
        // Index 24 is the last slot, so 30 and 25 land there too, and -3 lands in slot 0.
        INT32 slot;
    } cases[] = {{30, 24}, {-3, 0}, {7, 7}, {24, 24}, {0, 0}, {25, 24}};
    // Only the address matters: the sample must hand back the very pointer it was given.
    int data_marker = 0;
    for (const auto& c : cases) {
        tbuf_add_value(c.index, static_cast<FLOAT32>(c.index), "draw", &data_marker);
        c_tbuf* buffer = master->get(c.slot);
        ASSERT_NE(buffer, nullptr) << c.index;
        ASSERT_FALSE(buffer->write_side->empty());
        // Several cases share a slot and no update runs between them, so the write side keeps
        // growing (slot 24 ends with three samples) and the newest one is at the end.
        const c_tdata* last = buffer->write_side->at(buffer->write_side->size() - 1);
        EXPECT_EQ(last->value, static_cast<FLOAT32>(c.index));
        EXPECT_STREQ(last->name.c_str(), "draw");
        EXPECT_EQ(last->data, &data_marker);
        EXPECT_EQ(buffer->last_value, static_cast<FLOAT32>(c.index));
        // Reading clamps like writing does: get(30) gives the buffer of slot 24.
        EXPECT_EQ(master->get(c.index), buffer);
    }
}

TEST_F(TimeBuffer, FirstValueCreatesTheBufferAndCountsSamples)
{
    EXPECT_EQ(master->get(7), nullptr);
    for (int i = 1; i <= 5; ++i) {
        tbuf_add_value(7, 1.0f, "draw", nullptr);
        // nb_elt counts samples made. No update runs here, so nothing can come back for reuse and
        // each write adds one.
        EXPECT_EQ(master->nb_elt, i);
    }
    EXPECT_NE(master->get(7), nullptr);
    const FLOAT64 before = program_seconds_since_start();
    tbuf_add_value(7, 2.0f, "stop", nullptr);
    // Five samples precede this one, so it sits at index 5. Its time must lie between two clock
    // readings taken around the write, equality allowed.
    const c_tdata* sample = master->get(7)->write_side->at(5);
    EXPECT_GE(sample->time, before);
    EXPECT_LE(sample->time, program_seconds_since_start());
}

TEST_F(TimeBuffer, SampleCycleThroughHistoryExpiredAndFreeList)
{
    ASSERT_EQ(master->buffer_time_len, 32.0f);
    tbuf_add_value(3, 1.5f, "draw", nullptr);
    c_tbuf* buffer = master->get(3);
    // The pointer is kept to show later that the same object travels through the queues and is not
    // copied.
    c_tdata* sample = buffer->write_side->front();

    master->update();
    EXPECT_EQ(values_of(buffer->history), std::vector<FLOAT32>{1.5f});
    EXPECT_TRUE(master->stamped);
    EXPECT_GE(master->last_stamp, 0.0);

    advance(31.0);
    master->update();
    EXPECT_EQ(buffer->history.size(), 1u);  // 31 s old: still inside

    // 31 + 2 = 33 seconds, now past the window of 32.
    advance(2.0);
    master->update();
    EXPECT_TRUE(buffer->history.empty());
    ASSERT_EQ(buffer->expired.size(), 1u);
    EXPECT_EQ(buffer->expired.front(), sample);
    EXPECT_TRUE(buffer->free_list.empty());  // not reusable in the same frame
    EXPECT_EQ(master->nb_elt_free, 0);

    // No time is added before this call: what the previous update retired moves on to the free
    // list whatever its age.
    master->update();
    EXPECT_TRUE(buffer->expired.empty());
    ASSERT_EQ(buffer->free_list.size(), 1u);
    EXPECT_EQ(master->nb_elt_free, 1);

    // The next write reuses the sample: nothing new is made.
    tbuf_add_value(3, 4.0f, "again", nullptr);
    EXPECT_EQ(master->nb_elt, 1);
    EXPECT_EQ(buffer->write_side->front(), sample);
    EXPECT_STREQ(sample->name.c_str(), "again");
}

TEST_F(TimeBuffer, SteadyRecordingReusesSamples)
{
    master->buffer_time_len = 0.5f;
    // Each frame writes 3 samples and lasts 0.2 s: about 3 frames fit the
    // window, then samples come back through the free list.
    for (int frame = 0; frame < 20; ++frame) {
        for (int k = 0; k < 3; ++k)
            tbuf_add_value(5, static_cast<FLOAT32>(frame), "draw", nullptr);
        master->update();
        advance(0.2);
    }
    const INT32 settled = master->nb_elt;
    // At 0.2 s a frame, the samples of frame 0 are 0.6 s old at the update of frame 3 and expire,
    // become free in frame 4 and are reused by the writes of frame 5. Frames 0 to 4 thus make 15
    // samples; the limit of 18 leaves one frame to spare.
    EXPECT_LE(settled, 3 * 6);
    for (int frame = 0; frame < 50; ++frame) {
        for (int k = 0; k < 3; ++k)
            tbuf_add_value(5, static_cast<FLOAT32>(frame), "draw", nullptr);
        master->update();
        advance(0.2);
    }
    // Another 150 writes must not have made a single new sample.
    EXPECT_EQ(master->nb_elt, settled);
}

TEST_F(TimeBuffer, InactiveMasterLetsSamplesPileUp)
{
    // With _active at 0, update() neither moves samples nor stamps the master, yet
    // tbuf_add_value() goes on recording.
    master->_active = 0;
    for (int i = 0; i < 4; ++i) {
        tbuf_add_value(2, static_cast<FLOAT32>(i), "draw", nullptr);
        master->update();
    }
    c_tbuf* buffer = master->get(2);
    EXPECT_EQ(buffer->write_side->size(), 4u);
    EXPECT_TRUE(buffer->history.empty());
    EXPECT_FALSE(master->stamped);
    EXPECT_EQ(master->last_stamp, -1.0);

    master->_active = 1;
    // One update delivers the whole backlog, in the order it was written.
    master->update();
    EXPECT_EQ(values_of(buffer->history), (std::vector<FLOAT32>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(buffer->write_side->empty());
}

TEST_F(TimeBuffer, FreeCountCoversEveryBuffer)
{
    master->buffer_time_len = 1.0f;
    tbuf_add_value(2, 1.0f, "a", nullptr);
    tbuf_add_value(9, 1.0f, "b", nullptr);
    tbuf_add_value(9, 1.0f, "c", nullptr);
    master->update();
    advance(2.0);
    master->update();  // retire
    master->update();  // recycle
    // The count is a sum over the buffers: one sample from buffer 2 and two from buffer 9.
    EXPECT_EQ(master->nb_elt_free, 3);
    tbuf_add_value(9, 1.0f, "d", nullptr);
    master->update();
    // The write of "d" took one free sample of buffer 9, so 3 - 1 = 2 are left and nb_elt stays at
    // 3.
    EXPECT_EQ(master->nb_elt_free, 2);
    EXPECT_EQ(master->nb_elt, 3);
}

TEST_F(TimeBuffer, SwapPollsALockedBuffer)
{
    tbuf_add_value(4, 1.0f, "draw", nullptr);
    c_tbuf* buffer = master->get(4);
    const std::string polled = "c_tbuf::swap_data_path() can't lock for 32 times";
    print_probe probe;
    std::atomic<bool> held{false};
    // The buffer stays locked until the swap has said it polled 32 times
    // (at most 30 s), however slowly its polls come.
    std::thread holder([&] {
        buffer->mutex.lock();
        held = true;
        // Without a limit, a swap that never prints the message would hang the test; this way the
        // lock is let go and the probe check below fails instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!probe.has(polled) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        buffer->mutex.unlock();
    });
    // update() must not start before the holder has the lock, or the swap could succeed at once
    // and never poll.
    while (!held)
        std::this_thread::yield();
    master->update();
    holder.join();
    EXPECT_TRUE(probe.has(polled));
    // The swap did not give up after its message: the sample arrived within the same update().
    EXPECT_EQ(buffer->history.size(), 1u);
}

// A writer stamps its sample once it holds the buffer's lock: a writer that
// waited for the lock gets a time after the moment it was let in, so the
// write side stays in time order whatever the writers' threads. The writer
// is known to wait once its thread sleeps (its state in /proc).
TEST_F(TimeBuffer, ASampleIsStampedUnderTheLock)
{
    // The first write creates the buffer, whose mutex the test can then hold against the second
    // writer.
    tbuf_add_value(4, 1.0f, "draw", nullptr);
    c_tbuf* buffer = master->get(4);
    ASSERT_NE(buffer, nullptr);
    buffer->mutex.lock();
    std::atomic<pid_t> writer_tid{0};
    std::thread writer([&] {
        // The directories under /proc/self/task are named by kernel thread id, which
        // std::thread::id does not give.
        writer_tid = static_cast<pid_t>(syscall(SYS_gettid));
        tbuf_add_value(4, 2.0f, "late", nullptr);
    });
    auto sleeping = [&] {
        const pid_t tid = writer_tid;
        if (tid == 0)
            return false;
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The thread's name stands in parentheses and may contain a ')' itself, so the search is
        // for the last one. In "12 (a)b) S 1" the state letter follows it after one space, hence
        // close + 2.
        const size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sleeping() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(sleeping()) << "the writer never waited for the lock";
    // Read while the lock is still held: a sample stamped before the wait would carry an earlier
    // time than this and fail the check below.
    const FLOAT64 let_in = program_seconds_since_start();
    buffer->mutex.unlock();
    writer.join();
    master->update();
    ASSERT_EQ(buffer->history.size(), 2u);
    const c_tdata* late = buffer->history.at(1);
    EXPECT_STREQ(late->name.c_str(), "late");
    EXPECT_GE(late->time, let_in);
    EXPECT_GE(late->time, buffer->history.at(0)->time);
}

TEST_F(TimeBuffer, WritersOnManyThreads)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    std::atomic<int> done{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back([&, t] {
            // Each thread alternates between buffers 10 and 11, so the writers contend with each
            // other as well as with the updates of the main thread.
            for (int i = 0; i < PER_THREAD; ++i)
                tbuf_add_value(10 + (i % 2), static_cast<FLOAT32>(t), "draw", nullptr);
            // Counted only after the thread's last write, so the loop below ends when all the
            // samples are recorded.
            done++;
        });
    while (done < THREADS)
        master->update();
    for (std::thread& w : writers)
        w.join();
    // Picks up samples written after the loop's last update had passed their buffer.
    master->update();
    const size_t recorded = master->get(10)->history.size() + master->get(11)->history.size();
    // 4 * 2000 = 8000 samples. The window of 32 s is meant to outlast the test: nothing expires or
    // is reused, so nb_elt must give the same number.
    EXPECT_EQ(recorded, static_cast<size_t>(THREADS * PER_THREAD));
    EXPECT_EQ(master->nb_elt, THREADS * PER_THREAD);
}

TEST_F(TimeBuffer, FrameStartUpdatesTheBuffers)
{
    tbuf_add_value(6, 2.0f, "group", nullptr);
    // The test does not call update() itself; the frame start has to reach the master.
    spy::new_frame();
    EXPECT_EQ(master->get(6)->history.size(), 1u);
    EXPECT_TRUE(master->stamped);
}

TEST_F(TimeBuffer, FreeRemovesMasterAndBuffers)
{
    tbuf_add_value(8, 1.0f, "x", nullptr);
    // TearDown calls c_free() once more, then with g_tbuf_master already null.
    c_tbuf_master::c_free();
    EXPECT_EQ(g_tbuf_master, nullptr);
    EXPECT_EQ(pref->get_nb_branch(), 0);
    print_probe probe;
    tbuf_add_value(8, 1.0f, "x", nullptr);  // no master: reported, nothing kept
    EXPECT_TRUE(probe.has("tbuf_add_value()"));
}

TEST(TimeBufferQueue, RingKeepsOrderWhileGrowing)
{
    c_tdata_queue queue;
    std::vector<c_tdata*> samples;
    for (int i = 0; i < 40; ++i) {
        samples.push_back(new c_tdata);
        samples.back()->value = static_cast<FLOAT32>(i);
    }
    // Wrap the ring before it grows.
    for (int i = 0; i < 10; ++i)
        queue.push_back(samples[i]);
    // Leaves samples 8 and 9 at the front; the 30 pushed next make 32, which must read 8 to 39
    // without a gap.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(queue.pop_front(), samples[i]);
    for (int i = 10; i < 40; ++i)
        queue.push_back(samples[i]);
    ASSERT_EQ(queue.size(), 32u);
    for (size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(queue.at(i), samples[8 + i]);
    EXPECT_EQ(queue.front(), samples[8]);
    c_tdata_queue other;
    queue.move_all_to(other);
    EXPECT_TRUE(queue.empty());
    // Popping an empty queue gives null.
    EXPECT_EQ(queue.pop_front(), nullptr);
    EXPECT_EQ(other.size(), 32u);
    // Deletes the samples along with emptying the queue. The eight popped earlier are in neither
    // queue, so the test deletes those itself.
    other.delete_all();
    for (int i = 0; i < 8; ++i)
        delete samples[i];
}

}  // namespace
