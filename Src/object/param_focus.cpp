// The process-wide parameter focus state.
#include "object/param_focus.h"

param_focus_rec param_focus;
