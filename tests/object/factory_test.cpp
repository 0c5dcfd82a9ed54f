// Class factories: registration, options, the class tree, matching names,
// creation by class name and the lists of live objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/root.h"
#include "object_model_fixture.h"

namespace {

// Drives the class factories through three small classes under c_obj_ui, each reaching its own
// factory through a static get_factory(). The first tests ask about names, the class tree and the
// registry; the next build short-lived factories on the stack to see options parsed, counts kept
// and duplicates refused; the last make and delete objects and follow them through the factories'
// lists and the object table. The registry and the counters are shared by the whole process. A
// static factory joins them only when its get_factory() is first called, so tests make that call
// before they look anything up.
class c_fac_sphere : public c_obj_ui {
public:
    // The factory is a parameter so that a derived class can pass its own; without one the object
    // belongs to the sphere's factory.
    explicit c_fac_sphere(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_fac_sphere() override = default;
    static c_factory_base* get_factory()
    {
        // Built on the first call. The super's get_factory() runs as an argument, so the parent
        // class is registered before this one. The uneven spaces in the options are there for the
        // parser to trim.
        static c_factory<c_fac_sphere> factory("bdd_sphere", c_obj_ui::get_factory(), "Sphere Thing", "sph",
                                               "sub_menu=\"Geometry\"; sel0 = \"ball\" ;");
        return &factory;
    }
};

// Derived from the sphere, to see objects listed up the chain.
class c_fac_ball : public c_fac_sphere {
public:
    // Inside this class get_factory() names the ball's own function, so the object carries the
    // ball's factory although the sphere's constructor does the work. The function is static, so
    // it can be called before the base is built.
    c_fac_ball() : c_fac_sphere(get_factory()) {}
    ~c_fac_ball() override = default;
    static c_factory_base* get_factory()
    {
        // With a null short name the factory falls back to the class name, and with null options
        // it has no properties.
        static c_factory<c_fac_ball> factory("bdd_ball", c_fac_sphere::get_factory(), "Ball", nullptr, nullptr);
        return &factory;
    }
};

class c_fac_wave : public c_obj_ui {
public:
    c_fac_wave() : c_obj_ui(get_factory()) {}
    ~c_fac_wave() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<c_fac_wave> factory("def_wave", c_obj_ui::get_factory(), "Deformer Wave", "def", nullptr);
        return &factory;
    }
};

using factory_objects = object_model_test;

// Turns factories into their class names, in list order, so that a failed comparison prints
// readable text instead of addresses.
std::vector<std::string> names_of(const std::vector<c_factory_base*>& list)
{
    std::vector<std::string> names;
    for (c_factory_base* f : list)
        names.push_back(f->class_name.c_str());
    return names;
}

}  // namespace

TEST(factory_test, base_factory_exists_with_any_factory)
{
    // Building the sphere's factory builds that of c_obj_ui first, as its super, so the lookup by
    // name below finds it.
    c_fac_sphere::get_factory();
    c_factory_base* base = c_factory_base::get_factory_by_name("obj_ui");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, c_obj_ui::get_factory());
    EXPECT_FALSE(base->is_concrete());
    EXPECT_EQ(base->super, nullptr);
    EXPECT_STREQ(base->label.c_str(), "Base Object");
    EXPECT_STREQ(base->short_name.c_str(), "obj_ui");
    // A short name that is only the class name again is not entered among the short names, so this
    // lookup gives null.
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("obj_ui"), nullptr);
}

TEST(factory_test, names_labels_and_short_names)
{
    c_factory_base* sphere = c_fac_sphere::get_factory();
    EXPECT_STREQ(sphere->class_name.c_str(), "bdd_sphere");
    EXPECT_STREQ(sphere->label.c_str(), "Sphere Thing");
    EXPECT_STREQ(sphere->short_name.c_str(), "sph");
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("sph"), sphere);

    c_factory_base* ball = c_fac_ball::get_factory();
    EXPECT_STREQ(ball->short_name.c_str(), "bdd_ball");
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("bdd_ball"), nullptr);

    c_factory_base* wave = c_fac_wave::get_factory();
    EXPECT_EQ(c_factory_base::get_factory_by_name("def_wave"), wave);
    // The wave was given "def" as its short name, yet a lookup by it must find nothing.
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("def"), nullptr);

    EXPECT_STREQ(c_root::get_factory()->label.c_str(), "Root of all obj");
    EXPECT_STREQ(c_node_ui::get_factory()->label.c_str(), "Node for obj_ui");
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("root"), c_root::get_factory());
}

TEST(factory_test, class_tree_queries)
{
    // The ball's factory has to exist before the sphere is asked for its derived classes: it adds
    // itself to its super when constructed.
    c_factory_base* ball = c_fac_ball::get_factory();
    c_factory_base* sphere = c_fac_sphere::get_factory();
    EXPECT_EQ(ball->super, sphere);
    EXPECT_EQ(sphere->derived.count(ball), 1u);
    // is_a() ignores case and climbs through the supers, so the ball is also an obj_ui. It does
    // not look downwards, and a null name gives false.
    EXPECT_TRUE(ball->is_a("BDD_SPHERE"));
    EXPECT_TRUE(ball->is_a("obj_ui"));
    EXPECT_FALSE(sphere->is_a("bdd_ball"));
    EXPECT_FALSE(sphere->is_a(nullptr));

    o_str path;
    // The path runs from the class itself up to the base, joined by colons.
    ball->class_path(path);
    EXPECT_STREQ(path.c_str(), "bdd_ball:bdd_sphere:obj_ui");

    EXPECT_EQ(sphere->get_derived_count(), 1);
    EXPECT_EQ(sphere->get_derived_at(0), ball);
    // An index past the last derived class gives null instead of reading out of range; with one
    // derived class, index 1 is already past it.
    EXPECT_EQ(sphere->get_derived_at(1), nullptr);

    std::vector<c_factory_base*> list;
    // A concrete class puts itself in the list before its derived classes, so the sphere comes
    // ahead of the ball.
    sphere->collect_concrete(list);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"bdd_sphere", "bdd_ball"}));

    list.clear();
    // A null or unknown name adds nothing to the list and is not an error.
    c_factory_base::collect_concrete_by_name(nullptr, list);
    c_factory_base::collect_concrete_by_name("no_such_class", list);
    EXPECT_TRUE(list.empty());
    c_factory_base::collect_concrete_by_name("obj_ui", list);
    for (c_factory_base* f : list)
        EXPECT_TRUE(f->is_concrete());
    EXPECT_FALSE(list.empty());
}

TEST(factory_test, registry_walk_in_key_order)
{
    c_fac_sphere::get_factory();
    std::vector<std::string> walked;
    // get_factory_at() gives null past the last entry, which is what ends this walk. The number of
    // steps is then checked against the registry's own count.
    for (INT32 i = 0; c_factory_base::get_factory_at(i); i++)
        walked.push_back(c_factory_base::get_factory_at(i)->class_name.c_str());
    ASSERT_EQ(static_cast<INT32>(walked.size()), c_factory_base::registry_class->count());
    // Strictly less, so the walk shows both the key order and that no name comes up twice.
    for (size_t i = 1; i < walked.size(); i++)
        EXPECT_LT(walked[i - 1], walked[i]);
    EXPECT_EQ(c_factory_base::get_factory_at(static_cast<INT32>(walked.size())), nullptr);
    EXPECT_EQ(c_factory_base::get_factory_at(-1), nullptr);
}

// A text matches when it equals the class name, that name without its prefix, the label or the
// sel0 option, with case ignored and space and underscore taken as the same. The whole text must
// fit: "spher" is too short and "bdd_spheres" too long. "ball" fits the sphere through sel0 alone,
// so the wave, which has no options, refuses it.
TEST(factory_test, matches_by_short_form_name_label_and_sel0)
{
    c_factory_base* sphere = c_fac_sphere::get_factory();
    c_factory_base* wave = c_fac_wave::get_factory();
    const struct {
        c_factory_base* factory;
        const char* text;
        bool matches;
    } cases[] = {
        {sphere, "sphere", true},       {sphere, "SPHERE", true},      {sphere, "bdd sphere", true},
        {sphere, "bdd_Sphere", true},   {sphere, "sphere thing", true}, {sphere, "Sphere_Thing", true},
        {sphere, "ball", true},         {sphere, "spher", false},      {sphere, "bdd_spheres", false},
        {sphere, "", false},            {sphere, nullptr, false},      {wave, "wave", true},
        {wave, "deformer wave", true},  {wave, "ball", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.factory->matches(c.text), c.matches) << (c.text ? c.text : "(null)");
}

TEST(factory_test, options_become_properties)
{
    c_factory_base* sphere = c_fac_sphere::get_factory();
    EXPECT_STREQ(sphere->get_property("sub_menu"), "Geometry");
    EXPECT_STREQ(sphere->get_property("sel0"), "ball");
    // A property that was not given reads as null, and get_file_filter() then gives null as well.
    EXPECT_EQ(sphere->get_property("file_filter"), nullptr);
    EXPECT_EQ(sphere->get_file_filter(), nullptr);
    EXPECT_EQ(sphere->properties.count(), 2);
}

namespace {
class c_fac_local : public c_obj_ui {
public:
    // No factory of its own: the tests below use this class just as the template argument of
    // factories they build on the stack, and make no object of it.
    c_fac_local() : c_obj_ui(nullptr) {}
    ~c_fac_local() override = default;
};
}  // namespace

// A pair counts only when its value is closed by a semicolon: sub_menu="UI" without one is
// reported and dropped. Of two pairs with the same key the first stays, an empty key is skipped
// while the pair after it is still read, and text without an equals sign ends the parse with what
// was found so far. Rows with a null message check the properties alone.
TEST(factory_test, options_parser_cases)
{
    const struct {
        const char* options;
        std::vector<std::pair<std::string, std::string>> properties;
        const char* message;
    } cases[] = {
        {"sub_menu=\"UI\";", {{"sub_menu", "UI"}}, nullptr},
        {"sub_menu=\"UI\"", {}, "in c_factory<opt_case> can't get value of property sub_menu"},
        {"  a = 1 ;b=\"x y\";", {{"a", "1"}, {"b", "x y"}}, nullptr},
        {"a=1; a=2;", {{"a", "1"}}, "pb when signing in registry with key : a"},
        {" =1; k=v;", {{"k", "v"}}, nullptr},
        {"\"file_filter\" = \"*.txt\" ;", {{"file_filter", "*.txt"}}, nullptr},
        {"no pairs at all", {}, nullptr},
        {"a=1; tail", {{"a", "1"}}, nullptr},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        // The probe is made before the factory because the options are parsed, and their messages
        // printed, during construction.
        print_probe probe;
        // Destroyed at the end of each turn, which frees the name "opt_case" for the next row.
        c_factory<c_fac_local> factory("opt_case", c_obj_ui::get_factory(), nullptr, nullptr, c.options);
        EXPECT_EQ(factory.properties.count(), static_cast<INT32>(c.properties.size())) << c.options;
        for (const auto& [key, value] : c.properties) {
            C_PCHAR got = factory.get_property(key.c_str());
            ASSERT_NE(got, nullptr) << c.options << " key " << key;
            EXPECT_EQ(std::string(got), value) << c.options;
        }
        if (c.message) {
            EXPECT_TRUE(probe.has(c.message)) << c.options;
        }
    }
    c_factory<c_fac_local> filtered("opt_filtered", c_obj_ui::get_factory(), nullptr, nullptr,
                                    "file_filter=\"*.dat\";");
    EXPECT_STREQ(filtered.get_file_filter(), "*.dat");
}

// The advance counts the separator too. In "  key  =v" two spaces, three letters, two spaces and
// the equals sign make 8, leaving the cursor on the v; the quoted token takes 8 characters with
// its quotes, then a space and the semicolon, so 10. When the separator is missing, the cursor
// stays where it was and the token comes out empty.
TEST(factory_test, cut_token_until_trims_and_unquotes)
{
    const struct {
        const char* text;
        char c;
        bool found;
        const char* token;
        size_t advance;
    } cases[] = {
        {"  key  =v", '=', true, "key", 8},
        {"\"quoted\" ;rest", ';', true, "quoted", 10},
        {"\"", '=', false, "", 0},
        {"\"=", '=', true, "", 2},
        {"none", ';', false, "", 0},
        {";", ';', true, "", 1},
    };
    for (const auto& c : cases) {
        // Starts with a text so that a call which left the output untouched would be seen, even
        // where no separator is found.
        o_str out("previous");
        C_PCHAR cursor = c.text;
        EXPECT_EQ(cut_token_until(out, &cursor, c.c), c.found) << c.text;
        EXPECT_STREQ(out.c_str(), c.token) << c.text;
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.advance) << c.text;
    }
}

TEST(factory_test, counts_follow_construction_and_destruction)
{
    // Makes the base factory exist before the counts are read; built later, as the super of
    // count_a, it would be counted as well.
    c_obj_ui::get_factory();
    const INT32 all = c_factory_base::nb_factory;
    const INT32 concrete = c_factory_base::nb_factory_concrete;
    const INT32 abstract = c_factory_base::nb_factory_abstract;
    {
        // The concrete and the abstract factory each raise the total by one and their own count by
        // one. Leaving the block must undo both, and take the name out of the registry.
        c_factory<c_fac_local> a("count_a", c_obj_ui::get_factory(), nullptr, nullptr, nullptr);
        c_factory_abstract<c_fac_local> b("count_b", c_obj_ui::get_factory(), nullptr, nullptr, nullptr);
        EXPECT_EQ(c_factory_base::nb_factory, all + 2);
        EXPECT_EQ(c_factory_base::nb_factory_concrete, concrete + 1);
        EXPECT_EQ(c_factory_base::nb_factory_abstract, abstract + 1);
        EXPECT_EQ(c_factory_base::get_factory_by_name("count_a"), &a);
        EXPECT_EQ(c_obj_ui::get_factory()->derived.count(&a), 1u);
    }
    EXPECT_EQ(c_factory_base::nb_factory, all);
    EXPECT_EQ(c_factory_base::nb_factory_concrete, concrete);
    EXPECT_EQ(c_factory_base::nb_factory_abstract, abstract);
    EXPECT_EQ(c_factory_base::get_factory_by_name("count_a"), nullptr);
    EXPECT_EQ(c_obj_ui::get_factory()->derived.size(),
              static_cast<size_t>(c_obj_ui::get_factory()->get_derived_count()));
}

// The second factory is built but refused by the registry, with a message, so both names keep
// leading to the first. Its destructor must therefore not remove an entry merely because the name
// is the same.
TEST(factory_test, duplicate_name_keeps_the_first_factory)
{
    c_factory<c_fac_local> first("dup_class", c_obj_ui::get_factory(), nullptr, "dup_ext", nullptr);
    {
        print_probe probe;
        c_factory<c_fac_local> second("dup_class", c_obj_ui::get_factory(), nullptr, "dup_ext", nullptr);
        EXPECT_TRUE(probe.has("pb when signing in registry with key : dup_class"));
        EXPECT_EQ(c_factory_base::get_factory_by_name("dup_class"), &first);
    }
    // The refused factory's end leaves the first one registered.
    EXPECT_EQ(c_factory_base::get_factory_by_name("dup_class"), &first);
    // The short name follows the same rule as the class name.
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("dup_ext"), &first);
}

TEST(factory_test, factory_without_super_is_reported)
{
    print_probe probe;
    c_factory<c_fac_local> orphan("orphan_class", nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(probe.has("factory<orphan_class>have no super"));
}

// Registering raises the live count and the created count; unregistering lowers the live count
// alone. One unregister too many is reported and leaves the live count at 0.
TEST(factory_test, unregister_never_goes_below_zero)
{
    // Without a super there is no ancestor whose list would receive the made-up object as well.
    c_factory<c_fac_local> lone("lone_class", nullptr, nullptr, nullptr, nullptr);
    // An address with no object behind it: the pointer serves as a list entry and must not be
    // followed.
    auto* fake = reinterpret_cast<c_obj_ui*>(0x1000);
    lone.register_obj(fake);
    EXPECT_EQ(lone.nb_obj, 1);
    EXPECT_EQ(lone.nb_obj_created, 1);
    lone.unregister_obj(fake);
    EXPECT_EQ(lone.nb_obj, 0);
    EXPECT_TRUE(lone.objs.empty());
    print_probe probe;
    lone.unregister_obj(fake);
    EXPECT_EQ(lone.nb_obj, 0);
    EXPECT_TRUE(probe.has("c_factory_base::unregister_obj() we reach a negative count of obj for this factory"));
    EXPECT_EQ(lone.nb_obj_created, 1);
}

TEST(factory_test, add_derived_refuses_null_and_duplicates)
{
    c_factory<c_fac_local> parent("derive_parent", nullptr, nullptr, nullptr, nullptr);
    // The constructor already adds the child to its parent, so the explicit add_derived() below is
    // a second one and must leave the count at 1. The child is declared after the parent and so is
    // destroyed before it.
    c_factory<c_fac_local> child("derive_child", &parent, nullptr, nullptr, nullptr);
    EXPECT_EQ(parent.get_derived_count(), 1);
    parent.add_derived(&child);
    EXPECT_EQ(parent.get_derived_count(), 1);
    print_probe probe;
    parent.add_derived(nullptr);
    EXPECT_TRUE(probe.has("in c_factory_base::add_derived() derived variable can't be NULL"));
    EXPECT_EQ(parent.get_derived_count(), 1);
}

// The factory owns the descriptions pushed into param_data and frees them in its destructor.
// Measured as a difference, since other factories may hold descriptions of their own: two more
// inside the block, none left over after it.
TEST(factory_test, released_factory_frees_its_descriptions)
{
    const UINT32 live = *c_param_data::get_nb_ptr();
    {
        c_factory<c_fac_local> holder("desc_holder", nullptr, nullptr, nullptr, nullptr);
        holder.param_data.push_back(new c_param_data());
        holder.param_data.push_back(new c_param_data());
        EXPECT_EQ(*c_param_data::get_nb_ptr(), live + 2);
    }
    EXPECT_EQ(*c_param_data::get_nb_ptr(), live);
}

// ---------------------------------------------------------------- objects

TEST_F(factory_objects, create_by_class_name)
{
    c_fac_sphere::get_factory();  // registered at start-up in the program
    c_obj_ui* sphere = c_factory_base::create_obj_by_cid("bdd_sphere");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->_factory, c_fac_sphere::get_factory());
    // Created without a parent, the object lands under the root's global node.
    EXPECT_EQ(sphere->_root, c_root::root->_node_global);
    delete sphere;

    {
        print_probe probe;
        // The class is known but abstract, so the lookup succeeds and the creation is what fails,
        // with a message of its own.
        EXPECT_EQ(c_factory_base::create_obj_by_cid("obj_ui"), nullptr);
        EXPECT_TRUE(probe.has("c_factory_base::create_obj() for class obj_ui can't create"));
    }
    {
        print_probe probe;
        // The lookup by class name minds the case, unlike is_a() and matches().
        EXPECT_EQ(c_factory_base::create_obj_by_cid("Bdd_Sphere"), nullptr);
        EXPECT_TRUE(probe.has("c_factory_base::create_obj_by_cid(\"Bdd_Sphere\") can't find factory"));
    }
    {
        print_probe probe;
        EXPECT_EQ(c_factory_base::create_obj_by_cid(nullptr), nullptr);
        EXPECT_TRUE(probe.has("c_factory_base::create_obj_by_cid() can't find factory from a null pointer"));
    }
}

TEST_F(factory_objects, create_by_class_id_through_the_factory)
{
    c_fac_ball::get_factory();
    c_factory_base* factory = c_factory_base::get_factory_by_name("bdd_ball");
    ASSERT_NE(factory, nullptr);
    c_obj_ui* ball = factory->create_obj();
    ASSERT_NE(ball, nullptr);
    // The object made through the base pointer carries the ball's factory, which is why it also
    // answers to the sphere's name.
    EXPECT_TRUE(ball->_factory->is_a("bdd_sphere"));
    delete ball;
}

TEST_F(factory_objects, objects_are_listed_in_every_ancestor)
{
    c_factory_base* sphere_factory = c_fac_sphere::get_factory();
    c_factory_base* ball_factory = c_fac_ball::get_factory();
    // Read before anything is made, so the checks hold whatever earlier tests created; the created
    // count in particular does not fall when objects are deleted.
    const INT32 sphere_live = sphere_factory->nb_obj;
    const INT32 sphere_created = sphere_factory->nb_obj_created;
    c_fac_sphere* sphere = new c_fac_sphere();
    c_fac_ball* ball = new c_fac_ball();
    EXPECT_EQ(sphere_factory->nb_obj, sphere_live + 2);
    EXPECT_EQ(sphere_factory->nb_obj_created, sphere_created + 2);
    EXPECT_EQ(ball_factory->objs.back(), ball);
    // The ball is the newest object in its own list and in the sphere's, since each list grows at
    // its end.
    EXPECT_EQ(sphere_factory->objs.back(), ball);
    delete sphere;
    EXPECT_EQ(sphere_factory->nb_obj, sphere_live + 1);
    delete ball;
    EXPECT_EQ(sphere_factory->nb_obj, sphere_live);
    EXPECT_EQ(ball_factory->nb_obj, 0);
}

TEST_F(factory_objects, delete_all_objs_destroys_the_subtree_objects)
{
    c_factory_base* sphere_factory = c_fac_sphere::get_factory();
    std::vector<UINT32> slots;
    for (int i = 0; i < 3; i++) {
        // The middle object is a ball, to show that a pass over the sphere's factory also takes
        // objects of derived classes. The cast gives both branches a common pointer type.
        c_obj_ui* obj = i == 1 ? static_cast<c_obj_ui*>(new c_fac_ball()) : new c_fac_sphere();
        // The table index is kept instead of the pointer, since the objects cannot be asked for
        // their ids once they are deleted.
        slots.push_back(obj->_id & OBJ_INDEX_MASK);
    }
    {
        print_probe probe;
        sphere_factory->delete_all_objs();
        EXPECT_TRUE(probe.has("delete_all_objs() bdd_sphere Begin"));
        EXPECT_TRUE(probe.has("delete_all_objs() bdd_sphere End"));
    }
    EXPECT_EQ(sphere_factory->nb_obj, 0);
    EXPECT_EQ(c_fac_ball::get_factory()->nb_obj, 0);
    for (UINT32 slot : slots)
        EXPECT_EQ(obj_table_get(slot), nullptr);
    EXPECT_EQ(c_root::root->_node_global->get_nb_branch(), 0);

    // A pass with nothing to delete prints another message in place of the Begin and End pair.
    print_probe probe;
    sphere_factory->delete_all_objs();
    EXPECT_TRUE(probe.has("delete_all_objs() no bdd_sphere"));
}

// An object held by an owner outlives the pass, keeping its table slot and its place in the count,
// while a loose one of the same class goes. Once released it has no such protection, and the next
// pass deletes it.
TEST_F(factory_objects, delete_all_objs_leaves_held_objects_to_their_owner)
{
    c_factory_base* sphere_factory = c_fac_sphere::get_factory();
    // An owner of a class apart from the spheres.
    c_obj_ui* owner = c_root::root->_node_global;
    c_fac_sphere* held = new c_fac_sphere();
    owner->hold(held);
    c_fac_sphere* loose = new c_fac_sphere();
    const UINT32 held_slot = held->_id & OBJ_INDEX_MASK;
    const UINT32 loose_slot = loose->_id & OBJ_INDEX_MASK;
    print_probe probe;
    sphere_factory->delete_all_objs();
    EXPECT_TRUE(probe.has("delete_all_objs() bdd_sphere End"));
    EXPECT_EQ(obj_table_get(held_slot), held);
    EXPECT_EQ(obj_table_get(loose_slot), nullptr);
    EXPECT_EQ(sphere_factory->nb_obj, 1);
    // Released, it is taken by the next pass.
    owner->release_held(held);
    sphere_factory->delete_all_objs();
    EXPECT_EQ(obj_table_get(held_slot), nullptr);
    EXPECT_EQ(sphere_factory->nb_obj, 0);
}

TEST_F(factory_objects, destroy_runs_the_destructor_only)
{
    c_factory_base* factory = c_fac_sphere::get_factory();
    const INT32 live = factory->nb_obj;
    c_obj_ui* obj = factory->create_obj();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(factory->nb_obj, live + 1);
    // destroy() ends the object's life and takes it off the factory's count but leaves its memory
    // allocated, so the storage has to be given back separately afterwards. A plain delete there
    // would run the destructor a second time.
    factory->destroy(obj);
    EXPECT_EQ(factory->nb_obj, live);
    ::operator delete(obj);
}
