// The loader of the program's own modules: a module found (beside the test
// program, else in the build's folder) gives the table of its entry point,
// the same one at every call; a file that is not there, or holds no such
// entry, gives none and the same reason at every call.
#include <gtest/gtest.h>

#include <string>

#include "platform/program_module.h"

TEST(ProgramModule, TableOrTheSameReasonAtEveryCall)
{
    const struct {
        const char* file;
        const char* entry;
        bool table;
        const char* reason;  // held by the reason when there is no table
    } cases[] = {
        {"libqvk_exr.so", "qvk_exr", true, ""},
        {"libqvk_no_such_module.so", "qvk_no_such_module", false, "no libqvk_no_such_module.so (looked for "},
        // The stand-in for a missing FreeImage: a library without the entry.
        {"no_freeimage/libfreeimage.so.3", "qvk_no_entry", false, " has no qvk_no_entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        program_module module(c.file, c.entry);
        std::string first = "untouched", second = "untouched";
        const void* table = module.table(&first);
        EXPECT_EQ(table != nullptr, c.table) << first;
        EXPECT_EQ(module.table(&second), table);
        if (c.table) {
            EXPECT_EQ(first, "untouched");
        } else {
            EXPECT_NE(first.find(c.reason), std::string::npos) << first;
            EXPECT_EQ(second, first);
        }
    }
}
