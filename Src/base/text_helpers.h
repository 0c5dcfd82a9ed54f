#pragma once
// Small helpers on zero-terminated texts.
#include "base/types.h"

// Copies the text to *cursor with a backslash before every double quote,
// ends the copy with a zero byte (not counted) and advances *cursor past the
// copied characters. The room at *cursor must hold twice the text plus one.
void escape_quotes(char** cursor, C_PCHAR text);
// True when the null-terminated list holds the text; letters compare without
// regard to case, and "_" equals a blank.
bool name_in_list(C_PCHAR text, const char* const* list);
// True for a non-empty text made only of the digits 0 to 9.
bool is_all_digits(C_PCHAR text);
// The last "/" or "\\" of the text, or null.
const char* last_path_separator(C_PCHAR text);
// The first "stack traceback" inside the text (a Lua error message), or null.
const char* find_stack_traceback(C_PCHAR text);
// The first place where the lower-case pattern occurs in the text, upper-case
// letters of the text matching their lower-case forms; an empty pattern
// matches at the first character. Null when absent or for a null argument.
const char* find_no_case(C_PCHAR text, C_PCHAR pattern);
