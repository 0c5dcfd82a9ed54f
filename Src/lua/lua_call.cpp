// Protected Lua calls with their traceback, the error report, the reports of
// failed calls and returned values, chunk loading and the stack dump.
// View thread only (the thread that runs Lua).
#include "lua/lua_call.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "platform/event.h"
#include "lua/lua_gol_state.h"
#include "lua/lua_master.h"
#include "lua/lua_wrap.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"

namespace {

// One traceback record: what the debug interface gives for "Snl", with its
// texts copied (the strings of a chunk may be collected before the report
// reads the record).
struct traceback_record {
    char name[256];
    char namewhat[32];
    char what[16];
    char source[520];
    char short_src[LUA_IDSIZE];
    bool source_has_line_feed;
    int currentline;
    int linedefined;
    int lastlinedefined;
};

traceback_record records[LUA_TRACEBACK_LEVELS];
INT32 record_count = 0;

INT32 error_line = 0;
char error_file[520] = "";

char traceback_text[LUA_TRACEBACK_TEXT_SIZE];

// Room of the collect buffer: the mark, one last segment (cut to fit) and
// its line feed.
constexpr INT32 COLLECT_SIZE = 16 * 1024;
char collect[COLLECT_SIZE];
INT32 collect_length = 0;

char report_title[512] = "";

// The objects' references (0: none), read back through the object table at
// each use: an object may be destroyed while Lua runs on its behalf, and its
// slot taken again.
std::vector<UINT64> wrap_stack;

// The same error again and again (a script failing every frame) follows the
// repeat rule of the script errors (lua_error_repeat), keyed by the report's
// text (what was called), the script file and line the error came from and
// the error's message: two different errors of one line (or of two texts
// run as one chunk, such as the network's "osc") are each said. A place
// says at most REPORT_PLACE_MESSAGES_MAX different messages in full within
// the quiet time; past them, its other messages are counted together, so a
// message whose numbers change every frame stays a few lines a minute.
// Under the Lua locks, as the reports.
constexpr INT32 REPORT_PLACE_MESSAGES_MAX = 4;
constexpr size_t REPORT_PLACES_KEPT_MAX = 1024;
struct report_place_rec {
    INT32 said = 0;      // different messages said in full since since_ns
    INT64 since_ns = 0;  // the first of them
};
std::unordered_map<std::string, report_place_rec> report_place_messages;

// The site of the last failed call and when it failed (its "Lua pcall
// Failed" line is said once for a failure that repeats).
std::string last_failed_site;
INT64 last_failed_ns = 0;

// A chunk's name as a report prints it: "[string x]" reads "x".
void strip_string_mark(std::string& line)
{
    if (line.compare(0, 8, "[string ") != 0)
        return;
    line.erase(0, 8);
    const size_t bracket = line.find(']', 1);
    if (bracket != std::string::npos)
        line.erase(bracket, 1);
}

// The count line of a report: the text kept with it (counted_text), which
// holds the report's prefix and begins with the message it counts.
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_line_prefixed(nullptr, "%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The message on top of the stack ("" when none).
std::string top_message(lua_State* L)
{
    if (lua_gettop(L) == 0 || lua_isnil(L, -1))
        return std::string();
    const char* message = lua_tostring(L, -1);
    return message ? std::string(message) : std::string();
}

// What a report's count line names: the report's prefix, the first line of
// its message as the report prints it (its "chunk:line:" head and text),
// then the report's own text; the report's text alone when there is no
// message.
std::string counted_text(lua_State* L, C_PCHAR prefix, C_PCHAR text)
{
    std::string message = top_message(L);
    for (size_t i = 0; i < message.size(); i++)
        if (static_cast<unsigned char>(message[i]) < 32) {
            message.erase(i);
            break;
        }
    strip_string_mark(message);
    std::string title = text ? text : "";
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    std::string counted = prefix;
    if (message.empty())
        return counted + title;
    counted += message;
    if (!title.empty())
        counted += " : " + title;
    return counted;
}

// The first line of a message, without its control bytes.
std::string report_first_line(std::string message)
{
    for (size_t i = 0; i < message.size(); i++)
        if (static_cast<unsigned char>(message[i]) < 32) {
            message.erase(i);
            break;
        }
    return message;
}

std::string error_site(lua_State* L);

// What the count line of a place's other messages names: the report's
// prefix, the place ("chunk:line:") of its first line and the report's own
// text.
std::string report_other_messages_text(lua_State* L, C_PCHAR prefix, C_PCHAR text)
{
    std::string title = text ? text : "";
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    std::string head = error_site(L);
    strip_string_mark(head);
    std::string counted = prefix;
    counted += head.empty() ? std::string("other messages") : head + ": other messages";
    if (!title.empty())
        counted += " : " + title;
    return counted;
}

// True when a place may say one more different message in full (it is
// counted); false when it said REPORT_PLACE_MESSAGES_MAX within the quiet
// time.
bool report_place_has_room(const std::string& place)
{
    const INT64 now = print_repeats_now();
    if (report_place_messages.size() >= REPORT_PLACES_KEPT_MAX &&
        report_place_messages.find(place) == report_place_messages.end()) {
        std::erase_if(report_place_messages,
                      [now](const auto& entry) { return now - entry.second.since_ns >= c_print_repeat::QUIET_NS; });
        if (report_place_messages.size() >= REPORT_PLACES_KEPT_MAX)
            return false;
    }
    report_place_rec& rec = report_place_messages[place];
    if (rec.said == 0 || now - rec.since_ns >= c_print_repeat::QUIET_NS)
        rec = {0, now};
    if (rec.said >= REPORT_PLACE_MESSAGES_MAX)
        return false;
    rec.said++;
    return true;
}

// Where an error came from: the first script line of the recorded stack
// (the handler's records), else the "chunk:line:" head of the message, else
// "" (no script place is known: the report's text, the function called,
// is then the site).
std::string error_site(lua_State* L)
{
    for (INT32 i = 0; i < record_count; i++)
        if (records[i].currentline >= 1)
            return std::string(records[i].short_src) + ":" + std::to_string(records[i].currentline);
    const std::string message = top_message(L);
    for (size_t colon = message.find(':'); colon != std::string::npos; colon = message.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            end++;
        if (end > colon + 1 && end < message.size() && message[end] == ':')
            return message.substr(0, end);
    }
    return std::string();
}

void copy_text(char* destination, size_t size, const char* source)
{
    std::snprintf(destination, size, "%s", source ? source : "");
}

// Appends to a fixed buffer, cutting at its end.
void append_format(char* buffer, size_t size, size_t& length, const char* format, ...) QVK_PRINTF(4, 5);
void append_format(char* buffer, size_t size, size_t& length, const char* format, ...)
{
    if (length + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer + length, size - length, format, args);
    va_end(args);
    if (written < 0)
        return;
    length += static_cast<size_t>(written);
    if (length >= size)
        length = size - 1;
}

// Appends a segment and its line feed while there is room; a segment longer
// than the room left is cut there, before a character of several bytes
// rather than inside it. A full buffer takes nothing more.
void collect_append(const char* bytes, size_t n)
{
    const INT32 room = COLLECT_SIZE - 2 - collect_length;
    if (room <= 0)
        return;
    if (n > static_cast<size_t>(room)) {
        n = static_cast<size_t>(room);
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(collect + collect_length, bytes, n);
    collect_length += static_cast<INT32>(n);
    collect[collect_length++] = '\n';
    collect[collect_length] = 0;
}

c_lua_wrap* top_wrapper()
{
    c_obj_ui* top = lua_wrap_stack_top();
    if (top && strcasecmp(top->get_class_name(), "lua_wrap") == 0)
        return static_cast<c_lua_wrap*>(top);
    return nullptr;
}

// Prints the value on top of the stack under the prefix, one line per
// segment (a control character, below 32, ends a segment; the bytes of a
// UTF-8 letter are kept), into the collect buffer too; pops it. True when a
// message was taken.
bool print_message_lines(lua_State* L, C_PCHAR prefix)
{
    collect_length = 0;
    collect[0] = 0;
    if (lua_gettop(L) == 0 || lua_isnil(L, -1))
        return false;
    const char* message = lua_tostring(L, -1);
    bool taken = false;
    if (message) {
        taken = true;
        const char* cursor = message;
        for (;;) {
            const char* end = cursor;
            while (*end && static_cast<unsigned char>(*end) >= 32)
                end++;
            if (end > cursor) {
                std::string segment(cursor, static_cast<size_t>(end - cursor));
                strip_string_mark(segment);
                const bool past_mark = collect_length > LUA_COLLECT_MARK;
                print_line_prefixed(prefix, "%s", segment.c_str());
                collect_append(segment.data(), segment.size());
                if (past_mark)
                    break;
            }
            if (*end == 0)
                break;
            cursor = end + 1;
        }
    }
    lua_pop(L, 1);
    return taken;
}

void show_error_dialog(C_PCHAR text, bool message_taken, bool editor_allowed)
{
    c_lua_master* master = g_lua_master;
    INT32 line = -42;
    std::snprintf(report_title, sizeof report_title, "Quorvel LUA %s", text ? text : "");
    std::string message_part;
    if (message_taken) {
        const char* p = collect;
        const char* colon = std::strchr(p, ':');
        if (colon)
            p = colon + 1;
        if (record_count == 0) {
            int parsed = 0;
            if (std::sscanf(p, "%d:", &parsed) == 1)
                line = parsed;
            message_part = collect;
        } else {
            colon = std::strchr(p, ':');
            if (colon)
                p = colon + 1;
            const char* stop = std::strstr(p, "stack traceback");
            message_part.assign(p, stop ? static_cast<size_t>(stop - p) : std::strlen(p));
        }
    } else {
        message_part = "Quorvel didn't get a str with error message from lua.\nSo Wux ???";
    }
    C_PCHAR traceback = lua_traceback_text();
    if (line < 1)
        line = error_line;
    c_lua_wrap* wrapper = top_wrapper();
    bool ok;
    if (wrapper && wrapper->text_born) {
        ok = box_error_no_more(report_title, "%s\n%s\n%sin\n%s", text ? text : "", message_part.c_str(), traceback,
                               wrapper->text.c_str());
    } else {
        if (editor_allowed && master->error_trig_editor && master->error_trig_dialog) {
            if (error_file[0])
                master->trig_edit_file(error_file, line);
            else if (wrapper)
                master->trig_edit_file(wrapper->name_relative.c_str(), line);
        }
        ok = box_error_no_more(report_title, "%s\n%s\n%s", text ? text : "", message_part.c_str(), traceback);
    }
    if (!ok)
        master->error_trig_dialog = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The wrapper stack

void lua_wrap_stack_push(c_obj_ui* obj)
{
    wrap_stack.push_back(obj_ref_of(obj));
}

void lua_wrap_stack_pop()
{
    if (!wrap_stack.empty())
        wrap_stack.pop_back();
}

c_obj_ui* lua_wrap_stack_top()
{
    return wrap_stack.empty() || !is_obj_ref_valid(wrap_stack.back()) ? nullptr : obj_from_ref(wrap_stack.back());
}

INT32 lua_wrap_stack_depth()
{
    return static_cast<INT32>(wrap_stack.size());
}

void lua_wrap_stack_forget(c_obj_ui* obj)
{
    if (obj == nullptr)
        return;
    const UINT64 ref = obj_ref_of(obj);
    for (UINT64& entry : wrap_stack)
        if (entry == ref)
            entry = 0;
}

// ---------------------------------------------------------------------------
// Protected calls

namespace {

// Script calls running on this thread, the outermost first.
thread_local INT32 pcall_depth = 0;

}  // namespace

int lua_pcall_report(const lua_context& context, int nargs, int nresults)
{
    lua_State* L = context.L;
    // Every script call is a step: what it deletes, moves or empties waits
    // for the outermost step's end (object/obj_ui.h, c_obj_step).
    const c_obj_step step;
    pcall_depth++;
    if (lua_opt_print_pcall()) {
        if (c_lua_wrap* wrapper = top_wrapper())
            print_debug("pcall by %s", wrapper->name_relative.c_str());
    }
    int status;
    if (lua_opt_traceback()) {
        const int base = lua_gettop(L) - nargs;
        lua_pushcclosure(L, lua_traceback, 0);
        lua_insert(L, base);
        status = lua_pcall(L, nargs, nresults, base);
        lua_remove(L, base);
    } else {
        // No records of this call: those of an earlier failure, never
        // reported, are not this one's traceback.
        record_count = 0;
        status = lua_pcall(L, nargs, nresults, 0);
    }
    if (status != 0) {
        // Said once for a failure that repeats (its report is counted).
        std::string site = error_site(L);
        const INT64 now = system_monotonic_ns();
        if (site != last_failed_site || now - last_failed_ns >= c_print_repeat::QUIET_NS)
            print_debug("Lua pcall Failed : we trigger lua_gc() to clean");
        last_failed_site = std::move(site);
        last_failed_ns = now;
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    // What follows a script's run is the program's own drawing: a begin
    // block or a display list the script left open would take it.
    if (--pcall_depth == 0)
        qvklua::n_gol::close_left_open(L);
    return status;
}

void lua_traceback_record(const lua_context& context)
{
    lua_State* L = context.L;
    record_count = 0;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); level++) {
        lua_getinfo(L, "Snl", &ar);
        traceback_record& r = records[record_count];
        copy_text(r.name, sizeof r.name, ar.name);
        copy_text(r.namewhat, sizeof r.namewhat, ar.namewhat);
        copy_text(r.what, sizeof r.what, ar.what);
        copy_text(r.source, sizeof r.source, ar.source);
        copy_text(r.short_src, sizeof r.short_src, ar.short_src);
        r.source_has_line_feed = ar.source && std::strchr(ar.source, '\n') != nullptr;
        r.currentline = ar.currentline;
        r.linedefined = ar.linedefined;
        r.lastlinedefined = ar.lastlinedefined;
        if (++record_count == LUA_TRACEBACK_LEVELS) {
            print_error("Lua traceback support only %d level in Quorvel skipping the rest", LUA_TRACEBACK_LEVELS);
            break;
        }
    }
}

int lua_traceback(lua_State* L)
{
    lua_traceback_record(lua_context{L, nullptr});
    // Read raw: a global table whose metamethods raise (a strict mode)
    // keeps the message it is handling.
    lua_pushstring(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushstring(L, "traceback");
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

C_PCHAR lua_traceback_text()
{
    error_file[0] = 0;
    error_line = 0;
    size_t length = 0;
    traceback_text[0] = 0;
    for (INT32 i = 0; i < record_count; i++) {
        const traceback_record& r = records[i];
        if (r.currentline < 1) {
            if (std::strcmp(r.what, "C") == 0)
                append_format(traceback_text, sizeof traceback_text, length, "%s %s()", r.namewhat, r.name);
        } else {
            if (r.namewhat[0] == 0) {
                append_format(traceback_text, sizeof traceback_text, length, "%.512s\n\t%d:%.512s", r.what,
                              r.currentline, r.source);
            } else if (std::strcmp(r.namewhat, "metamethod") == 0 || std::strcmp(r.namewhat, "method") == 0 ||
                       std::strcmp(r.namewhat, "field") == 0 || std::strcmp(r.namewhat, "global") == 0 ||
                       std::strcmp(r.namewhat, "local") == 0) {
                append_format(traceback_text, sizeof traceback_text, length, "%.512s %.512s()\n\t%d:%.512s",
                              r.namewhat, r.name, r.currentline, r.source);
            } else {
                append_format(traceback_text, sizeof traceback_text, length, "%.512s\n\tline %d", r.short_src,
                              r.currentline);
            }
            if (error_line == 0 && !r.source_has_line_feed) {
                // A script read from a file is named "@" + its path.
                error_line = r.currentline;
                copy_text(error_file, sizeof error_file, r.source[0] == '@' ? r.source + 1 : r.source);
            }
        }
        append_format(traceback_text, sizeof traceback_text, length, "\n");
    }
    return traceback_text;
}

INT32 lua_traceback_count()
{
    return record_count;
}

INT32 lua_error_line()
{
    return error_line;
}

C_PCHAR lua_error_file()
{
    return error_file;
}

void lua_traceback_clear()
{
    record_count = 0;
}

// ---------------------------------------------------------------------------
// Reports

void lua_error_flood_reset()
{
    lua_error_repeat().reset();
    report_place_messages.clear();
    last_failed_site.clear();
    last_failed_ns = 0;
}

void lua_error_flood_flush()
{
    lua_error_repeat().flush();
}

void lua_report_error(const lua_context& context, C_PCHAR text, bool editor_allowed)
{
    std::string place = text ? text : "";
    place += '|';
    place += error_site(context.L);
    std::string site = place + '|' + report_first_line(top_message(context.L));
    std::string counted = counted_text(context.L, lua_print_prefix_following(), text);
    c_print_repeat& rule = lua_error_repeat();
    if (!rule.seen_recently(site) && !report_place_has_room(place)) {
        // A place past its different messages: the others counted as one.
        site = place + "|\n";
        counted = report_other_messages_text(context.L, lua_print_prefix_following(), text);
    }
    if (!rule.admit(site, tell_repeats, counted)) {
        // The same site again: counted, not printed, no dialog.
        if (lua_gettop(context.L) > 0 && !lua_isnil(context.L, -1))
            lua_pop(context.L, 1);
        record_count = 0;
        lua_master_count_error();
        return;
    }
    C_PCHAR prefix = lua_print_prefix_next();
    // Admitted by the rule above: its lines are never held back by the print
    // layer's (two errors of one place share their title and traceback).
    print_unheld admitted;
    print_line_prefixed(prefix, "%s", text ? text : "");
    const bool taken = print_message_lines(context.L, prefix);
    // The dialog and the editor are the view thread's, where every script
    // runs (an entry from elsewhere is refused before it runs).
    c_lua_master* master = g_lua_master;
    if (master && master->error_trig_dialog && c_obj_ui::on_tree_thread())
        show_error_dialog(text, taken, editor_allowed);
    record_count = 0;
    lua_master_count_error();
}

void lua_report_call_error(const lua_context& context, C_PCHAR kind, C_PCHAR detail, C_PCHAR function,
                           C_PCHAR field)
{
    char text[1400];
    if (kind == nullptr)
        kind = "";
    if (detail == nullptr)
        std::snprintf(text, sizeof text, "ERROR %.64s : ", kind);
    else if (function == nullptr)
        std::snprintf(text, sizeof text, "ERROR %.64s : %.512s ", kind, detail);
    else if (field == nullptr)
        std::snprintf(text, sizeof text, "ERROR %.64s : %.256s(\"%.256s\") ", kind, detail, function);
    else
        std::snprintf(text, sizeof text, "ERROR %.64s : %.256s(\"%.256s.%.256s\") ", kind, detail, function, field);
    console_color_red();
    lua_report_error(context, text, std::strcmp(kind, "COMPILE FILE") != 0);
    console_color_default();
}

namespace {

// A successful call's result: printed like a report, never counted.
void report_returned_text(const lua_context& context, C_PCHAR text)
{
    C_PCHAR prefix = lua_print_prefix_next();
    print_line_prefixed(prefix, "%s", text);
    print_message_lines(context.L, prefix);
}

}  // namespace

void lua_report_returned(const lua_context& context, C_PCHAR function)
{
    o_str* name = fname_stack_push(function ? function : "");
    name->add(" returned");
    report_returned_text(context, name->c_str());
    fname_stack_pop();
}

void lua_report_returned_arg(const lua_context& context, C_PCHAR function, C_PCHAR argument)
{
    o_str* name = fname_stack_push(function ? function : "");
    name->add("(\"");
    name->add(argument ? argument : "");
    name->add("\") returned");
    report_returned_text(context, name->c_str());
    fname_stack_pop();
}

C_PCHAR lua_report_title()
{
    return report_title;
}

C_PCHAR lua_report_collect()
{
    return collect;
}

// ---------------------------------------------------------------------------
// Chunks and the stack

namespace {

struct chunk_reader_data {
    const char* text;
    size_t length;
    bool done;
};

const char* chunk_reader(lua_State*, void* data, size_t* size)
{
    chunk_reader_data* reader = static_cast<chunk_reader_data*>(data);
    if (reader->done) {
        *size = 0;
        return nullptr;
    }
    reader->done = true;
    *size = reader->length;
    return reader->text;
}

}  // namespace

int lua_load_chunk(const lua_context& context, C_PCHAR text, size_t length, C_PCHAR chunk_name)
{
    lua_State* L = context.L;
    if (chunk_name == nullptr)
        chunk_name = "?";
    // The script's name as the user knows it: a file's chunk name carries
    // Lua's "@" in front of it.
    if (lua_opt_print_compile())
        print_debug("Lua compile %s", chunk_name[0] == '@' ? chunk_name + 1 : chunk_name);
    chunk_reader_data reader{text ? text : "", text ? length : 0, false};
    const int status = lua_load(L, chunk_reader, &reader, chunk_name);
    if (status != 0)
        lua_gc(L, LUA_GCCOLLECT, 0);
    return status;
}

void lua_stack_dump(const lua_context& context, C_PCHAR label, bool quiet)
{
    lua_State* L = context.L;
    const int count = lua_gettop(L);
    const bool labelled = label && label[0];
    if (count == 0) {
        if (quiet)
            return;
        if (labelled)
            print_verbose("lua stack : %s", label);
        print_verbose("lua stack is empty");
        return;
    }
    if (labelled)
        print_verbose("lua stack %d element : %s", count, label);
    else
        print_verbose("lua stack have %d elements", count);
    for (int i = 1; i <= count; i++) {
        const int type = lua_type(L, i);
        const unsigned address = static_cast<unsigned>(reinterpret_cast<uintptr_t>(lua_topointer(L, i)));
        switch (type) {
        case LUA_TNIL:
            print_verbose("nil");
            break;
        case LUA_TBOOLEAN:
            print_verbose("bool\t`%s'", lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            print_verbose("number\t%g", lua_tonumber(L, i));
            break;
        case LUA_TSTRING:
            print_verbose("string\t`%s'", lua_tostring(L, i));
            break;
        case LUA_TTABLE:
            print_verbose("table\t0x%x", address);
            break;
        case LUA_TFUNCTION:
            print_verbose("function\t0x%x", address);
            break;
        case LUA_TTHREAD:
            print_verbose("thread\t0x%x", address);
            break;
        case LUA_TLIGHTUSERDATA:
        case LUA_TUSERDATA:
            print_verbose("userdata\t0x%x", address);
            break;
        default:
            print_verbose("\t%s", lua_typename(L, type));
            break;
        }
    }
}
