#pragma once
// The base folder's links into the platform layer: where the lines the
// platform reports go (the console, by kind) and the profiler's range around
// the buffer swap.

// Plugs them; the program's start calls it first, before any other thread.
void base_platform_plug();
