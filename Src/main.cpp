#include "base/print.h"

int main(int argc, char** argv)
{
    print_good_news("Quorvel starting");
    return 0;
}
