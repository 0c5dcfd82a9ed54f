#pragma once
// Starting other programs: process_launch starts a program and returns at
// once; process_system runs a command line through the shell and waits.
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

class o_str;

// The command line shown for a program and its argument text: a double
// quote, the program (when not null and not empty), a double quote and a
// blank, then the argument text (when not null and not empty). Prints the
// program and the argument text as debug lines first.
void process_command_line(o_str& destination, C_PCHAR program, C_PCHAR arguments);

// Splits an argument text into the words of an argument vector: blanks
// (space, tab, line ends) separate words, double quotes group blanks into a
// word and are dropped, a backslash before a double quote gives a plain
// double quote, any other backslash is kept. No shell is involved.
void process_split_arguments(C_PCHAR arguments, std::vector<std::string>& out);

// Starts the program with the words of the argument text as its arguments,
// in a session of its own, without waiting for it. 0 when the process was
// created, -1 otherwise (a missing program included).
INT32 process_launch(C_PCHAR program, C_PCHAR arguments);
// The same with a ready argument vector (argv[0] is the program; the vector
// ends with a null pointer).
INT32 process_launch_argv(const char* const* argv);

// Setting (preferences "generate_folder"): the folder the text generators
// ("generate", gen01 .. gen99) are taken from; empty: "generate" in the user
// folder.
extern o_str generate_folder;

// Runs the command line (as process_command_line builds it, followed by a
// line feed) through the shell and waits for it. 0 when the shell returned
// 0, -1 otherwise. This is the one place where a shell command line runs.
INT32 process_system(C_PCHAR program, C_PCHAR arguments);
