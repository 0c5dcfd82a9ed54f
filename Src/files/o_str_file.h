#pragma once
// Whole text files read into a string and written out of one, through the
// file layer (existence, the virtual-file bundle, the current folder).
// Carriage returns are dropped when a text is read. Any thread.
#include "base/types.h"

class o_str;

// Reads the whole file into out: 0, ERR_RMDIR (1029) when the file does not
// exist (out emptied), -1 when it cannot be opened.
INT32 file_read_text(o_str& out, C_PCHAR path);
// Writes the text as the whole file: 0 when every byte was written, else -1.
INT32 file_write_text(const o_str& text, C_PCHAR path);
