// The application services that main plugs: screen modes, the data types'
// load and save actions, monitor changes. Main thread at start; the data
// actions run on the view thread (frame start).
#include "app/app_services.h"

#include "app/main_start.h"
#include "base/o_str.h"
#include "base/print.h"
#include "files/data_dialogs.h"
#include "files/data_types.h"
#include "files/env.h"
#include "platform/display_power.h"

namespace {

constexpr INT32 DATA_TYPE_ENVIRONMENT = 15;

// Type 15: the environment, loaded or saved under the chosen name.
void environment_load(INT32, const o_str& name, c_obj_ui*)
{
    qvk_env::load(name.c_str());
}

void environment_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    qvk_env::save(name.c_str());
}

}  // namespace

INT32 display_mode_apply_system(const display_mode_request& request)
{
    const INT32 status = system_display_mode_set(request.size ? request.width : 0, request.size ? request.height : 0,
                                                 request.bits ? request.bits_per_pixel : 0,
                                                 request.frequency ? request.hertz : 0);
    switch (status) {
    case 0:
        break;
    case -2:
        print_debug("%s() the colour depth of an X screen can't be changed (it is %d)", "display_mode_apply_system",
                    system_display_depth());
        break;
    case -3:
        print_debug("%s() the display has no mode %d x %d at %d Hz", "display_mode_apply_system", request.width,
                    request.height, request.hertz);
        break;
    case -4:
        print_debug("%s() the display server refused the mode", "display_mode_apply_system");
        break;
    default:
        print_debug("%s() no display or no XRandR", "display_mode_apply_system");
        break;
    }
    return status;
}

void display_changes_watch()
{
    if (!system_display_changes_watch())
        print_debug("%s() the display can't report monitor changes (no XRandR)", "display_changes_watch");
}

void app_services_plug()
{
    start_service.display_mode_apply = &display_mode_apply_system;
    data_type_set_load(DATA_TYPE_ENVIRONMENT, &environment_load);
    data_type_set_save(DATA_TYPE_ENVIRONMENT, &environment_save);
    data_dialogs_init();
}
