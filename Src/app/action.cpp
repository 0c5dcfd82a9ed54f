#include "app/action.h"

#include "base/print.h"

void do_action(INT32 action)
{
    print_debug("do_action(%d)", action);
    // The actions themselves are added with the parts of the application
    // that carry them out (window, console, full screen, snapshots).
}
