#pragma once
// The errors modules meet at every frame (a refused source, a device that
// can't open, an exception): each message of each object from each place
// said once with its object, then counted by lines that name both. View
// thread (any thread: the rule has its own lock).
#include <cstdarg>

#include "base/types.h"

class c_obj_ui;

// Objects of one place and message said with their own lines and counts
// within a minute; the place's other objects are counted together.
constexpr INT32 BDD_ERROR_OBJECTS_PER_PLACE = 4;

// The formatted line through the object's own error print (its object line,
// then the message) when that message (its numbers aside) of that object
// from that place (`site`, a function's name) is new or was quiet for a
// minute; otherwise counted: "<message> (repeated N times) in object
// <info>" after 1 s, 10 s, 60 s, then every 10 minutes. Past
// BDD_ERROR_OBJECTS_PER_PLACE objects of one place and message, the others
// are counted under one line (the first of them said): "<message>
// (repeated N times) in the objects past the first 4". Without an object,
// print_error's line.
void bdd_frame_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...) QVK_PRINTF(3, 4);
void bdd_frame_error_v(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, va_list args) QVK_PRINTF(3, 0);
// Forgets every site and count without telling (tests).
void bdd_frame_error_reset();
