// o_str: taking file names apart and putting them together.
// Both "/" and "\" end a folder; the extension follows the last "." of the
// last path element.
#include <cstring>
#include <string>

#include "base/o_str.h"
#include "base/print.h"

namespace {

inline bool is_sep(char c)
{
    return c == '/' || c == '\\';
}

// Index of the last separator among the first n bytes, or -1.
INT32 last_sep(C_PCHAR text, INT32 n)
{
    for (INT32 i = n - 1; i >= 0; i--)
        if (is_sep(text[i]))
            return i;
    return -1;
}

// Index of the last "." after index `from`, or -1.
INT32 last_dot_after(C_PCHAR text, INT32 n, INT32 from)
{
    for (INT32 i = n - 1; i > from; i--)
        if (text[i] == '.')
            return i;
    return -1;
}

inline char lower_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

void print_received_null(C_PCHAR function_name)
{
    debug_break("%s() received a NULL pointer", function_name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

PCHAR o_str::get_ext() const
{
    if (!data)
        return nullptr;
    INT32 dot = last_dot_after(data, len, last_sep(data, len));
    return dot >= 0 ? data + dot + 1 : nullptr;
}

PCHAR o_str::get_fname() const
{
    if (!data)
        return nullptr;
    return data + last_sep(data, len) + 1;
}

void o_str::get_fname_pure_range(INT32& start, INT32& length) const
{
    start = 0;
    length = 0;
    if (!data)
        return;
    start = last_sep(data, len) + 1;
    INT32 end = start;
    while (end < len && data[end] != '.')
        end++;
    length = end - start;
}

bool o_str::is_absolute() const
{
    if (!data || len < 1)
        return false;
    // A path from the root of the file system.
    if (data[0] == '/')
        return true;
    if (len < 4)
        return false;
    if (is_sep(data[0]) && is_sep(data[1]))
        return true;
    return data[0] >= 'A' && data[0] <= 'Z' && data[1] == ':' && is_sep(data[2]);
}

// ---------------------------------------------------------------------------
// Setters

void o_str::set_fname_pure(const o_str* source)
{
    if (!source || source->len < 1 || !source->data) {
        clear();
        print_received_null("o_str::set_fname_pure");
        return;
    }
    INT32 start, length;
    source->get_fname_pure_range(start, length);
    if (length < 1) {
        clear();
        return;
    }
    if (assign_bytes(source->data + start, length))
        line_count = 1;
}

void o_str::set_fname_pure_cstr(C_PCHAR text)
{
    if (!text) {
        // The same message as set_fname_pure's, which this text form is.
        clear();
        print_received_null("o_str::set_fname_pure");
        return;
    }
    INT32 n = (INT32)strlen(text);
    INT32 sep = last_sep(text, n);
    const char* dot_p = strrchr(text, '.');
    INT32 dot = dot_p ? (INT32)(dot_p - text) : -1;
    if (dot >= 0 && dot < sep) {
        clear();
        return;
    }
    INT32 end = dot >= 0 ? dot : n;
    INT32 length = end - (sep + 1);
    if (length < 1) {
        clear();
        return;
    }
    if (assign_bytes(text + sep + 1, length))
        line_count = 1;
}

void o_str::set_fname_with_ext(const o_str* source)
{
    if (!source || source->len < 1 || !source->data) {
        clear();
        return;
    }
    INT32 sep = last_sep(source->data, source->len);
    if (sep < 0) {
        set_str(source);
        return;
    }
    if (sep == source->len - 1) {
        clear();
        return;
    }
    if (assign_bytes(source->data + sep + 1, source->len - sep - 1))
        line_count = -1;
}

void o_str::set_dir_of(const o_str* source)
{
    if (!source || source->len < 1 || !source->data) {
        clear();
        return;
    }
    INT32 sep = last_sep(source->data, source->len);
    if (sep <= 0) {
        clear();
        return;
    }
    if (assign_bytes(source->data, sep))
        line_count = -1;
}

void o_str::set_dir_name(C_PCHAR text)
{
    if (!text) {
        clear();
        print_received_null("o_str::set_dir_name");
        return;
    }
    INT32 sep = last_sep(text, (INT32)strlen(text));
    if (sep <= 0) {
        clear();
        return;
    }
    if (assign_bytes(text, sep))
        line_count = 1;
}

void o_str::set_fname_relative(C_PCHAR path, const o_str* base)
{
    if (!path) {
        clear();
        return;
    }
    INT32 base_len = (base && base->data) ? base->len : 0;
    if (base && !base->data && base->len != 0) {
        set(path);
        return;
    }
    for (INT32 i = 0; i < base_len; i++) {
        // A shorter path differs at its end (its NUL never matches).
        if (lower_ascii(path[i]) != lower_ascii(base->data[i]) || !path[i]) {
            set(path);
            return;
        }
    }
    char next = path[base_len];
    if (next == 0) {
        clear();  // the path is the base itself
        return;
    }
    if (is_sep(next)) {
        set(path + base_len + 1);
        return;
    }
    if (base_len > 0)
        debug_break("%s() name compare with dir %s but not a dir at the end in %s", "o_str::set_fname_relative",
                    base->data, path);
    set(path);
}

void o_str::set_fname_relative_no_ext(C_PCHAR path, const o_str* base)
{
    set_fname_relative(path, base);
    cut_ext();
}

const o_str* (*o_str_default_folder)() = nullptr;

namespace {

// Null (an empty base) while the hook is unset.
const o_str* default_folder()
{
    return o_str_default_folder ? o_str_default_folder() : nullptr;
}

}  // namespace

void o_str::set_fname_relative_to_default(C_PCHAR path)
{
    set_fname_relative(path, default_folder());
}

void o_str::set_fname_relative_to_default_no_ext(C_PCHAR path)
{
    set_fname_relative_no_ext(path, default_folder());
}

void o_str::set_fname_absolute(C_PCHAR name, C_PCHAR folder)
{
    if (!name || !folder) {
        clear();
        print_received_null("o_str::set_fname_absolute");
        return;
    }
    // A drive form, and on this system a name from the root, is already absolute.
    if ((name[0] && name[1] == ':') || name[0] == '/') {
        set(name);
        return;
    }
    // The arguments may point into this string: build apart.
    o_str result(folder);
    result.add_slash();
    result.add(name);
    set_str(&result);
}

void o_str::set_fname_keep_dir(const o_str* name)
{
    if (name == this) {
        o_str copy(name);
        set_fname_keep_dir(&copy);
        return;
    }
    if (data) {
        len = last_sep(data, len) + 1;
        data[len] = 0;
    }
    if (name && name->len > 0 && name->data)
        append_bytes(name->data, name->len);
    if (data)
        line_count = -1;
}

void o_str::set_fname_fx()
{
    if (data) {
        len = last_sep(data, len) + 1;
        data[len] = 0;
    }
    if (append_bytes("fx__", 4))
        line_count = -1;
}

// ---------------------------------------------------------------------------
// Extension editors (the line count is kept)

void o_str::set_ext(C_PCHAR extension)
{
    if (!data)
        return;
    if (!extension)
        extension = "";
    // The extension may lie inside this string: keep a copy before cutting.
    std::string kept;
    if (extension >= data && extension < data + capacity) {
        kept = extension;
        extension = kept.c_str();
    }
    INT32 dot = last_dot_after(data, len, last_sep(data, len));
    if (dot > 0) {
        len = dot;
        data[len] = 0;
    }
    if (extension[0] != '.' && !append_bytes(".", 1))
        return;
    append_bytes(extension, (INT64)strlen(extension));
}

void o_str::add_ext(C_PCHAR extension)
{
    if (!extension)
        extension = "";
    std::string kept;
    if (data && extension >= data && extension < data + capacity) {
        kept = extension;
        extension = kept.c_str();
    }
    if (extension[0] != '.' && !append_bytes(".", 1))
        return;
    append_bytes(extension, (INT64)strlen(extension));
}

void o_str::add_ext_str(const o_str* extension)
{
    add_ext(extension ? extension->c_str() : "");
}

void o_str::add_bin_ext()
{
    append_bytes(".bin", 4);
}

void o_str::cut_ext()
{
    if (!data)
        return;
    INT32 dot = last_dot_after(data, len, last_sep(data, len));
    if (dot >= 0) {
        len = dot;
        data[len] = 0;
    }
}

void o_str::cut_fname()
{
    if (!data)
        return;
    INT32 sep = last_sep(data, len);
    if (sep >= 0) {
        len = sep + 1;
        data[len] = 0;
    }
}

void o_str::set_fname_numbered(const o_str& stem, UINT32 number, INT32 width, C_PCHAR extension)
{
    if (!extension)
        extension = "";
    char digits[48];
    if (width > 32)
        width = 32;
    if (width > 0)
        snprintf(digits, sizeof(digits), "%0*u", (int)width, number);
    else
        snprintf(digits, sizeof(digits), "%u", number);
    // The stem may be this string: build apart.
    std::string name(stem.c_str(), (size_t)(stem.len > 0 ? stem.len : 0));
    name += digits;
    if (extension[0] != '.')
        name += '.';
    name += extension;
    set(name.c_str());
}
