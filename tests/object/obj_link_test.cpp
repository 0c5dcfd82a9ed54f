// Links between objects: a link reads its object while it lives and null
// once it is destroyed, whichever of the two goes first, through
// reassignment, copies, moves and many links to one object.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "object/factory.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "object_model_fixture.h"

namespace {

class c_link_thing : public c_obj_ui {
public:
    explicit c_link_thing(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_link_thing() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_link_thing> factory("link_thing", c_obj_ui::get_factory(), "Link Thing", "link_thing",
                                               nullptr);
        return &factory;
    }
    // A link kept by an object of its own.
    c_obj_link<c_obj_ui> other;
};

// A class whose object part does not start at the object's address.
struct some_interface {
    virtual ~some_interface() = default;
    int tag = 7;
};
// GCC takes c_obj_ui's destroying delete (object/obj_ui.h), inlined here,
// for a free of memory it did not allocate: it destroys the whole object
// and frees it from its start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
class c_offset_thing : public some_interface, public c_obj_ui {
public:
    c_offset_thing() : c_obj_ui(c_link_thing::get_factory()) {}
    ~c_offset_thing() override = default;
    int own = 42;
};
#pragma GCC diagnostic pop

using obj_link = object_model_test;

}  // namespace

TEST_F(obj_link, reads_null_once_its_object_is_destroyed)
{
    auto* target = new c_link_thing();
    auto* keeper = new c_link_thing();
    keeper->other = target;
    c_obj_link<c_link_thing> loose(target);
    EXPECT_EQ(keeper->other.get(), target);
    EXPECT_EQ(loose.get(), target);
    EXPECT_EQ(target->_links.size(), 2u);
    delete target;
    EXPECT_EQ(keeper->other.get(), nullptr);
    EXPECT_EQ(keeper->other.target(), nullptr);
    EXPECT_EQ(loose.get(), nullptr);
    EXPECT_FALSE(loose);
    // Set again after the cut, it links as a new one.
    auto* next = new c_link_thing();
    keeper->other = next;
    EXPECT_EQ(next->_links.size(), 1u);
    delete keeper;
    EXPECT_TRUE(next->_links.empty());
    delete next;
}

TEST_F(obj_link, a_link_destroyed_first_leaves_its_object_alone)
{
    auto* target = new c_link_thing();
    {
        auto* keeper = new c_link_thing();
        keeper->other = target;
        c_obj_link<c_link_thing> scoped(target);
        EXPECT_EQ(target->_links.size(), 2u);
        delete keeper;
        EXPECT_EQ(target->_links.size(), 1u);
        EXPECT_EQ(scoped.get(), target);
    }
    EXPECT_TRUE(target->_links.empty());
    // Under the address sanitizer, a cut that wrote into a link gone
    // before would show here.
    delete target;
}

TEST_F(obj_link, reassignment_signs_out_of_the_old_object)
{
    auto* first = new c_link_thing();
    auto* second = new c_link_thing();
    c_obj_link<c_obj_ui> link(first);
    link = second;
    EXPECT_TRUE(first->_links.empty());
    ASSERT_EQ(second->_links.size(), 1u);
    delete first;
    EXPECT_EQ(link.get(), second);
    link = second;  // the same object again: still one link
    EXPECT_EQ(second->_links.size(), 1u);
    link = nullptr;
    EXPECT_TRUE(second->_links.empty());
    EXPECT_EQ(link.get(), nullptr);
    link = second;
    delete second;
    EXPECT_EQ(link.get(), nullptr);
}

TEST_F(obj_link, many_links_to_one_object_go_in_any_order)
{
    auto* target = new c_link_thing();
    std::vector<std::unique_ptr<c_obj_link<c_link_thing>>> links;
    for (int i = 0; i < 64; i++)
        links.push_back(std::make_unique<c_obj_link<c_link_thing>>(target));
    EXPECT_EQ(target->_links.size(), 64u);
    // Every third goes, from the front, the middle and the end alike.
    for (size_t i = 0; i < links.size(); i += 3)
        links[i].reset();
    links.back().reset();
    size_t left = 0;
    for (const auto& link : links) {
        if (link) {
            left++;
            EXPECT_EQ(link->get(), target);
        }
    }
    EXPECT_EQ(target->_links.size(), left);
    // Each slot the object keeps names a link that names it.
    for (c_obj_link_base* link : target->_links)
        EXPECT_EQ(link->target(), target);
    delete target;
    for (const auto& link : links) {
        if (link) {
            EXPECT_EQ(link->get(), nullptr);
        }
    }
}

TEST_F(obj_link, copies_and_moves_link_to_the_same_object)
{
    auto* target = new c_link_thing();
    c_obj_link<c_link_thing> first(target);
    c_obj_link<c_link_thing> copy(first);
    c_obj_link<c_link_thing> assigned;
    assigned = first;
    EXPECT_EQ(copy.get(), target);
    EXPECT_EQ(assigned.get(), target);
    EXPECT_EQ(target->_links.size(), 3u);
    c_obj_link<c_link_thing> moved(std::move(copy));
    EXPECT_EQ(copy.get(), nullptr);  // a move leaves it null
    EXPECT_EQ(moved.get(), target);
    EXPECT_EQ(target->_links.size(), 3u);
    assigned = std::move(moved);
    EXPECT_EQ(moved.get(), nullptr);
    EXPECT_EQ(target->_links.size(), 2u);
    // Links kept in a container that grows move with it.
    std::vector<c_obj_link<c_link_thing>> kept;
    for (int i = 0; i < 20; i++)
        kept.emplace_back(target);
    EXPECT_EQ(target->_links.size(), 22u);
    delete target;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(assigned.get(), nullptr);
    for (const auto& link : kept)
        EXPECT_EQ(link.get(), nullptr);
}

TEST_F(obj_link, reads_the_object_as_its_own_type)
{
    auto* target = new c_offset_thing();
    c_obj_link<c_offset_thing> typed(target);
    c_obj_link<c_obj_ui> plain(target);
    EXPECT_EQ(typed.get(), target);
    EXPECT_EQ(typed->own, 42);
    EXPECT_EQ(typed->tag, 7);
    EXPECT_EQ(plain.get(), static_cast<c_obj_ui*>(target));
    EXPECT_EQ(typed.target(), static_cast<c_obj_ui*>(target));
    delete target;
    EXPECT_EQ(typed.get(), nullptr);
    EXPECT_EQ(plain.get(), nullptr);
}

TEST_F(obj_link, an_object_may_link_to_itself_and_to_its_keeper)
{
    auto* a = new c_link_thing();
    auto* b = new c_link_thing();
    a->other = a;
    b->other = a;
    a->other = b;  // a and b link to each other
    delete a;
    EXPECT_EQ(b->other.get(), nullptr);
    EXPECT_TRUE(b->_links.empty());
    b->other = b;
    delete b;  // its own link goes with its members, before the cut
}
