#pragma once
// Every hook a lower folder declares for an upper one, in one list
// (app/hook_rows.h) that the start check reads: each row names the hook and
// tells whether it is set. The count of every table's members is checked at
// compile time against the rows, so a new member that the list lacks does
// not build. Any thread; read while the hooks do not change.
#include <string>
#include <vector>

#include "base/types.h"

struct hook_row {
    C_PCHAR name;      // "table.member", or the global's qualified name
    bool (*is_set)();  // true once something plugged it
};

// Every row of the list, in its order; the count in `count`.
const hook_row* hook_rows(INT32& count);

// The names of the hooks still empty, in the list's order, then the data
// types whose load or save action is missing ("data type N (name) load").
std::vector<std::string> hooks_unset();

// The hook report of the start: with the environment variable
// QVK_HOOK_REPORT set, prints "Hooks unset after the start: N" and one
// "hook unset: <name>" line per empty hook; without it, nothing.
void hook_report_print();
