/*
 * Drives file dialogs from the request to the applied result, with a shell script in place of the
 * dialog program and recording functions in place of the real loads and saves. A begin call starts
 * a dialog on its own thread, which leaves the chosen name pending in one of three global
 * requests. data_dialogs_apply then hands that name to a plugged action, an object or a parameter.
 * The tests steer the script through small files and wait for the thread before they read a
 * request. Further tests check the table of data types and the dialog's argument list without
 * starting a dialog.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "files/dir.h"
#include "files/env/file_dialogs.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/object_model_fixture.h"
#include "platform/file_dialog.h"
#include "files/scratch_folder.h"
#include "files/temp_folder.h"

namespace {

// ---------------------------------------------------------------------------
// Filters

// The pairs of a filter text.
std::vector<std::pair<std::string, std::string>> filter_pairs(const char* filter)
{
    // A filter is a run of zero-terminated strings, description then patterns, closed by an empty
    // description. For "Tube", "*.tub", "All", "*.*" the loop makes two pairs.
    std::vector<std::pair<std::string, std::string>> out;
    const char* p = filter;
    while (*p) {
        std::string description = p;
        // The added 1 steps over the terminating zero to the string that follows.
        p += description.size() + 1;
        std::string patterns = p;
        p += patterns.size() + 1;
        out.emplace_back(description, patterns);
    }
    return out;
}

// ---------------------------------------------------------------------------
// An object with a file-name parameter that records the files it is given.

const c_param_def thing_defs[] = {
    {param_type::File_name, "file", 0, 0, 0, 0},
    {param_type::Int32, "count", 0, 0, -100, 100},
};

// Offers what the dialogs need from an object: a file-name parameter for the parameter dialog, an
// id to look it up by, and a load call that keeps the names it gets instead of opening them.
class c_dd_thing : public c_obj_ui {
public:
    c_dd_thing() : c_obj_ui(get_factory()) { param_init_with(thing_defs, 2); }
    static c_factory_base* get_factory()
    {
        // The static local builds the factory on the first call and keeps it for the whole run, so
        // the returned pointer stays valid.
        static c_factory<c_dd_thing> factory("dd_thing", c_obj_ui::get_factory(), "Data Dialog Thing", "dd_thing",
                                             nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // The indexes follow the order of thing_defs: 0 is the file name and 1 the count. The
        // parameters write straight into these fields.
        _params.get_param(0)->value = &file;
        _params.get_param(1)->value = &count;
    }
    INT32 load_data_from_filename(C_PCHAR fname) override
    {
        // A null name is recorded as "(null)", because a std::string can't be built from a null
        // pointer.
        loaded.emplace_back(fname ? fname : "(null)");
        return 0;
    }

    o_str file;
    INT32 count = 0;
    std::vector<std::string> loaded;
};

// ---------------------------------------------------------------------------
// Actions plugged by the tests.

struct action_log {
    // The actions are plugged as plain function pointers and carry no object, so what they record
    // is static and has to be reset between tests.
    static inline std::vector<std::string> calls;
    static inline void* last_snapshot = nullptr;
    static inline int taken = 0;
    static inline int freed = 0;
    // Only the address of this variable matters: it serves as the snapshot handed out by take().
    static inline int snapshot_token = 0;

    static void load(INT32 type, const o_str& name, c_obj_ui* target)
    {
        // " target" is added only when an object came with the call, so one string compares type,
        // name and target at once.
        calls.push_back("load " + std::to_string(type) + " " + name.c_str() + (target ? " target" : ""));
    }
    static void save(INT32 type, const o_str& name, c_obj_ui* obj, void* snapshot)
    {
        last_snapshot = snapshot;
        calls.push_back("save " + std::to_string(type) + " " + name.c_str() + (obj ? " obj" : ""));
    }
    static void* take()
    {
        taken++;
        return &snapshot_token;
    }
    static void release(void* snapshot)
    {
        // Only the pointer given by take() is counted, so freed tells how many of its own
        // snapshots came back.
        if (snapshot == &snapshot_token)
            freed++;
    }
    static void reset()
    {
        calls.clear();
        last_snapshot = nullptr;
        taken = freed = 0;
    }
};

// ---------------------------------------------------------------------------
// The fixture: a fresh object model, a scratch folder as default directory,
// and a scripted dialog program that records its arguments, waits while a
// "hold" file exists, prints the "answer" file and exits with the "code"
// file's number.

class DataDialogs : public object_model_test {
protected:
    // The order matters: the scratch folder and its script have to exist before the dialog program
    // is set, and the object model before a test makes objects.
    void SetUp() override
    {
        object_model_test::SetUp();
        // The default folder set below moves the whole process, so the old one is kept for
        // TearDown.
        old_cwd = std::filesystem::current_path();
        files_test::reset_layer_state();
        ASSERT_TRUE(folder.ok());
        // Each run adds one to "count" and writes its arguments to "args", one per line, before it
        // looks at "hold". A test can therefore see that a dialog has started while it is still
        // held open.
        const std::string script = "#!/bin/sh\n"
                                   "d='" + folder.path() + "'\n"
                                   "n=$(cat \"$d/count\" 2>/dev/null || echo 0)\n"
                                   "echo $((n + 1)) > \"$d/count\"\n"
                                   "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                                   "while [ -e \"$d/hold\" ]; do sleep 0.01; done\n"
                                   "cat \"$d/answer\" 2>/dev/null\n"
                                   "exit $(cat \"$d/code\" 2>/dev/null || echo 0)\n";
        folder.write("dialog.sh", script);
        // The script is started as a program, which needs the execute permission.
        chmod(folder.path("dialog.sh").c_str(), 0755);
        system_file_dialog_set_program(folder.path("dialog.sh").c_str());
        // A dialog that a test did not prepare for ends as cancelled.
        answer("", 1);
        c_dir::set_def(folder.path().c_str(), false);
        dialog_last_folder.clear();
        action_log::reset();
        // Every test of this fixture starts with the counting snapshot functions plugged; the load
        // and save actions are left for each test to plug.
        data_snapshot_take = action_log::take;
        data_snapshot_free = action_log::release;
    }
    void TearDown() override
    {
        // The hold goes first: a script still waiting on it would not end, and neither would the
        // dialog thread behind it.
        release_hold();
        data_dialogs_release();
        // The requests are globals. They are emptied by hand so that a pending name or a busy flag
        // can't reach the next test.
        for (data_dialog_request* request : {&data_request_param, &data_request_save, &data_request_load}) {
            request->dialog_running = false;
            request->result_pending = false;
            request->type = -1;
            request->name.clear();
            request->obj_id = 0;
            request->param = nullptr;
        }
        // Only plugged types are cleared, so the setters are not called for types that take no
        // action.
        for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
            if (data_type_get_load(type))
                data_type_set_load(type, nullptr);
            if (data_type_get_save(type))
                data_type_set_save(type, nullptr);
        }
        data_snapshot_take = nullptr;
        data_snapshot_free = nullptr;
        // The script goes away with the scratch folder, so its path must not stay set.
        system_file_dialog_set_program(nullptr);
        dialog_last_folder.clear();
        files_test::reset_layer_state();
        // The process leaves the scratch folder before the fixture's folder member is destroyed.
        std::filesystem::current_path(old_cwd);
        object_model_test::TearDown();
    }

    // What the next dialog prints and its exit code (0 chosen, 1 cancelled).
    void answer(const std::string& text, int code)
    {
        // The program's output is a line, so a chosen name gets a newline; an empty text stays
        // fully empty.
        folder.write("answer", text.empty() ? text : text + "\n");
        folder.write("code", std::to_string(code));
    }
    // Only the existence of the file counts, not its content. Call this before the dialog starts,
    // or the script may already be past its wait.
    void hold() { folder.write("hold", ""); }
    void release_hold() { std::remove(folder.path("hold").c_str()); }

    // Dialogs run so far.
    int dialogs_run() const
    {
        std::ifstream in(folder.path("count"));
        // Stays 0 when the script has not run yet and there is no file to read.
        int n = 0;
        in >> n;
        return n;
    }
    // Waits until the given number of dialogs has started.
    bool wait_dialogs(int n) const
    {
        // 1000 turns of 5 ms give a dialog about five seconds to start, so a failure ends the test
        // instead of hanging it.
        for (int i = 0; i < 1000 && dialogs_run() < n; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asks again after the loop, since the loop also ends when the time is up.
        return dialogs_run() >= n;
    }

    // The arguments of the last dialog.
    std::vector<std::string> last_arguments() const
    {
        // The script overwrites this file at each run, so only the latest dialog's arguments are
        // seen.
        std::ifstream in(folder.path("args"));
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }
    bool has_argument(const std::string& argument) const
    {
        for (const std::string& a : last_arguments())
            if (a == argument)
                return true;
        return false;
    }

    // Waits until the request's dialog has ended.
    static bool wait_idle(const data_dialog_request& request)
    {
        // The flag drops when the dialog's thread is done with the request; name and
        // result_pending are read after that. The limit is about five seconds, as above.
        for (int i = 0; i < 1000 && request.dialog_running; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !request.dialog_running;
    }

    scratch_folder folder;
    std::filesystem::path old_cwd;
};

}  // namespace

// ---------------------------------------------------------------------------
// The table

TEST(DataTypes, EveryTypeHasATitleAndAWellFormedFilter)
{
    for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
        ASSERT_NE(data_type_title(type), nullptr) << type;
        ASSERT_NE(data_type_filter(type), nullptr) << type;
        EXPECT_GT(std::strlen(data_type_title(type)), 0u) << type;
        auto pairs = filter_pairs(data_type_filter(type));
        ASSERT_GE(pairs.size(), 1u) << type;
        // The dialog's argument list takes 32 pairs at most, so a longer filter would lose its
        // last entries.
        EXPECT_LE(pairs.size(), 32u) << type;
        for (const auto& pair : pairs) {
            EXPECT_FALSE(pair.first.empty()) << type;
            // rfind with position 0 looks at the start only: the patterns must begin with "*.", as
            // "*.vtk;*.pvm" does.
            EXPECT_EQ(pair.second.rfind("*.", 0), 0u) << type << " " << pair.second;
        }
        // A type has no name of its own: it is the description of its first filter pair, "Tube"
        // for type 7.
        EXPECT_STREQ(data_type_name(type), pairs[0].first.c_str()) << type;
    }
}

TEST(DataTypes, NamesOutsideTheTableAreNull)
{
    // 103 is the first number past the table, as type 102 still has a title and a filter; the
    // others lie on both sides of it.
    for (INT32 type : {-1, 103, 104, 1000, -1000})
        EXPECT_EQ(data_type_name(type), nullptr) << type;
    EXPECT_EQ(data_type_title(103), nullptr);
    EXPECT_EQ(data_type_filter(-1), nullptr);
    // Outside the table the kind is "refused", so a caller that looks only at the kind turns a bad
    // number away too.
    EXPECT_EQ(data_type_load_kind(103), data_action::refused);
    EXPECT_EQ(data_type_save_kind(-1), data_action::refused);
}

TEST(DataTypes, FiltersAndTitlesOfSomeTypes)
{
    // The texts are compared exactly as the table spells them, "Renderingt" and the closing ";" of
    // "*.obj;*.geo;" included.
    const struct {
        INT32 type;
        const char* title;
        std::vector<std::pair<std::string, std::string>> pairs;
    } cases[] = {
        {7, "Tube Data", {{"Tube", "*.tub"}, {"All", "*.*"}}},
        {13, "Rendering", {{"Renderingt", "*.ren"}, {"All", "*.*"}}},
        {2, "Snapshot", {{"Targa", "*.tga"}, {"Png", "*.png"}, {"JPEG", "*.jpg"}, {"TIFF", "*.tif"}, {"EXR", "*.exr"}}},
        {1, "Texture 3D",
         {{"Reconnus", "*.vtk;*.pvm;*.raw"}, {"Vtk", "*.vtk"}, {"Pvm", "*.pvm"}, {"DirectX", "*.dds"},
          {"Raw", "*.raw"}, {"All", "*.*"}}},
        {29, "3D Model",
         {{"Alias Wavefront Obj", "*.obj"}, {"Model", "*.obj;*.geo;"}, {"Nichimen Geo", "*.geo"}, {"SVG", "*.svg"},
          {"All", "*.*"}}},
        {42, "Motion Capture Data",
         {{"All", "*.*"}, {"TRC", "*.trc"}, {"Softimage HRC", "*.hrc"}, {"Gypsy BVH", "*.bvh"}}},
        {53, "Tube path", {{"Projection cone", "*.bdd_proj_cone"}, {"All", "*.*"}}},
        {70, "Video",
         {{"Avi", "*.*"}, {"Movie", "*.avi;*.mpg;*.mpeg;*.mov;*.qt;*.wmv;*.mp4"}, {"All", "*.*"}}},
        {75, "Comma Separated Values", {{"Comma Separated Values (.csv)", "*.csv"}, {"All", "*.*"}}},
        {102, "FBX", {{"FBX", "*.fbx"}, {"All", "*.*"}}},
    };
    for (const auto& row : cases) {
        EXPECT_STREQ(data_type_title(row.type), row.title);
        EXPECT_EQ(filter_pairs(data_type_filter(row.type)), row.pairs) << row.type;
    }
    auto image = filter_pairs(data_type_filter(0));
    ASSERT_EQ(image.size(), 13u);
    EXPECT_EQ(image[0].second, "*.bmp;*.gif;*.jpg;*.sgi;*.rgb;*.tga;*.tif;*.tiff;*.png;*.yuv;*.422;*.exr;*.hdr;*.dds");
    EXPECT_EQ(image[10], (std::pair<std::string, std::string>{"Yuv/422", "*.yuv;*.422"}));
    // Some types share a filter: 3 has that of 0, 28 that of 2 and 101 that of 1, so a change to
    // one has to be made to both.
    EXPECT_EQ(filter_pairs(data_type_filter(3)), image);
    EXPECT_EQ(filter_pairs(data_type_filter(28)), filter_pairs(data_type_filter(2)));
    EXPECT_EQ(filter_pairs(data_type_filter(101)), filter_pairs(data_type_filter(1)));
}

TEST(DataTypes, OnlyTypesWithAnActionTakeOne)
{
    EXPECT_FALSE(data_type_set_load(7, action_log::load));     // refused
    EXPECT_FALSE(data_type_set_load(16, action_log::load));    // nothing
    EXPECT_FALSE(data_type_set_load(96, action_log::load));    // given object
    EXPECT_FALSE(data_type_set_load(103, action_log::load));
    EXPECT_FALSE(data_type_set_save(0, action_log::save));     // refused
    // Plugging works only where the table leaves the work to an action. The result tells the
    // caller whether the type accepted it.
    EXPECT_TRUE(data_type_set_load(15, action_log::load));
    EXPECT_TRUE(data_type_set_load(29, action_log::load));     // target first
    EXPECT_TRUE(data_type_set_save(15, action_log::save));
    EXPECT_EQ(data_type_get_load(15), &action_log::load);
    // Null unplugs the action and is also reported as accepted; the getter then gives null again.
    EXPECT_TRUE(data_type_set_load(15, nullptr));
    EXPECT_TRUE(data_type_set_load(29, nullptr));
    EXPECT_TRUE(data_type_set_save(15, nullptr));
    EXPECT_EQ(data_type_get_load(15), nullptr);
}

// ---------------------------------------------------------------------------
// Dialogs

TEST_F(DataDialogs, LoadRunsOnItsThreadAndIsAppliedAtTheFrameStart)
{
    data_type_set_load(15, action_log::load);
    answer(folder.path("shows/main.app"), 0);
    print_probe probe;
    // This call returns at once; from here on the request belongs to the dialog's thread until its
    // dialog_running flag drops.
    dialog_load_by_value_begin(15, nullptr);
    EXPECT_TRUE(probe.has("THREAD get_filename_load_by_value will begin"));
    EXPECT_TRUE(probe.has("THREAD get_filename_load_by_value started"));
    ASSERT_TRUE(wait_idle(data_request_load));
    EXPECT_TRUE(data_request_load.result_pending);
    // The name arrives without the newline the script printed after it.
    EXPECT_STREQ(data_request_load.name.c_str(), folder.path("shows/main.app").c_str());
    EXPECT_TRUE(has_argument("--title=Open Environment"));
    EXPECT_TRUE(has_argument("--file-selection"));
    // The patterns are rewritten for the dialog program: "*.app" stays, and "*.*" becomes "*",
    // which also matches names without a dot.
    EXPECT_TRUE(has_argument("--file-filter=Environment | *.app"));
    EXPECT_TRUE(has_argument("--file-filter=All | *"));
    EXPECT_FALSE(has_argument("--multiple"));
    // Nothing is loaded before the frame start.
    EXPECT_TRUE(action_log::calls.empty());

    // Loads run here, in the caller's thread, and not in the dialog's. This step also clears the
    // pending flag, which frees the request for the next load.
    data_dialogs_apply();
    EXPECT_EQ(action_log::calls, (std::vector<std::string>{"load 15 " + folder.path("shows/main.app")}));
    EXPECT_FALSE(data_request_load.result_pending);
    // The folder of the chosen name is remembered for later dialogs, without a closing slash.
    EXPECT_STREQ(dialog_last_folder.c_str(), folder.path("shows").c_str());

    // The next dialog starts at the last name.
    answer("", 1);
    dialog_load_by_value_begin(15, nullptr);
    ASSERT_TRUE(wait_idle(data_request_load));
    EXPECT_TRUE(has_argument("--filename=" + folder.path("shows/main.app")));
}

TEST_F(DataDialogs, TextureLoadAllowsSeveralFilesAndCancelLeavesNothingPending)
{
    answer("", 1);
    dialog_load_by_value_begin(0, nullptr);
    ASSERT_TRUE(wait_idle(data_request_load));
    // Type 0 lets the user choose several files, while type 15 above does not ask for it.
    EXPECT_TRUE(has_argument("--multiple"));
    // The separator is the ";" that the names are joined with when they come back.
    EXPECT_TRUE(has_argument("--separator=;"));
    EXPECT_TRUE(has_argument("--title=Open Texture"));
    // The ";" between patterns becomes a space: "*.sgi;*.rgb" is given as "*.sgi *.rgb".
    EXPECT_TRUE(has_argument("--file-filter=RGB Sgi | *.sgi *.rgb"));
    EXPECT_FALSE(data_request_load.result_pending);
    print_probe probe;
    data_dialogs_apply();
    // A cancelled dialog leaves nothing to apply, so the frame start passes without a message.
    EXPECT_TRUE(probe.quiet());

    // Several chosen names come back joined by ";".
    answer("/a/one.png;/a/two.png", 0);
    data_type_set_load(0, action_log::load);
    dialog_load_by_value_begin(0, nullptr);
    ASSERT_TRUE(wait_idle(data_request_load));
    data_dialogs_apply();
    // The action gets the joined names as one string in a single call; splitting them is its own
    // task.
    EXPECT_EQ(action_log::calls, (std::vector<std::string>{"load 0 /a/one.png;/a/two.png"}));
    EXPECT_STREQ(dialog_last_folder.c_str(), "/a");
}

TEST_F(DataDialogs, RefusedAndUnpluggedLoadsReportTheType)
{
    // Reported are refused types, a number outside the table, and types 15 and 0 whose action
    // nobody plugged. Types 16, 35 and 96 end quietly here, although no object is given.
    const struct {
        INT32 type;
        bool reported;
    } cases[] = {{7, true}, {4, true}, {103, true}, {15, true}, {0, true}, {16, false}, {35, false}, {96, false}};
    for (const auto& row : cases) {
        // The request is filled in by hand, which tests the choice by type without a dialog or a
        // thread.
        data_request_load.type = row.type;
        data_request_load.name.set("/some/file");
        data_request_load.obj_id = 0;
        print_probe probe;
        INT32 result = data_load_by_type();
        const std::string message = "I don't deal with loading data type " + std::to_string(row.type);
        EXPECT_EQ(probe.has(message), row.reported) << row.type;
        EXPECT_EQ(result, row.reported ? ERR_TYPE_UNUSED : QVK_OK) << row.type;
        if (!row.reported) {
            EXPECT_EQ(probe.count("deal"), 0) << row.type;
        }
    }
    // An empty name does nothing.
    data_request_load.type = 7;
    data_request_load.name.clear();
    print_probe quiet;
    // Type 7 would be reported if it had a name, so the silence here comes from the empty name
    // being checked first.
    EXPECT_EQ(data_load_by_type(), QVK_OK);
    EXPECT_EQ(quiet.count("deal"), 0);
}

TEST_F(DataDialogs, TypeSevenThroughTheDialogIsReportedAtTheFrameStart)
{
    answer("/data/pipe.tub", 0);
    dialog_load_by_value_begin(7, nullptr);
    ASSERT_TRUE(wait_idle(data_request_load));
    EXPECT_TRUE(has_argument("--title=Open Tube Data"));
    // A refused type still gets its dialog and its pending name; the refusal comes only when the
    // result is applied.
    ASSERT_TRUE(data_request_load.result_pending);
    print_probe probe;
    data_dialogs_apply();
    EXPECT_TRUE(probe.has("I don't deal with loading data type 7"));
    EXPECT_FALSE(data_request_load.result_pending);
}

TEST_F(DataDialogs, GivenObjectsReadTheFileAndGoneObjectsAreSkipped)
{
    c_dd_thing* thing = c_obj_ui::obj_new<c_dd_thing>(nullptr);
    ASSERT_NE(thing, nullptr);
    const struct {
        INT32 type;
        bool with_target;
        bool read;
    } cases[] = {{75, true, true}, {77, true, true}, {96, true, true}, {97, true, true},
                 {75, false, false}, {29, true, true}, {42, true, true}, {102, true, true}};
    for (const auto& row : cases) {
        thing->loaded.clear();
        data_request_load.type = row.type;
        data_request_load.name.set("/in/data.csv");
        // The request holds the object's id and not a pointer, and 0 stands for no target.
        data_request_load.obj_id = row.with_target ? thing->_id : 0;
        EXPECT_EQ(data_load_by_type(), QVK_OK) << row.type;
        EXPECT_EQ(thing->loaded.size(), row.read ? 1u : 0u) << row.type;
    }
    // Without a target, a "target first" type takes its plugged action.
    data_type_set_load(29, action_log::load);
    data_request_load.type = 29;
    data_request_load.obj_id = 0;
    EXPECT_EQ(data_load_by_type(), QVK_OK);
    // The entry has no " target" at its end: the action was called with a null object.
    EXPECT_EQ(action_log::calls, (std::vector<std::string>{"load 29 /in/data.csv"}));

    // A target deleted while its dialog was open counts as missing.
    answer("/in/later.txt", 0);
    dialog_load_by_value_begin(77, thing);
    ASSERT_TRUE(wait_idle(data_request_load));
    // The id no longer leads to an object, so applying the result finds no target and does not
    // touch the deleted one.
    delete thing;
    print_probe probe;
    data_dialogs_apply();
    EXPECT_FALSE(data_request_load.result_pending);
    // A missing target is not reported as an unknown type; the request is simply finished.
    EXPECT_EQ(probe.count("deal"), 0);
}

TEST_F(DataDialogs, OneRequestOfEachKindAndOneDialogAtATime)
{
    // The held dialog keeps the first request running for as long as the checks below need it.
    hold();
    answer("/x/first.app", 0);
    dialog_load_by_value_begin(15, nullptr);
    // The flag alone would not show that the script runs; the count does, and the busy checks
    // depend on it.
    ASSERT_TRUE(wait_dialogs(1));
    EXPECT_TRUE(data_request_load.dialog_running);

    // A second load while the first dialog is open.
    print_probe probe;
    dialog_load_by_value_begin(12, nullptr);
    EXPECT_TRUE(probe.has("There is still a load going on !"));
    // The refused call must not touch the request: type 15 still belongs to the open dialog.
    EXPECT_EQ(data_request_load.type, 15);

    // A save may start, but its dialog finds the file dialog busy.
    dialog_save_by_value_begin(15, nullptr);
    // The save has its own request, so it is accepted and its thread starts; it then ends without
    // a name because the dialog itself is shared.
    ASSERT_TRUE(wait_idle(data_request_save));
    EXPECT_TRUE(probe.has("there is already a file dialog running, can't open two at the same time"));
    EXPECT_FALSE(data_request_save.result_pending);
    // Still one run: the busy dialog was noticed before the program was started a second time.
    EXPECT_EQ(dialogs_run(), 1);

    release_hold();
    ASSERT_TRUE(wait_idle(data_request_load));
    EXPECT_TRUE(data_request_load.result_pending);
    EXPECT_STREQ(data_request_load.name.c_str(), "/x/first.app");

    // Pending but not applied yet: still refused.
    print_probe pending;
    dialog_load_by_value_begin(12, nullptr);
    // A request is busy until its result has been applied. Taking a new load now would overwrite a
    // name nobody has used yet.
    EXPECT_TRUE(pending.has("There is still a load going on !"));
    data_dialogs_apply();
    EXPECT_FALSE(data_request_load.result_pending);
}

TEST_F(DataDialogs, BusyParameterAndSaveRequestsShowTheirWarnings)
{
    c_dd_thing* thing = c_obj_ui::obj_new<c_dd_thing>(nullptr);
    ASSERT_NE(thing, nullptr);
    hold();
    dialog_save_by_value_begin(15, nullptr);
    ASSERT_TRUE(wait_dialogs(1));
    print_probe probe;
    dialog_save_by_value_begin(12, nullptr);
    EXPECT_TRUE(probe.has("There is still a save going on !"));
    // Setting the flag by hand stands for an open parameter dialog, so no second script is needed
    // while the save holds the first.
    data_request_param.dialog_running = true;
    dialog_save_begin(thing->_params.get_param(0));
    EXPECT_TRUE(probe.has("There is still a save dialog going on !"));
    data_request_param.dialog_running = false;
    release_hold();
    // Waits for the thread to end, so that it no longer uses the request when TearDown empties it.
    ASSERT_TRUE(wait_idle(data_request_save));
}

TEST_F(DataDialogs, FolderTypesGetTheirFolderName)
{
    // These types save into a folder: the user chooses the parent and a fixed name is added, so
    // "/data/mods" becomes "/data/mods/default" for 94 and "/data/mods/fx" for 86.
    const struct {
        INT32 type;
        const char* suffix;
        const char* title;
    } cases[] = {
        {94, "/default", "--title=Choose a folder for new Module, it will be named \"default\" in this folder"},
        {86, "/fx", "--title=Choose a folder for new Layers, it will be named \"fx\" in this folder"},
    };
    for (const auto& row : cases) {
        answer("/data/mods", 0);
        o_str name;
        EXPECT_EQ(save_dialog_for_type(name, row.type), QVK_OK);
        EXPECT_EQ(std::string(name.c_str()), std::string("/data/mods") + row.suffix);
        EXPECT_TRUE(has_argument("--directory"));
        EXPECT_TRUE(has_argument(row.title));
        // The start folder is checked for type 86 only. The first row runs with no remembered
        // folder; the second starts in the one the first row left.
        EXPECT_TRUE(has_argument("--filename=/data/mods/") || row.type == 94);
        // What is remembered is the chosen parent and not the folder name made from it.
        EXPECT_STREQ(dialog_last_folder.c_str(), "/data/mods");
    }
    // Chosen but empty, and cancelled.
    answer("", 0);
    o_str name;
    // An empty choice of a folder gives ERR_STR_EMPTY, while an empty file name in the next test
    // gives ERR_OBJ_NULL; callers can't test for a single code.
    EXPECT_EQ(save_dialog_for_type(name, 94), ERR_STR_EMPTY);
    answer("/x", 1);
    EXPECT_EQ(save_dialog_for_type(name, 86), ERR_CANCEL);
    // Types outside the table are turned away with ERR_OBJ_NULL on both sides of its range.
    EXPECT_EQ(save_dialog_for_type(name, -1), ERR_OBJ_NULL);
    EXPECT_EQ(save_dialog_for_type(name, 103), ERR_OBJ_NULL);
}

TEST_F(DataDialogs, SaveDialogStatuses)
{
    o_str name;
    answer("/out/env.app", 0);
    // Called directly, save_dialog_for_type runs the dialog and comes back with its status, so no
    // waiting is needed here.
    EXPECT_EQ(save_dialog_for_type(name, 15), QVK_OK);
    EXPECT_STREQ(name.c_str(), "/out/env.app");
    EXPECT_TRUE(has_argument("--save"));
    EXPECT_TRUE(has_argument("--title=Save Environment"));
    answer("", 0);
    EXPECT_EQ(save_dialog_for_type(name, 15), ERR_OBJ_NULL);
    answer("", 1);
    EXPECT_EQ(save_dialog_for_type(name, 15), ERR_CANCEL);
    // Without the dialog program the dialog counts as cancelled.
    system_file_dialog_set_program("/nonexistent/zenity");
    print_probe probe;
    // A program that can't be started gives the code of a cancelled dialog; only the printed
    // message tells the two apart.
    EXPECT_EQ(save_dialog_for_type(name, 15), ERR_CANCEL);
    EXPECT_TRUE(probe.has("can't start the dialog program /nonexistent/zenity"));
    data_request_load.type = 0;
    // This call has no type argument: it takes the type from the load request, which is why that
    // is set first.
    EXPECT_EQ(open_dialog_for_type(), ERR_CANCEL);
    o_str folder_name;
    EXPECT_EQ(dialog_folder(folder_name, "pick", nullptr), ERR_CANCEL);
    // Bad type of the pending load.
    data_request_load.type = -4;
    EXPECT_EQ(open_dialog_for_type(), ERR_OBJ_NULL);
}

TEST_F(DataDialogs, SavesRunTheirActionOrReportTheType)
{
    data_type_set_save(15, action_log::save);
    c_dd_thing* thing = c_obj_ui::obj_new<c_dd_thing>(nullptr);
    answer("/out/env.app", 0);
    // The object to save is given here and has to live until the result is applied; " obj" in the
    // log shows that it was found again.
    dialog_save_by_value_begin(15, thing);
    ASSERT_TRUE(wait_idle(data_request_save));
    ASSERT_TRUE(data_request_save.result_pending);
    data_dialogs_apply();
    EXPECT_EQ(action_log::calls, (std::vector<std::string>{"save 15 /out/env.app obj"}));
    EXPECT_FALSE(data_request_save.result_pending);

    // Refused type: the type and its name right-aligned in 128 characters.
    data_request_save.type = 7;
    data_request_save.name.set("/out/t.tub");
    print_probe probe;
    data_save_by_type();
    // The name is padded to 128 characters: 124 spaces and the four letters of "Tube".
    EXPECT_TRUE(probe.has("Quorvel don't deal yet with saving data type 7: " + std::string(124, ' ') + "Tube"));
    // An action type nobody plugged is refused the same way.
    data_request_save.type = 12;
    print_probe unplugged;
    data_save_by_type();
    // Type 12 accepts a save action but has none plugged, so it ends in the same message as a
    // refused type.
    EXPECT_TRUE(unplugged.has("Quorvel don't deal yet with saving data type 12: "));
}

TEST_F(DataDialogs, SnapshotIsTakenAtTheRequestAndFreedAfterTheSave)
{
    data_type_set_save(2, action_log::save);
    // An empty name: the snapshot goes without being written.
    answer("", 0);
    dialog_save_by_value_begin(2, nullptr);
    // The snapshot is taken by the begin call, before the dialog ends, so the saved picture is
    // that of the moment of the request.
    EXPECT_EQ(action_log::taken, 1);
    ASSERT_TRUE(wait_idle(data_request_save));
    EXPECT_FALSE(data_request_save.result_pending);  // empty save name: -3
    data_request_save.name.clear();
    // The direct call with an empty name writes nothing but still frees the snapshot, so that path
    // does not leak it.
    data_save_by_type();
    EXPECT_EQ(action_log::freed, 1);
    EXPECT_TRUE(action_log::calls.empty());
    // The pointer is cleared after the free, so the next request has nothing old to free.
    EXPECT_EQ(data_request_save.snapshot, nullptr);

    // A chosen name: written, then freed.
    answer("/out/shot.png", 0);
    dialog_save_by_value_begin(2, nullptr);
    EXPECT_EQ(action_log::taken, 2);
    ASSERT_TRUE(wait_idle(data_request_save));
    data_dialogs_apply();
    EXPECT_EQ(action_log::calls, (std::vector<std::string>{"save 2 /out/shot.png"}));
    // The action gets the very snapshot taken at the request, and it is freed only after the
    // action has returned.
    EXPECT_EQ(action_log::last_snapshot, &action_log::snapshot_token);
    EXPECT_EQ(action_log::freed, 2);

    // A cancelled save leaves its snapshot to the next request, which frees it.
    answer("", 1);
    dialog_save_by_value_begin(2, nullptr);
    ASSERT_TRUE(wait_idle(data_request_save));
    // Cancelling leaves the count at 2: with no result pending, nothing has been applied that
    // would free the third snapshot.
    EXPECT_EQ(action_log::freed, 2);
    dialog_save_by_value_begin(2, nullptr);
    // The new request frees the old snapshot before it keeps its own: four are taken by now and
    // three freed. The fourth stays with the request when the test ends.
    EXPECT_EQ(action_log::freed, 3);
    EXPECT_EQ(action_log::taken, 4);
    ASSERT_TRUE(wait_idle(data_request_save));
}

TEST_F(DataDialogs, ParameterReceivesTheChosenName)
{
    c_dd_thing* thing = c_obj_ui::obj_new<c_dd_thing>(nullptr);
    ASSERT_NE(thing, nullptr);
    c_param* param = thing->_params.get_param(0);
    thing->file.set("old.avi");
    // The remembered folder and the parameter's present value are joined into the start name,
    // "/movies/old.avi".
    dialog_last_folder.set("/movies");
    answer("/movies/new.avi", 0);
    print_probe probe;
    dialog_save_begin(param);
    EXPECT_TRUE(probe.has("THREAD get_filename_save_dialog will begin"));
    ASSERT_TRUE(wait_idle(data_request_param));
    EXPECT_TRUE(has_argument("--title=Save AVI"));
    EXPECT_TRUE(has_argument("--filename=/movies/old.avi"));
    EXPECT_TRUE(has_argument("--file-filter=AVI Movie | *.avi"));
    // The dialog has ended, but the parameter keeps its old value until the frame start, so its
    // owner does not see it change from another thread.
    EXPECT_STREQ(thing->file.c_str(), "old.avi");
    data_dialogs_apply();
    EXPECT_STREQ(thing->file.c_str(), "/movies/new.avi");
    EXPECT_FALSE(data_request_param.result_pending);
    // The parameter pointer is dropped once it has been used, so the request does not hold on to
    // an object that may go later.
    EXPECT_EQ(data_request_param.param, nullptr);
}

TEST_F(DataDialogs, LockedOrGoneParametersAreNotWritten)
{
    c_dd_thing* thing = c_obj_ui::obj_new<c_dd_thing>(nullptr);
    ASSERT_NE(thing, nullptr);
    c_param* param = thing->_params.get_param(0);
    answer("/a/b.avi", 0);
    dialog_save_begin(param);
    ASSERT_TRUE(wait_idle(data_request_param));
    // The lock is set after the choice was made; what counts is its state when the name is
    // written, not when the dialog opened.
    param->set_lock(true);
    print_probe probe;
    data_dialogs_apply();
    EXPECT_TRUE(probe.has("c_param::set_value_str() param is locked"));
    EXPECT_STREQ(thing->file.c_str(), "");
    param->set_lock(false);

    // The object goes while its dialog is open.
    dialog_save_begin(param);
    ASSERT_TRUE(wait_idle(data_request_param));
    // The parameter goes with its object while the request still names it. Applying has to notice
    // that the object is gone before it uses the pointer.
    delete thing;
    print_probe gone;
    data_dialogs_apply();
    // A parameter that is gone gives the same message as a locked one.
    EXPECT_TRUE(gone.has("c_param::set_value_str() param is locked"));
    EXPECT_FALSE(data_request_param.result_pending);

    print_probe null_param;
    dialog_save_begin(nullptr);
    EXPECT_TRUE(null_param.has("dialog_save_begin() null parameter"));
    // A null parameter is refused before the request is marked as running; otherwise it would stay
    // busy with no thread to end it.
    EXPECT_FALSE(data_request_param.dialog_running);
}

TEST(FileDialogArguments, FiltersBecomeDialogFiltersUpTo32Pairs)
{
    std::string filter;
    // The zeros are added as one-character strings, since a "\0" literal would add nothing. The
    // zero that c_str() puts at the end closes the list with an empty description.
    for (int i = 0; i < 40; i++)
        filter += "Kind " + std::to_string(i) + std::string(1, '\0') + "*.k" + std::to_string(i) + ";*.*" +
                  std::string(1, '\0');
    std::vector<std::string> argv;
    system_file_dialog_arguments(file_dialog_kind::save, "Save Kind", "/start/name.k0", filter.c_str(), argv);
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], system_file_dialog_get_program());
    int filters = 0;
    for (const std::string& a : argv)
        filters += a.rfind("--file-filter=", 0) == 0 ? 1 : 0;
    // 40 pairs go in and 32 come out: Kind 0 to Kind 31 are kept and the rest is dropped without
    // an error.
    EXPECT_EQ(filters, 32);
    // "*.k0;*.*" shows both changes at once: ";" becomes a space and "*.*" becomes "*".
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--file-filter=Kind 0 | *.k0 *"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--file-filter=Kind 31 | *.k31 *"), argv.end());
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "--file-filter=Kind 32 | *.k32 *"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--filename=/start/name.k0"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--title=Save Kind"), argv.end());
    // A save asks before it overwrites; an open does not.
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--confirm-overwrite"), argv.end());
    // The same vector is passed again, and the call starts it afresh; the save's arguments would
    // otherwise still be found in it.
    system_file_dialog_arguments(file_dialog_kind::open, "Open Kind", "", filter.c_str(), argv);
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "--confirm-overwrite"), argv.end());

    // Folder dialogs take no filter; no title or start gives no argument.
    system_file_dialog_arguments(file_dialog_kind::folder, nullptr, "", filter.c_str(), argv);
    // The whole list is compared, so an empty title or start argument would be noticed as well as
    // a filter.
    EXPECT_EQ(argv, (std::vector<std::string>{system_file_dialog_get_program(), "--file-selection", "--directory"}));
}
