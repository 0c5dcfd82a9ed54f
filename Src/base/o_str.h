#pragma once
// o_str: the system's string. An owning, NUL-terminated heap buffer taken
// from the memory layer, with its length, capacity and a cached line count.
// Storage grows in steps of 16 bytes and is kept until the destructor.
// No operation throws: a failed storage request shows an error box and
// leaves the string empty without storage.
#include <string>
#include <vector>

#include "base/types.h"

class o_str {
public:
    char* data = nullptr;   // NUL-terminated text; null until storage is taken
    INT32 len = 0;          // length without the NUL
    INT32 line_count = 0;   // cached line count, -1 when not computed
    INT32 capacity = 0;     // bytes allocated for data

    // Construction and destruction.
    o_str();
    o_str(C_PCHAR_C text);
    explicit o_str(INT32 size);
    explicit o_str(const o_str* source);
    o_str(const o_str& source);
    o_str(o_str&& source) noexcept;
    ~o_str();

    // Assignment.
    o_str& operator=(const o_str& source);
    o_str& operator=(o_str&& source) noexcept;
    void set(C_PCHAR text);
    void set_str(const o_str* source);
    void set_str(const o_str& source) { set_str(&source); }
    void set_n(C_PCHAR bytes, INT32 n, INT32 lines);
    void set_char(char c);
    void set_utf8(const wchar_t* text);
    void set_int(INT32 value);
    void set_uint(UINT32 value);
    void set_float(FLOAT32 value);
    void clear();

    // Appending.
    void add(C_PCHAR text);
    void add_str(const o_str* source);
    void add_str(const o_str& source) { add_str(&source); }
    void add_n(C_PCHAR bytes, INT32 n);
    void add_std_string(const std::string& text);
    void add_char(char c);
    void add_slash();
    void add_utf8(const wchar_t* text);
    void add_int(INT32 value);
    void add_uint(UINT32 value);
    void add_digits(INT32 value, INT32 n);
    void add_float(FLOAT32 value);
    void add_float_triplet(const FLOAT32* point);
    void add_float_10_4(FLOAT32 value);

    // Editing in place.
    INT32 put_digits(INT32 position, INT32 n, INT32 value);
    void to_upper();
    void to_lower();
    void slash_to_backslash();
    void backslash_to_slash();
    void newline_to_return();
    void replace_char(char from, char to);
    bool remove_control_chars();

    // Queries and splitting.
    INT32 get_line_count();
    void split(std::vector<o_str>& out, char separator) const;
    void split_words(std::vector<o_str>& out) const;
    void reserve(INT32 size);
    // The text, or "" when there is no storage.
    C_PCHAR c_str() const { return data ? data : ""; }

    // File names: queries (pointers into the text; null without storage).
    PCHAR get_ext() const;
    PCHAR get_fname() const;
    void get_fname_pure_range(INT32& start, INT32& length) const;
    bool is_absolute() const;

    // File names: setters (each replaces the text).
    void set_fname_pure(const o_str* source);
    void set_fname_pure(const o_str& source) { set_fname_pure(&source); }
    void set_fname_pure_cstr(C_PCHAR text);
    void set_fname_with_ext(const o_str* source);
    void set_fname_with_ext(const o_str& source) { set_fname_with_ext(&source); }
    void set_dir_of(const o_str* source);
    void set_dir_of(const o_str& source) { set_dir_of(&source); }
    void set_dir_name(C_PCHAR text);
    void set_fname_relative(C_PCHAR path, const o_str* base);
    void set_fname_relative(C_PCHAR path, const o_str& base) { set_fname_relative(path, &base); }
    void set_fname_relative_no_ext(C_PCHAR path, const o_str* base);
    void set_fname_relative_no_ext(C_PCHAR path, const o_str& base) { set_fname_relative_no_ext(path, &base); }
    // Relative to the default folder (o_str_default_folder).
    void set_fname_relative_to_default(C_PCHAR path);
    void set_fname_relative_to_default_no_ext(C_PCHAR path);
    void set_fname_absolute(C_PCHAR name, C_PCHAR folder);
    void set_fname_keep_dir(const o_str* name);
    void set_fname_keep_dir(const o_str& name) { set_fname_keep_dir(&name); }
    void set_fname_fx();

    // File names: editors in place (the line count is kept).
    void set_ext(C_PCHAR extension);
    void add_ext(C_PCHAR extension);
    void add_ext_str(const o_str* extension);
    void add_ext_str(const o_str& extension) { add_ext_str(&extension); }
    void add_bin_ext();
    void cut_ext();
    void cut_fname();

    // stem, the number zero-padded to width digits (0: as many as it has),
    // "." unless the extension starts with one, the extension.
    void set_fname_numbered(const o_str& stem, UINT32 number, INT32 width, C_PCHAR extension);

    // Storage for a text of n bytes: the smallest multiple of 16 above n.
    static INT64 need_for(INT64 n) { return (n + 16) & ~(INT64)15; }

private:
    // Makes room for `need` bytes; false (string emptied, box shown) on failure.
    bool request(INT64 need);
    // Replaces the text by n bytes (the bytes may lie inside this string).
    bool assign_bytes(C_PCHAR bytes, INT64 n);
    // Appends n bytes (the bytes may lie inside this string).
    bool append_bytes(C_PCHAR bytes, INT64 n);
    // Appends exactly n digits of a non-negative value.
    void append_digits(INT32 value, INT32 n);
    void append_formatted(INT64 need, C_PCHAR format, ...) QVK_PRINTF(3, 4);
};

// Process-wide counts of live and created strings.
extern UINT32 o_str_nb;
extern UINT32 o_str_nb_created;

// The default folder of names made relative to it (the files folder's current
// default directory), plugged by the files folder at start. While null the
// default folder is empty, as the files folder's is before it is set.
extern const o_str* (*o_str_default_folder)();
