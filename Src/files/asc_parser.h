#pragma once
// In-place tokenizer of a writable text buffer. The buffer belongs to the
// caller and is modified: the byte that ends a token becomes a zero, so each
// token is a zero-terminated text until the buffer is released. Nothing is
// allocated.
//
// A blank is a byte whose value read as a signed 8-bit number is at most 32:
// the control characters, the space and every byte from 0x80 to 0xFF. A
// newline ends a line: seek_word stops on it.
#include "base/types.h"

class c_asc_parser {
public:
    char* cur = nullptr;    // the reading position
    char* word = nullptr;   // the start of the current token, null when none
    INT8 quoted = 0;        // the current token was a quoted string

    c_asc_parser() = default;
    explicit c_asc_parser(char* text) : cur(text), word(text) {}
    virtual ~c_asc_parser() = default;

    void set_text(char* text)
    {
        cur = text;
        word = text;
    }
    // Skips blanks; at the end of the text or at a newline returns false with
    // cur left on it; otherwise word = the first non-blank byte, cur just
    // after it, true.
    bool seek_word();
    // seek_word, then next_word; the token, or null when either fails.
    char* get_word();
    // get_word, then the C-locale text-to-double (or text-to-long) of the
    // token: a token that is not a number gives 0. False only at the end of
    // the line or of the text.
    bool get_double(double& out);
    bool get_int(INT32& out);
    // get_word, then strips an argument of a command line, in this order: a
    // double quote at the start (quoted_out set), a "," or ";" at the end,
    // a ")" at the end, a double quote at the end; one character of each.
    // The stripped token, or null (quoted_out false) when no word was read.
    char* get_arg(bool& quoted_out);
    bool is_quoted() const { return quoted != 0; }
    char* get_token() const { return word; }
    char* get_cur() const { return cur; }

    // Cuts the token that starts at word; true when a token was cut.
    virtual bool next_word();

    static bool is_blank(char c) { return static_cast<signed char>(c) <= 32; }
};

// The same tokenizer, with double-quoted strings: "say \"hi\"" is one token
// (say "hi") whose quotes are dropped; a backslash before a double quote
// gives the quote, any other backslash stays.
class c_asc_parser_cstring : public c_asc_parser {
public:
    c_asc_parser_cstring() = default;
    explicit c_asc_parser_cstring(char* text) : c_asc_parser(text) {}
    bool next_word() override;
};
