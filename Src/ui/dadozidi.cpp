// The overlay preferences: the settings record, the table and the object,
// and the keyboard's parameter-edit switch its row is bound to. View thread.
#include "ui/dadozidi.h"
#include "ui/overlay.h"

#include "base/print.h"
#include "files/pref/pref.h"
#include "files/ui_settings.h"
#include "object/factory.h"
#include "object/param.h"

// Lists the overlay's parameters once, each row with the storage it edits, and expands that list
// twice: into the constant definition table and into the pointers param_bind puts in the object's
// rows. Most rows point into this single record, three point to switches kept apart, and the four
// group rows point to nothing. The constructor fills the rows from the table, and the record lives
// on when the object is deleted. Start values stand both here, through the field initialisers, and
// in the table, so a change to one needs the same change to the other.
overlay_pref_rec overlay_pref;
// Agrees with the start value 1 of its row.
bool param_keyboard_change = true;

namespace {

// Exact as a float, being a power of two, so the lower bound needs no rounding.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
// The largest finite float; rows with no real limit use it with both signs.
constexpr FLOAT32 F32_MAX = 3.4028235e38f;
// Keeps the comment scales and the line size above zero, whereas the message size factors have 0
// as their minimum. It also serves as the default of character_Line_Size.
constexpr FLOAT32 SCALE_MIN = 0.0001f;
constexpr FLOAT32 CHAR_SIZE_MAX = 262144.0f;

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;
// The first number of a group row equals the count of rows that belong under it, nested ones
// included. "Draw..." has 20, from Draw_Focus to param_keyboard_change; "Character..." has 29,
// which is 12 rows of its own, the "Character Color..." row and its 16 colours. A row added to or
// taken from a group changes that number, and the number of the group around it too.
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Each row: type, name, default, start value, minimum, maximum. A switch's
// default is the other value.
// Each row starts with the storage its value is bound to (null: none).
#define DADOZIDI_PARAMS_ROWS(ROW) \
    ROW(&o.character_size_x, FP, "character_size_x", 8, 6, 1, CHAR_SIZE_MAX) \
    ROW(&o.character_size_y, FP, "character_size_y", 16, 12, 1, CHAR_SIZE_MAX) \
    ROW(&o.character_zone, INT, "character_zone", 32, 66, 10, 132) \
    ROW(nullptr, GROUP, "Draw...", 20, 0, 0, 0) \
    ROW(&Draw_Focus, BOOL, "Draw_Focus", 1, 0, 0, 1) \
    ROW(&o.draw_focus_lua, BOOL, "draw_focus_lua", 1, 0, 0, 1) \
    ROW(&o.draw_focus_offset_x, INT, "draw_focus_offset_x", 1, 0, I32_MIN, I32_MAX) \
    ROW(&o.draw_focus_offset_y, INT, "draw_focus_offset_y", 1, 0, I32_MIN, I32_MAX) \
    ROW(&o.draw_focus_scale_x, FP, "draw_focus_scale_x", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.draw_focus_scale_y, FP, "draw_focus_scale_y", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.Draw_Info, BOOL, "Draw_Info", 1, 0, 0, 1) \
    ROW(&o.draw_info_lua, BOOL, "draw_info_lua", 1, 0, 0, 1) \
    ROW(&o.draw_info_offset_x, INT, "draw_info_offset_x", 1, 0, I32_MIN, I32_MAX) \
    ROW(&o.draw_info_offset_y, INT, "draw_info_offset_y", 1, 0, I32_MIN, I32_MAX) \
    ROW(&o.draw_info_scale_x, FP, "draw_info_scale_x", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.draw_info_scale_y, FP, "draw_info_scale_y", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.Draw_Fps, BOOL, "Draw_Fps", 0, 1, 0, 1) \
    ROW(&o.Draw_mess, BOOL, "Draw_mess", 0, 1, 0, 1) \
    ROW(&o.Draw_Clock, BOOL, "Draw_Clock", 0, 1, 0, 1) \
    ROW(&o.Draw_Frame, BOOL, "Draw_Frame", 1, 0, 0, 1) \
    ROW(&o.Draw_TimeCode, BOOL, "Draw_TimeCode", 1, 0, 0, 1) \
    ROW(&o.Draw_Logo, BOOL, "Draw_Logo", 0, 1, 0, 1) \
    ROW(&o.Draw_Curve, BOOL, "Draw_Curve", 1, 0, 0, 1) \
    ROW(&param_keyboard_change, BOOL, "param_keyboard_change", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Character...", 29, 0, 0, 0) \
    ROW(&o.character_comment_scale_x, FP, "character_comment_scale_x", 0.5f, 1, SCALE_MIN, F32_MAX) \
    ROW(&o.character_comment_scale_y, FP, "character_comment_scale_y", 0.5f, 1, SCALE_MIN, F32_MAX) \
    ROW(&o.character_comment_trax_scale_x, FP, "character_comment_trax_scale_x", 0.5f, 1, SCALE_MIN, F32_MAX) \
    ROW(&o.character_comment_trax_scale_y, FP, "character_comment_trax_scale_y", 0.5f, 1, SCALE_MIN, F32_MAX) \
    ROW(&o.character_Slider, BOOL, "character_Slider", 1, 0, 0, 1) \
    ROW(&o.character_Blend, BOOL, "character_Blend", 0, 1, 0, 1) \
    ROW(&o.character_Line_Smooth, BOOL, "character_Line_Smooth", 0, 1, 0, 1) \
    ROW(&o.character_Line_Size, FP, "character_Line_Size", SCALE_MIN, 1, SCALE_MIN, F32_MAX) \
    ROW(&o.message_character_size_factor_x, FP, "message_character_size_factor_x", 2, 1, 0, F32_MAX) \
    ROW(&o.message_character_size_factor_y, FP, "message_character_size_factor_y", 2, 1, 0, F32_MAX) \
    ROW(&o.message_line_nb, INT, "message_line_nb", 1, 4, 1, 128) \
    ROW(&print_to_console, BOOL, "message_print_to_console", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Character Color...", 16, 0, 0, 0) \
    ROW(&o.character_color[0], FP, "Info_Red", 0, 1, 0, 1) \
    ROW(&o.character_color[1], FP, "Info_Green", 0, 1, 0, 1) \
    ROW(&o.character_color[2], FP, "Info_Blue", 1, 0, 0, 1) \
    ROW(&o.character_color[3], FP, "Info_Alpha", 0, 1, 0, 1) \
    ROW(&o.character_color[4], FP, "Error_Red", 0, 1, 0, 1) \
    ROW(&o.character_color[5], FP, "Error_Green", 1, 0, 0, 1) \
    ROW(&o.character_color[6], FP, "Error_Blue", 1, 0, 0, 1) \
    ROW(&o.character_color[7], FP, "Error_Alpha", 0, 1, 0, 1) \
    ROW(&o.character_color[8], FP, "OFF_Red", 0, 1, 0, 1) \
    ROW(&o.character_color[9], FP, "OFF_Green", 1, 0, 0, 1) \
    ROW(&o.character_color[10], FP, "OFF_Blue", 1, 0, 0, 1) \
    ROW(&o.character_color[11], FP, "OFF_Alpha", 0, 1, 0, 1) \
    ROW(&o.character_color[12], FP, "ON_Red", 1, 0, 0, 1) \
    ROW(&o.character_color[13], FP, "ON_Green", 0, 1, 0, 1) \
    ROW(&o.character_color[14], FP, "ON_Blue", 1, 0, 0, 1) \
    ROW(&o.character_color[15], FP, "ON_Alpha", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Background...", 16, 0, 0, 0) \
    ROW(&o.Interface_Gradient, BOOL, "Interface_Gradient", 0, 1, 0, 1) \
    ROW(&o.Interface_Back_Focus, BOOL, "Interface_Back_Focus", 0, 1, 0, 1) \
    ROW(&o.Interface_Back_Curve, BOOL, "Interface_Back_Curve", 1, 0, 0, 1) \
    ROW(&o.back_color_high[0], FP, "Back_Color_High_red", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_high[1], FP, "Back_Color_High_green", 1, 0, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_high[2], FP, "Back_Color_High_blue", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_high[3], FP, "Back_Color_High_alpha", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_low[0], FP, "Back_Color_Low_red", 1, 0, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_low[1], FP, "Back_Color_Low_green", 1, 0, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_low[2], FP, "Back_Color_Low_blue", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_color_low[3], FP, "Back_Color_Low_alpha", 1, 0, -F32_MAX, F32_MAX) \
    ROW(&o.Back_line, BOOL, "Back_line", 1, 0, 0, 1) \
    ROW(&o.back_line_color[0], FP, "Back_line_color_red", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_line_color[1], FP, "Back_line_color_green", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_line_color[2], FP, "Back_line_color_blue", 0, 1, -F32_MAX, F32_MAX) \
    ROW(&o.back_line_color[3], FP, "Back_line_color_alpha", 0, 1, -F32_MAX, F32_MAX)

// The rows name their storage through o, which exists only inside param_bind. The table can still
// be built here because this expansion throws the storage away before the compiler looks it up.
const c_param_def dadozidi_params[] = {
#define DADOZIDI_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    DADOZIDI_PARAMS_ROWS(DADOZIDI_PARAMS_DEF)
#undef DADOZIDI_PARAMS_DEF
};

// PARAM_NB is also the loop bound in param_bind, so a row added without raising it stops the build
// here instead of staying unbound.
static_assert(sizeof(dadozidi_params) / sizeof(dadozidi_params[0]) == c_dadozidi::PARAM_NB,
              "the overlay preferences have 71 rows");

}  // namespace

c_factory_base* c_dadozidi::get_factory()
{
    // Built on the first call, and the base class's factory is fetched as an argument, so the base
    // factory exists before this one whatever the start order of the source files.
    static c_factory<c_dadozidi> factory("dadozidi", c_obj_ui::get_factory(), "Dadozidi Pref", "dadozidi", nullptr);
    return &factory;
}

c_dadozidi::c_dadozidi(c_factory_base* factory) : c_obj_ui(factory)
{
    // A later object leaves the link alone, so the preferences go on showing the first one.
    if (pref_links.dadozidi == nullptr)
        pref_links.dadozidi = this;
    param_init_with(dadozidi_params, PARAM_NB);
}

c_dadozidi::~c_dadozidi()
{
    // Only the linked object may clear the link; deleting a second one must not unhook the first.
    if (pref_links.dadozidi == this)
        pref_links.dadozidi = nullptr;
    // The overlay's pointer gets the same test, so it does not dangle after the delete.
    if (overlay_state.object == this)
        overlay_state.object = nullptr;
    // The start value of Back_line_color_red; this destructor writes no other field of the record.
    overlay_pref.back_line_color[0] = 1;
}

void c_dadozidi::param_bind()
{
    // Without the full set of rows nothing is bound, and the loop below never asks for a row that
    // is absent.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // The row list is written against this name, so renaming it breaks the expansion below.
    overlay_pref_rec& o = overlay_pref;
    // The pointers lose their type here, so the compiler can't check a row against its storage: a
    // BOOL row must name a bool, an INT row an INT32 and an FP row a FLOAT32.
    void* const values[] = {
#define DADOZIDI_PARAMS_VALUE(storage, ...) storage,
        DADOZIDI_PARAMS_ROWS(DADOZIDI_PARAMS_VALUE)
#undef DADOZIDI_PARAMS_VALUE
    };
    // The addresses are the same for every c_dadozidi, so two objects alive together edit the same
    // settings. Group rows receive null.
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
