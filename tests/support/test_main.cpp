#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Re-executing the binary for each death test keeps process-wide state (the log
    // file, sockets) of the parent out of the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
