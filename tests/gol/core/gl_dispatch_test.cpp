#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gol/core/gl_counting.h"
#include "base/print.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_fake.h"

namespace {

// The cases that put the stand-ins back (qgl::unload) load the table again
// when they end if it was loaded before them: a GL case after them draws
// through it, and the context layer loads it only once.
class GlDispatch : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (was_loaded && !qgl::is_loaded(qgl::entry::glClear))
            qgl::load();
    }
    const bool was_loaded = qgl::is_loaded(qgl::entry::glClear);
};

} // namespace

TEST_F(GlDispatch, NamesAndLookup)
{
    EXPECT_STREQ(qgl::entry_name(qgl::entry::glClear), "glClear");
    EXPECT_STREQ(qgl::entry_name(qgl::entry::glDebugMessageCallback), "glDebugMessageCallback");
    EXPECT_STREQ(qgl::entry_name(qgl::entry::count), "");
    EXPECT_STREQ(qgl::entry_name(static_cast<qgl::entry>(-1)), "");
    for (int i = 0; i < qgl::entry_count; i++) {
        auto e = static_cast<qgl::entry>(i);
        ASSERT_EQ(qgl::find_entry(qgl::entry_name(e)), e) << qgl::entry_name(e);
        if (i > 0) {
            ASSERT_LT(std::strcmp(qgl::entry_name(static_cast<qgl::entry>(i - 1)), qgl::entry_name(e)), 0);
        }
    }
    EXPECT_EQ(qgl::find_entry("glNoSuchFunction"), qgl::entry::count);
    EXPECT_EQ(qgl::find_entry(nullptr), qgl::entry::count);
    EXPECT_EQ(qgl::call_count(qgl::entry::count), 0u);
}

// Without a loaded table, calls reach stand-ins: no crash, zero results,
// one error line per entry, and they are still counted.
TEST_F(GlDispatch, StandInsBeforeLoad)
{
    qgl::unload();
    gl_counting_scope scope;
    EXPECT_FALSE(qgl::is_loaded(qgl::entry::glGetError));
    EXPECT_EQ(qgl::glGetError(), 0u);
    EXPECT_EQ(qgl::glGetString(GL_VENDOR), nullptr);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(qgl::call_count(qgl::entry::glClear), 2u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glGetError), 1u);
    EXPECT_EQ(qgl::total_calls(), 4u);
}

TEST_F(GlDispatch, CountingSwitch)
{
    qgl::unload();
    qgl::reset_counts();
    qgl::set_counting(false);
    EXPECT_FALSE(qgl::is_counting());
    qgl::glFlush();
    EXPECT_EQ(qgl::call_count(qgl::entry::glFlush), 0u);
    qgl::set_counting(true);
    EXPECT_TRUE(qgl::is_counting());
    qgl::glFlush();
    qgl::glFlush();
    qgl::glFlush();
    EXPECT_EQ(qgl::call_count(qgl::entry::glFlush), 3u);
    qgl::reset_counts();
    EXPECT_EQ(qgl::total_calls(), 0u);
    qgl::set_counting(false);
}

// With a real context: the table loads, calls reach GL, pixels come back.
TEST_F(GlDispatch, RealContextDrawAndReadBack)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    EXPECT_GT(qgl::load(), qgl::entry_count / 2);
    EXPECT_TRUE(qgl::is_loaded(qgl::entry::glClear));
    const char* version = reinterpret_cast<const char*>(qgl::glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GT(std::strlen(version), 2u);

    gl_counting_scope scope;
    qgl::glViewport(0, 0, 32, 32);
    qgl::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    // A green quad over the right half.
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    qgl::glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    qgl::glBegin(GL_QUADS);
    qgl::glVertex2f(0.0f, -1.0f);
    qgl::glVertex2f(1.0f, -1.0f);
    qgl::glVertex2f(1.0f, 1.0f);
    qgl::glVertex2f(0.0f, 1.0f);
    qgl::glEnd();
    qgl::glFinish();
    std::vector<unsigned char> pixels(32 * 32 * 4, 0);
    qgl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl::glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const unsigned char* left = &pixels[(16 * 32 + 4) * 4];
    const unsigned char* right = &pixels[(16 * 32 + 28) * 4];
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);

    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex2f), 4u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glMatrixMode), 2u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glClear), 1u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glReadPixels), 1u);
    EXPECT_EQ(qgl::total_calls(), 18u);
}

// A thread marked as running code with no context (a script hook a worker
// runs) reaches no GL: its calls give zero while the other threads' calls
// go on reaching the table; unmarked again, its calls reach it too.
TEST_F(GlDispatch, CallsOfAMarkedThreadAreRefused)
{
    gl_fake fake;
    fake.errors({}, GL_INVALID_ENUM);
    const struct {
        const char* name;
        bool marked;
        GLenum answer;
    } cases[] = {{"marked", true, GL_NO_ERROR}, {"not marked", false, GL_INVALID_ENUM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLenum on_worker = 42;
        GLenum on_other = 42;
        std::thread worker([&] {
            qgl::mark_thread(c.marked);
            on_worker = qgl::glGetError();
            // Another thread, unmarked, still reaches GL meanwhile.
            std::thread other([&] { on_other = qgl::glGetError(); });
            other.join();
            qgl::mark_thread(false);
        });
        worker.join();
        EXPECT_EQ(on_worker, c.answer);
        EXPECT_EQ(on_other, static_cast<GLenum>(GL_INVALID_ENUM));
        EXPECT_EQ(qgl::marked_threads.load(), 0);
    }
}
