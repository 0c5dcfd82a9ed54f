// Parameter arrays and the parameter operations of an object: creation from
// the class's descriptions, positions, groups, swaps, copies, the flat value
// block, resets and the release of script references.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/params.h"
#include "object/root.h"
#include "object_model_fixture.h"

namespace {

// A string parameter takes its texts from here instead of from the numeric columns: entry 0 is the
// initial text, entry 1 the default, as the creation and reset tests show.
const char* const text_options[] = {"init", "def"};

constexpr INT32 PAR_NB = 10;
// After type and name come the default, the initial value, the minimum and the maximum: "count"
// defaults to 5, starts at 3 and stays within 0 to 100. For a group the third argument is how many
// following parameters it covers, so "group..." at position 2 with 3 spans positions 3 to 5. Tests
// refer to rows by position, so moving one shifts the expected numbers throughout.
const c_param_def par_defs[PAR_NB] = {
    c_param_def(param_type::Int32, "count", 5, 3, 0, 100),
    c_param_def(param_type::Group, "group...", 3, 0, 0, 0),
    c_param_def(param_type::Fp32, "gain", 1, 0.5f, 0, 10),
    c_param_def(param_type::Double, "scale", 2, 1, -10, 10),
    c_param_def(param_type::Bool, "on", 1, 0, 0, 1),
    c_param_def(param_type::Bit32, "mask", 0, 7, 0, 4294967295.f),
    c_param_def(param_type::String, "text", 0, 0, 0, 0, nullptr, text_options),
    c_param_def(param_type::Int32 | PARAM_TYPE_LOCKED, "locked", 0, 9, 0, 100),
    c_param_def(param_type::Int32 | PARAM_TYPE_NOT_SAVED, "nosave", 4, 2, 0, 10),
    c_param_def(param_type::Int32, "tail", 1, 0, 0, 10),
};

// A class whose ten parameters are bound to its members.
class c_par_thing : public c_obj_ui {
public:
    // The members start at values that differ from the initial values in par_defs, so a test can
    // tell a written member from an untouched one. "locked" depends on this: it must still read -1
    // after creation.
    INT32 count = -1;
    FLOAT32 gain = -1;
    double scale = -1;
    bool on = true;
    UINT32 mask = 0;
    o_str text;
    INT32 locked = -1;
    INT32 nosave = -1;
    INT32 tail = -1;
    INT32 attach_calls = 0;

    // param_init_with() is called from the body because the member initialisers have finished by
    // then. Called from the base constructor, it would have its values overwritten by the -1
    // defaults, and virtual calls would not reach the overrides below.
    c_par_thing() : c_obj_ui(get_factory()) { param_init_with(par_defs, PAR_NB); }
    ~c_par_thing() override = default;
    static c_factory_base* get_factory()
    {
        // The static is built on the first call and the same pointer is returned afterwards, so
        // objects of this class share one factory. The label "Par Thing" turns up again in the
        // header name and in the verbose trace.
        static c_factory<c_par_thing> factory("par_thing", c_obj_ui::get_factory(), "Par Thing", nullptr, nullptr);
        return &factory;
    }
    void param_bind() override { param_attach(); }
    // May run more than once per object, so it only rewrites pointers and counts its calls.
    void param_attach() override
    {
        attach_calls++;
        // Same order as par_defs, one entry per row. The group has no value of its own and gets
        // null. An entry out of place would make a parameter write its type into a member of
        // another type.
        void* values[PAR_NB] = {&count, nullptr, &gain, &scale, &on, &mask, &text, &locked, &nosave, &tail};
        // get_param() counts from 0 and leaves out the header, so index 0 is position 1.
        for (INT32 i = 0; i < PAR_NB; i++)
            _params.get_param(i)->value = values[i];
    }
    // Positions count from 1 here, because entry 0 of the array is the header. param(3) is what
    // get_param(2) returns.
    c_param* param(INT32 position) { return _params.data + position; }
};

// Another class with the same shape, for the different-class checks.
class c_par_other : public c_obj_ui {
public:
    // Uses the very same descriptions as c_par_thing but another factory, so a copy refused
    // between the two is refused for the class and not for a difference in layout. It binds no
    // members.
    c_par_other() : c_obj_ui(get_factory()) { param_init_with(par_defs, PAR_NB); }
    ~c_par_other() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_par_other> factory("par_other", c_obj_ui::get_factory(), "Par Other", nullptr, nullptr);
        return &factory;
    }
};

// Groups: closed, nested ending together, and one running past the end.
const c_param_def group_defs[PAR_NB] = {
    c_param_def(param_type::Group_closed, "closed...", 2, 0, 0, 0),
    c_param_def(param_type::Int32, "a", 0, 0, 0, 1),
    c_param_def(param_type::Int32, "b", 0, 0, 0, 1),
    c_param_def(param_type::Group, "outer...", 5, 0, 0, 0),
    c_param_def(param_type::Group, "inner...", 4, 0, 0, 0),
    c_param_def(param_type::Int32, "c", 0, 0, 0, 1),
    c_param_def(param_type::Int32, "d", 0, 0, 0, 1),
    c_param_def(param_type::Group, "past...", 5, 0, 0, 0),
    c_param_def(param_type::Int32, "e", 0, 0, 0, 1),
    c_param_def(param_type::Int32, "f", 0, 0, 0, 1),
};

class c_par_groups : public c_obj_ui {
public:
    // Group ends worked out from group_defs: position 1 covers 2 and ends at 3; 4 covers 5 and
    // ends at 9; 5 covers 4 and also ends at 9; 8 covers 5 and would end at 13, past the last
    // position, 10.
    c_par_groups() : c_obj_ui(get_factory()) { param_init_with(group_defs, PAR_NB); }
    ~c_par_groups() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_par_groups> factory("par_groups", c_obj_ui::get_factory(), nullptr, nullptr, nullptr);
        return &factory;
    }
};

// Larger than 1022, so the positions of the last parameters no longer fit in the position bits of
// the flags.
constexpr INT32 BIG_NB = 1500;
const std::vector<c_param_def>& big_defs()
{
    // Built once and kept until the program ends, so the pointer handed to param_init_with() stays
    // valid for later objects too.
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> list;
        list.reserve(BIG_NB);
        for (INT32 i = 0; i < BIG_NB; i++)
            list.emplace_back(param_type::Int32, ("p" + std::to_string(i + 1)).c_str(), 0, 0, 0, 10);
        return list;
    }();
    return defs;
}

class c_par_big : public c_obj_ui {
public:
    c_par_big() : c_obj_ui(get_factory()) { param_init_with(big_defs().data(), BIG_NB); }
    ~c_par_big() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_par_big> factory("par_big", c_obj_ui::get_factory(), nullptr, nullptr, nullptr);
        return &factory;
    }
};

using params_object = object_model_test;

}  // namespace

// ---------------------------------------------------------------- creation

TEST(params_array, zero_gives_a_header_only_and_negative_nothing)
{
    // The counts leave out the header: with zero parameters data still points at one entry, the
    // header, while nb and nb_used are 0.
    c_params empty;
    empty.init_for_obj(nullptr, 0);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.nb, 0);
    EXPECT_EQ(empty.nb_used, 0);
    EXPECT_EQ(empty.data[0].flags & PARAM_POS_MASK, 0u);
    EXPECT_EQ(empty.data[0].flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);

    // A negative count is turned down before anything is allocated, so data stays null.
    c_params refused;
    print_probe probe;
    refused.init_for_obj(nullptr, -1);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_EQ(refused.nb, 0);
    EXPECT_TRUE(probe.has("c_params::init_for_obj() we pass a negative or null nb of params."));
}

TEST(params_array, positions_chain_past_1022)
{
    c_params params;
    params.init_for_obj(nullptr, 2200);
    ASSERT_EQ(params.nb, 2200);
    // The position bits stop at 1023, which means "1023 or more" and not a place. Stepping back
    // 1023 entries from 2045 lands on 1022, which holds its own number; from 2046 it lands on
    // 1023, which needs one more step to reach the header. The cases sit on both sides of these
    // edges.
    const struct {
        INT32 position;
        UINT32 bits;
    } cases[] = {{1, 1}, {1022, 1022}, {1023, 1023}, {2045, 1023}, {2046, 1023}, {2100, 1023}, {2200, 1023}};
    for (const auto& c : cases) {
        EXPECT_EQ(params.data[c.position].flags & PARAM_POS_MASK, c.bits) << c.position;
        EXPECT_EQ(params.data[c.position].get_id(), c.position) << c.position;
    }
    EXPECT_EQ(params.data[0].get_id(), 0);
}

TEST(params_array, realloc_replaces_the_old_array)
{
    c_params params;
    params.alloc_param(3);
    print_probe probe;
    // A second allocation is reported but still carried out: the counts become 5, not 3 + 5.
    params.alloc_param(5);
    EXPECT_TRUE(probe.has("c_params::alloc_param() params already aloocated"));
    EXPECT_EQ(params.nb, 5);
    EXPECT_EQ(params.nb_used, 5);
}

TEST_F(params_object, header_names_the_object_and_links_the_run)
{
    c_par_thing* thing = new c_par_thing();
    c_param* header = thing->get_param_header();
    ASSERT_NE(header, nullptr);
    // The low bits of _id give the object's slot. It appears in the header name and is what the
    // header's block stores as obj_id.
    const UINT32 slot = thing->_id & OBJ_INDEX_MASK;
    const std::string expected = "par_thing(" + std::to_string(slot) + ")Par Thing";
    EXPECT_STREQ(header->get_name(), expected.c_str());
    // The header has its own description because its name contains the slot number and so differs
    // between objects of one class.
    EXPECT_TRUE(header->flags & PARAM_OWN_DATA);
    EXPECT_EQ(header->flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);
    ASSERT_NE(header->more, nullptr);
    EXPECT_EQ(header->more->obj_id, slot);
    // The link names the first real parameter and its count covers the run after it, so the header
    // itself is not included.
    EXPECT_EQ(header->more->link, thing->param(1));
    EXPECT_EQ(header->more->get_link_count(), static_cast<UINT32>(PAR_NB));
    EXPECT_EQ(thing->_params.nb, PAR_NB);
    EXPECT_EQ(thing->_params.nb_used, PAR_NB);
    // A parameter holds no pointer to its object in this check; get_obj() has to work from the
    // parameter alone, which is why it is tried at both ends of the run and between.
    for (INT32 p = 1; p <= PAR_NB; p++) {
        EXPECT_EQ(thing->param(p)->get_obj(), thing) << p;
        EXPECT_EQ(thing->param(p)->get_id(), p) << p;
    }
    EXPECT_EQ(thing->_factory->param_data.size(), static_cast<size_t>(PAR_NB));
    // The descriptions belong to the factory and are numbered from 0, so position 3 uses
    // param_data[2].
    EXPECT_EQ(thing->param(3)->data, thing->_factory->param_data[2]);

    thing->set_name_ui("renamed");
    thing->make_param_header_name();
    EXPECT_STREQ(header->get_name(), ("par_thing(" + std::to_string(slot) + ")renamed").c_str());
    delete thing;
}

TEST_F(params_object, every_parameter_of_1500_finds_its_owner)
{
    c_par_big* big = new c_par_big();
    ASSERT_EQ(big->_params.nb, BIG_NB);
    // Assertions rather than expectations: the first wrong position ends the test instead of
    // printing up to 1500 failures.
    for (INT32 p = 1; p <= BIG_NB; p++) {
        const c_param* param = big->_params.data + p;
        ASSERT_EQ(param->flags & PARAM_POS_MASK, static_cast<UINT32>(p < 1023 ? p : 1023)) << p;
        ASSERT_EQ(param->get_id(), p) << p;
        ASSERT_EQ(param->get_obj(), big) << p;
    }
    // The test size has to stay within the limit an object accepts, otherwise the loop above would
    // test nothing useful.
    EXPECT_LE(BIG_NB, c_obj_ui::param_nb_max);
    delete big;
}

TEST_F(params_object, groups_locks_and_level_ends)
{
    c_par_thing* thing = new c_par_thing();
    // The group at 2 covers three parameters, so its level ends at 2 + 3 = 5. The last position,
    // 10, closes the top level.
    EXPECT_TRUE(thing->param(5)->flags & PARAM_LEVEL_END);
    EXPECT_TRUE(thing->param(2)->flags & PARAM_OPEN);
    EXPECT_FALSE(thing->param(2)->flags & PARAM_LEVEL_END);
    EXPECT_TRUE(thing->param(8)->flags & PARAM_LOCKED);
    EXPECT_FALSE(thing->param(9)->flags & PARAM_LOCKED);
    EXPECT_TRUE(thing->param(PAR_NB)->flags & PARAM_LEVEL_END);
    delete thing;

    c_par_groups* groups = new c_par_groups();
    // Indexed by position, with entry 0 unused. Besides the ends at 3, 9 and 10, positions 5 and 8
    // are marked: each is a group that runs to or past the end of the group holding it, so nothing
    // follows it on its own level.
    const INT32 level_end[] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1};
    // Ordinary groups start open, at 4, 5 and 8. Position 1 is Group_closed and starts without the
    // bit.
    const INT32 open[] = {0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0};
    for (INT32 p = 1; p <= PAR_NB; p++) {
        const UINT32 flags = groups->_params.data[p].flags;
        EXPECT_EQ((flags & PARAM_LEVEL_END) != 0, level_end[p] != 0) << p;
        EXPECT_EQ((flags & PARAM_OPEN) != 0, open[p] != 0) << p;
    }
    delete groups;
}

TEST_F(params_object, creation_binds_then_sets_initial_values)
{
    c_par_thing* thing = new c_par_thing();
    // Initial values are written through the bound pointers, so binding has to come first. These
    // are the fourth column of par_defs, not the defaults: count is 3, not 5.
    EXPECT_EQ(thing->count, 3);
    EXPECT_FLOAT_EQ(thing->gain, 0.5f);
    EXPECT_DOUBLE_EQ(thing->scale, 1.0);
    EXPECT_FALSE(thing->on);
    EXPECT_EQ(thing->mask, 7u);
    EXPECT_STREQ(thing->text.c_str(), "init");
    EXPECT_EQ(thing->locked, -1);  // locked: left alone
    EXPECT_EQ(thing->nosave, 2);   // not saved, but initialised
    // Creation attaches at least twice, so an override of param_attach() must give the same result
    // when repeated.
    EXPECT_GE(thing->attach_calls, 2);

    print_probe probe;
    // A second call on an object that already has parameters is reported and leaves the array at
    // ten, not twenty.
    thing->param_init_with(par_defs, PAR_NB);
    EXPECT_TRUE(probe.has("c_obj_ui::param_init_with() _params should not exist yet."));
    EXPECT_EQ(thing->_params.nb, PAR_NB);
    delete thing;
}

// With the "Param Verbose" switch on, each object that creates its
// parameters says so with its label; off, nothing is said.
TEST_F(params_object, param_verbose_traces_each_creation)
{
    struct trace_case {
        bool verbose;
        int lines;
    };
    const trace_case cases[] = {{true, 1}, {false, 0}};
    const bool saved = param_verbose;
    for (const trace_case& c : cases) {
        param_verbose = c.verbose;
        print_probe probe;
        c_par_thing* thing = new c_par_thing();
        // The switch is global, so it is put back straight after the creation, before any check or
        // the delete can run with it changed.
        param_verbose = saved;
        EXPECT_EQ(probe.count("param_init_with for Par Thing"), c.lines) << "verbose " << c.verbose;
        delete thing;
    }
}

TEST_F(params_object, resets_to_defaults_and_initial_values)
{
    c_par_thing* thing = new c_par_thing();
    // Defaults reach "nosave" as well (2 becomes 4), but a locked parameter keeps its value.
    thing->param_set_to_def();
    EXPECT_EQ(thing->count, 5);
    EXPECT_FLOAT_EQ(thing->gain, 1.f);
    EXPECT_TRUE(thing->on);
    EXPECT_STREQ(thing->text.c_str(), "def");
    EXPECT_EQ(thing->nosave, 4);
    EXPECT_EQ(thing->locked, -1);

    thing->param_set_to_ina();
    EXPECT_EQ(thing->count, 3);
    EXPECT_FALSE(thing->on);
    EXPECT_STREQ(thing->text.c_str(), "init");
    EXPECT_EQ(thing->nosave, 4);  // not saved: left alone

    // Unlike param_set_to_ina(), this one includes parameters that are not saved, as creation
    // does: "nosave" goes from 4 back to 2.
    thing->param_init_to_ina();
    EXPECT_EQ(thing->nosave, 2);
    delete thing;
}

// ---------------------------------------------------------------- swaps

TEST_F(params_object, swap_with_the_header_is_refused)
{
    c_par_thing* thing = new c_par_thing();
    const UINT32 before = thing->param(3)->flags;
    void* value = thing->param(3)->value;
    print_probe probe;
    // The header describes the whole run, so position 0 may not take part. The flags and the value
    // pointer of the other parameter must be as before.
    thing->_params.swap_param(0, 3);
    EXPECT_TRUE(probe.has("c_params::swap_param() can't swap param with index 0, this is a header"));
    EXPECT_EQ(thing->param(3)->flags, before);
    EXPECT_EQ(thing->param(3)->value, value);
    // Here the header is the second argument, so both places have to be checked.
    thing->_params.swap_param_expand(3, 0);
    EXPECT_TRUE(probe.has("c_params::swap_param_expand() can't swap param with index 0, this is a header"));
    delete thing;
}

TEST_F(params_object, swap_moves_values_and_blocks_but_keeps_descriptions)
{
    c_par_thing* thing = new c_par_thing();
    c_param_data* data_2 = thing->param(2)->data;
    c_param_data* data_5 = thing->param(5)->data;
    // The comment lives in an extra block of the parameter, which gives the swap something to
    // carry from 2 to 5.
    thing->param(2)->set_comment("on the group");
    // Read after set_comment(), so that any flag the extra block brings is part of the comparison
    // below.
    const UINT32 flags_2 = thing->param(2)->flags;

    // Swaps an open group, whose value is null, with a bool that ends a level. The data pointers
    // stay because shared descriptions belong to the place; the values and the extra block change
    // places.
    thing->_params.swap_param(2, 5);
    EXPECT_EQ(thing->param(2)->value, &thing->on);
    EXPECT_EQ(thing->param(5)->value, nullptr);
    EXPECT_EQ(thing->param(2)->data, data_2);
    EXPECT_EQ(thing->param(5)->data, data_5);
    EXPECT_STREQ(thing->param(5)->get_comment(), "on the group");
    EXPECT_EQ(thing->param(2)->get_comment(), nullptr);
    // Flags travel, level ends and positions stay.
    EXPECT_TRUE(thing->param(5)->flags & PARAM_OPEN);
    EXPECT_TRUE(thing->param(5)->flags & PARAM_LEVEL_END);
    EXPECT_FALSE(thing->param(2)->flags & PARAM_LEVEL_END);
    // Position bits and level end are masked out since they describe the place. The remaining
    // flags at 5 must equal those that were at 2.
    EXPECT_EQ(thing->param(5)->flags & ~(PARAM_POS_MASK | PARAM_LEVEL_END),
              flags_2 & ~(PARAM_POS_MASK | PARAM_LEVEL_END));
    EXPECT_EQ(thing->param(2)->get_id(), 2);
    EXPECT_EQ(thing->param(5)->get_id(), 5);
    delete thing;
}

TEST_F(params_object, own_descriptions_travel_with_their_values)
{
    c_par_thing* thing = new c_par_thing();
    // Renaming one parameter must not rename it for the whole class, so it gets a description of
    // its own, marked PARAM_OWN_DATA.
    thing->param(3)->set_name("own_gain");
    c_param_data* own = thing->param(3)->data;
    ASSERT_TRUE(thing->param(3)->flags & PARAM_OWN_DATA);

    thing->_params.swap_param(3, 6);
    EXPECT_EQ(thing->param(6)->data, own);
    EXPECT_TRUE(thing->param(6)->flags & PARAM_OWN_DATA);
    // Position 3 falls back to the class's description for position 3, param_data[2], and not to
    // the one position 6 was using. The ownership flag goes with the private description, so
    // exactly one place owns it.
    EXPECT_EQ(thing->param(3)->data, thing->_factory->param_data[2]);
    EXPECT_FALSE(thing->param(3)->flags & PARAM_OWN_DATA);
    EXPECT_EQ(thing->param(6)->value, &thing->gain);

    // The larger position may come first. The level end stays at 10, as it marks the end of the
    // run and not the value that was there.
    thing->_params.swap_param(PAR_NB, 1);
    EXPECT_TRUE(thing->param(PAR_NB)->flags & PARAM_LEVEL_END);
    EXPECT_FALSE(thing->param(1)->flags & PARAM_LEVEL_END);

    print_probe probe;
    // 11 is one past the last position, the smallest one that has to be refused.
    thing->_params.swap_param(1, PAR_NB + 1);
    EXPECT_TRUE(probe.has("c_params::swap_param() index 1 or 11 out of range"));
    delete thing;
}

TEST_F(params_object, swap_expand_exchanges_open_bits_only)
{
    c_par_thing* thing = new c_par_thing();
    const UINT32 other_bits_2 = thing->param(2)->flags & ~PARAM_OPEN;
    // Only the open bit changes places: 2 loses it and 4 gains it, while values and the other
    // flags stay where they are.
    thing->_params.swap_param_expand(2, 4);
    EXPECT_FALSE(thing->param(2)->flags & PARAM_OPEN);
    EXPECT_TRUE(thing->param(4)->flags & PARAM_OPEN);
    EXPECT_EQ(thing->param(2)->flags & ~PARAM_OPEN, other_bits_2);
    EXPECT_EQ(thing->param(4)->value, &thing->scale);
    delete thing;
}

// ---------------------------------------------------------------- lookups

TEST_F(params_object, lookups_by_pointer_and_name)
{
    c_par_thing* thing = new c_par_thing();
    c_params& params = thing->_params;
    // Indices count from 0 at the first parameter, so -1 is free to mean "not a parameter". It is
    // returned for the header, for the entry after the last one and for null.
    EXPECT_EQ(params.get_index(params.data), -1);
    EXPECT_EQ(params.get_index(params.data + PAR_NB), PAR_NB - 1);
    EXPECT_EQ(params.get_index(params.data + PAR_NB + 1), -1);
    EXPECT_EQ(params.get_index(nullptr), -1);
    EXPECT_EQ(params.get_param(2), thing->param(3));

    const struct {
        const char* name;
        INT32 index;
    } cases[] = {{"gain", 2}, {"GAIN", 2}, {"Text", 6}, {"gai", -1}, {"gains", -1}, {"", -1}, {"tail", 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(params.get_index_by_name(c.name), c.index) << c.name;
        c_param* found = params.get_param_by_name(c.name);
        EXPECT_EQ(found, c.index < 0 ? nullptr : params.data + c.index + 1) << c.name;
    }
    // An array without data answers -1 to both lookups, even when the pointer belongs to another
    // array.
    c_params empty;
    EXPECT_EQ(empty.get_index_by_name("gain"), -1);
    EXPECT_EQ(empty.get_index(params.data + 1), -1);
    delete thing;
}

TEST_F(params_object, set_param_nb_records_the_count_in_the_header)
{
    c_par_thing* thing = new c_par_thing();
    c_param_more* more = thing->get_param_header()->more;
    // Sets bits above the low 24 to show that they survive a change of count: link_count goes from
    // 0x500000A to 0x5000004.
    more->link_count |= 0x5000000;
    // Changes only how many parameters are in use. The allocated number, nb, stays 10 and the link
    // still starts at position 1.
    thing->_params.set_param_nb(4);
    EXPECT_EQ(thing->_params.nb_used, 4);
    EXPECT_EQ(thing->_params.nb, PAR_NB);
    EXPECT_EQ(more->get_link_count(), 4u);
    EXPECT_EQ(more->link_count & 0xFF000000u, 0x5000000u);
    EXPECT_EQ(more->link, thing->param(1));

    c_params none;
    // Without an array there is no header to record the count in, so the call does nothing.
    none.set_param_nb(3);
    EXPECT_EQ(none.nb_used, 0);
    delete thing;
}

// ---------------------------------------------------------------- copies

TEST_F(params_object, copies_clamp_and_skip_locked_parameters)
{
    c_par_thing* source = new c_par_thing();
    c_par_thing* target = new c_par_thing();
    // Written straight to the member, so the limit of 100 is not applied here; the copy has to
    // apply it.
    source->count = 500;
    source->gain = 2.5f;
    source->on = true;
    source->text.set("copied");
    source->locked = 55;
    source->nosave = 7;
    source->tail = 8;

    // The two numbers are how many parameters to skip at the start and at the end: 0 and 2 copy
    // positions 1 to 8 and leave 9 and 10.
    target->cpy_params_from_skip(source, 0, 2);
    EXPECT_EQ(target->count, 100);
    EXPECT_FLOAT_EQ(target->gain, 2.5f);
    EXPECT_TRUE(target->on);
    EXPECT_STREQ(target->text.c_str(), "copied");
    EXPECT_EQ(target->locked, -1);
    EXPECT_EQ(target->nosave, 2);  // left at the end
    EXPECT_EQ(target->tail, 0);

    // Here the numbers are a 0-based start and a count, with -1 for "up to the last". A not-saved
    // parameter is copied like the others.
    target->cpy_params_from(source, 0, -1);
    EXPECT_EQ(target->nosave, 7);
    EXPECT_EQ(target->tail, 8);

    target->count = 1;
    target->cpy_params_from(source, 1, 3);  // positions 2 .. 4
    EXPECT_EQ(target->count, 1);
    // Index 8 is position 9, so only two of the 50 requested parameters exist.
    target->cpy_params_from(source, 8, 50);  // past the end: stops at nb
    delete target;
    delete source;
}

TEST_F(params_object, copies_between_classes_or_without_parameters_are_refused)
{
    c_par_thing* thing = new c_par_thing();
    c_par_other* other = new c_par_other();
    thing->count = 9;
    {
        print_probe probe;
        thing->cpy_params_from(other, 0, -1);
        EXPECT_TRUE(probe.has("Can't c_obj_ui::cpy_params_from() with object from different class"));
        EXPECT_EQ(thing->count, 9);
    }
    {
        print_probe probe;
        // A null source gets the same message as one of a different class.
        thing->cpy_params_from_skip(nullptr, 0, 0);
        EXPECT_TRUE(probe.has("Can't c_obj_ui::cpy_params_from_skip() with object from different class"));
    }
    // Borrows c_par_thing's factory, so it passes the class check, but never calls
    // param_init_with(). That way the copy reaches the next refusal, the one for missing
    // parameters.
    class c_bare : public c_obj_ui {
    public:
        c_bare() : c_obj_ui(c_par_thing::get_factory()) {}
        ~c_bare() override = default;
    };
    c_bare* bare = new c_bare();
    {
        print_probe probe;
        bare->cpy_params_from(thing, 0, -1);
        EXPECT_TRUE(probe.has("Can't c_obj_ui::cpy_params_from() from object with no param"));
    }
    delete bare;
    delete other;
    delete thing;
}

// ---------------------------------------------------------------- flat value block

TEST_F(params_object, value_block_round_trip)
{
    c_par_thing* source = new c_par_thing();
    c_par_thing* target = new c_par_thing();
    source->count = 42;
    source->gain = 3.25f;
    source->scale = -2.5;
    source->on = true;
    source->mask = 0xFFFF;
    source->locked = 12;
    source->nosave = 6;
    source->tail = 3;

    UINT8 block[PARAMS_MEM_NB * 8];
    // A known filler shows afterwards whether anything was written past the returned end.
    std::memset(block, 0xAB, sizeof block);
    UINT8* end = write_to_mem(source->_params, block, sizeof block);
    // 4 + 4 + 8 + 4 + 4 + (text: none) + 4 + 4 + 4 bytes, nothing past the
    // object's last parameter.
    EXPECT_EQ(end - block, 36);
    EXPECT_EQ(block[36], 0xAB);

    // The block holds bare values without names or types, so both sides need the same descriptions
    // in the same order. The length passed is exactly what was written.
    target->net_receive_params_from(block, end - block);
    EXPECT_EQ(target->count, 42);
    EXPECT_FLOAT_EQ(target->gain, 3.25f);
    EXPECT_DOUBLE_EQ(target->scale, -2.5);
    EXPECT_TRUE(target->on);
    EXPECT_EQ(target->mask, 0xFFFFu);
    EXPECT_EQ(target->locked, 12);  // the block ignores locks
    EXPECT_EQ(target->nosave, 6);
    EXPECT_EQ(target->tail, 3);
    delete target;
    delete source;
}

TEST_F(params_object, value_block_reads_clamp_and_stop_at_the_block_end)
{
    c_par_thing* thing = new c_par_thing();
    UINT8 block[64] = {};
    const INT32 count = 500;
    const FLOAT32 gain = 1.5f;
    std::memcpy(block, &count, 4);
    std::memcpy(block + 4, &gain, 4);
    {
        print_probe probe;
        // With 10 bytes, count takes 0 to 3 and gain 4 to 7; scale needs 8 bytes and 2 are left.
        // Reading stops at offset 8 and the values already read are kept, with count clamped from
        // 500 to 100.
        const UINT8* end = read_from_mem(thing->_params, block, 10);
        EXPECT_EQ(end - block, 8);
        EXPECT_TRUE(probe.has("read_from_mem() block too short for param scale"));
    }
    EXPECT_EQ(thing->count, 100);
    EXPECT_FLOAT_EQ(thing->gain, 1.5f);

    // A bool word other than 1 reads as false.
    UINT8 words[64] = {};
    const INT32 two = 2;
    // Offset 16 is where "on" lies: 4 for count, none for the group, 4 for gain and 8 for scale. A
    // bool takes a whole 4-byte word.
    std::memcpy(words + 16, &two, 4);
    thing->on = true;
    // A limit of 5 parameters is enough to reach "on" at position 5.
    read_from_mem(thing->_params, words, sizeof words, 5);
    EXPECT_FALSE(thing->on);

    UINT8 small[6];
    print_probe probe;
    // count fills 4 of the 6 bytes and gain does not fit in the other 2. The returned pointer
    // stays after count, so no half-written value is counted.
    UINT8* stop = write_to_mem(thing->_params, small, sizeof small);
    EXPECT_EQ(stop - small, 4);
    EXPECT_TRUE(probe.has("write_to_mem() no room left for param gain"));
    delete thing;
}

TEST_F(params_object, network_entry_points_without_network_or_data)
{
    c_par_thing* thing = new c_par_thing();
    const INT32 calls = thing->attach_calls;
    thing->net_send_params(3);  // no network object: nothing at all
    // The unchanged count shows that the call returned before binding anything.
    EXPECT_EQ(thing->attach_calls, calls);
    print_probe probe;
    // The null pointer is reported although the length given is 16.
    thing->net_receive_params_from(nullptr, 16);
    EXPECT_TRUE(probe.has("net_receive NULL pointer"));
    delete thing;
}

// ---------------------------------------------------------------- release

TEST_F(params_object, release_drops_script_references)
{
    c_par_thing* thing = new c_par_thing();
    c_param* referenced = thing->param(3);
    param_ref_table.push_back(referenced);
    const UINT32 position = static_cast<UINT32>(param_ref_table.size()) - 1;
    // Builds a reference by hand: the low 24 bits hold the table position plus 1, so slot 0 does
    // not look like "no reference".
    map_ref_params[referenced] = 0x2000000u | (position + 1);
    referenced->flags |= PARAM_REFERENCED;
    // A mark without a map entry must be reported at release, without stopping the removal of the
    // others.
    thing->param(4)->flags |= PARAM_REFERENCED;  // marked but not in the map

    thing->get_param_header()->flags |= PARAM_REFERENCED;
    // Matches the mark just put on the header, since deleting a marked object takes 1 off this
    // counter.
    c_obj_ui::nb_ref_marked++;
    const INT32 marked = c_obj_ui::nb_ref_marked;

    print_probe probe;
    delete thing;
    EXPECT_TRUE(probe.has("c_obj_ui::remove_param_ref() don't find the param in map_ref_params"));
    // The slot is set to null, not removed, so the positions held by other references remain
    // valid.
    EXPECT_EQ(param_ref_table[position], nullptr);
    // The parameter is freed by now; its address serves only as a key and must not be read
    // through.
    EXPECT_EQ(map_ref_params.count(referenced), 0u);
    EXPECT_EQ(c_obj_ui::nb_ref_marked, marked - 1);
}

// Script references taken on some places, two places swapped, the object
// deleted: every reference it had is gone from the map and the table (none
// is left naming a freed parameter).
TEST_F(params_object, release_after_a_swap_drops_every_script_reference)
{
    struct swap_case {
        std::vector<INT32> referenced;  // places given a reference
        INT32 a, b;                     // the places swapped
    };
    const swap_case cases[] = {
        {{3}, 3, 6},        // the referenced place swapped with a plain one
        {{6}, 3, 6},        // the plain place first
        {{3, 6}, 3, 6},     // both referenced
        {{2, 9}, 9, 4},     // one of two referenced, the other left alone
    };
    for (const swap_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << c.a << " " << c.b);
        // Remembered so that the slots this case adds can be cut off again at the end.
        const size_t table_before = param_ref_table.size();
        c_par_thing* thing = new c_par_thing();
        std::vector<const c_param*> places;
        std::vector<UINT32> slots;
        for (INT32 position : c.referenced) {
            c_param* p = thing->param(position);
            const UINT32 ref = c_param::get_ref(p);
            ASSERT_NE(ref, 0u);
            places.push_back(p);
            // Undoes the plus 1: a reference whose low bits are 8 sits in slot 7.
            slots.push_back((ref & 0xFFFFFF) - 1);
        }
        // Flags move in a swap while the map is keyed by the parameter's address. The mark and the
        // key have to agree afterwards, or the release would look for the reference under the
        // wrong place.
        thing->_params.swap_param(c.a, c.b);
        delete thing;
        for (size_t i = 0; i < places.size(); i++) {
            EXPECT_EQ(map_ref_params.count(places[i]), 0u);
            ASSERT_LT(slots[i], param_ref_table.size());
            EXPECT_EQ(param_ref_table[slots[i]], nullptr);
            // Does nothing when the check above passed. After a failure it keeps a stale key from
            // matching a later object allocated at the same address.
            map_ref_params.erase(places[i]);
        }
        param_ref_table.resize(table_before);
    }
}

TEST(params_array, release_empties_the_array)
{
    // The counter is shared by the whole program, so the checks compare with its value at the
    // start instead of with zero.
    const UINT32 live = *c_param::get_nb_ptr();
    c_params params;
    params.init_for_obj(nullptr, 7);
    // Seven parameters and the header make 8 counted entries.
    EXPECT_EQ(*c_param::get_nb_ptr(), live + 8);
    params.release();
    EXPECT_EQ(params.data, nullptr);
    EXPECT_EQ(params.nb, 0);
    EXPECT_EQ(params.nb_used, 0);
    EXPECT_EQ(*c_param::get_nb_ptr(), live);
}
