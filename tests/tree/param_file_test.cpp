// Parameter files: the writer against bytes written by hand, every type
// through a save and a load, the lenient reader, trax references,
// sub-object files, the bundle mode and the writer's size limit.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <locale.h>

#include "common/display_required.h"
#include "base/print_probe.h"
#include "tree/tree_file_fixture.h"
#include "files/object_links.h"
#include "files/sound_alert.h"
#include "files/vfile.h"
#include "object/connex.h"
#include "object/param_file.h"
#include "object/root.h"
#include "tree/traxs.h"

using file_test::all_types_obj;
using file_test::box_answer;
using file_test::boxes;

namespace {

// The name all_types_obj is registered under. A header written with it can therefore also create
// the object when the file is read as a sub-object.
constexpr C_PCHAR CLASS = "file_test_types";

// A container that saves and loads its linked sub-object in a file of its
// own, as the deformer node does.
const c_param_def container_defs[] = {
    {param_type::Int32, "size", 0, 0, 0, 100},
    {param_type::Int32, "child_0", 0, 0, 0, 100},
};

// The two rows of container_defs are addressed by index: 0 is size and 1 is child_0. The
// sub-object's file reference is written with the statement of row 1.
class container_obj : public c_obj_ui {
public:
    explicit container_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        // The 2 is the number of rows in container_defs and must change with it.
        param_init_with(container_defs, 2);
    }
    ~container_obj() override = default;
    static c_factory_base* get_factory()
    {
        // Made at the first call and shared by the later ones, so the class has one factory
        // however many containers exist.
        static c_factory<container_obj> factory("file_test_container", c_obj_ui::get_factory(), "Container",
                                                "cont", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // The indexes follow the order of container_defs. Swapped, the value of size would be
        // saved and loaded under the name child_0.
        _params.get_param(0)->value = &size;
        _params.get_param(1)->value = &child_0;
    }
    void param_attach() override
    {
        // Without a child nothing is attached, and child_0 is then a plain number like size.
        if (child)
            _params.get_param(1)->attach_obj(child);
    }
    INT32 save_to_this_file(C_PCHAR fname) override
    {
        // The object on top of the builder stack is the one whose branches give the sub-object
        // files their numbers, so it must be there before the base class writes the parameters.
        // The result is kept and returned after the pop, so the stack is balanced on failure too.
        c_param::builder_push(this);
        const INT32 r = c_obj_ui::save_to_this_file(fname);
        c_param::builder_pop();
        return r;
    }
    INT32 load_from_existing_file(C_PCHAR fname) override
    {
        // The reader hangs the sub-objects it creates under the builder. Without this push the
        // AddFile references are read over and no child is made, as the last part of
        // AddFileTakesThePathAsItIsAndNeedsABuilder shows.
        c_param::builder_push(this);
        const INT32 r = c_obj_ui::load_from_existing_file(fname);
        c_param::builder_pop();
        return r;
    }

    INT32 size = 0;
    INT32 child_0 = 0;
    // Set by the tests before a save. A load does not fill it: the objects it creates are found
    // through get_branch.
    c_obj_ui* child = nullptr;
};

// A class registered under a name of 255 characters: a header naming it
// with one more character must not create it.
c_factory_base* long_name_factory()
{
    // Static like the factory and built before it, so the pointer given to the constructor stays
    // valid as long as the factory exists.
    static std::string name(255, 'k');
    static c_factory<all_types_obj> factory(name.c_str(), c_obj_ui::get_factory(), "Long", "long", nullptr);
    return &factory;
}

// The helpers call param_list_save and param_list_load directly, so most tests here run the writer
// and the reader without the hooks, the file names and the builder of the object.
class ParamFile : public file_test::tree_file_test {
protected:
    void TearDown() override
    {
        // The compaction hook and the open bundle belong to the process, not to the test. They are
        // undone here because a failed ASSERT leaves a test before its own close_vfile.
        param_fname_compact = nullptr;
        c_file::close_vfile();
        file_test::tree_file_test::TearDown();
    }

    static all_types_obj* make() { return c_obj_ui::obj_new<all_types_obj>(c_root::root); }
    std::string read(const std::string& name) const { return files_test::read_bytes(at(name)); }
    void write(const std::string& name, const std::string& bytes) const { files_test::write_bytes(at(name), bytes); }
    bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }

    static INT32 save(all_types_obj* o, C_PCHAR name, C_PCHAR class_name = CLASS, INT32 version = 0,
                      bool when_empty = false)
    {
        // The writer takes the first parameter and a count, so the parameters must lie one after
        // the other. With when_empty false, a save that has nothing to write removes the file.
        return param_list_save(name, class_name, version, o->_params.get_param(0), o->_params.nb_used, when_empty);
    }
    static INT32 load(c_obj_ui* o, C_PCHAR name) { return param_list_load(o_str(name), o); }

    // Loads statements written between a header and "}".
    INT32 load_body(c_obj_ui* o, const std::string& body)
    {
        // The name in.ftypes is part of the box texts many tests expect, so it cannot be changed
        // here alone.
        write("in.ftypes", std::string(CLASS) + " ( Version 0 )\n\t{\n\t" + body + "}\n");
        return load(o, "in.ftypes");
    }
};

// ---------------------------------------------------------------- writer

TEST_F(ParamFile, WriterMatchesBytesWrittenByHand)
{
    all_types_obj* o = make();
    o->value_40 = 2.5f;
    // The title is whatever the caller passes. "values" is not the class of the object, and the
    // writer does not mind.
    ASSERT_EQ(save(o, "a.values", "values"), 0);
    EXPECT_EQ(read("a.values"), "values ( Version 0 )\n\t{\n\tvalue_40 = 2.5 ;\n\t}\n");

    // value_40 is still 2.5 from the first part. The statements come out in the order of the
    // parameter rows, not in the order the test sets them.
    o->count = -3;
    o->title.set("x");
    ASSERT_EQ(save(o, "b.ftypes", CLASS, 7), 0);
    EXPECT_EQ(read("b.ftypes"),
              "file_test_types ( Version 7 )\n\t{\n\tcount = -3 ;\n\tvalue_40 = 2.5 ;\n\ttitle = \"x\" ;\n\t}\n");
}

TEST_F(ParamFile, OnlyValuesThatDifferFromTheirInitialValueAreWritten)
{
    all_types_obj* o = make();
    // Not written: initial values, a locked parameter, a not-saved one, a NaN.
    o->fixed = 5;
    o->transient = 4;
    o->value_40 = NAN;
    o->scale = 1.0;
    write("gone.ftypes", "old content");
    // Nothing is left to write, so the save succeeds by removing the old file: a stale one would
    // bring back values the object no longer has.
    ASSERT_EQ(save(o, "gone.ftypes"), 0);
    EXPECT_FALSE(exists("gone.ftypes"));

    // With when_empty true the same object gives a file with its header and an empty pair of
    // braces.
    ASSERT_EQ(save(o, "kept.ftypes", CLASS, 0, true), 0);
    EXPECT_EQ(read("kept.ftypes"), "file_test_types ( Version 0 )\n\t{\n\t}\n");

    // A locked parameter with a connection is written.
    c_traxs* traxs = c_obj_ui::obj_new<c_traxs>(c_root::root);
    // The connection makes the locked parameter worth writing. Trax numbers in files are one above
    // the index: get(1) is written as TraxGlo02Out.
    ASSERT_EQ(c_connex::connect(o, o->param("fixed"), traxs->get(1), nullptr), 0);
    ASSERT_EQ(save(o, "locked.ftypes"), 0);
    EXPECT_EQ(read("locked.ftypes"), "file_test_types ( Version 0 )\n\t{\n\tfixed = 5 TraxGlo02Out ;\n\t}\n");
}

TEST_F(ParamFile, EveryTypeSurvivesASaveAndALoad)
{
    struct row {
        C_PCHAR name;
        C_PCHAR text;       // set with c_param::set_value_from_str
        // A symbolic value is written as its quoted name when it has one, and otherwise as a bare
        // number: neg_b is quoted, 4 is not.
        C_PCHAR statement;  // as written
    };
    const row rows[] = {
        {"count", "-17", "count = -17 ;"},
        {"big", "4000000000", "big = 4000000000 ;"},
        {"on", "ON", "on = ON ;"},
        {"value_40", "2.5", "value_40 = 2.5 ;"},
        {"scale", "-0.125", "scale = -0.125 ;"},
        {"neg", "neg_b", "neg = \"neg_b\" ;"},
        {"neg", "4", "neg = 4 ;"},
        {"zero", "zero_a", "zero = \"zero_a\" ;"},
        {"zero", "2", "zero = 2 ;"},
        {"mode", "sym_c", "mode = \"sym_c\" ;"},
        {"title", "say \"hi\"", "title = \"say \\\"hi\\\"\" ;"},
        {"title", "two\nlines", "title = \"two\nlines\" ;"},
        {"title", "C:\\dir\\", "title = \"C:\\dir\"\\ ;"},
        {"title", "\\\\", "title = \"\"\\\\ ;"},
        {"title", "a\\\"b\\", "title = \"a\\\\\"b\"\\ ;"},
        {"path", "/data/a b.txt", "path = \"/data/a b.txt\" ;"},
        {"folder", "media\\clips\\", "folder = \"media\\clips\"\\ ;"},
        {"target", "obj_x", "target = \"obj_x\" ;"},
        {"kind", "br_two", "kind = \"br_two\" ;"},
        {"flags", "0xDEADBEEF", "flags = 0xDEADBEEF ;"},
        {"when", "12.5", "when = 12.5 ;"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.text);
        all_types_obj* a = make();
        // Setting the value from text lets one loop serve parameters of different C++ types.
        ASSERT_EQ(c_param::set_value_from_str(a->param(r.name), r.text), 0);
        ASSERT_EQ(save(a, "rt.ftypes"), 0);
        EXPECT_EQ(read("rt.ftypes"),
                  std::string(CLASS) + " ( Version 0 )\n\t{\n\t" + r.statement + "\n\t}\n");

        all_types_obj* b = make();
        // Cleared after the save, so that a box found below comes from the load.
        boxes().clear();
        ASSERT_EQ(load(b, "rt.ftypes"), 0);
        EXPECT_TRUE(boxes().empty()) << boxes().front();
        o_str expected, got;
        // Both objects are compared as text, which needs no cast for the type of each row.
        a->param(r.name)->get_value_as_str(expected);
        b->param(r.name)->get_value_as_str(got);
        EXPECT_STREQ(got.c_str(), expected.c_str());
        delete a;
        delete b;
    }
}

TEST_F(ParamFile, FileNamesAreWrittenCompactedByTheFolderPool)
{
    param_fname_compact = [](o_str* out, const o_str& name) {
        // Six is the length of "/data/", so /data/say becomes %data%/say. Names elsewhere are
        // handed back as they are.
        if (std::string(name.c_str()).rfind("/data/", 0) == 0) {
            out->set("%data%/");
            out->add(name.c_str() + 6);
        } else {
            out->set_str(name);
        }
    };
    all_types_obj* o = make();
    o->path.set("/data/say \"x\".txt");
    o->title.set("/data/kept");
    ASSERT_EQ(save(o, "c.ftypes"), 0);
    const std::string text = read("c.ftypes");
    // The name is compacted and its quotes are escaped as well. title holds a similar path but is
    // a text parameter, so the hook does not touch it.
    EXPECT_NE(text.find("path = \"%data%/say \\\"x\\\".txt\" ;"), std::string::npos) << text;
    EXPECT_NE(text.find("title = \"/data/kept\" ;"), std::string::npos) << text;
}

TEST_F(ParamFile, SaveRefusesMoreThanTheBufferLimitAndKeepsTheOldFile)
{
    all_types_obj* o = make();
    write("big.ftypes", "old content");
    // Either text would fit alone. Together they make 1200000 characters, more than the buffer
    // takes, so this refusal comes in the middle of the list of parameters.
    o->title.set(std::string(600000, 'a').c_str());
    o->target.set(std::string(600000, 'b').c_str());
    EXPECT_EQ(save(o, "big.ftypes"), -1);
    EXPECT_EQ(read("big.ftypes"), "old content");
    // Two boxes are expected: one gives the reason and the other names the file.
    EXPECT_TRUE(box_has("param_list_save buffer too small.\nCan't save all this file."));
    EXPECT_TRUE(box_has("Can't save big.ftypes!"));

    // One text larger than the whole buffer.
    o->target.clear();
    o->title.set(std::string(1100000, 'a').c_str());
    EXPECT_EQ(save(o, "big.ftypes"), -1);
    EXPECT_EQ(read("big.ftypes"), "old content");
    // Depth 0 shows that the refused saves gave their buffers back. A leak here would add up over
    // many failing saves.
    EXPECT_EQ(save_buffer_depth(), 0);

    // Just below the limit it is written.
    o->title.set(std::string(1000000, 'a').c_str());
    EXPECT_EQ(save(o, "big.ftypes"), 0);
    EXPECT_GT(read("big.ftypes").size(), 1000000u);
}

// A write that fails half way (the file-size limit of the process stands
// for a full disk) leaves the old file as it was, and no temporary file.
TEST_F(ParamFile, AFailedWriteKeepsTheOldFile)
{
    // The text of 4096 characters is far above the 64 bytes the process may write, so the save
    // gets part of the way and then fails.
    all_types_obj* o = make();
    write("cut.ftypes", "old content");
    o->title.set(std::string(4096, 'a').c_str());
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error instead, as it would on a full disk.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const INT32 r = save(o, "cut.ftypes");
    // Restored before the first check, since the limit applies to every file the process writes, a
    // test log included.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(read("cut.ftypes"), "old content");
    EXPECT_TRUE(box_has("Can't save cut.ftypes!"));
    int entries = 0;
    const std::filesystem::path folder = std::filesystem::path(at("cut.ftypes")).parent_path();
    // Counts the names that begin with cut.ftypes, so a temporary file named after the target
    // would be seen as well. One entry means that only the old file is there.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries += entry.path().filename().string().rfind("cut.ftypes", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1);
    // Without the limit the same save replaces it.
    EXPECT_EQ(save(o, "cut.ftypes"), 0);
    // The same object saves in full now, so the refusal came from the limit and left nothing
    // behind that blocks a later save.
    EXPECT_NE(read("cut.ftypes").find(std::string(4096, 'a')), std::string::npos);
}

// Inside a save that puts up one box for all its files (the environment's),
// the same failure is told by its line alone; the old file stays.
TEST_F(ParamFile, AFailedWriteInsideASaveWithOneBoxHasNoBoxOfItsOwn)
{
    all_types_obj* o = make();
    write("cut.ftypes", "old content");
    o->title.set(std::string(4096, 'a').c_str());
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 64;
    INT32 r = 0;
    print_probe probe;
    {
        // Boxes are held back as long as this object lives. The inner braces end it before the
        // checks, and active() is then false again.
        param_save_boxes_held one_box;
        EXPECT_TRUE(param_save_boxes_held::active());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        r = save(o, "cut.ftypes");
        // Lifted inside the block, right after the save, so that only the save runs under the
        // limit.
        setrlimit(RLIMIT_FSIZE, &old_limit);
    }
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(param_save_boxes_held::active());
    EXPECT_EQ(r, -1);
    EXPECT_EQ(read("cut.ftypes"), "old content");
    // The failure is still printed and returned as -1. Only its box is missing, which the count of
    // 0 confirms.
    EXPECT_TRUE(probe.has("Can't save cut.ftypes!"));
    EXPECT_EQ(box_count("Can't save cut.ftypes!"), 0);
}

TEST_F(ParamFile, SaveToBufferWritesTheStatementsAlone)
{
    all_types_obj* o = make();
    o->count = 2;
    o->on = true;
    // The text already in the string must stay: the statements are appended after "head:", without
    // header or braces, each followed by a newline and a tab.
    o_str out("head:");
    ASSERT_EQ(param_list_save_to_buffer(out, o->_params.get_param(0), o->_params.nb_used), 0);
    EXPECT_STREQ(out.c_str(), "head:count = 2 ;\n\ton = ON ;\n\t");
}

// ---------------------------------------------------------------- reader

TEST_F(ParamFile, HeaderIsFoundWhateverTheCaseOfVersion)
{
    struct row {
        C_PCHAR text;
        INT32 result;
        INT32 version;
    };
    // The title is not compared with the class, so "x" is accepted. A version that is no number,
    // or one too large for INT32 such as 99999999999, reads as 0. A missing "{" or a misspelt
    // Version refuses the file.
    const row rows[] = {
        {"file_test_types ( VERSION 4 )\n\t{\n\tcount = 5 ;\n\t}\n", 0, 4},
        {"x ( vErSiOn 12 ) { count = 5 ; }", 0, 12},
        {"x ( Version -3 ) {\ncount = 5 ; }", 0, -3},
        {"x ( Version abc ) {\n count = 5 ; }", 0, 0},
        {"x ( Version 99999999999 ) {\n count = 5 ; }", 0, 0},
        {"x ( Version 4 )\n\tcount = 5 ;\n", -1, 0},
        {"x ( Versio 4 ) { count = 5 ; }", -1, 0},
        {"", -1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        all_types_obj* o = make();
        // A start value that no row expects, so a version of 0 is known to come from the reader.
        o->_file_version = 77;
        write("h.ftypes", r.text);
        EXPECT_EQ(load(o, "h.ftypes"), r.result);
        if (r.result == 0) {
            EXPECT_EQ(o->count, 5);
            // _file_version is unsigned, so it is cast back before it is compared with -3.
            EXPECT_EQ(static_cast<INT32>(o->_file_version), r.version);
        }
        delete o;
    }
}

TEST_F(ParamFile, MissingFileGivesTheReadersCode)
{
    all_types_obj* o = make();
    param_list_load_verbose = true;
    print_probe probe;
    EXPECT_EQ(load(o, "missing.ftypes"), -1);
    // The same -1 stands for other failures too, so the line is what tells a missing file apart.
    EXPECT_TRUE(probe.has("missing.ftypes don't exist"));
}

TEST_F(ParamFile, FileOverTheSizeLimitIsRefusedWhole)
{
    // The statements come first; a comment line pads the file to its size.
    const std::string head = std::string(CLASS) + " ( Version 0 )\n\t{\n\tcount = 5 ;\n\t// ";
    // The newline at the start of the tail ends the comment line. value_40 stands after the
    // padding, so it is set only when the reader gets through the whole file.
    const std::string tail = "\n\tvalue_40 = 2.5 ;\n\t}\n";
    // The limit is inclusive: a file of exactly PARAM_FILE_SIZE_MAX bytes loads, and one byte more
    // is refused.
    for (INT64 size : {PARAM_FILE_SIZE_MAX, PARAM_FILE_SIZE_MAX + 1}) {
        std::string text = head;
        // The filling is the wanted size less head and tail, so the text has exactly that size, as
        // the assertion below confirms.
        text.append((size_t)(size - (INT64)head.size() - (INT64)tail.size()), 'x');
        text += tail;
        ASSERT_EQ((INT64)text.size(), size);
        write("big.ftypes", text);
        all_types_obj* o = make();
        print_probe probe;
        if (size <= PARAM_FILE_SIZE_MAX) {
            EXPECT_EQ(load(o, "big.ftypes"), 0);
            EXPECT_EQ(o->count, 5);
            EXPECT_EQ(o->value_40, 2.5f);
            EXPECT_FALSE(probe.has("not read"));
        } else {
            EXPECT_EQ(load(o, "big.ftypes"), -1);
            EXPECT_TRUE(probe.has("param_list_load() big.ftypes is larger than 8388608 bytes, not read"));
            // count stands near the start of the file, yet it is not set: the size is checked
            // before any statement is applied.
            EXPECT_EQ(o->count, 0);
            EXPECT_EQ(o->value_40, 0.0f);
            // The header reader refuses it the same way.
            INT32 version = -1;
            EXPECT_EQ(param_list_read_header(at("big.ftypes").c_str(), nullptr, &version), -1);
        }
        delete o;
    }
}

// A script may set a decimal-comma locale for the whole process (Lua's
// os.setlocale): files keep the decimal point both ways.
TEST_F(ParamFile, NumbersStayInTheCLocaleWhateverTheProcessLocale)
{
    // Copied into a string because the text setlocale returns may be overwritten by the next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        QVK_TOOL_MISSING("the decimal-comma locale de_DE.UTF-8 (scripts/deps.sh makes it)");
    char probe_text[16];
    std::snprintf(probe_text, sizeof probe_text, "%g", 2.5);
    all_types_obj* o = make();
    o->value_40 = 2.5f;
    o->scale = -0.125;
    // From here to the restoring call the results are only stored. An ASSERT failing in between
    // would leave the decimal comma in force for the tests that follow.
    const INT32 saved = save(o, "l.ftypes");
    all_types_obj* back = make();
    const INT32 loaded = load(back, "l.ftypes");
    // Fetched by its index, which depends on the order of the rows in all_types_obj.
    c_param* p = back->_params.get_param(3);  // value_40
    const INT32 set = c_param::set_value_from_str(p, "1.75");
    std::setlocale(LC_ALL, before.c_str());

    EXPECT_STREQ(probe_text, "2,5");  // the locale is really in force
    ASSERT_EQ(saved, 0);
    EXPECT_EQ(read("l.ftypes"), "file_test_types ( Version 0 )\n\t{\n\tvalue_40 = 2.5 ;\n\tscale = -0.125 ;\n\t}\n");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(back->scale, -0.125);
    EXPECT_EQ(set, QVK_OK);
    // 1.75 and not 2.5, because set_value_from_str ran after the load. The load itself is checked
    // through scale.
    EXPECT_EQ(back->value_40, 1.75f);
}

TEST_F(ParamFile, ReaderIsLenient)
{
    struct row {
        // Stands between the header and the closing brace that load_body adds.
        C_PCHAR body;
        INT32 count;
        FLOAT32 value_40;
        C_PCHAR box;  // a box that must be shown, or null for none
    };
    // Each row ends with a statement that must still be applied, so that a reader losing its place
    // after the odd part is noticed. In "count 55 ;" the missing "=" drops that statement alone:
    // count stays 9 and value_40 becomes 1.
    const row rows[] = {
        // Spaces are optional around "=" and before ";".
        {"count=5;\n\tvalue_40=2.5;\n\t", 5, 2.5f, nullptr},
        // Statements need not stand on lines of their own.
        {"count = 5 ; value_40 = 1 ;\n\t", 5, 1.f, nullptr},
        // Names are found without regard to case, only with their length.
        {"COUNT = 6 ;\n\tcounts = 3 ;\n\tvalue_40 = 1 ;\n\t", 6, 1.f,
         "Can't find parameter\tcounts\nwhen loading\t\tin.ftypes\nfrom dir\t\t\t"},
        // Comments.
        {"// count = 1 ;\n\t-- value_40 = 3 ;\n\tcount = 2 ;\n\t", 2, 0.f, nullptr},
        // A name with one slash is a name.
        {"/count = 1 ;\n\tcount = 2 ;\n\t", 2, 0.f, "Can't find parameter\t/count"},
        // An empty value sets 0.
        {"count = ;\n\tvalue_40 = 1.5 ;\n\t", 0, 1.5f, "File in.ftypes\nunexpected end of file parsing param count."},
        // A missing "=": the statement is skipped.
        {"count 55 ;\n\tvalue_40 = 1 ;\n\t", 9, 1.f, "File in.ftypes\nblank statement because = should be there after :\ncount"},
        // Unexpected tokens are reported and skipped.
        {"count = 5 Traxxx ;\n\tvalue_40 = 1 ;\n\t", 5, 1.f,
         "File in.ftypes\n!!\tparsing for\n\t; or TraxXX or AddFile :\n\tgot\n\tTraxxx"},
        {"count = 5 }\n\tvalue_40 = 1 ;\n\t", 5, 1.f, "got a } instead\n\ttrying to interpret it as ;"},
        // A symbolic value written as a number right before ";" does not
        // swallow the next statement.
        {"neg=4;\n\tcount = 7 ;\n\t", 7, 0.f, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        all_types_obj* o = make();
        // 9 is in no body, so a count of 9 after the load means the statement was skipped. An
        // empty value, on the other hand, sets 0.
        o->count = 9;
        boxes().clear();
        // The result is 0 for each row: an odd statement gives a box but does not fail the load.
        EXPECT_EQ(load_body(o, r.body), 0);
        EXPECT_EQ(o->count, r.count);
        EXPECT_EQ(o->value_40, r.value_40);
        if (r.box) {
            EXPECT_TRUE(box_has(r.box)) << (boxes().empty() ? "no box" : boxes().front());
        } else {
            EXPECT_TRUE(boxes().empty()) << boxes().front();
        }
        delete o;
    }
}

TEST_F(ParamFile, UnquotedSymbolicValueBeforeSemicolon)
{
    all_types_obj* o = make();
    // Symbolic: the number fallback, with its message.
    ASSERT_EQ(load_body(o, "mode=2;\n\tneg=-1;\n\tkind=1;\n\t"), 0);
    // No symbol of mode is called "2", so the text is taken as a number and the box says so.
    EXPECT_EQ(o->mode, 2u);
    EXPECT_TRUE(box_has("Param symbolic \"mode\" don't recognize 2 as value"));
    // A reader that took the ";" as part of the value would meet the next name instead and report
    // it with "got".
    EXPECT_FALSE(box_has("got"));
    EXPECT_EQ(o->neg, -1);
    EXPECT_EQ(o->kind, 1u);
}

TEST_F(ParamFile, FilesOfTheEarlierWriterStayReadable)
{
    // Quotes escaped by a backslash, a backslash that is not before a quote,
    // a backslash before an escaped quote, and a quoted symbolic name.
    all_types_obj* o = make();
    // Without the C++ escapes the title in the file is "say \"hi\" C:\dir\x": a backslash counts
    // as an escape only before a quote. The target "a\\"b" reads as a\"b, where the first
    // backslash stays and the second escapes the quote.
    ASSERT_EQ(load_body(o, "title = \"say \\\"hi\\\" C:\\dir\\x\" ;\n\t"
                           "target = \"a\\\\\"b\" ;\n\t"
                           "mode = \"sym_b\" ;\n\t"),
              0);
    EXPECT_STREQ(o->title.c_str(), "say \"hi\" C:\\dir\\x");
    EXPECT_STREQ(o->target.c_str(), "a\\\"b");
    EXPECT_EQ(o->mode, 1u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ParamFile, FileEndingAmongTrailingTokens)
{
    all_types_obj* o = make();
    // The file ends after the value, with neither ";" nor "}". The value was complete, so it is
    // applied and the load returns 0, and the end of the file is reported twice.
    write("cut.ftypes", "x ( Version 0 ) {\n\tcount = 5 ");
    EXPECT_EQ(load(o, "cut.ftypes"), 0);
    EXPECT_EQ(o->count, 5);
    EXPECT_EQ(box_count("File cut.ftypes\nunexpected end of file."), 2);
}

// A text value cut short is reported and not used: the parameter keeps the
// value it had (a half-read text would become a file name or a module).
TEST_F(ParamFile, ATextCutShortKeepsThePreviousValue)
{
    struct cut_case {
        const char* what;
        std::string body;
        std::string box;
    };
    // In the first case the quote is never closed, so the text runs on through ";" and "}" to the
    // end of the file. In the second the quote is closed, but 40000 characters are more than the
    // read buffer holds.
    const cut_case cases[] = {
        {"open quote at the end", "title = \"shows/show1/default ;\n\t}\n", "parsing param title, Error -1"},
        {"longer than the room", "title = \"" + std::string(40000, 'x') + "\" ;\n\t}\n",
         "parsing param title read buffer is too small for this param."},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes().clear();
        all_types_obj* o = make();
        o->title.set("before");
        print_probe probe;
        write("open.ftypes", "x ( Version 0 ) {\n\t" + c.body);
        // A text cut short does not fail the load. The box and the printed line are the only signs
        // that a value was left out.
        EXPECT_EQ(load(o, "open.ftypes"), 0);
        EXPECT_STREQ(o->title.c_str(), "before");
        EXPECT_TRUE(box_has("File open.ftypes\n" + c.box));
        EXPECT_EQ(probe.count("c_param::list_load() row \"title\" of open.ftypes is not read whole: it keeps its value"),
                  1);
    }
}

TEST_F(ParamFile, LockedParameterKeepsItsValue)
{
    all_types_obj* o = make();
    print_probe probe;
    // The locked statement is read and dropped, and the one after it is applied as usual.
    ASSERT_EQ(load_body(o, "fixed = 5 ;\n\tcount = 1 ;\n\t"), 0);
    EXPECT_EQ(o->fixed, 0);
    EXPECT_EQ(o->count, 1);
    EXPECT_TRUE(probe.has("c_param::list_load() param fixed is locked, did not change it"));
    EXPECT_TRUE(probe.has("could be a file saved by a previous version when the param was not locked"));
}

// An unknown parameter plays the alert when the "Sound_alert" setting is on
// (the files folder plugs the alert into the reader at start); the system
// has no sound output, so the alert is the debug line naming its sound file.
TEST_F(ParamFile, UnknownParameterPlaysTheAlertWhenAsked)
{
    // Without this call the reader has no alert to play, whatever the setting says.
    files_links_plug();
    const bool saved = sound_alert;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "alert on" : "alert off");
        sound_alert = on;
        all_types_obj* o = make();
        print_probe probe;
        ASSERT_EQ(load_body(o, "nothing_like_it = 5 ;\n\tcount = 1 ;\n\t"), 0);
        EXPECT_EQ(o->count, 1);
        // Compared with the flag itself, so the pass with the alert off also checks that the line
        // is absent.
        EXPECT_EQ(probe.has("play_sound_alert() no sound output on this system"), on);
        EXPECT_EQ(probe.has("SoundAlert/ParamDontIdentified.wav"), on);
        delete o;
    }
    // The setting is global and goes back to the value it had before the loop.
    sound_alert = saved;
}

TEST_F(ParamFile, VerboseSwitchPrintsTheParse)
{
    all_types_obj* o = make();
    print_probe probe;
    param_list_set_param_verbose(true);
    ASSERT_EQ(load_body(o, "count = 5 ;\n\tnothing_like_it = 7 ;\n\t"), 0);
    // The switch inverts the flag. It was set to true above, so this call must leave it false.
    param_list_switch_param_verbose();
    EXPECT_FALSE(param_verbose);
    EXPECT_TRUE(probe.has("Parsing in.ftypes :"));
    EXPECT_TRUE(probe.has("Version : 0 "));
    EXPECT_TRUE(probe.has("Scanning now for parameters"));
    // Every statement's name is said, whether or not a parameter has it.
    for (const char* name : {"\tcount ", "\tnothing_like_it "}) {
        SCOPED_TRACE(name);
        // The tab before and the space after belong to the searched text, so other lines that
        // mention the name are not counted.
        EXPECT_EQ(probe.count(name), 1);
    }
    delete o;
}

// ---------------------------------------------------------------- trax references

class ParamFileTrax : public ParamFile {
protected:
    // The base fixture is set up first, as the group is created under the root. A global reference
    // needs the application object as well as the group: with traxs_app_object null it is refused.
    void SetUp() override
    {
        ParamFile::SetUp();
        group = c_obj_ui::obj_new<c_traxs>(c_root::root);
        traxs_app_object = c_root::root;
        traxs_global = group;
    }
    c_traxs* group = nullptr;
};

TEST_F(ParamFileTrax, GlobalReferencePlugsAndIsWrittenBack)
{
    all_types_obj* o = make();
    // Three spellings of the direction: "Out", a lower-case "in", and none at all, which counts as
    // Out. The number in the name starts at 1, so TraxGlo03 is find(2).
    ASSERT_EQ(load_body(o, "count = 5 TraxGlo03Out ;\n\tvalue_40 = 1 TraxGlo01in ;\n\tscale = 2 TraxGlo02 ;\n\t"), 0);
    EXPECT_TRUE(boxes().empty()) << boxes().front();

    c_trax* t3 = group->find(2);
    ASSERT_NE(t3, nullptr);
    c_param* count = o->param("count");
    ASSERT_NE(count->more, nullptr);
    ASSERT_NE(count->more->outs, nullptr);
    ASSERT_EQ(count->more->outs->size(), 1u);
    c_connex* out = count->more->outs->front();
    // to_param gives the direction: 1 for a connection kept in outs, 0 for one kept in ins.
    EXPECT_EQ(out->to_param, 1);
    EXPECT_EQ(out->trax, t3);
    EXPECT_EQ(out->obj, o);

    c_param* value = o->param("value_40");
    ASSERT_NE(value->more, nullptr);
    ASSERT_NE(value->more->ins, nullptr);
    ASSERT_EQ(value->more->ins->size(), 1u);
    EXPECT_EQ(value->more->ins->front()->to_param, 0);
    EXPECT_EQ(value->more->ins->front()->trax, group->find(0));

    // Nine bytes: Out.
    ASSERT_NE(o->param("scale")->more, nullptr);
    ASSERT_NE(o->param("scale")->more->outs, nullptr);
    EXPECT_EQ(o->param("scale")->more->outs->front()->trax, group->find(1));

    ASSERT_EQ(save(o, "t.ftypes"), 0);
    // The writer settles the spelling: "in" comes back as "In", and the reference without a
    // direction gets "Out".
    EXPECT_EQ(read("t.ftypes"), "file_test_types ( Version 0 )\n\t{\n\tcount = 5 TraxGlo03Out ;\n\t"
                                "value_40 = 1 TraxGlo01In ;\n\tscale = 2 TraxGlo02Out ;\n\t}\n");
}

TEST_F(ParamFileTrax, ReferencesThatCannotBePlugged)
{
    struct row {
        C_PCHAR body;
        C_PCHAR box;  // null: skipped without a message
    };
    // The number less one is the index: 00 asks for -1 and 40 for 39, both outside the group. A
    // statement without "=" has no parameter to plug, so its reference is skipped with a box of
    // its own.
    const row rows[] = {
        {"count = 5 TraxLoc03Out ;\n\t", "File in.ftypes\nNo local traxs possible here"},
        {"count = 5 TraxMod03Out ;\n\t", "File in.ftypes\nCan't plug Module trax 3 when they don't exists yet"},
        {"count = 5 TraxXyz03Out ;\n\t", "File in.ftypes\nDon't know this kind of traxs: TraxXyz03Out"},
        {"nothing = 5 TraxGlo03Out ;\n\t", "Can't find parameter\tnothing"},
        {"count 55 TraxGlo03Out ;\n\t", "File in.ftypes\nskipping TraxGlo03Out\nbecause the param was not found."},
        {"count = 5 TraxGlo00Out ;\n\t", "Index out of range, can't get trax -1"},
        {"count = 5 TraxGlo40Out ;\n\t", "Index out of range, can't get trax 39"},
        {"fixed = 5 TraxGlo03Out ;\n\t",
         "Param fixed is locked so a trax can't change it, Quorvel will not plug Out a trax here."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        all_types_obj* o = make();
        boxes().clear();
        // A reference that cannot be plugged does not fail the load; it gives a box and leaves no
        // connection behind.
        EXPECT_EQ(load_body(o, r.body), 0);
        EXPECT_TRUE(box_has(r.box)) << (boxes().empty() ? "no box" : boxes().front());
        EXPECT_TRUE(c_connex::get_all().empty());
        delete o;
    }

    // Layers and modules whose traxs groups don't exist: skipped silently.
    c_obj_ui* layers = c_obj_ui::obj_new<c_traxs>(c_root::root);
    layers_being_loaded = layers;
    // One object stands for both the layers and the module. In the rows above nothing was being
    // loaded and a box came up; here there is an owner without a traxs group, and the reference is
    // passed over in silence.
    module_being_loaded = layers;
    all_types_obj* o = make();
    boxes().clear();
    EXPECT_EQ(load_body(o, "count = 5 TraxLoc03Out TraxMod01In ;\n\t"), 0);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    EXPECT_TRUE(c_connex::get_all().empty());

    // Without the application object.
    traxs_app_object = nullptr;
    // traxs_global still points to the group, so it is the missing application object alone that
    // stops the reference.
    EXPECT_EQ(load_body(o, "count = 5 TraxGlo03Out ;\n\t"), 0);
    EXPECT_TRUE(box_has("File in.ftypes\nCan't plug Global trax 3 when they don't exists yet"));
}

TEST_F(ParamFileTrax, LockedParameterTakesAnInReference)
{
    all_types_obj* o = make();
    print_probe probe;
    ASSERT_EQ(load_body(o, "fixed = 5 TraxGlo02In ;\n\t"), 0);
    // Only the direction matters for a locked parameter: an Out reference is refused in the test
    // above, while In is plugged. The value in the file is ignored all the same.
    EXPECT_EQ(o->fixed, 0);
    ASSERT_NE(o->param("fixed")->more, nullptr);
    ASSERT_NE(o->param("fixed")->more->ins, nullptr);
    EXPECT_EQ(o->param("fixed")->more->ins->size(), 1u);
    // The reference cancels the locked message.
    EXPECT_FALSE(probe.has("is locked, did not change it"));
}

TEST_F(ParamFileTrax, ModuleAndLayersTraxs)
{
    c_traxs* module_traxs = c_obj_ui::obj_new<c_traxs>(c_root::root);
    module_traxs->set_name_ui("Module Traxs");
    module_being_loaded = module_traxs;
    // The hook returns the module itself, so a single c_traxs plays both the module being loaded
    // and its group.
    module_get_traxs = [](c_obj_ui* module) { return static_cast<c_traxs*>(module); };
    all_types_obj* o = make();
    ASSERT_EQ(load_body(o, "count = 5 TraxMod02Out ;\n\t"), 0);
    ASSERT_EQ(c_connex::get_all().size(), 1u);
    // As with the global traxs, 02 in the file is index 1 in the group.
    EXPECT_EQ(c_connex::get_all().front()->trax, module_traxs->find(1));
    ASSERT_EQ(save(o, "m.ftypes"), 0);
    EXPECT_NE(read("m.ftypes").find("count = 5 TraxMod02Out ;"), std::string::npos) << read("m.ftypes");
}

// ---------------------------------------------------------------- sub-objects

class ParamFileSub : public ParamFile {};

TEST_F(ParamFileSub, LinkedObjectIsSavedToAFileOfItsOwnAndReadBack)
{
    container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
    // The sub-object must be a branch of the box as well as its child: the attached child brings
    // the AddFileRel reference, and the place among the branches gives the number in the file
    // name.
    all_types_obj* sub = c_obj_ui::obj_new<all_types_obj>(box);
    box->child = sub;
    box->size = 4;
    sub->value_40 = 2.5f;
    ASSERT_EQ(box->save("box.cont"), 0);
    // The name is built from the name of the container's file, the branch index in two digits and
    // the extension of the sub-object's class: box, 00 and ftypes.
    EXPECT_EQ(read("box.cont"), "file_test_container ( Version 0 )\n\t{\n\tsize = 4 ;\n\t"
                                "AddFileRel \"box00.ftypes\" child_0 = 0 ;\n\t}\n");
    EXPECT_EQ(read("box00.ftypes"), "file_test_types ( Version 0 )\n\t{\n\tvalue_40 = 2.5 ;\n\t}\n");
    // Null again after the save, so the container's push and pop were balanced.
    EXPECT_EQ(param_builder_current(), nullptr);

    container_obj* copy = c_obj_ui::obj_new<container_obj>(c_root::root);
    ASSERT_EQ(copy->load("box.cont"), 0);
    EXPECT_EQ(copy->size, 4);
    ASSERT_EQ(copy->get_nb_branch(), 1);
    c_obj_ui* child = copy->get_branch(0);
    // The class of the child comes from the title in box00.ftypes, since the container's file
    // gives only a file name.
    ASSERT_EQ(child->_factory, all_types_obj::get_factory());
    EXPECT_EQ(static_cast<all_types_obj*>(child)->value_40, 2.5f);
    EXPECT_EQ(child->_root, copy);
    ASSERT_NE(child->_file_location, nullptr);
    // The location keeps the name without its extension.
    EXPECT_STREQ(child->_file_location->name.c_str(), "box00");
    EXPECT_EQ(param_builder_current(), nullptr);
}

TEST_F(ParamFileSub, AddFileTakesThePathAsItIsAndNeedsABuilder)
{
    all_types_obj::get_factory();  // the class is known before its file names it
    std::filesystem::create_directories(at("sub"));
    write("sub/one.ftypes", "file_test_types ( Version 0 ) { count = 8 ; }");
    // AddFile gets the full path, which is used as it stands. AddFileRel gets "one.ftypes", which
    // is looked for beside sub/box.cont. Both lead to the same file, so both children have a count
    // of 8.
    const std::string text = "file_test_container ( Version 0 ) {\n\tAddFile \"" + at("sub/one.ftypes") +
                             "\" size = 3 ;\n\tAddFileRel \"one.ftypes\" child_0 = 1 ;\n\t}\n";
    write("sub/box.cont", text);

    container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
    ASSERT_EQ(box->load("sub/box.cont"), 0);
    EXPECT_EQ(box->size, 3);
    ASSERT_EQ(box->get_nb_branch(), 2);
    EXPECT_EQ(static_cast<all_types_obj*>(box->get_branch(0))->count, 8);
    EXPECT_EQ(static_cast<all_types_obj*>(box->get_branch(1))->count, 8);

    // Without a builder the references are read over.
    c_obj_ui* plain = c_obj_ui::obj_new<container_obj>(c_root::root);
    // This is the fixture's load, which goes straight to param_list_load. The container's own
    // load_from_existing_file is not called, so no builder is pushed.
    ASSERT_EQ(load(plain, "sub/box.cont"), 0);
    EXPECT_EQ(static_cast<container_obj*>(plain)->size, 3);
    EXPECT_EQ(plain->get_nb_branch(), 0);
}

TEST_F(ParamFileSub, OnlyRegisteredConcreteClassesAreCreated)
{
    // Registers the class of 255 characters before any file names it.
    long_name_factory();
    struct row {
        std::string title;
        C_PCHAR message;
    };
    // Class names are compared with regard to case. The title of 256 characters would match the
    // registered class if it were cut to 255, so it must be refused whole. obj_ui has no message
    // to look for; for it the test checks only that no object is made.
    const row rows[] = {
        {"no_such_class", "c_factory_base::create_obj_by_cid(\"no_such_class\") can't find factory"},
        {"obj_ui", nullptr},
        {"FILE_TEST_TYPES", "can't find factory"},
        {std::string(256, 'k'), "can't find factory"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.title.substr(0, 20));
        write("odd.ftypes", r.title + " ( Version 0 ) { count = 8 ; }");
        write("box.cont", "file_test_container ( Version 0 ) {\n\tAddFileRel \"odd.ftypes\" size = 3 ;\n\t}\n");
        container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
        // Counted after the box exists, so that an object created and then left without a parent
        // would show as a difference.
        const INT32 live = c_obj_ui::nb_live;
        print_probe probe;
        ASSERT_EQ(box->load("box.cont"), 0);
        // size stands behind the refused reference in the same statement and is still set.
        EXPECT_EQ(box->size, 3);
        EXPECT_EQ(box->get_nb_branch(), 0);
        EXPECT_EQ(c_obj_ui::nb_live, live);
        if (r.message) {
            EXPECT_TRUE(probe.has(r.message));
        }
        delete box;
    }

    // The class of 255 characters itself is found.
    write("odd.ftypes", std::string(255, 'k') + " ( Version 0 ) { count = 8 ; }");
    container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
    ASSERT_EQ(box->load("box.cont"), 0);
    // With the title one character shorter the same box file creates its child, so the refusal
    // above was due to the length.
    ASSERT_EQ(box->get_nb_branch(), 1);
    EXPECT_EQ(static_cast<all_types_obj*>(box->get_branch(0))->count, 8);
}

// Sub-object files that would nest without end: a file naming itself, two
// files naming each other, a chain longer than the most allowed. The nesting
// stops with its line; what was loaded stays.
TEST_F(ParamFileSub, EndlessNestingIsRefused)
{
    // size comes before the reference, so each container already has its 3 when the nested file is
    // opened or refused.
    auto container_text = [](const std::string& child) {
        return "file_test_container ( Version 0 ) {\n\tsize = 3 ;\n\tAddFileRel \"" + child + "\" child_0 = 1 ;\n\t}\n";
    };
    std::vector<std::pair<std::string, std::string>> chain;
    // Each file names the next one. The chain goes past PARAM_FILE_NESTING_MAX, so the limit stops
    // it and not a missing file.
    for (int n = 0; n <= PARAM_FILE_NESTING_MAX + 5; n++)
        chain.push_back({"d" + std::to_string(n) + ".cont", container_text("d" + std::to_string(n + 1) + ".cont")});
    struct row {
        C_PCHAR what;
        std::vector<std::pair<std::string, std::string>> files;  // the first is loaded
        std::string line;
        INT32 depth;  // sub-objects nested under the loaded object
    };
    // Loading a.cont nests b.cont, which nests a.cont once more; the b.cont named there is already
    // being loaded and is refused, which gives depth 2. In the chain d0 is the loaded object, so
    // the last file accepted has the number PARAM_FILE_NESTING_MAX and the next one is named in
    // the line.
    const row rows[] = {
        {"itself", {{"self.cont", container_text("self.cont")}},
         "param_list_create_child() self.cont is the file of an enclosing object: not loaded", 0},
        {"each other", {{"a.cont", container_text("b.cont")}, {"b.cont", container_text("a.cont")}},
         "param_list_create_child() b.cont is already being loaded by an enclosing object: not loaded", 2},
        {"too deep", chain,
         "param_list_create_child() d" + std::to_string(PARAM_FILE_NESTING_MAX + 1) +
             ".cont nests deeper than the most sub-object files allowed: not loaded",
         PARAM_FILE_NESTING_MAX},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& [name, text] : r.files)
            write(name, text);
        container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
        print_probe probe;
        // The refusal is only a printed line: the outer load still returns 0.
        ASSERT_EQ(box->load(r.files.front().first.c_str()), 0);
        EXPECT_TRUE(probe.has(r.line));
        INT32 depth = 0;
        // Follows the first branch downwards. Each container names one file, so the number of
        // steps is the nesting depth.
        for (c_obj_ui* o = box; o->get_nb_branch() > 0; o = o->get_branch(0)) {
            EXPECT_EQ(static_cast<container_obj*>(o->get_branch(0))->size, 3);
            depth++;
        }
        EXPECT_EQ(depth, r.depth);
        EXPECT_EQ(box->size, 3);
        delete box;
    }
}

TEST_F(ParamFileSub, CreateChildInsertsAtTheIndex)
{
    write("one.ftypes", "file_test_types ( Version 0 ) { count = 1 ; }");
    c_obj_ui* parent = c_obj_ui::obj_new<container_obj>(c_root::root);
    c_obj_ui* first = c_obj_ui::obj_new<all_types_obj>(parent);
    c_obj_ui* second = c_obj_ui::obj_new<all_types_obj>(parent);
    // An empty name and a missing file both return -1 and add no child, so the count of 3 below
    // includes only the two made by hand and the inserted one.
    EXPECT_EQ(param_list_create_child(parent, "", 0), -1);
    EXPECT_EQ(param_list_create_child(parent, "missing.ftypes", 0), -1);
    EXPECT_TRUE(box_has("Could not read the file missing.ftypes."));
    // Index 1 puts the new child between the two, and second moves to index 2.
    ASSERT_EQ(param_list_create_child(parent, "one.ftypes", 1), 0);
    ASSERT_EQ(parent->get_nb_branch(), 3);
    EXPECT_EQ(parent->get_branch(0), first);
    EXPECT_EQ(parent->get_branch(2), second);
    EXPECT_EQ(parent->get_branch(1)->_root, parent);
    // The branch keeps a state for each child, and its list must grow together with the children.
    EXPECT_EQ(parent->_branch->child_state().size(), 3u);
    // Beyond the end: appended.
    ASSERT_EQ(param_list_create_child(parent, "one.ftypes", 50), 0);
    EXPECT_EQ(parent->get_nb_branch(), 4);
}

TEST_F(ParamFileSub, SubObjectFileNames)
{
    container_obj* box = c_obj_ui::obj_new<container_obj>(c_root::root);
    all_types_obj* first = c_obj_ui::obj_new<all_types_obj>(box);
    all_types_obj* second = c_obj_ui::obj_new<all_types_obj>(box);
    all_types_obj* stranger = make();
    // The dot in the folder name is deliberate: the extension must be looked for after the last
    // slash only.
    box->_filename.set("dir.v2/box.cont");
    c_param::builder_push(box);
    o_str name;
    param_list_filename(name, second);
    EXPECT_STREQ(name.c_str(), "dir.v2/box01.ftypes");
    param_list_filename(name, first);
    EXPECT_STREQ(name.c_str(), "dir.v2/box00.ftypes");
    print_probe probe;
    // This object hangs under the root and is no branch of the box, so it has no index there. The
    // line about the negative number is printed and the name comes out with 00.
    param_list_filename(name, stranger);
    EXPECT_STREQ(name.c_str(), "dir.v2/box00.ftypes");
    EXPECT_TRUE(probe.has("number negative in strnum::make()"));
    // No extension to cut off this time. Cutting at the last dot of the whole path would take
    // "dir.v2/box" back to "dir".
    box->_filename.set("dir.v2/box");
    param_list_filename(name, first);
    EXPECT_STREQ(name.c_str(), "dir.v2/box00.ftypes");
    c_param::builder_pop();
}

TEST_F(ParamFileSub, ReadHeaderGivesTitleAndVersion)
{
    write("h.ftypes", "file_test_types ( Version 5 )\n\t{\n\t}\n");
    // The call is given no size, so the buffer must have PARAM_TITLE_SIZE characters. A null
    // pointer is allowed when only the version is wanted, as in the size limit test.
    char title[PARAM_TITLE_SIZE] = "?";
    INT32 version = -1;
    ASSERT_EQ(param_list_read_header(at("h.ftypes").c_str(), title, &version), 0);
    EXPECT_STREQ(title, "file_test_types");
    EXPECT_EQ(version, 5);

    write("empty.ftypes", "");
    EXPECT_EQ(param_list_read_header("empty.ftypes", title, &version), -1);
    EXPECT_TRUE(box_has("Could not read the header of empty.ftypes.\nthis is probably an empty file."));
}

// ---------------------------------------------------------------- stacks

TEST_F(ParamFile, StacksRefuseAPopWhenEmpty)
{
    c_obj_ui* o = make();
    c_param::builder_push(o);
    EXPECT_EQ(param_builder_current(), o);
    c_param::builder_pop();
    EXPECT_EQ(param_builder_current(), nullptr);
    // One pop too many gives a box and leaves the stack empty.
    c_param::builder_pop();
    EXPECT_TRUE(box_has("c_param::builder_pop(): stack empty\n will crash soon ???"));

    // Unlike the builder stack, this one has a current reader before anything is pushed.
    c_file_io* outer = param_reader_current();
    c_param::reader_push();
    EXPECT_NE(param_reader_current(), outer);
    c_file_io* inner = param_reader_current();
    c_param::reader_pop();
    EXPECT_EQ(param_reader_current(), outer);
    // The pool gives the same reader back.
    c_param::reader_push();
    EXPECT_EQ(param_reader_current(), inner);
    c_param::reader_pop();
    // The first reader is not taken off: the extra pop gives its box and outer stays current.
    c_param::reader_pop();
    EXPECT_TRUE(box_has("c_param::reader_pop(): stack empty\n will crash soon ???"));
    EXPECT_EQ(param_reader_current(), outer);

    readers_free_all();
    EXPECT_EQ(param_reader_current(), nullptr);
    // After readers_free_all there is no current reader until a new one is made, so the test does
    // not end on the null.
    c_param::reader_new();
    EXPECT_NE(param_reader_current(), nullptr);
}

// ---------------------------------------------------------------- bundle

TEST_F(ParamFile, BundleModeWritesAndReadsParameterFiles)
{
    c_file::open_vfile_save(o_str(at("show.bundle").c_str()));
    ASSERT_TRUE(vfile_on);
    all_types_obj* a = make();
    all_types_obj* empty = make();
    a->value_40 = 2.5f;
    a->title.set("C:\\x\\");
    // Written straight to the disk, past the bundle, to see what the two modes do with a file of
    // the same name.
    write("e.ftypes", "kept on disk");
    ASSERT_EQ(save(a, "a.ftypes"), 0);
    // Outside a bundle a save with nothing to write removes the file. In bundle mode the file on
    // the disk stays and the bundle gets no entry.
    ASSERT_EQ(save(empty, "e.ftypes"), 0);
    c_file::close_vfile();

    EXPECT_FALSE(exists("a.ftypes"));
    EXPECT_EQ(read("e.ftypes"), "kept on disk");
    // Each entry is a line with the file name followed by the text a file on the disk would hold.
    EXPECT_EQ(read("show.bundle"), "//QVK::set_filename_relative\n//QVK::filename a.ftypes\n"
                                   "file_test_types ( Version 0 )\n\t{\n\tvalue_40 = 2.5 ;\n\ttitle = \"C:\\x\"\\ ;\n\t}\n");

    c_file::open_vfile_load(o_str(at("show.bundle").c_str()));
    ASSERT_TRUE(vfile_on);
    all_types_obj* b = make();
    ASSERT_EQ(load(b, "a.ftypes"), 0);
    EXPECT_EQ(b->value_40, 2.5f);
    EXPECT_STREQ(b->title.c_str(), "C:\\x\\");
    // The bundle's text is read in place and left as it was.
    all_types_obj* c = make();
    ASSERT_EQ(load(c, "a.ftypes"), 0);
    EXPECT_EQ(c->value_40, 2.5f);
    // e.ftypes is on the disk but not in the bundle, and the load fails: while a bundle is open,
    // names are looked up in it alone.
    EXPECT_EQ(load(c, "e.ftypes"), -1);
    c_file::close_vfile();
}

}  // namespace

// Values a file gives that are out of the row's range or not of its kind:
// clamped (or read) as before, and each reported once, naming the row, the
// text read and the value used. Values the writer wrote load silently.
TEST_F(ParamFile, OutOfRangeOrWrongKindValuesAreReported)
{
    struct row {
        C_PCHAR body;
        C_PCHAR warning;  // null: no warning
    };
    // Clamped numbers warn, as 1e31 does when it becomes 1e+30, and so does text that is only
    // partly a number: 12abc is used as 12. The null rows, -1000 among them, are values the
    // parameter accepts as they are.
    const row rows[] = {
        {"count = 5000 ;\n\t", "row \"count\" of "},
        {"count = 12abc ;\n\t", "read \"12abc\", used 12"},
        {"count = -1000 ;\n\t", nullptr},
        {"big = -1 ;\n\t", "row \"big\" of "},
        {"on = maybe ;\n\t", "read \"maybe\", used Off"},
        {"on = OFF ;\n\t", nullptr},
        {"value_40 = 1e31 ;\n\t", "used 1e+30"},
        {"value_40 = 2.5 ;\n\t", nullptr},
        {"scale = many ;\n\t", "read \"many\", used 0"},
        {"flags = 0xFF ;\n\t", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.body);
        all_types_obj* o = make();
        print_probe probe;
        EXPECT_EQ(load_body(o, r.body), 0);
        // This text is common to all the warnings, so a count of 1 also rules out a second one
        // about the same statement.
        const int warnings = probe.count("c_param::set_value_from_str() row ");
        if (r.warning) {
            EXPECT_EQ(warnings, 1);
            EXPECT_EQ(probe.count(r.warning), 1);
        } else {
            EXPECT_EQ(warnings, 0);
        }
        delete o;
    }
    // A load changes its own object only: the next one made starts from 0 again.
    EXPECT_EQ(make()->count, 0);

    // What the writer writes loads without a word.
    all_types_obj* o = make();
    o->count = -7;
    o->big = 4000000000u;
    o->on = true;
    o->value_40 = 0.1f;
    // One third has no finite decimal form, so the text written for it is rounded, and reading
    // that back must not count as a wrong value.
    o->scale = 1.0 / 3.0;
    o->when = 62.5f;
    o->flags = 0xF0F0u;
    ASSERT_EQ(save(o, at("round.ftypes").c_str()), 0);
    all_types_obj* back = make();
    print_probe probe;
    ASSERT_EQ(load(back, at("round.ftypes").c_str()), 0);
    EXPECT_EQ(probe.count("c_param::set_value_from_str() row "), 0);
    EXPECT_EQ(back->count, -7);
    // Compared exactly: the writer must give enough digits for the same float to come back.
    EXPECT_EQ(back->value_40, 0.1f);
}

// A damaged file: cut at every byte offset, or with one byte changed at any
// offset (inverted, one bit flipped, made zero). Loaded by its object, it
// loads or is refused with a message, never crashes, and every statement that ends before the damage
// is applied as in the whole file.
TEST_F(ParamFile, DamagedFilesLoadWhatComesBeforeTheDamage)
{
    struct statement {
        C_PCHAR text;
        // A plain function pointer, so each row brings its own check and the loops need not know
        // the types.
        bool (*applied)(const all_types_obj& o);
    };
    // The title contains a ";" on purpose: inside quotes it does not end the statement.
    const statement statements[] = {
        {"count = 5 ;", [](const all_types_obj& o) { return o.count == 5; }},
        {"value_40 = 2.5 ;", [](const all_types_obj& o) { return o.value_40 == 2.5f; }},
        {"title = \"a;b\" ;", [](const all_types_obj& o) { return std::string(o.title.c_str()) == "a;b"; }},
        {"mode = sym_c ;", [](const all_types_obj& o) { return o.mode == 2u; }},
        {"flags = 7 ;", [](const all_types_obj& o) { return o.flags == 7u; }},
    };
    std::string whole = std::string(CLASS) + " ( Version 3 )\n\t{\n";
    // The offset just past the line with "{". Damage from here on leaves the header whole.
    const size_t header_end = whole.size();
    std::vector<size_t> ends;  // one past each statement's ";"
    for (const statement& s : statements) {
        whole += "\t";
        whole += s.text;
        // Taken before the newline is added, so the offset is that of the newline. For count it is
        // 45: 33 bytes of header, a tab and 11 characters.
        ends.push_back(whole.size());
        whole += "\n";
    }
    whole += "\t}\n";

    struct damage {
        C_PCHAR what;
        std::string (*make)(const std::string& text, size_t at);
    };
    // Each function changes a copy, so whole stays intact for the next offset. Flipping the bit
    // 0x04 turns ";" into "?", a printable character that no longer ends the statement.
    const damage damages[] = {
        {"cut", [](const std::string& t, size_t at) { return t.substr(0, at); }},
        {"inverted", [](const std::string& t, size_t at) { std::string d = t; d[at] = (char)~d[at]; return d; }},
        {"bit flipped", [](const std::string& t, size_t at) { std::string d = t; d[at] ^= 0x04; return d; }},
        {"zero", [](const std::string& t, size_t at) { std::string d = t; d[at] = 0; return d; }},
    };
    for (const damage& d : damages) {
        for (size_t at = 0; at < whole.size(); at++) {
            SCOPED_TRACE(std::string(d.what) + " at " + std::to_string(at));
            write("in.ftypes", d.make(whole, at));
            all_types_obj* o = make();
            boxes().clear();
            print_probe probe;
            // Through the object, as the program loads it.
            const INT32 rc = o->load_from_existing_file("in.ftypes");
            // Refusing is allowed, but only with -1 and with some box or printed line to explain
            // it.
            if (rc != 0) {
                EXPECT_EQ(rc, -1);
                EXPECT_TRUE(!boxes().empty() || !probe.lines().empty()) << "refused without a message";
            }
            // With the header whole the load must succeed, however badly the statements are
            // damaged.
            if (at >= header_end) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(o->_file_version, 3u);
                for (size_t s = 0; s < ends.size(); s++) {
                    // True when the damaged byte lies behind the ";" of the statement. Damage at
                    // 45 leaves count whole and it must be 5; damage at 44 hits its ";" and
                    // nothing is asked of it.
                    if (ends[s] <= at) {
                        EXPECT_TRUE(statements[s].applied(*o)) << statements[s].text;
                    }
                }
            }
            delete o;
        }
    }
    // The whole file applies everything.
    write("in.ftypes", whole);
    all_types_obj* o = make();
    ASSERT_EQ(load(o, "in.ftypes"), 0);
    // Shows that the checks can all hold at once, so the loops above were comparing with values
    // the undamaged file really gives.
    for (const statement& s : statements)
        EXPECT_TRUE(s.applied(*o)) << s.text;
    delete o;
}
