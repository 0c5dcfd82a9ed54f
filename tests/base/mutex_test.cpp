// The lock holders: counting, exclusion, recursion and its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/mutex.h"

// Reaches the nesting depth of a recursive holder.
namespace qvk {
struct c_mutex_recursive_test_peer {
    static INT32& depth(c_mutex_recursive& m) { return m._depth; }
};
}  // namespace qvk
using qvk::c_mutex_recursive_test_peer;

namespace {

// Whether another thread can take the lock right now.
template <class M>
bool free_for_other_thread(M& m)
{
    bool taken = false;
    std::thread other([&] {
        taken = m.try_lock();
        if (taken)
            m.unlock();
    });
    other.join();
    return taken;
}

TEST(Mutex, HoldersAreCountedObjects)
{
    const INT32 live = c_obj::nb;
    const INT32 created = c_obj::nb_created;
    {
        qvk::c_mutex a;
        qvk::c_mutex_recursive b;
        qvk::c_mutex_ct c;
        EXPECT_EQ(c_obj::nb, live + 3);
        EXPECT_EQ(c_obj::nb_created, created + 3);
    }
    EXPECT_EQ(c_obj::nb, live);
    EXPECT_EQ(c_obj::nb_created, created + 3);
}

template <class M>
class MutexAll : public ::testing::Test {};
using holder_types = ::testing::Types<qvk::c_mutex, qvk::c_mutex_recursive, qvk::c_mutex_ct>;
TYPED_TEST_SUITE(MutexAll, holder_types);

TYPED_TEST(MutexAll, ExcludesOtherThreadsWhileHeld)
{
    TypeParam m;
    EXPECT_TRUE(free_for_other_thread(m));
    m.lock();
    EXPECT_FALSE(free_for_other_thread(m));
    m.unlock();
    EXPECT_TRUE(free_for_other_thread(m));
    {
        std::lock_guard<TypeParam> hold(m);
        EXPECT_FALSE(free_for_other_thread(m));
    }
    EXPECT_TRUE(free_for_other_thread(m));
}

TYPED_TEST(MutexAll, ScopedGuardReleasesOnException)
{
    TypeParam m;
    try {
        std::lock_guard<TypeParam> hold(m);
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(free_for_other_thread(m));
}

TYPED_TEST(MutexAll, CountsStayExactUnderContention)
{
    TypeParam m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<TypeParam> hold(m);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Mutex, RecursiveHoldersNestOnTheOwningThread)
{
    qvk::c_mutex_recursive r;
    qvk::c_mutex_ct ct;
    r.lock();
    EXPECT_TRUE(r.try_lock());
    r.lock();
    EXPECT_EQ(c_mutex_recursive_test_peer::depth(r), 3);
    r.unlock();
    r.unlock();
    EXPECT_FALSE(free_for_other_thread(r));
    r.unlock();
    EXPECT_TRUE(free_for_other_thread(r));
    EXPECT_EQ(c_mutex_recursive_test_peer::depth(r), 0);

    ct.lock();
    EXPECT_TRUE(ct.try_lock());
    ct.unlock();
    EXPECT_FALSE(free_for_other_thread(ct));
    ct.unlock();
    EXPECT_TRUE(free_for_other_thread(ct));
}

TEST(Mutex, RecursiveNestingBeyondTheLimitIsRefused)
{
    qvk::c_mutex_recursive r;
    INT32& depth = c_mutex_recursive_test_peer::depth(r);
    r.lock();
    depth = qvk::c_mutex_recursive::NEST_MAX - 1;  // as if taken that often
    r.lock();
    EXPECT_EQ(depth, qvk::c_mutex_recursive::NEST_MAX);
    try {
        r.lock();
        ADD_FAILURE() << "nesting beyond the limit was accepted";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    EXPECT_EQ(depth, qvk::c_mutex_recursive::NEST_MAX);
    EXPECT_FALSE(r.try_lock());
    EXPECT_EQ(depth, qvk::c_mutex_recursive::NEST_MAX);
    // Back to the two levels really held.
    depth = 2;
    r.unlock();
    r.unlock();
    EXPECT_TRUE(free_for_other_thread(r));
}

}  // namespace
