// Reading files on the worker thread "files_async".
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "files/file.h"
#include "files/files_async.h"
#include "files/vfile.h"
#include "files/scratch_folder.h"
#include "platform/thread_id.h"

namespace {

// What the worker handed back for one request.
struct delivery {
    INT32 value;
    INT32 status;
    std::string name;
    std::string content;
    // Two ids of the thread that ran the hook: the standard one, to compare with the test's own
    // thread, and the system's, which names the thread under /proc.
    std::thread::id thread;
    UINT32 system_id;
};

// Collects the deliveries of a reader and lets the test wait for them.
class collector {
public:
    void attach(c_files_async& reader)
    {
        // The hook runs on the worker's thread, and the reader loads the next file into the same
        // c_file_io. So name and content are copied into the delivery here; a null data, as for a
        // file that could not be read, becomes an empty string.
        reader.on_read = [this](INT32 value, c_file_io& file, INT32 status) {
            delivery d{value, status, file.name.c_str(),
                       file.data ? std::string(file.data, static_cast<size_t>(file.length)) : std::string(),
                       std::this_thread::get_id(), system_thread_id()};
            std::lock_guard<std::mutex> hold(lock_);
            got_.push_back(d);
            cond_.notify_all();
        };
    }
    // Waits up to five seconds for n deliveries.
    bool wait_for(size_t n)
    {
        std::unique_lock<std::mutex> hold(lock_);
        // The condition looks at the number stored, so deliveries made before the wait began count
        // too. After five seconds without enough of them the result is false, and the test fails
        // instead of hanging.
        return cond_.wait_for(hold, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    }
    std::vector<delivery> got()
    {
        // A copy is returned under the lock, so the test can index its list while the worker goes
        // on adding to got_.
        std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<delivery> got_;
};

// The parameter is the value of file_fast, so every TEST_P below runs once with it on and once
// with it off.
class FilesAsync : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        // file_fast is a global that other tests share; its value is kept here for TearDown to put
        // back.
        saved_fast = file_fast;
        file_fast = GetParam();
    }
    void TearDown() override { file_fast = saved_fast; }

    scratch_folder folder;
    bool saved_fast = false;
};

TEST_P(FilesAsync, ReadsOnTheWorkerInOrderByteExact)
{
    std::string first(5000, 0);
    // 131 is odd, so any 256 successive bytes take every value once, zero and newline among them:
    // byte 0 is 7, byte 1 is 138, byte 2 is 269 - 256 = 13. A read that stops at a zero or
    // translates line ends would change the content.
    for (size_t i = 0; i < first.size(); i++)
        first[i] = static_cast<char>(i * 131 + 7);
    first[3] = '\r';
    std::string second = "second file\r\nwith two lines\n";
    folder.write("one.bin", first);
    folder.write("two.txt", second);

    c_files_async reader;
    collector sink;
    // The hook has to be in place before the first add(), because that call starts the worker,
    // which may deliver at once.
    sink.attach(reader);
    print_probe probe;
    EXPECT_EQ(reader.add(3, folder.path("one.bin").c_str()), 0);
    // Kept to show that the second add() reuses this worker, and to compare its thread_id with the
    // ids seen in the hook.
    c_thread_files* worker = reader.thread;
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(reader.add(4, folder.path("two.txt").c_str()), 0);
    // One worker for both requests.
    EXPECT_EQ(reader.thread, worker);
    EXPECT_STREQ(worker->name.c_str(), "files_async");
    EXPECT_EQ(worker->user, &reader);

    ASSERT_TRUE(sink.wait_for(2));
    std::vector<delivery> got = sink.got();
    ASSERT_EQ(got.size(), 2u);
    // The values 3 and 4 come back in the order of the requests: one worker serves the queue first
    // in, first out.
    EXPECT_EQ(got[0].value, 3);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].name, folder.path("one.bin"));
    EXPECT_EQ(got[0].content, first);
    EXPECT_EQ(got[1].value, 4);
    EXPECT_EQ(got[1].status, 0);
    EXPECT_EQ(got[1].content, second);
    for (const delivery& d : got) {
        EXPECT_NE(d.thread, std::this_thread::get_id());
        EXPECT_NE(d.system_id, system_thread_id());
        EXPECT_EQ(d.system_id, worker->thread_id.load());
    }
    EXPECT_EQ(got[0].thread, got[1].thread);
    // Both requests were served, so the worker has nothing left to read that could change the
    // reader's buffer during the next check.
    EXPECT_EQ(reader.pending(), 0);
    // The last content stays in the worker's reader.
    EXPECT_EQ(std::string(reader.reader.data, static_cast<size_t>(reader.reader.length)), second);

    EXPECT_EQ(probe.count("THREAD files_async will begin"), 1);
    EXPECT_EQ(probe.count("THREAD files_async started"), 1);

    // A second probe, begun after the reads, so that the messages looked for below can come from
    // the stop alone.
    print_probe stop_probe;
    reader.stop();
    EXPECT_EQ(reader.thread, nullptr);
    EXPECT_TRUE(stop_probe.has("Joining thread: files_async"));
    EXPECT_TRUE(stop_probe.has("Successfully joined thread: files_async"));
    EXPECT_TRUE(stop_probe.has("THREAD stop : files_async"));
}

TEST_P(FilesAsync, MissingFileIsReportedAndTheWorkerGoesOn)
{
    folder.write("after.txt", "after");
    c_files_async reader;
    collector sink;
    sink.attach(reader);
    print_probe probe;
    // A failed read also goes through the hook, with status -1, so it counts as one of the two
    // deliveries waited for.
    reader.add(1, folder.path("missing.txt").c_str());
    reader.add(2, folder.path("after.txt").c_str());
    ASSERT_TRUE(sink.wait_for(2));
    std::vector<delivery> got = sink.got();
    EXPECT_EQ(got[0].status, -1);
    EXPECT_EQ(got[1].status, 0);
    EXPECT_EQ(got[1].content, "after");
    EXPECT_TRUE(probe.has("c_file_io::read_file() can't read " + folder.path("missing.txt")));
    // The sink is declared after the reader and so destroyed before it. Stopping here ends the
    // worker while the object its hook points to still exists.
    reader.stop();
}

// Holds the worker in the hook of request 0 until opened, so that the test
// changes things between a request and its read.
class gated_reader {
public:
    // Request 0 must be the first one added, since it is what blocks the worker; it is not
    // recorded, so wait_for() counts the later requests alone. The gate has to be opened before
    // the reader is stopped: stop() joins the worker, and the wait at the gate has no time limit.
    explicit gated_reader(c_files_async& reader)
    {
        reader.on_read = [this](INT32 value, c_file_io& file, INT32 status) {
            std::unique_lock<std::mutex> hold(lock_);
            if (value == 0) {
                // The wait gives up lock_ while it sleeps; otherwise open() could never take the
                // lock to let the worker go on.
                cond_.wait(hold, [this] { return open_; });
                return;
            }
            got_.push_back({value, status, file.name.c_str(),
                            file.data ? std::string(file.data, static_cast<size_t>(file.length)) : std::string(),
                            std::this_thread::get_id(), 0});
            cond_.notify_all();
        };
    }
    void open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The flag stays set, so a worker that reaches the gate after open() passes without
        // waiting.
        open_ = true;
        // Worker and test wait on the same condition variable for different things, so all waiters
        // are woken and each checks its own condition.
        cond_.notify_all();
    }
    bool wait_for(size_t n)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return cond_.wait_for(hold, std::chrono::seconds(5), [&] { return got_.size() >= n; });
    }
    std::vector<delivery> got()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool open_ = false;
    std::vector<delivery> got_;
};

TEST_P(FilesAsync, RelativeNameIsTheCallersFolderAtTheRequest)
{
    folder.write("gate.txt", "gate");
    folder.write("rel.txt", "relative");
    c_files_async reader;
    gated_reader gate(reader);
    reader.add(0, folder.path("gate.txt").c_str());
    const std::filesystem::path before = std::filesystem::current_path();
    // The current directory belongs to the whole process. It is changed just around the add(), and
    // put back while the gate still holds the worker, so the read itself happens with the old
    // folder current. A name resolved at the read would look for rel.txt there.
    std::filesystem::current_path(folder.path());
    reader.add(1, "rel.txt");
    std::filesystem::current_path(before);
    gate.open();
    ASSERT_TRUE(gate.wait_for(1));
    std::vector<delivery> got = gate.got();
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].content, "relative");
    // The name handed back is the absolute one.
    EXPECT_EQ(std::filesystem::path(got[0].name), std::filesystem::canonical(folder.path("rel.txt")));
    reader.stop();
}

TEST_P(FilesAsync, BundleFileIsCopiedAtTheRequest)
{
    // Neither gate.txt nor in.txt is written to the disk; both exist only inside the bundle. The
    // names in it are relative to its folder, which is why the full paths below find them.
    folder.write("set.vfile", "//QVK::set_filename_relative\n//QVK::filename gate.txt\ngate\n"
                              "//QVK::filename in.txt\nin the bundle\n");
    c_file::open_vfile_load(o_str(folder.path("set.vfile").c_str()));
    ASSERT_TRUE(vfile_on);
    c_files_async reader;
    gated_reader gate(reader);
    reader.add(0, folder.path("gate.txt").c_str());
    // The content has to be taken during this call: by the time the worker passes the gate the
    // bundle is closed, and the disk has no such file to fall back on.
    reader.add(1, folder.path("in.txt").c_str());
    // The bundle is gone before the worker reads.
    c_file::close_vfile();
    gate.open();
    ASSERT_TRUE(gate.wait_for(1));
    std::vector<delivery> got = gate.got();
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(got[0].content, "in the bundle\n");
    EXPECT_EQ(got[0].name, folder.path("in.txt"));
    reader.stop();
}

// The function at the end gives the two runs readable names, "fast" for true and "stdio" for
// false.
INSTANTIATE_TEST_SUITE_P(BothPaths, FilesAsync, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "stdio"; });

TEST(FilesAsyncLife, StopRightAfterAddNeverHangs)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("x", "x");
    // The stop can meet the worker while it starts, reads or already waits. Twenty rounds give
    // these timings more chances to occur; a lost wake-up would show as a hang in the join.
    for (int i = 0; i < 20; i++) {
        c_files_async reader;
        reader.add(i, folder.path("x").c_str());
        reader.stop();
        EXPECT_EQ(reader.thread, nullptr);
    }
}

TEST(FilesAsyncLife, AddAfterStopStartsANewWorker)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("x", "content");
    c_files_async reader;
    collector sink;
    sink.attach(reader);
    reader.add(1, folder.path("x").c_str());
    ASSERT_TRUE(sink.wait_for(1));
    reader.stop();
    reader.stop();  // a second stop does nothing
    reader.add(2, folder.path("x").c_str());
    ASSERT_NE(reader.thread, nullptr);
    // The hook survives the stop and the sink keeps the first delivery, so the count to wait for
    // is 2, over both workers together.
    ASSERT_TRUE(sink.wait_for(2));
    EXPECT_EQ(sink.got()[1].value, 2);
    EXPECT_EQ(sink.got()[1].content, "content");
}

// The switches of a thread of this process, read from /proc: every sleep
// and every wait that blocks is one.
long thread_switches(UINT32 system_id)
{
    // The folder under task/ is named by the system's thread id, so a std::thread::id would not
    // do. If the file can't be opened the loop reads nothing and the result is 0, which the caller
    // checks for.
    std::ifstream in("/proc/self/task/" + std::to_string(system_id) + "/status");
    long total = 0;
    // rfind() from position 0 tests for a prefix, so the "nonvoluntary" line is not also taken for
    // a "voluntary" one. A line with 12 after its colon adds 12; stol() skips the blank before the
    // number.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// A worker with nothing queued waits for a request: over a third of a
// second it wakes at most a few times (a worker that looks every
// millisecond wakes hundreds of times), and the next request wakes it.
TEST(FilesAsyncLife, AnIdleWorkerWaitsForTheNextRequest)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("x", "x");
    c_files_async reader;
    collector sink;
    sink.attach(reader);
    reader.add(1, folder.path("x").c_str());
    ASSERT_TRUE(sink.wait_for(1));
    const UINT32 worker = sink.got()[0].system_id;
    const long before = thread_switches(worker);
    ASSERT_GT(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(330));
    const long idle = thread_switches(worker) - before;
    // The limit is above zero because the worker may still be leaving the hook and going to sleep
    // when the first count is taken.
    EXPECT_LE(idle, 10);
    reader.add(2, folder.path("x").c_str());
    ASSERT_TRUE(sink.wait_for(2));
    // The same system id shows that the sleeping worker was woken, not replaced by a new one.
    EXPECT_EQ(sink.got()[1].system_id, worker);
}

TEST(FilesAsyncLife, QuittingEndsTheWorker)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("x", "x");
    c_files_async reader;
    collector sink;
    sink.attach(reader);
    reader.add(1, folder.path("x").c_str());
    ASSERT_TRUE(sink.wait_for(1));
    c_thread_files* worker = reader.thread;
    ASSERT_NE(worker, nullptr);
    // No stop() is called here: the worker has to notice this global by itself, even while it
    // waits with an empty queue. No ASSERT may stand between this line and the reset below, as it
    // would leave the flag set for later tests.
    app_quitting = true;
    bool ended = false;
    // Looks every 10 ms, up to 6000 times, so a worker that never ends fails the test after about
    // a minute.
    for (int i = 0; i < 6000 && !ended; i++) {
        ended = worker->is_ended();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app_quitting = false;
    EXPECT_TRUE(ended);
    // The running flag was left alone; the join still succeeds.
    print_probe probe;
    reader.stop();
    EXPECT_TRUE(probe.has("Successfully joined thread: files_async"));
}

TEST(FilesAsyncLife, DestroyingTheReaderStopsTheWorkerAndFreesTheQueue)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("x", "x");
    // Declared before the reader is made and alive after its deletion, so the worker can deliver
    // until the moment it is joined.
    collector sink;
    auto* reader = new c_files_async;
    sink.attach(*reader);
    for (int i = 0; i < 50; i++)
        reader->add(i, folder.path("x").c_str());
    // One delivery is enough to know the worker runs; most of the fifty requests may still be
    // queued when the reader is deleted.
    ASSERT_TRUE(sink.wait_for(1));
    delete reader;
    // Whatever was served before the end came first in, first out.
    std::vector<delivery> got = sink.got();
    ASSERT_GE(got.size(), 1u);
    ASSERT_LE(got.size(), 50u);
    for (size_t i = 0; i < got.size(); i++) {
        // Value and index agree only if nothing was skipped or swapped: if seven requests were
        // served, they are 0 to 6.
        EXPECT_EQ(got[i].value, static_cast<INT32>(i));
        EXPECT_EQ(got[i].content, "x");
    }
}

}  // namespace
