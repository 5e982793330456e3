/*
 * Shows that CoreErrorCode and GuiInputEvent.CoreErrorCode name the same storage.
 */
#include <gtest/gtest.h>
#include "core/guiprotocol.h"

TEST(Skeleton, EventBlockNamesShareStorage) {
    CoreErrorCode = 35;
    EXPECT_EQ(GuiInputEvent.CoreErrorCode, 35);
    CoreErrorCode = 0;
}
