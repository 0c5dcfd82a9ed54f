// The file dialogs through the common dialog that the application sets: the
// start split into the folder and the name offered there, the kind of
// dialog and the chosen text; and a save name losing the extension of one of
// its filter's types.
#include <gtest/gtest.h>

#include <string>

#include "files/env/file_dialogs.h"

namespace {

// The hook writes the arguments of the latest call here and takes its reply from the last two
// fields. A test sets answer and chosen before it opens a dialog and reads the rest afterwards.
struct common_call {
    int calls = 0;
    std::string folder, name, title;
    bool has_filters = false, save = false, pick_folders = false, multiple = false;
    bool answer = true;
    std::string chosen;
};
// File-wide because the hook is a plain function pointer: the lambda put there can't capture the
// fixture.
common_call call;

class FileDialogsCommon : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh record, so that a cancel set by one test doesn't reach the next. The three
        // globals are saved before any is overwritten, as TearDown puts these copies back.
        call = common_call();
        saved_hook = file_dialog_common;
        saved_folder.set_str(dialog_last_folder);
        saved_choices = dialog_folder_choices;
        dialog_last_folder.set("/shows/last");
        file_dialog_common = [](C_PCHAR folder, C_PCHAR name, C_PCHAR title, C_PCHAR filters, bool save,
                                bool pick_folders, bool multiple, std::string& chosen) {
            call.calls++;
            // A null pointer becomes the text (null), which keeps it apart from an empty string in
            // the comparisons.
            call.folder = folder ? folder : "(null)";
            call.name = name ? name : "(null)";
            call.title = title ? title : "(null)";
            call.has_filters = filters != nullptr;
            call.save = save;
            call.pick_folders = pick_folders;
            call.multiple = multiple;
            // The chosen text is handed over only on success; on a cancel the caller's string
            // stays as it came.
            if (call.answer)
                chosen = call.chosen;
            return call.answer;
        };
    }
    void TearDown() override
    {
        file_dialog_common = saved_hook;
        dialog_last_folder.set_str(saved_folder);
        dialog_folder_choices = saved_choices;
    }
    bool (*saved_hook)(C_PCHAR, C_PCHAR, C_PCHAR, C_PCHAR, bool, bool, bool, std::string&) = nullptr;
    o_str saved_folder;
    UINT32 saved_choices = 0;
};

}  // namespace

TEST_F(FileDialogsCommon, EachDialogGoesThroughItWithItsFolderAndName)
{
    // Pairs of a label and its pattern, each ended by a zero, with an empty string closing the
    // list.
    static const char filter[] = "Picture\0*.png\0\0";
    const struct {
        const char* what;
        const char* initial;
        const char* folder;
        const char* name;
    } rows[] = {
        {"relative name", "picture.png", "/shows/last", "picture.png"},
        {"absolute name", "/other/place/picture.png", "/other/place", "picture.png"},
        {"no name", "", "/shows/last", ""},
        {"name under the root", "/picture.png", "/", "picture.png"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Set back for each row, so that the count of 1 below means one hook call per dialog.
        call.calls = 0;
        call.chosen = "/chosen/picture.png";
        o_str name(r.initial);
        ASSERT_EQ(dialog_file_save(name, "Save Picture", nullptr, filter), QVK_OK);
        EXPECT_EQ(call.calls, 1);
        EXPECT_EQ(call.folder, r.folder);
        EXPECT_EQ(call.name, r.name);
        EXPECT_EQ(call.title, "Save Picture");
        EXPECT_TRUE(call.has_filters);
        EXPECT_TRUE(call.save);
        EXPECT_FALSE(call.pick_folders);
        EXPECT_FALSE(call.multiple);
        EXPECT_STREQ(name.c_str(), "/chosen/picture.png");
        // The folder of the chosen file becomes the last folder: /chosen/picture.png leaves
        // /chosen.
        EXPECT_STREQ(dialog_last_folder.c_str(), "/chosen");
        // Without this the next relative or empty name would start in /chosen instead of
        // /shows/last.
        dialog_last_folder.set("/shows/last");
    }

    // Several files come back as one text joined by semicolons, and it reaches the caller
    // unchanged.
    call.chosen = "/a/one.png;/a/two.png";
    o_str several("");
    ASSERT_EQ(dialog_file_open(several, "Open", nullptr, nullptr, true), QVK_OK);
    EXPECT_TRUE(call.multiple);
    EXPECT_FALSE(call.save);
    EXPECT_FALSE(call.has_filters);
    EXPECT_STREQ(several.c_str(), "/a/one.png;/a/two.png");

    call.chosen = "/a/shows";
    o_str picked;
    ASSERT_EQ(dialog_folder(picked, "Pick", nullptr), QVK_OK);
    EXPECT_TRUE(call.pick_folders);
    // The start is empty, so the last folder is offered: /a, left by the multiple open above.
    EXPECT_EQ(call.folder, "/a");
    EXPECT_EQ(call.name, "");
    EXPECT_STREQ(picked.c_str(), "/a/shows");

    // A cancel (or a failure the common dialog said) is a cancel here.
    call.answer = false;
    o_str kept("kept.png");
    EXPECT_EQ(dialog_file_save(kept, "Save", nullptr, filter), ERR_CANCEL);
    // The name passed in survives a cancel, so a caller still holds its old one.
    EXPECT_STREQ(kept.c_str(), "kept.png");
}

TEST(FileNameDropFilterExtension, OnlyAnExtensionOfTheFilter)
{
    // The second type has two patterns split by a semicolon, and each counts: .jpg and .tif are
    // both dropped. The pattern *.* names no extension, so shot.bmp stays whole. Only the end of
    // the file name is looked at: .tga in a folder name, or before .png, is kept.
    static const char filter[] = "Targa\0*.tga\0Mixed\0*.jpg;*.tif\0All\0*.*\0\0";
    const struct {
        const char* name;
        const char* result;
    } rows[] = {
        {"/films/shot.tga", "/films/shot"}, {"/films/shot.tif", "/films/shot"},
        {"/films/shot.jpg", "/films/shot"}, {"/films/shot", "/films/shot"},
        {"/films/shot.bmp", "/films/shot.bmp"}, {"/films.tga/shot", "/films.tga/shot"},
        {"/films/shot.tga.png", "/films/shot.tga.png"},
    };
    for (const auto& r : rows) {
        o_str name(r.name);
        file_name_drop_filter_extension(name, filter);
        EXPECT_STREQ(name.c_str(), r.result) << r.name;
    }
    // With no filter there is no type to compare with, so even .tga stays.
    o_str untouched("/films/shot.tga");
    file_name_drop_filter_extension(untouched, nullptr);
    EXPECT_STREQ(untouched.c_str(), "/films/shot.tga");
}
