#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Message boxes never wait for a user under tests.
    setenv("QVK_BOX", "auto", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
