// The libraries' logs reach the report hook: a line of OpenCV's logger
// loses its level tag and takes its kind from it; FFmpeg's pieces of a line
// become one line named after the logging context, levels above FFmpeg's
// own left out; a line written to std::cerr is reported whole, once its line
// end comes.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdarg>
#include <iostream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/library_logs.h"
#include "platform/system_error.h"

namespace {

struct reported {
    INT32 kind;
    std::string line;
};
std::vector<reported> lines;

void keep_line(INT32 kind, C_PCHAR line)
{
    lines.push_back({kind, line ? line : ""});
}

// The report hook kept for the test's time, then put back.
class LibraryLogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = platform_report_hook;
        platform_report_hook = keep_line;
        lines.clear();
    }
    void TearDown() override { platform_report_hook = before; }
    void (*before)(INT32, C_PCHAR) = nullptr;
};

}  // namespace

TEST(LibraryLogLine, OpenCvLevelTagsGiveTheKind)
{
    const struct {
        const char* line;
        bool reported;
        INT32 kind;
        const char* text;
    } rows[] = {
        {"[ WARN:0@0.145] global cap.cpp (2401) open text", true, PLATFORM_REPORT_BAD_NEWS, "global cap.cpp (2401) open text"},
        {"[ERROR:12@3.5] global a.cpp (5) f: fails", true, PLATFORM_REPORT_ERROR, "global a.cpp (5) f: fails"},
        {"[FATAL:0@1.0] x", true, PLATFORM_REPORT_ERROR, "x"},
        {"[ INFO:0@0.010] global init", true, PLATFORM_REPORT_DEBUG, "global init"},
        {"[DEBUG:0@0.010] y", true, PLATFORM_REPORT_DEBUG, "y"},
        {"plain words", true, PLATFORM_REPORT_GOOD_NEWS, "plain words"},
        {"[not a tag] z", true, PLATFORM_REPORT_GOOD_NEWS, "[not a tag] z"},
        {"", false, PLATFORM_REPORT_GOOD_NEWS, ""},
        {"  \r", false, PLATFORM_REPORT_GOOD_NEWS, ""},
        {"[ WARN:0@0.1] ", false, PLATFORM_REPORT_BAD_NEWS, ""},
    };
    for (const auto& r : rows) {
        INT32 kind = -1;
        const char* text = nullptr;
        EXPECT_EQ(library_log_line_of(r.line, PLATFORM_REPORT_GOOD_NEWS, &kind, &text), r.reported) << r.line;
        if (!r.reported)
            continue;
        EXPECT_EQ(kind, r.kind) << r.line;
        EXPECT_STREQ(text, r.text) << r.line;
    }
}

TEST_F(LibraryLogs, FfmpegLinesComeWholeThroughTheHook)
{
    void* avutil = dlopen("libavutil.so.57", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(avutil, nullptr) << dlerror();
    system_library_logs_route();
    using log_fn = void (*)(void*, int, const char*, ...);
    auto av_log = reinterpret_cast<log_fn>(dlsym(avutil, "av_log"));
    ASSERT_NE(av_log, nullptr);
    av_log(nullptr, 16, "first %s", "piece");
    EXPECT_TRUE(lines.empty()) << "half a line is kept";
    av_log(nullptr, 16, " and the rest %d\n", 7);
    av_log(nullptr, 24, "a warning\n");
    av_log(nullptr, 48, "a debug line above FFmpeg's level\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, PLATFORM_REPORT_ERROR);
    EXPECT_EQ(lines[0].line, "FFmpeg first piece and the rest 7");
    EXPECT_EQ(lines[1].kind, PLATFORM_REPORT_BAD_NEWS);
    EXPECT_EQ(lines[1].line, "FFmpeg a warning");
    // Left loaded: unloaded, it would forget the route, which is set once.
}

TEST_F(LibraryLogs, StandardErrorStreamLinesComeThroughTheHook)
{
    system_library_logs_route();
    std::cerr << "[ WARN:0@1.25] global a.cpp (3) f " << 42;
    EXPECT_TRUE(lines.empty()) << "no line end yet";
    std::cerr << " text" << std::endl;
    std::clog << "a plain line\n";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, PLATFORM_REPORT_BAD_NEWS);
    EXPECT_EQ(lines[0].line, "global a.cpp (3) f 42 text");
    EXPECT_EQ(lines[1].kind, PLATFORM_REPORT_BAD_NEWS);
    EXPECT_EQ(lines[1].line, "a plain line");
}

TEST(LibraryLogLine, NumbersAreMaskedForTheKey)
{
    const struct {
        const char* text;
        const char* masked;
    } rows[] = {
        {"error y=12 x=3", "error y=# x=#"},
        {"error count: 64", "error count: #"},
        {"overread 8", "overread #"},
        {"at 0x7f3a2b10 got 0xZ", "at # got #xZ"},
        {"mjpeg no numbers", "mjpeg no numbers"},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(library_log_numbers_masked(r.text), r.masked) << r.text;
}

namespace {

struct keyed_line {
    std::string key;
    std::string line;
};
std::vector<keyed_line> keyed_lines;

void keep_keyed(INT32, C_PCHAR key, C_PCHAR line)
{
    keyed_lines.push_back({key ? key : "", line ? line : ""});
}

std::vector<std::string> ended_prefixes;

void keep_ended(C_PCHAR prefix)
{
    ended_prefixes.push_back(prefix ? prefix : "");
}

}  // namespace

// A codec context tagged with a scope gives its lines with a key of the
// scope and the masked text (the line keeps its numbers); two scopes give
// two keys; each scope says its end with what its keys begin with; once the
// scope has ended, the context's lines are plain again.
TEST_F(LibraryLogs, FfmpegLinesOfATaggedContextComeKeyedByTheirScope)
{
    void* avutil = dlopen("libavutil.so.57", RTLD_NOW | RTLD_LOCAL);
    void* avcodec = dlopen("libavcodec.so.59", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(avutil, nullptr) << dlerror();
    ASSERT_NE(avcodec, nullptr) << dlerror();
    system_library_logs_route();
    void (*const keyed_before)(INT32, C_PCHAR, C_PCHAR) = platform_report_keyed_hook;
    void (*const ended_before)(C_PCHAR) = platform_report_keys_end_hook;
    platform_report_keyed_hook = keep_keyed;
    platform_report_keys_end_hook = keep_ended;
    keyed_lines.clear();
    ended_prefixes.clear();
    using log_fn = void (*)(void*, int, const char*, ...);
    using alloc_fn = AVCodecContext* (*)(const AVCodec*);
    using free_fn = void (*)(AVCodecContext**);
    auto av_log = reinterpret_cast<log_fn>(dlsym(avutil, "av_log"));
    auto alloc = reinterpret_cast<alloc_fn>(dlsym(avcodec, "avcodec_alloc_context3"));
    auto release = reinterpret_cast<free_fn>(dlsym(avcodec, "avcodec_free_context"));
    ASSERT_TRUE(av_log && alloc && release);
    AVCodecContext* first = alloc(nullptr);
    AVCodecContext* second = alloc(nullptr);
    ASSERT_TRUE(first && second);
    std::string first_key, second_key;
    {
        library_log_scope one, two;
        EXPECT_NE(one.serial(), two.serial());
        first->opaque = one.tag();
        second->opaque = two.tag();
        av_log(first, 16, "error y=%d x=%d\n", 12, 3);
        av_log(second, 16, "error y=%d x=%d\n", 4, 5);
        ASSERT_EQ(keyed_lines.size(), 2u);
        EXPECT_TRUE(lines.empty()) << lines[0].line;
        first_key = keyed_lines[0].key;
        second_key = keyed_lines[1].key;
        EXPECT_NE(keyed_lines[0].line.find("error y=12 x=3"), std::string::npos) << keyed_lines[0].line;
        EXPECT_NE(first_key.find("error y=# x=#"), std::string::npos) << first_key;
        EXPECT_NE(first_key, second_key);
        EXPECT_TRUE(ended_prefixes.empty());
    }
    ASSERT_EQ(ended_prefixes.size(), 2u);
    // Ended in the reverse order of their making: `two` first.
    EXPECT_EQ(second_key.rfind(ended_prefixes[0], 0), 0u) << ended_prefixes[0] << " / " << second_key;
    EXPECT_EQ(first_key.rfind(ended_prefixes[1], 0), 0u) << ended_prefixes[1] << " / " << first_key;
    EXPECT_NE(first_key.rfind(ended_prefixes[0], 0), 0u);
    av_log(first, 16, "error y=%d x=%d\n", 1, 1);
    EXPECT_EQ(keyed_lines.size(), 2u) << "the scope has ended";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].line.find("error y=1 x=1"), std::string::npos) << lines[0].line;
    release(&first);
    release(&second);
    platform_report_keyed_hook = keyed_before;
    platform_report_keys_end_hook = ended_before;
    // Left loaded, as above.
}
