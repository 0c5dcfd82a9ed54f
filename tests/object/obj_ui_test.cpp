// The object tree: ids and table slots, the root and the global node,
// parents and children, names, messages, the object model's start and end,
// and the list nodes with their pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/box.h"
#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "object/factory.h"
#include "object/obj.h"
#include "object/obj_nesting.h"
#include "object/obj_link.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/registry.h"
#include "object/root.h"
#include "object_model_fixture.h"

namespace {

// A plain concrete class of the tree.
// GCC takes c_obj_ui's destroying delete (object/obj_ui.h), inlined here,
// for a free of memory it did not allocate: it destroys the whole object
// and frees it from its start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
class c_tree_thing : public c_obj_ui {
public:
    explicit c_tree_thing(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_tree_thing() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_tree_thing> factory("tree_thing", c_obj_ui::get_factory(), "Tree Thing", "tree_thing",
                                               nullptr);
        return &factory;
    }
};
#pragma GCC diagnostic pop

// A class used by the naming test only, so that its created count is known.
class c_name_first : public c_obj_ui {
public:
    c_name_first() : c_obj_ui(get_factory()) {}
    ~c_name_first() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_name_first> factory("name_first", c_obj_ui::get_factory(), "Name First", nullptr, nullptr);
        return &factory;
    }
};

// An object built without a factory.
class c_no_factory : public c_obj_ui {
public:
    c_no_factory() : c_obj_ui(nullptr) {}
    ~c_no_factory() override = default;
};

// An object with one numbered sub-object.
class c_with_sub : public c_obj_ui {
public:
    c_with_sub() : c_obj_ui(c_tree_thing::get_factory()) {}
    ~c_with_sub() override = default;
    c_obj_ui* sub = nullptr;
    c_obj_ui* get_sub_obj(INT32 index) override { return index == 3 ? sub : nullptr; }
};

// An object whose update then draw asks for itself again through the
// script route, `inner` times a level, recording each answer.
class c_self_drawing : public c_obj_ui {
public:
    c_self_drawing() : c_obj_ui(c_tree_thing::get_factory()) {}
    ~c_self_drawing() override = default;
    int inner = 1;
    int runs = 0;
    UINT32 deepest = 0;
    std::vector<bool> answers;
    void update_then_draw() override
    {
        runs++;
        deepest = std::max(deepest, _script_depth);
        for (int i = 0; i < inner && answers.size() < 1000; i++)
            answers.push_back(update_then_draw_by_lua());
    }
};

// An object that counts its own draws (as a layer or a group does) and
// draws itself `inner` times from inside each.
class c_own_drawing : public c_obj_ui {
public:
    c_own_drawing() : c_obj_ui(c_tree_thing::get_factory()) { _depth_own = true; }
    ~c_own_drawing() override = default;
    int inner = 1;
    int runs = 0;
    UINT32 deepest = 0;
    void draw() override
    {
        const c_obj_nesting nesting(this, "c_own_drawing::draw", "drawn");
        if (!nesting.entered())
            return;
        runs++;
        deepest = std::max(deepest, _script_depth);
        for (int i = 0; i < inner; i++) {
            // Through a script's route as well: it leaves the count here.
            const c_obj_script_depth depth(this);
            if (depth.entered())
                draw();
        }
    }
};

using obj_ui_tree = object_model_test;

}  // namespace

// ---------------------------------------------------------------- ids and slots

TEST_F(obj_ui_tree, root_and_global_node_take_the_first_ids_and_slots)
{
    ASSERT_EQ(c_obj_ui::nb_live, 2) << "objects were left alive by an earlier test";
    c_root* root = c_root::root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->_id, 0xCC000001u);
    EXPECT_EQ(obj_table[1], root);
    EXPECT_EQ(obj_table[0], nullptr);
    ASSERT_NE(root->_node_global, nullptr);
    EXPECT_EQ(root->_node_global->_id, 0xCC000002u);
    EXPECT_EQ(obj_table[2], root->_node_global);
    EXPECT_STREQ(root->get_label(), "Quorvel_ROOT");
    EXPECT_STREQ(root->_node_global->get_label(), "node_global");
    EXPECT_EQ(root->_current, root->_node_global);
    EXPECT_EQ(root->_root, nullptr);
    EXPECT_EQ(root->_node_global->_root, root);
    EXPECT_EQ(root->get_branch(0), root->_node_global);
    // The root keeps its node: a caller that doesn't own it can't delete it.
    EXPECT_EQ(root->_node_global->get_holder(), root);
    EXPECT_FALSE(c_obj_ui::delete_unless_held(root->_node_global, "test"));
    EXPECT_EQ(obj_table[2], root->_node_global);
}

TEST_F(obj_ui_tree, destroyed_object_leaves_an_empty_slot_and_a_dead_id)
{
    // The factory's destroy runs the destructor and keeps the storage, so the
    // id field can be read afterwards.
    c_tree_thing::get_factory();
    c_factory_base* factory = c_factory_base::get_factory_by_name("tree_thing");
    ASSERT_NE(factory, nullptr);
    c_obj_ui* thing = factory->create_obj();
    ASSERT_NE(thing, nullptr);
    const UINT32 id = thing->_id;
    const UINT32 slot = id & OBJ_INDEX_MASK;
    EXPECT_EQ(id, 0xCC000003u);
    EXPECT_TRUE(obj_id_is_live(id));
    EXPECT_EQ(obj_table_get(slot), thing);
    const INT32 live = c_obj_ui::nb_live;

    const volatile UINT32* id_field = &thing->_id;
    factory->destroy(thing);
    const UINT32 id_after = *id_field;

    EXPECT_EQ(id_after, id & OBJ_ID_DEAD_MASK);
    EXPECT_FALSE(obj_id_is_live(id_after));
    EXPECT_EQ(obj_table_get(slot), nullptr);
    EXPECT_EQ(c_obj_ui::nb_live, live - 1);
    ::operator delete(thing);
}

TEST(obj_ui_live_test, live_range_bounds)
{
    const struct {
        UINT32 id;
        bool live;
    } cases[] = {{0xCBFFFFFF, false}, {0xCC000000, true}, {0xCC000001, true},
                 {0xCFFFFFFF, true},  {0xD0000000, false}, {0x00000001, false}};
    for (const auto& c : cases)
        EXPECT_EQ(obj_id_is_live(c.id), c.live) << std::hex << c.id;
}

TEST_F(obj_ui_tree, table_lookup_refuses_slot_zero_and_out_of_range)
{
    EXPECT_EQ(obj_table_get(0), nullptr);
    EXPECT_EQ(obj_table_get(OBJ_TABLE_SIZE), nullptr);
    EXPECT_EQ(obj_table_get(1), c_root::root);
}

TEST_F(obj_ui_tree, wrapped_counter_probes_a_free_slot)
{
    c_tree_thing* old_obj = new c_tree_thing();
    const UINT32 old_slot = old_obj->_id & OBJ_INDEX_MASK;

    // The counter comes round to the old object's slot.
    c_obj_ui::nb_created = OBJ_TABLE_SIZE + old_slot - 1;
    c_tree_thing* new_obj = new c_tree_thing();
    const UINT32 new_slot = new_obj->_id & OBJ_INDEX_MASK;
    EXPECT_NE(new_slot, old_slot);
    EXPECT_EQ(obj_table[old_slot], old_obj);
    EXPECT_EQ(obj_table[new_slot], new_obj);
    EXPECT_TRUE(obj_id_is_live(new_obj->_id));

    delete old_obj;
    EXPECT_EQ(obj_table[old_slot], nullptr);
    EXPECT_EQ(obj_table[new_slot], new_obj);
    delete new_obj;
    EXPECT_EQ(obj_table[new_slot], nullptr);
}

TEST_F(obj_ui_tree, wrapped_counter_never_uses_slot_zero)
{
    c_obj_ui::nb_created = OBJ_INDEX_MASK;  // the next number lands on slot 0
    c_tree_thing* thing = new c_tree_thing();
    const UINT32 slot = thing->_id & OBJ_INDEX_MASK;
    EXPECT_NE(slot, 0u);
    EXPECT_EQ(obj_table[0], nullptr);
    EXPECT_EQ(obj_table_get(slot), thing);
    EXPECT_TRUE(obj_id_is_live(thing->_id));
    delete thing;
}

TEST_F(obj_ui_tree, object_without_slot_does_not_clear_the_slot_of_its_index)
{
    print_probe probe;
    c_no_factory* orphan = new c_no_factory();
    EXPECT_TRUE(probe.has("create obj NULL FACTORY"));
    const UINT32 index = orphan->_id & OBJ_INDEX_MASK;
    EXPECT_EQ(obj_table[index], nullptr);

    // A later object takes that very slot.
    c_obj_ui::nb_created = index - 1;
    c_tree_thing* holder = new c_tree_thing();
    ASSERT_EQ(holder->_id & OBJ_INDEX_MASK, index);
    delete orphan;
    EXPECT_EQ(obj_table[index], holder);
    delete holder;
}

// ---------------------------------------------------------------- tree

TEST_F(obj_ui_tree, new_object_is_last_child_of_the_current_node)
{
    c_obj_ui* node = c_root::root->_node_global;
    c_tree_thing* a = new c_tree_thing();
    c_tree_thing* b = new c_tree_thing();
    EXPECT_EQ(a->_root, node);
    EXPECT_EQ(b->_root, node);
    ASSERT_EQ(node->get_nb_branch(), 2);
    EXPECT_EQ(node->get_branch(1), b);
    EXPECT_EQ(node->_branch->child_state().size(), 2u);

    b->set_root(node);  // already there: nothing changes
    EXPECT_EQ(node->get_nb_branch(), 2);
    EXPECT_EQ(node->get_branch(1), b);

    a->set_root(b);
    EXPECT_EQ(a->_root, b);
    EXPECT_EQ(node->get_nb_branch(), 1);
    EXPECT_EQ(node->_branch->child_state().size(), 1u);
    EXPECT_EQ(b->get_branch(0), a);

    a->set_root(nullptr);
    EXPECT_EQ(a->_root, nullptr);
    EXPECT_EQ(b->get_nb_branch(), 0);
    delete a;
    delete b;
    EXPECT_EQ(node->get_nb_branch(), 0);
}

TEST_F(obj_ui_tree, set_root_only_leaves_the_new_parent_branch_alone)
{
    c_tree_thing* parent = new c_tree_thing();
    c_tree_thing* child = new c_tree_thing();
    child->set_root_only(parent);
    EXPECT_EQ(child->_root, parent);
    EXPECT_EQ(parent->get_nb_branch(), 0);
    EXPECT_EQ(c_root::root->_node_global->get_nb_branch(), 1);
    child->set_root_only(nullptr);  // not in parent's branch: reported
    delete child;
    delete parent;
}

TEST_F(obj_ui_tree, removing_missing_children_is_reported)
{
    c_tree_thing* a = new c_tree_thing();
    c_tree_thing* b = new c_tree_thing();
    {
        print_probe probe;
        EXPECT_EQ(a->remove_branch(b), nullptr);
        EXPECT_TRUE(probe.has("Can't remove branch because empty branch table in c_obj_ui"));
    }
    c_tree_thing* c = new c_tree_thing();
    c->set_root(a);
    {
        print_probe probe;
        EXPECT_EQ(a->remove_branch(b), nullptr);
        EXPECT_TRUE(probe.has("can't remove non found element"));
    }
    EXPECT_EQ(a->remove_branch(c), c);
    EXPECT_EQ(a->get_nb_branch(), 0);
    c->_root = nullptr;
    delete c;
    delete b;
    delete a;
}

// Children taken out from anywhere leave the others in their order, each
// with its own state value, whether the lists are read between the removals
// or not, after the lists were reordered by hand (a deformer moved to its
// place, a child loaded at its index) and with children added meanwhile.
TEST_F(obj_ui_tree, children_taken_out_anywhere_keep_the_others_order_and_states)
{
    c_tree_thing* parent = new c_tree_thing();
    std::vector<c_tree_thing*> kids;
    for (int k = 0; k < 8; k++) {
        kids.push_back(new c_tree_thing());
        kids.back()->set_root(parent);
        parent->_branch->child_state()[static_cast<size_t>(k)] = 100 + static_cast<UINT32>(k);
    }
    const auto listed = [&] {
        std::vector<std::pair<c_obj_ui*, UINT32>> got;
        for (INT32 i = 0; i < parent->get_nb_branch(); i++)
            got.emplace_back(parent->get_branch(i), parent->_branch->child_state()[static_cast<size_t>(i)]);
        return got;
    };
    // Two from the middle and the first, with no reading between them.
    for (int k : {3, 5, 0})
        EXPECT_EQ(parent->remove_branch(kids[static_cast<size_t>(k)]), kids[static_cast<size_t>(k)]);
    EXPECT_EQ(parent->get_nb_branch(), 5);
    using row = std::pair<c_obj_ui*, UINT32>;
    EXPECT_EQ(listed(), (std::vector<row>{{kids[1], 101}, {kids[2], 102}, {kids[4], 104}, {kids[6], 106},
                                          {kids[7], 107}}));
    // The lists reordered by hand: the last child put first.
    auto& children = parent->_branch->children();
    auto& states = parent->_branch->child_state();
    children.pop_back();
    states.pop_back();
    children.push_front(kids[7]);
    states.push_front(107);
    // One added, then one taken out on each side of it.
    c_tree_thing* late = new c_tree_thing();
    late->set_root(parent);
    EXPECT_EQ(parent->remove_branch(kids[2]), kids[2]);
    EXPECT_EQ(parent->remove_branch(kids[6]), kids[6]);
    EXPECT_EQ(parent->remove_branch(kids[7]), kids[7]);
    EXPECT_EQ(listed(), (std::vector<row>{{kids[1], 101}, {kids[4], 104}, {late, 1}}));
    // A child taken out twice is not found the second time.
    {
        print_probe probe;
        EXPECT_EQ(parent->remove_branch(kids[2]), nullptr);
        EXPECT_TRUE(probe.has("can't remove non found element"));
    }
    // Those taken out by hand still name the parent: they leave it alone.
    for (int k : {0, 2, 3, 5, 6, 7})
        kids[static_cast<size_t>(k)]->_root = nullptr;
    delete late;
    for (c_tree_thing* kid : kids)
        delete kid;
    EXPECT_EQ(parent->get_nb_branch(), 0);
    delete parent;
}

TEST_F(obj_ui_tree, count_active_branches_counts_active_children)
{
    c_tree_thing* parent = new c_tree_thing();
    EXPECT_EQ(parent->count_active_branches(), 0);
    std::vector<c_tree_thing*> children;
    for (int i = 0; i < 4; i++) {
        children.push_back(new c_tree_thing());
        children.back()->set_root(parent);
    }
    c_obj_ui::switch_print_silent = true;
    children[1]->set_active(false);
    children[3]->set_active(false);
    c_obj_ui::switch_print_silent = false;
    EXPECT_EQ(parent->count_active_branches(), 2);
    for (c_tree_thing* child : children)
        delete child;
    delete parent;
}

TEST_F(obj_ui_tree, destroyed_parent_leaves_no_link_in_its_children)
{
    c_tree_thing* parent = new c_tree_thing();
    c_tree_thing* child = new c_tree_thing();
    child->set_root(parent);
    {
        print_probe probe;
        delete parent;
        EXPECT_TRUE(probe.has("destructing object with non empty _branch"));
    }
    EXPECT_EQ(child->_root, nullptr);
    print_probe probe;
    delete child;  // no parent to touch
    EXPECT_FALSE(probe.has("current root is not valid"));
}

TEST_F(obj_ui_tree, dead_parent_id_is_skipped_with_a_message)
{
    c_tree_thing* parent = new c_tree_thing();
    c_tree_thing* child = new c_tree_thing();
    child->set_root(parent);
    const UINT32 id = parent->_id;
    parent->_id &= OBJ_ID_DEAD_MASK;
    {
        print_probe probe;
        child->set_root(nullptr);
        EXPECT_TRUE(probe.has("c_obj_ui::set_root() we skip _root->remove_branch() because current root is not valid"));
    }
    EXPECT_EQ(parent->get_nb_branch(), 1);  // left untouched
    parent->_id = id;
    parent->remove_branch(child);
    delete child;
    delete parent;
}

TEST_F(obj_ui_tree, destroyed_current_node_falls_back_to_the_root)
{
    c_root* root = c_root::root;
    c_tree_thing* node = new c_tree_thing();
    root->_current = node;
    delete node;
    EXPECT_EQ(root->_current, root);
    c_tree_thing* thing = new c_tree_thing();
    EXPECT_EQ(thing->_root, root);
    delete thing;
}

TEST_F(obj_ui_tree, obj_new_and_obj_get_place_under_the_parent)
{
    c_tree_thing* parent = new c_tree_thing();
    c_tree_thing* made = c_obj_ui::obj_new<c_tree_thing>(parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->_root, parent);
    EXPECT_EQ(parent->get_branch(0), made);

    c_obj_ui* slot = nullptr;
    c_obj_ui* got = c_obj_ui::obj_get(parent, &slot, c_tree_thing::get_factory());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(slot, got);
    EXPECT_EQ(got->_root, parent);
    EXPECT_EQ(c_obj_ui::obj_get(parent, &slot, c_tree_thing::get_factory()), got);
    EXPECT_EQ(parent->get_nb_branch(), 2);

    c_obj_ui* abstract_slot = nullptr;
    print_probe probe;
    EXPECT_EQ(c_obj_ui::obj_get(parent, &abstract_slot, c_obj_ui::get_factory()), nullptr);
    EXPECT_TRUE(probe.has("c_obj_ui::obj_get() can't allocate object"));
    delete got;
    delete made;
    delete parent;
}

TEST_F(obj_ui_tree, placement_keeps_objects_that_moved_themselves)
{
    c_tree_thing* elsewhere = new c_tree_thing();
    c_tree_thing* parent = new c_tree_thing();
    c_tree_thing* thing = new c_tree_thing();
    thing->set_root(elsewhere);
    thing->place_under(parent);
    EXPECT_EQ(thing->_root, elsewhere);
    delete thing;
    delete parent;
    delete elsewhere;
}

// ---------------------------------------------------------------- owners

// An owner that keeps a pointer to a child it makes, and deletes it.
class c_owner_thing : public c_tree_thing {
public:
    c_owner_thing() { child = c_obj_ui::obj_new<c_tree_thing>(this); }
    ~c_owner_thing() override { delete child; }
    c_tree_thing* child = nullptr;
};

TEST_F(obj_ui_tree, the_parent_an_object_is_made_for_holds_it)
{
    c_owner_thing* owner = new c_owner_thing();
    ASSERT_NE(owner->child, nullptr);
    EXPECT_EQ(owner->child->get_holder(), owner);
    ASSERT_EQ(owner->_held.size(), 1u);
    EXPECT_EQ(owner->_held[0], owner->child);
    EXPECT_FALSE(owner->is_held());
    // Held again by another owner: it moves.
    c_tree_thing* other = new c_tree_thing();
    other->hold(owner->child);
    EXPECT_EQ(owner->child->get_holder(), other);
    EXPECT_TRUE(owner->_held.empty());
    owner->hold(owner->child);
    EXPECT_TRUE(other->_held.empty());
    // The owner's own delete of its child leaves no trace in its list.
    const UINT32 slot = owner->child->_id & OBJ_INDEX_MASK;
    delete owner;
    EXPECT_EQ(obj_table_get(slot), nullptr);
    delete other;
}

TEST_F(obj_ui_tree, a_held_object_is_not_deleted_for_a_caller_that_does_not_own_it)
{
    c_owner_thing* owner = new c_owner_thing();
    c_tree_thing* child = owner->child;
    const UINT32 child_slot = child->_id & OBJ_INDEX_MASK;
    {
        print_probe probe;
        EXPECT_FALSE(c_obj_ui::delete_unless_held(child, "script_delete"));
        const std::string want = "script_delete() can't delete Tree Thing (" + std::to_string(child_slot) +
                                 "): Tree Thing (" + std::to_string(owner->_id & OBJ_INDEX_MASK) +
                                 ") holds it and deletes it";
        EXPECT_EQ(probe.count(want.c_str()), 1) << want;
        EXPECT_EQ(probe.count("can't delete"), 1);
    }
    EXPECT_EQ(obj_table_get(child_slot), child);
    EXPECT_FALSE(c_obj_ui::delete_unless_held(nullptr, "script_delete"));
    // Released, it may go; the owner's pointer is the owner's business.
    owner->release_held(child);
    EXPECT_FALSE(child->is_held());
    owner->child = nullptr;
    print_probe probe;
    EXPECT_TRUE(c_obj_ui::delete_unless_held(child, "script_delete"));
    EXPECT_EQ(obj_table_get(child_slot), nullptr);
    EXPECT_EQ(probe.count("can't delete"), 0);
    delete owner;
}

// A move for a caller that does not own the object: refused with one line
// while an owner other than the new parent holds it.
TEST_F(obj_ui_tree, a_held_object_is_not_moved_for_a_caller_that_does_not_own_it)
{
    enum class holder { none, owner, target };
    enum class target { other, owner, nothing };
    struct move_case {
        const char* name;
        holder held_by;
        target to;
        bool moved;
    };
    const move_case cases[] = {
        {"held, under another object", holder::owner, target::other, false},
        {"held, under nothing", holder::owner, target::nothing, false},
        {"held, under its own holder (already there)", holder::owner, target::owner, true},
        {"held by the new parent", holder::target, target::other, true},
        {"held by nobody", holder::none, target::other, true},
        {"held by nobody, under nothing", holder::none, target::nothing, true},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_tree_thing* owner = new c_tree_thing();
        c_tree_thing* other = new c_tree_thing();
        c_tree_thing* child = new c_tree_thing();
        child->set_root(owner);
        if (c.held_by == holder::owner)
            owner->hold(child);
        else if (c.held_by == holder::target)
            other->hold(child);
        c_obj_ui* parent = c.to == target::other ? other : c.to == target::owner ? owner : nullptr;
        const UINT32 child_slot = child->_id & OBJ_INDEX_MASK;
        const std::string parent_text =
            parent ? "Tree Thing (" + std::to_string(parent->_id & OBJ_INDEX_MASK) + ")" : "nothing";
        const std::string want = "script_move() can't move Tree Thing (" + std::to_string(child_slot) +
                                 ") under " + parent_text + ": Tree Thing (" +
                                 std::to_string(owner->_id & OBJ_INDEX_MASK) + ") holds it and deletes it";
        print_probe probe;
        EXPECT_EQ(c_obj_ui::move_unless_held(child, parent, "script_move"), c.moved);
        EXPECT_EQ(child->_root, c.moved ? parent : owner);
        EXPECT_EQ(owner->get_nb_branch(), c.moved && parent != owner ? 0 : 1);
        EXPECT_EQ(probe.count(want.c_str()), c.moved ? 0 : 1) << want;
        EXPECT_EQ(probe.count("can't move"), c.moved ? 0 : 1);
        delete child;
        delete other;
        delete owner;
    }
    print_probe probe;
    EXPECT_FALSE(c_obj_ui::move_unless_held(nullptr, nullptr, "script_move"));
    EXPECT_EQ(probe.count("can't move"), 0);
}

TEST_F(obj_ui_tree, what_a_deleted_holder_still_holds_is_released)
{
    c_tree_thing* holder = new c_tree_thing();
    c_tree_thing* kept = new c_tree_thing();
    holder->hold(kept);
    holder->hold(nullptr);
    holder->hold(holder);
    EXPECT_EQ(holder->_held.size(), 1u);
    EXPECT_FALSE(holder->is_held());
    delete holder;
    EXPECT_FALSE(kept->is_held());
    EXPECT_TRUE(c_obj_ui::delete_unless_held(kept, "script_delete"));
}

// A delete asked while a step runs (an object's update, draw or script on
// the stack: c_obj_busy), whichever object runs and whichever goes, takes
// effect when the outermost step ends: the deleted one is gone at once for
// the table, its factory's list and its links, and destroyed after; what it
// holds goes with it; a held object is still refused to anyone but its
// holder; outside a step the delete is at once. Rows: which object runs
// (none: no step), which one the script deletes, whether refused.
// The tree: top > mid (in top's branch) > low (in mid's branch); top holds
// kept, which sits elsewhere in the tree; side is top's other child.
class c_counted_thing : public c_tree_thing {
public:
    ~c_counted_thing() override { destroyed++; }
    static inline int destroyed = 0;
};

TEST_F(obj_ui_tree, a_delete_inside_a_step_retires_at_once_and_destroys_at_its_end)
{
    enum who { top, mid, low, kept, side, WHO_NB, none };
    struct step_case {
        who running;
        who deleted;
        bool refused;  // kept is held by top
        int gone;      // objects retired by the delete (what it holds too)
    };
    const step_case cases[] = {
        {low, low, false, 1}, {low, mid, false, 1},  {low, top, false, 2}, {kept, top, false, 2},
        {top, low, false, 1}, {mid, side, false, 1}, {side, mid, false, 1}, {low, kept, true, 0},
        {none, mid, false, 1},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << ", deleting " << c.deleted);
        c_counted_thing* o[WHO_NB];
        for (c_counted_thing*& t : o)
            t = new c_counted_thing();
        o[mid]->set_root(o[top]);
        o[low]->set_root(o[mid]);
        o[side]->set_root(o[top]);
        o[top]->hold(o[kept]);
        c_obj_link<c_obj_ui> link(o[c.deleted]);
        const UINT32 slot = o[c.deleted]->_id & OBJ_INDEX_MASK;
        const INT32 live_before = c_obj_ui::nb_live;
        c_counted_thing::destroyed = 0;
        bool deleted = false;
        {
            std::optional<c_obj_busy> running;
            if (c.running != none)
                running.emplace(o[c.running]);
            print_probe probe;
            deleted = c_obj_ui::delete_unless_held(o[c.deleted], "script_delete");
            EXPECT_EQ(deleted, !c.refused);
            EXPECT_EQ(probe.count("script_delete() can't delete Tree Thing ("), c.refused ? 1 : 0);
            EXPECT_EQ(probe.count("while"), 0);
            // Gone at once for the table, the counts and the links.
            EXPECT_EQ(obj_table_get(slot) == nullptr, !c.refused);
            EXPECT_EQ(link.get() == nullptr, !c.refused);
            EXPECT_EQ(c_obj_ui::nb_live, live_before - c.gone);
            // Destroyed only once the step ends.
            EXPECT_EQ(c_counted_thing::destroyed, c.running == none ? c.gone : 0);
        }
        EXPECT_EQ(c_counted_thing::destroyed, c.gone);
        EXPECT_EQ(c_obj_step::pending(), 0u);
        if (deleted)
            o[c.deleted] = nullptr;
        if (c.deleted == top)
            o[kept] = nullptr;  // retired with its holder, destroyed with it
        // Bottom up; a deleted parent leaves its children unlinked.
        for (who w : {low, mid, side, kept, top})
            if (o[w])
                delete o[w];
    }
}

// A script's move asked inside a step leaves the object where it is until
// the step ends; one of an object deleted meanwhile is dropped.
TEST_F(obj_ui_tree, a_move_inside_a_step_takes_effect_at_its_end)
{
    for (bool delete_it : {false, true}) {
        SCOPED_TRACE(delete_it ? "deleted after the move" : "moved");
        c_tree_thing* from = new c_tree_thing();
        c_tree_thing* to = new c_tree_thing();
        c_tree_thing* moved = new c_tree_thing();
        moved->set_root(from);
        {
            const c_obj_busy running(from);
            EXPECT_TRUE(c_obj_ui::move_unless_held(moved, to, "script_move"));
            EXPECT_EQ(moved->_root, from);
            EXPECT_EQ(from->get_nb_branch(), 1);
            if (delete_it)
                delete moved;
        }
        if (!delete_it) {
            EXPECT_EQ(moved->_root, to);
            EXPECT_EQ(from->get_nb_branch(), 0);
            EXPECT_EQ(to->get_nb_branch(), 1);
            delete moved;
        } else {
            EXPECT_EQ(from->get_nb_branch(), 0);
            EXPECT_EQ(to->get_nb_branch(), 0);
        }
        delete to;
        delete from;
    }
}

// A container change deferred inside a step runs at its end, in order; one
// whose owner is gone by then is dropped.
TEST_F(obj_ui_tree, a_deferred_change_runs_at_the_step_end_unless_its_owner_is_gone)
{
    c_tree_thing* owner = new c_tree_thing();
    c_tree_thing* gone = new c_tree_thing();
    std::vector<int> seen;
    EXPECT_TRUE(c_obj_step::defer(owner, [&] { seen.push_back(0); }));
    {
        const c_obj_busy running(owner);
        EXPECT_FALSE(c_obj_step::defer(owner, [&] { seen.push_back(1); }));
        EXPECT_FALSE(c_obj_step::defer(gone, [&] { seen.push_back(2); }));
        EXPECT_FALSE(c_obj_step::defer(nullptr, [&] { seen.push_back(3); }));
        delete gone;
        EXPECT_EQ(seen, std::vector<int>{0});
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
    delete owner;
}

// ---------------------------------------------------------------- model start and end

TEST(obj_ui_model_test, object_made_without_a_model_has_no_parent_and_no_slot)
{
    object_model_stop();
    ASSERT_EQ(obj_table, nullptr);
    c_tree_thing* thing = new c_tree_thing();
    EXPECT_EQ(thing->_root, nullptr);
    EXPECT_TRUE(obj_id_is_live(thing->_id));
    delete thing;
}

TEST(obj_ui_model_test, start_and_end_pair_repeatedly)
{
    for (int round = 0; round < 3; round++) {
        print_probe probe;
        object_model_start();
        ASSERT_NE(c_root::root, nullptr);
        EXPECT_EQ(c_root::root->_id, 0xCC000001u) << "round " << round;
        EXPECT_EQ(c_root::root->_root, nullptr);
        EXPECT_FALSE(probe.has("should not be instanced twice"));
        c_tree_thing* thing = new c_tree_thing();
        EXPECT_EQ(thing->_root, c_root::root->_node_global);
        object_model_stop();
        EXPECT_EQ(c_root::root, nullptr);
        EXPECT_EQ(obj_table, nullptr);
        EXPECT_EQ(c_obj_ui::nb_live, 0);
    }
}

TEST_F(obj_ui_tree, second_init_and_second_root_are_reported)
{
    c_root* root = c_root::root;
    {
        print_probe probe;
        c_obj_ui::c_init();
        EXPECT_TRUE(probe.has("c_obj_ui::c_init() Called twice remove second call please"));
        EXPECT_EQ(c_root::root, root);
    }
    print_probe probe;
    c_root* second = new c_root();
    EXPECT_TRUE(probe.has("problem in c_root::c_root() c_root should not be instanced twice"));
    EXPECT_EQ(second->_root, nullptr);
    EXPECT_EQ(root->_node_global->get_nb_branch(), 0);
    ASSERT_NE(second->_node_global, nullptr);
    EXPECT_EQ(second->_node_global->_root, second);
    EXPECT_EQ(c_root::root, root);
    c_obj_ui* node = second->_node_global;
    second->remove_branch(node);
    node->_root = nullptr;
    delete node;
    delete second;
}

TEST_F(obj_ui_tree, global_node_preference_location)
{
    c_root* root = c_root::root;
    root->_current = root;
    root->set_node_global_pref();
    c_file_location* location = root->_node_global->_file_location;
    ASSERT_NE(location, nullptr);
    EXPECT_STREQ(location->dir.c_str(), "pref");
    EXPECT_STREQ(location->name.c_str(), "default");
    EXPECT_FALSE(location->name_has_ext);
    EXPECT_TRUE(location->dir_is_top);
    EXPECT_EQ(root->_current, root->_node_global);
}

// Without its global node the root says so in one line and keeps its
// current node.
TEST_F(obj_ui_tree, global_node_preference_location_without_the_node)
{
    c_root* root = c_root::root;
    c_node_ui* node = root->_node_global;
    root->_node_global = nullptr;
    root->_current = root;
    print_probe probe;
    root->set_node_global_pref();
    root->_node_global = node;
    EXPECT_EQ(probe.count("c_root::set_node_global_pref() the root has no node_global: the preferences have no folder"),
              1);
    EXPECT_EQ(root->_current, root);
}

TEST_F(obj_ui_tree, factories_list_the_object_up_to_the_base)
{
    c_factory_base* root_factory = c_root::get_factory();
    c_factory_base* base_factory = c_obj_ui::get_factory();
    c_root* root = c_root::root;
    auto listed = [](c_factory_base* f, c_obj_ui* obj) {
        for (c_obj_ui* o : f->objs)
            if (o == obj)
                return true;
        return false;
    };
    EXPECT_TRUE(listed(root_factory, root));
    EXPECT_TRUE(listed(base_factory, root));
    EXPECT_FALSE(listed(c_node_ui::get_factory(), root));

    const INT32 base_count = base_factory->nb_obj;
    c_tree_thing* thing = new c_tree_thing();
    EXPECT_EQ(base_factory->nb_obj, base_count + 1);
    EXPECT_TRUE(listed(c_tree_thing::get_factory(), thing));
    delete thing;
    EXPECT_EQ(base_factory->nb_obj, base_count);
    EXPECT_FALSE(listed(c_tree_thing::get_factory(), thing));
}

// ---------------------------------------------------------------- names

TEST_F(obj_ui_tree, init_name_with_uses_the_created_count)
{
    // The class's objects made before (none in a first run of the test).
    const INT32 before = c_name_first::get_factory()->nb_obj_created;
    const auto named = [before](C_PCHAR base, INT32 n) { return std::string(base) + "_" + std::to_string(before + n); };
    c_name_first* first = new c_name_first();
    first->init_name_with("first");
    EXPECT_EQ(first->get_label(), named("first", 1));
    c_name_first* second = new c_name_first();
    second->init_name_with("first");
    EXPECT_EQ(second->get_label(), named("first", 2));
    {
        print_probe probe;
        second->init_name_with("again");
        EXPECT_TRUE(probe.has("non NULL obj_name at init"));
        EXPECT_EQ(second->get_label(), named("again", 2));
    }
    second->init_name_with_no_check("plain", 7);
    EXPECT_STREQ(second->get_label(), "plain_7");
    delete second;
    delete first;
}

TEST_F(obj_ui_tree, labels_and_names)
{
    c_tree_thing* thing = new c_tree_thing();
    EXPECT_EQ(thing->_name_ui, nullptr);
    EXPECT_STREQ(thing->get_label(), "Tree Thing");
    thing->add_to_name("_x");
    EXPECT_STREQ(thing->get_label(), "Tree Thing_x");
    thing->set_name_ui("named");
    EXPECT_STREQ(thing->get_label(), "named");
    {
        print_probe probe;
        thing->set_name_ui("named");
        EXPECT_TRUE(probe.has("Now Wux you can decide what should happen here"));
        EXPECT_STREQ(thing->get_label(), "named");
    }
    thing->set_name_ui("");
    EXPECT_STREQ(thing->get_label(), "");
    EXPECT_STREQ(thing->get_file_ext(), "tree_thing");
    delete thing;

    c_no_factory* bare = new c_no_factory();
    EXPECT_STREQ(bare->get_label(), "");
    EXPECT_STREQ(bare->get_file_ext(), "");
    delete bare;
}

TEST_F(obj_ui_tree, info_text_by_file_name_and_location)
{
    c_tree_thing* thing = new c_tree_thing();
    const std::string index = "(" + std::to_string(thing->_id & OBJ_INDEX_MASK) + ")";
    EXPECT_EQ(std::string(thing->make_info_str()), index);
    c_file_location* location = c_obj_ui::get_file_location(thing);
    ASSERT_NE(location, nullptr);
    location->dir.set("pref");
    location->name.set("default");
    EXPECT_EQ(std::string(thing->make_info_str()), index + ", dir pref, file default");
    thing->_filename.set("show/thing.tree_thing");
    EXPECT_EQ(std::string(thing->make_info_str()), index + ", filename show/thing.tree_thing");
    delete thing;
}

TEST_F(obj_ui_tree, registry_key_is_signed_out_only_for_its_own_object)
{
    c_tree_thing* first = new c_tree_thing();
    c_tree_thing* second = new c_tree_thing();
    first->_name.set("key/of/first");
    second->_name.set("key/of/first");
    obj_registry().sign_in(first->_name.c_str(), first->_name.len, first);
    delete second;
    EXPECT_EQ(obj_registry().lookup("key/of/first"), first);
    delete first;
    EXPECT_EQ(obj_registry().lookup("key/of/first"), nullptr);
}

// An object signed in under the name its file gave it, whose name changed
// since (a player naming itself after its movie): deleting it, or naming it
// from another file, takes the old entry out of the registry.
TEST_F(obj_ui_tree, the_registry_entry_of_a_renamed_object_goes_with_it)
{
    const bool searchable = c_obj_ui::is_searchable_by_filename();
    c_obj_ui::set_searchable_by_filename(true);
    struct rename_case {
        const char* name;
        bool deleted;  // else named from a second file
    };
    const rename_case cases[] = {{"deleted", true}, {"named again", false}};
    for (const rename_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_tree_thing* thing = new c_tree_thing();
        thing->set_fname("first.tree_thing");
        const std::string key = thing->_name.c_str();
        ASSERT_FALSE(key.empty());
        ASSERT_EQ(obj_registry().lookup(key.c_str()), thing);
        thing->_name.set("renamed");
        if (c.deleted) {
            delete thing;
            EXPECT_EQ(obj_registry().lookup(key.c_str()), nullptr);
            obj_registry().sign_out(key.c_str());
            continue;
        }
        thing->set_fname("second.tree_thing");
        EXPECT_EQ(obj_registry().lookup(key.c_str()), nullptr);
        EXPECT_EQ(obj_registry().lookup(thing->_name.c_str()), thing);
        obj_registry().sign_out(key.c_str());
        delete thing;
    }
    c_obj_ui::set_searchable_by_filename(searchable);
}

// ---------------------------------------------------------------- messages

TEST_F(obj_ui_tree, print_writes_class_label_and_message)
{
    print_probe probe;
    c_root::root->print("hello %d", 5);
    EXPECT_TRUE(probe.has("# Root of all obj hello 5"));
}

TEST_F(obj_ui_tree, levelled_messages_name_the_object_first)
{
    c_tree_thing* thing = new c_tree_thing();
    const std::string info = "in object (" + std::to_string(thing->_id & OBJ_INDEX_MASK) + "),";
    {
        print_probe probe;
        thing->print_error("bad %s", "thing");
        const auto lines = probe.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(info), std::string::npos);
        EXPECT_NE(lines[1].find("bad thing"), std::string::npos);
    }
    {
        print_probe probe;
        thing->print_debug(nullptr);
        EXPECT_EQ(probe.lines().size(), 1u);
        EXPECT_TRUE(probe.has(info));
    }
    {
        print_probe probe;
        thing->box_error("boxed %d", 3);
        EXPECT_TRUE(probe.has(info));
        EXPECT_TRUE(probe.has("boxed 3"));
    }
    delete thing;
}

TEST_F(obj_ui_tree, base_operations_report_what_they_do_not_do)
{
    c_tree_thing* thing = new c_tree_thing();
    {
        print_probe probe;
        EXPECT_EQ(thing->load_data_from_filename("x.dat"), ERR_TYPE_UNUSED);
        EXPECT_TRUE(probe.has("method c_obj_ui::load_data_from_filename() not implemented"));
    }
    {
        print_probe probe;
        EXPECT_FALSE(thing->do_command("go"));
        EXPECT_TRUE(probe.has("c_obj_ui::do_command() unimplemented for class tree_thing"));
    }
    {
        print_probe probe;
        EXPECT_FALSE(thing->enum_command(nullptr));
        EXPECT_TRUE(probe.has("c_obj_ui::enum_command() unimplemented for class tree_thing"));
    }
    {
        print_probe probe;
        thing->osc_process_message(nullptr);
        EXPECT_TRUE(probe.has("c_obj_ui::osc_process_message() this object don't deal with OSC."));
    }
    EXPECT_EQ(thing->get_version(), 0u);
    EXPECT_TRUE(thing->update_then_draw_by_lua());
    EXPECT_FALSE(thing->has_preview());
    EXPECT_FALSE(thing->save_when_empty());
    EXPECT_FALSE(thing->param_action(nullptr, 0));
    EXPECT_EQ(thing->get_description(), nullptr);
    EXPECT_EQ(thing->get_sub_obj(0), nullptr);
    EXPECT_EQ(thing->load_do_before("f"), 0);
    EXPECT_EQ(thing->save_do_after("f"), 0);
    delete thing;
}

TEST_F(obj_ui_tree, set_active_prints_only_a_change)
{
    c_tree_thing* thing = new c_tree_thing();
    thing->set_name_ui("lamp");
    {
        print_probe probe;
        thing->set_active(true);
        EXPECT_TRUE(probe.quiet());
    }
    {
        print_probe probe;
        thing->set_active(false);
        EXPECT_EQ(thing->_active, 0);
        EXPECT_TRUE(probe.has("# Switch lamp to Off."));
    }
    {
        print_probe probe;
        c_obj_ui::set_active(nullptr, true);
        EXPECT_TRUE(probe.has("c_obj_ui::set_active() on Null obj_ui"));
    }
    delete thing;
}

TEST_F(obj_ui_tree, set_cell_sets_the_five_values)
{
    c_tree_thing* thing = new c_tree_thing();
    EXPECT_FLOAT_EQ(thing->_cell.size, 0.2f);
    EXPECT_EQ(thing->_cell.frame, 0);
    const FLOAT32 pos[3] = {1.f, 2.f, 3.f};
    thing->set_cell(pos, 0.5f, 42);
    EXPECT_FLOAT_EQ(thing->_cell.pos[0], 1.f);
    EXPECT_FLOAT_EQ(thing->_cell.pos[2], 3.f);
    EXPECT_FLOAT_EQ(thing->_cell.size, 0.5f);
    EXPECT_EQ(thing->_cell.frame, 42);
    delete thing;
}

TEST_F(obj_ui_tree, confirm_forget_asks_only_for_existing_sub_objects)
{
    c_with_sub* owner = new c_with_sub();
    owner->set_name_ui("owner");
    c_tree_thing* sub = new c_tree_thing();
    owner->sub = sub;
    EXPECT_TRUE(owner->confirm_forget("slot", 3));
    {
        dialog_open_count = 1;  // another box is open
        print_probe probe;
        EXPECT_FALSE(owner->confirm_forget("slot", 3));
        EXPECT_TRUE(probe.has("dialog already used will return 2"));
        dialog_open_count = 0;
    }
    {
        print_probe probe;
        EXPECT_FALSE(owner->confirm_forget("slot", 5));
        EXPECT_TRUE(probe.has("tree_thing"));
        EXPECT_TRUE(probe.has("slot 5 don't exist"));
    }
    delete sub;
    delete owner;
}

TEST_F(obj_ui_tree, pick_object_is_forgotten_on_destruction)
{
    c_tree_thing* thing = new c_tree_thing();
    param_focus.pick_obj = thing;
    delete thing;
    EXPECT_EQ(param_focus.pick_obj, nullptr);
}

// ---------------------------------------------------------------- connections

namespace {
std::vector<c_connex*> released_connex;
void record_release(c_connex* connex)
{
    released_connex.push_back(connex);
}
c_connex* fake_connex(uintptr_t n)
{
    return reinterpret_cast<c_connex*>(n * 16);
}
}  // namespace

TEST_F(obj_ui_tree, connection_lists_of_the_header)
{
    c_tree_thing* thing = new c_tree_thing();
    thing->param_init_with(nullptr, 0);
    thing->add_in(fake_connex(1));
    thing->add_in(fake_connex(2));
    thing->add_in(nullptr);
    thing->add_in(fake_connex(3));
    thing->add_out(fake_connex(4));
    ASSERT_NE(thing->get_param_header()->more, nullptr);
    EXPECT_EQ(thing->get_param_header()->more->ins->size(), 4u);

    thing->remove_out(fake_connex(4));
    EXPECT_TRUE(thing->get_param_header()->more->outs->empty());
    {
        print_probe probe;
        thing->remove_out(fake_connex(4));
        EXPECT_TRUE(probe.has("can't remove non found element"));
    }

    auto* saved = param_connex_release;
    param_connex_release = record_release;
    released_connex.clear();
    {
        print_probe probe;
        EXPECT_EQ(thing->unplug_all_ins(), 0);
        EXPECT_TRUE(probe.has("Can't remove NULL connection"));
    }
    const std::vector<c_connex*> last_first = {fake_connex(3), fake_connex(2), fake_connex(1)};
    EXPECT_EQ(released_connex, last_first);
    EXPECT_TRUE(thing->get_param_header()->more->ins->empty());

    // The destructor unplugs what is left, ins first.
    thing->add_in(fake_connex(5));
    thing->add_out(fake_connex(6));
    released_connex.clear();
    delete thing;
    const std::vector<c_connex*> order = {fake_connex(5), fake_connex(6)};
    EXPECT_EQ(released_connex, order);
    param_connex_release = saved;
}

// ---------------------------------------------------------------- cell glyph

TEST(obj_ui_cell_test, cell_glyph_by_mode)
{
    const struct {
        cell_draw_shape shape;
        INT32 kind;
        INT32 count;
        INT32 second;
    } cases[] = {
        {{0, 9, 4}, cell_glyph::Line_loop, 6, 0}, {{1, 9, 4}, cell_glyph::Line_loop, 9, 0},
        {{2, 9, 4}, cell_glyph::Polygon, 9, 0},   {{3, 9, 4}, cell_glyph::Sphere, 9, 4},
        {{4, 9, 4}, cell_glyph::None, 0, 0},      {{-1, 9, 4}, cell_glyph::None, 0, 0},
    };
    for (const auto& c : cases) {
        const cell_glyph glyph = cell_glyph_select(&c.shape, 0.7f);
        EXPECT_EQ(glyph.kind, c.kind) << "mode " << c.shape.mode;
        EXPECT_EQ(glyph.count, c.count) << "mode " << c.shape.mode;
        EXPECT_EQ(glyph.second_count, c.second) << "mode " << c.shape.mode;
        EXPECT_FLOAT_EQ(glyph.size, 0.7f);
    }
    EXPECT_EQ(cell_glyph_select(nullptr, 1.f).kind, cell_glyph::None);
}

// A grouping node draws its own glyph at half the size, whatever the cell
// module's shape; other objects draw the module's shape.
TEST_F(obj_ui_tree, grouping_node_draws_its_own_glyph_at_half_size)
{
    static std::vector<cell_glyph> drawn;
    drawn.clear();
    void (*const saved)(const cell_glyph&) = cell_glyph_draw;
    cell_glyph_draw = [](const cell_glyph& glyph) { drawn.push_back(glyph); };
    const cell_draw_shape* const saved_shape = cell_draw_shape_current;
    const cell_draw_shape sphere = {3, 9, 4};
    cell_draw_shape_current = &sphere;
    c_node_ui* node = c_obj_ui::obj_new<c_node_ui>(nullptr);
    c_tree_thing* thing = new c_tree_thing();
    node->draw_cell(0.8f);
    thing->draw_cell(0.8f);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].kind, cell_glyph::Group);
    EXPECT_EQ(drawn[0].count, 6);
    EXPECT_FLOAT_EQ(drawn[0].size, 0.4f);
    EXPECT_EQ(drawn[1].kind, cell_glyph::Sphere);
    EXPECT_FLOAT_EQ(drawn[1].size, 0.8f);
    delete thing;
    delete node;
    cell_draw_shape_current = saved_shape;
    cell_glyph_draw = saved;
}

// ---------------------------------------------------------------- list nodes

TEST(obj_node_test, counted_base)
{
    const INT32 live = c_obj::nb;
    const INT32 created = c_obj::nb_created;
    {
        c_node node;
        EXPECT_EQ(c_obj::nb, live + 1);
        EXPECT_EQ(node._value[0], 0u);
        EXPECT_EQ(node._value[1], 0u);
        EXPECT_EQ(node._more, nullptr);
    }
    EXPECT_EQ(c_obj::nb, live);
    EXPECT_EQ(c_obj::nb_created, created + 1);
}

TEST(obj_node_test, children_go_to_the_pool_and_come_back)
{
    c_node::pool_release();
    c_node root;
    c_node* a = root.add_node();
    c_node* b = root.add_node();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->_owner, &root);
    c_node* a1 = a->add_node();
    a->add_node();
    a1->_value[0] = 77;
    EXPECT_EQ(root.get_nb_child(), 2);
    EXPECT_EQ(a->get_nb_child(), 2);
    EXPECT_EQ(root.get_child(2), nullptr);

    root.destroy_children();
    EXPECT_EQ(root.get_nb_child(), 0);
    EXPECT_EQ(c_node::pool_nb, 4);
    EXPECT_EQ(c_node::pool.size(), 4u);
    // Depth first: a's children are pooled before a, b last.
    EXPECT_EQ(c_node::pool.back(), b);
    EXPECT_EQ(c_node::pool[2], a);
    EXPECT_EQ(a->get_nb_child(), 0);

    c_node other;
    c_node* reused = other.add_node();
    EXPECT_EQ(reused, b);
    EXPECT_EQ(reused->_owner, &other);
    EXPECT_EQ(c_node::pool_nb, 3);

    node_list_destroy_all(other._more);
    EXPECT_EQ(c_node::pool_nb, 4);
    print_probe probe;
    node_list_destroy_all(nullptr);
    EXPECT_TRUE(probe.has("c_list_pt<c_node>::destroy_all() called with a null pointer, returning"));
    c_node::pool_release();
    EXPECT_EQ(c_node::pool_nb, 0);
}

TEST(obj_node_test, free_variant_deletes_the_children)
{
    c_node::pool_release();
    const INT32 live = c_obj::nb;
    {
        c_node root;
        root.add_node()->add_node();
        root.add_node();
        EXPECT_EQ(c_obj::nb, live + 6);  // four nodes, two children lists
        root._more->destroy_all_free();
        EXPECT_EQ(root.get_nb_child(), 0);
        EXPECT_EQ(c_node::pool_nb, 0);
        EXPECT_EQ(c_obj::nb, live + 2);  // the root and its list
    }
    EXPECT_EQ(c_obj::nb, live);
}

// ---------------------------------------------------------------- script depth

// A script's update then draw of an object from inside its own nests 16 deep
// at most, on the object whatever calls: the 17th is refused with the
// class's recursion text, every level returns to its depth, and a second
// object keeps a depth of its own.
TEST_F(obj_ui_tree, script_update_then_draw_nests_sixteen_deep_on_the_object)
{
    {
        auto* obj = new c_self_drawing;
        lua_ref_error_set(nullptr);
        EXPECT_TRUE(obj->update_then_draw_by_lua());
        EXPECT_EQ(obj->runs, 16);
        EXPECT_EQ(obj->deepest, c_obj_ui::SCRIPT_DEPTH_MAX);
        // Answers are kept as the calls return: the innermost first.
        ASSERT_EQ(obj->answers.size(), 16u);
        EXPECT_FALSE(obj->answers.front()) << "the 17th";
        EXPECT_EQ(std::count(obj->answers.begin(), obj->answers.end(), true), 15);
        EXPECT_STREQ(lua_ref_error_get(), "tree_thing recursion max allowed is 16");
        EXPECT_EQ(obj->_script_depth, 0u);
        delete obj;
    }
    // The depth is the object's: one at its limit does not hold another.
    auto* a = new c_self_drawing;
    auto* b = new c_self_drawing;
    b->inner = 0;
    {
        std::vector<c_obj_script_depth*> levels;
        for (UINT32 i = 0; i < c_obj_ui::SCRIPT_DEPTH_MAX; i++)
            levels.push_back(new c_obj_script_depth(a));
        const c_obj_script_depth past(a);
        EXPECT_FALSE(past.entered());
        EXPECT_FALSE(a->update_then_draw_by_lua());
        EXPECT_TRUE(b->update_then_draw_by_lua());
        EXPECT_EQ(b->runs, 1);
        for (c_obj_script_depth* level : levels)
            delete level;
    }
    EXPECT_EQ(a->_script_depth, 0u);
    const c_obj_script_depth none(nullptr);
    EXPECT_FALSE(none.entered());
    delete a;
    delete b;
}

// A depth scope whose object is destroyed inside it (a script deleting the
// object it draws), then another object made, most often in the freed
// memory: the scope's end counts nothing back, on the new object nor on the
// freed memory.
TEST_F(obj_ui_tree, a_depth_scope_outliving_its_object_counts_nothing_back)
{
    using scope_fn = bool (*)(c_obj_ui* obj, c_obj_ui*& made);
    struct scope_case {
        const char* name;
        scope_fn run;
    };
    // Each enters its scope on obj, deletes obj, makes the next object and
    // leaves the scope; true when the scope was entered.
    const scope_case cases[] = {
        {"own nesting",
         [](c_obj_ui* obj, c_obj_ui*& made) {
             const c_obj_nesting nesting(obj, "test", "drawn");
             delete obj;
             made = new c_tree_thing;
             return nesting.entered();
         }},
        {"script depth",
         [](c_obj_ui* obj, c_obj_ui*& made) {
             const c_obj_script_depth depth(obj);
             delete obj;
             made = new c_tree_thing;
             return depth.entered();
         }},
    };
    obj_nesting_frame_begin();
    for (const scope_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_obj_ui* made = nullptr;
        EXPECT_TRUE(c.run(new c_tree_thing, made));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->_script_depth, 0u);
        delete made;
    }
}

// An object that counts its own draws nests 16 deep inside its outermost
// draw, the script's route counting nothing more; one that draws itself
// twice a level stops at the frame's nested draws, its refusals printed once
// and then counted by the print layer, and has
// them all again in the next frame.
TEST_F(obj_ui_tree, own_draws_nest_sixteen_deep_and_a_frame_bounds_the_nested_ones)
{
    obj_nesting_frame_begin();
    {
        print_probe probe;
        c_own_drawing chain;
        chain.draw();
        EXPECT_EQ(chain.runs, 17);
        EXPECT_EQ(chain.deepest, c_obj_ui::SCRIPT_DEPTH_MAX + 1);
        EXPECT_EQ(chain._script_depth, 0u);
        EXPECT_EQ(obj_nesting_taken(), 16u);
        // The 18th is refused by the script's route, before the count.
        EXPECT_EQ(probe.count("inside its own drawing or update 16 deep: refused"), 0);
    }
    {
        // Each refusal says so; the print layer prints the line once and
        // counts the others.
        repeat_rule_on rule;
        print_probe probe;
        c_own_drawing twice;
        twice.inner = 2;
        obj_nesting_frame_begin();
        twice.draw();
        EXPECT_EQ(twice.runs, static_cast<int>(NESTED_PER_FRAME_MAX) + 1);
        EXPECT_EQ(obj_nesting_taken(), NESTED_PER_FRAME_MAX);
        EXPECT_EQ(twice._script_depth, 0u);
        const std::string spent = "c_obj_nesting::enter() the frame's 4096 draws and updates nested inside their "
                                  "own are spent at ";
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), spent), 1);
        rule.pass(1.5);
        EXPECT_EQ(repeat_rule_on::counts(probe.lines(), spent), 1);
        // A draw that nests in nothing goes on; the nested ones wait.
        twice.inner = 1;
        twice.runs = 0;
        twice.draw();
        EXPECT_EQ(twice.runs, 1);
        obj_nesting_frame_begin();
        twice.draw();
        EXPECT_EQ(twice.runs, 1 + 17);
    }
    // A script's route on an object that does not count its own charges
    // its nested draws too.
    obj_nesting_frame_begin();
    auto* a = new c_self_drawing;
    EXPECT_TRUE(a->update_then_draw_by_lua());
    EXPECT_EQ(obj_nesting_taken(), 15u);
    delete a;
    obj_nesting_frame_begin();
}

// An object that nests one deep (a module: its update and draw hold what a
// second one would change) runs once: the ask from inside is refused with a
// text naming it, and the depth is back to 0 after.
TEST_F(obj_ui_tree, an_object_nesting_one_deep_is_not_entered_again_while_it_runs)
{
    auto* obj = new c_self_drawing;
    obj->_script_depth_max = 1;
    lua_ref_error_set(nullptr);
    EXPECT_TRUE(obj->update_then_draw_by_lua());
    EXPECT_EQ(obj->runs, 1);
    ASSERT_EQ(obj->answers.size(), 1u);
    EXPECT_FALSE(obj->answers.front());
    const std::string text = lua_ref_error_get() ? lua_ref_error_get() : "";
    EXPECT_NE(text.find(obj->get_label()), std::string::npos) << text;
    EXPECT_NE(text.find("runs its own update or draw: refused"), std::string::npos) << text;
    EXPECT_EQ(obj->_script_depth, 0u);
    {
        const c_obj_script_depth outer(obj);
        const c_obj_script_depth inner(obj);
        EXPECT_TRUE(outer.entered());
        EXPECT_FALSE(inner.entered());
    }
    EXPECT_EQ(obj->_script_depth, 0u);
    delete obj;
}

// ---------------------------------------------------------------- tree thread

// Once a thread is the tree's, another one makes, loads and deletes no
// object: each ask is refused with one line naming its caller, and the
// objects stay as they were. With no tree thread set every thread counts.
TEST_F(obj_ui_tree, objects_are_made_loaded_and_deleted_on_the_tree_thread_only)
{
    auto* obj = new c_tree_thing;
    const INT32 live = c_obj_ui::nb_live;
    c_obj_ui::tree_thread_set(true);
    EXPECT_TRUE(c_obj_ui::on_tree_thread());
    print_probe probe;
    bool on_tree = true;
    c_obj_ui* made = nullptr;
    c_obj_ui* made_new = nullptr;
    bool deleted = true;
    INT32 loaded = 0;
    std::thread worker([&] {
        on_tree = c_obj_ui::on_tree_thread();
        made = c_tree_thing::get_factory()->create_obj();
        made_new = c_obj_ui::obj_new<c_tree_thing>(nullptr);
        deleted = c_obj_ui::delete_unless_held(obj, "worker_delete");
        loaded = obj->load("nowhere.tree_thing");
    });
    worker.join();
    EXPECT_FALSE(on_tree);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(made_new, nullptr);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(loaded, -1);
    EXPECT_EQ(c_obj_ui::nb_live, live);
    EXPECT_EQ(probe.count("off the view thread"), 4) << probe.lines().size();
    EXPECT_TRUE(probe.has("c_factory_base::create_obj() can't make"));
    EXPECT_TRUE(probe.has("c_obj_ui::obj_new() can't make"));
    EXPECT_TRUE(probe.has(std::string("worker_delete() can't delete ") + obj->get_label()));
    EXPECT_TRUE(probe.has("c_obj_ui::load() can't load"));
    // No tree thread: the worker's asks are taken.
    c_obj_ui::tree_thread_set(false);
    std::thread free_worker([&] {
        on_tree = c_obj_ui::on_tree_thread();
        made = c_tree_thing::get_factory()->create_obj();
    });
    free_worker.join();
    EXPECT_TRUE(on_tree);
    ASSERT_NE(made, nullptr);
    delete made;
    EXPECT_TRUE(c_obj_ui::delete_unless_held(obj, "test"));
}
