#pragma once
// Libraries that the start does not need (OpenCV's, dlib, Bullet, OpenEXR),
// behind modules of the program's own (shared objects beside it, loaded at
// their first use): each module's entry point gives its table of calls.
#include <mutex>
#include <string>

#include "base/types.h"

// One module: opened beside the program (then in the build's own folder,
// for the test programs) on the first table() and kept loaded; any thread.
class program_module {
public:
    program_module(C_PCHAR file, C_PCHAR entry) : file_(file), entry_(entry) {}

    // The table the module's entry point gives, or null with why in *error
    // (the same reason at every call).
    const void* table(std::string* error);

private:
    C_PCHAR file_;
    C_PCHAR entry_;
    std::once_flag once_;
    const void* table_ = nullptr;
    std::string error_;
};
