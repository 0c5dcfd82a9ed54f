// Keyboard processing: the key routes, the numbered actions of the keys and
// the two-key sequences (see keyboard.h). View thread only.
#include "app/input/keyboard.h"

#include <string>
#include <vector>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/thread/frame_display.h"
#include "app/input/mouse.h"
#include "app/registrations.h"
#include "app/sysutils.h"
#include "base/clock.h"
#include "base/print.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "platform/window_event.h"
#include "ui/overlay_hit.h"
#include "files/ui_settings.h"

// Turns keys into numbered actions, camera moves and parameter changes. A regular key enters by
// c_keyboard::process and goes to the first route that takes it: a pending two-key sequence, the
// edit modules, the numeric pad, the letters, the digit row, then the fixed keys. A special key
// enters by process_special and is sorted by its exact modifiers. The routes share keyboard_state,
// which holds the previous keys, their time and the pending sequences. The history is written
// after a route has run, because the double-key tests compare the new key with the one before it.
keyboard_state_rec keyboard_state;

namespace {

bool action(INT32 n)
{
    return do_action(n);
}

// True when at least one bit of the mask is set, so a mask of two modifiers would not test that
// both are held.
bool has(INT32 modifiers, UINT32 bit)
{
    return (static_cast<UINT32>(modifiers) & bit) != 0;
}

bool is_letter(INT32 k)
{
    return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
}

bool is_digit(INT32 k)
{
    return k >= '0' && k <= '9';
}

// ---------------------------------------------------------------- key names

std::vector<std::string> build_key_names()
{
    // The index is the key code, so the order of the tables below is fixed. Codes that no step
    // fills keep an empty name.
    std::vector<std::string> names(KEY_NAME_NB);
    static const char* const control[32] = {
        "Null",           "CTRL_A SOH",       "CTRL_B STX",      "CTRL_C ETX",       "CTRL_D EOT",
        "CTRL_E ENQ",     "CTRL_F ACK",       "CTRL_G BEL",      "CTRL_H Backspace", "CTRL_I Tab",
        "CTRL_J Line feed", "CTRL_K VT",      "CTRL_L Form feed", "CTRL_M Return",   "CTRL_N SO",
        "CTRL_O SI",      "CTRL_P DLE",       "CTRL_Q DC1",      "CTRL_R DC2",       "CTRL_S DC3",
        "CTRL_T DC4",     "CTRL_U NAK",       "CTRL_V SYN",      "CTRL_W ETB",       "CTRL_X CAN",
        "CTRL_Y EM",      "CTRL_Z SUB",       "ESC Escape",      "FS",               "GS",
        "RS",             "US"};
    for (INT32 i = 0; i < 32; i++)
        names[i] = control[i];
    static const char* const punctuation[] = {
        "Space",       "Exclamation", "Double quote", "Hash",   "Dollar",           "Percent",
        "Ampersand",   "Quote",       "Left parenthesis", "Right parenthesis", "Asterisk", "Plus",
        "Comma",       "Minus",       "Period",       "Slash"};
    // These are the ASCII codes 32 to 47 in order. Example: "Comma" is entry 12, so it lands on
    // 44.
    for (INT32 i = 0; i < 16; i++)
        names[32 + i] = punctuation[i];
    for (INT32 c = '0'; c <= '9'; c++)
        names[c] = std::string(1, static_cast<char>(c));
    static const char* const between[] = {"Colon", "Semicolon", "Less", "Equal", "Greater", "Question", "At"};
    for (INT32 i = 0; i < 7; i++)
        names[58 + i] = between[i];
    for (INT32 c = 'A'; c <= 'Z'; c++)
        names[c] = std::string(1, static_cast<char>(c));
    static const char* const brackets[] = {"Left bracket", "Backslash", "Right bracket", "Caret", "Underscore",
                                           "Grave"};
    for (INT32 i = 0; i < 6; i++)
        names[91 + i] = brackets[i];
    for (INT32 c = 'a'; c <= 'z'; c++)
        names[c] = std::string(1, static_cast<char>(c));
    names[123] = "Left acolade";
    names[124] = "|";
    names[125] = "right acolade";
    names[126] = "tilde";
    names[127] = "Delete";
    // Latin-1 characters, written in UTF-8.
    for (INT32 c = 128; c < 256; c++) {
        // Codes 128 to 255 need two UTF-8 bytes, the top two bits in the first and the low six in
        // the second. Example: 233 (é) gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        std::string s;
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
        names[c] = s;
    }
    for (INT32 i = 0; i < 10; i++)
        names[256 + i] = "Keypad " + std::to_string(i);
    static const char* const pad[] = {"Keypad separator", "Keypad divide", "Keypad multiply", "Keypad plus",
                                      "Keypad minus", "Keypad enter"};
    for (INT32 i = 0; i < 6; i++)
        names[266 + i] = pad[i];
    static const char* const cursor[] = {"Up",  "Down", "Left",    "Right",    "Insert",
                                         "Home", "End", "Page Up", "Page Down"};
    for (INT32 i = 0; i < 9; i++)
        names[272 + i] = cursor[i];
    // The cursor names end at 280 and the lock names start at 305, which leaves exactly 24 codes
    // for F1 to F24.
    for (INT32 i = 1; i <= 24; i++)
        names[KEY_F1 + i - 1] = "F" + std::to_string(i);
    static const char* const locks[] = {
        "Num Lock",        "Caps Lock",      "Scroll Lock",   "Left shift",    "Right shift",
        "Left CTRL",       "Right CTRL",     "Left ALT",      "Right ALT",     "Left Super",
        "Right Super",     "Alt Gr",         "Compose",       "Menu",          "System request",
        "Pause",           "Print screen",   "Dead grave",    "Dead acute",    "Dead circumflex",
        "Dead tilde",      "Dead macron",    "Dead breve",    "Dead abovedot", "Dead diaeresis",
        "Dead abovering"};
    for (INT32 i = 0; i < 26; i++)
        names[305 + i] = locks[i];
    // 331..336 have no name.
    return names;
}

// ---------------------------------------------------------------- traces

void print_modifiers(INT32 m)
{
    if (has(m, KEY_MODIFIER_CTRL))
        print_good_news("Modifier CTRL down");
    if (has(m, KEY_MODIFIER_SHIFT))
        print_good_news("Modifier SHIFT down");
    if (has(m, KEY_MODIFIER_ALT))
        print_good_news("Modifier ALT down");
}

void verbose_key(C_PCHAR function, INT32 k, INT32 m, INT32 x, INT32 y)
{
    // Returns before the key's name is looked up, so a key costs next to nothing while the trace
    // is off.
    if (!verbose_keyboard)
        return;
    print_verbose("%s()\t--%s--\t%d\t0x%x\tat\t%d\t%d", function, keyboard_key_name(k), k, static_cast<UINT32>(k), x,
                  y);
    print_modifiers(m);
}

// The modules edited with mouse and keys, last registered first, then the
// module of the layer in focus (regular keys only in edit mode).
bool offer_to_modules(INT32 k, bool special, INT32 m, INT32 x, INT32 y)
{
    // A local copy, so a module may register or remove modules inside do_key without upsetting
    // this loop.
    const std::vector<ui_edit_module*> list = ui_edit_modules();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it && (*it)->do_key(k, special, m, x, y)) {
            print_verbose("bdd consumed key");
            return true;
        }
    }
    if (special || edit) {
        // The service function may be unplugged or may return null; both mean that no module has
        // the focus.
        ui_edit_module* module = ui_input_service.focus_module ? ui_input_service.focus_module() : nullptr;
        if (module && module->do_key(k, special, m, x, y)) {
            print_verbose("bdd::ui consumed key");
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- tables

// The action of the key after a double Alt or a double n; 0 for none.
INT32 double_alt_action(INT32 k)
{
    switch (k) {
    case 'D':
    case 'd': return 44;
    case 'J':
    case 'j': return 164;
    case 'L':
    case 'l': return 162;
    case 'M':
    case 'm': return 95;
    case 'N':
    case 'n': return 98;
    case 'S':
    case 's': return 163;
    case '3': return 90;
    default: return 0;
    }
}

// The action of the key after a double h; 0 for none. Only R depends on case: R gives 102 and r
// gives 101.
INT32 double_h_action(INT32 k)
{
    switch (k) {
    case 'E':
    case 'e': return 65;
    case 'F':
    case 'f': return 62;
    case 'X':
    case 'x': return 63;
    case 'R': return 102;
    case 'r': return 101;
    default: return 0;
    }
}

// Digit row of a layout; 0 when the key is not in it.
INT32 digit_row_action(INT32 k, UINT32 country)
{
    // One action with up to six keys that start it. Shorter key lists are filled up with zeros.
    struct row {
        INT32 action;
        INT32 keys[6];
    };
    // French rows (layouts 0 and 2): é 233, è 232, à 224, ² 178.
    static const row french[] = {
        {75, {'&', '1', 178}}, {72, {233, '2'}}, {69, {'"', '3'}}, {66, {'\'', '4'}},
        {9, {'(', '5'}},       {41, {'-', '6'}}, {134, {232, '7'}}, {4, {'_', '8', '9', '0', '~', 224}},
    };
    // Both layouts share the same eight actions and differ in the characters. Example: action 72
    // is é or 2 on the French rows and 2 or @ on the British ones.
    static const row british[] = {
        {75, {'1'}},      {72, {'2', '@'}}, {69, {'3', '#'}},  {66, {'4', '$'}},
        {9, {'5', '%'}},  {41, {'6', '^'}}, {134, {'7', '&'}}, {4, {'8', '9', '0', '(', ')', '*'}},
    };
    // Any other layout has no digit row here, so its digits go on to the fixed keys.
    const row* rows = nullptr;
    if (country == KEYBOARD_FRANCE || country == KEYBOARD_MAC_FRANCE)
        rows = french;
    else if (country == KEYBOARD_UK)
        rows = british;
    else
        return 0;
    for (INT32 r = 0; r < 8; r++)
        for (INT32 key : rows[r].keys)
            if (key != 0 && key == k)
                return rows[r].action;
    return 0;
}

// Letter table codes besides action numbers.
constexpr INT32 LETTER_NONE = 0;
// These codes are negative so that they cannot collide with an action number in the table.
constexpr INT32 LETTER_DOUBLE_H = -1;
constexpr INT32 LETTER_DOUBLE_N = -2;
constexpr INT32 LETTER_CAMERA = -3;  // x, y, z: camera alignments with camera_edit

// The actions of one letter. Upper and lower mean the case of the character received; the alt pair
// is used while ALT is held.
struct letter_row {
    INT32 upper;
    INT32 lower;
    INT32 upper_alt;
    INT32 lower_alt;
};

// One row for each letter in alphabetical order, because letter_do uses the distance from A as
// index. S shows nothing without ALT because regular_key_steps handles it first whenever
// param_keyboard_change is on.
const letter_row letter_table[26] = {
    {6, 5, 104, 105},                                                        // A
    {55, 54, 50, 50},                                                        // B
    {53, 52, 51, 51},                                                        // C
    {43, 43, 43, 42},                                                        // D
    {48, 47, 172, 171},                                                      // E
    {57, 56, 57, 56},                                                        // F
    {58, 58, 58, 58},                                                        // G
    {LETTER_DOUBLE_H, LETTER_DOUBLE_H, LETTER_DOUBLE_H, LETTER_DOUBLE_H},    // H
    {146, 147, 146, 59},                                                     // I
    {LETTER_NONE, LETTER_NONE, LETTER_NONE, LETTER_NONE},                    // J
    {145, 144, 145, 143},                                                    // K
    {77, 77, 76, 76},                                                        // L
    {LETTER_NONE, LETTER_NONE, LETTER_NONE, LETTER_NONE},                    // M
    {LETTER_DOUBLE_N, LETTER_DOUBLE_N, 49, 49},                              // N
    {23, 23, 23, 23},                                                        // O
    {141, 39, 141, 38},                                                      // P
    {60, 60, 60, 60},                                                        // Q
    {138, 10, 138, 12},                                                      // R
    {LETTER_NONE, LETTER_NONE, 139, 139},                                    // S
    {LETTER_NONE, 155, 156, 142},                                            // T
    {LETTER_NONE, LETTER_NONE, LETTER_NONE, LETTER_NONE},                    // U
    {167, 167, 24, 24},                                                      // V
    {14, 14, 45, 45},                                                        // W
    {LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA},            // X
    {LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA},            // Y
    {LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA, LETTER_CAMERA},            // Z
};

bool same_letter_no_case(INT32 a, INT32 b)
{
    // Adding 32 turns an ASCII capital into its small letter and leaves other codes alone, so a
    // cleared history of 0 matches no letter.
    auto lower = [](INT32 c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    return lower(a) == lower(b);
}

// Edit mode, keyboard_alphabet_for_ui set.
void letter_do(INT32 k, INT32 m)
{
    const bool upper = k >= 'A' && k <= 'Z';
    // k must be a letter: the table is read without a range check. Example: 'c' - 'a' gives row 2.
    const INT32 index = upper ? k - 'A' : k - 'a';
    const letter_row& row = letter_table[index];
    const bool alt = has(m, KEY_MODIFIER_ALT);
    // ALT picks the pair and the case picks within it. Example: P gives 141, p gives 39, and p
    // with ALT gives 38.
    const INT32 code = alt ? (upper ? row.upper_alt : row.lower_alt) : (upper ? row.upper : row.lower);
    keyboard_state_rec& st = keyboard_state;
    switch (code) {
    case LETTER_NONE: break;
    case LETTER_DOUBLE_H:
        // last_regular is still the key before this one, as the history is written after the
        // routes. So h, h, e works like this: the first h does nothing, the second sets the flag,
        // and e then runs action 65. There is no time limit, but another key that reaches the
        // history in between breaks the pair.
        if (same_letter_no_case(st.last_regular, 'h')) {
            print_ui("Double h asked: waiting for next keyboard input");
            st.double_h_pending = true;
        }
        break;
    case LETTER_DOUBLE_N:
        // Same pattern as the double h, but the key that follows is looked up in the double Alt
        // table: n, n, d runs action 44. With ALT held, n runs action 49 at once and starts no
        // pair.
        if (same_letter_no_case(st.last_regular, 'n')) {
            print_ui("Double n asked: waiting for next keyboard input");
            st.double_n_pending = true;
        }
        break;
    case LETTER_CAMERA:
        // Without camera_edit these three letters do nothing.
        if (camera_edit) {
            // X 18, Y 20, Z 22; x 17, y 19, z 21.
            const INT32 axis = index - ('X' - 'A');
            action(17 + 2 * axis + (upper ? 1 : 0));
        }
        break;
    default: action(code); break;
    }
}

// The snapshot object's space key (edit mode, snapshot active).
void snapshot_space(ui_snapshot* snap, INT32 m)
{
    // With a modifier held, the film is rewound.
    if (has(m, KEY_MODIFIER_ALT)) {
        snap->rewind();
        return;
    }
    // Changed before state_changed is called, so that call finds the new value. The rewind above
    // leaves run as it is.
    snap->run = !snap->run;
    print_switch("Snap run", "%s", snap->run ? "On." : "Off.");
    snap->state_changed();
}

ui_snapshot* snapshot_get()
{
    return ui_input_service.snapshot ? ui_input_service.snapshot() : nullptr;
}

// The keys of the edit mode that the earlier steps left.
void edit_table(INT32 k, INT32 m, INT32 x, INT32 y)
{
    // regular_key_steps calls this in any mode, so the keys below need their edit test here.
    if (!edit)
        return;
    switch (k) {
    case KEY_CTRL_RETURN:
        // Needs the modifier as well as the key code. When a condition fails the key is dropped
        // without the debug line of the default case.
        if (param_keyboard_change && has(m, KEY_MODIFIER_CTRL))
            action(123);
        break;
    case KEY_CTRL_L:
        if (has(m, KEY_MODIFIER_CTRL))
            numeric_pad_flying_flip();
        break;
    case KEY_CTRL_R: action(103); break;
    case KEY_CTRL_W: action(has(m, KEY_MODIFIER_SHIFT) ? 15 : 16); break;
    case KEY_CTRL_Z:
        if (param_keyboard_change)
            action(128);
        break;
    case KEY_SPACE:
        // regular_key_steps sends the space here only while a snapshot is active; otherwise it
        // handles the key itself.
        if (ui_snapshot* snap = snapshot_get())
            snapshot_space(snap, m);
        break;
    case '!': action(94); break;
    case '>':
        if (ui_snapshot* snap = snapshot_get())
            snap->set_shoot();
        break;
    case '\\': {
        INT32* view_type = ui_input_service.view_type ? ui_input_service.view_type() : nullptr;
        // Switches between 0 and 1; a value other than 0 becomes 0. The screen is cleared even
        // when there is no view type to change.
        if (view_type)
            *view_type = *view_type == 0 ? 1 : 0;
        if (ui_input_service.clear_screen)
            ui_input_service.clear_screen();
        break;
    }
    case KEY_DELETE:
        if (param_keyboard_change && has(m, KEY_MODIFIER_CTRL))
            action(124);
        break;
    case KEY_SHARP_S: action(133); break;
    default:
        // A first escape and a Ctrl+Tab also end here, as the switch has no case for them.
        print_debug("Unused Keyboard %c( %d ) in %s(), at xy %d %d", k, k, "c_keyboard::process", x, y);
        break;
    }
}

c_param* focus_param()
{
    return param_focus.focus_param;
}

// The special keys with ALT and CTRL; true when handled.
bool special_alt_ctrl_do(INT32 k)
{
    // These keys work whether or not parameters may be changed by keyboard. The second switch
    // needs param_keyboard_change, and without it the caller reports the key as unused.
    switch (k) {
    case KEY_LEFT:
    case KEY_RIGHT: action(40); return true;
    case KEY_F2: action(91); return true;
    case KEY_F3: action(92); return true;
    default: break;
    }
    if (!param_keyboard_change)
        return false;
    switch (k) {
    case KEY_UP: action(70); return true;
    case KEY_DOWN: action(71); return true;
    case KEY_INSERT: action(122); return true;
    case KEY_F7: action(79); return true;
    case KEY_F9: action(159); return true;
    default: return false;
    }
}

// The user-interface camera moved by the arrows while it flies.
bool fly_with_arrows_shift(INT32 k)
{
    // Takes the arrows only while the camera flies. With SHIFT, up and down turn by the first
    // angle and left and right shift fly_pos[0]; without SHIFT, keyboard_special_plain_do uses
    // fly_pos[2] and the second angle.
    ui_camera* cam = ui_cam_get_unlocked();
    if (!cam || !cam->flying)
        return false;
    switch (k) {
    case KEY_UP: cam->rotate_by_angles(camera_rotation_step * -0.8f, 0, 0); return true;
    case KEY_DOWN: cam->rotate_by_angles(camera_rotation_step * 0.8f, 0, 0); return true;
    case KEY_LEFT: cam->fly_pos[0] += camera_translation_step * 0.1f; return true;
    case KEY_RIGHT: cam->fly_pos[0] -= camera_translation_step * 0.1f; return true;
    default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- names

C_PCHAR keyboard_key_name(INT32 key)
{
    // Built at the first call and never changed afterwards, so the returned pointers stay valid
    // for later callers.
    static const std::vector<std::string> names = build_key_names();
    if (key < 0 || key >= KEY_NAME_NB)
        return "";
    return names[static_cast<size_t>(key)].c_str();
}

C_PCHAR keyboard_country_name(INT32 n)
{
    static const char* const names[KEYBOARD_COUNTRY_NB] = {"France", "UK", "Mac/France", "Mac/US", ""};
    if (n < 0 || n >= KEYBOARD_COUNTRY_NB)
        return "";
    return names[n];
}

void keyboard_country_set(INT32 n)
{
    // The remainder keeps the sign of n, hence the correction below. With five layouts, 5 wraps to
    // 0, and -1 stays -1 and then becomes 4. Callers can therefore step in both directions without
    // a range check.
    INT32 v = n % KEYBOARD_COUNTRY_NB;
    if (v < 0)
        v += KEYBOARD_COUNTRY_NB;
    keyboard_country = static_cast<UINT32>(v);
    print_good_news("Switch c_keyboard to %s", keyboard_country_name(v));
}

// ---------------------------------------------------------------- regular keys

namespace {

// A regular key after the trace; the key that the history records.
INT32 regular_key_steps(INT32 k, INT32 m, INT32 x, INT32 y)
{
    keyboard_state_rec& st = keyboard_state;

    // A pending sequence comes before everything else, so that no module, output or other route
    // can take its second key.
    if (st.double_alt_pending || st.double_n_pending) {
        keyboard_double_alt = k;
        if (edit) {
            C_PCHAR which = st.double_alt_pending ? "Alt" : "n";
            print_ui("double %s : key %c", which, k);
            if (!param_keyboard_change) {
                print_error("param_keyboard_change is FALSE");
            } else {
                const INT32 n = double_alt_action(k);
                if (n == 0)
                    print_ui("double %s : key %c unused", which, k);
                // One key ends one sequence, Alt first when both are pending. The flag is cleared
                // before the action runs, so the action starts with that sequence already over.
                if (st.double_alt_pending)
                    st.double_alt_pending = false;
                else
                    st.double_n_pending = false;
                if (n != 0)
                    action(n);
            }
        }
        return k;
    }

    // The key after a double h is also kept from all later routes, and it is recorded in the
    // history like another key.
    if (st.double_h_pending) {
        if (edit) {
            print_ui("double h : key %c", k);
            const INT32 n = double_h_action(k);
            if (n == 0)
                print_ui("double h : key %c unused", k);
            st.double_h_pending = false;
            if (n != 0)
                action(n);
        }
        return k;
    }

    // A key that a module takes gets no action and no output value, but it still enters the
    // history.
    if (offer_to_modules(k, false, m, x, y)) {
        return k;
    }

    // The outputs are stored before the routes below, so they also report keys that start an
    // action.
    if (keyboard_ascii_for_trax)
        keyboard_ascii_out = k;
    if (keyboard_alphabet_for_trax && is_letter(k))
        keyboard_alphabet_out_set(k);

    // Asked before the digit row because some characters belong to both. Example: with Draw_Focus
    // in edit mode, '-' is first tried as action 117, and only if that returns false as action 41
    // of the French row.
    if (edit && keyboard_numpad(k, m, x, y)) {
        return k;
    }

    if (is_letter(k)) {
        if (keyboard_alphabet_for_ui) {
            bool taken = false;
            // S is handled ahead of the edit test, so it also works outside edit mode. ALT with
            // CTRL wins over the plain case.
            if (k == 'S' || k == 's') {
                if (has(m, KEY_MODIFIER_ALT) && has(m, KEY_MODIFIER_CTRL)) {
                    action(139);
                    taken = true;
                } else if (param_keyboard_change) {
                    // Meant for the history update at the end of this same process call, which
                    // then stores zeros in place of the S.
                    st.suppress_next_history = true;
                    action(140);
                    taken = true;
                }
            }
            if (!taken && edit)
                letter_do(k, m);
        }
        // Letters stop here even when nothing used them, so none reaches the digit row or the
        // fixed keys.
        return k;
    }

    if (has(m, KEY_MODIFIER_CTRL) && k == KEY_CTRL_E) {
        action(170);
        return k;
    }
    if (param_keyboard_change) {
        const INT32 n = digit_row_action(k, keyboard_country);
        // An action that returns false does not use the key up; it goes on to the fixed keys
        // below.
        if (n != 0 && action(n)) {
            return k;
        }
    }
    switch (k) {
    case KEY_BACKSPACE: action(136); break;
    case KEY_TAB:
        if (has(m, KEY_MODIFIER_CTRL))
            edit_table(k, m, x, y);
        else
            action(has(m, KEY_MODIFIER_SHIFT) ? 168 : 165);
        break;
    case KEY_CTRL_S: action(46); break;
    case KEY_ESCAPE:
        if (mouse_drag_cancel()) {
            // This escape cannot start a double escape.
            k = 0;
        } else if (st.last_regular == KEY_ESCAPE) {
            // The second of two escapes in a row, with no time limit. Edit mode without SHIFT runs
            // action 1; SHIFT, or being outside edit mode, runs action 2. A further escape counts
            // again, because this one is recorded too.
            action(edit && !has(m, KEY_MODIFIER_SHIFT) ? 1 : 2);
        } else {
            edit_table(k, m, x, y);
        }
        break;
    case KEY_SPACE: {
        ui_snapshot* snap = snapshot_get();
        // An active snapshot owns the space key. Without one the space expands or folds the
        // focused parameter and runs its action, in edit mode or not.
        if (snap && snap->active) {
            edit_table(k, m, x, y);
        } else {
            c_param::flip_expand_all(focus_param());
            action(has(m, KEY_MODIFIER_CTRL) ? 135 : 137);
        }
        break;
    }
    default: edit_table(k, m, x, y); break;
    }
    return k;
}

}  // namespace

void c_keyboard::process(INT32 key, INT32 m, INT32 x, INT32 y)
{
    verbose_key("c_keyboard::process", key, m, x, y);
    // The steps run first, as the argument of the call, so they still see the previous key. The
    // value they return can differ from key: it is 0 for an escape that cancelled a drag.
    keyboard_history_update(regular_key_steps(key, m, x, y), 0);
}

bool keyboard_numpad(INT32 k, INT32 m, INT32 x, INT32 y)
{
    if (verbose_keyboard) {
        print_verbose("keyboard_numpad() %c(%d), at xy %d %d", k, k, x, y);
        print_modifiers(m);
    }
    if (has(m, KEY_MODIFIER_ALT) && is_digit(k) && param_keyboard_change) {
        const INT32 d = k - '0';
        // The digits 0 to 7 map to 82 to 89, then 8 maps to 81 and 9 to 80. The key counts as used
        // whatever the action returns.
        action(d <= 7 ? 82 + d : (d == 8 ? 81 : 80));
        return true;
    }
    // The operators work on the parameter in focus and return the result of their action, so a
    // false lets the key go on to the later routes.
    if (!Draw_Focus || !param_keyboard_change)
        return false;
    switch (k) {
    case KEY_RETURN: return action(115);
    case '*': return action(118);
    case '+': return action(116);
    case '-': return action(117);
    case '.': return action(114);
    case '/': return action(119);
    case '@':
    case '~':
        // On this layout ~ goes on to the digit row, where it runs action 4; @ is not in that row.
        if (keyboard_country == KEYBOARD_MAC_FRANCE)
            return false;
        return action(66);
    default: return false;
    }
}

// ---------------------------------------------------------------- special keys

void c_keyboard::process_special(INT32 k, INT32 m, INT32 x, INT32 y)
{
    verbose_key("c_keyboard::process_special", k, m, x, y);
    // Stored before the modules and the edit test, so the output also reports keys that do nothing
    // here.
    if (keyboard_special_for_trax)
        keyboard_special_out = k;
    // A key taken by a module, or pressed outside edit mode, leaves without a history entry, so it
    // neither starts nor breaks a double press.
    if (offer_to_modules(k, true, m, x, y))
        return;
    if (!edit)
        return;

    bool handled = false;
    C_PCHAR name = "";
    // Keeps just the three modifiers that the cases compare exactly; another bit left in would
    // send the key to the plain case.
    const UINT32 mods = static_cast<UINT32>(m) & (KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT);
    switch (mods) {
    case KEY_MODIFIER_ALT | KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT:
        name = "Alt Ctrl Shift";
        if (param_keyboard_change && (k == KEY_UP || k == KEY_DOWN)) {
            action(k == KEY_UP ? 73 : 74);
            handled = true;
        }
        break;
    case KEY_MODIFIER_ALT | KEY_MODIFIER_CTRL:
        name = "Alt Ctrl";
        handled = special_alt_ctrl_do(k);
        break;
    case KEY_MODIFIER_ALT | KEY_MODIFIER_SHIFT:
        // No key has a meaning with this pair, so the history and the report are done here and the
        // common end is skipped.
        keyboard_history_update(0, k);
        print_debug("Unused Keyboard Special %s %c( %d ) in %s(), at xy %d %d", "Alt Shift", k, k,
                    "c_keyboard::process_special", x, y);
        return;
    case KEY_MODIFIER_ALT:
        name = "Alt";
        handled = keyboard_special_alt_do(k);
        break;
    case KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT:
        name = "Ctrl Shift";
        if (k == KEY_TAB) {
            action(169);
            handled = true;
        } else if (k == KEY_F4 && camera_edit) {
            action(28);
            handled = true;
        }
        break;
    case KEY_MODIFIER_CTRL:
        name = "Ctrl";
        handled = keyboard_special_ctrl_do(k);
        break;
    case KEY_MODIFIER_SHIFT:
        name = "Shift";
        if (k == KEY_INSERT) {
            c_param* p = focus_param();
            if (param_keyboard_change && p) {
                // Flips one flag of the focused parameter. Without a focus, or with changes
                // switched off, the key is reported as unused.
                p->flags ^= PARAM_SHOW_OUTS;
                handled = true;
            }
        } else if (k == KEY_F5) {
            action(149);
            handled = true;
        } else {
            handled = fly_with_arrows_shift(k);
        }
        break;
    default: handled = keyboard_special_plain_do(k); break;
    }
    // Comes after the handlers, because keyboard_is_double compares the key with last_special;
    // written earlier, a single press would find itself there.
    keyboard_history_update(0, k);
    if (!handled)
        print_debug("Unused Keyboard Special %s %c( %d ) in %s(), at xy %d %d", name, k, k,
                    "c_keyboard::process_special", x, y);
}

bool keyboard_special_alt_do(INT32 k)
{
    // The keys that change parameters come first and need param_keyboard_change; the others below
    // work without it.
    if (param_keyboard_change) {
        switch (k) {
        case KEY_UP: action(67); return true;
        case KEY_DOWN: action(68); return true;
        case KEY_INSERT:
            // The key counts as used even when no parameter has the focus.
            if (c_param* p = focus_param())
                p->flip_mark();
            return true;
        case KEY_F5: action(150); return true;
        case KEY_F9: action(160); return true;
        default: break;
        }
    }
    switch (k) {
    case KEY_LEFT:
    case KEY_RIGHT: action(149); return true;
    case KEY_F4: action(3); return true;
    case KEY_LEFT_ALT: print_debug("%s() LALT", "keyboard_special_alt_do"); return false;
    default: return false;
    }
}

bool keyboard_special_ctrl_do(INT32 k)
{
    if (param_keyboard_change) {
        switch (k) {
        case KEY_UP: action(108); return true;
        case KEY_DOWN: action(109); return true;
        case KEY_LEFT: action(125); return true;
        case KEY_RIGHT: action(126); return true;
        case KEY_F5: action(148); return true;
        case KEY_F6: action(97); return true;
        case KEY_F9: action(160); return true;
        case KEY_F10: action(131); return true;
        default: break;
        }
    }
    switch (k) {
    case KEY_INSERT: c_param::flip_expand_in(focus_param()); return true;
    case '2':
    case '4':
    case '6':
    // Only these four digits steer the camera from here. The digits 1 and 3, which change the
    // sliding mode in process_for_camera, are not sent.
    case '8': process_for_camera(k); return true;
    case KEY_TAB: action(166); return true;
    default: return false;
    }
}

bool keyboard_special_plain_do(INT32 k)
{
    // While the camera flies, the arrows move it and never reach the parameter in focus. Other
    // keys drop through to the tables below.
    if (ui_camera* cam = ui_cam_get_unlocked(); cam && cam->flying) {
        switch (k) {
        case KEY_UP: cam->fly_pos[2] += camera_translation_step * 0.1f; return true;
        case KEY_DOWN: cam->fly_pos[2] -= camera_translation_step * 0.1f; return true;
        case KEY_LEFT: cam->rotate_by_angles(0, camera_rotation_step * -0.8f, 0); return true;
        case KEY_RIGHT: cam->rotate_by_angles(0, camera_rotation_step * 0.8f, 0); return true;
        default: break;
        }
    }
    if (Draw_Focus && param_keyboard_change) {
        // 0 means that this table has no action, so keys such as F4 go on to the tests after it.
        INT32 n = 0;
        switch (k) {
        case '+': n = 116; break;
        case '-': n = 117; break;
        case '.':
        case KEY_PAD_SEPARATOR: n = 114; break;
        case KEY_MULTIPLY_SIGN: n = 118; break;
        case KEY_DIVIDE_SIGN: n = 119; break;
        case KEY_UP: n = 106; break;
        case KEY_DOWN: n = 107; break;
        case KEY_LEFT: n = 121; break;
        case KEY_RIGHT: n = 120; break;
        case KEY_INSERT: c_param::flip_expand_all(focus_param()); return true;
        case KEY_HOME: n = 110; break;
        case KEY_END: n = 111; break;
        case KEY_PAGE_UP: n = 113; break;
        case KEY_PAGE_DOWN: n = 112; break;
        case KEY_F5: n = 93; break;
        case KEY_F6: n = 132; break;
        case KEY_F7: n = 78; break;
        case KEY_F8: n = 11; break;
        case KEY_F9: n = 161; break;
        case KEY_F10:
            // Tells one, two and three quick presses apart. The first runs action 130. At the
            // second, last_special is F10 but special_before is not, so 131 runs. At the third
            // both are F10 and action 4 runs.
            if (keyboard_is_double(KEY_F10))
                n = keyboard_state.special_before == KEY_F10 ? 4 : 131;
            else
                n = 130;
            break;
        default: break;
        }
        if (n != 0)
            return action(n);
    }
    if (k == KEY_CONSUMED)
        return true;
    if (k == KEY_F4) {
        // The single press is not held back to wait for a second one: two quick presses run 27 and
        // then 36 when parameters may be changed, otherwise just 36.
        if (keyboard_is_double(KEY_F4)) {
            action(36);
            return true;
        }
        if (param_keyboard_change) {
            action(27);
            return true;
        }
    }
    return false;
}

void process_for_camera(INT32 k)
{
    print_verbose("process_for_camera() %c(%d)", k, k);
    if (!is_digit(k))
        return;
    // Read before the switch, in which 1 turns the sliding mode off and 3 turns it on. It picks
    // between the two meanings of 2, 4, 6 and 8. Example: 4 sets move 7 while sliding and move 1
    // otherwise.
    const bool sliding = numeric_pad_flying_sliding;
    INT32 flag = -1;
    switch (k - '0') {
    case 0: flag = 11; break;
    case 1: numeric_pad_flying_sliding = false; break;
    case 2: flag = sliding ? 8 : 3; break;
    case 3: numeric_pad_flying_sliding = true; break;
    case 4: flag = sliding ? 7 : 1; break;
    case 5: flag = 10; break;
    case 6: flag = sliding ? 6 : 0; break;
    case 7: flag = 5; break;
    case 8: flag = sliding ? 9 : 2; break;
    case 9: flag = 4; break;
    default: break;
    }
    ui_ship_camera* ship = ui_input_service.ship_cam ? ui_input_service.ship_cam() : nullptr;
    // The digits 1 and 3 leave the flag at -1, so they change the mode and move nothing.
    if (flag < 0 || ship == nullptr)
        return;
    keyboard_state_rec& st = keyboard_state;
    if (st.ship_move_held >= 0 && st.ship_move_held != flag)
        ship->move[st.ship_move_held] = false;
    // The move is on just while the deferred requests run, so one key press gives one step.
    // Clearing it before that call would leave the requests with no move to see.
    ship->move[flag] = true;
    core::deferred_requests_run();
    st.ship_move_held = flag;
    ship->move[flag] = false;
    st.ship_move_held = -1;
}

// ---------------------------------------------------------------- history

bool keyboard_is_double(INT32 special_key)
{
    const keyboard_state_rec& st = keyboard_state;
    // Both the key and the time must match. A regular key in between stores 0 in last_special, so
    // F10, a, F10 is not a double press.
    if (st.last_special != special_key)
        return false;
    return ui::is_double(program_seconds_since_start(), st.last_time);
}

void keyboard_history_update(INT32 regular_key, INT32 special_key)
{
    keyboard_state_rec& st = keyboard_state;
    const FLOAT64 now = program_seconds_since_start();
    const bool suppressed = st.suppress_next_history;
    // The zeros make the next key look like the first one ever pressed, so it completes no pair
    // with the suppressed key.
    if (suppressed) {
        regular_key = 0;
        special_key = 0;
        st.last_time = 0;
    }
    st.last_regular = regular_key;
    // Must come before last_special and last_time are overwritten below: it moves the previous
    // special key one place back, and only if that key is recent enough to belong to the same
    // series.
    st.special_before = ui::is_double(now, st.last_time) ? st.last_special : 0;
    st.last_special = special_key;
    st.suppress_next_history = false;
    st.last_time = suppressed ? 0 : now;
}

// ---------------------------------------------------------------- switches and outputs

void numeric_pad_flying_set(bool on)
{
    numeric_pad_flying = on;
    print_switch("Flying with numpad", "%s", on ? "On." : "Off.");
}

void numeric_pad_flying_flip()
{
    numeric_pad_flying_set(!numeric_pad_flying);
}

void verbose_keyboard_set(bool on)
{
    verbose_keyboard = on;
    print_switch("Verbose Keyboard", "%s", on ? "On." : "Off.");
}

void verbose_keyboard_flip()
{
    verbose_keyboard_set(!verbose_keyboard);
}

void keyboard_ascii_out_set(INT32 key)
{
    keyboard_ascii_out = key;
}

void keyboard_ascii_out_clear()
{
    keyboard_ascii_out = 0;
}

void keyboard_special_out_set(INT32 key)
{
    keyboard_special_out = key;
}

void keyboard_special_out_clear()
{
    keyboard_special_out = 0;
}

void keyboard_alphabet_out_set(INT32 key)
{
    // Gives the place in the alphabet, 1 to 26, the same for both cases: 'c' is 99 - 96 = 3 and
    // 'C' is 67 - 64 = 3. The key must be a letter.
    keyboard_alphabet_out = (key >= 'a' && key <= 'z') ? key - 96 : key - 64;
}

void keyboard_alphabet_out_clear()
{
    keyboard_alphabet_out = 0;
    // The key stored after a double Alt or a double n is cleared together with the letter.
    keyboard_double_alt = 0;
}

void keyboard_outs_reset()
{
    keyboard_ascii_out = 0;
    keyboard_alphabet_out = 0;
    keyboard_special_out = 0;
    keyboard_double_alt = 0;
}

INT32 keyboard_ascii_out_get()
{
    return keyboard_ascii_out;
}

INT32 keyboard_alphabet_out_get()
{
    return keyboard_alphabet_out;
}

bool do_action_if_keyboard_change(INT32 n)
{
    // When changes are switched off the action is not run and the result is false, the same as for
    // an action that returns false.
    return param_keyboard_change ? action(n) : false;
}

// ---------------------------------------------------------------- modifiers

void update_key_modifiers()
{
    // One look at the keyboard for the three: each look is a round trip to
    // the X server.
    update_key_modifiers_from(get_modifiers());
}

void update_key_modifiers_from(UINT32 keys)
{
    // The window and the keyboard code use different constants for the same keys, so the bits are
    // translated one by one and all others are dropped.
    UINT32 mods = 0;
    if (keys & EVENT_MOD_CTRL)
        mods |= KEY_MODIFIER_CTRL;
    if (keys & EVENT_MOD_SHIFT)
        mods |= KEY_MODIFIER_SHIFT;
    if (keys & EVENT_MOD_ALT)
        mods |= KEY_MODIFIER_ALT;
    // Saved before the new state is stored, as the Alt test below needs both. A second call with
    // the same keys makes the two states equal and finds no new press.
    key_modifiers_previous = key_modifiers;
    key_modifiers = mods;
    // The last modifier pressed and the double Alt press of the overlay's
    // modifier record.
    key_modifiers_track(mods & KEY_MODIFIER_CTRL, mods & KEY_MODIFIER_SHIFT, mods & KEY_MODIFIER_ALT,
                        program_seconds_since_start(), mouse_click_double_interval);
    // True only at the moment ALT goes down, so holding it through many calls counts as one press.
    const bool alt_went_down = (mods & KEY_MODIFIER_ALT) && !(key_modifiers_previous & KEY_MODIFIER_ALT);
    if (!alt_went_down)
        return;
    keyboard_state_rec& st = keyboard_state;
    const FLOAT64 now = program_seconds_since_start();
    if (ui::is_double(now, st.alt_down_time)) {
        st.double_alt_pending = true;
        st.alt_down_time = -1e9;  // a third press starts a new pair
    } else {
        // The first press of a possible pair, or one that came too late for the last pair and so
        // starts a new one.
        st.alt_down_time = now;
    }
}
