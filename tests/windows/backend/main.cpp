// The backend's tests need the common controls the program's manifest asks
// for, loaded as the program loads them.
#include <gtest/gtest.h>

#include "platform/window_system.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    window_system::initialize();
    return RUN_ALL_TESTS();
}
