// The Bullet module, loaded once for the process.
#include "bdd/simulation/bullet_calls.h"

#include <string>

#include "base/print.h"
#include "platform/program_module.h"

const bullet_calls* bullet()
{
    static program_module module(BULLET_MODULE, "qvk_bullet");
    std::string why;
    const auto* table = static_cast<const bullet_calls*>(module.table(&why));
    // Said at each try; the print layer counts the repeats.
    if (table == nullptr)
        print_error("bdd_bullet : no physics module: %s", why.c_str());
    return table;
}
