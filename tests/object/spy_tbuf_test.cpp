// The profiler's start makes the time-buffer master first.
#include "base/spy_fixture.h"
#include "object/tbuf.h"

namespace {

// The profiler fixture, leaving no time-buffer master and no plugged
// service behind.
class SpyTimeBuffer : public Spy {
protected:
    void TearDown() override
    {
        c_tbuf_master::c_free();
        spy_tbuf_service = {};
        Spy::TearDown();
    }
};

}  // namespace

TEST_F(SpyTimeBuffer, InitProbesTheRealLibraryAfterTheTimeBufferLine)
{
    tbuf_plug();  // as the program's start does
    const std::string out = capture([] { spy::c_init(); });
    const size_t first = out.find("Will do obj_get( g_tbuf_master )");
    const size_t second = out.find("nsight::init()");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(g_tbuf_master, nullptr);
    void* real = system_library_open(NSIGHT_LIBRARY_NAME);
    if (real == nullptr) {
        EXPECT_THAT(out, HasSubstr("# Bad NewS ---> No NSight Tool dll found : libnvToolsExt.so.1"));
        EXPECT_THAT(out, Not(HasSubstr("ERR->")));
    } else {
        system_library_close(real);
    }
}
