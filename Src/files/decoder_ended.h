#pragma once
// The files whose decoding ended a decoder helper (a crash, a time-out, a
// broken reply), with why: such a file is not handed to its decoder again
// until its stamp (name, size, date) changes. Any thread.
#include <string>

#include "files/file.h"

// True when the decoder of `kind` ended its helper on the file as `stamp`
// finds it now, with that end's why in `why`; false when it did not, or the
// file changed since (the memory of it is then dropped).
bool decoder_ended_before(const char* kind, const c_file::stamp& stamp, std::string& why);

// The decoder of `kind` just ended its helper on the file of `stamp`.
void decoder_ended_note(const char* kind, const c_file::stamp& stamp, const std::string& why);

// Forgets every file noted (for tests).
void decoder_ended_forget();
