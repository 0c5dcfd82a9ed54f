#pragma once
// Where a parameter change comes from. While a peer's text command or a
// script a peer sent is applied, the thread holds a remote scope naming the
// sender; rows flagged PARAM_TYPE_LOCAL_ONLY (the file names of libraries
// the program would load) then refuse the change with a line naming the row.
// Per thread; scopes nest.
#include "base/types.h"

class c_param;

class param_remote_scope {
public:
    // A null or empty sender opens no remote scope (the change is local).
    explicit param_remote_scope(C_PCHAR sender);
    ~param_remote_scope();
    param_remote_scope(const param_remote_scope&) = delete;
    param_remote_scope& operator=(const param_remote_scope&) = delete;
    // The sender of the innermost remote scope of this thread, null when none.
    static C_PCHAR current();

private:
    C_PCHAR previous_;
};

// True (and the refusal told, once per row then counted) when the change of
// that parameter must be refused: a local-only row inside a remote scope.
bool param_remote_change_refused(const c_param* p, C_PCHAR function);
