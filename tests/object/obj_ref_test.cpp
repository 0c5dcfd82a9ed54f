// References to objects and parameters, the reference errors kept for the
// script layer, and the lookups of objects: in the whole system and from an
// object up and down the tree. The script file name of an object, made in
// the kernel folder, is tested with the files folder (files/obj_ref_files_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "object/factory.h"
#include "object/obj_lookup_helpers.h"
#include "object/obj_lookup_hidden.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/params.h"
#include "object/registry.h"
#include "object/root.h"
#include "object_model_fixture.h"

namespace {

// The order of the rows is the index of each parameter: gain is 0 and count is 1. param_bind and
// the tests fetch them by these numbers, so a row added or moved here means changes there too.
const c_param_def ref_defs[] = {
    {param_type::Fp32, "gain", 1, 0.5f, 0, 10},
    {param_type::Int32, "count", 0, 1, 0, 100},
};

// An object with two parameters.
class c_ref_thing : public c_obj_ui {
public:
    // The 2 is the number of rows in ref_defs and must follow that table. The call sits in this
    // class's own constructor, so a virtual call made from within it reaches the param_bind below,
    // not a base version.
    c_ref_thing() : c_obj_ui(get_factory()) { param_init_with(ref_defs, 2); }
    static c_factory_base* get_factory()
    {
        // A function-local static is built at the first call and kept, so each call gives the same
        // factory. The parent's factory is an argument, hence built before this one. The other
        // classes here follow the same pattern.
        static c_factory<c_ref_thing> factory("ref_thing", c_obj_ui::get_factory(), "Ref Thing", "ref_thing",
                                              nullptr);
        return &factory;
    }
    // Ties each parameter to a member by position, with the types matching ref_defs: Fp32 on a
    // FLOAT32, Int32 on an INT32. The parameters hold addresses inside this object, so they are
    // good only while it lives.
    void param_bind() override
    {
        _params.get_param(0)->value = &gain;
        _params.get_param(1)->value = &count;
    }
    FLOAT32 gain = 0;
    INT32 count = 0;
};

// Two classes for the tree lookups, and a third one met only once.
class c_look_group : public c_obj_ui {
public:
    c_look_group() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_look_group> factory("look_group", c_obj_ui::get_factory(), "Look Group", nullptr,
                                               nullptr);
        return &factory;
    }
};
class c_look_item : public c_obj_ui {
public:
    c_look_item() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_look_item> factory("look_item", c_obj_ui::get_factory(), "Look Item", nullptr, nullptr);
        return &factory;
    }
};
class c_look_other : public c_obj_ui {
public:
    c_look_other() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_look_other> factory("look_other", c_obj_ui::get_factory(), "Look Other", nullptr,
                                               nullptr);
        return &factory;
    }
};

// Module classes: an abstract base "bdd" and two concrete modules.
class c_mod_base : public c_obj_ui {
public:
    // The factory comes from the derived class, so a concrete module is built with its own class
    // and not with "bdd".
    explicit c_mod_base(c_factory_base* factory) : c_obj_ui(factory) {}
    static c_factory_base* get_factory()
    {
        // The class exists as a parent for the module classes: a search for "bdd" is to accept
        // objects of the classes derived from it.
        static c_factory_abstract<c_mod_base> factory("bdd", c_obj_ui::get_factory(), "Module", nullptr, nullptr);
        return &factory;
    }
};
class c_mod_cube : public c_mod_base {
public:
    // Inside this class get_factory names its own static function, which hides the one inherited
    // from c_mod_base. Without a get_factory of its own, the class would silently pass the
    // abstract base's factory.
    c_mod_cube() : c_mod_base(get_factory()) {}
    static c_factory_base* get_factory()
    {
        // The parent here is c_mod_base's factory and not c_obj_ui's. That link is what makes a
        // cube count as a "bdd" in the lookups by class.
        static c_factory<c_mod_cube> factory("bdd_cube", c_mod_base::get_factory(), "Cube", nullptr, nullptr);
        return &factory;
    }
};
class c_mod_text : public c_mod_base {
public:
    c_mod_text() : c_mod_base(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_mod_text> factory("bdd_text", c_mod_base::get_factory(), "Text", nullptr, nullptr);
        return &factory;
    }
};

using obj_ref = object_model_test;
using obj_lookup = object_model_test;

}  // namespace

// ---------------------------------------------------------------- object references

TEST_F(obj_ref, slot_five_gives_its_reference_and_a_deleted_object_is_detected)
{
    // The root and the global node hold slots 1 and 2.
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    // With a in slot 3 and this one in slot 4, the next object lands in slot 5. The creation order
    // matters, since the reference is compared with a literal below.
    c_ref_thing* b = c_obj_ui::obj_new<c_ref_thing>(global_node());
    c_ref_thing* c = c_obj_ui::obj_new<c_ref_thing>(global_node());
    ASSERT_EQ(c->_id & OBJ_INDEX_MASK, 5u);

    // An object reference has bit 24 set and the slot in its low bits: 0x1000000 + 5 = 0x1000005.
    const UINT64 ref = c_obj_ui::get_obj_ref(c);
    EXPECT_EQ(ref, 0x1000005u);
    EXPECT_TRUE(is_obj_ref_valid(ref));
    EXPECT_EQ(obj_ref_index(ref), 5u);
    // Clears the stored error first, so that the empty text read below is the work of this lookup
    // and not a leftover of an earlier one.
    lua_ref_error_set(nullptr);
    EXPECT_EQ(obj_from_ref(ref), c);
    EXPECT_STREQ(lua_ref_error_get(), "") << "a good reference stores no error";
    EXPECT_EQ(obj_from_ref(c_obj_ui::get_obj_ref(a)), a);

    delete c;
    EXPECT_FALSE(is_obj_ref_valid(ref));
    EXPECT_EQ(obj_from_ref(ref), nullptr);
    EXPECT_STREQ(lua_ref_error_get(), "obj ref is invalid, the object was deleted");
    delete b;
    delete a;
}

// Each time a slot is taken again its generation rises, and the new
// object's reference is its own: the old reference names the deleted
// object's slot and generation and finds nothing, however often the
// creation counter came round the table (64 rounds bring a 26-bit id back
// to the same value).
TEST_F(obj_ref, a_slot_used_again_gives_a_reference_that_the_old_one_is_not)
{
    c_ref_thing* old_obj = c_obj_ui::obj_new<c_ref_thing>(global_node());
    const UINT32 slot = old_obj->_id & OBJ_INDEX_MASK;
    const UINT64 old_ref = c_obj_ui::get_obj_ref(old_obj);
    const UINT32 old_generation = obj_slot_generation(slot);
    EXPECT_EQ(old_ref, obj_ref_make(slot, old_generation));
    // The id holds more than the slot. This mask keeps the counter value, from which the loop
    // works out where the counter must stand to meet the same slot again.
    const UINT32 old_count = old_obj->_id & OBJ_ID_DEAD_MASK;  // the counter's value at its making
    // The loop moves the global creation counter by hand, so its value is kept here and put back
    // at the end.
    const UINT32 counter = c_obj_ui::nb_created;
    delete old_obj;
    struct round {
        UINT32 rounds;       // times the counter came round the table since
        UINT32 generation;   // the new object's generation above the old one
    };
    // The generation follows the times the slot was taken, not the rounds of the counter: the jump
    // from 2 rounds to 63 raises it by one only, from 2 to 3. The rounds must grow from row to
    // row, and the second number is the row's position plus 1.
    const round rounds[] = {{1, 1}, {2, 2}, {63, 3}, {64, 4}, {128, 5}};
    std::vector<UINT64> refs = {old_ref};
    for (const round& r : rounds) {
        // Creation advances the counter before using it, hence the - 1. For an old object in slot
        // 3 and one round, the counter is set to 2 + OBJ_TABLE_SIZE, the new object gets 3 +
        // OBJ_TABLE_SIZE, and its index bits give slot 3 again.
        c_obj_ui::nb_created = old_count + r.rounds * OBJ_TABLE_SIZE - 1;
        c_ref_thing* new_obj = c_obj_ui::obj_new<c_ref_thing>(global_node());
        ASSERT_EQ(new_obj->_id & OBJ_INDEX_MASK, slot) << r.rounds;
        const UINT64 new_ref = c_obj_ui::get_obj_ref(new_obj);
        EXPECT_EQ(new_ref, obj_ref_make(slot, old_generation + r.generation)) << r.rounds;
        EXPECT_LT(new_ref, 1ull << 53) << "a script number holds it exactly";
        EXPECT_EQ(obj_from_ref(new_ref), new_obj) << r.rounds;
        EXPECT_TRUE(is_obj_ref_valid(new_ref)) << r.rounds;
        // Every reference handed out for this slot so far is tried again, not just the last one,
        // so a generation that came back to an earlier value would be caught in any round.
        for (UINT64 before : refs) {
            lua_ref_error_set(nullptr);
            EXPECT_EQ(obj_from_ref(before), nullptr) << r.rounds << " " << std::hex << before;
            EXPECT_STREQ(lua_ref_error_get(), "obj ref is invalid, the object was deleted") << r.rounds;
            EXPECT_FALSE(is_obj_ref_valid(before)) << r.rounds;
        }
        // Added only after the loop above, which expects each entry to be dead while new_ref is
        // still alive.
        refs.push_back(new_ref);
        // Bits past the reference's give no object, nor a parameter.
        lua_ref_error_set(nullptr);
        // The shift binds tighter than the or, so this sets bit 53 alone. The check above showed
        // new_ref to be below that bit, so the value surely changes while slot and generation stay
        // as they were.
        EXPECT_EQ(obj_from_ref(new_ref | 1ull << 53), nullptr);
        EXPECT_STREQ(lua_ref_error_get(), "this is not a valid ref");
        EXPECT_FALSE(is_obj_ref_valid(new_ref | 1ull << 53));
        EXPECT_EQ(param_from_ref(new_ref), nullptr);
        EXPECT_STREQ(lua_ref_error_get(), "this a object ref not an param ref as expected");
        // The slot has to be empty again before the next round, which expects its own object to
        // land there.
        delete new_obj;
        EXPECT_EQ(obj_from_ref(new_ref), nullptr) << r.rounds;
    }
    // Puts the creation counter back, so that objects made later are numbered as if the jumps had
    // not taken place.
    c_obj_ui::nb_created = counter;
}

// The reference holds the generation's 32 bits: two generations that differ
// in any one bit name different objects, and the last generation's slot is
// taken no more.
TEST_F(obj_ref, the_reference_holds_the_whole_generation)
{
    // The test writes into this array directly, so it stops here if the array is not there.
    ASSERT_NE(obj_table_generation, nullptr);
    // Made and deleted only to learn the number of a slot that is free to use.
    c_ref_thing* probe_obj = c_obj_ui::obj_new<c_ref_thing>(global_node());
    const UINT32 slot = probe_obj->_id & OBJ_INDEX_MASK;
    delete probe_obj;
    // Both the slot's generation and the creation counter are global state changed below; they are
    // kept to be put back at the end.
    const UINT32 saved = obj_table_generation[slot];
    const UINT32 counter = c_obj_ui::nb_created;
    for (UINT32 bit = 0; bit < 32; bit++) {
        // All bits below the tested one are set, so adding 1 carries through them and sets just
        // that bit. For bit 5, a gets generation 31 and b gets 32; for bit 31, 0x7FFFFFFF becomes
        // 0x80000000. A reference that dropped a bit of the generation would fail one of the
        // checks.
        const UINT32 generation = (1u << bit) - 1;
        obj_table_generation[slot] = generation;
        // One below the slot, because the next creation adds 1 first and then takes the slot it
        // arrives at.
        c_obj_ui::nb_created = slot - 1;
        c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
        ASSERT_EQ(a->_id & OBJ_INDEX_MASK, slot) << bit;
        const UINT64 ref = c_obj_ui::get_obj_ref(a);
        EXPECT_EQ(obj_ref_generation(ref), generation) << bit;
        EXPECT_EQ(obj_ref_index(ref), slot) << bit;
        // Object a takes the generation as written in the table. Once it is deleted, the next
        // object in the slot finds it one higher.
        delete a;
        c_obj_ui::nb_created = slot - 1;
        c_ref_thing* b = c_obj_ui::obj_new<c_ref_thing>(global_node());
        ASSERT_EQ(b->_id & OBJ_INDEX_MASK, slot) << bit;
        EXPECT_EQ(obj_slot_generation(slot), generation + 1) << bit;
        EXPECT_NE(c_obj_ui::get_obj_ref(b), ref) << bit;
        EXPECT_EQ(obj_from_ref(ref), nullptr) << bit;
        EXPECT_EQ(obj_from_ref(c_obj_ui::get_obj_ref(b)), b) << bit;
        delete b;
    }
    // The last generation: its object lives, and once it is gone the slot
    // stays empty.
    obj_table_generation[slot] = OBJ_GENERATION_LAST - 1;
    // By the same rule this object lives with OBJ_GENERATION_LAST - 1, and its deletion brings the
    // slot to OBJ_GENERATION_LAST, the value at which it is given out no more.
    c_obj_ui::nb_created = slot - 1;
    c_ref_thing* last = c_obj_ui::obj_new<c_ref_thing>(global_node());
    ASSERT_EQ(last->_id & OBJ_INDEX_MASK, slot);
    const UINT64 last_ref = c_obj_ui::get_obj_ref(last);
    // Even the highest generation an object can have keeps the reference under 2^53, the range in
    // which a double holds every integer exactly.
    EXPECT_LT(last_ref, 1ull << 53);
    EXPECT_EQ(obj_from_ref(last_ref), last);
    delete last;
    // Points the counter at the spent slot once more, so that the next object would land there if
    // the slot were still in use.
    c_obj_ui::nb_created = slot - 1;
    c_ref_thing* after = c_obj_ui::obj_new<c_ref_thing>(global_node());
    EXPECT_NE(after->_id & OBJ_INDEX_MASK, slot) << "a spent slot is passed over";
    EXPECT_EQ(obj_table_get(slot), nullptr);
    delete after;
    // Without this the slot would stay spent for everything that runs later in the same process.
    obj_table_generation[slot] = saved;
    c_obj_ui::nb_created = counter;
}

// Goes through the ways a number can fail as an object reference: zero, the wrong kind, no known
// kind, and the right kind with no living object behind it.
TEST_F(obj_ref, bad_object_references_store_their_reason)
{
    struct row {
        UINT32 ref;
        const char* error;
    };
    // Bit 24 decides the kind. 0x2000001 lacks it and reads as a parameter reference; 0x4000001
    // and 0xFE000001 lack it too and are neither kind. With bit 24 set, the bits above it belong
    // to the generation, starting at its bit 4: 0x3000001 has one of them, 1 << 4 = 16, and
    // 0xFF000001 has seven, 0x7F << 4 = 0x7F0. Those two name the root's slot but not its
    // generation.
    const row rows[] = {
        {0, "object ref should not be 0"},
        {0x2000001, "this a param ref not an object ref as expected"},
        {0x2000000, "this a param ref not an object ref as expected"},
        {0x4000001, "this is not a valid ref"},
        {0xFE000001, "this is not a valid ref"},
        {0x3000001, "obj ref is invalid, the object was deleted"},   // the root's slot, generation 16
        {0xFF000001, "obj ref is invalid, the object was deleted"},  // the root's slot, generation 0x7F0
        {0x1000000, "obj ref is invalid, the object was deleted"},   // slot 0 is never used
        {0x1100000, "obj ref is invalid, the object was deleted"},   // slot past the table
        {0x10FFFFF, "obj ref is invalid, the object was deleted"},   // empty slot
    };
    for (const row& r : rows) {
        lua_ref_error_set(nullptr);
        EXPECT_EQ(obj_from_ref(r.ref), nullptr) << std::hex << r.ref;
        EXPECT_STREQ(lua_ref_error_get(), r.error) << std::hex << r.ref;
        EXPECT_FALSE(is_obj_ref_valid(r.ref)) << std::hex << r.ref;
    }
    // The root is a live object in slot 1.
    EXPECT_TRUE(is_obj_ref_valid(0x1000001));
    // The same slot as in two rows above, now with the right generation, which shows that those
    // rows failed on the generation alone.
    EXPECT_EQ(obj_from_ref(0x1000001), c_root::root);
}

TEST_F(obj_ref, the_header_mark_is_counted_once_per_object)
{
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    // The count is global and may already include other objects, so the test compares with this
    // starting value and not with zero.
    const INT32 marked = c_obj_ui::nb_ref_marked;
    const UINT64 first = c_obj_ui::get_obj_ref(a);
    EXPECT_TRUE(a->get_param_header()->flags & PARAM_REFERENCED);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked + 1);
    EXPECT_EQ(c_obj_ui::get_obj_ref(a), first);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked + 1) << "a second request marks nothing more";

    // Takes back the mark and its share of the count; the object itself lives on and can be marked
    // again, as happens further down.
    c_obj_ui::remove_obj_ref(a);
    EXPECT_FALSE(a->get_param_header()->flags & PARAM_REFERENCED);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked);
    c_obj_ui::remove_obj_ref(a);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked) << "an unmarked object leaves the count alone";

    // An object destroyed with its mark takes it out of the count.
    c_obj_ui::get_obj_ref(a);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked + 1);
    delete a;
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked);

    print_probe probe;
    // A null pointer is reported in the printed output. The probe is made just before, to catch
    // the text of this call.
    c_obj_ui::remove_obj_ref(nullptr);
    EXPECT_TRUE(probe.has("c_obj_ui::remove_obj_ref() called with a null pointer, returning"));
}

// None of these addresses holds an object, so get_obj_ref has to refuse them from the bits of the
// pointer alone. Each refusal prints two messages: the reason, then the general one.
TEST_F(obj_ref, a_pointer_that_cannot_be_an_object_gives_zero_with_two_errors)
{
    struct row {
        uintptr_t bits;
        const char* reason;
    };
    // The first two rows are null and 4095, the last address below 4096. The others are refused
    // for their bit pattern, with one of two reasons.
    std::vector<row> rows = {
        {0, "no way pointer can be so low"},
        {4095, "no way pointer can be so low"},
        {0xCDCDCDCDu, "uninitialized pointer"},
        {0xABABABABu, "pointer is fucked up"},
        {0xFEEEFEEEu, "pointer is fucked up"},
    };
    // Here the pattern fills only the upper 32 bits and the lower half is a plain 0x10000, so a
    // check of the lower half alone would let them through. Such values do not fit a 32-bit
    // pointer, hence the condition.
    if (sizeof(uintptr_t) == 8) {
        rows.push_back({static_cast<uintptr_t>(0xCDCDCDCDull << 32 | 0x10000u), "uninitialized pointer"});
        rows.push_back({static_cast<uintptr_t>(0xFEEEFEEEull << 32 | 0x10000u), "pointer is fucked up"});
    }
    const INT32 marked = c_obj_ui::nb_ref_marked;
    for (const row& r : rows) {
        print_probe probe;
        EXPECT_EQ(c_obj_ui::get_obj_ref(reinterpret_cast<c_obj_ui*>(r.bits)), 0u) << std::hex << r.bits;
        EXPECT_TRUE(probe.has(r.reason)) << std::hex << r.bits;
        EXPECT_TRUE(probe.has("c_obj_ui::get_obj_ref() with a fucked pointer this should never happen, we return 0 "
                              "but this is a problem"));
    }
    // A refused pointer must leave the count of marked objects as it was.
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked);
}

// ---------------------------------------------------------------- parameter references

TEST_F(obj_ref, a_parameter_keeps_its_reference_until_it_is_removed)
{
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    c_param* gain = a->_params.get_param(0);
    c_param* count = a->_params.get_param(1);

    EXPECT_EQ(c_param::get_ref(nullptr), 0u);
    // A parameter reference is 2 in the top byte and the table position plus 1 in the low 24 bits.
    // In an empty table, gain would get 0x2000001 and count 0x2000002.
    const UINT32 ref = c_param::get_ref(gain);
    EXPECT_EQ(ref >> 24, 2u);
    // The new entry is the last one in the table, so its position plus 1 equals the table's size.
    EXPECT_EQ(ref & 0xFFFFFF, static_cast<UINT32>(param_ref_table.size())) << "position in the table plus 1";
    EXPECT_EQ(param_ref_index(ref), static_cast<UINT32>(param_ref_table.size()) - 1);
    EXPECT_EQ(c_param::get_ref(gain), ref) << "asked twice, the same reference";
    EXPECT_TRUE(gain->flags & PARAM_REFERENCED);
    EXPECT_TRUE(is_param_ref_valid(ref));
    EXPECT_EQ(param_from_ref(ref), gain);

    const UINT32 other = c_param::get_ref(count);
    EXPECT_EQ(other, ref + 1);

    // Only gain's entry stops answering. The table does not close the gap, otherwise count's
    // reference would now point to the wrong position.
    c_obj_ui::remove_param_ref(gain);
    EXPECT_FALSE(gain->flags & PARAM_REFERENCED);
    EXPECT_FALSE(is_param_ref_valid(ref));
    EXPECT_EQ(param_from_ref(ref), nullptr);
    EXPECT_STREQ(lua_ref_error_get(), "param ref is invalid, the param was deleted");
    EXPECT_EQ(param_from_ref(other), count) << "the other reference is untouched";

    // The parameter gets a new entry at the end. In the example of an empty table this is
    // 0x2000003, while 0x2000001 stays dead although the same parameter is referenced again.
    const UINT32 again = c_param::get_ref(gain);
    EXPECT_GT(again & 0xFFFFFF, other & 0xFFFFFF) << "positions are never reused";
    EXPECT_EQ(param_from_ref(again), gain);

    // Destroying the object drops the references into its parameters.
    delete a;
    // Both references are dropped with the object, though neither was removed by hand this time.
    EXPECT_EQ(param_from_ref(again), nullptr);
    EXPECT_STREQ(lua_ref_error_get(), "param ref is invalid, the param was deleted");
    EXPECT_EQ(param_from_ref(other), nullptr);
}

TEST_F(obj_ref, bad_parameter_references_store_their_reason)
{
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    // Puts at least one entry in the table, so that the last position used for the limit checks
    // below really holds a parameter.
    c_param::get_ref(a->_params.get_param(0));
    const UINT32 size = static_cast<UINT32>(param_ref_table.size());
    struct row {
        UINT32 ref;
        const char* error;
    };
    // The low 24 bits hold the position plus 1, so size + 1 means position size, the first one
    // past the end. The last rows have another top byte than 2 and fail on the kind before any
    // position matters.
    const row rows[] = {
        // Position 0 - 1 wraps to 0xFFFFFFFF.
        {0x2000000, "bigger than number of param ref"},
        {0x2000000 | (size + 1), "bigger than number of param ref"},
        {0x2FFFFFF, "bigger than number of param ref"},
        {0x1000001, "this a object ref not an param ref as expected"},
        {0, "param ref should not be 0"},
        {0x4000000, "this is not a valid ref"},
        {0x7, "this is not a valid ref"},
    };
    for (const row& r : rows) {
        lua_ref_error_set(nullptr);
        EXPECT_EQ(param_from_ref(r.ref), nullptr) << std::hex << r.ref;
        EXPECT_STREQ(lua_ref_error_get(), r.error) << std::hex << r.ref;
        EXPECT_FALSE(is_param_ref_valid(r.ref)) << std::hex << r.ref;
    }
    // The counterpart of the size + 1 row: size means position size - 1, the last entry, made
    // above for gain.
    EXPECT_TRUE(is_param_ref_valid(0x2000000 | size));
    delete a;
}

TEST_F(obj_ref, removing_a_reference_that_is_not_there_is_reported)
{
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    c_param* gain = a->_params.get_param(0);
    {
        print_probe probe;
        c_obj_ui::remove_param_ref(nullptr);
        EXPECT_TRUE(probe.has("c_obj_ui::remove_param_ref() param is a nullptr"));
    }
    {
        print_probe probe;
        // This parameter never had a reference, so the missing mark is enough to report it.
        c_obj_ui::remove_param_ref(gain);
        EXPECT_TRUE(probe.has("c_obj_ui::remove_param_ref() param is not referenced"));
    }
    {
        // Marked without a map entry: reported, and the mark stays.
        gain->flags |= PARAM_REFERENCED;
        // The probe starts after the mark is set by hand, leaving the parameter in a state get_ref
        // does not produce: marked, but with no entry to find.
        print_probe probe;
        c_obj_ui::remove_param_ref(gain);
        EXPECT_TRUE(probe.has("c_obj_ui::remove_param_ref() don't find the param in map_ref_params"));
        EXPECT_TRUE(gain->flags & PARAM_REFERENCED);
        // The mark was set by hand, so it is cleared by hand before the object is destroyed.
        gain->flags &= ~PARAM_REFERENCED;
    }
    delete a;
}

// Fills the table artificially to reach its limit, from both sides: no position left, then exactly
// one.
TEST_F(obj_ref, a_full_reference_table_gives_no_more_references)
{
    c_ref_thing* a = c_obj_ui::obj_new<c_ref_thing>(global_node());
    // The table is shared by all parameters, so its size is kept and the entries added here are
    // cut off again.
    const size_t kept = param_ref_table.size();
    // REF_INDEX_MASK is 0xFFFFFF and a reference stores the position plus 1, so the last usable
    // position is 0xFFFFFE and a table of 0xFFFFFF entries is full. One more would need 0x1000000,
    // which no longer fits in 24 bits and would run into the kind.
    param_ref_table.resize(REF_INDEX_MASK, nullptr);  // every 24-bit position used
    print_probe probe;
    EXPECT_EQ(c_param::get_ref(a->_params.get_param(0)), 0u);
    EXPECT_TRUE(probe.has("c_param::get_ref() the table of param ref is full"));
    EXPECT_FALSE(a->_params.get_param(0)->flags & PARAM_REFERENCED);
    // The refused request must not have added an entry either.
    EXPECT_EQ(param_ref_table.size(), static_cast<size_t>(REF_INDEX_MASK));
    param_ref_table.resize(kept);
    // Cutting the size alone keeps the capacity of a vector; this asks for the memory of some 16
    // million entries to be given back.
    param_ref_table.shrink_to_fit();

    // One position short of full: the last reference is 0x2FFFFFF.
    param_ref_table.resize(REF_INDEX_MASK - 1, nullptr);
    // The new entry takes position 0xFFFFFE, and adding 1 gives 0xFFFFFF, the largest value the 24
    // bits can hold.
    const UINT32 last = c_param::get_ref(a->_params.get_param(0));
    EXPECT_EQ(last, 0x2FFFFFFu);
    EXPECT_EQ(param_from_ref(last), a->_params.get_param(0));
    // Deleted before the table is cut, because the object's destruction drops its parameter's
    // reference and that entry sits at the very end.
    delete a;
    param_ref_table.resize(kept);
    param_ref_table.shrink_to_fit();
}

// ---------------------------------------------------------------- lookups in the whole system

TEST_F(obj_lookup, by_registry_key_then_by_symbolic_name)
{
    // Only this object gets a registry key as well as a symbolic name. The other two share a name,
    // and their creation order decides which is found first.
    c_look_item* keyed = make<c_look_item>(global_node(), "alpha");
    c_look_item* second = make<c_look_item>(global_node(), "beta");
    c_look_item* twin = make<c_look_item>(global_node(), "beta");
    sign_key(keyed, "shows/alpha.look");

    EXPECT_EQ(obj_find("shows/alpha.look"), keyed);
    EXPECT_EQ(obj_find("shows/ALPHA.look"), nullptr) << "keys compare with case";
    EXPECT_EQ(obj_find("absent"), nullptr);
    EXPECT_EQ(obj_find(nullptr), nullptr);

    EXPECT_EQ(obj_find_by_name_symbo("beta"), second) << "the lowest slot wins";
    EXPECT_EQ(obj_find_by_name_symbo(o_str("beta")), second);
    EXPECT_EQ(obj_find_by_name_symbo("bet"), nullptr) << "same length needed";
    EXPECT_EQ(obj_find_by_name_symbo("Beta"), nullptr);
    EXPECT_EQ(obj_find_by_name_symbo(""), nullptr) << "no name finds nothing";
    EXPECT_EQ(obj_find_by_name_symbo(static_cast<C_PCHAR>(nullptr)), nullptr);

    // This lookup accepts either kind of text: the first call matches a registry key, the second a
    // symbolic name.
    EXPECT_EQ(obj_find_by_name("shows/alpha.look"), keyed);
    EXPECT_EQ(obj_find_by_name("beta"), second);
    EXPECT_EQ(obj_find_by_name("gamma"), nullptr);

    // Once the first holder of the name is gone, the same search moves on to the next slot with
    // that name.
    delete second;
    EXPECT_EQ(obj_find_by_name_symbo("beta"), twin);
    delete keyed;
    EXPECT_EQ(obj_find("shows/alpha.look"), nullptr) << "the destruction signs the key out";
    delete twin;
}

TEST_F(obj_lookup, by_class_the_oldest_object_of_the_class_or_a_derived_one)
{
    // The text is made before the cubes and so is the first "bdd" met. It shares its name with a
    // cube, so that class and name have to be matched together.
    c_mod_text* text = make<c_mod_text>(global_node(), "label");
    c_mod_cube* cube = make<c_mod_cube>(global_node(), "label");
    c_mod_cube* cube2 = make<c_mod_cube>(global_node(), "box");

    EXPECT_EQ(obj_find_first_by_class_name("bdd"), text) << "any module class";
    EXPECT_EQ(obj_find_first_by_class_name("bdd_cube"), cube);
    EXPECT_EQ(obj_find_first_by_class_name("no_such_class"), nullptr);
    EXPECT_EQ(obj_find_first_by_class_name(nullptr), nullptr);
    // The call builds the factory, so the class is known and the search below fails for want of an
    // object, unlike the one for "no_such_class".
    c_look_other::get_factory();  // a class without objects
    EXPECT_EQ(obj_find_first_by_class_name("look_other"), nullptr);

    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd", "label"), text);
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd_cube", "label"), cube);
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd", "box"), cube2);
    // An object named "box" exists, but it is a cube, and a sibling class does not count as a
    // match.
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd_text", "box"), nullptr);
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd", ""), nullptr);
    EXPECT_EQ(obj_find_by_class_and_name_symbo("nothing", "box"), nullptr);

    delete text;
    EXPECT_EQ(obj_find_first_by_class_name("bdd"), cube);
    delete cube;
    delete cube2;
    EXPECT_EQ(obj_find_first_by_class_name("bdd"), nullptr);
}

TEST_F(obj_lookup, by_class_the_programs_own_defaults_are_left_out)
{
    // Made first on purpose: as the oldest cube it would win the searches below if the mark were
    // ignored.
    c_mod_cube* hidden = make<c_mod_cube>(global_node(), "label");
    obj_lookup_hide(hidden);
    EXPECT_TRUE(obj_lookup_hidden(hidden));
    EXPECT_EQ(obj_find_first_by_class_name("bdd_cube"), nullptr) << "only a hidden object";
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd_cube", "label"), nullptr);
    c_mod_text* text = make<c_mod_text>(global_node(), "label");
    // Same class and same name as the hidden object, so the only thing that can make the search
    // prefer this one is the mark.
    c_mod_cube* cube = make<c_mod_cube>(global_node(), "label");
    EXPECT_EQ(obj_find_first_by_class_name("bdd_cube"), cube);
    EXPECT_EQ(obj_find_first_by_class_name("bdd"), text);
    EXPECT_EQ(obj_find_by_class_and_name_symbo("bdd_cube", "label"), cube);
    delete text;
    EXPECT_EQ(obj_find_first_by_class_name("bdd"), cube);
    // A destroyed object's mark goes with it.
    delete hidden;
    EXPECT_FALSE(obj_lookup_hidden(hidden));
    delete cube;
}

// ---------------------------------------------------------------- lookups from an object

namespace {

// global node
//   A  (group "A")
//     A1  (item "x")
//     A2  (group "A2")
//       A21 (item "y")
//       A22 (item "x")
//   B  (other "B")
//     B1  (item "z")
struct look_tree {
    c_obj_ui* A;
    c_obj_ui* A1;
    c_obj_ui* A2;
    c_obj_ui* A21;
    c_obj_ui* A22;
    c_obj_ui* B;
    c_obj_ui* B1;

    // Parents come before their children, and siblings are made in the order of the drawing. The
    // tests rely on this order, since a search gives the first match it meets. The struct only
    // keeps pointers and deletes nothing itself.
    look_tree()
    {
        A = make<c_look_group>(global_node(), "A");
        A1 = make<c_look_item>(A, "x");
        A2 = make<c_look_group>(A, "A2");
        A21 = make<c_look_item>(A2, "y");
        A22 = make<c_look_item>(A2, "x");
        B = make<c_look_other>(global_node(), "B");
        B1 = make<c_look_item>(B, "z");
    }
};

}  // namespace

TEST_F(obj_lookup, direct_children)
{
    look_tree t;
    EXPECT_EQ(t.A->get_branch_by_class("look_item"), t.A1);
    EXPECT_EQ(t.A->get_branch_by_class("LOOK_GROUP"), t.A2) << "class names compare without case";
    EXPECT_EQ(t.A->get_branch_by_class("look_other"), nullptr);
    EXPECT_EQ(t.A21->get_branch_by_class("look_item"), nullptr) << "no children";

    // The list starts with an object that does not belong in the result, to show that the call
    // replaces the contents and does not add to them.
    std::vector<c_obj_ui*> list = {t.B};
    t.A2->get_branches_by_class("look_item", list);
    EXPECT_EQ(list, (std::vector<c_obj_ui*>{t.A21, t.A22}));
    // With no match the list comes back empty, and the two items of the call before are gone.
    t.A2->get_branches_by_class("look_group", list);
    EXPECT_TRUE(list.empty());

    EXPECT_EQ(t.A->get_branch_by_name_symbo("A2"), t.A2);
    EXPECT_EQ(t.A->get_branch_by_name_symbo("a2"), nullptr) << "symbolic names compare with case";
    EXPECT_EQ(t.A->get_branch_by_name_symbo("y"), nullptr) << "grandchildren are not direct children";
}

TEST_F(obj_lookup, up_the_tree_from_the_object_itself)
{
    look_tree t;
    EXPECT_EQ(t.A22->get_up_by_class("look_group"), t.A2);
    EXPECT_EQ(t.A2->get_up_by_class("look_group"), t.A2) << "the object itself first";
    EXPECT_EQ(t.A22->get_up_by_class("look_other"), nullptr);
    // The climb includes the top of the tree: from A22 it passes A2 and A and stops at the global
    // node, the first object of that class.
    EXPECT_EQ(t.A22->get_up_by_factory(c_node_ui::get_factory()), global_node());
    EXPECT_EQ(t.A22->get_up_by_factory(c_look_item::get_factory()), t.A22);
    EXPECT_EQ(t.A22->get_up("A"), t.A);
    EXPECT_EQ(t.A22->get_up("x"), t.A22);
    EXPECT_EQ(t.A22->get_up("B"), nullptr) << "B is not an ancestor";
}

TEST_F(obj_lookup, down_the_tree_depth_first)
{
    look_tree t;
    EXPECT_EQ(t.A->get_down_by_class("look_group"), t.A) << "the object itself before any child";
    EXPECT_EQ(t.A->get_down_by_class("look_item"), t.A1);
    EXPECT_EQ(t.A2->get_down_by_class("look_item"), t.A21);
    EXPECT_EQ(t.A->get_down_by_class("look_other"), nullptr);
    EXPECT_EQ(t.A->get_down("x"), t.A1);
    // Children are tried in order: A21 is named "y" and fails, then A22 matches. From A the same
    // name gave A1, which comes before A2.
    EXPECT_EQ(t.A2->get_down("x"), t.A22);
    // An object named "z" exists, but under B, and a search downward does not leave the branch of
    // A.
    EXPECT_EQ(t.A->get_down("z"), nullptr);

    // From the object, then from each ancestor.
    EXPECT_EQ(t.A21->get_by_class("look_item"), t.A21);
    EXPECT_EQ(t.A21->get_by_class("look_group"), t.A2);
    // Nothing fits in A21, A2 or A, so the search reaches the global node, and going down from
    // there finds B.
    EXPECT_EQ(t.A21->get_by_class("look_other"), t.B);
    EXPECT_EQ(t.A21->get_by_class("no_class"), nullptr);
}

TEST_F(obj_lookup, by_class_and_name_in_a_branch_and_near_an_object)
{
    look_tree t;
    EXPECT_EQ(t.A->find_in_branch("look_item", "x"), t.A1);
    EXPECT_EQ(t.A->find_in_branch("look_group", "x"), nullptr) << "both must match";
    // The last argument is an object to pass over. With A1 skipped, the search goes on into A2 and
    // finds the other item named "x".
    EXPECT_EQ(t.A->find_in_branch_skip("look_item", "x", t.A1), t.A22);
    EXPECT_EQ(t.A->find_in_branch_skip("look_item", "x", t.A2), t.A1);
    EXPECT_EQ(t.A->find_in_branch_skip("look_item", "y", t.A2), nullptr) << "the skipped subtree is not entered";

    // A2 and A hold no "z", so the search climbs to the global node and goes down into B. The null
    // means that nothing is skipped.
    EXPECT_EQ(t.A2->find_in_tree_up("look_item", "z", nullptr), t.B1);
    EXPECT_EQ(t.A->find_in_tree_up("look_item", "x", t.A1), t.A22);

    struct row {
        c_obj_ui* from;
        const char* class_name;
        const char* name;
        c_obj_ui* expected;
    };
    // The branch is widened one ancestor at a time, so the nearest match wins. From A21, "x" gives
    // A22, because A2 is searched before A, where A1 would come first. From B1, B has no "x", so
    // the search starts again at the global node and meets A1 before A22.
    const row rows[] = {
        {t.A21, "look_item", "y", t.A21},   // the object itself
        {t.A21, "look_item", "x", t.A22},   // a sibling
        {t.A1, "look_item", "y", t.A21},    // in a sibling's subtree
        {t.A22, "look_item", "z", t.B1},    // up to the global node, then down
        {t.B1, "look_item", "x", t.A1},     // depth first from the global node
        {t.A21, "look_group", "A", t.A},
        {t.A21, "look_item", "none", nullptr},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.from->find_near(r.class_name, r.name), r.expected) << r.class_name << " " << r.name;
}

TEST_F(obj_lookup, by_class_prefix_and_the_nearest_module)
{
    look_tree t;
    // The number is the length of the prefix: the 6 characters of "look_i" match "look_item". The
    // name must still match in full.
    EXPECT_EQ(global_node()->find_down_by_class_prefix("look_i", 6, "x"), t.A1);
    // The prefix fits the groups, but none of them is named "x".
    EXPECT_EQ(global_node()->find_down_by_class_prefix("look_g", 6, "x"), nullptr);
    EXPECT_EQ(global_node()->find_down_by_class_prefix("LOOK_I", 6, "x"), nullptr) << "prefixes compare with case";
    // A prefix of 16 characters cannot match the 9 of "look_item", even though the class name is
    // its beginning.
    EXPECT_EQ(global_node()->find_down_by_class_prefix("look_item_longer", 16, "x"), nullptr);
    EXPECT_EQ(global_node()->find_down_by_class_prefix("", 0, "x"), nullptr) << "n = 0: only a class without name";

    EXPECT_EQ(t.A21->find_near_by_class_prefix("look_i", 6, "x"), t.A22);
    EXPECT_EQ(t.A21->find_near_by_class_prefix("look_i", 6, "z"), t.B1);
    EXPECT_EQ(t.A21->find_near_by_class_prefix("look_g", 6, "A"), t.A);

    // Two modules of the same name; a plain object of that name nearer.
    c_obj_ui* near_module = make<c_mod_cube>(t.A2, "cube");
    // The two modules are of different concrete classes, so only what they share as modules can
    // make both of them match.
    c_obj_ui* far_module = make<c_mod_text>(t.B, "cube");
    make<c_look_item>(t.A2, "cube");
    // A2 holds both the module and the plain item named "cube", and the item must not be taken for
    // a module.
    EXPECT_EQ(find_bdd_by_name(t.A21, "cube"), near_module);
    EXPECT_EQ(find_bdd_by_name(t.B1, "cube"), far_module);
    // A1 has no children, so the search widens to A and finds the module inside A2. It does not
    // get as far as the one under B.
    EXPECT_EQ(find_bdd_by_name(t.A1, "cube"), near_module);
    EXPECT_EQ(find_bdd_by_name(t.A1, "sphere"), nullptr);
    EXPECT_EQ(find_bdd_by_name(nullptr, "cube"), nullptr);
}
