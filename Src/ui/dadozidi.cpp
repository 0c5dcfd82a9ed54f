// The overlay preferences: the settings record, the table and the object.
#include "ui/dadozidi.h"

#include "app/keyboard.h"
#include "base/print.h"
#include "files/pref.h"
#include "object/factory.h"
#include "object/param.h"

overlay_pref_rec overlay_pref;

namespace {

constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
constexpr FLOAT32 F32_MAX = 3.4028235e38f;
constexpr FLOAT32 SCALE_MIN = 0.0001f;
constexpr FLOAT32 CHAR_SIZE_MAX = 262144.0f;

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 FP = param_type::Fp32;
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Each row: type, name, default, start value, minimum, maximum. A switch's
// default is the other value.
const c_param_def dadozidi_params[] = {
    {FP, "character_size_x", 8, 6, 1, CHAR_SIZE_MAX},
    {FP, "character_size_y", 16, 12, 1, CHAR_SIZE_MAX},
    {INT, "character_zone", 32, 66, 10, 132},

    {GROUP, "Draw...", 20, 0, 0, 0},
    {BOOL, "Draw_Focus", 1, 0, 0, 1},
    {BOOL, "draw_focus_lua", 1, 0, 0, 1},
    {INT, "draw_focus_offset_x", 1, 0, I32_MIN, I32_MAX},
    {INT, "draw_focus_offset_y", 1, 0, I32_MIN, I32_MAX},
    {FP, "draw_focus_scale_x", 0, 1, -F32_MAX, F32_MAX},
    {FP, "draw_focus_scale_y", 0, 1, -F32_MAX, F32_MAX},
    {BOOL, "Draw_Info", 1, 0, 0, 1},
    {BOOL, "draw_info_lua", 1, 0, 0, 1},
    {INT, "draw_info_offset_x", 1, 0, I32_MIN, I32_MAX},
    {INT, "draw_info_offset_y", 1, 0, I32_MIN, I32_MAX},
    {FP, "draw_info_scale_x", 0, 1, -F32_MAX, F32_MAX},
    {FP, "draw_info_scale_y", 0, 1, -F32_MAX, F32_MAX},
    {BOOL, "Draw_Fps", 0, 1, 0, 1},
    {BOOL, "Draw_mess", 0, 1, 0, 1},
    {BOOL, "Draw_Clock", 0, 1, 0, 1},
    {BOOL, "Draw_Frame", 1, 0, 0, 1},
    {BOOL, "Draw_TimeCode", 1, 0, 0, 1},
    {BOOL, "Draw_Logo", 0, 1, 0, 1},
    {BOOL, "Draw_Curve", 1, 0, 0, 1},
    {BOOL, "param_keyboard_change", 0, 1, 0, 1},

    {GROUP, "Character...", 29, 0, 0, 0},
    {FP, "character_comment_scale_x", 0.5f, 1, SCALE_MIN, F32_MAX},
    {FP, "character_comment_scale_y", 0.5f, 1, SCALE_MIN, F32_MAX},
    {FP, "character_comment_trax_scale_x", 0.5f, 1, SCALE_MIN, F32_MAX},
    {FP, "character_comment_trax_scale_y", 0.5f, 1, SCALE_MIN, F32_MAX},
    {BOOL, "character_Slider", 1, 0, 0, 1},
    {BOOL, "character_Blend", 0, 1, 0, 1},
    {BOOL, "character_Line_Smooth", 0, 1, 0, 1},
    {FP, "character_Line_Size", SCALE_MIN, 1, SCALE_MIN, F32_MAX},
    {FP, "message_character_size_factor_x", 2, 1, 0, F32_MAX},
    {FP, "message_character_size_factor_y", 2, 1, 0, F32_MAX},
    {INT, "message_line_nb", 1, 4, 1, 128},
    {BOOL, "message_print_to_console", 0, 1, 0, 1},
    {GROUP, "Character Color...", 16, 0, 0, 0},
    {FP, "Info_Red", 0, 1, 0, 1},
    {FP, "Info_Green", 0, 1, 0, 1},
    {FP, "Info_Blue", 1, 0, 0, 1},
    {FP, "Info_Alpha", 0, 1, 0, 1},
    {FP, "Error_Red", 0, 1, 0, 1},
    {FP, "Error_Green", 1, 0, 0, 1},
    {FP, "Error_Blue", 1, 0, 0, 1},
    {FP, "Error_Alpha", 0, 1, 0, 1},
    {FP, "OFF_Red", 0, 1, 0, 1},
    {FP, "OFF_Green", 1, 0, 0, 1},
    {FP, "OFF_Blue", 1, 0, 0, 1},
    {FP, "OFF_Alpha", 0, 1, 0, 1},
    {FP, "ON_Red", 1, 0, 0, 1},
    {FP, "ON_Green", 0, 1, 0, 1},
    {FP, "ON_Blue", 1, 0, 0, 1},
    {FP, "ON_Alpha", 0, 1, 0, 1},

    {GROUP, "Background...", 16, 0, 0, 0},
    {BOOL, "Interface_Gradient", 0, 1, 0, 1},
    {BOOL, "Interface_Back_Focus", 0, 1, 0, 1},
    {BOOL, "Interface_Back_Curve", 1, 0, 0, 1},
    {FP, "Back_Color_High_red", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_Color_High_green", 1, 0, -F32_MAX, F32_MAX},
    {FP, "Back_Color_High_blue", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_Color_High_alpha", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_Color_Low_red", 1, 0, -F32_MAX, F32_MAX},
    {FP, "Back_Color_Low_green", 1, 0, -F32_MAX, F32_MAX},
    {FP, "Back_Color_Low_blue", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_Color_Low_alpha", 1, 0, -F32_MAX, F32_MAX},
    {BOOL, "Back_line", 1, 0, 0, 1},
    {FP, "Back_line_color_red", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_line_color_green", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_line_color_blue", 0, 1, -F32_MAX, F32_MAX},
    {FP, "Back_line_color_alpha", 0, 1, -F32_MAX, F32_MAX},
};

static_assert(sizeof(dadozidi_params) / sizeof(dadozidi_params[0]) == c_dadozidi::PARAM_NB,
              "the overlay preferences have 71 rows");

}  // namespace

c_factory_base* c_dadozidi::get_factory()
{
    static c_factory<c_dadozidi> factory("dadozidi", c_obj_ui::get_factory(), "Dadozidi Pref", "dadozidi", nullptr);
    return &factory;
}

c_dadozidi::c_dadozidi(c_factory_base* factory) : c_obj_ui(factory)
{
    if (pref_links.dadozidi == nullptr)
        pref_links.dadozidi = this;
    param_init_with(dadozidi_params, PARAM_NB);
}

c_dadozidi::~c_dadozidi()
{
    if (pref_links.dadozidi == this)
        pref_links.dadozidi = nullptr;
}

void c_dadozidi::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    overlay_pref_rec& o = overlay_pref;
    void* const values[PARAM_NB] = {
        &o.character_size_x,
        &o.character_size_y,
        &o.character_zone,
        nullptr,  // Draw...
        &Draw_Focus,
        &o.draw_focus_lua,
        &o.draw_focus_offset_x,
        &o.draw_focus_offset_y,
        &o.draw_focus_scale_x,
        &o.draw_focus_scale_y,
        &o.Draw_Info,
        &o.draw_info_lua,
        &o.draw_info_offset_x,
        &o.draw_info_offset_y,
        &o.draw_info_scale_x,
        &o.draw_info_scale_y,
        &o.Draw_Fps,
        &o.Draw_mess,
        &o.Draw_Clock,
        &o.Draw_Frame,
        &o.Draw_TimeCode,
        &o.Draw_Logo,
        &o.Draw_Curve,
        &param_keyboard_change,
        nullptr,  // Character...
        &o.character_comment_scale_x,
        &o.character_comment_scale_y,
        &o.character_comment_trax_scale_x,
        &o.character_comment_trax_scale_y,
        &o.character_Slider,
        &o.character_Blend,
        &o.character_Line_Smooth,
        &o.character_Line_Size,
        &o.message_character_size_factor_x,
        &o.message_character_size_factor_y,
        &o.message_line_nb,
        &print_to_console,
        nullptr,  // Character Color...
        &o.character_color[0],
        &o.character_color[1],
        &o.character_color[2],
        &o.character_color[3],
        &o.character_color[4],
        &o.character_color[5],
        &o.character_color[6],
        &o.character_color[7],
        &o.character_color[8],
        &o.character_color[9],
        &o.character_color[10],
        &o.character_color[11],
        &o.character_color[12],
        &o.character_color[13],
        &o.character_color[14],
        &o.character_color[15],
        nullptr,  // Background...
        &o.Interface_Gradient,
        &o.Interface_Back_Focus,
        &o.Interface_Back_Curve,
        &o.back_color_high[0],
        &o.back_color_high[1],
        &o.back_color_high[2],
        &o.back_color_high[3],
        &o.back_color_low[0],
        &o.back_color_low[1],
        &o.back_color_low[2],
        &o.back_color_low[3],
        &o.Back_line,
        &o.back_line_color[0],
        &o.back_line_color[1],
        &o.back_line_color[2],
        &o.back_line_color[3],
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
