// FreeImage opened by the name of the version the image code is built
// against, each call looked up in it.
#include "platform/freeimage_calls.h"

#include <iterator>

namespace {

const C_PCHAR libraries[] = {"libfreeimage.so.3"};

freeimage_call_table calls;

}  // namespace

bool freeimage_load(std::string* error)
{
    static library_binding binding;
#define FREEIMAGE_CALL_ROW(name) LIBRARY_CALL_ROW(calls, name)
    const library_call rows[] = {FREEIMAGE_CALLS(FREEIMAGE_CALL_ROW)};
#undef FREEIMAGE_CALL_ROW
    std::string why;
    const bool bound = binding.bind(libraries, std::size(libraries), rows, std::size(rows), &why);
    if (!bound && error != nullptr)
        *error = "FreeImage: " + why;
    return bound;
}

const freeimage_call_table& freeimage()
{
    return calls;
}
