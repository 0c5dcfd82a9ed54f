// The OpenCV extra module, loaded once for the process.
#include "bdd/image/cv_extra.h"

#include <mutex>
#include <string>

#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/cv_modules.h"

const cv_extra_calls* cv_extra(c_obj_ui* obj, C_PCHAR site)
{
    static std::once_flag once;
    static const cv_extra_calls* table = nullptr;
    static std::string why;
    std::call_once(once, [] { table = static_cast<const cv_extra_calls*>(cv_module_open(CV_EXTRA_MODULE, "qvk_cv_extra", &why)); });
    if (table == nullptr)
        bdd_img_error(obj, site, "%s() no OpenCV module: %s", site, why.c_str());
    return table;
}
