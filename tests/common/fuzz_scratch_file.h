#pragma once
// The scratch file of a fuzz target whose reader takes a path: one file per
// process (its pid in the name) in the temporary folder, rewritten with
// each input and removed at exit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_scratch {

// The path "/tmp/qvk_fuzz_<stem>_<pid><extension>" holding the bytes.
inline const std::string& write(const char* stem, const char* extension, const uint8_t* data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        path = std::string("/tmp/qvk_fuzz_") + stem + "_" + std::to_string(getpid()) + extension;
        std::atexit([] { std::remove(path.c_str()); });
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz_scratch
