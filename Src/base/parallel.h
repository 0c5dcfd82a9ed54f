#pragma once
// The process-wide parallel switch of the row loops: when on, the row loops
// of the image operations and of the pixel-format converters run as a
// parallel-for over the rows. Off at start; the compute master's parameter
// sets it; read without a lock at every call.
extern bool use_parallel;
