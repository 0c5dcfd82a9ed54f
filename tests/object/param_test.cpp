// Parameters and their descriptions: the type table, descriptions with copy
// on write, positions and owners, flags, comments, the extra block and the
// instance counters; the change sent for a parameter of an object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/root.h"

namespace {

// A parameter sharing a description it does not own.
struct shared_param {
    c_param param;
    explicit shared_param(c_param_data* data) { param.data = data; }
};

// Objects of two test classes with a table of ten parameters: a group of
// three members at position 2.
const c_param_def test_defs[] = {
    {param_type::Fp32, "speed", 1, 0.5f, 0, 10},
    {param_type::Group, "motion...", 3, 0, 0, 0},
    {param_type::Int32, "count", 0, 1, 0, 100},
    {param_type::Bool, "on", 0, 1, 0, 1},
    {param_type::Double, "scale", 1, 1, 0, 100},
    {param_type::String, "title", 0, 0, 0, 0},
    {param_type::Int32 | PARAM_TYPE_LOCKED, "fixed", 0, 3, 0, 10},
    {param_type::Group_closed, "more...", 1, 0, 0, 0},
    {param_type::UInt32, "mask", 0, 0, 0, 100},
    {param_type::Fp32, "last", 0, 0, 0, 1},
};
constexpr INT32 TEST_DEFS_NB = 10;

class param_obj : public c_obj_ui {
public:
    explicit param_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        param_init_with(test_defs, TEST_DEFS_NB);
    }
    ~param_obj() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<param_obj> factory("param_test_obj", c_obj_ui::get_factory(), "Param test", "ptest",
                                            nullptr);
        return &factory;
    }
    void param_bind() override
    {
        _params.get_param(0)->value = &speed;
        _params.get_param(2)->value = &count;
        _params.get_param(3)->value = &on;
        _params.get_param(4)->value = &scale;
        _params.get_param(5)->value = &title;
        _params.get_param(6)->value = &fixed;
        _params.get_param(8)->value = &mask;
        _params.get_param(9)->value = &last;
    }

    FLOAT32 speed = 0;
    INT32 count = 0;
    bool on = false;
    double scale = 0;
    o_str title;
    INT32 fixed = 0;
    UINT32 mask = 0;
    FLOAT32 last = 0;
};

// The network object's class: its changes are not echoed.
class net_obj : public param_obj {
public:
    net_obj() : param_obj(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<net_obj> factory("net", c_obj_ui::get_factory(), "Net test", "ntest", nullptr);
        return &factory;
    }
};

// An object without parameters.
class bare_obj : public c_obj_ui {
public:
    bare_obj() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<bare_obj> factory("param_bare_obj", c_obj_ui::get_factory(), "Bare test", "pbare",
                                           nullptr);
        return &factory;
    }
};

std::vector<std::string> sent;
void record_send(c_obj_ui*, C_PCHAR command)
{
    sent.push_back(command);
}

// Cases on objects of a model of their own.
class ParamOwner : public object_model_test {};

// A model of their own, with the focus and the command sender put back.
class ParamSend : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_send_ = param_command_send;
        saved_focus_ = param_focus.focus_obj;
        sent.clear();
    }
    void TearDown() override
    {
        param_focus.focus_obj = saved_focus_;
        param_command_send = saved_send_;
        param_obj_loading = nullptr;
        object_model_test::TearDown();
    }

private:
    void (*saved_send_)(c_obj_ui*, C_PCHAR) = nullptr;
    c_obj_ui* saved_focus_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Types

TEST(ParamTypes, TableOfTheTwentyFourTypes)
{
    struct type_row {
        INT32 type;
        const char* name;
        const char* lower;
        UINT32 kind;
        UINT32 width;
    };
    const type_row rows[] = {
        {0, "None", "none", 0, 0},
        {1, "Int8", "int8", 1, 1},
        {2, "UInt8", "uint8", 1, 1},
        {3, "Int16", "int16", 1, 1},
        {4, "Uint16", "uint16", 1, 1},
        {5, "Int32", "int32", 7, 1},
        {6, "UInt32", "uint32", 8, 1},
        {7, "Int64", "int64", 1, 1},
        {8, "UInt64", "uint64", 1, 1},
        {9, "Bool", "bool", 2, 1},
        {10, "Fp32", "fp32", 11, 1},
        {11, "Double", "double", 12, 1},
        {12, "Symbolic_negative", "symbolic_negative", 7, 1},
        {13, "Symbolic_zero", "symbolic_zero", 8, 1},
        {14, "Symbolic", "symbolic", 8, 1},
        {15, "String", "string", 13, 256},
        {16, "File_name", "file_name", 13, 256},
        {17, "Dir_name", "dir_name", 13, 256},
        {18, "Reference", "reference", 13, 256},
        {19, "Class_branch", "class_branch", 8, 1},
        {20, "Bit32", "bit32", 8, 1},
        {21, "TimeCode", "timeCode", 11, 1},
        {22, "Group", "group", 0, 0},
        {23, "Group_closed", "group_closed", 0, 0},
    };
    for (const type_row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.name, param_type_name((UINT32)r.type));
        EXPECT_STREQ(r.lower, param_type_name_lower((UINT32)r.type));
        EXPECT_EQ(r.kind, param_type_kind((UINT32)r.type));
        EXPECT_EQ(r.width, param_type_width((UINT32)r.type));
        // The bits above the type byte don't change the type.
        EXPECT_STREQ(r.name, param_type_name((UINT32)r.type | PARAM_TYPE_NOT_SAVED | PARAM_TYPE_LOCKED));
    }
    EXPECT_EQ(param_type::Group_closed, 23);
    for (UINT32 t : {24u, 100u, 255u}) {
        EXPECT_STREQ("Unknown type", param_type_name(t));
        EXPECT_EQ(0u, param_type_kind(t));
    }
}

TEST(ParamTypes, HasData)
{
    c_param_data d;
    c_param p;
    p.data = &d;
    for (INT32 t = 0; t < param_type::COUNT; t++) {
        d.type = (UINT32)t;
        bool expected = t != param_type::None && t != param_type::Group && t != param_type::Group_closed;
        EXPECT_EQ(expected, p.has_data()) << param_type_name((UINT32)t);
    }
    p.data = nullptr;
}

// ---------------------------------------------------------------------------
// Descriptions

TEST(ParamDescriptions, StaticDescriptionAndCounters)
{
    UINT32 live = *c_param_def::get_nb_ptr();
    UINT32 created = *c_param_def::get_nb_created_ptr();
    static const char* const names[] = {"a", "b"};
    {
        c_param_def def(param_type::Symbolic, nullptr, 1, 2, 0, 1, nullptr, names);
        EXPECT_EQ(0, def.name.len);
        EXPECT_EQ(live + 1, *c_param_def::get_nb_ptr());
        EXPECT_EQ(created + 1, *c_param_def::get_nb_created_ptr());
        def.init(param_type::Fp32, "speed", 3, 4, -1, 5);
        EXPECT_STREQ("speed", def.name.c_str());
        EXPECT_EQ(param_type::Fp32, def.type);
        EXPECT_EQ(nullptr, def.options);
        EXPECT_EQ(created + 1, *c_param_def::get_nb_created_ptr()) << "init does not count";

        UINT32 data_created = *c_param_data::get_nb_created_ptr();
        UINT32 copies = *c_param_data::get_nb_copies_ptr();
        c_param_data data(def);
        EXPECT_STREQ("speed", data.name.c_str());
        EXPECT_EQ((UINT32)param_type::Fp32, data.type);
        EXPECT_EQ(3.0f, data.def);
        EXPECT_EQ(4.0f, data.ina);
        EXPECT_EQ(-1.0f, data.min);
        EXPECT_EQ(5.0f, data.max);
        c_param_data copy(data);
        EXPECT_STREQ("speed", copy.name.c_str());
        EXPECT_NE(data.name.data, copy.name.data) << "the name is copied text";
        EXPECT_EQ(data_created + 2, *c_param_data::get_nb_created_ptr());
        EXPECT_EQ(copies + 1, *c_param_data::get_nb_copies_ptr());
        c_param_data empty;
        EXPECT_EQ(0u, empty.type);
        EXPECT_EQ(0, empty.name.len);
        EXPECT_EQ(nullptr, empty.on_change);
    }
    EXPECT_EQ(live, *c_param_def::get_nb_ptr());
}

TEST(ParamDescriptions, IndexOfName)
{
    static const char* const names[] = {"Red", nullptr, "", "blue"};
    EXPECT_EQ(0, c_param_data::index_of_name(names, 4, "RED"));
    EXPECT_EQ(1, c_param_data::index_of_name(names, 4, ""));
    EXPECT_EQ(1, c_param_data::index_of_name(names, 4, nullptr));
    EXPECT_EQ(3, c_param_data::index_of_name(names, 4, "Blue"));
    EXPECT_EQ(-1, c_param_data::index_of_name(names, 3, "blue"));
    EXPECT_EQ(-1, c_param_data::index_of_name(names, 4, "blu"));
    EXPECT_EQ(-1, c_param_data::index_of_name(nullptr, 4, "red"));
}

TEST(ParamDescriptions, SettersCopyOnWrite)
{
    struct setter_case {
        const char* what;
        void (*change)(c_param&);
        bool owns;  // a private description is made
        bool (*check)(const c_param_data&);
    };
    const setter_case cases[] = {
        {"ina same", [](c_param& p) { p.set_ina(2); }, false, [](const c_param_data& d) { return d.ina == 2; }},
        {"ina other", [](c_param& p) { p.set_ina(7); }, true, [](const c_param_data& d) { return d.ina == 7; }},
        {"def same", [](c_param& p) { p.set_def(1); }, false, [](const c_param_data& d) { return d.def == 1; }},
        {"def other", [](c_param& p) { p.set_def(-1); }, true, [](const c_param_data& d) { return d.def == -1; }},
        {"min other", [](c_param& p) { p.set_min(-5); }, true, [](const c_param_data& d) { return d.min == -5; }},
        {"max same", [](c_param& p) { p.set_max(10); }, false, [](const c_param_data& d) { return d.max == 10; }},
        {"max other", [](c_param& p) { p.set_max(50); }, true, [](const c_param_data& d) { return d.max == 50; }},
        {"name same", [](c_param& p) { p.set_name("gain"); }, false,
         [](const c_param_data& d) { return std::strcmp(d.name.c_str(), "gain") == 0; }},
        {"name other case", [](c_param& p) { p.set_name("Gain"); }, true,
         [](const c_param_data& d) { return std::strcmp(d.name.c_str(), "Gain") == 0; }},
        {"name o_str", [](c_param& p) { p.set_name_o_str(o_str("level")); }, true,
         [](const c_param_data& d) { return std::strcmp(d.name.c_str(), "level") == 0; }},
        {"type same", [](c_param& p) { p.set_type(param_type::Fp32); }, false,
         [](const c_param_data& d) { return d.type == (param_type::Fp32 | PARAM_TYPE_LOCKED); }},
        {"type other", [](c_param& p) { p.set_type(param_type::Double); }, true,
         [](const c_param_data& d) { return d.type == (param_type::Double | PARAM_TYPE_LOCKED); }},
        {"saved same", [](c_param& p) { p.set_saved(true); }, false,
         [](const c_param_data& d) { return !(d.type & PARAM_TYPE_NOT_SAVED); }},
        {"saved other", [](c_param& p) { p.set_saved(false); }, true,
         [](const c_param_data& d) { return (d.type & PARAM_TYPE_NOT_SAVED) != 0; }},
        {"def_ina_min_max", [](c_param& p) { p.set_def_ina_min_max(9, 8, 7, 6); }, false,
         [](const c_param_data& d) { return d.def == 9 && d.ina == 8 && d.min == 7 && d.max == 6; }},
    };
    for (const setter_case& c : cases) {
        SCOPED_TRACE(c.what);
        c_param_def def(param_type::Fp32 | PARAM_TYPE_LOCKED, "gain", 1, 2, 0, 10);
        c_param_data shared(def);
        shared_param a(&shared);
        shared_param b(&shared);
        c.change(a.param);
        EXPECT_EQ(c.owns, (a.param.flags & PARAM_OWN_DATA) != 0);
        EXPECT_EQ(c.owns, a.param.data != &shared);
        EXPECT_TRUE(c.check(*a.param.data));
        // The other parameter of the class sees the change only through a
        // shared description.
        EXPECT_EQ(b.param.data, &shared);
        if (c.owns) {
            EXPECT_STREQ("gain", shared.name.c_str());
            EXPECT_EQ(2.0f, shared.ina);
            EXPECT_EQ(10.0f, shared.max);
            EXPECT_EQ((UINT32)(param_type::Fp32 | PARAM_TYPE_LOCKED), shared.type);
        }
    }
}

TEST(ParamDescriptions, PrivateCopyIsKeptAndUnorderedCountsAsChange)
{
    c_param_def def(param_type::Fp32, "x", NAN, 0, 0, 1);
    c_param_data shared(def);
    shared_param a(&shared);
    UINT32 copies = *c_param_data::get_nb_copies_ptr();
    a.param.set_def(NAN);  // NaN never equals NaN
    EXPECT_TRUE(a.param.flags & PARAM_OWN_DATA);
    EXPECT_EQ(copies + 1, *c_param_data::get_nb_copies_ptr());
    c_param_data* own = a.param.data;
    a.param.set_max(3);
    a.param.set_name("y");
    EXPECT_EQ(own, a.param.data) << "one private copy per parameter";
    EXPECT_EQ(copies + 1, *c_param_data::get_nb_copies_ptr());
    EXPECT_EQ(1.0f, shared.max);
}

TEST(ParamDescriptions, ParameterWithoutDescription)
{
    c_param p;
    p.set_name("header(1)label");
    ASSERT_NE(nullptr, p.data);
    EXPECT_TRUE(p.flags & PARAM_OWN_DATA);
    EXPECT_EQ(0u, p.get_type());
    EXPECT_STREQ("header(1)label", p.get_name());

    c_param q;
    q.set_def_ina_min_max(1, 2, 3, 4);
    ASSERT_NE(nullptr, q.data);
    EXPECT_EQ(4.0f, q.data->max);

    c_param r;
    r.set_ina(0);  // no description: one is made even for the value it would hold
    EXPECT_TRUE(r.flags & PARAM_OWN_DATA);
}

TEST(ParamDescriptions, GroupSize)
{
    c_param_def def(param_type::Group, "value_00_to_31...", 32, 0, 0, 0);
    c_param_data data(def);
    shared_param p(&data);
    EXPECT_EQ(32, p.param.get_group_size());
    data.type = param_type::Group_closed;
    data.def = 3.9f;
    EXPECT_EQ(3, p.param.get_group_size());
    data.type = param_type::Fp32;
    EXPECT_EQ(0, p.param.get_group_size());
}

// ---------------------------------------------------------------------------
// Positions

TEST(ParamPosition, SetPos)
{
    c_param p;
    p.flags = PARAM_LOCKED | 5;
    p.set_pos(17);
    EXPECT_EQ(PARAM_LOCKED | 17, p.flags);
    p.set_pos(1023);
    EXPECT_EQ(1023u, p.get_pos_bits());
    p.set_pos(5000);
    EXPECT_EQ(1023u, p.get_pos_bits());
    EXPECT_TRUE(p.flags & PARAM_LOCKED);
}

TEST(ParamPosition, LongArrayStepsBack)
{
    const INT32 n = 2101;
    std::unique_ptr<c_param[]> array(new c_param[n + 1]);
    for (INT32 j = 1; j <= n; j++)
        array[j].set_pos((UINT32)j);
    print_probe probe;
    for (INT32 j : {0, 1, 1022, 1023, 1024, 2045, 2046, 2047, 2100, 2101}) {
        EXPECT_EQ(j, array[j].get_id()) << j;
        EXPECT_EQ(&array[0], array[j].get_header()) << j;
    }
    EXPECT_TRUE(probe.quiet());
}

TEST(ParamPosition, ArrayTooBig)
{
    // Every position bit at 1023: no pass ends.
    const size_t n = 1023u * 1023u + 1;
    std::unique_ptr<c_param[]> array(new c_param[n]);
    for (size_t j = 0; j < n; j++)
        array[j].flags = 1023;
    array[n - 1].data = new c_param_data();
    array[n - 1].flags |= PARAM_OWN_DATA;
    array[n - 1].set_name("deep");
    print_probe probe;
    EXPECT_EQ(0, array[n - 1].get_id());
    EXPECT_TRUE(probe.has("c_param::get_id() param deep(None) this should not happen, param array is too big"));
    EXPECT_EQ(nullptr, array[n - 1].get_header());
}

// ---------------------------------------------------------------------------
// Owners, links and arrays of objects

TEST_F(ParamOwner, ParametersFindTheirObject)
{
    param_obj obj;
    ASSERT_EQ(TEST_DEFS_NB, obj._params.nb);
    for (INT32 i = 0; i < TEST_DEFS_NB; i++) {
        EXPECT_EQ(&obj, obj._params.get_param(i)->get_obj()) << i;
        EXPECT_EQ(i + 1, obj._params.get_param(i)->get_id());
    }
    EXPECT_EQ(&obj, obj.get_param_header()->get_obj());

    c_param loose;
    EXPECT_EQ(nullptr, loose.get_obj()) << "no extra block on the header";
    loose.get_more()->obj_id = 0;
    EXPECT_EQ(nullptr, loose.get_obj());
    loose.more->obj_id = 0x100000;
    EXPECT_EQ(nullptr, loose.get_obj());
    loose.more->obj_id = obj._id & PARAM_OBJ_INDEX_MASK;
    EXPECT_EQ(&obj, loose.get_obj());
}

TEST_F(ParamOwner, ArrayFlagsFromTheDescriptions)
{
    param_obj obj;
    c_param* p = obj._params.data;
    // A group of 3 at position 2 ends its level at position 5.
    EXPECT_TRUE(p[5].flags & PARAM_LEVEL_END);
    EXPECT_TRUE(p[2].flags & PARAM_OPEN);
    EXPECT_FALSE(p[8].flags & PARAM_OPEN) << "closed group";
    EXPECT_TRUE(p[9].flags & PARAM_LEVEL_END) << "end of the closed group";
    EXPECT_TRUE(p[10].flags & PARAM_LEVEL_END) << "last parameter";
    EXPECT_FALSE(p[3].flags & PARAM_LEVEL_END);
    EXPECT_TRUE(p[7].flags & PARAM_LOCKED);
    EXPECT_FALSE(p[1].flags & PARAM_LOCKED);
    EXPECT_EQ(PARAM_EXPAND_ALL, p[0].flags & PARAM_EXPAND_ALL);
}

TEST_F(ParamOwner, DescriptionChangeGivesAPrivateCopy)
{
    param_obj a;
    param_obj b;
    c_param* pa = a._params.get_param(0);
    c_param* pb = b._params.get_param(0);
    ASSERT_EQ(pa->data, pb->data) << "one description per class and position";
    pa->set_max(2);
    EXPECT_TRUE(pa->flags & PARAM_OWN_DATA);
    EXPECT_EQ(0x100000u, pa->flags & 0x100000u);
    EXPECT_NE(pa->data, pb->data);
    EXPECT_EQ(10.0f, pb->data->max);
    EXPECT_EQ(pb->data, param_obj::get_factory()->param_data[0]);
    // Writes clamp to each object's own limits.
    pa->set_value_num_from_double(5);
    pb->set_value_num_from_double(5);
    EXPECT_EQ(2.0f, a.speed);
    EXPECT_EQ(5.0f, b.speed);
}

TEST_F(ParamOwner, AttachAndLink)
{
    param_obj target;
    bare_obj bare;
    c_param p;
    p.get_more()->link_count = PARAM_COMMENT_FLAGGED | 7;
    p.attach_obj(&target);
    EXPECT_EQ(target.get_param_header(), p.more->link);
    EXPECT_EQ(PARAM_COMMENT_FLAGGED | 1u, p.more->link_count) << "high bits kept";
    EXPECT_EQ(&target, p.more->get_attached_obj());

    print_probe probe;
    p.attach_obj(&bare);
    EXPECT_TRUE(probe.has("c_param::attach_obj() obj have no param_header to attach, this should not happen"));
    EXPECT_EQ(nullptr, p.more->link);
    EXPECT_EQ(PARAM_COMMENT_FLAGGED, p.more->link_count);
    EXPECT_EQ(nullptr, p.more->get_attached_obj());

    p.attach_obj(&target);
    p.attach_obj(nullptr);
    EXPECT_EQ(nullptr, p.more->link);
    EXPECT_EQ(0u, p.more->get_link_count());

    c_param q;
    q.set_link(nullptr, 0);
    EXPECT_EQ(nullptr, q.more) << "nothing to clear";
    q.set_link(target.get_param_header() + 1, 10);
    EXPECT_EQ(10u, q.more->get_link_count());
    q.set_link(nullptr, 5);
    EXPECT_EQ(0u, q.more->get_link_count()) << "no parameter: count 0";
    q.set_link(target.get_param_header(), 3);
    q.set_link(nullptr, 0);
    EXPECT_EQ(nullptr, q.more->link);
    EXPECT_EQ(0u, q.more->get_link_count());
}

// A row attached to another object reads nothing once that object is
// destroyed, in either order of going; attached again, it follows the new
// object alone.
TEST_F(ParamOwner, AnAttachedRowReadsNothingOnceItsObjectGoes)
{
    c_param p;
    p.get_more()->link_count = PARAM_COMMENT_FLAGGED;
    {
        param_obj target;
        p.attach_obj(&target);
        ASSERT_EQ(&target, p.more->get_attached_obj());
    }
    EXPECT_EQ(nullptr, p.more->link);
    EXPECT_EQ(PARAM_COMMENT_FLAGGED, p.more->link_count) << "the flags stay";
    EXPECT_EQ(nullptr, p.more->get_attached_obj());

    // Moved to another object: the first one's end leaves it alone.
    auto first = std::make_unique<param_obj>();
    param_obj second;
    p.attach_obj(first.get());
    p.attach_obj(&second);
    first.reset();
    EXPECT_EQ(&second, p.more->get_attached_obj());
    EXPECT_EQ(second.get_param_header(), p.more->link);
    // A run set over the attachment forgets the object too.
    auto third = std::make_unique<param_obj>();
    p.attach_obj(third.get());
    p.set_link(second.get_param_header() + 1, 2);
    third.reset();
    EXPECT_EQ(2u, p.more->get_link_count());
    EXPECT_EQ(second.get_param_header() + 1, p.more->link);

    // The row goes first: the object's end later touches nothing.
    auto row = std::make_unique<c_param>();
    {
        param_obj target;
        row->attach_obj(&target);
        row.reset();
    }
    // An object's row attached to that object itself.
    auto self = std::make_unique<param_obj>();
    c_param* own = self->_params.get_param(0);
    own->attach_obj(self.get());
    EXPECT_EQ(self.get(), own->more->get_attached_obj());
    self.reset();
}

// A holder whose records live in a container that moves: the site finds
// record `key` of it at each use, or nothing past its end.
class record_holder : public param_obj {
public:
    std::vector<FLOAT32> records;
    static void* record_at(c_obj_ui* holder, intptr_t key)
    {
        auto* h = static_cast<record_holder*>(holder);
        return key >= 0 && static_cast<size_t>(key) < h->records.size() ? &h->records[static_cast<size_t>(key)]
                                                                          : nullptr;
    }
};
const param_site_kind record_site = {"test record", &record_holder::record_at};

// A row bound to a site reads and writes what its holder gives at each use:
// the record after its container moved (the old block freed), nothing while
// the holder has none for its key (read 0, a set refused), its default once
// the holder goes; a row of another object's row follows that row's storage
// through a chain and stops at PARAM_SITE_DEPTH in a loop; a plain bind
// takes the row back. The sites listed are the rows bound now.
TEST_F(ParamOwner, ARowBoundToASiteReachesItsStorageThroughItsHolderAtEachUse)
{
    param_obj owner;
    c_param* p = owner._params.get_param(0);  // Fp32 "speed", default 1
    auto holder = std::make_unique<record_holder>();
    holder->records = {0.5f, 0.25f};
    p->bind_site(holder.get(), &record_site, 1);
    EXPECT_EQ(nullptr, p->value) << "no address kept";
    EXPECT_EQ(&record_site, p->get_site_kind());
    EXPECT_EQ(1, p->get_site_key());
    EXPECT_FLOAT_EQ(0.25f, p->get_value_as_real());
    EXPECT_TRUE(p->is_value_elsewhere());
    EXPECT_EQ(holder.get(), p->get_value_holder());
    // The container moves: the row follows, reading and writing the new
    // block only.
    holder->records = std::vector<FLOAT32>(1000, 2.0f);
    EXPECT_FLOAT_EQ(2.0f, p->get_value_as_real());
    EXPECT_EQ(QVK_OK, p->set_value_num_from_double(3));
    EXPECT_FLOAT_EQ(3.0f, holder->records[1]);
    EXPECT_FLOAT_EQ(2.0f, holder->records[0]);
    // No record for the key now: no value.
    holder->records.clear();
    EXPECT_EQ(nullptr, p->storage());
    EXPECT_FLOAT_EQ(0.0f, p->get_value_as_real());
    {
        print_probe probe;
        EXPECT_NE(QVK_OK, p->set_value_num_from_double(4));
    }
    holder->records = {7.0f, 8.0f};
    EXPECT_FLOAT_EQ(8.0f, p->get_value_as_real());

    // Listed while bound, with its kind.
    const std::vector<c_param*> listed = param_sites_list();
    EXPECT_NE(std::find(listed.begin(), listed.end(), p), listed.end());

    // A row of the owner's row: that row's storage, through two sites.
    c_param* q = owner._params.get_param(9);  // Fp32 "last"
    q->bind_row_of(&owner, p->get_id());
    EXPECT_FLOAT_EQ(8.0f, q->get_value_as_real());
    q->set_value_num_from_double(0.75);
    EXPECT_FLOAT_EQ(0.75f, holder->records[1]);
    EXPECT_EQ(&param_site_row, q->get_site_kind());

    // Two rows bound to one another: no storage, and the chain stops.
    param_obj loop;
    c_param* a = loop._params.get_param(0);
    c_param* b = loop._params.get_param(9);
    a->bind_row_of(&loop, b->get_id());
    b->bind_row_of(&loop, a->get_id());
    EXPECT_EQ(nullptr, a->storage());
    EXPECT_FLOAT_EQ(0.0f, b->get_value_as_real());
    a->bind_row_of(nullptr, 0);
    b->bind_row_of(nullptr, 0);
    EXPECT_EQ(nullptr, a->get_site_kind());

    // The holder goes: the row reads its own default, the chained row the
    // same through it.
    holder.reset();
    EXPECT_TRUE(p->is_holder_gone());
    EXPECT_FLOAT_EQ(1.0f, p->get_value_as_real());
    EXPECT_FLOAT_EQ(1.0f, q->get_value_as_real());
    const std::vector<c_param*> after = param_sites_list();
    EXPECT_EQ(std::find(after.begin(), after.end(), p), after.end()) << "a gone holder's row is no site";

    // A plain bind takes a site row back to its own field.
    record_holder other;
    other.records = {5.0f};
    p->bind_site(&other, &record_site, 0);
    EXPECT_FLOAT_EQ(5.0f, p->get_value_as_real());
    p->value = &owner.speed;
    owner.speed = 6;
    EXPECT_FLOAT_EQ(6.0f, p->get_value_as_real());
    EXPECT_FALSE(p->is_value_elsewhere());
    EXPECT_EQ(nullptr, p->get_site_kind());
    const std::vector<c_param*> own = param_sites_list();
    EXPECT_EQ(std::find(own.begin(), own.end(), p), own.end());
    q->bind_row_of(nullptr, 0);
    q->value = &owner.last;
}

// A row whose value lives in another object (bind_value_in) reads and
// writes that object's field while it lives; once it is destroyed the row
// reads its own default, of each kind, and each set is refused with one
// line; bound again it follows the new holder. A row whose value was
// pointed elsewhere in between is left alone by the holder's end, a row
// that goes first leaves nothing signed in, and a swap of two rows keeps
// each one's value with its link.
TEST_F(ParamOwner, ARowWhoseValueLivesInAnotherObjectReadsItsDefaultOnceThatObjectGoes)
{
    param_obj owner;
    const struct {
        INT32 row;
        double def;  // of test_defs
    } rows[] = {{0, 1}, {2, 0}, {3, 0}, {4, 1}, {8, 0}, {9, 0}};
    for (const auto& r : rows) {
        c_param* p = owner._params.get_param(r.row);
        auto holder = std::make_unique<param_obj>();
        c_param* field = holder->_params.get_param(r.row);
        p->bind_value_in(holder.get(), field->value);
        EXPECT_EQ(holder.get(), p->get_value_holder());
        p->set_value_num_from_double(1);
        EXPECT_EQ(1.0, field->get_value_as_double()) << p->get_name() << ": written into the holder";
        EXPECT_FALSE(p->is_holder_gone());
        holder.reset();
        EXPECT_TRUE(p->is_holder_gone()) << p->get_name();
        EXPECT_EQ(r.def, p->get_value_as_double()) << p->get_name() << ": its default";
        EXPECT_EQ(&owner, p->get_value_holder());
        print_probe probe;
        EXPECT_EQ(ERR_LOCKED, p->set_value_num_from_double(0.5));
        EXPECT_EQ(ERR_LOCKED, c_param::set_value_from_str(p, "1"));
        EXPECT_EQ(2, probe.count(std::string("param ") + p->get_name() +
                                 ": the object holding its value is gone, will not change it"))
            << p->get_name();
        EXPECT_EQ(r.def, p->get_value_as_double()) << p->get_name() << ": unchanged";
        // Bound again: the new holder's field, set as before.
        param_obj again;
        p->bind_value_in(&again, again._params.get_param(r.row)->value);
        EXPECT_FALSE(p->is_holder_gone());
        EXPECT_EQ(QVK_OK, p->set_value_num_from_double(1));
        EXPECT_EQ(1.0, again._params.get_param(r.row)->get_value_as_double());
        p->bind_value_in(nullptr, nullptr);
        EXPECT_EQ(nullptr, p->value) << "unbound";
    }

    // A text row: the holder's text, then its own empty default.
    c_param* title = owner._params.get_param(5);
    {
        param_obj holder;
        title->bind_value_in(&holder, &holder.title);
        title->set_value_str("held");
        EXPECT_STREQ("held", holder.title.c_str());
    }
    o_str text;
    title->get_value_as_str(text);
    EXPECT_STREQ("", text.c_str());
    print_probe probe;
    EXPECT_EQ(ERR_LOCKED, title->set_value_str("after"));
    EXPECT_TRUE(probe.has("c_param::set_value_str() param title: the object holding its value is gone"));
    title->value = &owner.title;

    // Pointed at its own field before the holder goes: left alone.
    c_param* count = owner._params.get_param(2);
    {
        param_obj holder;
        count->bind_value_in(&holder, &holder.count);
        count->value = &owner.count;
    }
    EXPECT_FALSE(count->is_holder_gone());
    EXPECT_EQ(QVK_OK, count->set_value_num_from_double(7));
    EXPECT_EQ(7, owner.count);

    // The row goes first: the holder's end touches nothing.
    {
        param_obj holder;
        auto row = std::make_unique<c_param>();
        row->data = owner._params.get_param(2)->data;
        row->bind_value_in(&holder, &holder.count);
        row->data = nullptr;
        row.reset();
    }

    // Two rows swapped: each keeps its value and its link to its holder.
    auto a = std::make_unique<param_obj>();
    param_obj b;
    owner._params.get_param(2)->bind_value_in(a.get(), &a->count);
    owner._params.get_param(8)->bind_value_in(&b, &b.mask);
    owner._params.swap_param(3, 9);  // positions 1-based: rows 2 and 8
    c_param* moved = owner._params.get_param(8);
    EXPECT_EQ(static_cast<void*>(&a->count), moved->storage());
    a.reset();
    EXPECT_TRUE(moved->is_holder_gone()) << "the link followed the value";
    EXPECT_EQ(static_cast<void*>(&b.mask), owner._params.get_param(2)->storage());
    owner._params.swap_param(3, 9);
    owner._params.get_param(2)->bind_value_in(nullptr, nullptr);
    owner._params.get_param(2)->value = &owner.count;
    owner._params.get_param(8)->bind_value_in(nullptr, nullptr);
    owner._params.get_param(8)->value = &owner.mask;
}

// A row that shows another object's connections (show_connex_of) has that
// object's header lists, the same ones, made there when missing; its own
// lists wait and come back when it shows nothing again or once the object
// goes; a row that goes first leaves the object's lists alone.
TEST_F(ParamOwner, ARowShowingAnotherObjectsConnectionsGetsItsOwnBackOnceThatObjectGoes)
{
    param_obj owner;
    c_param* p = owner._params.get_param(2);
    auto* own = new std::vector<c_connex*>();
    p->get_more()->outs = own;
    const struct {
        bool destroy;  // the object goes, else the row shows nothing again
    } ends[] = {{false}, {true}};
    for (const auto& e : ends) {
        auto holder = std::make_unique<param_obj>();
        p->show_connex_of(holder.get());
        const c_param* header = holder->get_param_header();
        ASSERT_NE(header->more, nullptr);
        ASSERT_NE(header->more->outs, nullptr);
        ASSERT_NE(header->more->ins, nullptr);
        EXPECT_EQ(p->more->outs, header->more->outs);
        EXPECT_EQ(p->more->ins, header->more->ins);
        EXPECT_TRUE(p->is_connex_elsewhere());
        // Shown again: still the object's, the own lists still kept.
        p->show_connex_of(holder.get());
        EXPECT_EQ(p->more->outs, header->more->outs);
        if (e.destroy)
            holder.reset();
        else
            p->show_connex_of(nullptr);
        EXPECT_FALSE(p->is_connex_elsewhere()) << e.destroy;
        EXPECT_EQ(p->more->outs, own) << e.destroy;
        EXPECT_EQ(p->more->ins, nullptr) << e.destroy;
    }
    // The row goes first: the object keeps its lists.
    param_obj holder;
    {
        auto row = std::make_unique<c_param>();
        row->show_connex_of(&holder);
        EXPECT_TRUE(row->is_connex_elsewhere());
    }
    const c_param* header = holder.get_param_header();
    ASSERT_NE(header->more->outs, nullptr);
    EXPECT_TRUE(header->more->outs->empty());
    // A null or gone object shows nothing.
    c_param lone;
    lone.show_connex_of(nullptr);
    EXPECT_FALSE(lone.is_connex_elsewhere());
}

// A pointer kept past its object's end attaches nothing: the row is not
// signed into freed storage (its object's storage is read no more), with
// one line naming the row; a live object attaches as before.
TEST_F(ParamOwner, APointerToAnObjectGoneAttachesNothing)
{
    c_param p;
    p.set_name("bdd_src");
    param_obj live;
    p.attach_obj(&live);
    ASSERT_EQ(&live, p.more->get_attached_obj());
    // Storage that held an object once, the object destroyed in it.
    alignas(param_obj) unsigned char storage[sizeof(param_obj)];
    auto* gone = new (storage) param_obj;
    gone->~param_obj();
    EXPECT_FALSE(c_obj_ui::is_live(gone));
    EXPECT_TRUE(c_obj_ui::is_live(&live));
    print_probe probe;
    p.attach_obj(gone);
    EXPECT_EQ(nullptr, p.more->get_attached_obj());
    EXPECT_EQ(nullptr, p.more->link);
    EXPECT_TRUE(probe.has("c_param::attach_obj() the row bdd_src names an object that is gone: attached to nothing"));
}

TEST_F(ParamOwner, ExtraBlockObject)
{
    param_obj obj;
    c_param_more more;
    EXPECT_EQ(nullptr, more.get_obj());
    more.obj_id = obj._id & PARAM_OBJ_INDEX_MASK;
    EXPECT_EQ(&obj, more.get_obj());
}

// ---------------------------------------------------------------------------
// Flags

TEST(ParamFlags, ExpandAndMark)
{
    struct flip_case {
        UINT32 before;
        UINT32 after;
    };
    const flip_case all[] = {
        {0, PARAM_EXPAND_ALL},
        {PARAM_SHOW_INS, 0},
        {PARAM_EXPAND_ALL, 0},
        {PARAM_MARKED | 3, PARAM_MARKED | 3 | PARAM_EXPAND_ALL},
    };
    for (const flip_case& c : all) {
        c_param p;
        p.flags = c.before;
        c_param::flip_expand_all(&p);
        EXPECT_EQ(c.after, p.flags);
    }
    c_param p;
    c_param::flip_expand_in(&p);
    EXPECT_EQ(PARAM_SHOW_INS, p.flags);
    c_param::flip_expand_out(&p);
    EXPECT_EQ(PARAM_SHOW_INS | PARAM_SHOW_OUTS, p.flags);
    c_param::flip_expand_in(&p);
    EXPECT_EQ(PARAM_SHOW_OUTS, p.flags);
    p.flip_mark();
    EXPECT_TRUE(p.flags & PARAM_MARKED);
    p.flip_mark();
    EXPECT_FALSE(p.flags & PARAM_MARKED);
    p.set_mark();
    p.set_mark();
    EXPECT_TRUE(p.flags & PARAM_MARKED);
    p.clear_mark();
    EXPECT_FALSE(p.flags & PARAM_MARKED);

    print_probe probe;
    c_param::flip_expand_all(nullptr);
    c_param::flip_expand_in(nullptr);
    c_param::flip_expand_out(nullptr);
    for (const char* name : {"c_param::flip_expand_all", "c_param::flip_expand_in", "c_param::flip_expand_out"})
        EXPECT_TRUE(probe.has(std::string(name) + "() called with a null pointer, returning")) << name;
}

TEST(ParamFlags, BitValues)
{
    EXPECT_EQ(0x3FFu, PARAM_POS_MASK);
    EXPECT_EQ(0x100000u, PARAM_OWN_DATA);
    EXPECT_EQ(0x200000u, PARAM_REFERENCED);
    EXPECT_EQ(0x400000u, PARAM_LOCKED);
    EXPECT_EQ(0x800000u, PARAM_LEVEL_END);
    EXPECT_EQ(0x1000000u, PARAM_UNAVAILABLE);
    EXPECT_EQ(0x2000000u, PARAM_SHOW_OUTS);
    EXPECT_EQ(0x4000000u, PARAM_SHOW_INS);
    EXPECT_EQ(0x8000000u, PARAM_OPEN);
    EXPECT_EQ(0x10000000u, PARAM_MARKED);
    EXPECT_EQ(0x10000u, PARAM_TYPE_LOCKED);
    EXPECT_EQ(0x20000u, PARAM_TYPE_NOT_SAVED);
    EXPECT_EQ(0x40000u, PARAM_TYPE_TWO_NAMES);
}

// ---------------------------------------------------------------------------
// Names

TEST(ParamNames, NameMatches)
{
    const struct {
        const char* name;
        const char* text;
        bool expected;
    } cases[] = {
        {"Speed", "speed", true},
        {"speed", "speeds", false},
        {nullptr, "", true},
        {"", nullptr, true},
        {nullptr, "x", false},
        {"layer_01", "LAYER_02", true},  // numbered suffix
        {"layer_01", "layer", true},
        {"layer_01", "lay", false},
        {"layer_x1", "layer_02", false},  // second-to-last not a digit
        {"layer_0x", "layer_02", true},   // the last character is free
        {"a_12", "a", true},
        {"_12", "", false},  // fewer than four characters
        {"layer-01", "layer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " / " + (c.text ? c.text : "(null)"));
        EXPECT_EQ(c.expected, c_param::name_matches(c.name, c.text));
    }
}

TEST(ParamNames, ReportNamesParameterAndType)
{
    c_param_def def(param_type::Bit32, "flags", 0, 0, 0, 1);
    c_param_data data(def);
    shared_param p(&data);
    print_probe probe;
    p.param.report("some::function", "went wrong");
    p.param.report_debug("other::function", "noted");
    EXPECT_TRUE(probe.has("some::function() param flags(Bit32) went wrong"));
    EXPECT_TRUE(probe.has("other::function() param flags(Bit32) noted"));
    data.type = 40;
    p.param.report("f", "m");
    EXPECT_TRUE(probe.has("f() param flags(Unknown type) m"));
}

// ---------------------------------------------------------------------------
// Comments

TEST(ParamComments, SettersDropControlCharacters)
{
    c_param p;
    p.set_comment(nullptr);
    EXPECT_EQ(nullptr, p.more) << "an empty comment makes nothing";
    p.set_comment("a\tb\nc");
    EXPECT_STREQ("abc", p.get_comment());
    EXPECT_EQ(1, p.more->comment->line_count);
    p.set_comment("");
    EXPECT_EQ(nullptr, p.get_comment());
    p.set_comment_o_str(o_str("from o_str\r"));
    EXPECT_STREQ("from o_str", p.get_comment());
    p.set_comment_o_str(o_str(""));
    EXPECT_EQ(nullptr, p.get_comment());

    c_param_more m;
    m.set_comment_num(-42);
    EXPECT_STREQ("-42", m.get_comment());
    m.set_comment_real(3.14159f);
    EXPECT_STREQ("3.14", m.get_comment());
    m.set_comment(nullptr);
    EXPECT_EQ(nullptr, m.get_comment());
    m.set_comment("x");
    m.clear_comment();
    EXPECT_EQ(nullptr, m.get_comment());
}

TEST(ParamComments, FlaggedComment)
{
    c_param p;
    param_status_comment.set("device absent");
    p.set_comment_flagged(true);
    EXPECT_STREQ("device absent", p.get_comment());
    EXPECT_TRUE(p.more->link_count & PARAM_COMMENT_FLAGGED);
    param_status_comment.set("ok");
    p.set_comment_flagged(false);
    EXPECT_STREQ("ok", p.get_comment());
    EXPECT_FALSE(p.more->link_count & PARAM_COMMENT_FLAGGED);
    p.more->link_count |= PARAM_COMMENT_FLAGGED;
    param_status_comment.clear();
    p.set_comment_flagged(true);
    EXPECT_EQ(nullptr, p.get_comment());
    EXPECT_FALSE(p.more->link_count & PARAM_COMMENT_FLAGGED);
}

// ---------------------------------------------------------------------------
// Counters and the extra block's connections

namespace {

// Destroys one record while its live counter reads 0.
template <class T>
void destroy_at_zero(UINT32* live, T* record, const char* message)
{
    SCOPED_TRACE(message);
    UINT32 saved = *live;
    *live = 0;
    print_probe probe;
    delete record;
    EXPECT_TRUE(probe.has(message));
    EXPECT_EQ(0u, *live);
    *live = saved - 1;
}

}  // namespace

TEST(ParamCounters, LiveCountsNeverGoNegative)
{
    UINT32 live = *c_param::get_nb_ptr();
    UINT32 created = *c_param::get_nb_created_ptr();
    {
        c_param p;
        EXPECT_EQ(live + 1, *c_param::get_nb_ptr());
        EXPECT_EQ(created + 1, *c_param::get_nb_created_ptr());
    }
    EXPECT_EQ(live, *c_param::get_nb_ptr());

    destroy_at_zero(c_param::get_nb_ptr(), new c_param(), "c_param::~c_param() we reach a negative count of param");
    destroy_at_zero(c_param_more::get_nb_ptr(), new c_param_more(),
                    "c_param_more::~c_param_more() we reach a negative count of param_data");
    destroy_at_zero(c_param_data::get_nb_ptr(), new c_param_data(),
                    "c_param_data::~c_param_data() we reach a negative count of param_data");
    destroy_at_zero(c_param_def::get_nb_ptr(), new c_param_def(0, "", 0, 0, 0, 0),
                    "c_param_def::~c_param_def() we reach a negative count of param_def");
    EXPECT_EQ(live, *c_param::get_nb_ptr());
}

TEST(ParamCounters, ConnectionsAreReleasedWithTheExtraBlock)
{
    static std::vector<c_connex*> released;
    void (*saved)(c_connex*) = param_connex_release;
    param_connex_release = [](c_connex* connex) { released.push_back(connex); };
    released.clear();
    c_connex* a = reinterpret_cast<c_connex*>(0x1000);
    c_connex* b = reinterpret_cast<c_connex*>(0x2000);
    c_connex* c = reinterpret_cast<c_connex*>(0x3000);
    {
        c_param p;
        c_param_more* m = p.get_more();
        m->ins = new std::vector<c_connex*>{a, b};
        m->outs = new std::vector<c_connex*>{c};
    }
    ASSERT_EQ(3u, released.size());
    EXPECT_EQ(a, released[0]) << "ins first";
    EXPECT_EQ(b, released[1]);
    EXPECT_EQ(c, released[2]);
    param_connex_release = saved;
}

// ---------------------------------------------------------------------------
// The change sent to the network for the focus object

TEST_F(ParamSend, ChangeOfTheFocusObjectIsSent)
{
    param_command_send = record_send;

    param_obj obj;
    param_focus.focus_obj = &obj;
    obj.speed = 2.5f;
    obj._params.get_param(0)->send_change();
    obj.on = true;
    obj._params.get_param(3)->send_change();
    obj.count = -3;
    obj._params.get_param(2)->send_change();
    obj.mask = 4000000000u;
    obj._params.get_param(8)->send_change();
    print_probe probe;
    obj._params.get_param(5)->send_change();  // text: not sent
    EXPECT_TRUE(probe.has("c_param::send_change() param title(String) unimplemented param type"));
    const std::vector<std::string> expected = {
        "set_param( \"speed\", 2.5)",
        "set_param( \"on\", 1)",
        "set_param( \"count\", -3)",
        "set_param( \"mask\", 4000000000)",
    };
    EXPECT_EQ(expected, sent);

    // A user action ends with the same send.
    sent.clear();
    obj.speed = 1.0f;
    EXPECT_TRUE(obj._params.get_param(0)->do_action(param_action::Inc));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("set_param( \"speed\", 1.05)", sent[0]);

    // The network objects' own parameters are not echoed.
    sent.clear();
    net_obj net;
    param_focus.focus_obj = &net;
    net._params.get_param(0)->send_change();
    EXPECT_TRUE(sent.empty());

    param_focus.focus_obj = nullptr;
    print_probe none;
    obj._params.get_param(0)->send_change();
    EXPECT_TRUE(none.has("c_param::send_change() no obj_ui for param : speed"));
}

TEST_F(ParamSend, UnknownNameDuringALoadNamesTheObject)
{
    static const char* const names[] = {"a", "b"};
    param_obj obj;
    obj._filename.set("shows/one.ptest");
    c_param_def def(param_type::Symbolic, "mode", 0, 0, 0, 1, nullptr, names);
    c_param_data data(def);
    UINT32 v = 1;
    c_param p;
    p.data = &data;
    p.value = &v;
    param_obj_loading = &obj;
    print_probe probe;
    p.set_value_from_str("c");
    param_obj_loading = nullptr;
    p.data = nullptr;
    EXPECT_TRUE(probe.has("In Object shows/one.ptest"));
    EXPECT_TRUE(probe.has("Param symbolic \"mode\" don't recognize c as value"));
    EXPECT_EQ(0u, v);
}
