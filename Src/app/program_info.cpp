// The program-information object and its table.
#include "app/program_info.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>

#include "base/clock.h"
#include "base/print.h"
#include "files/dir.h"
#include "files/folders/folders.h"
#include "files/folders/user_folders.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/process_list.h"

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

constexpr C_PCHAR BUILD_TEXT = "Linux x64 Build";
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

// Major, minor, kind (2: Release) and build of this program.
const INT32 program_version[4] = {1, 0, 2, 0};

c_version::~c_version() = default;

void c_version::set(INT32 major_nb, INT32 minor_nb, INT32 kind_nb, INT32 build_nb)
{
    major = major_nb;
    minor = minor_nb;
    kind = kind_nb;
    build = build_nb;
}

void c_version::get_text(o_str& out) const
{
    static const C_PCHAR kinds[] = {"Alpha", "Beta", "Release"};
    char text[96];
    std::snprintf(text, sizeof text, "Version %1d.%2d %s %d", major, minor,
                  (kind >= 0 && kind <= 2) ? kinds[kind] : "", build);
    out.set(text);
}

INT32 c_version::get_short_text(o_str& out) const
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%02d%02d_%02d", major, minor, build);
    if (n >= 5 && kind >= 0 && kind <= 2)
        text[4] = "ABR"[kind];
    out.set(text);
    return n < 0 ? 0 : n;
}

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
    build.set(BUILD_TEXT);
    x64 = sizeof(void*) == 8;
#if defined(NDEBUG)
    debug = false;
#else
    debug = true;
#endif
    // The system library the program is built against.
#if defined(__GLIBC__)
    windows_sdk_version.set("GNU C Library ");
    windows_sdk_version.add_int(__GLIBC__);
    windows_sdk_version.add(".");
    windows_sdk_version.add_int(__GLIBC_MINOR__);
#else
    windows_sdk_version.set("C library");
#endif
    o_str release;
    read_kernel_release(release);
    info_version_numbers(release.c_str(), kernel32_dll_version);
    glut_used = false;
    param_init_with(info_params, INFO_PARAM_NB);
    set_name_ui("Info");
    update();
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
    if (version.len == 0) {
        // The version this build carries (there is no version resource).
        version_numbers.set(program_version[0], program_version[1], program_version[2], program_version[3]);
        version_numbers.get_text(version);
        version_numbers.get_short_text(version_short);
    }
    if (compiler.len == 0) {
        char text[160];
#if defined(__clang__)
        std::snprintf(text, sizeof text, "Clang : %s Language %ld", __clang_version__, static_cast<long>(__cplusplus));
#elif defined(__GNUC__)
        std::snprintf(text, sizeof text, "GCC : %s Language %ld", __VERSION__, static_cast<long>(__cplusplus));
#else
        std::snprintf(text, sizeof text, "C++ : unknown Language %ld", static_cast<long>(__cplusplus));
#endif
        compiler.set(text);
    }
    if (toolset.len == 0) {
#if defined(__GNUC__)
        toolset.set_int(__GNUC__ * 10000 + __GNUC_MINOR__ * 100 + __GNUC_PATCHLEVEL__);
#else
        toolset.set_int(0);
#endif
    }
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

namespace {

// The path a command line's first word names, absolute and without "." or
// ".." steps: a word with a "/" (or a Windows "\\") read from the current
// folder, a bare name looked for along PATH as the shell does. Empty when it
// names no file.
std::string invoked_full_path(C_PCHAR argv0)
{
    if (argv0 == nullptr || argv0[0] == 0)
        return {};
    std::string word(argv0);
    for (char& c : word)
        if (c == '\\')
            c = '/';
    std::error_code error;
    if (word.find('/') != std::string::npos) {
        std::filesystem::path p(word);
        if (p.is_relative())
            p = std::filesystem::current_path(error) / p;
        if (error || !std::filesystem::is_regular_file(p, error))
            return {};
        return p.lexically_normal().string();
    }
    C_PCHAR path_list = std::getenv("PATH");
    std::string dirs = path_list ? path_list : "";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::filesystem::path p = std::filesystem::path(end > at ? dirs.substr(at, end - at) : ".") / word;
        if (p.is_relative())
            p = std::filesystem::current_path(error) / p;
        if (!error && std::filesystem::is_regular_file(p, error) && access(p.c_str(), X_OK) == 0)
            return p.lexically_normal().string();
        at = end + 1;
    }
    return {};
}

}  // namespace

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
    // The executable's full path, whatever the command line called it: the
    // name it was called by made absolute (a link keeps its own name and
    // folder, which the watchdog rule reads), else the file the process runs;
    // the name as typed only when the system can't tell.
    std::string full = invoked_full_path(argv[0]);
    if (full.empty())
        process_exe_path(static_cast<UINT32>(getpid()), full);
    if (!full.empty()) {
        info->exe_path.set(full.c_str());
    } else if (argv[0]) {
        info->exe_path.set(argv[0]);
        for (INT32 i = 0; i < info->exe_path.len; ++i)
            if (info->exe_path.data[i] == '\\')
                info->exe_path.data[i] = '/';
    }
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            info->exe_arguments.add(" ");
        if (argv[i])
            info->exe_arguments.add(argv[i]);
    }
}
