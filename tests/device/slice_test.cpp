// The 64 MIDI slices: the set made at device start-up under its node, a
// fresh slice, the set's files, the MIDI objects' links to them and the
// MIDI global files that carry the banks and the slices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_settings.h"
#include "device/slice.h"
#include "device/tracker.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_store.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

class Slices : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        midi_store_reset();
        char pattern[] = "/tmp/qvk_slice_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        midi_nb = 1;
        testing::internal::CaptureStdout();
        tracker_init();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        tracker_deinit();
        testing::internal::GetCapturedStdout();
        midi_nb = 0;
        midi_store_reset();
        object_model_test::TearDown();
        std::error_code error;
        fs::remove_all(folder, error);
    }
    std::string folder;
};

}  // namespace

TEST_F(Slices, TheSetUnderItsNodeAndAFreshSlice)
{
    c_node_ui* node = slice_node();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->get_label(), "NODE_MIDI_SLICE");
    EXPECT_EQ(node->_root, trackers_node);
    EXPECT_EQ(node->get_nb_branch(), SLICE_NB);
    c_slice* first = slice_get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slice_get(SLICE_NB), nullptr);
    EXPECT_EQ(slice_get(-1), nullptr);
    slices_create();
    EXPECT_EQ(slice_get(0), first) << "making the set twice keeps the first";
    EXPECT_EQ(node->get_nb_branch(), SLICE_NB);

    for (INT32 k = 0; k < SLICE_NB; k++) {
        c_slice* s = slice_get(k);
        ASSERT_NE(s, nullptr) << k;
        EXPECT_EQ(s->_root, node) << k;
        EXPECT_STREQ(s->name.c_str(), "") << k;
        EXPECT_STREQ(s->fader_info.c_str(), "") << k;
        EXPECT_STREQ(s->vpot_info_bis.c_str(), "") << k;
        EXPECT_EQ(s->fader_bis_nb, 0) << k;
        EXPECT_EQ(s->vpot_bis_nb, 0) << k;
        for (bool e : s->but_exclusive)
            EXPECT_FALSE(e) << k;
    }
    EXPECT_STREQ(first->get_file_ext(), "slice");
    EXPECT_EQ(first->_params.nb, c_slice::PARAM_NB);

    // The MIDI object's links reach the slices' parameters.
    c_midi* midi = midi_objects[0];
    ASSERT_NE(midi, nullptr);
    c_param* link = midi->_params.get_param_by_name("Slice_1->");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->more, nullptr);
    EXPECT_EQ(link->more->link, first->get_param_header());
    c_param* last = midi->_params.get_param_by_name("Slice_64->");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->more, nullptr);
    EXPECT_EQ(last->more->link, slice_get(63)->get_param_header());

    // The surface's layers follow the current slice.
    slice_get(2)->fader_bis_nb = 3;
    midi->mackie.control_offset = 16;
    midi->mackie.fader_shift = true;
    // Both take effect at the surface's next frame.
    testing::internal::CaptureStdout();
    midi->mackie.update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(midi->mackie.strip_offset(), 16);
    EXPECT_EQ(midi->mackie.fader_channel(3), 9);
    EXPECT_EQ(midi->mackie.fader_channel(4), 1);
    EXPECT_EQ(midi->mackie.vpot_channel(1), 2);
}

// The device teardown takes the slices' node with the slices; the next
// start makes one node again, under the trackers node.
TEST_F(Slices, TheTeardownTakesTheNodeAndTheNextStartMakesOneAgain)
{
    const auto slice_nodes = [] {
        std::vector<c_obj_ui*> found;
        trackers_node->get_branches_by_class("node_ui", found);
        INT32 n = 0;
        for (c_obj_ui* obj : found)
            n += std::string(obj->get_label()) == "NODE_MIDI_SLICE" ? 1 : 0;
        return n;
    };
    ASSERT_NE(slice_node(), nullptr);
    EXPECT_EQ(slice_nodes(), 1);
    testing::internal::CaptureStdout();
    tracker_deinit();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(slice_get(0), nullptr);
    EXPECT_EQ(slice_nodes(), 0);
    testing::internal::CaptureStdout();
    tracker_init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(slice_nodes(), 1);
    c_node_ui* node = slice_node();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node, trackers_node);
    EXPECT_STREQ(node->get_label(), "NODE_MIDI_SLICE");
    EXPECT_EQ(node->_root, trackers_node);
    ASSERT_NE(slice_get(0), nullptr);
    EXPECT_EQ(slice_get(0)->_root, node);
}

// A slice deleted on its own (a script, the tree's editor) is no longer
// handed out, saved, loaded or deleted again by the set.
TEST_F(Slices, ASliceDeletedOnItsOwnLeavesTheSet)
{
    c_slice* third = slice_get(2);
    ASSERT_NE(third, nullptr);
    third->name.set("gone");
    delete third;
    EXPECT_EQ(slice_get(2), nullptr);
    ASSERT_NE(slice_get(3), nullptr);
    slice_get(3)->name.set("kept");
    const std::string base = folder + "/B";
    slices_save(base.c_str());
    EXPECT_FALSE(fs::exists(folder + "/B_03.slice"));
    EXPECT_TRUE(fs::exists(folder + "/B_04.slice"));
    slices_load(base.c_str());
    EXPECT_STREQ(slice_get(3)->name.c_str(), "kept");
}

TEST_F(Slices, SavedAndLoadedUnderABaseName)
{
    slice_get(0)->name.set("first");
    slice_get(63)->vpot_bis_nb = 5;
    const std::string base = folder + "/B";
    // A slice at its initial values from before has a file that goes.
    write_text(folder + "/B_02.slice", "slice ( Version 0 )\n\t{\n\t}\n");
    slices_save(base.c_str());
    // Only the slices that hold something have a file.
    for (INT32 n = 1; n <= SLICE_NB; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "/B_%02d.slice", n);
        EXPECT_EQ(fs::exists(folder + name), n == 1 || n == SLICE_NB) << name;
    }
    EXPECT_FALSE(fs::exists(folder + "/B_65.slice"));
    EXPECT_NE(read_text(folder + "/B_64.slice").find("vpot_bis_nb = 5 ;"), std::string::npos)
        << read_text(folder + "/B_64.slice");

    slice_get(0)->name.set("changed");
    slice_get(63)->vpot_bis_nb = 0;
    slices_load(base.c_str());
    EXPECT_STREQ(slice_get(0)->name.c_str(), "first");
    EXPECT_EQ(slice_get(63)->vpot_bis_nb, 5);
}

TEST_F(Slices, GlobalFilesCarryTheBanksAndTheSlices)
{
    const std::string show = folder + "/show";
    write_text(show + "_a.midi_bank", "bank_add( 3 );\nset_name( \"three\" );\ndata =\n{\n0.5,\n" +
                                          std::string(15, '\n') + "};\n");
    write_text(show + "_07.slice", "slice ( Version 0 )\n\t{\n\tname = \"seven\" ;\n\tfader_bis_nb = 2 ;\n\t}\n");
    testing::internal::CaptureStdout();
    midi::load_global((show + "_a").c_str());
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("# MIDI midi_control_file_read DONE"), std::string::npos) << text;
    EXPECT_STREQ(midi_banks[3].name.c_str(), "three");
    EXPECT_EQ(*midi_value_address(&midi_banks[3], 1, 1), 0.5f);
    EXPECT_STREQ(slice_get(6)->name.c_str(), "seven");
    EXPECT_EQ(slice_get(6)->fader_bis_nb, 2);

    // Saved back under the remembered name.
    fs::remove(show + "_a.midi_bank");
    fs::remove(show + "_07.slice");
    slice_get(6)->vpot_info.set("abcdef");
    testing::internal::CaptureStdout();
    midi::save_global(nullptr);
    testing::internal::GetCapturedStdout();
    const std::string banks = read_text(show + "_a.midi_bank");
    EXPECT_NE(banks.find("bank_add( 3 );\nset_name( \"three\" );"), std::string::npos) << banks;
    EXPECT_FALSE(fs::exists(show + "_01.slice")) << "slice 1 holds its initial values";
    EXPECT_FALSE(fs::exists(show + "_64.slice")) << "slice 64 holds its initial values";
    const std::string seven = read_text(show + "_07.slice");
    EXPECT_NE(seven.find("name = \"seven\" ;"), std::string::npos) << seven;
    EXPECT_NE(seven.find("vpot_info = \"abcdef\" ;"), std::string::npos) << seven;

    // A closing line with trailing blanks is a parse error.
    write_text(show + "_a.midi_bank", "bank_add( 4 );\ndata =\n{\n0.5,\n" + std::string(15, '\n') + "};  \n");
    testing::internal::CaptureStdout();
    midi::load_global((show + "_a").c_str());
    text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("Error parsing Midi bank"), std::string::npos) << text;
}

// With no bank holding a value and every slice at its initial values, a
// global save writes the bank file, empty (a stale one is written over),
// and no slice file (the empty ones a save made before go).
TEST_F(Slices, AGlobalSaveOfNothingWritesOnlyAnEmptyBankFile)
{
    const std::string show = folder + "/show";
    write_text(show + "_a.midi_bank", "bank_add( 7 );\n");
    write_text(show + "_05.slice", "slice ( Version 0 )\n\t{\n\t}\n");
    testing::internal::CaptureStdout();
    midi::save_global((show + "_a").c_str());
    testing::internal::GetCapturedStdout();
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"show_a.midi_bank"});
    EXPECT_TRUE(fs::exists(show + "_a.midi_bank"));
    EXPECT_EQ(read_text(show + "_a.midi_bank"), "");

    // One value in one bank: the bank file holds it, and the slices still
    // write nothing.
    *midi_value_address(&midi_banks[2], 1, 1) = 0.5f;
    testing::internal::CaptureStdout();
    midi::save_global((show + "_a").c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(read_text(show + "_a.midi_bank").find("bank_add( 2 );"), std::string::npos);
    EXPECT_FALSE(fs::exists(show + "_01.slice"));
}
