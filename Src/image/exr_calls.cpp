// The EXR module, loaded once for the process.
#include "image/exr_calls.h"

#include "platform/program_module.h"

const exr_calls* exr(std::string* error)
{
    static program_module module(EXR_MODULE, "qvk_exr");
    return static_cast<const exr_calls*>(module.table(error));
}
