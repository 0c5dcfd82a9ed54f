// The object model self-checks: the registry exercise, the factory list,
// the class tree check and print, the factory/object check, the
// create-and-destroy of idle classes and the report of roots.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/root.h"
#include "object/self_check.h"
#include "object_model_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Counts the objects ever built and destroyed.
int chk_built = 0;
// Both counters run on for the whole test program, so a test that reads them sets them back to
// zero right before the calls it measures.
int chk_destroyed = 0;

// A concrete class with a concrete child below it. Counting sits in its constructor and
// destructor, so a chk_derived object counts here too: one chk_derived built and destroyed adds
// one to each counter.
class c_chk_plain : public c_obj_ui {
public:
    // A derived class passes its own factory through this parameter; the default serves objects
    // built directly as chk_plain.
    explicit c_chk_plain(c_factory_base* factory = get_factory()) : c_obj_ui(factory) { chk_built++; }
    ~c_chk_plain() override { chk_destroyed++; }
    static c_factory_base* get_factory()
    {
        // The static is built on the first call, and its parent argument runs the parent's
        // get_factory() before that. Asking for a class's factory therefore brings its ancestors'
        // factories into being first.
        static c_factory<c_chk_plain> factory("chk_plain", c_obj_ui::get_factory(), "Check Plain", "chk_plain",
                                              nullptr);
        return &factory;
    }
};

// Derived from the plain class, with properties and a file filter.
class c_chk_derived : public c_chk_plain {
public:
    c_chk_derived() : c_chk_plain(get_factory()) {}
    ~c_chk_derived() override = default;
    static c_factory_base* get_factory()
    {
        // The short name differs from the key and the last argument holds key="value"; pairs. The
        // list test relies on both: the first gives the ".cdv" extension line, the second the two
        // property rows.
        static c_factory<c_chk_derived> factory("chk_derived", c_chk_plain::get_factory(), "Check Derived", "cdv",
                                                "file_filter=\"Images (*.png)\"; sub_menu=\"Tests\";");
        return &factory;
    }
};

// Filter with the short name equal to the key.
class c_chk_filtered : public c_obj_ui {
public:
    c_chk_filtered() : c_obj_ui(get_factory()) {}
    ~c_chk_filtered() override = default;
    static c_factory_base* get_factory()
    {
        // With a null short name and a filter, the list test expects a plain file_filter line and
        // no dotted extension.
        static c_factory<c_chk_filtered> factory("chk_filtered", c_obj_ui::get_factory(), "Check Filtered", nullptr,
                                                 "file_filter=\"*.txt\";");
        return &factory;
    }
};

// getline drops the newline and yields no empty last element for text that ends in one: "a\nb\n"
// gives two lines. That is why lines.back() can be compared with the last line printed.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Compares whole lines, so leading tabs and the indent of a tree row must match exactly.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// Index of the line, or -1.
int index_of(const std::vector<std::string>& lines, const std::string& line)
{
    // The first match wins, and the index is cast to int so that -1 can mean absent; callers
    // assert on that before indexing with it.
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

using self_check_test = object_model_test;

}  // namespace

TEST_F(self_check_test, registry_test_lists_nine_items_in_key_order)
{
    print_probe probe;
    CaptureStdout();
    registry_test();
    const std::string out = GetCapturedStdout();
    const std::vector<std::string> expected = {
        "#\tQuorvel will now test the registry class",
        "#\t this registry have 9 items",
        "\titem 1:\tcinq\t-> 5",
        "\titem 2:\tdeux\t-> 2",
        "\titem 3:\thuit\t-> 8",
        "\titem 4:\tneuf\t-> 9",
        "\titem 5:\tquatre\t-> 4",
        "\titem 6:\tsept\t-> 7",
        "\titem 7:\tsix\t-> 6",
        "\titem 8:\ttrois\t-> 3",
        "\titem 9:\tun\t-> 1",
        "#\tTEST DONE",
    };
    // The raw lines, without the refusal and clean-up lines printed among them.
    std::vector<std::string> raw;
    // rfind with position 0 can match only at the start of the line, so this is a starts-with
    // test: headings begin with "#\t" and rows with "\titem".
    for (const std::string& l : split_lines(out))
        if (l.rfind("#\t", 0) == 0 || l.rfind("\titem", 0) == 0)
            raw.push_back(l);
    EXPECT_EQ(raw, expected) << out;
    // One sign-in under a key already taken is refused. The list above still has nine items and
    // deux -> 2, so the refusal neither adds an entry nor shows another value.
    EXPECT_EQ(probe.count("pb when signing in registry with key : deux"), 1);
    // Only the int registry still holds entries when the three go.
    EXPECT_EQ(probe.count("Cleaning non empty _pool"), 1);
    EXPECT_TRUE(probe.has("c_registry<int>::dealloc() Cleaning non empty _pool"));
}

TEST_F(self_check_test, factory_list_gives_label_file_line_properties_and_path)
{
    // chk_plain needs no call of its own here, since building the derived factory builds its
    // parent's.
    c_chk_derived::get_factory();
    c_chk_filtered::get_factory();
    print_probe probe;
    CaptureStdout();
    factory_list();
    const std::vector<std::string> lines = split_lines(GetCapturedStdout());
    ASSERT_FALSE(lines.empty());
    // The count is read from the registry because the number of classes depends on what the
    // program has registered so far.
    EXPECT_EQ(lines[0], "# this factory by class name have " +
                            std::to_string(c_factory_base::registry_class->count()) + " items");

    // Rows are found by key and label, since their running numbers shift with the other classes
    // registered.
    int plain = -1;
    int derived = -1;
    int filtered = -1;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find("\t chk_plain\t->Check Plain") != std::string::npos)
            plain = static_cast<int>(i);
        if (lines[i].find("\t chk_derived\t->Check Derived") != std::string::npos)
            derived = static_cast<int>(i);
        if (lines[i].find("\t chk_filtered\t->Check Filtered") != std::string::npos)
            filtered = static_cast<int>(i);
    }
    ASSERT_GE(plain, 0);
    ASSERT_GE(derived, 0);
    ASSERT_GE(filtered, 0);
    // Running numbers follow the key order: chk_derived < chk_filtered < chk_plain.
    EXPECT_LT(derived, filtered);
    EXPECT_LT(filtered, plain);
    EXPECT_EQ(lines[static_cast<size_t>(plain)].rfind("# item ", 0), 0u);

    // Offsets count from the class's own row. Without properties the path comes two lines below
    // it; the derived class has a count line and two property rows in between, which puts its path
    // at five.
    EXPECT_EQ(lines[static_cast<size_t>(plain) + 1], "#\t\tfile_ext chk_plain");
    EXPECT_EQ(lines[static_cast<size_t>(plain) + 2], "\tchk_plain:obj_ui");

    EXPECT_EQ(lines[static_cast<size_t>(derived) + 1], "#\t\t.cdv\tImages (*.png)");
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 2], "#\t this registry have 2 items");
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 3], "#\titem 1:      file_filter -> \"Images (*.png)\"");
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 4], "#\titem 2:         sub_menu -> \"Tests\"");
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 5], "\tchk_derived:chk_plain:obj_ui");

    EXPECT_EQ(lines[static_cast<size_t>(filtered) + 1], "#\t\tfile_filter *.txt");

    // The abstract base has no short name of its own in the short registry,
    // but its short name equals its key.
    EXPECT_TRUE(contains(lines, "#\t\tfile_ext obj_ui"));
    EXPECT_TRUE(contains(lines, "\tobj_ui"));
    EXPECT_FALSE(probe.has("pb class_name different than key"));
}

TEST_F(self_check_test, check_hierarchy_of_a_consistent_tree_prints_headers_only)
{
    c_chk_derived::get_factory();
    print_probe probe;
    CaptureStdout();
    check_hierarchy(c_obj_ui::get_factory());
    const std::vector<std::string> lines = split_lines(GetCapturedStdout());
    const INT32 factories = c_factory_base::registry_class->count();
    int headers = 0;
    int done = 0;
    for (const std::string& l : lines) {
        if (l.rfind("# check hierarchy of ", 0) == 0)
            headers++;
        if (l == "#\tCHECK DONE")
            done++;
    }
    // Every factory descends from obj_ui: one header and one done each.
    EXPECT_EQ(headers, factories);
    EXPECT_EQ(done, factories);
    // Depth first: the derived class is checked inside its parent's check.
    const int plain = index_of(lines, "# check hierarchy of chk_plain class");
    const int derived = index_of(lines, "# check hierarchy of chk_derived class");
    ASSERT_GE(plain, 0);
    // chk_derived is the sole child of chk_plain, so the output nests as plain's header, derived's
    // header, derived's done, plain's done. A second class derived from chk_plain would break
    // these exact offsets.
    EXPECT_EQ(derived, plain + 1);
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 1], "#\tCHECK DONE");
    EXPECT_EQ(lines[static_cast<size_t>(derived) + 2], "#\tCHECK DONE");
    EXPECT_FALSE(probe.has("ERR->"));
}

TEST_F(self_check_test, check_hierarchy_reports_a_derived_set_that_differs)
{
    c_factory_base* plain = c_chk_plain::get_factory();
    c_factory_base* stranger = c_chk_filtered::get_factory();
    // The stranger's factory names obj_ui as its parent, so its presence in this set contradicts
    // the parent link.
    plain->add_derived(stranger);
    CaptureStdout();
    check_hierarchy(plain);
    const std::string out = GetCapturedStdout();
    // The factories are statics that outlive the test, so the set must be put back or later tree
    // checks would report the same error.
    plain->derived.erase(stranger);
    // The error print without a message (the print layer's null-format
    // line) sits between the derived check and the last done.
    EXPECT_NE(out.find("# check hierarchy of chk_plain class"), std::string::npos);
    EXPECT_NE(out.find("ERR-> HUH !!!! got a null string\n"), std::string::npos) << out;
    const std::string last = "#\tCHECK DONE\n";
    // The output still ends with the done line, so the check runs to its end after reporting an
    // error.
    EXPECT_EQ(out.rfind(last), out.size() - last.size());
    CaptureStdout();
    // The same check on the restored set shows that the extra entry alone caused the report.
    check_hierarchy(plain);
    const std::string fine = GetCapturedStdout();
    EXPECT_EQ(fine.find("ERR->"), std::string::npos) << fine;
    EXPECT_NE(out.find("ERR->"), std::string::npos) << out;
}

TEST_F(self_check_test, class_tree_starts_with_obj_ui_and_all_live_objects)
{
    c_chk_plain a;
    c_chk_derived b;
    CaptureStdout();
    print_class_tree(c_obj_ui::get_factory());
    const std::vector<std::string> lines = split_lines(GetCapturedStdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "#   obj_ui(" + std::to_string(c_obj_ui::nb_live) + ")");
    // A class's number includes objects of derived classes: a and b make two for chk_plain, and b
    // alone makes one for chk_derived. The indent grows by two spaces a level.
    EXPECT_TRUE(contains(lines, "#     chk_plain(2)"));
    EXPECT_TRUE(contains(lines, "#       chk_derived(1)"));
    EXPECT_TRUE(contains(lines, "#     root(1)"));
}

TEST_F(self_check_test, check_all_obj_reports_a_concrete_class_led_by_a_derived_object)
{
    c_chk_derived first;
    c_chk_plain second;
    print_probe probe;
    CaptureStdout();
    c_factory_base::check_all_obj();
    const std::vector<std::string> lines = split_lines(GetCapturedStdout());
    // Guards the fixed indexes and back() below, which need these lines to exist.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "# there is " + std::to_string(c_factory_base::registry_class->count()) +
                            " object factories");
    EXPECT_EQ(lines[1], "#\tQuorvel will now check an object in each class");
    EXPECT_TRUE(contains(lines, "\tchk_derived:chk_plain:obj_ui"));
    EXPECT_EQ(lines.back(), "#\tCHECK DONE");
    // chk_plain is concrete and its oldest object is a chk_derived; obj_ui is
    // abstract, so only one report.
    EXPECT_EQ(probe.count("c_factory_base::check_all_obj() pb class_name ."), 1);
}

TEST_F(self_check_test, check_all_obj_is_quiet_when_each_class_leads_its_list)
{
    // The order of these two declarations is the point: the plain object is older and so leads
    // chk_plain's list. Swapped, they would give the case reported in the test before.
    c_chk_plain first;
    c_chk_derived second;
    print_probe probe;
    CaptureStdout();
    c_factory_base::check_all_obj();
    // The text is not needed, but the capture must be ended before another one can start.
    GetCapturedStdout();
    EXPECT_FALSE(probe.has("pb class_name"));
    EXPECT_FALSE(probe.has("obj empty info"));
}

TEST_F(self_check_test, create_destroy_idle_skips_classes_with_live_objects)
{
    // Both factories must exist before the run, or a test run on its own would have no such
    // classes to create.
    c_chk_plain::get_factory();
    c_chk_derived::get_factory();
    chk_built = chk_destroyed = 0;
    const INT32 live_before = c_obj_ui::nb_live;
    const INT32 roots = c_root::get_factory()->nb_obj;
    CaptureStdout();
    create_destroy_idle();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind("#\tQuorvel will now create then destroy instance of unused  class\n", 0), 0u);
    const std::string done = "#\tCHECK DONE\n";
    // The sizes are unsigned, so a shorter output would make the subtraction below wrap round.
    ASSERT_GE(out.size(), done.size());
    EXPECT_EQ(out.substr(out.size() - done.size()), done);
    // No chk_plain lives: it is made (once as itself, once inside its
    // derived class) and destroyed.
    EXPECT_EQ(chk_built, 2);
    EXPECT_EQ(chk_destroyed, 2);
    // Equal totals before and after show that the run leaves no object behind, in these classes or
    // others.
    EXPECT_EQ(c_obj_ui::nb_live, live_before);
    EXPECT_EQ(c_root::get_factory()->nb_obj, roots);

    // With a chk_derived alive, both chk_plain (counting its derived
    // objects) and chk_derived are skipped.
    c_chk_derived alive;
    // The reset has to follow the declaration of alive, whose own constructor has just raised
    // chk_built from 2 to 3.
    chk_built = chk_destroyed = 0;
    CaptureStdout();
    create_destroy_idle();
    GetCapturedStdout();
    EXPECT_EQ(chk_built, 0);
    EXPECT_EQ(chk_destroyed, 0);
}

TEST_F(self_check_test, report_roots_names_objects_without_parent)
{
    c_chk_plain orphan;
    orphan.set_root(nullptr);
    c_chk_plain placed;
    placed.set_root(c_root::root);
    print_probe probe;
    report_roots();
    // The report prints the slot, which is the id's low bits, so the rest of the id is masked off
    // before building the expected text.
    const UINT32 orphan_slot = orphan._id & OBJ_INDEX_MASK;
    const UINT32 placed_slot = placed._id & OBJ_INDEX_MASK;
    EXPECT_TRUE(probe.has("NULL root for obj(" + std::to_string(orphan_slot) + ") Check Plain"));
    // The root itself has no parent.
    EXPECT_TRUE(probe.has("NULL root for obj(1) Quorvel_ROOT"));
    EXPECT_TRUE(probe.has("the_root is the root of obj(" + std::to_string(placed_slot) + ") Check Plain"));
    // Slots 1 and 2 are written out as numbers, so the test depends on the root and node_global
    // holding them when it starts.
    EXPECT_TRUE(probe.has("the_root is the root of obj(2) node_global"));
}
