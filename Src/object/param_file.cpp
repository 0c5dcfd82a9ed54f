// Parameter files: the writer (statements gathered in a save buffer, then
// written with the header in one go), the reader (header, statements, trax
// references, sub-object files) and the stacks of readers, builders and
// save buffers that nested files use. One thread at a time (param_file.h).
#include "object/param_file.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/strnum.h"
#include "base/text_helpers.h"
#include "base/number_text.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/file_access.h"
#include "object/file_io.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/tree_links.h"

// Saves an object's parameters as text statements and loads them back, following AddFile
// statements into the files of sub-objects. A save takes a buffer level, lets each parameter print
// itself at the cursor, and touches the file on disk only once all the statements have fitted. A
// load reads a file into the current reader, parses the header, then applies each statement to the
// parameter it names; for a sub-object it pushes another reader and creates the child. The current
// reader, the builder and the save depth are process-wide, so every push or get needs its pop or
// release, innermost first. With no builder set, sub-objects are neither written nor created.
bool param_list_load_verbose = false;
bool param_verbose = false;
void (*param_fname_compact)(o_str* out, const o_str& name) = nullptr;
void (*param_sound_alert)() = nullptr;
INT32* (*param_list_child_counter)(c_obj_ui* parent) = nullptr;
bool (*param_header_checked)(c_obj_ui* obj) = nullptr;

namespace {

// ---------------------------------------------------------------- process-wide state

// The lists live as long as the process (never destroyed), so the readers
// and buffers they hold stay theirs until readers_free_all and
// save_buffers_free_all, even in a program that never calls them.
c_file_io* reader = nullptr;
std::vector<c_file_io*>& reader_stack = *new std::vector<c_file_io*>;
// Readers given back by reader_pop wait here, and reader_push takes from here before it allocates.
// A reader is in one place at a time: current, on the stack or in the pool.
std::vector<c_file_io*>& reader_pool = *new std::vector<c_file_io*>;

// The object whose sub-objects are being saved or loaded; its _filename gives the folder and the
// base name of their files. Null is a normal value and is pushed on the stack like any other.
c_obj_ui* builder = nullptr;
std::vector<c_obj_ui*> builder_stack;

// Buffers by depth; a deque keeps the outer levels in place while it grows.
std::deque<param_save_buffer>& save_buffers = *new std::deque<param_save_buffer>;
// The number of save levels taken, which is also the index in save_buffers of the next one to hand
// out.
INT32 save_depth = 0;

// Token limits of the reader.
constexpr size_t NAME_MAX_BYTES = 32767;
constexpr size_t VALUE_MAX_BYTES = 32767;
constexpr size_t TOKEN_MAX_BYTES = 32767;
constexpr size_t HEADER_TOKEN_MAX_BYTES = 255;
constexpr size_t VERSION_TOKEN_MAX_BYTES = 127;

// Results of the value readers.
constexpr INT32 READ_OK = 0;
constexpr INT32 READ_NONE = 1;          // the text ended before the value
constexpr INT32 READ_CUT = -1;          // a quoted text cut by a zero byte
constexpr INT32 READ_TOO_LONG = -4;     // longer than the reader's room

// Can still return null, since reader_new allocates without throwing; callers must test the
// result.
c_file_io* reader_get()
{
    if (reader == nullptr)
        c_param::reader_new();
    return reader;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text begins with the lower-case prefix, ASCII letters without case.
bool starts_no_case(const std::string& text, C_PCHAR prefix)
{
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (ascii_lower(text[i]) != prefix[i])
            return false;
    return true;
}

bool equal_no_case(const std::string& text, C_PCHAR other, size_t other_len)
{
    if (text.size() != other_len)
        return false;
    for (size_t i = 0; i < other_len; i++)
        if (ascii_lower(text[i]) != ascii_lower(other[i]))
            return false;
    return true;
}

bool is_group_type(UINT32 type)
{
    return type == param_type::Group || type == param_type::Group_closed;
}

// A count taken from a description number (names tables), never negative.
INT64 count_of(double x)
{
    // Written as a negated test so that NaN gives 0 too, like zero and negative numbers.
    if (!(x > 0))
        return 0;
    // The cap comes before the cast because converting a double outside the INT64 range is
    // undefined.
    return x > 1e9 ? 1000000000 : static_cast<INT64>(x);
}

// ---------------------------------------------------------------- writing

// A bounded write cursor: once something doesn't fit, nothing more is
// written and ok stays false.
struct text_out {
    char* p;
    const char* end;
    bool ok = true;

    void put(C_PCHAR text, size_t n)
    {
        // A piece goes in whole or not at all. As ok is never set back to true, callers can chain
        // many puts and test it once at the end.
        if (!ok || static_cast<size_t>(end - p) < n) {
            ok = false;
            return;
        }
        std::memcpy(p, text, n);
        p += n;
    }
    void put(C_PCHAR text) { put(text ? text : "", std::strlen(text ? text : "")); }
    void put_format(C_PCHAR format, ...) QVK_PRINTF(2, 3);
};

void text_out::put_format(C_PCHAR format, ...)
{
    // Room for one number or short tag. A result of 64 characters or more is treated as something
    // that doesn't fit, so a cut number never reaches the file.
    char buffer[64];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) {
        ok = false;
        return;
    }
    put(buffer, static_cast<size_t>(n));
}

// A name from a names table, in double quotes.
void put_quoted_name(text_out& out, C_PCHAR name)
{
    out.put("\"");
    out.put(name);
    out.put("\"");
}

// A text value: quoted, every double quote preceded by a backslash. The
// backslashes that end the text follow the closing quote, so that the last
// one is not taken for the escape of that quote.
void put_quoted_text(text_out& out, C_PCHAR text, size_t n)
{
    size_t body = n;
    while (body > 0 && text[body - 1] == '\\')
        body--;
    out.put("\"");
    for (size_t i = 0; i < body; i++) {
        if (text[i] == '"')
            out.put("\\\"", 2);
        else
            out.put(text + i, 1);
    }
    out.put("\"");
    out.put(text + body, n - body);
}

// Gives the stored 32 bits as a signed number whatever the kind, so a UInt32 of 4294967295 comes
// back as -1. The storage must not be null; put_value tests it first.
INT32 raw_int(const c_param& p)
{
    if (p.get_kind() == param_kind::Int32)
        return *static_cast<const INT32*>(p.storage());
    return static_cast<INT32>(*static_cast<const UINT32*>(p.storage()));
}

// Writes the value in the form the statement reader takes back: a quoted name or a number for
// symbolic types, hexadecimal for Bit32, and otherwise by storage kind. A parameter with no data
// or no storage writes nothing, which leaves its statement without a value.
void put_value(text_out& out, const c_param& p)
{
    const c_param_data* d = p.data;
    if (d == nullptr)
        return;
    const UINT32 type = p.get_type();
    const char* const* names = d->get_names();
    switch (type) {
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::Symbolic:
    case param_type::Class_branch: {
        if (p.storage() == nullptr)
            return;
        const INT32 v = raw_int(p);
        C_PCHAR name = nullptr;
        if (type == param_type::Symbolic_negative) {
            // Values count down from -1: -1 is names[0] and -3 is names[2]. With a min of -3 the
            // table is taken to hold 3 names, so -4 is written as a number. The 64-bit arithmetic
            // keeps the negation of the lowest INT32 from overflowing.
            const INT64 i = -static_cast<INT64>(v) - 1;
            if (v < 0 && names && i < count_of(-static_cast<double>(d->min)))
                name = names[i];
        } else if (type == param_type::Symbolic_zero) {
            // Here 0 is a value too, hence the extra entry: with a min of -3, values 0 to -3 use
            // names[0] to names[3].
            const INT64 i = -static_cast<INT64>(v);
            if (v <= 0 && names && i < count_of(-static_cast<double>(d->min)) + 1)
                name = names[i];
        } else if (type == param_type::Symbolic) {
            // Values count up from 0 and max is included: with a max of 3, values 0 to 3 have a
            // name and 4 is written as a number.
            if (v >= 0 && names && v < count_of(static_cast<double>(d->max)) + 1)
                name = names[v];
        } else {
            c_param_class_branch* branch = d->get_class_branch();
            if (branch)
                name = branch->get_name(v);
        }
        // A value outside the table, or without a table, is still saved, as a plain number without
        // quotes.
        if (name)
            put_quoted_name(out, name);
        else
            out.put_format("%d", v);
        return;
    }
    case param_type::Bit32:
        if (p.storage())
            out.put_format("0x%08X", *static_cast<const UINT32*>(p.storage()));
        return;
    case param_type::Group:
    case param_type::Group_closed:
        p.report("c_param::save_fprint", "should not trigger save");
        out.put_format("Group_of_%d", p.get_group_size());
        return;
    default:
        break;
    }
    const UINT32 kind = p.get_kind();
    if (kind == param_kind::None) {
        p.report("c_param::save_fprint", "should not trigger save");
        return;
    }
    if (kind == param_kind::Unimplemented) {
        p.report("c_param::save_fprint", "unimplemented param type");
        return;
    }
    if (p.storage() == nullptr)
        return;
    switch (kind) {
    case param_kind::Bool: out.put(*static_cast<const UINT8*>(p.storage()) ? "ON" : "OFF"); return;
    case param_kind::Int32: out.put_format("%d", *static_cast<const INT32*>(p.storage())); return;
    case param_kind::UInt32: out.put_format("%u", *static_cast<const UINT32*>(p.storage())); return;
    // %g keeps six significant digits, so 1234567 is written as 1.23457e+06.
    case param_kind::Fp32: out.put_format("%g", static_cast<double>(*static_cast<const FLOAT32*>(p.storage()))); return;
    case param_kind::Double: out.put_format("%g", *static_cast<const double*>(p.storage())); return;
    case param_kind::Str: {
        const o_str* text = static_cast<const o_str*>(p.storage());
        // Only names of files and folders pass through the compacting hook, and only when it is
        // set and the text isn't empty; the stored text itself is not changed.
        if ((type == param_type::File_name || type == param_type::Dir_name) && param_fname_compact && text->len > 0) {
            o_str compact;
            param_fname_compact(&compact, *text);
            put_quoted_text(out, compact.c_str(), static_cast<size_t>(compact.len));
        } else {
            put_quoted_text(out, text->c_str(), static_cast<size_t>(text->len));
        }
        return;
    }
    default: p.report("c_param::save_fprint", "unimplemented param type"); return;
    }
}

// " TraxGlo03Out": the first three characters of the trax's name and the
// two at positions 5 and 6 (its number).
void put_trax_reference(text_out& out, const c_obj_ui* trax, C_PCHAR direction)
{
    // The label stands in when the trax has no header parameter. With the name "Glo 03" the
    // template becomes " TraxGlo03", and the direction completes it. A shorter name leaves the
    // template's own characters in the places it doesn't reach.
    c_param* header = trax->get_param_header();
    C_PCHAR name = header ? header->get_name() : trax->get_label();
    char reference[] = " TraxTyp00";
    size_t n = std::strlen(name);
    for (size_t k = 0; k < 3 && k < n; k++)
        reference[5 + k] = name[k];
    if (n > 4)
        reference[8] = name[4];
    if (n > 5)
        reference[9] = name[5];
    out.put(reference);
    out.put(direction);
}

void put_trax_references(text_out& out, const c_param& p)
{
    // Only connections to a trax are written, the outs before the ins; others leave no trace in
    // the statement.
    if (p.more == nullptr)
        return;
    if (p.more->outs)
        for (c_connex* connex : *p.more->outs)
            if (connex && object_is_trax(connex->trax))
                put_trax_reference(out, connex->trax, "Out");
    if (p.more->ins)
        for (c_connex* connex : *p.more->ins)
            if (connex && object_is_trax(connex->trax))
                put_trax_reference(out, connex->trax, "In");
}

// Counts connections of every sort, not just those to a trax, so a parameter linked to something
// else is also saved even though put_trax_references adds nothing for it.
bool has_connections(const c_param& p)
{
    return p.more && ((p.more->outs && !p.more->outs->empty()) || (p.more->ins && !p.more->ins->empty()));
}

// Saves the object linked from a parameter to a file of its own and writes
// "AddFileRel "<name part>" ".
void put_sub_object(text_out& out, c_obj_ui* sub)
{
    // The name is built while the builder is still the container, because param_list_filename
    // takes the folder, the base name and the child's position from it. It stays on the name stack
    // for the whole nested save and is popped last.
    o_str* name = fname_stack_push_empty();
    param_list_filename(*name, sub);
    c_param::builder_push(nullptr);
    sub->save(name->c_str());
    c_param::builder_pop();
    out.put("AddFileRel \"");
    // Only the name part is stored, so the files can move together to another folder: the reader
    // puts the container's folder in front again.
    out.put(object_name_part(name->c_str()));
    out.put("\" ");
    if (fname_stack_depth() <= 0) {
        debug_break("stack of filename underflowed");
        return;
    }
    fname_stack_pop();
}

// Writes the statements of n parameters at b's cursor; false when they
// don't fit in the buffer or pass the limit.
bool write_statements(param_save_buffer& b, c_param* first, INT32 n)
{
    c_locale_scope c_locale;
    const char* end = b.data + PARAM_SAVE_BUFFER_SIZE;
    for (INT32 i = 0; i < n && first; i++) {
        c_param& p = first[i];
        const UINT32 type = p.get_type();
        if (type == param_type::None)
            continue;
        text_out out{b.cursor, end};
        // The sub-object's AddFileRel goes ahead of the parameter's own statement on the same
        // line. It is written only for a parameter with exactly one link, and only while a builder
        // is set.
        if (builder && p.more && p.more->get_link_count() == 1) {
            if (c_obj_ui* sub = p.more->get_attached_obj())
                put_sub_object(out, sub);
        }
        // Connections, or any links of a non-group parameter under a builder, force the statement
        // out even when the parameter is locked or at its inactive value. Otherwise it must be
        // unlocked, marked as saved, have storage and differ from its inactive value.
        bool write = has_connections(p) ||
                     (builder && p.more && p.more->get_link_count() != 0 && !is_group_type(type));
        if (!write && !p.is_locked() && p.is_saved() && p.storage())
            write = !p.is_ina();
        if (write) {
            // save_fprint works on a copy of the cursor, and b.cursor moves only after the whole
            // statement fitted, so a failed one is never counted in the buffer's length.
            char* cursor = out.p;
            if (out.ok && p.save_fprint(&cursor, end)) {
                out.p = cursor;
                out.put("\n\t", 2);
            } else {
                out.ok = false;
            }
        }
        if (!out.ok)
            return false;
        b.cursor = out.p;
        // Tested after each parameter. Passing the limit fails the whole save, and the caller then
        // leaves the file on disk as it was.
        if (b.cursor - b.data > PARAM_SAVE_BUFFER_LIMIT)
            return false;
    }
    return true;
}

// Saves under way that show one box for all their files.
std::atomic<INT32> boxes_held{0};

// A file that is not saved: a box of its own, or, inside a save that holds
// its boxes, the line alone.
void say_not_saved(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void say_not_saved(C_PCHAR format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Held boxes turn the message into a log line; without this a save of many files could stop at
    // a box for each failure.
    if (boxes_held.load() > 0)
        print_error("%s", text);
    else
        print_error_box("%s", text);
}

void report_too_small(C_PCHAR fname)
{
    say_not_saved("param_list_save buffer too small.\nCan't save all this file.");
    if (fname)
        say_not_saved("Can't save %s!", fname);
}

// Returns 0 when the file was written or when there was nothing to write, and -1 on failure. Each
// failure is reported here, so callers need only pass the code on. The caller keeps ownership of
// the buffer level and releases it in both cases.
INT32 save_into(param_save_buffer* b, C_PCHAR fname, C_PCHAR class_name, INT32 version, c_param* first, INT32 n,
                bool save_when_empty)
{
    if (b == nullptr) {
        print_error("Can't allocate buffer to save, you should exit here.");
        say_not_saved("Can't save %s!", fname);
        return -1;
    }
    if (!write_statements(*b, first, n)) {
        report_too_small(fname);
        return -1;
    }
    const size_t length = static_cast<size_t>(b->cursor - b->data);
    // No statements means that every parameter is at rest. An old file left in place would bring
    // its former values back at the next load, so it is removed, except while virtual files are
    // on. Success is returned in both cases.
    if (length == 0 && !save_when_empty) {
        if (!object_virtual_files_on()) {
            // fname is const and its slashes must be changed for the removal, so the work is done
            // on a copy from the name stack.
            o_str* name = fname_stack_push(fname);
            name->backslash_to_slash();
            std::remove(name->c_str());
            fname_stack_pop();
        }
        return 0;
    }
    // The file on disk is replaced only by a complete one.
    void* file = nullptr;
    FILE* stream = object_file_replace_open(fname, "wt", &file);
    if (stream == nullptr) {
        print_error("Can't open file : %s", fname);
        say_not_saved("Can't save %s!", fname);
        return -1;
    }
    // The spaces matter: parse_header reads blank-separated tokens, so "Name ( Version 3 )" gives
    // the title, skips "(", finds "Version", takes 3, and skips ")" on its way to "{".
    std::fprintf(stream, "%s ( Version %d )\n\t{\n\t", class_name ? class_name : "", version);
    std::fwrite(b->data, 1, length, stream);
    std::fputs("}\n", stream);
    // Write errors are gathered by the stream and asked for once here; the close then learns
    // whether the new content may take the old file's place.
    const bool written = std::ferror(stream) == 0;
    if (object_file_replace_close(file, written) != QVK_OK) {
        // A short write is not a saved file; the old one stays.
        say_not_saved("Can't save %s!", fname);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- reading: tokens

bool at_end(const c_file_io& r)
{
    // A zero byte ends the text even when r.end lies further on. Testing the bounds first keeps
    // the last test from reading outside the data.
    return r.cursor == nullptr || r.cursor >= r.end || *r.cursor == 0;
}

// Goes through unsigned char because a plain char may be signed, which would make bytes above 127
// negative and have them pass for blanks.
unsigned char byte_at(const c_file_io& r)
{
    return static_cast<unsigned char>(*r.cursor);
}

void skip_blanks(c_file_io& r)
{
    while (!at_end(r) && byte_at(r) <= 32)
        r.cursor++;
}

// A run of bytes above 32 (and not `stop` when given), at most `max` bytes;
// the rest of a longer run stays for the next read. False at the end.
bool read_run(c_file_io& r, std::string& out, size_t max, char stop = 0)
{
    // True means that a token starts here, not that out holds something: when the first byte is
    // the stop character, out is empty and the cursor stays on it. With stop ';', "12;" gives "12"
    // and leaves the ";" to be read.
    out.clear();
    skip_blanks(r);
    if (at_end(r))
        return false;
    while (!at_end(r) && byte_at(r) > 32 && (stop == 0 || *r.cursor != stop) && out.size() < max)
        out.push_back(*r.cursor++);
    return true;
}

// The token continues beyond what was read.
bool run_goes_on(const c_file_io& r, char stop = 0)
{
    return !at_end(r) && byte_at(r) > 32 && (stop == 0 || *r.cursor != stop);
}

// The value of a symbolic, text, reference or class type: a quoted text
// (\" is a quote, the backslashes right after the closing quote belong to
// the text) or an unquoted token, which ends at a blank or at ";".
INT32 read_value_quoted(c_file_io& r, std::string& out)
{
    out.clear();
    skip_blanks(r);
    if (at_end(r))
        return READ_NONE;
    if (*r.cursor != '"') {
        // An empty value is possible: on "name = ;" the run stops at once and the result is
        // READ_OK with an empty text.
        read_run(r, out, VALUE_MAX_BYTES, ';');
        return run_goes_on(r, ';') ? READ_TOO_LONG : READ_OK;
    }
    // Static so that this large room is allocated once. Sharing it with nested files is harmless
    // because the text is copied to out before any sub-object is loaded.
    static std::vector<char> buffer(FILE_IO_TOKEN_QUOTED_SIZE);
    buffer[0] = 0;
    const INT32 rc = r.read_token_quoted(buffer.data());
    out = buffer.data();
    if (rc == 0) {
        while (r.cursor < r.end && *r.cursor == '\\')
            out.push_back(*r.cursor++);
        return READ_OK;
    }
    return rc == -4 ? READ_TOO_LONG : READ_CUT;
}

// The value of any other type: the bytes up to ";" or a blank.
INT32 read_value_plain(c_file_io& r, std::string& out)
{
    // Unlike the quoted reader this reports no overlong value: it takes the first VALUE_MAX_BYTES
    // bytes and leaves the rest to the token loop.
    return read_run(r, out, VALUE_MAX_BYTES, ';') ? READ_OK : READ_NONE;
}

// The version number: an optional "-" and digits at the token's start; 0
// when there are none or the number doesn't fit in 32 bits.
INT32 version_of(const std::string& token)
{
    // Stops at the first character that is not a digit, so "12)" gives 12, while "v3" gives 0.
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && token[i] == '-') {
        negative = true;
        i++;
    }
    if (i >= token.size() || token[i] < '0' || token[i] > '9')
        return 0;
    INT64 value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; i++) {
        value = value * 10 + (token[i] - '0');
        // Tested at each digit so that a long row of digits cannot overflow the 64-bit value. The
        // bound is one above the largest INT32 so that -2147483648 is still accepted; the test
        // after the sign refuses the positive 2147483648.
        if (value > 2147483648LL)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 0;
    return static_cast<INT32>(value);
}

// Reads the header: optionally the title (first token; `title_whole` false
// when it was longer than the room), then "version" in any case, the
// version token, and "{". False when one of them is missing.
bool parse_header(c_file_io& r, std::string* title, bool* title_whole, INT32& version)
{
    std::string token;
    if (title) {
        if (!read_run(r, *title, HEADER_TOKEN_MAX_BYTES))
            return false;
        // Seen right after the read, while the cursor still touches the token. The rest of a cut
        // title is then skipped by the search for "version".
        if (title_whole)
            *title_whole = !run_goes_on(r);
    }
    // Passes over anything between the title and the word, such as "(". The word has to stand
    // alone: "(Version" with no space is not recognised.
    for (;;) {
        if (!read_run(r, token, HEADER_TOKEN_MAX_BYTES))
            return false;
        if (equal_no_case(token, "version", 7))
            break;
    }
    if (!read_run(r, token, VERSION_TOKEN_MAX_BYTES))
        return false;
    version = version_of(token);
    // The brace must also be a token of its own; the cursor is left just behind it, where the
    // statements begin.
    for (;;) {
        if (!read_run(r, token, HEADER_TOKEN_MAX_BYTES))
            return false;
        if (token == "{")
            return true;
    }
}

// ---------------------------------------------------------------- reading: statements

struct statement_parser {
    // Bound to the reader of this file. Sub-objects change the process-wide current reader, but
    // this reference keeps its text and cursor for the statements that follow.
    c_file_io& r;
    c_obj_ui* obj;
    std::string file;  // the reader's file name, for the messages

    void box_end() { print_error_box("File %s\nunexpected end of file.", file.c_str()); }
    void run();
    bool sub_object(const std::string& keyword);
    bool trax_reference(c_param* p, const std::string& token);
    c_param* find_param(const std::string& name, INT32 last, INT32& index) const;
    c_param* find_param_with_blanks(std::string& name, INT32 last, INT32& index);
    void skip_to_semicolon(const std::string& name);
    // The line (from 1) of the file the reader is on.
    INT32 line_of_cursor() const
    {
        // Recounts from the start of the data at every call, which is fine for an error message
        // but not for each statement.
        INT32 line = 1;
        for (const char* p = r.data; p != nullptr && p < r.cursor && p < r.end; p++)
            line += *p == '\n';
        return line;
    }
};

// Looks around the list in a circle, starting after the last parameter found. Statements saved in
// list order are found almost at once, and when two parameters share a name, a second statement of
// that name reaches the second one. On success index is the position to pass as last next time.
c_param* statement_parser::find_param(const std::string& name, INT32 last, INT32& index) const
{
    const INT32 nb = obj->_params.nb;
    c_param* params = obj->_params.data;
    if (params == nullptr || nb <= 0)
        return nullptr;
    INT32 k = last;
    for (INT32 tries = 0; tries < nb; tries++) {
        // With nb 3 and last 0 the order is 1, 2, 0; the initial last of -1 starts at 0.
        k = (k + 1) % nb;
        // Slot 0 of the array is not searched, so position k is params[k + 1]; the array must have
        // room for nb + 1 entries.
        c_param* p = params + 1 + k;
        const UINT32 type = p->get_type();
        if (type == param_type::None || is_group_type(type) || p->data == nullptr)
            continue;
        if (equal_no_case(name, p->data->name.c_str(), static_cast<size_t>(p->data->name.len))) {
            index = k;
            return p;
        }
    }
    return nullptr;
}

// Some parameter names hold blanks ("pertub type"): when the first word
// names no parameter, the words up to the "=" of the same line are added one
// by one until they name one. Nothing is taken when none matches.
c_param* statement_parser::find_param_with_blanks(std::string& name, INT32 last, INT32& index)
{
    // Kept to put the cursor back when nothing matches, so that the caller's error path sees the
    // text as it was after the first word.
    const auto start = r.cursor;
    std::string longer = name;
    std::string word;
    // At most four words are added. For "pertub type = 2" the first round adds "type" and looks up
    // "pertub type". Runs of blanks become one space in the name tried.
    for (int words = 0; words < 4; words++) {
        while (!at_end(r) && (byte_at(r) == ' ' || byte_at(r) == '\t'))
            r.cursor++;
        // Stops before a line end, "=" or ";", so the search can't swallow the value or the next
        // statement.
        if (at_end(r) || byte_at(r) < 32 || *r.cursor == '=' || *r.cursor == ';')
            break;
        read_run(r, word, NAME_MAX_BYTES, '=');
        longer += " " + word;
        if (c_param* p = find_param(longer, last, index)) {
            name = longer;
            return p;
        }
    }
    r.cursor = start;
    return nullptr;
}

void statement_parser::skip_to_semicolon(const std::string& name)
{
    while (!at_end(r)) {
        const unsigned char c = byte_at(r);
        r.cursor++;
        if (c == ';')
            return;
        // A control byte, which includes a tab or a line end, or a byte above 127 gives up the
        // search and leads to the message. That byte has already been consumed.
        if (c < 32 || c > 127)
            break;
    }
    print_error("File %s : a ';' should be there after %s", file.c_str(), name.c_str());
}

// Handles AddFile and its variants. False stops the statements of the whole object, and only a
// text that can't be read whole does that; a child that can't be created is passed over.
bool statement_parser::sub_object(const std::string& keyword)
{
    std::string text;
    const INT32 rc = read_value_quoted(r, text);
    if (rc == READ_NONE)
        return true;  // the end of the text stops the statements next
    if (rc != READ_OK) {
        print_error_box("unexpected end of file in file %s .", file.c_str());
        return false;
    }
    if (param_verbose)
        print_raw("\"%s\" ", text.c_str());
    c_obj_ui* container = builder;
    // Without a builder there is nothing to attach a child to: the statement has been consumed and
    // is ignored.
    if (container == nullptr)
        return true;
    o_str* path = fname_stack_push_empty();
    // Seven letters is the bare "AddFile", whose path is used as written. A longer keyword such as
    // "AddFileRel" is relative to the container's folder: "scene00.obj" under the container
    // "data/scene.obj" becomes "data/scene00.obj".
    if (keyword.size() == 7) {
        path->set(text.c_str());
    } else {
        C_PCHAR filename = container->_filename.c_str();
        C_PCHAR separator = last_path_separator(filename);
        if (separator) {
            path->set_n(filename, static_cast<INT32>(separator - filename), -1);
            path->add("/");
            path->add(text.c_str());
        } else {
            path->set(text.c_str());
        }
    }
    // Creating the child reads its file into the current reader. Without a push that would replace
    // the very text this parser is in the middle of.
    c_param::reader_push();
    param_list_create_child(container, path->c_str(), container->get_nb_branch());
    c_param::reader_pop();
    fname_stack_pop();
    obj->param_attach();
    return true;
}

// True tells run() that the reference was dealt with, which also silences its note about locked
// parameters. It is returned even when the trax itself can't be found or the parameter is locked.
// The token must have at least 9 characters.
bool statement_parser::trax_reference(c_param* p, const std::string& token)
{
    if (p == nullptr) {
        print_error_box("File %s\nskipping %s\nbecause the param was not found.", file.c_str(), token.c_str());
        return false;
    }
    // In "TraxGlo03Out" positions 7 and 8 hold "03", which gives 3. Numbers start at 1 in the file
    // and at 0 in the group, hence the n - 1 below.
    const INT32 n = (static_cast<unsigned char>(token[7]) - 48) * 10 + (static_cast<unsigned char>(token[8]) - 48);
    c_obj_ui* traxs = nullptr;
    // The letter at position 4 chooses the group. The switch then picks the message for a missing
    // owner and refuses letters other than G, L and M, whatever the service answered.
    const bool owner = object_tree_service.group_of != nullptr && object_tree_service.group_of(token[4], &traxs);
    switch (token[4]) {
    case 'G':
        if (!owner) {
            print_error_box("File %s\nCan't plug Global trax %d when they don't exists yet", file.c_str(), n);
            return false;
        }
        break;
    case 'L':
        if (!owner) {
            print_error_box("File %s\nNo local traxs possible here", file.c_str());
            return false;
        }
        break;
    case 'M':
        if (!owner) {
            print_error_box("File %s\nCan't plug Module trax %d when they don't exists yet", file.c_str(), n);
            return false;
        }
        break;
    default:
        print_error_box("File %s\nDon't know this kind of traxs: %s", file.c_str(), token.c_str());
        return false;
    }
    if (traxs == nullptr)
        return false;
    // Anything that isn't "In" is taken as an Out, including a token that stops after its number.
    const bool in = token.size() >= 11 && ascii_lower(token[9]) == 'i' && ascii_lower(token[10]) == 'n';
    // Only the Out direction is refused on a locked parameter; an In reference goes on to be
    // plugged.
    if (!in && p->is_locked()) {
        // The message's "0" flag is the system's own text; it pads nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
        traxs->box_error("Param %0.128s is locked so a trax can't change it, Quorvel will not plug Out a trax here.",
                         p->get_name());
#pragma GCC diagnostic pop
        return true;
    }
    c_obj_ui* trax = object_tree_service.group_get ? object_tree_service.group_get(traxs, n - 1) : nullptr;
    if (trax) {
        if (in)
            c_connex::connect(trax, nullptr, obj, p);
        else
            c_connex::connect(obj, p, trax, nullptr);
    }
    return true;
}

// Reads statements until the closing brace, the end of the text or a sub-object that can't be
// read. Each one goes through the same steps: name, "=", value, then references up to ";". Errors
// within a statement are reported and reading goes on, so one bad row does not lose the rest of
// the file.
void statement_parser::run()
{
    param_obj_loading = obj;
    INT32 last = -1;
    std::string name;
    std::string value;
    std::string token;
    for (;;) {
        skip_blanks(r);
        if (at_end(r)) {
            box_end();
            break;
        }
        // Stopping at "=" lets "size=3" be read like "size = 3". The name is empty when the
        // statement starts with "=", and that ends the loop.
        read_run(r, name, NAME_MAX_BYTES, '=');
        if (name.empty()) {
            box_end();
            break;
        }
        if (name[0] == '}')
            break;
        // "//" and "--" start a remark. It is skipped up to the first byte below 32, so a tab ends
        // it as well as a line end.
        if (name.size() >= 2 && ((name[0] == '/' && name[1] == '/') || (name[0] == '-' && name[1] == '-'))) {
            while (!at_end(r) && byte_at(r) >= 32)
                r.cursor++;
            continue;
        }
        if (name.back() == ';') {
            print_error_box("File %s\nblank statement because semicolom should not be there :\n%s", file.c_str(),
                            name.c_str());
            continue;
        }
        // Tested before the parameter search, so a parameter whose name begins with "addfile"
        // can't be loaded by name.
        if (name.size() >= 7 && starts_no_case(name, "addfile")) {
            if (!sub_object(name))
                break;
            continue;
        }

        // Every statement's name, found or not.
        if (param_verbose)
            print_verbose("\t%s ", name.c_str());
        INT32 index = -1;
        c_param* p = find_param(name, last, index);
        if (p == nullptr)
            p = find_param_with_blanks(name, last, index);
        if (p == nullptr) {
            print_error_box("Can't find parameter\t%s\nwhen loading\t\t%s\nfrom dir\t\t\t%s\nat line\t\t\t%d",
                            name.c_str(), file.c_str(), object_default_folder().c_str(), line_of_cursor());
            if (param_sound_alert)
                param_sound_alert();
            // The value must be passed over, or its words would be taken for the names of further
            // statements.
            skip_to_semicolon(name);
            continue;
        }

        // "=", after blanks and bytes above 127 (zero bytes too).
        while (r.cursor < r.end && (static_cast<unsigned char>(*r.cursor) <= 32 || static_cast<unsigned char>(*r.cursor) > 127))
            r.cursor++;
        bool equal_found = false;
        if (r.cursor < r.end)
            equal_found = *r.cursor++ == '=';

        bool locked_met = false;
        if (!equal_found) {
            print_error_box("File %s\nblank statement because = should be there after :\n%s", file.c_str(),
                            name.c_str());
            if (read_value_plain(r, value) == READ_NONE || value.empty()) {
                box_end();
                break;
            }
            // The value was read only to get past it. Clearing p keeps the rest of the statement
            // from plugging anything and leaves the search position where it was.
            p = nullptr;
        } else {
            if (param_verbose)
                print_verbose("= ");
            const UINT32 type = p->get_type();
            bool has_text = false;
            // A range test that relies on the order of the types: from Symbolic_negative to
            // Class_branch come the symbolic, text and reference types, whose values may be
            // quoted. A new type placed between them would be read as quoted too.
            if (type >= param_type::Symbolic_negative && type <= param_type::Class_branch) {
                const INT32 rc = read_value_quoted(r, value);
                has_text = rc != READ_NONE;
                if (rc == READ_TOO_LONG)
                    print_error_box("File %s\nparsing param %s read buffer is too small for this param.", file.c_str(),
                                    p->get_name());
                else if (rc == READ_CUT)
                    print_error_box("File %s\nparsing param %s, Error %d", file.c_str(), p->get_name(), -1);
                // A text cut short (no closing quote, or longer than the
                // room) is not the value the user wrote: the parameter keeps
                // the one it had, and nothing is made of the part read.
                if (rc == READ_TOO_LONG || rc == READ_CUT) {
                    print_error("%s() row \"%s\" of %s is not read whole: it keeps its value", "c_param::list_load",
                                p->get_name(), file.c_str());
                    has_text = false;
                }
                if (param_verbose && has_text) {
                    if (value.empty())
                        print_raw("\"\" ");
                    else
                        print_raw("\"%s\" ", value.c_str());
                }
            } else {
                has_text = read_value_plain(r, value) == READ_OK;
                if (!has_text || value.empty())
                    print_error_box("File %s\nunexpected end of file parsing param %s.", file.c_str(), p->get_name());
                if (param_verbose && has_text)
                    print_raw("%s ", value.c_str());
            }
            // The value has been read in any case, so the cursor is right for what follows even
            // when a locked parameter, or one without storage, does not take it.
            if (p->storage() && !p->is_locked()) {
                if (has_text)
                    c_param::set_value_from_str(p, value.c_str());
            } else {
                locked_met = true;
            }
        }

        // Trax references and other tokens, up to ";".
        bool plugged = false;
        for (;;) {
            if (!read_run(r, token, TOKEN_MAX_BYTES)) {
                box_end();
                break;
            }
            if (param_verbose)
                print_verbose("%s", token.c_str());
            // Only the first character counts, so anything glued to the ";" is dropped with it.
            if (token[0] == ';')
                break;
            // The minimum of 9 characters protects the fixed positions that trax_reference reads,
            // up to token[8].
            if (token.size() >= 9 && starts_no_case(token, "trax")) {
                if (trax_reference(p, token))
                    plugged = true;
                continue;
            }
            // The brace ends only this statement here; the outer loop goes on reading behind it.
            if (token == "}") {
                print_error_box("File %s\n!!\tparsing for\n\t; or TraxXX or AddFile :\n\tgot a } instead\n\ttrying to "
                                "interpret it as ;",
                                file.c_str());
                break;
            }
            print_error_box("File %s\n!!\tparsing for\n\t; or TraxXX or AddFile :\n\tgot\n\t%s", file.c_str(),
                            token.c_str());
        }

        // Said only when the statement had no effect at all: a locked parameter that took part in
        // a trax reference had a reason to be in the file.
        if (p && locked_met && !plugged) {
            obj->print_debug("%s() param %s is locked, did not change it", "c_param::list_load", p->get_name());
            debug_break("could be a file saved by a previous version when the param was not locked");
        }
        // Moves the start of the next search. After an error p is null and the former position is
        // kept.
        if (p)
            last = index;
    }
    param_obj_loading = nullptr;
}

// The file location of an object made from a file: no folder, the base name
// of the path without extension.
void set_file_path(c_obj_ui* obj, C_PCHAR path)
{
    if (obj == nullptr || path == nullptr || path[0] == 0)
        return;
    c_file_location* location = c_obj_ui::get_file_location(obj);
    if (location == nullptr)
        return;
    location->dir.clear();
    location->name.set_fname_pure_cstr(path);
    location->name_has_ext = false;
}

}  // namespace

// The holds are counted, so they can nest: boxes come back when the last holder is destroyed.
param_save_boxes_held::param_save_boxes_held()
{
    boxes_held.fetch_add(1);
}

param_save_boxes_held::~param_save_boxes_held()
{
    boxes_held.fetch_sub(1);
}

bool param_save_boxes_held::active()
{
    return boxes_held.load() > 0;
}

// ---------------------------------------------------------------- parameter side

bool c_param::is_ina() const
{
    void* const at = storage();
    // Without storage or description there is nothing to compare, so the answer is "not inactive".
    // write_statements tests the storage itself before it relies on this.
    if (at == nullptr || data == nullptr)
        return false;
    const double ina = static_cast<double>(data->ina);
    switch (get_kind()) {
    case param_kind::Bool: {
        const UINT8 wanted = (ina != 0.0 && !std::isnan(ina)) ? 1 : 0;
        return *static_cast<const UINT8*>(at) == wanted;
    }
    case param_kind::Int32: {
        // Converts the float as a cast would, toward zero (3.9 gives 3, -3.9 gives -3), but maps
        // NaN to 0 and clamps the rest, because casting a number outside the range is undefined.
        const double t = std::isnan(ina) ? 0.0 : std::trunc(ina);
        const INT64 n = t < -2147483648.0 ? INT32_MIN : t > 2147483647.0 ? INT32_MAX : static_cast<INT64>(t);
        return *static_cast<const INT32*>(at) == static_cast<INT32>(n);
    }
    case param_kind::UInt32: {
        // Goes through 64 bits and keeps the low 32, so an inactive value of -1 matches a stored
        // 4294967295. The bounds lie just inside the INT64 range to keep the cast defined.
        const double t = std::isnan(ina) ? 0.0 : std::trunc(ina);
        const INT64 n = t < -9.2e18 ? INT64_MIN : t > 9.2e18 ? INT64_MAX : static_cast<INT64>(t);
        return *static_cast<const UINT32*>(at) == static_cast<UINT32>(n);
    }
    case param_kind::Fp32: {
        const FLOAT32 v = *static_cast<const FLOAT32*>(at);
        // A NaN on either side counts as inactive. With a plain == such a parameter would always
        // differ and always be written.
        return std::isunordered(v, data->ina) || v == data->ina;
    }
    case param_kind::Double: {
        const double v = *static_cast<const double*>(at);
        return std::isunordered(v, ina) || v == ina;
    }
    // For a text the number in data->ina plays no part; empty is the inactive state.
    case param_kind::Str: return static_cast<const o_str*>(at)->len <= 0;
    // Answering true keeps a type that can't be compared out of the file.
    default: report("c_param::is_ina", "unimplemented param type"); return true;
    }
}

// Writes one statement, such as "Size = 3 TraxGlo03Out ;", and moves *cursor only when all of it
// fitted. After a failure, bytes past the cursor may have changed but don't count. No zero byte is
// added at the end.
bool c_param::save_fprint(char** cursor, const char* end) const
{
    if (cursor == nullptr || *cursor == nullptr)
        return false;
    c_locale_scope c_numbers;
    text_out out{*cursor, end};
    out.put(get_name());
    out.put(" = ");
    put_value(out, *this);
    put_trax_references(out, *this);
    // The space makes ";" a token of its own; the loop that reads references splits on blanks only
    // and would otherwise see it glued to the last one.
    out.put(" ;");
    if (!out.ok)
        return false;
    *cursor = out.p;
    return true;
}

void c_param::builder_push(c_obj_ui* obj)
{
    builder_stack.push_back(builder);
    builder = obj;
}

void c_param::builder_pop()
{
    if (builder_stack.empty()) {
        print_error_box("c_param::builder_pop(): stack empty\n will crash soon ???");
        return;
    }
    builder = builder_stack.back();
    builder_stack.pop_back();
}

// Sets the current reader aside and installs another. When the allocation fails the current reader
// is null, and the next reader_get tries again; the pop works in either case.
void c_param::reader_push()
{
    reader_stack.push_back(reader);
    if (!reader_pool.empty()) {
        reader = reader_pool.back();
        reader_pool.pop_back();
    } else {
        reader = new (std::nothrow) c_file_io;
    }
}

void c_param::reader_pop()
{
    if (reader_stack.empty()) {
        print_error_box("c_param::reader_pop(): stack empty\n will crash soon ???");
        return;
    }
    // Kept for the next nested file instead of being deleted. A null reader is not pooled, so a
    // pooled entry can be used without a test.
    if (reader)
        reader_pool.push_back(reader);
    reader = reader_stack.back();
    reader_stack.pop_back();
}

// Deletes the current reader, so it must not be called while a parser still works on that one.
void c_param::reader_new()
{
    delete reader;
    reader = new (std::nothrow) c_file_io;
}

// ---------------------------------------------------------------- state

c_file_io* param_reader_current()
{
    return reader;
}

c_obj_ui* param_builder_current()
{
    return builder;
}

// The current reader is in neither list and is deleted apart. Stacked entries may be null, which
// delete accepts. No load may be under way, as its parser refers to one of these readers.
void readers_free_all()
{
    for (c_file_io* r : reader_stack)
        delete r;
    for (c_file_io* r : reader_pool)
        delete r;
    reader_stack.clear();
    reader_pool.clear();
    delete reader;
    reader = nullptr;
}

param_save_buffer* save_buffer_get()
{
    // The depth goes up before anything can fail, so every call needs its save_buffer_release,
    // even one that returned null.
    const size_t depth = static_cast<size_t>(save_depth++);
    while (save_buffers.size() <= depth)
        save_buffers.emplace_back();
    param_save_buffer& b = save_buffers[depth];
    // The memory of a level is allocated on first use and kept, so later saves at the same depth
    // only rewind the cursor.
    if (b.data == nullptr)
        b.data = new (std::nothrow) char[PARAM_SAVE_BUFFER_SIZE];
    if (b.data == nullptr)
        return nullptr;
    b.cursor = b.data;
    return &b;
}

void save_buffer_release()
{
    if (save_depth > 0)
        save_depth--;
}

// Leaves save_depth alone and is meant for a moment when no save is under way, since a running one
// still writes through its buffer's pointers.
void save_buffers_free_all()
{
    for (param_save_buffer& b : save_buffers) {
        delete[] b.data;
        b.data = nullptr;
        b.cursor = nullptr;
    }
    save_buffers.clear();
}

INT32 save_buffer_depth()
{
    return save_depth;
}

void param_list_switch_list_load_verbose()
{
    param_list_set_list_load_verbose(!param_list_load_verbose);
}

void param_list_set_list_load_verbose(bool flag)
{
    param_list_load_verbose = flag;
    print_switch("List load Verbose", "%s", flag ? "On." : "Off.");
}

void param_list_switch_param_verbose()
{
    param_list_set_param_verbose(!param_verbose);
}

void param_list_set_param_verbose(bool flag)
{
    param_verbose = flag;
    print_switch("Param Verbose", "%s", flag ? "On." : "Off.");
}

// ---------------------------------------------------------------- writing

INT32 param_list_save(C_PCHAR fname, C_PCHAR class_name, INT32 version, c_param* first, INT32 n,
                      bool save_when_empty)
{
    if (fname == nullptr)
        return -1;
    // A nested save, started from put_sub_object, takes the next level, so the statements gathered
    // here so far stay intact. The release is reached on every path, a null buffer included.
    param_save_buffer* b = save_buffer_get();
    const INT32 r = save_into(b, fname, class_name, version, first, n, save_when_empty);
    save_buffer_release();
    return r;
}

// Appends to out and does not clear it; on failure out is left as it was and -1 is returned.
INT32 param_list_save_to_buffer(o_str& out, c_param* first, INT32 n)
{
    param_save_buffer* b = save_buffer_get();
    INT32 r = -1;
    if (b == nullptr) {
        print_error("Can't allocate buffer to save, you should exit here.");
    } else if (!write_statements(*b, first, n)) {
        report_too_small(nullptr);
    } else {
        out.add_n(b->data, static_cast<INT32>(b->cursor - b->data));
        r = 0;
    }
    save_buffer_release();
    return r;
}

// Answers by doing a trial save in memory. The null builder matters: with one set,
// write_statements would save the sub-objects to disk just to answer the question. A trial that
// fails counts as no file.
bool param_list_save_writes_file(c_obj_ui* obj)
{
    if (obj == nullptr || obj->_params.data == nullptr || obj->_params.nb <= 0)
        return false;
    if (obj->save_when_empty())
        return true;
    o_str statements;
    c_param::builder_push(nullptr);
    const INT32 r = param_list_save_to_buffer(statements, obj->_params.data + 1, obj->_params.nb_used);
    c_param::builder_pop();
    return r == 0 && statements.len > 0;
}

void param_list_filename(o_str& out, c_obj_ui* child)
{
    out.clear();
    c_obj_ui* container = builder;
    if (container)
        out.set_str(container->_filename);
    if (out.len > 0) {
        C_PCHAR text = out.c_str();
        C_PCHAR separator = last_path_separator(text);
        C_PCHAR dot = std::strrchr(text, '.');
        // Cuts the extension only when the dot comes after the last separator: "data/scene.obj"
        // becomes "data/scene", while "v1.2/scene" keeps its whole text.
        if (dot && (separator == nullptr || dot > separator))
            out.set_n(text, static_cast<INT32>(dot - text), -1);
    }
    // The child's position among its siblings tells their files apart. It stays -1 when there is
    // no container or the child isn't in its branch.
    INT32 index = -1;
    if (container && container->_branch) {
        const auto& children = container->_branch->children();
        for (size_t i = 0; i < children.size(); i++)
            if (children[i] == child) {
                index = static_cast<INT32>(i);
                break;
            }
    }
    char digits[3] = "00";
    strnum::make(digits, 2, index);
    out.add(digits);
    out.set_ext(child ? child->get_file_ext() : "");
}

// ---------------------------------------------------------------- reading

namespace {

// Reads a parameter file whole into r, at most one byte past the limit; a
// longer file is refused with its message. 0, or the read's code, or -1.
INT32 read_param_file(c_file_io& r, const o_str& fname)
{
    // Asking for one byte more than the limit is enough to tell a file of exactly the limit from a
    // longer one, without reading all of a huge file.
    const INT32 status = r.read_file(fname, PARAM_FILE_SIZE_MAX + 1);
    if (status != 0)
        return status;
    if (r.length > PARAM_FILE_SIZE_MAX) {
        print_error("%s() %s is larger than %lld bytes, not read", "param_list_load", fname.c_str(),
                    (long long)PARAM_FILE_SIZE_MAX);
        // Nothing of the file is left for a parser to find.
        r.set_data(nullptr, 0);
        return -1;
    }
    return 0;
}

}  // namespace

// Returns 0 once the header was accepted, even when statements were skipped or the text ended
// early; those faults are only reported. The file goes into the current reader, so a caller that
// is still parsing has to push another first.
INT32 param_list_load(const o_str& fname, c_obj_ui* obj)
{
    if (obj == nullptr) {
        print_null_pointer("param_list_load");
        return -1;
    }
    c_file_io* r = reader_get();
    if (r == nullptr)
        return -1;
    const INT32 status = read_param_file(*r, fname);
    if (status != 0) {
        if (param_list_load_verbose)
            print_error("%s don't exist", fname.c_str());
        return status;
    }
    if (param_verbose)
        print_verbose("Parsing %s :", fname.c_str());
    INT32 version = 0;
    std::string title;
    bool title_whole = true;
    // Nothing of obj has been changed up to this point, so a file without a proper header leaves
    // it as it was.
    if (!parse_header(*r, &title, &title_whole, version))
        return -1;
    if (param_header_checked && obj->_factory && param_header_checked(obj)) {
        // A file of another class or of a version this program does not know
        // is read as far as it goes, and said so.
        C_PCHAR expected = obj->_factory->class_name.c_str();
        if (!title_whole || !equal_no_case(title, expected, std::strlen(expected)))
            print_error("%s() %s names the class \"%.255s\", not \"%s\": what can be read is loaded",
                        "param_list_load", fname.c_str(), title.c_str(), expected);
        const UINT32 known = obj->get_version();
        // The sign is tested first because a negative version turned unsigned would be a huge
        // number.
        if (version < 0 || static_cast<UINT32>(version) > known)
            print_error("%s() %s has version %d, this program knows up to %u: what can be read is loaded",
                        "param_list_load", fname.c_str(), version, known);
    }
    if (param_verbose) {
        print_verbose("Version : %d ", version);
        print_verbose("Scanning now for parameters");
    }
    statement_parser parser{*r, obj, r->name.c_str()};
    parser.run();
    if (param_verbose)
        print_verbose("}\n");
    // Set only after the statements, so code that runs while they are applied still sees the
    // former value.
    obj->_file_version = static_cast<UINT32>(version);
    return 0;
}

namespace {

// The header of a file into the current reader; the title whole or not.
INT32 read_header(C_PCHAR path, std::string& title, bool& title_whole, INT32& version)
{
    // The file is read whole although only its header is parsed here; the text stays in the
    // current reader until the next read.
    o_str name(path ? path : "");
    c_file_io* r = reader_get();
    if (r == nullptr || read_param_file(*r, name) != 0) {
        if (param_list_load_verbose)
            print_error("%s don't exist", name.c_str());
        print_error_box("Could not read the file %s.", name.c_str());
        return -1;
    }
    if (param_verbose)
        print_verbose("Parsing %s :", name.c_str());
    const bool complete = parse_header(*r, &title, &title_whole, version);
    if (param_verbose) {
        print_verbose("Title : %s ", title.c_str());
        print_verbose("Version : %d ", version);
        print_verbose("}\n");
    }
    if (!complete) {
        print_error_box("Could not read the header of %s.\nthis is probably an empty file.", name.c_str());
        return -1;
    }
    return 0;
}

}  // namespace

// title must have room for PARAM_TITLE_SIZE characters. Both outputs may be null, and both are
// filled on failure too, with an empty title and version 0 when nothing could be read.
INT32 param_list_read_header(C_PCHAR path, char* title, INT32* version)
{
    std::string text;
    bool whole = true;
    INT32 v = 0;
    const INT32 r = read_header(path, text, whole, v);
    if (title) {
        // strncpy adds no zero when the text fills the room, so the last place is set by hand.
        std::strncpy(title, text.c_str(), PARAM_TITLE_SIZE - 1);
        title[PARAM_TITLE_SIZE - 1] = 0;
    }
    if (version)
        *version = v;
    return r;
}

namespace {

// The files of the sub-objects being created, outermost first: a file that
// names itself, or a file of the chain, would nest without end.
std::vector<std::string> child_chain;

// Why the file may not be loaded as a sub-object of parent, or null.
C_PCHAR nesting_refusal(const c_obj_ui* parent, C_PCHAR path)
{
    if (child_chain.size() >= static_cast<size_t>(PARAM_FILE_NESTING_MAX))
        return "nests deeper than the most sub-object files allowed";
    // Compares the paths as plain text, so two spellings of one file don't match here; the depth
    // limit above still ends such a loop.
    for (const std::string& name : child_chain)
        if (name == path)
            return "is already being loaded by an enclosing object";
    // Covers enclosing objects that were not created through child_chain, such as the outermost
    // one, by climbing the _root links.
    for (const c_obj_ui* o = parent; o != nullptr; o = o->_root)
        if (o->_filename.len > 0 && std::strcmp(o->_filename.c_str(), path) == 0)
            return "is the file of an enclosing object";
    return nullptr;
}

}  // namespace

// Creates an object of the class named in the file's header, loads it, then inserts it under
// parent at index. Refusals and failures before the insertion return -1 and leave parent
// unchanged. The result of the load is not examined, so an object whose file was read only in part
// is still inserted.
INT32 param_list_create_child(c_obj_ui* parent, C_PCHAR path, INT32 index)
{
    if (parent == nullptr || path == nullptr || path[0] == 0)
        return -1;
    if (C_PCHAR refusal = nesting_refusal(parent, path)) {
        print_error("%s() %s %s: not loaded", "param_list_create_child", path, refusal);
        return -1;
    }
    std::string title;
    bool whole = true;
    INT32 version = 0;
    if (read_header(path, title, whole, version) != 0)
        return -1;
    // Only a class registered with the system, named whole, is created.
    c_factory_base* factory = whole ? c_factory_base::get_factory_by_name(title.c_str()) : nullptr;
    // A cut title gives a null factory as well, since its first part could happen to be the name
    // of another class.
    if (factory == nullptr) {
        print_error("%s(\"%s\") can't find factory", "c_factory_base::create_obj_by_cid", title.c_str());
        return -1;
    }
    if (!factory->is_concrete())
        return -1;
    c_obj_ui* obj = factory->create_obj();
    if (obj == nullptr)
        return -1;

    o_str* name = fname_stack_push(path);
    set_file_path(obj, name->c_str());
    // The path is in the chain only while the load runs, which is when nested AddFile statements
    // come back to this function. Two siblings may therefore use the same file one after the
    // other.
    child_chain.emplace_back(path);
    obj->load(name->c_str());
    child_chain.pop_back();

    const INT32 g = index > 0 ? index : 0;
    // The object may already have been given a root while it was created or loaded; it leaves that
    // one first, so it never sits in two branches.
    if (obj->_root)
        obj->_root->remove_branch(obj);
    obj->_root = parent;
    if (parent->_branch) {
        auto& children = parent->_branch->children();
        auto& states = parent->_branch->child_state();
        // An index past the end appends: 5 with 3 children inserts at 3. Negative indexes became 0
        // above.
        const size_t at = static_cast<size_t>(g) < children.size() ? static_cast<size_t>(g) : children.size();
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), obj);
        // The states run parallel to the children, so the new entry goes to the same position, or
        // to the end when that list is shorter.
        const size_t state_at = at < states.size() ? at : states.size();
        states.insert(states.begin() + static_cast<std::ptrdiff_t>(state_at), 1);
    } else {
        parent->add_branch(obj);
    }
    if (param_list_child_counter) {
        // A counter of 2 becomes 3 after an insertion at 1 and stays 2 after one at 3; -1 becomes
        // 0.
        if (INT32* counter = param_list_child_counter(parent))
            if (*counter == -1 || *counter >= g)
                (*counter)++;
    }

    if (fname_stack_depth() <= 0) {
        debug_break("stack of filename underflowed");
        return 0;
    }
    fname_stack_pop();
    return 0;
}
