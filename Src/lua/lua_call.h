#pragma once
// Protected calls with the traceback message handler, the traceback records
// and text, the error report (console lines, error dialog, editor, error
// counters), the reports of failed calls and of returned values, chunk
// loading and the stack dump.
//
// All of it runs under the state lock (lua_state.h); the records, buffers
// and the wrapper stack are process-wide.
#include <vector>

#include "base/types.h"
#include "lua/lua_check.h"

struct lua_State;
class c_obj_ui;

// Levels of the traceback records.
constexpr INT32 LUA_TRACEBACK_LEVELS = 64;
// The collect buffer is filled up to this mark.
constexpr INT32 LUA_COLLECT_MARK = 7168;
// Room of the traceback text.
constexpr INT32 LUA_TRACEBACK_TEXT_SIZE = 128 * 1024;

// ---------------------------------------------------------------------------
// The stack of objects on whose behalf Lua runs (innermost last; null
// entries for calls made without an object).

void lua_wrap_stack_push(c_obj_ui* obj);
void lua_wrap_stack_pop();
// The top entry, or null when empty.
c_obj_ui* lua_wrap_stack_top();
INT32 lua_wrap_stack_depth();
// Turns every entry of that object into a null entry (the object is being
// destroyed while Lua runs on its behalf).
void lua_wrap_stack_forget(c_obj_ui* obj);

// Pushes an entry for a scope.
class lua_wrap_stack_entry {
public:
    explicit lua_wrap_stack_entry(c_obj_ui* obj) { lua_wrap_stack_push(obj); }
    ~lua_wrap_stack_entry() { lua_wrap_stack_pop(); }
    lua_wrap_stack_entry(const lua_wrap_stack_entry&) = delete;
    lua_wrap_stack_entry& operator=(const lua_wrap_stack_entry&) = delete;
};

// ---------------------------------------------------------------------------
// Protected calls

// The function and its arguments on the stack as for lua_pcall; gives the
// call's status (0 success). On failure the error value (the traceback text
// when the handler ran) is on top of the stack.
int lua_pcall_report(const lua_context& context, int nargs, int nresults);
// The message handler: the error message in, the message with Lua's stack
// traceback out.
int lua_traceback(lua_State* L);
// Fills the records from the current stack (the handler's first half).
void lua_traceback_record(const lua_context& context);
// The text built from the records; also sets the error line and file.
C_PCHAR lua_traceback_text();
INT32 lua_traceback_count();
INT32 lua_error_line();
C_PCHAR lua_error_file();
void lua_traceback_clear();

// ---------------------------------------------------------------------------
// Reports

// Prints (and, when enabled, shows) the report of the error value on top of
// the stack, pops it, and counts the error. The reports follow the repeat
// rule (base/print_repeat.h) keyed by the report's text and the script file
// and line the error came from: a report from the same place again is only
// counted, whatever its message says, and "<text> (repeated %d times)" is
// told 1 s, 10 s and 60 s after it, then every 10 minutes, and before the
// next report printed in full.
void lua_report_error(const lua_context& context, C_PCHAR text, bool editor_allowed);
// Forgets the reports' places and their counts (a new Lua state, tests).
void lua_error_flood_reset();
// Tells the counts of the reports and of lua_print_error not told yet.
void lua_error_flood_flush();
// "ERROR ..." report of a failed call or compilation. detail, function and
// field may be null.
void lua_report_call_error(const lua_context& context, C_PCHAR kind, C_PCHAR detail, C_PCHAR function,
                           C_PCHAR field);
// Reports of what a successful call returned (the values on the stack, top
// first): printed under the script prefix, never counted as an error and
// never shown in the error dialog. The value on top is popped.
void lua_report_returned(const lua_context& context, C_PCHAR function);
void lua_report_returned_arg(const lua_context& context, C_PCHAR function, C_PCHAR argument);

// The title of the last error dialog.
C_PCHAR lua_report_title();
// The cleaned lines of the last reported message.
C_PCHAR lua_report_collect();

// ---------------------------------------------------------------------------
// Chunks and the stack

// Compiles the text as one chunk named chunk_name ("?" when null) and leaves
// the chunk, or the error message, on the stack. The library's load status.
int lua_load_chunk(const lua_context& context, C_PCHAR text, size_t length, C_PCHAR chunk_name);
// Prints the values on the stack (verbose level).
void lua_stack_dump(const lua_context& context, C_PCHAR label, bool quiet);
