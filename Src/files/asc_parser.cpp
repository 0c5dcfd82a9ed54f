// In-place tokenizer of a writable text buffer owned by the caller.
// No shared state; any thread.
#include "files/asc_parser.h"

#include <cstdlib>
#include <cstring>

#include "base/number_text.h"

// Cuts a writable text into tokens by moving cur forward and writing zeros into the buffer.
// seek_word finds a token's first byte and next_word its end, so next_word relies on a seek_word
// that has just succeeded. get_word runs the pair, and the number and argument readers build on
// it; as next_word is virtual, c_asc_parser_cstring changes them all by overriding that one step.
bool c_asc_parser::seek_word()
{
    if (cur == nullptr)
        return false;
    while (*cur != 0 && *cur != '\n' && is_blank(*cur))
        cur++;
    if (*cur == 0 || *cur == '\n')
        return false;
    word = cur;
    cur++;
    return true;
}

bool c_asc_parser::next_word()
{
    quoted = 0;
    if (cur == nullptr || word == nullptr)
        return false;
    while (*cur != 0 && !is_blank(*cur))
        cur++;
    if (*cur != 0) {
        *cur = 0;
        cur++;
        return true;
    }
    // The last token of the text already ends in a zero; cur stays on it, so the next seek_word
    // fails instead of reading past the buffer.
    return cur > word;
}

bool c_asc_parser_cstring::next_word()
{
    if (word == nullptr || *word != '"')
        return c_asc_parser::next_word();

    quoted = 1;
    word++;
    // The token is copied onto itself: `out` trails `cur` by the dropped
    // backslashes.
    cur = word;
    char* out = word;
    for (;;) {
        char c = *cur;
        if (c == 0 || c == '\n') {
            // A string left open ends with its line or the text, and counts only if something
            // followed the opening quote; a closed empty string does count.
            bool got = cur > word;
            *out = 0;
            return got;
        }
        if (c == '\\' && cur[1] == '"') {
            *out++ = '"';
            cur += 2;
            continue;
        }
        if (c == '"') {
            *out = 0;
            *cur = 0;
            cur++;
            return true;
        }
        *out++ = c;
        cur++;
    }
}

char* c_asc_parser::get_word()
{
    if (!seek_word())
        return nullptr;
    if (!next_word())
        return nullptr;
    return word;
}

bool c_asc_parser::get_double(double& out)
{
    char* token = get_word();
    if (token == nullptr)
        return false;
    // strtod takes its decimal point from the locale, so this scope must outlive the call; under a
    // decimal comma "1.5" could read as 1.
    c_locale_scope c_locale;
    out = strtod(token, nullptr);
    return true;
}

bool c_asc_parser::get_int(INT32& out)
{
    char* token = get_word();
    if (token == nullptr)
        return false;
    out = text_to_int32(token, nullptr);
    return true;
}

char* c_asc_parser::get_arg(bool& quoted_out)
{
    quoted_out = false;
    char* text = get_word();
    if (text == nullptr)
        return nullptr;
    if (*text == '"') {
        text++;
        quoted_out = true;
    }
    // The order lets a call's tail peel off from the outside: a.png"); loses the semicolon, the
    // bracket, then the quote. A lone comma becomes an empty text, not null.
    size_t n = std::strlen(text);
    if (n > 0 && (text[n - 1] == ',' || text[n - 1] == ';'))
        text[--n] = 0;
    if (n > 0 && text[n - 1] == ')')
        text[--n] = 0;
    if (n > 0 && text[n - 1] == '"')
        text[--n] = 0;
    return text;
}
