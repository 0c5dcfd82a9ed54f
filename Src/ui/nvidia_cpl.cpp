// The NVIDIA display objects (nvidia_cpl.h): rows, the library binding, the
// board and display information, and the text commands. View thread only.
#include "ui/nvidia_cpl.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "base/print.h"
#include "files/pref/pref.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/library.h"
#include "platform/nv_control.h"
#include "platform/system_error.h"

// The system opens this by its bare name in init(). When that fails, init() turns to NV-CONTROL,
// so a missing library is an expected path and not an error.
C_PCHAR c_nvidia_cpl::library_file = "NVCPL.dll";

// The library's entry points, in lookup order.
struct nvcpl_entries {
    // Nonzero means success for this call and for get_data_int, while the two connector calls
    // further down report success as 0.
    int (*get_display_info)(const char* display, void* record) = nullptr;
    int (*get_data_int)(INT32 index, INT32* value) = nullptr;
    void* set_data_int = nullptr;
    // The argument is a writable buffer because the answer to a query comes back in the same
    // memory as the command; see get_value().
    int (*dtcfgex)(char* command) = nullptr;
    void* gamma_ramp = nullptr;
    void* last_error = nullptr;
    int (*connected_devices)(char* buffer, INT32 size, INT32 flag) = nullptr;
    int (*connector_info)(INT32 one, void* record) = nullptr;
    int (*connector_details)(INT32 one, INT32 index, void* record) = nullptr;
};

// Takes printf-style arguments, so text that comes from the driver has to be passed through "%s"
// and not as the format itself.
void print_nvidia(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# NVIDIA CPL ", format, args);
    va_end(args);
}

namespace {

// The largest finite float; as a row's minimum and maximum it leaves the value practically
// unbounded.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
// LOCK and KEEP are plain integers so that the row tables can OR them onto a type. Mind the second
// name: KEEP stands for PARAM_TYPE_NOT_SAVED.
constexpr INT32 LOCK = static_cast<INT32>(PARAM_TYPE_LOCKED);
constexpr INT32 KEEP = static_cast<INT32>(PARAM_TYPE_NOT_SAVED);
using namespace param_type;

// Display information record: its size and the offsets read.
constexpr INT32 INFO_SIZE = 2316;
// Byte offsets into the record. OFF_ADAPTER, OFF_NAME and OFF_VENDOR are each followed 256 bytes
// later by another text (280 + 256 = 536), which is where the length used in text() comes from.
constexpr INT32 OFF_FLAGS = 8, OFF_ADAPTER = 280, OFF_DRIVER = 536, OFF_MODE = 600, OFF_NUMBER = 604,
                OFF_NAME = 616, OFF_VENDOR = 872, OFF_MODEL = 1128, OFF_TYPE = 1644, OFF_WIDTH = 1688,
                OFF_HEIGHT = 1692, OFF_REFRESH = 1696, OFF_TV = 1728, OFF_BOARD = 1744;

// A raw byte image of the record that the library fills in. It starts zeroed except for three
// header integers: the record's own size at 0 and -1 at 4 and 12. Use a fresh one per call, since
// the constructor is what prepares that header.
struct info_record {
    unsigned char bytes[INFO_SIZE] = {};
    info_record()
    {
        put(0, INFO_SIZE);
        put(4, -1);
        put(12, -1);
    }
    // Copying with memcpy lets integers be stored in and read from a byte array without alignment
    // or aliasing trouble. There is no range check: an offset must leave four bytes before
    // INFO_SIZE.
    void put(INT32 at, INT32 v) { std::memcpy(bytes + at, &v, 4); }
    INT32 get(INT32 at) const
    {
        INT32 v = 0;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
    // The text at an offset, cut at the next field (256 bytes).
    void text(INT32 at, o_str& out) const
    {
        // One byte more than is copied, and zeroed, so the text is terminated even when the 256
        // bytes hold no zero. A shorter text ends at its first zero byte. The offset must be at
        // most INFO_SIZE - 256.
        char t[257] = {};
        std::memcpy(t, bytes + at, 256);
        out.set(t);
    }
};

// The index is the value of the "Connector" row, whose maximum of 8 is the last name here.
// init_data() maps other readings to 0. The closing nullptr is not a choice.
const char* const connector_names[] = {"Unknown",
                                       "Single slot add-in card",
                                       "Double slot add-in card",
                                       "Mobile MXM module",
                                       "Mobile add-in card for OEMs",
                                       "Mobile displays back",
                                       "Mobile displays back & left",
                                       "Mobile displays back / dock",
                                       "nForce",
                                       nullptr};
// The index is the library's mode plus one: -1 selects "None/Unknown", 0 "Single" and 3 "Vertical
// Span". See init_info().
const char* const mode_names[] = {"None/Unknown", "Single", "Clone", "Horizontal Span", "Vertical Span", "DualView",
                                  nullptr};
// Both SLI readers store these positions as bare numbers (2 for alternate frame, 3 for split
// frame), so reordering the names means changing init_data() and init_nv_control_sli() too.
const char* const sli_names[] = {"Single GPU", "Auto-select", "Alternate Frame Rendering", "Split Frame Rendering",
                                 "Unknown Mode", nullptr};
// Position 9, "Unknown", is the row's default and the value given to settings that have no name
// here.
const char* const aa_names[] = {"Off", "2x", "2x Quincunx", "4x", "4x 9 Tap", "4xS", "6xS", "8xS", "16xS", "Unknown",
                                nullptr};
// Log spellings for positions 0 to 8. There is no entry for 9, so callers test antialiasing < 9
// before indexing.
const char* const aa_log_names[] = {"Off", "2X", "2XQ", "4X", "4X 9Tap", "4X Skewed", "6XS", "8XS", "16XS"};
// The positions are assigned by number in get_display_info() and get_nv_display_info(); keep the
// three in step.
const char* const type_names[] = {"None/Unknown", "CRT", "DFP", "Laptop DFP", "TV", "HDTV", nullptr};
// Indexed directly by the connector type that the library reports. The reader in init_data() tests
// against the literal 26, which has to follow the size of this array.
const char* const physical_names[26] = {
    "Unknown", "Unclassifiable Analog", "Unclassifiable Digital", "Unclassifiable TV", "Unclassifiable LVDS",
    "VGA 15-pin", "DVI-A - DVI Analog", "DVI-D - DVI Digital", "DVI-I - DVI Integrated", "DVI-I-TV S-Video",
    "DVI-I-TV Composite", "DVI-I-TV S-Video Breakout (Composite)",
    "LFH-DVI-I-1 - 60-pin LFH (as in Quadro NVS series)", "LFH-DVI-I-2 - 60-pin LFH",
    "LVDS-SPWG - Low Voltage Differential Signaling (as in laptop panels)",
    "LVDS-OEM  - Low Voltage Differential Signaling", "TMDS-OEM  - Transition Minimized Differential Signaling",
    "Apple Display Connector (ADC)", "TV - Composite Out", "TV - S-Video Out", "TV - S-Video Breakout (Composite)",
    "TV - SCART D-Connector", "Personal Cinema - YPrPb", "Personal Cinema - S-Video", "Personal Cinema - Composite",
    "3-Pin DIN Stereo"};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define CPL_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr) \
    ROW(&processor, String | LOCK, "Processor", 0, 0, 0, 0, nullptr) \
    ROW(&bus, String | LOCK, "Bus", 0, 0, 0, 0, nullptr) \
    ROW(&memory, String | LOCK, "Memory", 0, 0, 0, 0, nullptr) \
    ROW(&connector, Symbolic | LOCK, "Connector", 0, 0, 0, 8, connector_names) \
    ROW(&forceware, String | LOCK, "ForceWare", 0, 0, 0, 0, nullptr) \
    ROW(&vsync, Bool | KEEP, "VSync", 1, 0, 0, 1, nullptr) \
    ROW(&display_mode, Symbolic | LOCK, "nView_DisplayMode", 0, 0, 0, 5, mode_names) \
    ROW(nullptr, Group_closed | KEEP, "SLI...", 4, 0, 0, 0, nullptr) \
    ROW(&gpu_nb, Int32 | LOCK, "Nb_GPU", 0, 0, -2147483648.f, 2147483520.f, nullptr) \
    ROW(&gpu_sli_nb, Int32 | LOCK, "Nb_GPU_in_SLI", 0, 0, -2147483648.f, 2147483520.f, nullptr) \
    ROW(&sli_enabled, Bool | KEEP, "Enabled", 1, 0, 0, 1, nullptr) \
    ROW(&sli_mode, Symbolic, "SLI_Mode", 1, 1, 0, 4, sli_names) \
    ROW(nullptr, Group_closed | KEEP, "Performance&Quality...", 2, 0, 0, 0, nullptr) \
    ROW(&antialiasing, Symbolic | LOCK, "Antialiasing", 9, 9, 0, 9, aa_names) \
    ROW(&frames_buffered_nb, Int32 | LOCK, "frames_buffered_nb", 0, 0, -2147483648.f, 2147483520.f, nullptr) \
    ROW(nullptr, None | KEEP, "Screen_0->", 0, 0, 0, 0, nullptr) \
    ROW(nullptr, None | KEEP, "Screen_1->", 0, 0, 0, 0, nullptr)

// As in CPL_ROWS, one list yields both the row definitions and the storage pointers, so the two
// can't drift apart. A group row has no storage, and its default is the number of rows inside it:
// "Info..." has 5, from Display_Vendor to Frequency. Adding a row to a group means raising that
// number as well as PARAM_NB. The integer bounds end at 2147483520 because that is the largest
// float below 2 to the power 31.
#define SCREEN_ROWS(ROW) \
    ROW(&display_name, String | LOCK, "Display_Name", 0, 0, 0, 0, nullptr) \
    ROW(&display_nb, Int32 | LOCK, "Display_Nb", 0, 0, -2147483648.f, 2147483520.f, nullptr) \
    ROW(nullptr, Group | KEEP, "Info...", 5, 0, 0, 0, nullptr) \
    ROW(&display_vendor, String | LOCK, "Display_Vendor", 0, 0, 0, 0, nullptr) \
    ROW(&display_model, String | LOCK, "Display_Model", 0, 0, 0, 0, nullptr) \
    ROW(&display_type, Symbolic | LOCK, "Display_Type", 0, 0, 0, 5, type_names) \
    ROW(&resolution, String | LOCK, "Resolution", 0, 0, 0, 0, nullptr) \
    ROW(&frequency, Fp32 | LOCK, "Frequency", 0, 0, -F_MAX, F_MAX, nullptr) \
    ROW(nullptr, Group | KEEP, "Brightness...", 3, 0, 0, 0, nullptr) \
    ROW(&values[0], Fp32, "brightness_red", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(&values[1], Fp32, "brightness_green", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(&values[2], Fp32, "brightness_blue", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(nullptr, Group | KEEP, "Contrast...", 3, 0, 0, 0, nullptr) \
    ROW(&values[3], Fp32, "contrast_red", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(&values[4], Fp32, "contrast_green", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(&values[5], Fp32, "contrast_blue", 0.5f, 0.5f, 0, 1, nullptr) \
    ROW(nullptr, Group | KEEP, "Gamma...", 3, 0, 0, 0, nullptr) \
    ROW(&values[6], Fp32, "gamama_red", 1, 1, 0.5f, 6, nullptr) \
    ROW(&values[7], Fp32, "gamma_green", 1, 1, 0.5f, 6, nullptr) \
    ROW(&values[8], Fp32, "gamma_blue", 1, 1, 0.5f, 6, nullptr) \
    ROW(&values[9], Fp32, "Image_Sharpening", 0, 0, 0, 1, nullptr)

// Turns a row into its definition and drops the storage, which names members of an object and so
// can't appear in a constant table at namespace scope.
#define NV_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
// Turns the same row into its storage pointer alone. It is expanded inside param_bind(), where the
// member names resolve to the current object.
#define NV_VALUE(storage, ...) storage,

// Shared by the objects of the class; the pointers to an object's own values are filled in later
// by param_bind().
const c_param_def cpl_params[] = {CPL_ROWS(NV_DEF)};
// Stops the build when a row is added or removed without changing PARAM_NB, on which the binding
// loop and the positions of the two screen links depend.
static_assert(sizeof(cpl_params) / sizeof(cpl_params[0]) == c_nvidia_cpl::PARAM_NB);
const c_param_def screen_params[] = {SCREEN_ROWS(NV_DEF)};
static_assert(sizeof(screen_params) / sizeof(screen_params[0]) == c_nvidia_cpl_screen::PARAM_NB);

// The set and get commands of the ten values, in order.
struct value_command {
    // The words of a text command: "<set> <moniker> <channel> <number>" writes a value and "<get>
    // <moniker> <channel>" asks for it.
    C_PCHAR set, get, channel;
};
// Entry i belongs to values[i], as bound in SCREEN_ROWS: 0 to 2 brightness, 3 to 5 contrast, 6 to
// 8 gamma, 9 sharpening. Sharpening must stay last, because NV_SHARPENING is defined as the last
// index.
const value_command value_commands[c_nvidia_cpl_screen::VALUE_NB] = {
    {"set_normalize_brightness", "get_normalize_brightnessvalue", "red"},
    {"set_normalize_brightness", "get_normalize_brightnessvalue", "green"},
    {"set_normalize_brightness", "get_normalize_brightnessvalue", "blue"},
    {"set_normalize_contrast", "get_normalize_contrastvalue", "red"},
    {"set_normalize_contrast", "get_normalize_contrastvalue", "green"},
    {"set_normalize_contrast", "get_normalize_contrastvalue", "blue"},
    {"setgamma", "getgammavalue", "red"},
    {"setgamma", "getgammavalue", "green"},
    {"setgamma", "getgammavalue", "blue"},
    {"set_normalize_sharpness", "get_normalize_sharpnessvalue", ""},
};

}  // namespace

// ---------------------------------------------------------------- screen

c_factory_base* c_nvidia_cpl_screen::get_factory()
{
    // A function-local static is built on the first call, and its parent factory is fetched by a
    // call too, so the order in which source files are initialised doesn't matter.
    static c_factory<c_nvidia_cpl_screen> factory("nvidia_cpl_screen", c_obj_ui::get_factory(), "Nvidia Display",
                                                  "nvidia_cpl_screen", nullptr);
    return &factory;
}

c_nvidia_cpl_screen::c_nvidia_cpl_screen(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(screen_params, PARAM_NB);
}

c_nvidia_cpl_screen::~c_nvidia_cpl_screen()
{
    // Number 0 means that set_screen() has not run, so no set-up values were read and there is
    // nothing to put back. Otherwise the destructor talks to the driver, which is why the board
    // deletes its screens before it closes the library or the connection.
    if (screen != 0)
        restore_values();
}

void c_nvidia_cpl_screen::param_bind()
{
    // Built from the same list as screen_params, so position i is the storage of row i; group rows
    // get nullptr. The loop stops at the smaller of the two counts, which covers an object that
    // holds fewer rows than the table.
    void* const v[] = {SCREEN_ROWS(NV_VALUE)};
    for (INT32 i = 0; i < _params.nb && i < PARAM_NB; ++i)
        _params.get_param(i)->value = v[i];
}

// Numbers start at 1. The caller must first set entries or nv_display, since these select the
// source. The display information has to come before the values, because it fills in the moniker
// and the sharpening range that read_values() works with.
void c_nvidia_cpl_screen::set_screen(INT32 n)
{
    screen = n;
    get_display_info();
    read_values();
}

bool c_nvidia_cpl_screen::get_display_info()
{
    // A target id of 0 or more selects NV-CONTROL; a negative one means the display is reached
    // through the library.
    if (nv_display >= 0)
        return get_nv_display_info();
    if (entries == nullptr || entries->connected_devices == nullptr || entries->get_display_info == nullptr)
        return false;
    char devices[1024] = {};
    entries->connected_devices(devices, sizeof devices, 0);
    if (devices[0] == 0) {
        print_error("NvCplGetRealConnectedDevicesString returned an empty string");
        return false;
    }
    // Token number `screen` (1 the first) of the comma-separated list.
    const char* token = devices;
    // Steps over screen - 1 commas. With "A,B" and screen 2 it moves once and stops at "B"; with
    // just "A" strchr finds no comma, token becomes null and the function reports that there is no
    // such display.
    for (INT32 i = 1; i < screen && token; ++i) {
        token = std::strchr(token, ',');
        if (token)
            token++;
    }
    if (token == nullptr || *token == 0 || screen < 1) {
        print_error("c_nvidia_cpl_screen::get_display_info() no token");
        return false;
    }
    char name[64] = {};
    // strcspn measures up to the next comma or the end of the list, so just this one name is
    // copied, cut to 63 characters if longer.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(token, ",")), token);
    // The name is right-aligned with spaces, to 5 characters for the text commands and to 9 for
    // the information call below. A name "DA" becomes three spaces and "DA" here. Longer names are
    // not shortened by the width.
    std::snprintf(moniker, sizeof moniker, "%5s", name);
    char display[64];
    std::snprintf(display, sizeof display, "%9s", name);
    info_record rec;
    if (!entries->get_display_info(display, rec.bytes)) {
        print_nvidia("Unable to retrieve display info.");
        return false;
    }
    // From here on update() may send values. The failure returns above come before this line and
    // leave the flag as it was.
    info = true;
    rec.text(OFF_NAME, display_name);
    rec.text(OFF_VENDOR, display_vendor);
    rec.text(OFF_MODEL, display_model);
    display_nb = rec.get(OFF_NUMBER);
    print_nvidia("Screen %d moniker : %s", display_nb, moniker);
    char res[48];
    std::snprintf(res, sizeof res, "%dx%d", rec.get(OFF_WIDTH), rec.get(OFF_HEIGHT));
    resolution.set(res);
    frequency = static_cast<FLOAT32>(rec.get(OFF_REFRESH));
    // Translates the library's type code to a position in type_names; 0x2001, for example, gives
    // 3, "Laptop DFP". Codes not listed become 0.
    switch (rec.get(OFF_TYPE)) {
    case 0x1000: display_type = 1; break;
    case 0x2000: display_type = 2; break;
    case 0x2001: display_type = 3; break;
    case 0x3000: display_type = 4; break;
    case 0x3001: display_type = 5; break;
    default: display_type = 0; break;
    }
    static const struct {
        INT32 format;
        C_PCHAR text;
    } formats[] = {{0, "NTSC/M"},     {1, "NTSC/J"},     {2, "PAL/M"},      {3, "PAL/B, D, G, H, I"},
                   {4, "PAL/N"},      {5, "PAL/NC"},     {8, "HDTV 576i"},  {9, "HDTV 480i"},
                   {10, "HDTV 480p"}, {11, "HDTV 576p"}, {12, "HDTV 720p"}, {13, "HDTV 1080i"},
                   {14, "HDTV 1080p"}, {16, "HDTV 720i"}};
    // Set first, so that a code absent from the table, such as 6, leaves this text in place.
    tv_format.set("No Format");
    for (const auto& f : formats)
        if (f.format == rec.get(OFF_TV))
            tv_format.set(f.text);
    return true;
}

// NV-CONTROL names a display target "DPY-<id>"; that is the moniker. The
// vendor is the maker's letters of the display's EDID; it has no TV format;
// its type names tell CRT, DFP and TV only.
bool c_nvidia_cpl_screen::get_nv_display_info()
{
    nv_control_display d;
    if (!nv_control_display_read(nv_display, d)) {
        print_nvidia("Unable to retrieve display info.");
        return false;
    }
    // Set once the read has succeeded, so that update() passes on changes for this display.
    info = true;
    std::snprintf(moniker, sizeof moniker, "DPY-%d", static_cast<int>(nv_display));
    display_name.set(d.name.c_str());
    display_model.set(d.device.c_str());
    display_vendor.set(d.vendor.c_str());
    display_nb = d.id;
    print_nvidia("Screen %d moniker : %s", display_nb, moniker);
    if (d.width > 0 && d.height > 0) {
        char res[48];
        std::snprintf(res, sizeof res, "%dx%d", d.width, d.height);
        resolution.set(res);
    } else {
        resolution.set("");
    }
    // The reading is in thousandths of a hertz: 59940 becomes 59.94. A negative one means there is
    // no reading and shows as 0.
    frequency = d.refresh_mhz >= 0 ? static_cast<FLOAT32>(d.refresh_mhz) / 1000.0f : 0.0f;
    display_type = d.type == "CRT" ? 1 : d.type == "DFP" ? 2 : d.type == "TV" ? 4 : 0;
    tv_format.set("No Format");
    nv_sharpening_min = d.sharpening_min;
    nv_sharpening_max = d.sharpening_max;
    // Overrides the maximum just copied when the display gave no current sharpening. read_values()
    // and send() ask nv_sharpening_known() before they use the range.
    if (d.sharpening < 0)
        nv_sharpening_max = -1;
    return true;
}

// Sends the query and parses the reply that dtcfgex leaves in the same buffer, hence the roomy
// 1024 bytes for a short command. Without the library the result is 0. A reply that doesn't start
// with a number also gives 0, as atof does.
FLOAT32 c_nvidia_cpl_screen::get_value(C_PCHAR command, C_PCHAR channel)
{
    if (entries == nullptr || entries->dtcfgex == nullptr)
        return 0;
    char text[1024];
    std::snprintf(text, sizeof text, "%s %s %s", command, moniker, channel);
    entries->dtcfgex(text);
    return static_cast<FLOAT32>(std::atof(text));
}

void c_nvidia_cpl_screen::set_value(C_PCHAR command, C_PCHAR channel, FLOAT32 value)
{
    if (entries == nullptr || entries->dtcfgex == nullptr)
        return;
    char text[1024];
    // With a moniker of three spaces and "DA", setting red gamma to 1.2 produces "setgamma", the
    // padded moniker, "red" and "1.200000", separated by single spaces.
    std::snprintf(text, sizeof text, "%s %s %s %f", command, moniker, channel, static_cast<double>(value));
    entries->dtcfgex(text);
}

// On NV-CONTROL only image sharpening (the last value) has a counterpart;
// brightness, contrast and gamma keep their rows' values and send nothing.
constexpr INT32 NV_SHARPENING = c_nvidia_cpl_screen::VALUE_NB - 1;

// Records what the display has now, in sent for change detection and in setup for restoring. The
// rows in values are left alone, so a row that differs from the display's reading counts as a
// change and is sent by the next update().
void c_nvidia_cpl_screen::read_values()
{
    for (INT32 i = 0; i < VALUE_NB; ++i) {
        FLOAT32 v = 0;
        if (nv_display < 0) {
            v = get_value(value_commands[i].get, value_commands[i].channel);
        } else if (i != NV_SHARPENING || !nv_sharpening_known()) {
            // No reading exists, so the row's own value is taken. It then equals sent, and nothing
            // is pending at the start.
            v = values[i];
        } else {
            nv_control_display d;
            nv_control_display_read(nv_display, d);
            // Maps the display's integer range onto 0 to 1: with a range of 0 to 32, a reading of
            // 16 becomes 0.5. send() does the reverse.
            v = static_cast<FLOAT32>(d.sharpening - nv_sharpening_min) /
                static_cast<FLOAT32>(nv_sharpening_max - nv_sharpening_min);
        }
        sent[i] = v;
        setup[i] = v;
    }
}

// One value to the display: a text command to the library, or on
// NV-CONTROL the sharpening row's 0 to 1 scaled onto the display's range.
void c_nvidia_cpl_screen::send(INT32 i, FLOAT32 value)
{
    if (nv_display < 0) {
        set_value(value_commands[i].set, value_commands[i].channel, value);
        return;
    }
    if (i != NV_SHARPENING || !nv_sharpening_known())
        return;
    // Clamped so that the integer sent stays within the display's range whatever the caller
    // passes.
    const FLOAT32 unit = value < 0 ? 0.0f : value > 1 ? 1.0f : value;
    const INT32 span = nv_sharpening_max - nv_sharpening_min;
    // Adding a half before the cast rounds to the nearest step. For a range of 10 to 20, a value
    // of 0.26 gives 2.6 + 0.5 = 3.1, cut to 3, so 13 is sent.
    nv_control_display_sharpening_set(
        nv_display, nv_sharpening_min + static_cast<INT32>(unit * static_cast<FLOAT32>(span) + 0.5f));
}

void c_nvidia_cpl_screen::update()
{
    if (!info)
        return;
    for (INT32 i = 0; i < VALUE_NB; ++i) {
        // True when the two differ, but false if either is NaN, so a NaN in a row is not sent.
        if (values[i] < sent[i] || values[i] > sent[i]) {
            send(i, values[i]);
            // Recorded whether or not send() had a counterpart for the value, so one change leads
            // to one attempt and not to one per call.
            sent[i] = values[i];
        }
    }
}

// Sends back the ten set-up values without comparing them with sent. Neither sent nor the rows are
// changed.
void c_nvidia_cpl_screen::restore_values()
{
    if (screen == 0)
        return;
    for (INT32 i = 0; i < VALUE_NB; ++i)
        send(i, setup[i]);
}

// ---------------------------------------------------------------- board

c_factory_base* c_nvidia_cpl::get_factory()
{
    static c_factory<c_nvidia_cpl> factory("nvidia_cpl", c_obj_ui::get_factory(), "Nvidia Stuff", "nvidia_cpl",
                                           nullptr);
    return &factory;
}

// init() probes the driver during construction, so a new board already has its rows filled and its
// screens made if the driver answered. If not, it still exists, with ready false.
c_nvidia_cpl::c_nvidia_cpl(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(cpl_params, PARAM_NB);
    init();
    // The first ready board is the one the frame start updates.
    if (ready && pref_links.nvidia_cpl == nullptr)
        pref_links.nvidia_cpl = this;
}

c_nvidia_cpl::~c_nvidia_cpl()
{
    // Cleared only if it points at this board, because another board may have been the first to
    // take the link.
    if (pref_links.nvidia_cpl == this)
        pref_links.nvidia_cpl = nullptr;
    // Must come before entries is deleted: releasing destroys the screens, and their destructors
    // send commands through this same table.
    release();
    delete entries;
    entries = nullptr;
}

void c_nvidia_cpl::param_bind()
{
    void* const v[] = {CPL_ROWS(NV_VALUE)};
    for (INT32 i = 0; i < _params.nb && i < PARAM_NB; ++i)
        _params.get_param(i)->value = v[i];
    // The last two rows, "Screen_0->" and "Screen_1->", are links to objects and not values. A
    // null screen is passed on as well, which is how delete_screens() detaches them, so call
    // param_bind() again whenever screens changes.
    if (_params.nb >= PARAM_NB) {
        _params.get_param(PARAM_NB - 2)->attach_obj(screens[0]);
        _params.get_param(PARAM_NB - 1)->attach_obj(screens[1]);
    }
}

// Takes the library if it opens and NV-CONTROL otherwise. An already open library, entry table or
// screen is reused. Early returns leave ready false, which keeps update() from calling through a
// table that is only partly filled.
void c_nvidia_cpl::init()
{
    ready = false;
    if (library == nullptr)
        library = system_library_open(library_file);
    if (library == nullptr) {
        print_nvidia("Unable to load NVCPL.dll.");
        init_nv_control();
        return;
    }
    if (entries == nullptr)
        entries = new nvcpl_entries;
    struct lookup {
        C_PCHAR name;
        void** slot;
        C_PCHAR failure;
    };
    nvcpl_entries& e = *entries;
    // Pairs each exported name with the slot it fills and the message for its absence. The slots
    // are written as void* since the lookup returns untyped addresses.
    const lookup lookups[] = {
        {"NvGetDisplayInfo", reinterpret_cast<void**>(&e.get_display_info), "Unable to get a pointer to NvGetDisplayInfo"},
        {"NvCplGetDataInt", reinterpret_cast<void**>(&e.get_data_int), "Unable to get a pointer to NvCplGetDataInt"},
        {"NvCplSetDataInt", &e.set_data_int, "Unable to get a pointer to NvCplSetDataInt"},
        {"dtcfgex", reinterpret_cast<void**>(&e.dtcfgex), "Unable to get a pointer to NVdtcfgex"},
        {"NvColorGetGammaRampEx", &e.gamma_ramp, "Unable to get a pointer to NvColorGetGammaRampEx."},
        {"GetdtcfgLastErrorEx", &e.last_error, "Unable to get a pointer to GetdtcfgLastErrorEx."},
        {"NvCplGetRealConnectedDevicesString", reinterpret_cast<void**>(&e.connected_devices),
         "Unable to get a pointer to NvCplGetRealConnectedDevicesString."},
        {"NvGetPhysicalConnectorInfo", reinterpret_cast<void**>(&e.connector_info),
         "Unable to get a pointer to NvGetPhysicalConnectorInfo."},
        {"NvEnumPhysicalConnectorDetails", reinterpret_cast<void**>(&e.connector_details),
         "Unable to get a pointer to NvEnumPhysicalConnectorDetails."},
    };
    // One missing name ends the whole set-up: the later slots are not looked up, ready stays false
    // and no screens are made here. The library stays open until release().
    for (const lookup& l : lookups) {
        *l.slot = system_library_symbol(library, l.name);
        if (*l.slot == nullptr) {
            print_nvidia("%s", l.failure);
            return;
        }
    }
    ready = true;
    // False comes back only when the driver text is empty. The board is then switched off before
    // init_data() makes further calls.
    if (!init_info()) {
        ready = false;
        return;
    }
    init_data();
    for (INT32 i = 0; i < 2; ++i) {
        if (screens[i] == nullptr) {
            screens[i] = new c_nvidia_cpl_screen();
            // The table is shared and not owned by the screen. It has to be set before
            // set_screen(), which at once queries the display through it.
            screens[i]->entries = entries;
            add_branch(screens[i]);
            hold(screens[i]);
        }
        // The index starts at 0 but screen numbers start at 1, as 0 marks a screen that was not
        // set up.
        screens[i]->set_screen(i + 1);
    }
    param_bind();  // the links to the screens
}

// Linux: the rows NV-CONTROL has, from the first NVIDIA X screen.
void c_nvidia_cpl::init_nv_control()
{
    if (!nv_control_open()) {
        print_nvidia("NV-CONTROL : no NVIDIA X screen (%s)", platform_last_error());
        return;
    }
    nv_control_board b;
    nv_control_board_read(b);
    // Set before the screens are made, so that release() knows to close the connection from this
    // point on.
    nv_control_used = true;
    processor.set(b.product.c_str());
    print_nvidia("Display Adapter : %s", processor.c_str());
    forceware.set(b.driver.c_str());
    print_nvidia("Display Driver : %s", forceware.c_str());
    // In this record a negative number stands for a reading that could not be made; the memory
    // size, antialiasing and GPU count below follow the same rule.
    if (b.bus_type < 0) {
        print_nvidia("Unable to retrieve Bus mode");
    } else {
        char text[64];
        const char* kind = b.bus_type == NV_CONTROL_BUS_AGP          ? "AGP"
                           : b.bus_type == NV_CONTROL_BUS_PCI         ? "PCI"
                           : b.bus_type == NV_CONTROL_BUS_PCI_EXPRESS ? "PCI Express"
                                                                      : "Unknown";
        std::snprintf(text, sizeof text, "%s %dX", kind, b.bus_rate);
        bus.set(text);
        print_nvidia("Bus Mode : %s", text);
    }
    if (b.video_ram_kb >= 0) {
        char text[32];
        // Whole megabytes, rounded down: 262144 KB gives "256 MB".
        std::snprintf(text, sizeof text, "%d MB", b.video_ram_kb / 1024);
        memory.set(text);
        print_nvidia("Video Memory size : %d MBytes", b.video_ram_kb / 1024);
    } else {
        memory.set("Unknown");
        print_nvidia("Unable to retrieve Video memory size");
    }
    // NV-CONTROL's modes that the row lists; the others are "Unknown".
    struct aa_pair {
        INT32 mode, row;
    };
    // Pairs of NV-CONTROL mode and position in aa_names; mode 5, for example, selects position 3,
    // "4x". The row is set to 9 before the search, so a mode without a pair stays "Unknown".
    static const aa_pair aa_map[] = {{0, 0}, {1, 1}, {2, 2}, {5, 3}, {6, 4}, {9, 7}, {11, 8}};
    antialiasing = 9;
    for (const aa_pair& p : aa_map)
        if (p.mode == b.fsaa_mode)
            antialiasing = p.row;
    if (b.fsaa_mode < 0)
        print_nvidia("Unable to retrieve Antialiasing setting");
    else
        print_nvidia("Antialiasing setting : %s", antialiasing < 9 ? aa_log_names[antialiasing] : "Unknown");
    // NV-CONTROL has no frame queue length.
    frames_buffered_nb = -1;
    print_nvidia("Unable to retrieve Frame Queue");
    if (b.gpu_count >= 0) {
        gpu_nb = b.gpu_count;
        print_nvidia("Number of GPUs : %ld.", static_cast<long>(b.gpu_count));
    } else {
        print_nvidia("Unable to retrieve number of GPUs");
    }
    init_nv_control_sli(b);
    // Only a reading of exactly 1 counts as on. Copying it to vsync_sent keeps update() from
    // sending the driver's own setting straight back.
    vsync = b.sync_to_vblank == 1;
    vsync_sent = vsync;
    // Set before the displays are listed: a board without displays is still usable for its own
    // rows and for VSync.
    ready = true;
    std::vector<INT32> ids;
    if (!nv_control_displays(ids))
        print_nvidia("NV-CONTROL : %s", platform_last_error());
    if (ids.size() > 2)
        print_nvidia("NV-CONTROL : %d displays, the first two are shown", static_cast<int>(ids.size()));
    for (INT32 i = 0; i < 2 && i < static_cast<INT32>(ids.size()); ++i) {
        if (screens[i] == nullptr) {
            screens[i] = new c_nvidia_cpl_screen();
            add_branch(screens[i]);
            hold(screens[i]);
        }
        // Must precede set_screen(), which looks at the id to decide between NV-CONTROL and the
        // library.
        screens[i]->nv_display = ids[static_cast<size_t>(i)];
        screens[i]->set_screen(i + 1);
    }
    param_bind();  // the links to the screens
}

// Fills the board's rows from display "0". A failed query still returns true, so set-up goes on
// without these texts; false is kept for an empty driver text.
bool c_nvidia_cpl::init_info()
{
    info_record rec;
    if (!entries->get_display_info("0", rec.bytes)) {
        print_nvidia("Unable to retrieve display info.");
        return true;
    }
    rec.text(OFF_ADAPTER, processor);
    print_nvidia("Display Adapter : %s", processor.c_str());
    const INT32 mode = rec.get(OFF_MODE);
    // Shifts -1 to 3 onto positions 0 to 4 of mode_names, so 1 becomes 2, "Clone". Other values
    // select 5, "DualView".
    display_mode = (mode >= -1 && mode <= 3) ? mode + 1 : 5;
    // The board field is read only when this flag bit is set in the record.
    if (rec.get(OFF_FLAGS) & 0x40000000) {
        const INT32 board = rec.get(OFF_BOARD);
        if (board == 0)
            print_nvidia("Display Board : GeForce");
        else if (board == 1)
            print_nvidia("Display Board : Quadro");
        else if (board == 2)
            print_nvidia("Display Board : NVS");
        else
            print_nvidia("Display Board : 0x%08lX", static_cast<unsigned long>(static_cast<UINT32>(board)));
    }
    rec.text(OFF_DRIVER, forceware);
    if (forceware.len == 0) {
        print_error("%s() can't Display driver info desactivating Nvidia cpl to avois stop on vista",
                    "c_nvidia_cpl::init_info");
        return false;
    }
    print_nvidia("Display Driver : %s", forceware.c_str());
    return true;
}

// Queries one reading after another by index. A failure is logged and the rest goes on, so one
// unsupported reading doesn't cost the others. Rows without a fallback keep their earlier value.
void c_nvidia_cpl::init_data()
{
    nvcpl_entries& e = *entries;
    INT32 v = 0, rate = 0;
    if (!e.get_data_int(1, &v)) {
        print_nvidia("Unable to retrieve Bus mode");
    } else if (!e.get_data_int(3, &rate)) {
        print_nvidia("Unable to retrieve Bus transfer rate");
    } else {
        const C_PCHAR kind = v == 1 ? "PCI" : v == 4 ? "AGP" : v == 8 ? "PCI Express" : "Unknown";
        char text[64];
        std::snprintf(text, sizeof text, "%s %dX", kind, rate);
        bus.set(text);
        print_nvidia("Bus Mode : %s", text);
        if (v == 4) {
            INT32 aperture = 0;
            // The size arrives in bytes: 268435456 / 1048576 prints 256.
            if (e.get_data_int(5, &aperture))
                print_nvidia("AGP GART/Memory Size : %d MBytes", aperture / 1048576);
            else
                print_nvidia("Unable to retrieve AGP GART/Memory size");
        }
    }
    if (e.get_data_int(2, &v)) {
        char text[32];
        std::snprintf(text, sizeof text, "%d MB", v);
        memory.set(text);
        print_nvidia("Video Memory size : %d MBytes", v);
    } else {
        memory.set("Unknown");
        print_nvidia("Unable to retrieve Video memory size");
    }
    if (e.get_data_int(4, &v)) {
        antialiasing = (v >= 0 && v <= 8) ? v : 9;
        print_nvidia("Antialiasing setting : %s", antialiasing < 9 ? aa_log_names[antialiasing] : "Unknown");
    } else {
        print_nvidia("Unable to retrieve Antialiasing setting");
    }
    if (e.get_data_int(6, &v)) {
        frames_buffered_nb = v;
        print_nvidia("Number of frames buffered : %d", v);
    } else {
        frames_buffered_nb = -1;
        print_nvidia("Unable to retrieve Frame Queue");
    }
    if (e.get_data_int(7, &v)) {
        gpu_nb = v;
        print_nvidia("Number of GPUs : %ld.", static_cast<long>(v));
    } else {
        print_nvidia("Unable to retrieve number of GPUs");
    }
    INT32 sli = 0;
    if (e.get_data_int(8, &sli)) {
        gpu_sli_nb = sli;
        print_nvidia("Number of GPUs in SLI mode : %ld.", static_cast<long>(sli));
    } else {
        // Resets whatever the failed call may have stored, so the rendering mode below is not
        // asked for.
        sli = 0;
        print_nvidia("Unable to retrieve number of GPU in SLI mode");
    }
    if (sli > 0) {
        if (!e.get_data_int(9, &v)) {
            print_nvidia("Unable to retrieve SLI rendering mode");
        } else if (!(v & 0x10000000)) {
            sli_enabled = false;
            print_nvidia("SLI rendering mode : SLI is not enabled.");
        } else {
            sli_enabled = true;
            if (v & 1) {
                sli_mode = 2;
                print_nvidia("SLI rendering mode : SLI is in AFR mode.");
            } else if (v & 2) {
                sli_mode = 3;
                print_nvidia("SLI rendering mode : SLI is in SFR mode.");
            } else if (v & 4) {
                sli_mode = 0;
                print_nvidia("SLI rendering mode : SLI is in single GPU mode.");
            } else {
                sli_mode = 1;
                print_nvidia("SLI rendering mode : SLI is in auto-select mode.");
            }
        }
    }
    // The first integer is the record's size in bytes, 3 * 4 here and 4 * 4 for the details below;
    // change it together with the array length.
    INT32 info[3] = {12, 0, 0};
    // Here 0 is success and 5 is reported as unsupported, the reverse of get_data_int, where 0 is
    // failure.
    const int result = e.connector_info(1, info);
    if (result == 5) {
        print_nvidia("Unable to retrieve physical connector info : Unsupported feature (requires compatible video BIOS)");
    } else if (result != 0) {
        print_nvidia("Unable to retrieve physical connector info");
    } else {
        connector = (info[1] >= 1 && info[1] <= 8) ? info[1] : 0;
        // The third integer is the number of connectors. One whose details can't be read is
        // skipped and the others are still logged.
        for (INT32 i = 0; i < info[2]; ++i) {
            INT32 details[4] = {16, 0, 0, 0};
            if (e.connector_details(1, i, details) != 0)
                continue;
            const INT32 type = details[1];
            print_nvidia("Physical Connector %d : %s", details[2],
                         (type >= 0 && type < 26) ? physical_names[type] : "Unknown");
        }
    }
}

// SLI from NV-CONTROL: the mode's name ("FALSE" while SLI is off) and the
// GPUs that drive the X screen, which are the GPUs in SLI while it is on.
void c_nvidia_cpl::init_nv_control_sli(const nv_control_board& b)
{
    const char* mode = b.sli_mode.c_str();
    const bool off = strcasecmp(mode, "FALSE") == 0;
    if (b.screen_gpus_read) {
        // With SLI off the count is 0 even though a GPU drives the screen. With mode "AFR" and two
        // GPUs on the screen it is 2.
        gpu_sli_nb = off ? 0 : static_cast<INT32>(b.screen_gpus.size());
        print_nvidia("Number of GPUs in SLI mode : %ld.", static_cast<long>(gpu_sli_nb));
    } else {
        print_nvidia("Unable to retrieve number of GPU in SLI mode");
    }
    // Without a mode name nothing is known about SLI, so sli_enabled and sli_mode keep their
    // earlier values.
    if (b.sli_mode.empty()) {
        print_nvidia("Unable to retrieve SLI rendering mode");
        return;
    }
    sli_enabled = !off;
    if (off) {
        print_nvidia("SLI rendering mode : SLI is not enabled.");
    } else if (strcasecmp(mode, "AFR") == 0) {
        sli_mode = 2;
        print_nvidia("SLI rendering mode : SLI is in AFR mode.");
    } else if (strcasecmp(mode, "SFR") == 0) {
        sli_mode = 3;
        print_nvidia("SLI rendering mode : SLI is in SFR mode.");
    } else if (strcasecmp(mode, "Single") == 0) {
        sli_mode = 0;
        print_nvidia("SLI rendering mode : SLI is in single GPU mode.");
    } else if (strcasecmp(mode, "Auto") == 0) {
        sli_mode = 1;
        print_nvidia("SLI rendering mode : SLI is in auto-select mode.");
    } else {
        // A mode the row has no name for (antialiasing, Mosaic, ...).
        sli_mode = 4;
        print_nvidia("SLI rendering mode : SLI is in %s mode.", mode);
    }
}

// Call this while the library or connection is still open, because deleting a screen sends its
// set-up values to the display. The loop variable is a reference to the slot, so the assignment
// clears the member itself before the links are bound again.
void c_nvidia_cpl::delete_screens()
{
    for (c_nvidia_cpl_screen*& s : screens) {
        if (s) {
            remove_branch(s);
            delete s;
        }
        s = nullptr;
    }
    param_bind();  // the links detached
}

// Undoes init() for whichever source was used. A second call finds nv_control_used false and
// library null, and does nothing. The entries table outlives it and is deleted by the destructor.
void c_nvidia_cpl::release()
{
    // The screens send their set-up values back before the connection goes.
    if (nv_control_used) {
        delete_screens();
        nv_control_close();
        nv_control_used = false;
        ready = false;
    }
    if (library == nullptr)
        return;
    delete_screens();
    system_library_close(library);
    library = nullptr;
    ready = false;
}

// Polls for changes: rows are compared with what was last sent, and nothing goes to the driver
// while they agree.
void c_nvidia_cpl::update()
{
    if (!ready)
        return;
    // Switching the "active" row off pauses the sending and does not restore the set-up values.
    // Changes made meanwhile are still seen as differences and go out once it is on again.
    if (_active)
        for (c_nvidia_cpl_screen* s : screens)
            if (s)
                s->update();
    // The VSync row is the board's own: a change is sent, active or not.
    if (vsync != vsync_sent && entries && entries->dtcfgex) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", vsync ? "setvsync on" : "setvsync off");
        entries->dtcfgex(text);
        vsync_sent = vsync;
    } else if (vsync != vsync_sent && nv_control_used) {
        // Said once a change: a set that fails is not tried again every frame.
        if (!nv_control_sync_to_vblank_set(vsync))
            print_error("%s() NV-CONTROL : can't set sync to vertical blank: no connection to the NVIDIA X screen",
                        "c_nvidia_cpl::update");
        vsync_sent = vsync;
    }
}
