// The program information: the two version texts of every kind, the
// argument text, and what a new information object shows of the build.
#include <gtest/gtest.h>

#include <string>

#include "app/program_info.h"
#include "object/object_model_fixture.h"

namespace {

// Checks the texts built from version numbers and the facts a new information object holds. A
// table of version cases goes through one c_version each, comparing the long text, the short text
// and its returned length. The second test makes an information object, reads its build texts,
// then passes it two argument lists and reads the joined result.
struct version_case {
    INT32 major, minor, kind, build;
    const char* text;
    const char* short_text;
};

// The long text pads the minor number to two places with a blank, the short one pads with zeros:
// 3, 5, 2, 7 gives "3. 5" and "0305R07". Build 123 keeps its three digits. Kinds 5 and -1 have no
// name, which leaves two blanks or an underscore.
const version_case version_cases[] = {
    {3, 5, 2, 7, "Version 3. 5 Release 7", "0305R07"},
    {3, 5, 0, 7, "Version 3. 5 Alpha 7", "0305A07"},
    {1, 12, 1, 123, "Version 1.12 Beta 123", "0112B123"},
    {3, 5, 5, 7, "Version 3. 5  7", "0305_07"},
    {0, 0, -1, 0, "Version 0. 0  0", "0000_00"},
};

class InfoObject : public object_model_test {};

}  // namespace

TEST(Version, LongAndShortTextsOfEveryKind)
{
    for (const version_case& c : version_cases) {
        c_version v;
        v.set(c.major, c.minor, c.kind, c.build);
        o_str text, short_text;
        v.get_text(text);
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_EQ(v.get_short_text(short_text), static_cast<INT32>(std::string(c.short_text).size()));
        EXPECT_STREQ(short_text.c_str(), c.short_text);
    }
}

TEST_F(InfoObject, BuildFactsNameThisSystemAndTheArgumentsJoinWithOneBlank)
{
    c_info* info = c_obj_ui::obj_new<c_info>(nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->get_label(), "Info");
    const std::string build = info->build.c_str();
    EXPECT_NE(build.find("Linux"), std::string::npos) << build;
    EXPECT_EQ(build.find("Windows"), std::string::npos) << build;
    const std::string compiler = info->compiler.c_str();
    EXPECT_NE(compiler.find(" : "), std::string::npos) << compiler;
    EXPECT_NE(compiler.find(" Language "), std::string::npos) << compiler;
    EXPECT_EQ(std::string(info->windows_sdk_version.c_str()).find("Windows"), std::string::npos);
    EXPECT_STREQ(info->version_short.c_str(), "0100R00");
    EXPECT_STREQ(info->version.c_str(), "Version 1. 0 Release 0");
    EXPECT_GT(info->toolset.len, 0);

    char a0[] = "quorvel", a1[] = "-w", a2[] = "", a3[] = "show";
    char* only[] = {a0};
    c_info::set_exe(info, 1, only);
    EXPECT_STREQ(info->exe_arguments.c_str(), "");
    char* with_empty[] = {a0, a1, a2, a3};
    // The first entry, the program's name, is left out.
    c_info::set_exe(info, 4, with_empty);
    EXPECT_STREQ(info->exe_arguments.c_str(), "-w  show") << "an empty argument adds only its blank";
    delete info;
}
