#pragma once
// The text generation as the text modules see it: the hooks to the worker
// that runs the generators (set at start by the user-interface plug), the
// two process-wide flags every text module shows as `generating` and
// `generate_done`, and the step both text module classes end their update
// with. View thread only.
#include "base/o_str.h"
#include "base/types.h"

// Bytes of a text module class's result buffer.
constexpr INT32 TEXT_GENERATE_BUFFER_SIZE = 8192;

// While an entry is null no generation starts and none is taken.
struct text_generate_services {
    // Starts a run of command number `index` into a buffer of
    // TEXT_GENERATE_BUFFER_SIZE bytes; false when none started (one runs
    // already, or its thread could not start).
    bool (*start)(INT32 index, char* buffer) = nullptr;
    // A run is going.
    bool (*busy)() = nullptr;
    // The output of the run that ended and is not yet taken (the buffer that
    // run filled, complete); null while there is none.
    const char* (*result)() = nullptr;
    // The result is taken: generate_done is cleared.
    void (*taken)() = nullptr;
};
extern text_generate_services text_generate_service;

// What the text modules' `generating` and `generate_done` rows show, read
// from the worker at each text module update.
struct text_generate_flags {
    bool generating = false;
    bool done = false;
};
extern text_generate_flags text_generate_shown;

// The generation step of a text module's update: a set trigger is cleared
// and, when no run is going, starts command `index` into the class's
// buffer; then a finished run's output becomes `text` (empty output, empty
// text) and the run is marked taken. The first text module of either class
// to see a finished run takes it, whichever class's buffer the run filled.
void text_generate_step(bool& trig, INT32 index, char* class_buffer, o_str& text);
