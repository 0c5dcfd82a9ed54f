// The OpenCV extra module, loaded once for the process.
#include "bdd/image/cv_extra.h"

#include <string>

#include "bdd/image/bdd_img_errors.h"
#include "platform/program_module.h"

// Hands out the module's call table through a function-local static, which C++ initialises once
// even under concurrent first calls, and reports a null table.
const cv_extra_calls* cv_extra(c_obj_ui* obj, C_PCHAR site)
{
    static program_module module(CV_EXTRA_MODULE, "qvk_cv_extra");
    std::string why;
    const auto* table = static_cast<const cv_extra_calls*>(module.table(&why));
    if (table == nullptr)
        bdd_img_error(obj, site, "%s() no OpenCV module: %s", site, why.c_str());
    return table;
}
