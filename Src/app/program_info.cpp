// The program-information object and its table.
#include "app/program_info.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/clock.h"
#include "base/print.h"
#include "files/dir.h"
#include "files/folders.h"
#include "files/user_folders.h"
#include "object/factory.h"
#include "object/param.h"

c_info* g_info = nullptr;

namespace {

constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;

// Columns: type, name, default, initial value, minimum, maximum.
// Each row starts with the storage its value is bound to (null: none).
#define INFO_PARAMS_ROWS(ROW) \
    ROW(&exe_path, STR_R, "exe_path", 0, 0, 0, 0) \
    ROW(&exe_arguments, STR_R, "exe_arguments", 0, 0, 0, 0) \
    ROW(&exe_start_time, STR_R, "exe_start_time", 0, 0, 0, 0) \
    ROW(&version, STR_R, "version", 0, 0, 0, 0) \
    ROW(&version_short, STR_R, "version_short", 0, 0, 0, 0) \
    ROW(&build, STR_R, "build", 0, 0, 0, 0) \
    ROW(&compiler, STR_R, "compiler", 0, 0, 0, 0) \
    ROW(&toolset, STR_R, "toolset", 0, 0, 0, 0) \
    ROW(&x64, BOOL_R, "x64", 0, 0, 0, 1) \
    ROW(&debug, BOOL_R, "debug", 0, 0, 0, 1) \
    ROW(&windows_sdk_version, STR_R, "windows_sdk_version", 0, 0, 0, 0) \
    ROW(&kernel32_dll_version, STR_R, "kernel32_dll_version", 0, 0, 0, 0) \
    ROW(&glut_used, BOOL_R, "glut_used", 0, 0, 0, 1) \
    ROW(&start_dir, STR_R, "start_dir", 0, 0, 0, 0) \
    ROW(&kernel_dir, STR_R, "kernel_dir", 0, 0, 0, 0) \
    ROW(&net_name_text, STR_R, "net_name", 0, 0, 0, 0) \
    ROW(&net_dir, STR_R, "net_dir", 0, 0, 0, 0) \
    ROW(&user_name_text, STR_R, "user_name", 0, 0, 0, 0) \
    ROW(&user_dir, STR_R, "user_dir", 0, 0, 0, 0) \
    ROW(&app_dir, STR_R, "app_dir", 0, 0, 0, 0)

const c_param_def info_params[] = {
#define INFO_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    INFO_PARAMS_ROWS(INFO_PARAMS_DEF)
#undef INFO_PARAMS_DEF
};
constexpr INT32 INFO_PARAM_NB = static_cast<INT32>(sizeof info_params / sizeof info_params[0]);
static_assert(INFO_PARAM_NB == c_info::PARAM_NB);

constexpr C_PCHAR VERSION_SHORT = "1.0.0";
constexpr C_PCHAR VERSION_LONG = "Quorvel 1.0.0";
constexpr C_PCHAR BUILD_TEXT = "Linux x64 Build";
constexpr C_PCHAR TOOLSET_TEXT = "CMake, Ninja, C++20";
constexpr C_PCHAR SDK_TEXT = "10.0.26100.0 : Windows SDK version, set by hand";
constexpr C_PCHAR KERNEL_RELEASE_FILE = "/proc/sys/kernel/osrelease";

// The running kernel's release text, or "" when it cannot be read.
void read_kernel_release(o_str& out)
{
    out.clear();
    FILE* stream = std::fopen(KERNEL_RELEASE_FILE, "r");
    if (stream == nullptr)
        return;
    char text[256] = {};
    if (std::fgets(text, sizeof text, stream))
        out.set(text);
    std::fclose(stream);
}

}  // namespace

void info_time_text(const struct tm& local, o_str& out)
{
    out.clear();
    out.add_int(local.tm_year + 1900);
    out.add("_");
    out.add_int(local.tm_mon + 1);
    out.add("_");
    out.add_int(local.tm_mday);
    out.add("_");
    out.add_int(local.tm_hour);
    out.add("h_");
    out.add_int(local.tm_min);
    out.add("m_");
    out.add_int(local.tm_sec);
    out.add("s");
}

void info_version_numbers(C_PCHAR release, o_str& out)
{
    out.clear();
    if (release == nullptr || !std::isdigit((unsigned char)release[0]))
        return;
    const char* p = release;
    for (INT32 numbers = 0; numbers < 4; numbers++) {
        // A number, then separators up to the next one; a letter or the end
        // of the text ends the version.
        const char* start = p;
        while (std::isdigit((unsigned char)*p))
            p++;
        if (numbers > 0)
            out.add(".");
        out.add_n(start, (INT32)(p - start));
        while (*p && !std::isalnum((unsigned char)*p) && !std::isspace((unsigned char)*p))
            p++;
        if (!std::isdigit((unsigned char)*p))
            return;
    }
}

c_factory_base* c_info::get_factory()
{
    static c_factory<c_info> factory("info", c_obj_ui::get_factory(), "Program Information", "info", nullptr);
    return &factory;
}

c_info::c_info(c_factory_base* factory) : c_obj_ui(factory)
{
    struct tm local = {};
    if (local_time(time64_now(), &local))
        info_time_text(local, exe_start_time);
    version.set(VERSION_LONG);
    version_short.set(VERSION_SHORT);
    build.set(BUILD_TEXT);
#if defined(__clang__)
    compiler.set("Clang " __clang_version__);
#elif defined(__GNUC__)
    compiler.set("GCC " __VERSION__);
#else
    compiler.set("C++ compiler");
#endif
    toolset.set(TOOLSET_TEXT);
    x64 = sizeof(void*) == 8;
#if defined(NDEBUG)
    debug = false;
#else
    debug = true;
#endif
    windows_sdk_version.set(SDK_TEXT);
    o_str release;
    read_kernel_release(release);
    info_version_numbers(release.c_str(), kernel32_dll_version);
    glut_used = false;
    update_dirs();
    param_init_with(info_params, INFO_PARAM_NB);
    if (g_info == nullptr)
        g_info = this;
}

c_info::~c_info()
{
    if (g_info == this)
        g_info = nullptr;
}

void c_info::param_bind()
{
    void* const values[] = {
#define INFO_PARAMS_VALUE(storage, ...) storage,
        INFO_PARAMS_ROWS(INFO_PARAMS_VALUE)
#undef INFO_PARAMS_VALUE
    };
    static_assert(sizeof values / sizeof values[0] == INFO_PARAM_NB);
    const INT32 n = _params.nb < INFO_PARAM_NB ? _params.nb : INFO_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_info::update()
{
    update_dirs();
}

void c_info::update_dirs()
{
    start_dir.set_str(dir_start);
    kernel_dir.set_str(dir_kernel);
    net_name_text.set_str(net_name);
    net_dir.set_str(dir_net);
    user_name_text.set_str(user_name);
    user_dir.set_str(dir_user);
    app_dir.set_str(dir_app);
}

void c_info::set_exe(c_info* info, int argc, char** argv)
{
    if (info == nullptr) {
        ::print_error("%s() null pointer", "c_info::set_exe");
        return;
    }
    info->exe_path.clear();
    info->exe_arguments.clear();
    if (argv == nullptr || argc < 1)
        return;
    if (argv[0]) {
        info->exe_path.set(argv[0]);
        for (INT32 i = 0; i < info->exe_path.len; ++i)
            if (info->exe_path.data[i] == '\\')
                info->exe_path.data[i] = '/';
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (i > 1)
            info->exe_arguments.add(" ");
        info->exe_arguments.add(argv[i]);
    }
}
