// The GL engine as the view thread reaches it: the services main plugs
// route to the singleton and refuse a node without a context.
#include <gtest/gtest.h>

#include "app/thread/view_thread.h"
#include "app/thread/window_thread.h"
#include "base/print_probe.h"
#include "gol/core/gl_engine.h"
#include "gol/core/gl_engine_probe.h"

TEST(GlEngineSingleton, ViewServicesRouteToTheInstance)
{
    gl_engine_services saved = gl_engine_service;
    gl_engine_services_plug();
    ASSERT_NE(gl_engine_service.create_instance, nullptr);
    ASSERT_NE(gl_engine_service.process_queues, nullptr);
    ASSERT_NE(gl_engine_service.process_destroy_queue, nullptr);
    ASSERT_NE(gl_engine_service.active_context, nullptr);
    ASSERT_NE(gl_engine_service.release_context, nullptr);
    ASSERT_NE(gl_engine_service.release_instance, nullptr);

    gl_engine_service.create_instance();
    gl::engine* e = gl::engine::get_instance();
    ASSERT_NE(e, nullptr);
    item_counts_guard counts;
    call_log log;
    bool deleted = false;
    probe_item* a = new probe_item("a", &log, &deleted);
    e->add_queue_init(a);
    e->add_queue_destroy(a);
    gl_engine_service.process_queues();
    EXPECT_EQ(log.take(), strings{"a.define"});
    EXPECT_FALSE(deleted);
    gl_engine_service.process_destroy_queue();
    EXPECT_TRUE(deleted);
    // A node without a context object is refused, and nothing is locked.
    system_node node(10, 10, 0, 0, nullptr);
    INT64 taken = gl::engine::context_lock_taken();
    EXPECT_FALSE(gl_engine_service.active_context(&node));
    EXPECT_EQ(gl::engine::context_lock_taken(), taken);
    gl_engine_service.release_instance();
    EXPECT_EQ(gl::engine::get_instance(), nullptr);
    {
        print_probe probe;
        EXPECT_FALSE(gl_engine_service.active_context(&node));
        EXPECT_TRUE(probe.has("gl::engine::activeContext() no instance"));
    }
    gl_engine_service = saved;
}
