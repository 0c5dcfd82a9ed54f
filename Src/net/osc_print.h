#pragma once
// Printing received OSC packets (print level verbose): a bundle with all its
// messages, nested bundles included, or one message, each either on one
// compact line or with one line per argument. Any thread.
#include "base/types.h"
#include "net/osc.h"

// The detailed form (one line per argument) instead of the compact one.
extern bool osc_print_detailed;

// The packet under the title "OSC Received".
void osc_print_received(const void* bytes, INT32 size);
// Each message of a parsed bundle, entering nested bundles.
void osc_print_bundle(C_PCHAR title, const osc_bundle_view& bundle);
// One message, detailed or compact.
void osc_print_arguments(C_PCHAR title, const osc_message_view& message);
// Appends the compact form of one argument at `out` (at most `room` bytes,
// zero included); the new end of the text.
char* osc_format_argument(char* out, INT32 room, const osc_arg_iterator& it);
// The detailed line of one argument.
void osc_print_argument(C_PCHAR title, const osc_arg_iterator& it);
