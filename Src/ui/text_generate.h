#pragma once
// Text from outside programs: "generate" (number 0) or gen01 .. gen99, looked
// up in the generator folder and started with an argument vector (never a
// shell line), print lines that become a text. The thread "generate_str"
// runs one at a time for the text modules; generate_busy and generate_done
// tell them where it stands. The flags are plain values written by the
// thread and read by the view thread.
#include <string>

#include "base/o_str.h"
#include "base/types.h"
#include "files/process.h"  // generate_folder

constexpr INT32 GENERATE_OUTPUT_SIZE = 8192;

extern volatile bool generate_busy;
extern volatile bool generate_done;
extern INT32 generate_index;

// The program name of a command number: "generate" for 0, "gen07" for 7;
// empty above 99 or below 0.
std::string generate_command_name(INT32 index);
// Keeps, in order, the lines of more than one byte (line end included) of a
// program's output, in the buffer of that size, zero-terminated; what does
// not fit is dropped.
void generate_filter_output(const std::string& output, char* buffer, INT32 size);
// Runs the generator named in the buffer (a bare name, no folder part, from
// the generator folder) and puts its kept output in the buffer. 0 when it
// ran, -1 when it could not start (the buffer then keeps the name).
INT32 popen_read_output(char* buffer, INT32 size);
// Starts a run for a command number into a buffer of GENERATE_OUTPUT_SIZE
// bytes; nothing while a run is busy. View thread.
void generate_str_start(INT32 index, char* buffer);
// Waits for the run in progress (teardown, tests).
void generate_str_join();
