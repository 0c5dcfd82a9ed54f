// libFuzzer target: the folder parser's name pattern matched against a name,
// both from the input (split at its first zero byte).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/print.h"
#include "files/folders/dir_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(bytes, 0, size));
    const size_t pattern_size = split ? (size_t)(split - bytes) : size;
    std::string pattern(bytes, pattern_size);
    std::string name = split ? std::string(split + 1, size - pattern_size - 1) : std::string();
    // Exact copies, so that a read past either end is caught.
    const size_t name_end = name.find('\0');
    if (name_end != std::string::npos)
        name.resize(name_end);
    dir_pattern_match(pattern.c_str(), name.c_str());
    dir_pattern_match(name.c_str(), pattern.c_str());
    return 0;
}
