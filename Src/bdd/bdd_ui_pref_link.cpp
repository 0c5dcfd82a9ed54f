// The UI preference link row (bdd_ui_pref_link.h).
#include "bdd/bdd_ui_pref_link.h"

#include "files/pref/pref.h"

// Attaches a row to the service's current preference object, even a null one, else to pref_links'
// own object.
bdd_ui_pref_services bdd_ui_pref_service;

void bdd_ui_pref_link(c_param* row)
{
    if (row == nullptr)
        return;
    const bdd_ui_pref_services& s = bdd_ui_pref_service;
    row->attach_obj(s.current != nullptr ? s.current() : pref_links.bdd_ui_pref.get());
}
