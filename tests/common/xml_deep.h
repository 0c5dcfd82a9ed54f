#pragma once
// Texts of the XML cases: a piece said many times over, and the refusal a
// file nested far past the bound gets from the decoder helper.
#include <string>

namespace qvk_test {

inline std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int k = 0; k < times; k++)
        text += piece;
    return text;
}

// The helper's parse of a file nested tens of thousands of levels deep runs
// past its stack: a crash (under a sanitizer, whose report ends the helper
// with a status of its own, an end), or, where the stack held, the bound's
// refusal.
inline bool deep_file_refused(const std::string& why)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (why.rfind("its decoder ended (status ", 0) == 0)
        return true;
#endif
    return why.rfind("its decoder crashed (signal ", 0) == 0 ||
           why.rfind("its elements nest more than 256 levels deep", 0) == 0;
}

}  // namespace qvk_test
