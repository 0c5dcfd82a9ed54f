#pragma once
// The start's plug of the preferences' links to the upper folders.

// Sets pref_services (the rows' binder, the info refresh, the triggers),
// pref_start_services (the starting preferences' binder and load step) and
// the masters' entries of pref_masters. Called by the program's start before
// the preferences are made.
void pref_plug();
