#pragma once
// The calling thread's stack of temporary file-name strings. A push hands out
// a string owned by the stack; the caller uses it until its matching pop and
// does not keep it afterwards.
#include "base/types.h"

class o_str;

o_str* fname_stack_push(C_PCHAR text);
o_str* fname_stack_push_copy(const o_str* source);
o_str* fname_stack_push_empty();
o_str* fname_stack_push_raw();
void fname_stack_pop();
INT32 fname_stack_depth();
void fname_stack_reset();
