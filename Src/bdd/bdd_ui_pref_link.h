#pragma once
// The "Bdd_ui_pref->" row of the modules that draw with the UI colours: a
// link to the parameter header of the process-wide UI preference object
// (made by the renderer at start and kept in the preference links), so a user
// reaches the colours from the module's parameter list. That object lives
// until the program ends, so the link never names a freed one. View thread
// only.
#include "object/param.h"

// Points the link row at the header of the process-wide UI preference
// object; detaches it when there is none yet. An object without a header
// prints the link's debug line and detaches it. Nothing for a null row.
void bdd_ui_pref_link(c_param* row);
