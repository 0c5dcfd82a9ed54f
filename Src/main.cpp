#include "app/main_start.h"

int main(int argc, char** argv, char** envp)
{
    return quorvel_main(argc, argv, envp);
}
