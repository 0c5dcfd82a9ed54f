// Small helpers on zero-terminated texts: quote escaping, name compares and
// searches.
// No shared state; any thread.
#include "base/text_helpers.h"

#include <cstring>
#include "base/print.h"

namespace {
// Letters without case (ASCII only), with "_" and a blank made equal.
inline unsigned char name_fold(char c)
{
    // Unsigned, so bytes above 127 compare as positive values and pass through unchanged.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return static_cast<unsigned char>(u - 'A' + 'a');
    if (u == '_')
        return ' ';
    return u;
}

// Unlike name_fold, keeps "_" and a blank apart, which find_no_case relies on.
inline unsigned char lower_ascii(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool name_equal(C_PCHAR a, C_PCHAR b)
{
    for (;; ++a, ++b) {
        // Only a zero byte folds to zero, so a shorter text differs here at its end and neither
        // text is read past its terminator.
        if (name_fold(*a) != name_fold(*b))
            return false;
        if (*a == 0)
            return true;
    }
}
}  // namespace

void escape_quotes(char** cursor, C_PCHAR text)
{
    if (cursor == nullptr || *cursor == nullptr) {
        print_error("escape_quotes() null output cursor");
        return;
    }
    // A text of 8 characters holding two quotes takes 10 plus the zero byte. The cursor is left on
    // that zero, so the next call overwrites it and appends; a null text writes the zero alone.
    char* out = *cursor;
    if (text != nullptr) {
        for (; *text; ++text) {
            if (*text == '"')
                *out++ = '\\';
            *out++ = *text;
        }
    }
    *out = 0;
    *cursor = out;
}

bool name_in_list(C_PCHAR text, const char* const* list)
{
    if (text == nullptr || list == nullptr)
        return false;
    for (; *list; ++list) {
        if (name_equal(text, *list))
            return true;
    }
    return false;
}

bool is_all_digits(C_PCHAR text)
{
    if (text == nullptr || *text == 0)
        return false;
    // Checks characters, not size: "-5" fails, while a run of digits too long for an integer type
    // passes.
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

const char* last_path_separator(C_PCHAR text)
{
    if (text == nullptr)
        return nullptr;
    const char* last = nullptr;
    for (; *text; ++text) {
        if (*text == '/' || *text == '\\')
            last = text;
    }
    return last;
}

const char* find_stack_traceback(C_PCHAR text)
{
    if (text == nullptr)
        return nullptr;
    return std::strstr(text, "stack traceback");
}

const char* find_no_case(C_PCHAR text, C_PCHAR pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    for (const char* start = text;; ++start) {
        const char* t = start;
        const char* p = pattern;
        // Only the text is folded, so an upper-case letter in the pattern never matches. The
        // text's zero byte stops this loop, as it differs from each pattern character left.
        while (*p && lower_ascii(*t) == static_cast<unsigned char>(*p)) {
            ++t;
            ++p;
        }
        if (*p == 0)
            return start;
        if (*start == 0)
            return nullptr;
    }
}
