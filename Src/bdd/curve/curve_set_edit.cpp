// The curve set module's editing (curve_modules.h): the current control
// point, the command table, keys, mouse drags and the wheel under the
// constraint, the text commands sent to and received from the peer; and
// the curve files beside the module's parameter file. View thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fname_stack.h"
#include "base/line_reader.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/strnum.h"
#include "bdd/curve/curve_modules.h"
#include "files/file.h"
#include "files/file_csv.h"
#include "files/folders/dir_parser.h"
#include "files/vfile.h"
#include "object/command.h"

namespace {

// Turns keys, text commands, mouse drags and wheel steps into edits of the current curve, and
// stores the curves as numbered files. A key or a command name becomes a code, its position in the
// table below, which exec_command carries out. A drag needs grab_control_point first: it records
// the reference that drag_to_mouse measures from. Drag and wheel both write through
// set_control_point and then send the stored point to the peer. Saving and loading build their
// file names from one base, so both must keep to the same naming.
const char* const command_names[] = {
    "nothing",       "point.set_next", "point.set_prev", "point.set_begin", "point.set_end",
    "point.insert",  "point.delete",   "curve.set_next", "curve.set_prev",  "curve.set_begin",
    "curve.set_end", "curve.insert",   "camera.center",
};
// The table holds 13 names, so the codes run from 0 to 12. The case labels in exec_command and the
// codes in do_key are these positions: a name inserted in the middle shifts every code after it.
constexpr INT32 COMMAND_NB = static_cast<INT32>(sizeof(command_names) / sizeof(command_names[0]));

// Special key codes.
constexpr INT32 KEY_UP = 272, KEY_DOWN = 273, KEY_LEFT = 274, KEY_RIGHT = 275, KEY_INSERT = 276, KEY_HOME = 277,
                KEY_END = 278, KEY_DELETE = 127;
// Bits of the modifiers argument, tested as masks.
constexpr INT32 MOD_CTRL = 1, MOD_ALT = 4;

// Without a registered command_send hook the call is dropped and editing stays local.
void send_command(c_obj_ui* obj, C_PCHAR call)
{
    if (obj_net_service.command_send)
        obj_net_service.command_send(obj, call);
}

bool ends_nil(const std::string& name)
{
    // The length test comes first, so the index n - 4 can't fall before the start. Setting bit
    // 0x20 turns an upper case letter into lower case ('N' 0x4E becomes 'n' 0x6E), so ".NIL"
    // matches too.
    const size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'n' && (name[n - 2] | 0x20) == 'i' &&
           (name[n - 1] | 0x20) == 'l';
}

}  // namespace

// ------------------------------------------------------------ selection

void c_bdd_curve_3d::set_point_control_cur(INT32 index, bool send)
{
    // An empty curve leaves here, which also keeps the modulo below from dividing by zero.
    const INT32 n = cur_curve ? cur_curve->nb_control_points : 0;
    if (n <= 0)
        return;
    // Wraps the index at both ends. The remainder keeps the sign of index: with 5 points, 5 gives
    // 0, while -1 gives -1 and becomes 4.
    INT32 d = index % n;
    if (d < 0)
        d += n;
    // reselect forces a selection through even when the index is unchanged; otherwise an unchanged
    // index is neither sent nor grabbed again.
    if (d != cur_point || reselect) {
        cur_point = d;
        reselect = false;
        // do_command passes false for an index it received, so that a selection from the peer
        // isn't sent back to it.
        if (send) {
            char call[96];
            std::snprintf(call, sizeof call, "do_command( \"set_point_control_cur( %d )\" )", d);
            send_command(this, call);
        }
        // The drag reference belongs to the point selected before. Without a new grab the next
        // mouse move would place the new point relative to the old one's position.
        if (dragging)
            grab_control_point();
    }
    // Done for an unchanged index too.
    ui_u = cur_point;
    rebind_current();
}

INT32 c_bdd_curve_3d::command_code(C_PCHAR name)
{
    // 0 stands for null, for an unknown name and for "nothing" alike; exec_command refuses it.
    if (name == nullptr)
        return 0;
    for (INT32 i = 0; i < COMMAND_NB; i++)
        if (strcasecmp(name, command_names[i]) == 0)
            return i;
    return 0;
}

INT32 c_bdd_curve_3d::exec_command(INT32 code)
{
    // The count before the command runs. The cases that add or remove a point must not use it
    // afterwards as the current count.
    const INT32 n = cur_curve ? cur_curve->nb_control_points : 0;
    switch (code) {
    case 1:
        set_point_control_cur(cur_point + 1, true);
        return 1;
    case 2:
        set_point_control_cur(cur_point - 1, true);
        return 1;
    case 3:
        set_point_control_cur(0, true);
        return 1;
    case 4:
        // On an empty curve this asks for -1, which set_point_control_cur ignores.
        set_point_control_cur(n - 1, true);
        return 1;
    case 5:
        // set_point_control_cur reads the count itself, so its wrap uses the count after the
        // insert, not n.
        if (cur_curve) {
            cur_curve->insert_control_point(cur_point);
            rebind_current();
        }
        set_point_control_cur(cur_point + 1, true);
        return 1;
    case 6:
        if (cur_curve && cur_point < n) {
            cur_curve->remove_control_point(cur_point);
            rebind_current();
            // After point 3 is removed, point 2 becomes current. Index 0 stays as it is, because
            // -1 would wrap round to the last point.
            if (cur_point != 0)
                set_point_control_cur(cur_point - 1, true);
        }
        return 1;
    case 7:
        select_curve(dataset_id + 1);
        return 1;
    case 8:
        select_curve(dataset_id - 1);
        return 1;
    case 9:
        select_curve(1);
        return 1;
    case 10:
        select_curve(curves.count() - 1);
        return 1;
    case 12:
        if (cur_curve && n > 0 && cur_point < n) {
            const FLOAT32* p = cur_curve->get_control_point(cur_point);
            // The camera hook is optional; without it the command still counts as done.
            if (p && bdd_edit_service.camera_center)
                bdd_edit_service.camera_center(camera_id, p);
        }
        return 1;
    default:
        return 0;
    }
}

bool c_bdd_curve_3d::do_command(C_PCHAR text)
{
    if (text == nullptr)
        return false;
    // The two commands with arguments are tried before the name table. Their patterns start with
    // the quote that send_cur_point and set_point_control_cur put inside do_command( ... ).
    INT32 id = 0, index = 0;
    FLOAT32 p[3];
    // All five values must convert, so a cut-off command changes nothing here and goes on to the
    // name lookup.
    if (std::sscanf(text, "\"set_control_point( %d, %d, %f, %f, %f )", &id, &index, &p[0], &p[1], &p[2]) == 5) {
        set_control_point(id, index, p);
        return true;
    }
    if (std::sscanf(text, "\"set_point_control_cur( %d )", &index) == 1) {
        set_point_control_cur(index, false);
        return true;
    }
    // The held copy is still read by the error message, so the pop has to come after it. Every
    // path from here on reaches the pop.
    o_str* held = fname_stack_push(text);
    const INT32 done = exec_command(command_code(held->c_str()));
    if (done == 0)
        print_error("%s() unknown command %s", "c_bdd_curve_3d::do_command", held->c_str());
    fname_stack_pop();
    return done != 0;
}

bool c_bdd_curve_3d::enum_command(o_str* list)
{
    if (list == nullptr)
        return false;
    std::string text = "set_control_point( dataset, index_u, x,y,z )\nset_point_control_cur( index_u )\n";
    // Starts at 1 to leave out "nothing", which can't be executed.
    for (INT32 i = 1; i < COMMAND_NB; i++)
        text += std::string(command_names[i]) + "\n";
    list->set(text.c_str());
    return true;
}

bool c_bdd_curve_3d::do_key(INT32 key, UINT8 special, INT32 modifiers, INT32, INT32)
{
    // While the module doesn't intercept input, keys are reported as not handled.
    if (!ui_intercept)
        return false;
    INT32 code = 0;
    if (special) {
        // The plain commands need no modifier at all, while Ctrl is tested as a bit and so also
        // counts together with others. Alt alone yields code 0.
        const bool none = modifiers == 0, ctrl = (modifiers & MOD_CTRL) != 0;
        if (key == KEY_UP || key == KEY_RIGHT)
            code = none ? 1 : ctrl ? 7 : 0;
        else if (key == KEY_DOWN || key == KEY_LEFT)
            code = none ? 2 : ctrl ? 8 : 0;
        else if (key == KEY_HOME)
            code = none ? 3 : ctrl ? 9 : 0;
        else if (key == KEY_END)
            code = none ? 4 : ctrl ? 10 : 0;
        else if (key == KEY_INSERT && none)
            code = 5;
        else if (key == KEY_DELETE && none)
            code = 6;
    } else if ((modifiers & (MOD_CTRL | MOD_ALT)) == 0) {
        // Delete is accepted here as well as among the special keys, so it works whichever way the
        // key arrives.
        if (key == 'C' || key == 'c')
            code = 12;
        else if (key == 'D' || key == 'd' || key == KEY_DELETE)
            code = 6;
        else if (key == 'I' || key == 'i')
            code = 5;
    }
    // Code 0 means the key has no command; false tells the caller it wasn't used.
    if (code == 0)
        return false;
    return exec_command(code) != 0;
}

// ------------------------------------------------------------ mouse

bool c_bdd_curve_3d::mouse_to_world(FLOAT32 out[3], const FLOAT32 world[3]) const
{
    // Camera id 0 means no camera. In that case, or without the hook, out is not written, so
    // callers must test the result before they read it.
    return camera_id != 0 && bdd_edit_service.mouse_to_world &&
           bdd_edit_service.mouse_to_world(camera_id, world, out);
}

bool c_bdd_curve_3d::grab_control_point()
{
    if (cur_curve == nullptr || cur_curve->nb_control_points <= 0)
        return false;
    const FLOAT32* p = cur_curve->get_control_point(cur_point);
    if (p == nullptr)
        return false;
    // grab_point has to be filled before the call below, which takes it as the reference point.
    for (INT32 k = 0; k < 3; k++)
        grab_point[k] = p[k];
    // drag_to_mouse converts with the same grab_point, so both mouse positions refer to one point
    // and their difference is the movement of the drag.
    if (!mouse_to_world(grab_mouse_point, grab_point)) {
        print_error("no camera ?");
        return false;
    }
    return true;
}

bool c_bdd_curve_3d::ui_mouse_down(FLOAT64& x, FLOAT64& y)
{
    if (!ui_intercept || camera_id == 0 || cur_curve == nullptr || cur_curve->nb_control_points <= 0)
        return false;
    const bool grabbed = grab_control_point();
    // Hands the grabbed point's world x and y back through the caller's mouse coordinates.
    x = grab_point[0];
    y = grab_point[1];
    // A failed grab also ends an earlier drag, so later moves don't use a stale reference.
    dragging = grabbed;
    return grabbed;
}

void c_bdd_curve_3d::ui_mouse_move()
{
    // Mouse moves without a successful grab change nothing.
    if (dragging)
        drag_to_mouse();
}

void c_bdd_curve_3d::drag_to_mouse()
{
    if (camera_id == 0) {
        ::print_error("no cam ?");
        return;
    }
    if (!ui_intercept || cur_curve == nullptr || cur_curve->nb_control_points <= 0)
        return;
    FLOAT32 m[3];
    if (!mouse_to_world(m, grab_point)) {
        ::print_error("no cam ?");
        return;
    }
    const FLOAT32* p = cur_curve->get_control_point(cur_point);
    if (p == nullptr)
        return;
    // Starts from the point as it is now, so the coordinates the constraint locks keep their
    // values.
    FLOAT32 q[3] = {p[0], p[1], p[2]};
    // The coordinates a drag may change under each constraint.
    static const bool moves[7][3] = {{true, true, true},   {true, true, false}, {true, false, true}, {false, true, true},
                                     {true, false, false}, {false, true, false}, {false, false, true}};
    // Any value outside 0 to 6 is treated as 0, free movement, and keeps the table index in range.
    const INT32 c = constraint >= 0 && constraint <= 6 ? constraint : 0;
    // Measured from the grab rather than from the last move, so rounding doesn't add up. With the
    // point grabbed at x = 2 and the mouse at 2.5, a mouse now at 4 gives 2 + (4 - 2.5) = 3.5.
    for (INT32 k = 0; k < 3; k++)
        if (moves[c][k])
            q[k] = grab_point[k] + (m[k] - grab_mouse_point[k]);
    set_control_point(cur_id, cur_point, q);
    send_cur_point();
}

bool c_bdd_curve_3d::ui_mouse_wheel(FLOAT64 amount)
{
    if (cur_curve == nullptr)
        return false;
    const FLOAT32* p = cur_curve->get_control_point(cur_point);
    if (p == nullptr)
        return false;
    FLOAT32 q[3] = {p[0], p[1], p[2]};
    // Under the plane constraints 1 to 3 the wheel moves along the axis a drag keeps locked (z, y,
    // x); under the line constraints 4 to 6 it moves along the line itself (x, y, z). Otherwise it
    // moves y.
    const INT32 axis = (constraint == 1 || constraint == 6) ? 2 : (constraint == 3 || constraint == 4) ? 0 : 1;
    // A tenth of a unit for each unit of amount: an amount of 3 moves the point by about 0.3.
    q[axis] = static_cast<FLOAT32>(q[axis] + amount * static_cast<FLOAT64>(0.1f));
    set_control_point(cur_id, cur_point, q);
    send_cur_point();
    return true;
}

void c_bdd_curve_3d::send_cur_point()
{
    // Reads the point back from the curve, so the peer gets what was stored rather than what was
    // asked for.
    const FLOAT32* p = cur_curve ? cur_curve->get_control_point(cur_point) : nullptr;
    if (p == nullptr)
        return;
    // The longest finite float prints with %f as 47 characters (sign, 39 digits, point, six
    // decimals), so three of them, both ids and the text fit.
    char call[256];
    std::snprintf(call, sizeof call, "do_command( \"set_control_point( %d, %d, %f, %f, %f )\" )", cur_id, cur_point,
                  static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
    send_command(this, call);
}

// ------------------------------------------------------------ files

std::string c_bdd_curve_3d::curve_file_base(C_PCHAR fname)
{
    const std::string f = fname ? fname : "";
    const size_t slash = f.find_last_of("/\\");
    const size_t dot = f.find_last_of('.');
    // A dot inside a folder name is no extension: "a.b/c" stays whole, while "a/b.par" gives
    // "a/b". A name whose sole dot comes first is kept too.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
        return f;
    return f.substr(0, dot);
}

namespace {

// The name of curve id from curve 1's: ".0002" to ".9999" after it.
std::string numbered_name(std::string name, INT32 id)
{
    if (id >= 2) {
        // Room for the dot, four digits and the closing zero; id 12 gives ".0012".
        char digits[6] = ".0000";
        strnum::make(digits + 1, 4, id);
        name += digits;
    }
    return name;
}

}  // namespace

std::string c_bdd_curve_3d::curve_file_name(const std::string& base, C_PCHAR kind, INT32 id)
{
    // Base "a/b" with kind "curve_data" gives "a/b.curve_data" for curve 1 and
    // "a/b.curve_data.0012" for curve 12.
    return numbered_name(base + "." + kind, id);
}

bool c_bdd_curve_3d::c_curve_info::save(C_PCHAR path) const
{
    FILE* f = c_file::fopen_by_name(path, "wt");
    if (f == nullptr) {
        ::print_error("%s : error opening file %s", "c_bdd_curve_3d::c_curve_info::save", path);
        return false;
    }
    // load reads by line position, not by key: the order of these lines and the two before the
    // settings must stay in step with it.
    std::fprintf(f, "curve_info ( Version %d )\n", 0);
    std::fprintf(f, "{\n");
    std::fprintf(f, "\tcurve_type = \"%s\" ;\n", curve_type == c_curve_3d::TYPE_LINEAR ? "Linear" : "Catmull Rom");
    std::fprintf(f, "\tcurve_loop = %s ;\n", curve_loop ? "ON" : "OFF");
    std::fprintf(f, "\tcurve_lod = %d ;\n", curve_lod);
    std::fprintf(f, "\tcurve_tightness = %f ;\n", static_cast<double>(curve_tightness));
    std::fprintf(f, "}\n");
    // The stream's error flag stays set once a write fails, so one test covers the lines above. It
    // must be read before the close.
    const bool ok = std::ferror(f) == 0;
    c_file::FCLOSE(f);
    if (!ok)
        ::print_error("%s : error writing file %s", "c_bdd_curve_3d::c_curve_info::save", path);
    return ok;
}

namespace {

// The next line whose first character other than a blank or a tab is
// visible; false at the end.
bool next_counting_line(FILE* f, char* line, INT32 size)
{
    return read_line_non_blank(f, line, size) == 1;
}

}  // namespace

bool c_bdd_curve_3d::c_curve_info::load(C_PCHAR path)
{
    FILE* f = c_file::fopen_by_name(path, "rt");
    if (f == nullptr) {
        ::print_error("%s : error opening file %s", "c_bdd_curve_3d::c_curve_info::load", path);
        return false;
    }
    char line[256];
    // Skips the header and the opening brace without checking their text.
    bool ok = next_counting_line(f, line, sizeof line) && next_counting_line(f, line, sizeof line);
    char text[256];
    // Once ok is false, no further line is read or applied; settings taken before the bad line
    // remain. The width 255 leaves room for the closing zero in text.
    if (ok && (ok = next_counting_line(f, line, sizeof line) &&
                    std::sscanf(line, " curve_type = \"%255[^\"]\" ;", text) == 1))
        curve_type = std::strncmp(text, "Linear", 6) == 0 ? c_curve_3d::TYPE_LINEAR : c_curve_3d::TYPE_CATMULL_ROM;
    // %s reads up to the next blank, so the blank that save writes before the semicolon is what
    // separates "ON" from it.
    if (ok && (ok = next_counting_line(f, line, sizeof line) && std::sscanf(line, " curve_loop = %255s ;", text) == 1))
        curve_loop = std::strcmp(text, "ON") == 0;
    // Read into a local first, so a rejected value never reaches curve_lod; tightness below is
    // handled the same way.
    INT32 lod = 0;
    // The level of detail sizes the computed curve: outside the range of its
    // parameter (2 .. 8192) the line is a bad one, and so is a tightness
    // that is no number.
    if (ok && (ok = next_counting_line(f, line, sizeof line) && std::sscanf(line, " curve_lod = %d ;", &lod) == 1 &&
                    lod >= LOD_MIN && lod <= LOD_MAX))
        curve_lod = lod;
    FLOAT32 tightness = 0;
    if (ok && (ok = next_counting_line(f, line, sizeof line) &&
                    std::sscanf(line, " curve_tightness = %f ;", &tightness) == 1 && std::isfinite(tightness)))
        curve_tightness = tightness;
    c_file::FCLOSE(f);
    if (!ok)
        debug_break("bad format in file %s", path);
    return ok;
}

namespace {

// The two names of a curve files pass, taken from the calling thread's
// stack of file names and given back at its end: curve 1's data file and
// its settings file; the numbered curves' names are formed from them.
class curve_pass_names {
public:
    // Members are initialised in the order they are declared, so data is pushed first and info
    // second.
    curve_pass_names(const std::string& data, const std::string& info)
        : _data(fname_stack_push(data.c_str())), _info(fname_stack_push(info.c_str()))
    {
    }
    ~curve_pass_names()
    {
        // One pop for each push of the constructor. Whatever is pushed during the object's life
        // must be popped before it ends.
        fname_stack_pop();
        fname_stack_pop();
    }
    // A copy would pop the same two names a second time.
    curve_pass_names(const curve_pass_names&) = delete;
    curve_pass_names& operator=(const curve_pass_names&) = delete;

    C_PCHAR data() const { return _data->c_str(); }
    C_PCHAR info() const { return _info->c_str(); }
    // The names of curve id.
    std::string data_of(INT32 id) const { return numbered_name(_data->c_str(), id); }
    std::string info_of(INT32 id) const { return numbered_name(_info->c_str(), id); }

private:
    o_str* _data;
    o_str* _info;
};

}  // namespace

INT32 c_bdd_curve_3d::save_do_after(C_PCHAR fname)
{
    if (!curve_load_save)
        return 0;
    // Paired with the vfile_pop at the end; a return added in between would have to pop as well.
    c_file::vfile_push_off();
    const std::string base = curve_file_base(fname);
    const curve_pass_names names(curve_file_name(base, "curve_data", 1), curve_file_name(base, "curve_info", 1));
    // The numbered files that exist, from one listing of the folder each.
    std::vector<bool> data_on_disk(static_cast<size_t>(CURVE_ID_MAX) + 1, false);
    // One slot more than the highest id, so an id indexes directly; slot 0 stays unused.
    std::vector<bool> info_on_disk(static_cast<size_t>(CURVE_ID_MAX) + 1, false);
    numbered_files(names.data(), data_on_disk);
    numbered_files(names.info(), info_on_disk);
    for (INT32 id = 1; id <= CURVE_ID_MAX; id++) {
        const c_curve_3d* curve = curves.find(id);
        // A curve without points is treated like one that doesn't exist: its files are removed.
        const bool has_points = curve && curve->nb_control_points > 0;
        if (!has_points && !data_on_disk[static_cast<size_t>(id)] && !info_on_disk[static_cast<size_t>(id)])
            continue;
        const std::string data = names.data_of(id);
        const std::string info = names.info_of(id);
        if (has_points) {
            // A data file that can't be opened is skipped: the file layer's
            // own line says so.
            curve->save(data.c_str());
            // Without a settings record an old settings file is removed, or the next load would
            // apply it to this curve.
            if (const c_curve_info* record = infos.find(id))
                record->save(info.c_str());
            else if (info_on_disk[static_cast<size_t>(id)])
                std::remove(info.c_str());
        } else {
            // Files left behind by an emptied curve would bring it back at the next load.
            if (data_on_disk[static_cast<size_t>(id)])
                std::remove(data.c_str());
            if (info_on_disk[static_cast<size_t>(id)])
                std::remove(info.c_str());
        }
    }
    c_file::vfile_pop();
    return 0;
}

bool c_bdd_curve_3d::save_when_empty()
{
    if (!curve_load_save)
        return false;
    // One curve with points is enough to ask for a save.
    for (INT32 id = 1; id <= CURVE_ID_MAX; id++)
        if (const c_curve_3d* curve = curves.find(id); curve && curve->nb_control_points > 0)
            return true;
    return false;
}

namespace {

// Calls visit with what follows "name." in the name of each file of name's
// folder that matches "name.*" (sub-folders skipped).
template <class F>
void walk_numbered(C_PCHAR name, F&& visit)
{
    const std::string n = name;
    const size_t slash = n.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : n.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? n : n.substr(slash + 1);
    c_dir_parser dir(folder.c_str(), (leaf + ".*").c_str());
    while (dir.next_file()) {
        // The name is compared again after the pattern match. Once the prefix has matched, the
        // index leaf.size() is at most the closing zero, so reading it stays inside the string.
        C_PCHAR file = dir.get_name();
        if (file == nullptr || std::strncmp(file, leaf.c_str(), leaf.size()) != 0 || file[leaf.size()] != '.')
            continue;
        // For the leaf "b.curve_data" and the file "b.curve_data.0012", visit gets "0012".
        visit(file + leaf.size() + 1);
    }
}

// The number of up to 4 decimal digits at the start of text (0 without a
// digit); count gets the digits read.
INT32 leading_number(const char* text, INT32& count)
{
    INT32 value = 0;
    count = 0;
    // Stops after four digits, so the value can't exceed 9999: "00123" gives 12 with a count of 4.
    while (count < 4 && text[count] >= '0' && text[count] <= '9')
        value = value * 10 + (text[count++] - '0');
    return value;
}

}  // namespace

// found needs CURVE_ID_MAX + 1 entries. Entries are only ever set to true, so the caller clears
// them beforehand.
void c_bdd_curve_3d::numbered_files(C_PCHAR name, std::vector<bool>& found)
{
    // Curve 1's file has no number.
    if (c_file::is_exist_low(name))
        found[1] = true;
    walk_numbered(name, [&](const char* digits) {
        INT32 count = 0;
        // "0012" marks 12, while "12" and "0012.bak" are passed over, and so is "0001", since
        // curve 1's name carries no number.
        const INT32 id = leading_number(digits, count);
        // Only names that end after their four digits are curve files.
        if (count == 4 && digits[4] == 0 && id >= 2 && id <= CURVE_ID_MAX)
            found[static_cast<size_t>(id)] = true;
    });
}

INT32 c_bdd_curve_3d::count_numbered_files(C_PCHAR name)
{
    // The result is the highest number found, not how many files there are: ".0002" and ".0007"
    // give 7, and no numbered file gives 0.
    INT32 highest = 0;
    walk_numbered(name, [&](const char* digits) {
        INT32 count = 0;
        highest = std::max(highest, leading_number(digits, count));
    });
    return highest;
}

INT32 c_bdd_curve_3d::load_do_after(C_PCHAR fname)
{
    if (!curve_load_save)
        return 0;
    c_file::vfile_push_off();
    const std::string base = curve_file_base(fname);
    const curve_pass_names names(curve_file_name(base, "curve_data", 1), curve_file_name(base, "curve_info", 1));
    // Takes the higher of the two kinds, so a curve with just one of its files is still reached.
    // Gaps do no harm, as the loop tests each file.
    INT32 last = std::max(count_numbered_files(names.data()), count_numbered_files(names.info()));
    // Curve 1's files have no number and don't show in the count, so the loop must run at least
    // once.
    if (last < 1)
        last = 1;
    // Nothing is emptied first: a curve whose files are missing, or whose id
    // is above the last numbered file, keeps what it held.
    for (INT32 id = 1; id <= last && id <= CURVE_ID_MAX; id++) {
        const std::string data = names.data_of(id);
        const std::string info = names.info_of(id);
        const bool data_here = !ends_nil(data) && c_file::is_exist_low(data.c_str());
        const bool info_here = !ends_nil(info) && c_file::is_exist_low(info.c_str());
        if (data_here)
            curves.make(id)->load(data.c_str());
        // The settings come after the data, so apply_info_of works on the curve with its points
        // already loaded.
        if (info_here) {
            infos.make(id)->load(info.c_str());
            apply_info_of(id);
        }
    }
    c_file::vfile_pop();
    // Loading may have changed the current curve or created it, so the binding is renewed after
    // the loop.
    rebind_current();
    return 0;
}
