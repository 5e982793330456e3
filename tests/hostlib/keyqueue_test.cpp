#include "hostlib/keyqueue.h"

#include <gtest/gtest.h>

#include <iterator>

#include "core/guiprotocol.h"
#include "hostlib/coreglobals.h"

namespace {

struct KeyQueueTest : ::testing::Test {
    void SetUp() override {
        ResetCoreGlobals();
        DropWaitingKeys();
    }
    void TearDown() override {
        ResetCoreGlobals();
        DropWaitingKeys();
    }
    // The core takes what the block holds, as its key wait does.
    static void CoreTakes() {
        GuiInputEvent.Character = 0;
        GuiInputEvent.KeyCode = 0;
    }
};

// Keys posted before the core took the first come out whole and in typing
// order, each with its own modifiers, one for each turn the core takes.
TEST_F(KeyQueueTest, KeysTypedAheadOfTheCoreComeInTypingOrder) {
    PostKeyEvent('?', 0, ModShift);
    PostKeyEvent(' ', 0, 0);
    PostKeyEvent(0, 0x3F, ModCtrl);   // a key code: F5 with Ctrl, say
    PostKeyEvent('x', 0, 0);
    EXPECT_EQ(WaitingKeyCount(), 3u);
    EXPECT_FALSE(HandOverWaitingKey()) << "the core has not taken '?' yet";
    struct Expected { uint16_t Character, KeyCode, Modifiers; };
    const Expected expected[] = {{'?', 0, ModShift}, {' ', 0, 0}, {0, 0x3F, ModCtrl}, {'x', 0, 0}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        if (i > 0) {
            ASSERT_TRUE(HandOverWaitingKey()) << i;
        }
        EXPECT_EQ(GuiInputEvent.Character, expected[i].Character) << i;
        EXPECT_EQ(GuiInputEvent.KeyCode, expected[i].KeyCode) << i;
        EXPECT_EQ(GuiInputEvent.Modifiers, expected[i].Modifiers) << i;
        CoreTakes();
    }
    EXPECT_FALSE(HandOverWaitingKey());
    EXPECT_EQ(WaitingKeyCount(), 0u);
}

// A window event waiting in the block (a click) has room beside it for a
// character, which the core takes apart from it, but not for a key code,
// which would replace it.
TEST_F(KeyQueueTest, AWindowEventInTheBlockIsNotReplacedByAKeyCode) {
    GuiInputEvent.KeyCode = EvMouseClick;
    PostKeyEvent('a', 0, 0);
    EXPECT_EQ(GuiInputEvent.Character, 'a');
    EXPECT_EQ(GuiInputEvent.KeyCode, EvMouseClick);
    GuiInputEvent.Character = 0;
    PostKeyEvent(0, 0x3F, 0);
    EXPECT_EQ(GuiInputEvent.KeyCode, EvMouseClick);
    EXPECT_EQ(WaitingKeyCount(), 1u);
    GuiInputEvent.KeyCode = 0;   // the core dispatched the click
    EXPECT_TRUE(HandOverWaitingKey());
    EXPECT_EQ(GuiInputEvent.KeyCode, 0x3F);
}

}  // namespace
