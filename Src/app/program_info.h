#pragma once
// c_info: the program-information object ("info"), created under the
// preferences node in start-up phase 1. Its 20 locked rows show what the
// running executable is, how it was started and built and which folders the
// environment uses. The rows are read-outs: nothing changes them from the
// user interface or by command.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"
#include "object/obj_ui.h"

struct tm;

// A version: major, minor, kind (0 Alpha, 1 Beta, 2 Release; other values
// have no word) and build, all 0 at construction.
class c_version : public c_obj {
public:
    c_version() = default;
    ~c_version() override;
    void set(INT32 major_nb, INT32 minor_nb, INT32 kind_nb, INT32 build_nb);
    // "Version %1d.%2d " (the minor right-aligned in two characters), the
    // kind's word, then " %d" with the build.
    void get_text(o_str& out) const;
    // "%02d%02d_%02d" with major, minor and build, the underscore replaced
    // by 'A', 'B' or 'R' for the kinds 0, 1, 2 (other kinds keep it); gives
    // the length written.
    INT32 get_short_text(o_str& out) const;

    INT32 major = 0;
    INT32 minor = 0;
    INT32 kind = 0;
    INT32 build = 0;
};

// The version this program was built as (major, minor, kind, build).
extern const INT32 program_version[4];

class c_info : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 20;

    explicit c_info(c_factory_base* factory = get_factory());
    ~c_info() override;
    // Registry name "info", label "Program Information", extension "info".
    static c_factory_base* get_factory();

    void param_bind() override;
    // Fills the version, compiler and toolset texts while they are empty
    // (once set, they stay), and the folder rows again from the
    // environment's folders.
    void update() override;

    // Stores the running executable's full path as exe_path (argv[0], its
    // backslashes turned into slashes, only when the system can't tell) and
    // the other arguments joined by single blanks as exe_arguments (a missing
    // argument adds only the blank before it).
    static void set_exe(c_info* info, int argc, char** argv);
    // The folder and name rows from the environment (after the user folders
    // were read).
    void update_dirs();

    c_version version_numbers;
    o_str exe_path;
    o_str exe_arguments;
    o_str exe_start_time;
    o_str version;
    o_str version_short;
    o_str build;
    o_str compiler;
    o_str toolset;
    bool x64 = false;
    bool debug = false;
    o_str windows_sdk_version;
    o_str kernel32_dll_version;
    bool glut_used = false;
    o_str start_dir;
    o_str kernel_dir;
    o_str net_name_text;
    o_str net_dir;
    o_str user_name_text;
    o_str user_dir;
    o_str app_dir;
};

// The one information object (null before phase 1 and after its deletion).
extern c_info* g_info;

// The start-time text of a local time: year_month_day_hourh_minutem_seconds,
// no leading zeros ("2026_4_9_8h_5m_3s").
void info_time_text(const struct tm& local, o_str& out);
// The kernel's version as up to four numbers joined by "." from a release
// text ("6.1.0-18-amd64" gives "6.1.0.18"); empty when it starts with no
// number.
void info_version_numbers(C_PCHAR release, o_str& out);
