// The program's entry point: hands argc, argv and envp to quorvel_main.
// Main thread.
#include "app/main_start.h"

int main(int argc, char** argv, char** envp)
{
    return quorvel_main(argc, argv, envp);
}
