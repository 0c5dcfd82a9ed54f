// The parallel switch of the row loops (see parallel.h): written by the
// view thread through the compute master's parameter, read by every thread.
#include "base/parallel.h"

bool use_parallel = false;
