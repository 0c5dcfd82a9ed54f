#pragma once
// Text from outside programs: "generate" (number 0) or gen01 .. gen99, looked
// up in the generator folder and started with an argument vector (never a
// shell line), print lines that become a text. The thread "generate_str"
// runs one at a time for the text modules; generate_busy and generate_done
// tell them where it stands. The thread fills its buffer, then clears
// generate_busy and sets generate_done (release); the view thread reads the
// buffer only after it sees generate_done set (acquire).
#include <atomic>
#include <string>

#include "base/o_str.h"
#include "base/types.h"
#include "files/process.h"  // generate_folder

constexpr INT32 GENERATE_OUTPUT_SIZE = 8192;

extern std::atomic<bool> generate_busy;
extern std::atomic<bool> generate_done;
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
// bytes; nothing while a run is busy (false). A thread that can't start
// prints its error and leaves nothing busy and nothing done (false), so a
// later start can run. View thread.
bool generate_str_start(INT32 index, char* buffer);
// The buffer of the run started last (null before any); what it holds is
// the run's result once generate_done is seen set.
char* generate_str_buffer();
// Waits for the run in progress (teardown, tests).
void generate_str_join();
