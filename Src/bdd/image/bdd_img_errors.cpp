// The repeat rule of the image modules' per-frame errors. View thread.
#include "bdd/image/bdd_img_errors.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"
#include "object/obj_ui.h"

namespace {

c_print_repeat& repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

void bdd_img_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A repeat is the same message (its numbers aside) of the same object
    // from the same place; the count lines name the message.
    std::string key = site ? site : "";
    key += '|';
    if (obj)
        key += std::to_string(obj->_id);
    key += '|';
    key += c_print_repeat::form_of(text);
    if (!repeat().admit(key, tell_repeats, text))
        return;
    if (obj)
        obj->print_error("%s", text);
    else
        print_error("%s", text);
}

void bdd_img_error_reset()
{
    repeat().reset();
}
