// The profiler's start makes the time-buffer master first.
#include "base/spy_fixture.h"
#include "object/tbuf.h"

TEST_F(Spy, InitProbesTheRealLibraryAfterTheTimeBufferLine)
{
    tbuf_plug();  // as the program's start does
    const std::string out = capture([] { spy::c_init(); });
    const size_t first = out.find("Will do obj_get( g_tbuf_master )");
    const size_t second = out.find("nsight::init()");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    void* real = system_library_open(NSIGHT_LIBRARY_NAME);
    if (real == nullptr) {
        EXPECT_THAT(out, HasSubstr("No NSight Tool dll found : libnvToolsExt.so.1"));
    } else {
        system_library_close(real);
    }
}
