/*
 * Subscribes small recording objects to the process-wide events, fires those events through
 * evt::fire, and checks who was called, in which order and with which values. A probe copies the
 * argument record it is handed and adds its name to one shared log, so call order shows as a list
 * of names. The events outlive each test, so the fixture takes its probes off again at the end.
 * The later tests change the subscriber list while a notification runs, first from inside a
 * delegate and then from a second thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/input/global_events.h"

namespace {

// A subscriber that logs its calls into a shared log.
struct listener_probe {
    // Not owned: the probes of one fixture point to the same vector, which makes the order between
    // them visible.
    std::vector<std::string>* log;
    std::string name;
    // A copy taken during the call, so a test can still compare it after the event's own record
    // has changed.
    evt::MouseEventArgs last_mouse{};
    evt::KeyEventArgs last_key{};
    int calls = 0;

    void on_mouse(const void*, evt::MouseEventArgs& args)
    {
        calls++;
        last_mouse = args;
        log->push_back(name);
    }
    void on_key(const void*, evt::KeyEventArgs& args)
    {
        calls++;
        last_key = args;
        log->push_back(name);
    }
    void on_void(const void*)
    {
        calls++;
        log->push_back(name);
    }
};

// Leaves the process-wide events as it found them (no delegate).
class GlobalEvents : public ::testing::Test {
protected:
    std::vector<std::string> log;
    listener_probe a{&log, "a"};
    listener_probe b{&log, "b"};
    listener_probe c{&log, "c"};

    // The events keep pointers to probes that die with the fixture. A test that uses another event
    // or another priority has to extend these lists or unsubscribe by itself. Most combinations
    // tried here were not subscribed, which is harmless because removing a missing delegate does
    // nothing.
    void TearDown() override
    {
        for (listener_probe* p : {&a, &b, &c}) {
            for (int prio : {50, 100, 200, 300}) {
                evt::unsubscribe(evt::mouse_down, p, &listener_probe::on_mouse, prio);
                evt::unsubscribe(evt::mouse_motion, p, &listener_probe::on_mouse, prio);
                evt::unsubscribe(evt::key_down, p, &listener_probe::on_key, prio);
                evt::unsubscribe(evt::focus_got, p, &listener_probe::on_void, prio);
            }
        }
    }
};

TEST_F(GlobalEvents, LowerPriorityRunsFirstWhateverTheSubscriptionOrder)
{
    // Subscribed as a(200), b(100), c(200): b comes first by its lower number, then a before c.
    evt::subscribe(evt::mouse_down, &a, &listener_probe::on_mouse, 200);
    evt::subscribe(evt::mouse_down, &b, &listener_probe::on_mouse, 100);
    evt::subscribe(evt::mouse_down, &c, &listener_probe::on_mouse, 200);
    evt::fire::mouse_down(2, 10, 20);
    // Equal priorities keep the order of subscription.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(GlobalEvents, DoubleSubscriptionLeavesOneDelegate)
{
    evt::subscribe(evt::key_down, &a, &listener_probe::on_key);
    evt::subscribe(evt::key_down, &a, &listener_probe::on_key);
    evt::fire::key_down('x', 0x2, 0);
    EXPECT_EQ(a.calls, 1);
    // The second firing raises the count by one again, so the repeated subscription neither
    // doubled the delegate nor removed it.
    evt::fire::key_down('y', 0, 1);
    EXPECT_EQ(a.calls, 2);

    // The same rule for an event that carries no argument record.
    evt::subscribe(evt::focus_got, &b, &listener_probe::on_void);
    evt::subscribe(evt::focus_got, &b, &listener_probe::on_void);
    evt::fire::focus_got();
    EXPECT_EQ(b.calls, 1);
}

TEST_F(GlobalEvents, UnsubscribeStopsCallsAndMissingOneDoesNothing)
{
    evt::unsubscribe(evt::mouse_down, &a, &listener_probe::on_mouse);  // not there
    evt::subscribe(evt::mouse_down, &a, &listener_probe::on_mouse);
    evt::unsubscribe(evt::mouse_down, &a, &listener_probe::on_mouse);
    EXPECT_TRUE(evt::mouse_down.empty());
    evt::fire::mouse_down(2, 0, 0);
    EXPECT_EQ(a.calls, 0);
    // With no delegate at all, notifying does nothing.
    evt::fire::focus_got();
    evt::fire::app_exit();
    EXPECT_TRUE(log.empty());
}

TEST_F(GlobalEvents, FiringFillsTheEventsArgumentRecord)
{
    evt::subscribe(evt::mouse_down, &a, &listener_probe::on_mouse);
    evt::subscribe(evt::mouse_motion, &b, &listener_probe::on_mouse);
    evt::subscribe(evt::key_down, &c, &listener_probe::on_key);

    evt::fire::mouse_down(4, -3, 17);
    EXPECT_EQ(a.last_mouse.kind, evt::MOUSE_KIND_DOWN);
    EXPECT_EQ(a.last_mouse.button, 4);
    EXPECT_EQ(a.last_mouse.x, -3);
    EXPECT_EQ(a.last_mouse.y, 17);
    // The record belongs to the event and keeps its values after the firing, which the motion case
    // below relies on.
    EXPECT_EQ(evt::mouse_down.args.button, 4);

    // A motion keeps the button of its own event's previous firing.
    evt::mouse_motion.args.button = 9;
    evt::fire::mouse_motion(5, 6);
    EXPECT_EQ(b.last_mouse.kind, evt::MOUSE_KIND_MOTION);
    EXPECT_EQ(b.last_mouse.button, 9);
    EXPECT_EQ(b.last_mouse.x, 5);
    EXPECT_EQ(b.last_mouse.y, 6);

    evt::fire::key_down(281, 0x1 | 0x4, 1);
    EXPECT_EQ(c.last_key.reserved, 0);
    EXPECT_EQ(c.last_key.key, 281);
    EXPECT_EQ(c.last_key.modifiers, 0x5);
    EXPECT_EQ(c.last_key.special, 1);
}

TEST_F(GlobalEvents, KindsOfTheMouseFirings)
{
    // The lambdas capture nothing, so they convert to the plain function pointer in fire.
    struct row {
        void (*fire)();
        evt::TEvent<evt::MouseEventArgs>* event;
        INT32 kind;
    };
    const row rows[] = {
        {[] { evt::fire::mouse_down(1, 2, 3); }, &evt::mouse_down, evt::MOUSE_KIND_DOWN},
        {[] { evt::fire::mouse_up(1, 2, 3); }, &evt::mouse_up, evt::MOUSE_KIND_UP},
        {[] { evt::fire::mouse_other(1, 2, 3); }, &evt::mouse_other, evt::MOUSE_KIND_OTHER},
        {[] { evt::fire::mouse_motion(2, 3); }, &evt::mouse_motion, evt::MOUSE_KIND_MOTION},
        {[] { evt::fire::mouse_passive_motion(2, 3); }, &evt::mouse_passive_motion,
         evt::MOUSE_KIND_PASSIVE_MOTION},
    };
    for (const row& r : rows) {
        // A value that none of the expected kinds may equal by leftover: the check passes because
        // this firing wrote the kind.
        r.event->args.kind = -1;
        r.fire();
        EXPECT_EQ(r.event->args.kind, r.kind);
        EXPECT_EQ(r.event->args.x, 2);
        EXPECT_EQ(r.event->args.y, 3);
    }
    evt::fire::window_move(11, 12);
    EXPECT_EQ(evt::window_move.args.x, 11);
    EXPECT_EQ(evt::window_move.args.y, 12);
    evt::fire::window_resize(640, 480);
    EXPECT_EQ(evt::window_resize.args.width, 640);
    EXPECT_EQ(evt::window_resize.args.height, 480);
    evt::fire::menu(3, 1004);
    EXPECT_EQ(evt::menu.args.menu_id, 3);
    EXPECT_EQ(evt::menu.args.item_id, 1004);
    evt::fire::key_char('k', 2);
    EXPECT_EQ(evt::key_char.args.key, 'k');
    EXPECT_EQ(evt::key_char.args.modifiers, 2);
}

// A delegate that unsubscribes itself during a notification is still called
// by that notification and not by the next; one it subscribes is called from
// the next notification on.
struct self_remover {
    int calls = 0;
    listener_probe* late = nullptr;
    void on_void(const void*)
    {
        calls++;
        // The same priority as in the subscription is given here.
        evt::unsubscribe(evt::focus_got, this, &self_remover::on_void, 100);
        if (late)
            evt::subscribe(evt::focus_got, late, &listener_probe::on_void);
    }
};

TEST_F(GlobalEvents, ChangesDuringANotificationTakeEffectFromTheNext)
{
    // This object is a local, but it leaves the event during the first firing, before it goes out
    // of scope.
    self_remover remover;
    remover.late = &a;
    evt::subscribe(evt::focus_got, &remover, &self_remover::on_void, 100);
    evt::subscribe(evt::focus_got, &b, &listener_probe::on_void, 200);
    evt::fire::focus_got();
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.calls, 0);
    // Now remover is gone and a has joined: b goes from 1 to 2, a from 0 to 1, and remover stays
    // at 1.
    evt::fire::focus_got();
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(a.calls, 1);
}

// Subscriptions from other threads while the view thread fires.
TEST_F(GlobalEvents, SubscribeWhileFiringFromAnotherThread)
{
    // Subscribed before the thread starts, so a is present for each of the 2000 firings whatever
    // the other thread does.
    evt::subscribe(evt::focus_got, &a, &listener_probe::on_void);
    std::thread other([&] {
        for (int i = 0; i < 2000; i++) {
            evt::subscribe(evt::focus_got, &b, &listener_probe::on_void, 300);
            evt::unsubscribe(evt::focus_got, &b, &listener_probe::on_void, 300);
        }
    });
    for (int i = 0; i < 2000; i++)
        evt::fire::focus_got();
    // Joined before the probes are read or destroyed. How often b was called depends on timing, so
    // it is not checked.
    other.join();
    EXPECT_EQ(a.calls, 2000);
}

}  // namespace
