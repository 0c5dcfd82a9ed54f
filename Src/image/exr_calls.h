#pragma once
// OpenEXR's reading and writing of the EXR files, in a module of the
// program's own (libqvk_exr.so beside the program) loaded when the first
// EXR file is read or written: linked into the program, OpenEXR (with
// Imath, Iex and its thread pool) would be loaded and bound at every start.
// The calls run on the caller's thread; the library runs its own pool.
#include <string>
#include <vector>

#include "base/types.h"

// A channel's sample type, as the library numbers them.
enum exr_sample : INT32 { EXR_UINT = 0, EXR_HALF = 1, EXR_FLOAT = 2 };

struct exr_channel {
    std::string name;
    INT32 type = EXR_HALF;
};

// A file's header: its data window (inclusive corners) and its channels in
// the library's order.
struct exr_header {
    INT32 min_x = 0, min_y = 0, max_x = -1, max_y = -1;
    std::vector<exr_channel> channels;
};

// One channel's place in memory: the address of pixel (0, 0) of the
// window's frame (which may lie outside the buffer), the steps between
// pixels and rows, and the value of a channel the file lacks.
struct exr_slice {
    std::string name;
    INT32 type = EXR_HALF;
    char* base = nullptr;
    size_t x_stride = 0, y_stride = 0;
    double fill = 0;
};

struct exr_calls {
    // An open file with its header, or null with why in *error.
    void* (*open)(C_PCHAR path, exr_header* header, std::string* error);
    // Reads rows min_y .. max_y of the open file into the slices; false
    // with why in *error.
    bool (*read)(void* file, const exr_slice* slices, INT32 count, INT32 min_y, INT32 max_y, std::string* error);
    void (*close)(void* file);
    // Writes a width x height file, ZIP-compressed, increasing y, of the
    // slices' channels (in their order); false with why in *error.
    bool (*write)(C_PCHAR path, INT32 width, INT32 height, const exr_slice* slices, INT32 count,
                  std::string* error);
};

// The module's entry point: its table.
extern "C" const void* qvk_exr();

inline constexpr const char* EXR_MODULE = "libqvk_exr.so";

// The calls, the module loaded on the first call (any thread; once for the
// process). Null when it cannot be loaded, with why in *error (the same
// reason at every call).
const exr_calls* exr(std::string* error);
