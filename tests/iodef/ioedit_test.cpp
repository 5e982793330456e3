// Editing in the I/O detail pane against the simulated target: the input box
// rules and parsers, the key state machine, the menus, the read and write
// actions, and copy page.
#include <gtest/gtest.h>

#include "base/strings.h"
#include "ioviewfixture.h"

namespace {

class IoEditTest : public IoViewTest {
protected:
    void SetUp() override {
        IoViewTest::SetUp();
        WriteBytes(0xFFFFF400, {0x5A});
        Open(ViewFile);
        itemCount = IoTreeToggleLine(0, itemCount);
        NewLogLines();
    }
    void Key(uint16_t key, uint16_t modifiers = 0) {
        IoInfoKeyDown(key, modifiers);
        IoInfoKeyUp(key, modifiers);
    }
    uint32_t Value() const { return SelectedIORegister.Node.DefaultValue; }
    static uint16_t Selected() { return SelectedIORegister.Node.FirstStrItem; }
};

TEST_F(IoEditTest, DataBoxRefusesBitsOutsideTheRegisterAndWritesOnlyOnReleaseOverWR) {
    SelectName("P0");
    menuAnswers = {1};
    typed = {"1FF", "7F"};
    IoInfoLButtonDown(X(11), Y(2));
    ASSERT_EQ(menus.size(), 1u);
    LoadStringTable();
    EXPECT_EQ(menus[0].at(0).Text, LoadString(1390));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "5A");
    EXPECT_EQ(boxes[0].MaxLength, 3);
    EXPECT_EQ(boxes[0].X, 11 * 8 - 3);
    EXPECT_EQ(boxes[0].Y, 2 * 20 - 3);
    EXPECT_EQ(beeps, 1);   // 1FF refused, the box stayed open for 7F
    EXPECT_EQ(Value(), 0x7Fu);
    EXPECT_EQ(IoInfo.Changed, 1);
    EXPECT_EQ(View()[2].substr(11, 2), "7F");
    EXPECT_EQ(IoInfo.Attrs[2 * IoGridColumns + 11], IoAttrHighlight);

    // Pressing WR and letting go elsewhere (or over RD) writes nothing.
    IoInfoLButtonDown(X(22), Y(2));
    IoInfoLButtonUp(X(30), Y(2));
    IoInfoLButtonDown(X(23), Y(2));
    IoInfoLButtonUp(X(26), Y(2));
    EXPECT_EQ(Count(NewLogLines(), "HvxWriteMemory"), 0);
    EXPECT_EQ(ReadBytes(0xFFFFF400, 1)[0], 0x5A);
    EXPECT_EQ(IoInfo.Changed, 1);

    NewLogLines();
    IoInfoLButtonDown(X(22), Y(2));
    EXPECT_EQ(IoInfo.PressedButton, IoButtonWrite);
    IoInfoLButtonUp(X(23), Y(2));
    const std::vector<std::string> calls = NewLogLines();
    EXPECT_EQ(Count(calls, "HvxWriteMemory"), 1);
    EXPECT_EQ(Count(calls, "HvxReadMemory"), 1);   // read back from the one address
    EXPECT_EQ(ReadBytes(0xFFFFF400, 1)[0], 0x7F);
    EXPECT_EQ(IoInfo.Changed, 0);
    EXPECT_EQ(IoInfo.PressedButton, IoButtonNone);
}

TEST_F(IoEditTest, TwoAddressesAreReadAtTheSecondAndBothWrittenWithoutReadBack) {
    WriteBytes(0xFFFFF440, {0x22});
    WriteBytes(0xFFFFF444, {0x11});
    SelectName("LATCH");
    EXPECT_EQ(Value(), 0x11u);
    EXPECT_EQ(View()[1].substr(11, 19), "FFFFF440 (FFFFF444)");
    SelectedIORegister.Node.DefaultValue = 0x3C;
    NewLogLines();
    menuAnswers = {IoCtxWrite};
    IoInfoRButtonDown(X(5), Y(5));
    const std::vector<std::string> calls = NewLogLines();
    EXPECT_EQ(Count(calls, "HvxWriteMemory"), 2);
    EXPECT_EQ(Count(calls, "HvxReadMemory"), 0);
    EXPECT_EQ(ReadBytes(0xFFFFF440, 1)[0], 0x3C);
    EXPECT_EQ(ReadBytes(0xFFFFF444, 1)[0], 0x3C);
}

TEST_F(IoEditTest, RegisterNotReadOnItsOwnIsNotReadBackAfterAWrite) {
    SelectName("SEC");
    // A value entered in the data box (one never read is not written).
    menuAnswers = {1};
    typed = {"CAFE0001"};
    IoInfoLButtonDown(X(11), Y(2));
    ASSERT_EQ(+SelectedIORegister.Node.DefaultValue, 0xCAFE0001u);
    NewLogLines();
    IoInfoLButtonDown(X(22), Y(2));
    IoInfoLButtonUp(X(22), Y(2));
    const std::vector<std::string> calls = NewLogLines();
    EXPECT_EQ(Count(calls, "HvxWriteMemory"), 1);
    EXPECT_EQ(Count(calls, "HvxReadMemory"), 0);
    EXPECT_EQ(View()[2].substr(11, 8), "CAFE0001");   // written, so no longer shown as unread
}

TEST_F(IoEditTest, GetFormatsShiftAndMask) {
    struct Case {
        const char* format;
        const char* text;
        bool accepted;
        uint32_t value;
    };
    const Case cases[] = {
        {"H:4-7", "30", true, 3}, {"H:4-7", "31", false, 0}, {"H:4-7", "F0", true, 0xF},
        {"D:", "10", true, 10},   {"d", "10", true, 10},     {"H", "10", true, 0x10},
        {"x:1-2", "10", true, 0x10},   // not H or D: the defaults stay
        {"H:7-4", "1", true, 1},       // a reversed range is ignored
        {"H:4-7", "1+", false, 0},
    };
    for (const Case& c : cases) {
        IoInfoParseRadixBitSpec(c.format);
        IoInfo.EditValue = 0;
        EXPECT_EQ(IoInfoParseFieldValue(c.text) == 0, c.accepted) << c.format << " " << c.text;
        if (c.accepted) {
            EXPECT_EQ(IoInfo.EditValue, c.value) << c.format << " " << c.text;
        }
    }
    EXPECT_EQ(IoInfoParseFieldValue(std::string(120, '1').c_str()), 1);

    // The HIGH field of PM0 (bits 15-8, get format H:4-7) through the keys.
    WriteBytes(0xFFFFF420, {0x34, 0x12});
    SelectName("PM0");
    IoViewState.DetailFocus = 1;
    menuAnswers = {1};
    typed = {"31", "30"};
    Key(IoKeyRight);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "12");
    EXPECT_EQ(Value(), 0x0334u);
    EXPECT_EQ(IoInfo.Changed, 1);

    // A field's width bounds what its box takes, whatever its get format.
    SelectName("P0");
    menuAnswers = {1};
    typed = {"2", "0"};
    IoInfoLButtonDown(X(20), Y(6));   // BIT3's value, get format D:
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Value(), 0x52u);
    EXPECT_EQ(Selected(), 2);
}

TEST_F(IoEditTest, FlagFieldsByKeyAndMouse) {
    SelectName("P0");
    IoViewState.DetailFocus = 1;
    SelectedIORegister.Node.DefaultValue = 0x5E;   // SPEED (bits 2-1) = 3, its last value
    IoInfoRedraw(false);
    Key(IoKeyDown);
    EXPECT_EQ(Selected(), 1);
    Key(IoKeyRight);   // wraps to LOW
    EXPECT_EQ(Value() & 0x06, 0u);
    EXPECT_EQ(IoInfo.Attrs[5 * IoGridColumns + 20], IoAttrHighlight);
    Key(IoKeyLeft);    // and back to MAX
    EXPECT_EQ(Value() & 0x06, 0x06u);
    Key(IoKeyDown);
    Key(IoKeyDown);
    EXPECT_EQ(Selected(), 2);   // stops at the last field

    // A click on a value name of a kind-1 field takes it.
    IoInfoLButtonDown(X(31), Y(5));
    EXPECT_EQ(ExtractBitsOf(Value(), 0x06), 2u);
    EXPECT_EQ(Selected(), 1);

    // A kind-2 field offers its values by name.
    SelectedIORegister.Node.DefaultValue = 0x5A;   // MODE = PAT
    IoInfoRedraw(false);
    valueAnswers = {2};
    IoInfoLButtonDown(X(21), Y(4));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Value(), 0xFBu);   // ALL: bits 7-4 and 0 set
    EXPECT_EQ(View()[4].substr(20, 3), "ALL");

    // A double click on a bit of the selected field inverts it; on another
    // field's bit it does nothing.
    IoInfo.Changed = 0;
    IoInfoLButtonDblClk(X(45), Y(2));
    EXPECT_EQ(Value(), 0xFAu);
    EXPECT_EQ(IoInfo.Changed, 1);
    IoInfoLButtonDblClk(X(42), Y(2));
    EXPECT_EQ(Value(), 0xFAu);
    // A click on a bit cell selects the field that holds it.
    IoInfoLButtonDown(X(42), Y(2));
    EXPECT_EQ(Selected(), 2);
}

TEST_F(IoEditTest, KeysKeepTheSelectedFieldInView) {
    SelectName("P0");
    IoViewState.DetailFocus = 1;
    IoInfoSize(160, 60);   // 20 columns, 3 rows
    Key(IoKeyDown);
    Key(IoKeyDown);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(IoInfo.VScroll, 6 - 3 + 1);   // BIT3's row at the bottom
    Key(IoKeyUp, IoModShift);
    EXPECT_EQ(IoInfo.VScroll, 3);
    Key(IoKeyRight, IoModShift);
    EXPECT_EQ(IoInfo.HScroll, 1);
    IoInfoVScroll(IoScrollPageUp, 0);
    EXPECT_EQ(IoInfo.VScroll, 0);
    IoInfoVScroll(IoScrollBottom, 0);
    EXPECT_EQ(IoInfo.VScroll, 7 - 3);
    // Growing the pane pulls the origin back so that the view ends at its edge.
    IoInfoSize(160, 120);
    EXPECT_EQ(IoInfo.VScroll, 1);
    IoInfoSize(800, 400);
    EXPECT_EQ(IoInfo.VScroll, 0);
    EXPECT_EQ(IoInfo.HScroll, 0);
}

TEST_F(IoEditTest, ContextMenuNumbersAndGreysItsEntries) {
    SelectName("P0");
    menuAnswers = {IoCtxHelp};
    IoInfoRButtonDown(X(5), Y(5));
    ASSERT_EQ(menus.size(), 1u);
    const std::vector<IoMenuItem>& m = menus[0];
    ASSERT_EQ(m.size(), 11u);
    const uint16_t ids[] = {1382, 0xFFFF, 1380, 1381, 0xFFFF, 1389, 1390, 0xFFFF, 1440, 0xFFFF, 1441};
    const uint16_t numbers[] = {1, 0, 2, 3, 0, 4, 5, 0, 6, 0, 7};
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].Id, ids[i]);
        EXPECT_EQ(m[i].Number, numbers[i]);
        EXPECT_EQ(m[i].Grayed, i == 0) << i;   // MODE has no help
    }
    EXPECT_TRUE(helps.empty());   // a greyed entry does nothing

    IoInfoKeyDown(IoKeyDown, 0);   // SPEED, which has help
    menuAnswers = {IoCtxHelp};
    IoInfoRButtonDown(X(5), Y(5));
    EXPECT_FALSE(menus.back()[0].Grayed);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0].Title, "SPEED");
    EXPECT_TRUE(helps[0].FromPane);
    EXPECT_EQ(helps[0].X, 6 * 8);
    EXPECT_EQ(helps[0].Y, 6 * 20);
    EXPECT_EQ(helps[0].Width, 9 * 8);
    EXPECT_EQ(IoHelpLines(helps[0].HelpOffset), std::vector<std::string>{"how fast"});

    // The item's own help, for command 501.
    IoHelpRequest item;
    EXPECT_FALSE(IoTreeHelpRequest(item));   // P0 has none
    EXPECT_FALSE(IoTreeCommandState(IoCmdShowHelp).Enabled);
    Select(0);
    EXPECT_TRUE(IoTreeCommandState(IoCmdShowHelp).Enabled);
    ASSERT_TRUE(IoTreeHelpRequest(item));
    EXPECT_EQ(item.Title, "PORT");
    EXPECT_EQ(IoHelpLines(item.HelpOffset), std::vector<std::string>{"the ports"});

    // A layout greys the entries that work on a register.
    SelectName("VIEWS");
    itemCount = IoTreeToggleLine(LineOf("VIEWS"), itemCount);
    SelectName("FORM");
    menuAnswers = {IoCtxWrite};
    NewLogLines();
    IoInfoRButtonDown(X(5), Y(5));
    for (int i : {0, 2, 3, 5, 6}) EXPECT_TRUE(menus.back()[i].Grayed) << i;
    EXPECT_FALSE(menus.back()[8].Grayed);
    EXPECT_EQ(Count(NewLogLines(), "HvxWriteMemory"), 0);
}

TEST_F(IoEditTest, CopyPageGivesCrLfLines) {
    Select(0);   // PORT's member list
    IoInfo.ContentWidth = 30;
    IoInfo.ContentHeight = 10;
    const std::string text = IoInfoCopyPageText();
    ASSERT_EQ(text.size(), 11u * 32);
    for (size_t line = 0; line < 11; ++line) EXPECT_EQ(text.substr(line * 32 + 30, 2), "\r\n") << line;
    EXPECT_EQ(text.substr(32, 30), Row(30, {{6, "P0"}}));

    // From the context menu: a kind-1 field marks its current value with "_".
    SelectName("P0");
    menuAnswers = {IoCtxCopyPage};
    IoInfoRButtonDown(X(5), Y(5));
    ASSERT_EQ(clipboard.size(), (46u + 2) * 8);
    EXPECT_EQ(clipboard.substr(5 * 48 + 19, 20), " LOW _MID  HIGH  MAX");
    EXPECT_EQ(clipboard.substr(2 * 48, 14), " Data    : 5A ");
}

TEST_F(IoEditTest, EscapeAndEnterMoveBetweenMembersAndTheirGroup) {
    SelectName("PM0");
    IoViewState.DetailFocus = 1;
    Key(IoKeyEscape);
    EXPECT_EQ(IoInfo.KeyHandled, 2);
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewMembers);
    EXPECT_EQ(cursorLine, 0u);
    EXPECT_EQ(IoViewState.MemberRow, 2);   // on PM0, the member left
    Key(IoKeyDown);
    Key(IoKeyDown);
    EXPECT_EQ(IoViewState.MemberRow, 3);   // not past the last member
    Key(IoKeyUp);
    Key(IoKeyReturn);
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    EXPECT_EQ(SelectedIORegister.LastNode, IoTreeLineToNode(LineOf("PM0")));
    // A double click on the heading of a member list goes up like Escape;
    // at the top the pane gives up the keys.
    Key(IoKeyEscape);
    IoInfoLButtonDblClk(X(3), Y(0));
    EXPECT_EQ(IoInfo.KeyHandled, 3);
    EXPECT_EQ(IoViewState.DetailFocus, 0);
    // A double click on a member's name opens it.
    IoInfoLButtonDblClk(X(7), Y(3));
    EXPECT_EQ(SelectedIORegister.LastNode, IoTreeLineToNode(LineOf("LATCH")));

    // Keys the pane does not take go to the tree; Tab only moves the focus.
    std::vector<uint16_t> forwarded;
    IoViewHooks.ForwardKeyDown = [&](uint16_t key, uint16_t) { forwarded.push_back(key); };
    IoViewHooks.ForwardKeyUp = [&](uint16_t key, uint16_t) { forwarded.push_back(key | 0x100); };
    Key(IoKeyTab);
    Key(IoKeyTab);
    EXPECT_TRUE(forwarded.empty());
    Key(IoKeyReturn);   // no focus: the tree has it
    EXPECT_EQ(forwarded, (std::vector<uint16_t>{IoKeyReturn, IoKeyReturn | 0x100}));
}

TEST_F(IoEditTest, LayoutInputSlots) {
    itemCount = IoTreeToggleLine(LineOf("VIEWS"), itemCount);
    SelectName("FORM");
    IoViewState.DetailFocus = 1;
    EXPECT_EQ(Selected(), 1);   // the first "str" item
    Key(IoKeyUp);
    EXPECT_EQ(Selected(), 1);   // no row above
    Key(IoKeyLeft);
    EXPECT_EQ(Selected(), 1);
    Key(IoKeyRight);
    EXPECT_EQ(Selected(), 3);
    Key(IoKeyDown);
    EXPECT_EQ(Selected(), 5);   // the nearest on the next row
    Key(IoKeyDown);
    EXPECT_EQ(Selected(), 5);   // the row below holds only a "strd" item
    typed = {"AB"};
    Key(IoKeyReturn);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Column, 4);
    EXPECT_EQ(boxes[0].Width, 3);
    EXPECT_EQ(boxes[0].MaxLength, 5);
    EXPECT_EQ(View()[0], " Name:AB   AB ");
    EXPECT_EQ(View()[2].substr(0, 6), " AB   ");
    // A click on a slot selects it and offers the data menu.
    menuAnswers = {1};
    // Longer than the box admits (2 x 3 + 1): refused, not cut; then taken,
    // and kept as the input text's 8 characters.
    typed = {"XYZ123456789", "XYZ1234"};
    IoInfoLButtonDown(X(12), Y(0));
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(+IoDefNode(SelectedIORegister.LastNode)->FirstStrItem, 3);
    char input[16];
    IoDefGetInput(0, input);
    EXPECT_STREQ(input, "XYZ1234");
    EXPECT_EQ(beeps, 1);
    IoDefSetInput(0, "12345678");
}

TEST_F(IoEditTest, AddressChangeReadsTheNewAddress) {
    WriteBytes(0xFFFFF410, {0xA5});
    SelectName("P0");
    menuAnswers = {1};
    typed = {"FFFFF410"};
    IoInfoLButtonDown(X(12), Y(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "FFFFF400");
    EXPECT_EQ(+SelectedIORegister.Node.Address, 0xFFFFF410u);
    EXPECT_EQ(+IoDefNode(SelectedIORegister.LastNode)->Address, 0xFFFFF410u);
    EXPECT_EQ(Value(), 0xA5u);
    // From the context menu a cancelled box still reads again.
    WriteBytes(0xFFFFF410, {0x01});
    menuAnswers = {IoCtxAddress};
    IoInfoRButtonDown(X(5), Y(5));
    EXPECT_EQ(Value(), 0x01u);

    // The input box's keys.
    EXPECT_EQ(IoInputBoxKey(IoKeyUp), IoInputCancel);
    EXPECT_EQ(IoInputBoxKey(IoKeyDown), IoInputCancel);
    EXPECT_EQ(IoInputBoxKey(IoKeyEscape), IoInputCancel);
    EXPECT_EQ(IoInputBoxKey(IoKeyLeft), IoInputNone);
    EXPECT_EQ(IoInputBoxChar('\n'), IoInputAccept);
    EXPECT_EQ(IoInputBoxChar('a'), IoInputNone);
}

}  // namespace
