// The GL engine: the singleton, the four double-buffered queues and their
// passes, the item base (counters, debug name), and the context hand-over
// under the context lock with real GLX contexts on the X display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "gol/core/gol_start.h"
#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_engine.h"
#include "gol/core/gl_engine_probe.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "platform/system_context.h"
#include "platform/system_window.h"

namespace {

class GlEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gl::engine::get_instance())
            gl::engine::release_instance();
        engine = gl::engine::create_instance();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override
    {
        if (gl::engine::get_instance())
            gl::engine::release_instance();
    }
    gl::engine* engine = nullptr;
    call_log log;
    item_counts_guard counts;
};

}  // namespace

// ---------------------------------------------------------------------------
// Singleton

TEST(GlEngineSingleton, CreateGetReleaseAndTheirMessages)
{
    ASSERT_EQ(gl::engine::get_instance(), nullptr);
    gl::engine* first = gl::engine::create_instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gl::engine::get_instance(), first);
    {
        print_probe probe;
        EXPECT_EQ(gl::engine::create_instance(), first);
        EXPECT_TRUE(probe.has("gl::engine::create_instance() already an instance pointer"));
    }
    gl::engine::release_instance();
    EXPECT_EQ(gl::engine::get_instance(), nullptr);
    print_probe probe;
    gl::engine::release_instance();
    EXPECT_TRUE(probe.has("gl::engine::release_instance() null instance"));
    EXPECT_EQ(gl::engine::get_instance(), nullptr);
}

// ---------------------------------------------------------------------------
// Queues

TEST_F(GlEngineTest, EmptyQueuesSwapAndCallNothing)
{
    qgl::reset_counts();
    qgl::set_counting(true);
    print_probe probe;
    engine->process_queues();
    engine->process_queues();
    engine->process_destroy_queue();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::total_calls(), 0u);
    EXPECT_TRUE(probe.quiet());
    EXPECT_TRUE(log.take().empty());
}

TEST_F(GlEngineTest, NullItemsAreReportedAndNotQueued)
{
    struct row {
        void (gl::engine::*append)(gl::item*);
        const char* message;
        INT32 (gl::engine::*size)();
    };
    const row rows[] = {
        {&gl::engine::add_queue_init, "gl::engine::add_queue_init() item null pointer", &gl::engine::get_queue_init_nb},
        {&gl::engine::add_queue_update, "gl::engine::add_queue_update() item null pointer",
         &gl::engine::get_queue_update_nb},
        {&gl::engine::add_queue_delete, "gl::engine::add_queue_delete() item null pointer",
         &gl::engine::get_queue_delete_nb},
        {&gl::engine::add_queue_destroy, "gl::engine::add_queue_destroy() item null pointer",
         &gl::engine::get_queue_destroy_nb},
    };
    gl::engine& e = *engine;
    for (const row& r : rows) {
        print_probe probe;
        (e.*r.append)(nullptr);
        EXPECT_TRUE(probe.has(r.message)) << r.message;
        EXPECT_EQ((e.*r.size)(), 0) << r.message;
    }
    // The passes then run nothing (they do not test for null themselves).
    engine->process_queues();
    engine->process_destroy_queue();
}

TEST_F(GlEngineTest, PassesRunInitThenUpdateThenDeleteInAppendOrder)
{
    probe_item a("a", &log), b("b", &log), c("c", &log);
    engine->add_queue_update(&b);
    engine->add_queue_delete(&c);
    engine->add_queue_init(&a);
    engine->add_queue_init(&b);
    engine->add_queue_update(&a);
    engine->add_queue_update(&a);  // twice: runs twice
    EXPECT_TRUE(log.take().empty());  // nothing runs before a pass
    EXPECT_EQ(engine->get_queue_init_nb(), 2);
    engine->process_queues();
    EXPECT_EQ(log.take(), (strings{"a.define", "b.define", "b.update", "a.update", "a.update", "c.delete"}));
    EXPECT_EQ(engine->get_queue_init_nb(), 0);
    EXPECT_EQ(engine->get_queue_update_nb(), 0);
    EXPECT_EQ(engine->get_queue_delete_nb(), 0);
    // The vectors were emptied: the next pass runs nothing.
    engine->process_queues();
    EXPECT_TRUE(log.take().empty());
    // Both sides keep working after several swaps.
    for (int frame = 0; frame < 3; frame++) {
        engine->add_queue_update(&c);
        engine->process_queues();
        EXPECT_EQ(log.take(), strings{"c.update"}) << frame;
    }
}

TEST_F(GlEngineTest, ItemAppendedByAnotherThreadDuringTheInitPassRunsNextFrame)
{
    probe_item a("a", &log), b("b", &log), late("late", &log);
    a.on_define = [&] {
        // Another thread appends while the view thread is in the pass.
        std::thread producer([&] {
            engine->add_queue_init(&late);
            engine->add_queue_update(&late);
        });
        producer.join();
    };
    engine->add_queue_init(&a);
    engine->add_queue_init(&b);
    engine->process_queues();
    EXPECT_EQ(log.take(), (strings{"a.define", "b.define"}));
    EXPECT_EQ(engine->get_queue_init_nb(), 1);
    engine->process_queues();
    EXPECT_EQ(log.take(), (strings{"late.define", "late.update"}));
}

TEST_F(GlEngineTest, ManyProducerThreadsLoseNothing)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 200;
    std::vector<probe_item*> items;
    for (int i = 0; i < THREADS * PER_THREAD; i++)
        items.push_back(new probe_item("i", &log));
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < THREADS; t++)
        producers.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; i++)
                engine->add_queue_update(items[t * PER_THREAD + i]);
        });
    // The view thread runs passes while the producers append.
    size_t ran = 0;
    std::thread joiner([&] {
        for (std::thread& p : producers)
            p.join();
        done = true;
    });
    while (!done.load()) {
        engine->process_queues();
        ran += log.take().size();
    }
    joiner.join();
    engine->process_queues();
    ran += log.take().size();
    EXPECT_EQ(ran, static_cast<size_t>(THREADS * PER_THREAD));
    for (probe_item* it : items)
        delete it;
}

TEST_F(GlEngineTest, DestroyPassDeletesAfterTheSwapOnly)
{
    bool deleted_a = false, deleted_b = false;
    probe_item* a = new probe_item("a", &log, &deleted_a);
    probe_item* b = new probe_item("b", &log, &deleted_b);
    INT32 live = GOL::gl_item_nb_current;
    engine->add_queue_destroy(a);
    // Not swapped yet: the destroy pass has nothing.
    engine->process_destroy_queue();
    EXPECT_FALSE(deleted_a);
    engine->process_queues();  // swaps, does not run the destroy queue
    EXPECT_FALSE(deleted_a);
    engine->add_queue_destroy(b);  // after the swap: next frame
    engine->process_destroy_queue();
    EXPECT_TRUE(deleted_a);
    EXPECT_FALSE(deleted_b);
    EXPECT_EQ(GOL::gl_item_nb_current, live - 1);
    engine->process_queues();
    engine->process_destroy_queue();
    EXPECT_TRUE(deleted_b);
    EXPECT_EQ(GOL::gl_item_nb_current, live - 2);
    EXPECT_TRUE(log.take().empty());  // deleted, never defined or updated
}

TEST_F(GlEngineTest, ReleaseWithItemsQueuedFreesNone)
{
    bool deleted[4] = {};
    probe_item* items[4];
    for (int i = 0; i < 4; i++)
        items[i] = new probe_item("q", &log, &deleted[i]);
    engine->add_queue_init(items[0]);
    engine->add_queue_update(items[1]);
    engine->add_queue_delete(items[2]);
    engine->add_queue_destroy(items[3]);
    engine->process_queues();  // destroy item now on the consumer side
    engine->add_queue_destroy(items[0]);  // and one on the producer side
    log.take();
    gl::engine::release_instance();
    EXPECT_EQ(gl::engine::get_instance(), nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_FALSE(deleted[i]) << i;
        delete items[i];
    }
    EXPECT_TRUE(log.take().empty());
}

// ---------------------------------------------------------------------------
// Item base

TEST(GlItem, CountersAndNegativeCount)
{
    item_counts_guard guard;
    call_log log;
    INT32 current = GOL::gl_item_nb_current;
    INT32 generated = GOL::gl_item_nb_generated;
    {
        probe_item a("a", &log);
        EXPECT_EQ(GOL::gl_item_nb_current, current + 1);
        EXPECT_EQ(GOL::gl_item_nb_generated, generated + 1);
    }
    EXPECT_EQ(GOL::gl_item_nb_current, current);
    EXPECT_EQ(GOL::gl_item_nb_generated, generated + 1);

    probe_item* b = new probe_item("b", &log);
    GOL::gl_item_nb_current = 0;
    print_probe probe;
    delete b;
    EXPECT_TRUE(probe.has("gl::item::~item() we reach a negative count of gl::item"));
    EXPECT_EQ(GOL::gl_item_nb_current, 0);
}

TEST(GlItem, DebugNameIsTypeIdAndName)
{
    item_counts_guard guard;
    call_log log;
    probe_item a("a", &log);
    a.set_name(nullptr);
    EXPECT_STREQ(a.get_name(), "probe 0");
    a.set_name("lights");
    EXPECT_STREQ(a.get_name(), "probe 0 lights");
    a.obj_id = 4097;
    a.set_name("lights");
    EXPECT_STREQ(a.get_name(), "probe 4097 lights");
    a.obj_id = 0;
}

// ---------------------------------------------------------------------------
// Context hand-over (real GLX contexts)

namespace {

bool have_display()
{
    const char* name = getenv("DISPLAY");
    return name && *name && system_display() != nullptr;
}

class GlEngineContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_request = context_request;
        saved_created = system_context::created_nb.load();
        if (!have_display())
            QVK_DISPLAY_MISSING("no X display");
        if (gl::engine::get_instance())
            gl::engine::release_instance();
        // As the program's start plugs it: a new context loads the GL layer.
        gl::engine::plug_view_services();
        engine = gl::engine::create_instance();
        window = new system_window(10, 10, 64, 48);
        ASSERT_TRUE(window->init());
        context_request.reset();
        context_request.set_double(true);
        context = new system_context(window);
        ASSERT_TRUE(context->choose_context(nullptr));
        node.context = context;
        // The creation leaves the context current on this thread.
        ASSERT_TRUE(context->done_current());
    }
    void TearDown() override
    {
        if (engine != nullptr) {
            if (engine->get_current_node() != nullptr)
                engine->releaseContext(engine->get_current_node());
            gl::engine::release_instance();
        }
        node.context = nullptr;
        if (context) {
            context->done_current();
            delete context;
        }
        delete window;
        system_context::created_nb.store(saved_created);
        context_request = saved_request;
    }
    // The lock is free: both counts moved by the same amount.
    static INT64 lock_held_nb() { return gl::engine::context_lock_taken() - gl::engine::context_lock_released(); }

    gl::engine* engine = nullptr;
    system_window* window = nullptr;
    system_context* context = nullptr;
    gl_window_node node;
    system_pixel_format saved_request;
    INT32 saved_created = 0;
};

}  // namespace

TEST_F(GlEngineContextTest, RepeatedActivationLocksOnceAndReleasesOnce)
{
    system_context::created_nb.store(2);  // release gives the context back
    const INT64 taken = gl::engine::context_lock_taken();
    const INT64 released = gl::engine::context_lock_released();
    ASSERT_TRUE(engine->activeContext(&node));
    EXPECT_TRUE(context->is_current());
    EXPECT_TRUE(engine->activeContext(&node));
    EXPECT_EQ(engine->get_current_node(), &node);
    EXPECT_EQ(gl::engine::context_lock_taken(), taken + 1);
    EXPECT_EQ(lock_held_nb(), 1);

    engine->releaseContext(&node);
    EXPECT_EQ(engine->get_current_node(), nullptr);
    EXPECT_FALSE(context->is_current());
    EXPECT_EQ(gl::engine::context_lock_released(), released + 1);
    engine->releaseContext(&node);  // no longer current: nothing
    EXPECT_EQ(gl::engine::context_lock_taken(), taken + 1);
    EXPECT_EQ(gl::engine::context_lock_released(), released + 1);
    EXPECT_EQ(lock_held_nb(), 0);
}

TEST_F(GlEngineContextTest, ReleaseOfAnotherNodeLeavesLockAndCurrentNode)
{
    gl_window_node other;
    other.context = context;
    ASSERT_TRUE(engine->activeContext(&node));
    const INT64 released = gl::engine::context_lock_released();
    engine->releaseContext(&other);
    engine->releaseContext(nullptr);
    EXPECT_EQ(engine->get_current_node(), &node);
    EXPECT_EQ(gl::engine::context_lock_released(), released);
    EXPECT_EQ(lock_held_nb(), 1);
    EXPECT_TRUE(context->is_current());
    engine->releaseContext(&node);
    EXPECT_EQ(lock_held_nb(), 0);
    other.context = nullptr;
}

TEST_F(GlEngineContextTest, OneContextStaysCurrentAndIsFoundCurrentNextTime)
{
    system_context::created_nb.store(1);
    ASSERT_TRUE(engine->activeContext(&node));
    engine->releaseContext(&node);
    EXPECT_EQ(engine->get_current_node(), nullptr);
    EXPECT_EQ(lock_held_nb(), 0);
    EXPECT_TRUE(context->is_current());  // still bound to this thread

    // Without its window the context object could not be made current: the
    // activation succeeds only because the context is found current.
    system_window* owner = context->owner;
    context->owner = nullptr;
    print_probe probe;
    EXPECT_TRUE(engine->activeContext(&node));
    EXPECT_FALSE(probe.has("wglMakeCurrent"));
    engine->releaseContext(&node);
    context->owner = owner;
    EXPECT_EQ(lock_held_nb(), 0);
}

TEST_F(GlEngineContextTest, FailedActivationReportsAndGivesTheLockBack)
{
    system_context::created_nb.store(2);
    // Not current here, and no window to make it current on.
    system_window* owner = context->owner;
    context->owner = nullptr;
    const INT64 held = lock_held_nb();
    print_probe probe;
    EXPECT_FALSE(engine->activeContext(&node));
    context->owner = owner;
    EXPECT_TRUE(probe.has("system_context::make_current() wglMakeCurrent() context"));
    EXPECT_TRUE(probe.has("gl::Engine::activeContext() : error is "));
    EXPECT_EQ(engine->get_current_node(), nullptr);
    EXPECT_EQ(lock_held_nb(), held);
    // The lock is free: the next activation takes it.
    ASSERT_TRUE(engine->activeContext(&node));
    engine->releaseContext(&node);
    EXPECT_EQ(lock_held_nb(), 0);
}

TEST_F(GlEngineContextTest, FailedReleaseEndsTheActivationWithTheLock)
{
    system_context::created_nb.store(2);
    ASSERT_TRUE(engine->activeContext(&node));
    // The context object is gone while the node is current: the release
    // can't give the context back from the thread.
    node.context = nullptr;
    print_probe probe;
    engine->releaseContext(&node);
    EXPECT_TRUE(probe.has("gl::engine::releaseContext() the context could not be released"));
    // Never recorded as current with the lock free.
    EXPECT_EQ(engine->get_current_node(), nullptr);
    EXPECT_EQ(lock_held_nb(), 0);
    node.context = context;
    context->done_current();
    // A new activation takes the lock again.
    const INT64 taken = gl::engine::context_lock_taken();
    ASSERT_TRUE(engine->activeContext(&node));
    EXPECT_EQ(gl::engine::context_lock_taken(), taken + 1);
    engine->releaseContext(&node);
}

TEST_F(GlEngineContextTest, SecondThreadWaitsForTheContextLock)
{
    system_context::created_nb.store(2);
    gl_window_node second;
    second.context = context;
    ASSERT_TRUE(engine->activeContext(&node));
    std::atomic<bool> released{false};
    std::atomic<bool> other_active{false};
    std::atomic<bool> other_saw_release{false};
    std::atomic<bool> other_current{false};
    std::thread other([&] {
        bool ok = engine->activeContext(&second);
        other_saw_release = released.load();
        other_current = ok && context->is_current();
        other_active = ok;
        engine->releaseContext(&second);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(other_active.load());  // blocked on the lock
    released = true;
    engine->releaseContext(&node);
    other.join();
    EXPECT_TRUE(other_active.load());
    EXPECT_TRUE(other_saw_release.load());
    EXPECT_TRUE(other_current.load());
    EXPECT_EQ(engine->get_current_node(), nullptr);
    EXPECT_EQ(lock_held_nb(), 0);
    second.context = nullptr;
}

TEST_F(GlEngineContextTest, FrameProtocolDrawsUnderTheLockOnTheViewThread)
{
    system_context::created_nb.store(2);
    probe_item queued("q", nullptr);
    call_log log;
    queued.log = &log;
    unsigned char pixel[4] = {0, 0, 0, 0};
    bool current_in_pass = false;
    queued.on_define = [&] { current_in_pass = context->is_current(); };
    // Queued from the main thread, run on the view thread under the context.
    engine->add_queue_init(&queued);
    std::thread view([&] {
        if (!engine->activeContext(&node))
            return;
        engine->process_queues();
        qgl::glViewport(0, 0, 64, 48);
        qgl::glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        qgl::glFinish();
        qgl::glReadBuffer(GL_BACK);
        qgl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl::glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        engine->process_destroy_queue();
        context->swap();
        engine->releaseContext(&node);
    });
    view.join();
    EXPECT_EQ(log.take(), strings{"q.define"});
    EXPECT_TRUE(current_in_pass);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(lock_held_nb(), 0);
}

// Making a context starts the GL layer's extension loader there, once: its
// version line names the loader's own version, the dispatch table is filled
// by it, and a second start does nothing.
// The view services the start plugs: a frame that is not swapped ends
// with the GL layer's own flush and finish (each in its profiling range).
TEST_F(GlEngineContextTest, AFrameNotSwappedUsesTheGlLayersFlushAndFinish)
{
    EXPECT_EQ(context_service.flush, &GOL::flush);
    EXPECT_EQ(context_service.finish, &GOL::finish);
}

TEST_F(GlEngineContextTest, MakingAContextStartsTheLoaderOnce)
{
    const bool saved_pending = GOL::OS::init_pending;
    GOL::OS::init_pending = true;
    qgl::unload();
    ASSERT_FALSE(qgl::is_loaded(qgl::entry::glClear));
    system_window second_window(20, 20, 32, 32);
    ASSERT_TRUE(second_window.init());
    system_context second(&second_window);
    {
        print_probe probe;
        ASSERT_TRUE(second.choose_context(nullptr));
        EXPECT_EQ(probe.count(std::string("Glew Inited version is : ") + GOL::OS::loader_version()), 1);
        EXPECT_EQ(probe.count("Glew Inited version is"), 1);
        EXPECT_EQ(probe.count("glewInit"), 0);
    }
    EXPECT_FALSE(GOL::OS::init_pending);
    EXPECT_TRUE(qgl::is_loaded(qgl::entry::glClear));
    EXPECT_TRUE(qgl::is_loaded(qgl::entry::glBindBuffer));
    // The loader's version: digits and points ("2.2.0"), not a name of ours.
    const std::string version = GOL::OS::loader_version();
    ASSERT_FALSE(version.empty());
    EXPECT_NE(version.find_first_of("0123456789"), std::string::npos) << version;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    // The GL layer's checked query answers from the loaded table.
    GLint major = 0;
    qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_EQ(GOL::OS::loader_gl_3_0(), major >= 3);
    {
        print_probe probe;
        GOL::OS::init();
        EXPECT_EQ(probe.count("Glew Inited version is"), 0);
    }
    second.done_current();
    GOL::OS::init_pending = saved_pending;
}
