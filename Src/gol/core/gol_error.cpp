// GL error report, debug output and the GL prints, and the start setting
// that asks for a debug context. View thread only (the thread that holds the
// GL context).
#include "gol/core/gol_error.h"

#include <cstdarg>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "platform/event.h"

// Prints the GL layer's messages, turns GL error codes into reports that don't flood the console,
// and drives the GL debug output. Code that calls GL ends with check_point, which takes a pending
// error and hands it to check_error to print and empty the queue. For debug output,
// check_debug_output comes first: it picks the set of entry points and installs the callback if
// start_with_debug is set by then. debug_output_update later sends GL only the switches that
// differ from debug_applied, and debug_output_disable removes the callback.
bool start_with_debug = false;

namespace {

const char* const GL_PREFIX = "# OpenGL : ";
const char* const GL_PREFIX_TAB = "# OpenGL : \t";
const char* const GL_PREFIX_INDENT = "# OpenGL :     ";

// The prints that build their line in the current history line.
void print_gl_line_v(C_PCHAR prefix, bool cyan, C_PCHAR format, va_list args)
{
    // Declared first so that it outlives the switch back to the default colour: colour, line and
    // reset all fall within its scope.
    print_guard guard;
    if (cyan)
        console_color_cyan();
    print_line_prefixed_v(prefix, format, args);
    if (cyan)
        console_color_default();
}

}  // namespace

void print_gl_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    // Errors take the error print's path, not print_gl_line_v, which serves the ordinary lines.
    print_error_v(GL_PREFIX, format, args);
    va_end(args);
}

void print_gl_bad_news(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_v(0, format, args);
    va_end(args);
}

void print_gl(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_line_v(GL_PREFIX, false, format, args);
    va_end(args);
}

void print_gl_info(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_line_v(GL_PREFIX, true, format, args);
    va_end(args);
}

void print_gl_tab(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_line_v(GL_PREFIX_TAB, false, format, args);
    va_end(args);
}

void print_gl_indent(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_line_v(GL_PREFIX_INDENT, false, format, args);
    va_end(args);
}

namespace GOL {

bool b_debug_output_can = false;
// True only when the extension is there and start_with_debug was set at the time of the check.
// debug_output_update and debug_output_disable do nothing without it.
bool b_debug_output_use = false;
// Whether the callback is installed in GL at present, as opposed to debug_callback, which is what
// the settings ask for.
bool b_debug_callback_on = false;
// The switches as last sent to GL. A value equal to the wanted one is not sent, so its starting
// values have to agree with the state GL starts in.
debug_applied_rec debug_applied;

namespace {

// Only GL_ARB_debug_output found: its own entry points.
bool debug_output_arb = false;

// Both extensions give the same signature.
void debug_callback_install(bool on)
{
    // A null function removes the callback. debug_output_arb must be settled before the first
    // call, as it selects the entry point.
    GLDEBUGPROC fn = on ? &debug_message_callback : nullptr;
    if (debug_output_arb)
        qgl::glDebugMessageCallbackARB(fn, nullptr);
    else
        qgl::glDebugMessageCallback(fn, nullptr);
}

// With a count of 0 and null ids the switch covers every message of that source and type. With
// ids, GL demands a definite source and type and GL_DONT_CARE as the severity, which is why the
// severity is fixed here.
void debug_control(GLenum source, GLenum type, GLsizei count, const GLuint* ids, bool enabled)
{
    if (debug_output_arb)
        qgl::glDebugMessageControlARB(source, type, GL_DONT_CARE, count, ids, enabled ? GL_TRUE : GL_FALSE);
    else
        qgl::glDebugMessageControl(source, type, GL_DONT_CARE, count, ids, enabled ? GL_TRUE : GL_FALSE);
}

// One message type and its id switches: sends the type-wide control, then
// each id, when any switch differs from what GL was last given.
void debug_group_update(GLenum type, bool wanted, bool& applied, const GLuint* ids, bool* const* id_wanted,
                        bool* id_applied, int id_nb)
{
    bool changed = wanted != applied;
    for (int i = 0; i < id_nb; i++)
        if (*id_wanted[i] != id_applied[i])
            changed = true;
    if (!changed)
        return;
    applied = wanted;
    // The type-wide control overrides the state of every id of that type, so it goes first and all
    // ids are sent again after it. If only the second id changed while the first is off, skipping
    // the first would leave it switched back on. An id that is wanted is enabled even when its
    // type is off.
    debug_control(GL_DONT_CARE, type, 0, nullptr, wanted);
    for (int i = 0; i < id_nb; i++) {
        id_applied[i] = *id_wanted[i];
        // The source is named here because GL rejects GL_DONT_CARE as the source when ids are
        // given.
        debug_control(GL_DEBUG_SOURCE_API, type, 1, &ids[i], id_applied[i]);
    }
}

// The same GL error at the same check, frame after frame: the repeat rule
// (base/print_repeat.h) keyed by the place, the caller and the error.
// View thread (the GL context's thread).
c_print_repeat error_repeat;

// Passed to error_repeat.admit as the printer for repeats that were counted instead of shown.
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_gl_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

C_PCHAR get_error_name(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "UNKNOWN GL ERROR";
    }
}

C_PCHAR get_type_name(GLenum type)
{
    switch (type) {
    case GL_BYTE: return "BYTE";
    case GL_UNSIGNED_BYTE: return "UNSIGNED_BYTE";
    case GL_SHORT: return "SHORT";
    case GL_UNSIGNED_SHORT: return "UNSIGNED_SHORT";
    case GL_INT: return "INT";
    case GL_UNSIGNED_INT: return "UNSIGNED_INT";
    case GL_FLOAT: return "FLOAT";
    case GL_2_BYTES: return "2_BYTES";
    case GL_3_BYTES: return "3_BYTES";
    case GL_4_BYTES: return "4_BYTES";
    case GL_DOUBLE: return "DOUBLE";
    case GL_HALF_FLOAT: return "HALF_FLOAT";
    default: return "Quorvel don't know this GL enum";
    }
}

// Size in bytes of one component; a caller multiplies by the number of components. The packed
// GL_2_BYTES to GL_4_BYTES types are not handled.
INT32 get_byte_nb_from_type(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FIXED: return 4;
    case GL_DOUBLE: return 8;
    default:
        // An unknown type stops in the debugger; if execution goes on, the caller gets 8, the
        // largest size in the table.
        debug_break("GLenum type not supported 0x%08x", type);
        return 8;
    }
}

void error_flood_reset()
{
    error_repeat.reset();
}

// `first` is an error the caller has already taken from GL with glGetError; reading it again here
// would lose it.
void check_error(GLenum first, C_PCHAR caller)
{
    GLenum code = first;
    GLenum last = first;
    INT32 counter = 0;
    C_PCHAR where = get_print_where();
    std::string key = where ? where : "";
    // The separators keep the three parts apart. The same error from another caller, or another
    // error from the same one, makes a different key and is counted on its own.
    key += '|';
    key += caller ? caller : "";
    key += '|';
    key += get_error_name(first);
    // A refused report prints nothing, but pending errors must still be removed or the next
    // check_point would blame them on its own caller. The limit of 8 reads ends the loop if GL
    // keeps returning an error, as it can without a usable context.
    if (!error_repeat.admit(key, tell_repeats)) {
        // Counted; the GL error queue is still emptied.
        for (INT32 i = 0; i < 8 && qgl::glGetError() != GL_NO_ERROR; i++) {
        }
        return;
    }
    for (;;) {
        print_gl_error("GL Error in %s : %s : %s", where, caller ? caller : "", get_error_name(code));
        code = qgl::glGetError();
        // A new code gets an allowance of 8 lines. If GL returns A once and then B without end, A
        // is printed once and B eight times, the counter falling from 8 to 0, and then the loop
        // gives up. The counter starts at 0, so an immediate repeat of the first code ends it
        // after one line.
        if (code != last) {
            last = code;
            counter = 8;
        } else if (--counter <= 0) {
            print_gl_error("GL looping on the same error, Quorvel now stop to print this error.");
            return;
        }
        if (code == GL_NO_ERROR)
            return;
    }
}

bool check_point(C_PCHAR caller)
{
    // While checking is off the GL queue is left unread, so false does not mean that no error
    // occurred. Errors from that time show up at the first check after it is turned on, under that
    // caller's name.
    if (!error_check)
        return false;
    GLenum code = qgl::glGetError();
    if (code == GL_NO_ERROR)
        return false;
    check_error(code, caller);
    return true;
}

void get_integer(GLenum name, GLint* destination)
{
    if (destination == nullptr) {
        debug_break("%s() called with a null destination", "GOL::get_integer");
        return;
    }
    // A failed query leaves the destination untouched, so callers preset it. The destination must
    // have room for all the values the name returns.
    qgl::glGetIntegerv(name, destination);
    // Also picks up an error left by an earlier unchecked call, which is then reported under this
    // name.
    check_point("GOL::get_integer");
}

C_PCHAR get_boolean_text(GLenum name)
{
    // Room for one value only: use it with names that return a single boolean, not with
    // GL_COLOR_WRITEMASK, which returns four. A name GL refuses reads as "OFF".
    GLboolean value = GL_FALSE;
    qgl::glGetBooleanv(name, &value);
    return value ? "ON" : "OFF";
}

C_PCHAR get_debug_source_name(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "WINDOW_SYSTEM";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "SHADER_COMPILER";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "THIRD_PARTY";
    case GL_DEBUG_SOURCE_APPLICATION: return "APPLICATION";
    case GL_DEBUG_SOURCE_OTHER: return "OTHER";
    default: return "UNDEFINED";
    }
}

C_PCHAR get_debug_type_name(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "ERROR";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "DEPRECATED_BEHAVIOR";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "UNDEFINED_BEHAVIOR";
    case GL_DEBUG_TYPE_PORTABILITY: return "PORTABILITY";
    case GL_DEBUG_TYPE_PERFORMANCE: return "PERFORMANCE";
    case GL_DEBUG_TYPE_OTHER: return "OTHER";
    case GL_DEBUG_TYPE_MARKER: return "MARKER";
    case GL_DEBUG_TYPE_PUSH_GROUP: return "PUSH_GROUP";
    case GL_DEBUG_TYPE_POP_GROUP: return "POP_GROUP";
    default: return "UNDEFINED";
    }
}

C_PCHAR get_debug_severity_name(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "NOTIFICATION";
    case GL_DEBUG_SEVERITY_HIGH: return "HIGH";
    case GL_DEBUG_SEVERITY_MEDIUM: return "MEDIUM";
    case GL_DEBUG_SEVERITY_LOW: return "LOW";
    default: return "UNDEFINED";
    }
}

// Called by GL itself, so it must make no GL call; it only counts and prints. `length` can be
// ignored because GL ends the message with a zero.
void APIENTRY debug_message_callback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                     const GLchar* message, const void* user_param)
{
    (void)length;
    (void)user_param;
    // Counted before the severity filter, so hidden messages use up numbers too: if the fifth and
    // sixth are hidden, the next line printed starts with 7.
    ++debug_callback_nb;
    // A severity not listed below is shown, and counted only in the total.
    bool show = true;
    switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION:
        ++debug_severity_notification_nb;
        show = debug_severity_notification_show;
        break;
    case GL_DEBUG_SEVERITY_HIGH:
        ++debug_severity_high_nb;
        show = debug_severity_high_show;
        break;
    case GL_DEBUG_SEVERITY_MEDIUM:
        ++debug_severity_medium_nb;
        show = debug_severity_medium_show;
        break;
    case GL_DEBUG_SEVERITY_LOW:
        ++debug_severity_low_nb;
        show = debug_severity_low_show;
        break;
    default: break;
    }
    if (!show)
        return;
    print_error("%u, debug  %s, type = %s, severity = %s, id = %d", (unsigned)debug_callback_nb,
                get_debug_source_name(source), get_debug_type_name(type), get_debug_severity_name(severity),
                (int)id);
    // The driver's text is passed as an argument, never as the format, so a percent sign in it
    // prints as it is.
    print_error_where("%s", message ? message : "");
}

void check_debug_output()
{
    bool khr = is_extension_supported("GL_KHR_debug");
    // The ARB extension is looked up only when the KHR one is missing, so KHR is preferred and no
    // needless "not found" line appears.
    bool arb = !khr && is_extension_supported("GL_ARB_debug_output");
    if (!khr && !arb) {
        print_gl_bad_news("Need version %d.%d at minimum or extension %s or %s", 0, 0, "GL_KHR_debug",
                          "GL_ARB_debug_output");
        b_debug_output_can = false;
        b_debug_output_use = false;
        return;
    }
    // Set before the callback is installed below, which reads it to choose between the two sets of
    // entry points.
    debug_output_arb = !khr;
    b_debug_output_can = true;
    if (start_with_debug) {
        b_debug_output_use = true;
        // Synchronous output makes GL run the callback on the calling thread, before the offending
        // call returns. The plain counters in the callback and the place it prints depend on that.
        qgl::glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        debug_callback_install(true);
        b_debug_callback_on = true;
    } else {
        // The extension is there but stays unused; setting start_with_debug after this point has
        // no effect until the check is run again.
        b_debug_output_use = false;
    }
}

void debug_output_update()
{
    if (!b_debug_output_use)
        return;
    // Acts only when the setting and the installed state differ, so this can be called repeatedly
    // at little cost.
    if (debug_callback != b_debug_callback_on) {
        b_debug_callback_on = debug_callback;
        debug_callback_install(b_debug_callback_on);
    }
    // With the callback off no switches are sent and debug_applied stays as it is; the differences
    // go out on the first update after it is turned on again.
    if (!b_debug_callback_on)
        return;
    const struct {
        GLenum type;
        bool wanted;
        // A reference into debug_applied, so that the loop below updates the record itself and the
        // next call finds nothing to send.
        bool& applied;
    } types[] = {
        {GL_DEBUG_TYPE_ERROR, debug_error, debug_applied.error},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, debug_deprecated, debug_applied.deprecated},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, debug_undefined, debug_applied.undefined},
        {GL_DEBUG_TYPE_PORTABILITY, debug_portability, debug_applied.portability},
    };
    for (const auto& t : types) {
        if (t.wanted == t.applied)
            continue;
        t.applied = t.wanted;
        debug_control(GL_DONT_CARE, t.type, 0, nullptr, t.wanted);
    }
    // Index i must mean the same message here, in performance_wanted and in
    // debug_applied.performance_ids. A new id needs an entry in all three and a higher count in
    // the call.
    static const GLuint performance_ids[3] = {
        DEBUG_ID_PERFORMANCE_PBO_NVIDIA,
        DEBUG_ID_PERFORMANCE_SHADER_RECOMPILED_BY_STATE_NVIDIA,
        DEBUG_ID_PERFORMANCE_BUFFER_USAGE,
    };
    // Pointers to the settings, read at each update, so a changed preference is seen without
    // rebuilding anything else.
    bool* const performance_wanted[3] = {
        &debug_performance_pbo_nvidia,
        &debug_performance_shader_recompiled_by_state_nvidia,
        &debug_performance_buffer_usage,
    };
    debug_group_update(GL_DEBUG_TYPE_PERFORMANCE, debug_performance, debug_applied.performance, performance_ids,
                       performance_wanted, debug_applied.performance_ids, 3);
    // Bound by index to other_wanted and debug_applied.other_ids in the same way, with a count of
    // 6.
    static const GLuint other_ids[6] = {
        DEBUG_ID_OTHER_UNIFORM_ARRAY_IGNORED_NVIDIA, DEBUG_ID_OTHER_BUFFER_NVIDIA,
        DEBUG_ID_OTHER_BUFFER_DETAILED_NVIDIA,       DEBUG_ID_OTHER_FRAMEBUFFER_DETAILED_NVIDIA,
        DEBUG_ID_OTHER_TEXTURE_BASE_LEVEL_UNDEFINED, DEBUG_ID_OTHER_BUFFER_USAGE,
    };
    bool* const other_wanted[6] = {
        &debug_other_uniform_array_ignored_nvidia, &debug_other_buffer_nvidia,
        &debug_other_buffer_detailed_nvidia,       &debug_other_framebuffer_detailed_nvidia,
        &debug_other_texture_base_level_undefined, &debug_other_buffer_usage,
    };
    debug_group_update(GL_DEBUG_TYPE_OTHER, debug_other, debug_applied.other, other_ids, other_wanted,
                       debug_applied.other_ids, 6);
}

void debug_output_disable()
{
    if (!b_debug_output_use)
        return;
    debug_callback_install(false);
    // b_debug_output_use stays set, so a later debug_output_update installs the callback again if
    // debug_callback is still on.
    b_debug_callback_on = false;
}

}  // namespace GOL
