// The I/O window's model: tree lines and commands, the selection against the
// simulated target, the detail views as grid text, and the difference painter.
#include <gtest/gtest.h>

#include <cstring>

#include "base/strings.h"
#include "iodef/ioformat.h"
#include "ioviewfixture.h"

namespace {

// The first integer conversion takes the value and later ones print as text, so "%ld and %ld" with
// 4 gives "4 and %ld". The value is taken as 32 bits even where long is wider, which is why
// 0xFFFFFFFF prints as -1 under %ld; %hd keeps the low 16 bits, so 0x1FFFF becomes 0xFFFF and
// prints as -1.
TEST(IoFormat, OnlyOneIntegerConversionTakesTheValue) {
    struct Case {
        const char* format;
        uint32_t value;
        const char* out;
    };
    const Case cases[] = {
        {"%02lX", 7, "07"},          {"%04lX h", 0xBEEF, "BEEF h"}, {"%ld", 0xFFFFFFFF, "-1"},
        {"%lu", 0xFFFFFFFF, "4294967295"}, {"%5ld|", 42, "   42|"}, {"%-5ld|", 42, "42   |"},
        {"%+ld", 3, "+3"},           {"%#lo", 8, "010"},           {"%#lx", 255, "0xff"},
        {"%.3ld", 7, "007"},         {"%lc", 'A', "A"},            {"%hd", 0x1FFFF, "-1"},
        {"100%%", 1, "100%"},        {"no percent", 5, "no percent"},
        // What printf would take for a pointer or a store prints as written.
        {"%ls", 1, "%ls"},           {"%ln", 1, "%ln"},            {"%s%n%p", 1, "%s%n%p"},
        {"%ld and %ld", 4, "4 and %ld"},
        {"%", 1, "%"},
    };
    for (const Case& c : cases) EXPECT_EQ(IoDefFormatValue(c.format, c.value), c.out) << c.format;
    // Widths are bounded.
    EXPECT_EQ(IoDefFormatValue("%999999ld", 1), std::string(IoFormatMaxWidth - 1, ' ') + "1");
}

// Extraction packs the bits under the mask together at the low end, keeping their order, and
// insertion spreads them out again; the mask need not be one contiguous run.
TEST(IoBits, ExtractAndInsertFollowTheMask) {
    EXPECT_EQ(ExtractBitsOf(0x5A, 0xF1), 0x0Au);   // bits 7-4 = 0101, bit 0 = 0
    EXPECT_EQ(InsertBitsInto(0x00, 0xF1, 0x1F), 0xF1u);
    // 0x0A is 01010 over the five mask bits: 0101 goes to bits 7-4 and 0 to bit 0. Bits 3-1 lie
    // outside the mask and keep their ones, giving 0101 1110, or 0x5E.
    EXPECT_EQ(InsertBitsInto(0xFF, 0xF1, 0x0A), 0x5Eu);
    EXPECT_EQ(ExtractBitsOf(0x80000001, 0x80000001), 3u);
    EXPECT_EQ(InsertBitsInto(0, 0x0300, 0xFF), 0x0300u);   // bits beyond the field are dropped
    // The bit cells of the register view and their columns.
    EXPECT_EQ(IoBitCellColumn(1, 7), 37);
    // Bit cells start at column 37 with a blank after every four bits. In a byte, bits 7-4 take
    // columns 37-40, 41 is blank and bits 3-0 take 42-45. Bit 0 of a word of four bytes is at 37 +
    // 31 cells + 7 blanks = 75.
    EXPECT_EQ(IoBitCellColumn(1, 3), 42);
    EXPECT_EQ(IoBitCellColumn(1, 0), 45);
    EXPECT_EQ(IoBitCellColumn(2, 0), 55);
    EXPECT_EQ(IoBitCellColumn(4, 0), 75);
    // The reverse lookup answers -1 for a column that holds no bit, here the blank between the two
    // groups and the column just past bit 0.
    EXPECT_EQ(IoBitAtColumn(1, 41), -1);
    EXPECT_EQ(IoBitAtColumn(1, 42), 3);
    EXPECT_EQ(IoBitAtColumn(1, 46), -1);
    EXPECT_EQ(IoBitAtColumn(4, 75), 0);
}

TEST_F(IoViewTest, TreeLinesMarksAndNames) {
    Open({
        "$G : \"Group\" = {",
        "  $SUB : \"Sub group\" = { R2 : \"r2\" = { size byte; }, { }; };",
        "  help = \"sub\";",
        "  R : \"Reg\" = { size byte; }, { };",
        "  help = \"reg\";",
        "  PLAIN : \"Plain\" = { size byte; }, { };",
        "};",
    });
    ASSERT_EQ(itemCount, 1u);
    std::string text;
    FormatIOTreeLine(IoTreeLineToNode(0), text, IoLineTree);
    EXPECT_EQ(text, " + G");
    // Toggling returns the new number of visible lines, which the caller must carry into the next
    // call. Opening G adds SUB, R and PLAIN; R2 is not counted while SUB is closed.
    itemCount = IoTreeToggleLine(0, itemCount);
    ASSERT_EQ(itemCount, 4u);
    // The star marks an item with help, the plus or minus a closed or open group, and deeper items
    // are indented further. The member form used below drops the star and the indentation.
    const std::vector<std::string> tree = {" - G", "  *+ SUB", "    *R", "     PLAIN"};
    for (uint32_t line = 0; line < 4; ++line) {
        FormatIOTreeLine(IoTreeLineToNode(line), text, IoLineTree);
        EXPECT_EQ(text, tree[line]);
    }
    FormatIOTreeLine(IoTreeLineToNode(1), text, IoLineMember);
    EXPECT_EQ(text, " + SUB");
    FormatIOTreeLine(IoTreeLineToNode(0), text, IoLineHeading);
    EXPECT_EQ(text, "   G");
    // A node number that does not exist yields empty text.
    FormatIOTreeLine(999, text, IoLineTree);
    EXPECT_EQ(text, "");

    // Full names change the text, not the selection; the commands' check
    // marks follow.
    Select(2);
    EXPECT_TRUE(IoTreeCommandState(IoCmdShortNames).Checked);
    EXPECT_FALSE(IoTreeCommandState(IoCmdFullNames).Checked);
    EXPECT_TRUE(IoTreeSetFullNames(true));
    // The setter returns true only when the setting changed, so repeating the same value returns
    // false.
    EXPECT_FALSE(IoTreeSetFullNames(true));
    FormatIOTreeLine(IoTreeLineToNode(2), text, IoLineTree);
    EXPECT_EQ(text, "    *Reg");
    EXPECT_TRUE(IoTreeCommandState(IoCmdFullNames).Checked);
    EXPECT_EQ(SelectedIORegister.LastNode, IoTreeLineToNode(2));
    EXPECT_TRUE(IoTreeSetFullNames(false));
    EXPECT_TRUE(IoTreeCommandState(IoCmdShortNames).Checked);
    EXPECT_TRUE(IoTreeCommandState(IoCmdReload).Enabled);

    // Parents and siblings.
    const uint16_t sub = IoTreeLineToNode(1);
    // Starts at a value no sibling here has, so that the 1 checked below must have been written by
    // IoNodeParent.
    uint16_t index = 99;
    // The unary plus hands the macro a copy of the field's value instead of a reference to the
    // field.
    EXPECT_EQ(+IoDefNode(sub)->Next, IoTreeLineToNode(2));
    EXPECT_EQ(IoNodeParent(IoDefNode(sub)->Next, &index), IoTreeLineToNode(0));
    EXPECT_EQ(index, 1);
    // Node number 0 stands for no node: a top-level item has it as its parent, and a step past the
    // last sibling returns it.
    EXPECT_EQ(IoNodeParent(IoTreeLineToNode(0), &index), 0);
    // Siblings are counted from the node given: 1 is R, 2 is PLAIN, and 3 runs off the end.
    EXPECT_EQ(IoNodeNthSibling(sub, 2), +IoDefNode(IoDefNode(sub)->Next)->Next);
    EXPECT_EQ(IoNodeNthSibling(sub, 3), 0);
    EXPECT_EQ(IoNodeFirstChild(sub), +IoDefNode(sub)->FirstChild);
    // A register's double click changes nothing; a group's toggles it by
    // the number of its visible descendants.
    EXPECT_EQ(IoTreeToggleLine(2, itemCount), 4u);
    EXPECT_EQ(IoTreeToggleLine(1, itemCount), 5u);
    // Closing G hides all its visible descendants, including R2 under the open SUB, so the five
    // lines shrink by four.
    EXPECT_EQ(IoTreeToggleLine(0, 5), 1u);

}

TEST_F(IoViewTest, SearchRevealsTheNodeAndTheSelectionSurvivesAReopen) {
    Open(ViewFile);
    ASSERT_EQ(itemCount, 3u);   // PORT, SEC, VIEWS
    IoSearchResult r = IoTreeSearch(0, "FORM", true);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.ItemCount, 4u);   // VIEWS opened
    EXPECT_EQ(r.Line, 3u);
    EXPECT_EQ(IoTreeLineToNode(r.Line), r.Node);
    EXPECT_FALSE(IoTreeSearch(0, "NOWHERE", true).Found);
    EXPECT_FALSE(IoTreeSearch(0, "PORT", false).Found);   // backward from the first node

    // Selecting a register records it; the next opening reveals it at the top.
    itemCount = r.ItemCount;
    itemCount = IoTreeToggleLine(0, itemCount);
    SelectName("PM0");
    const uint16_t pm0 = SelectedIORegister.LastNode;
    // The selected node is kept in part of the settings word, which it shares with other settings,
    // hence the mask.
    EXPECT_EQ(IoWindowSettings.Word & IoSelectedNodeMask, pm0);
    uint16_t word = 0, position = 0;
    IoWindowSettings.TreeWidth = 180;
    IoSettingsToOptWin(&word, &position);
    IoTreeClose();
    // Clears the settings so that the width and the selection after this point can only have come
    // from the two saved words.
    IoWindowSettings = {};
    IoSettingsFromOptWin(word, position);
    EXPECT_EQ(IoWindowSettings.TreeWidth, 180u);
    uint32_t top = 0;
    itemCount = IoTreeOpen(&top);
    // Three top-level lines plus PORT's three registers. VIEWS, which the search had opened, is
    // closed again: only the groups above the selected node are opened.
    EXPECT_EQ(itemCount, 6u);   // PORT open again: P0, PM0, LATCH
    EXPECT_EQ(IoTreeLineToNode(top), pm0);
}

TEST_F(IoViewTest, ScrollBarSplitterAndPanes) {
    uint16_t state = 0;
    IoScrollBarView v = IoTreeScrollBar(state, 10, 20, 0);
    EXPECT_FALSE(v.Visible);
    // Position is scaled to 0-1000 over the lines that can be scrolled away: 50 items less 20 rows
    // leaves 30, and a top item of 15 is half of that, 500. The range is asked for on the first
    // showing only, which the caller's state variable remembers between calls.
    v = IoTreeScrollBar(state, 50, 20, 15);
    EXPECT_TRUE(v.Visible);
    EXPECT_TRUE(v.SetRange);
    EXPECT_EQ(v.Position, 500);
    v = IoTreeScrollBar(state, 50, 20, 30);
    EXPECT_FALSE(v.SetRange);
    EXPECT_EQ(v.Position, 1000);
    v = IoTreeScrollBar(state, 10, 20, 0);
    EXPECT_FALSE(v.Visible);
    EXPECT_EQ(state, 1);

    // With 10 at the top and 5 rows, item 12 is in view and keeps the top, on row 2. Item 30 is
    // out of view, so it becomes the top item itself, on row 0.
    EXPECT_EQ(IoTreeCursorFor(12, 10, 5).SavedCursorRow, 2);
    EXPECT_EQ(IoTreeCursorFor(12, 10, 5).SavedTopItem, 10u);
    EXPECT_EQ(IoTreeCursorFor(30, 10, 5).SavedCursorRow, 0);
    EXPECT_EQ(IoTreeCursorFor(30, 10, 5).SavedTopItem, 30u);

    // Client area from 100 to 900 on the screen; characters 7 wide, scroll bar 16.
    IoSplitterDrag drag = IoSplitterBegin(300, 4, 100, 900, 7, 16);
    // The limits are five characters from either side, with the scroll bar's width also kept free
    // on the right: 100 + 5 * 7 = 135 and 900 - 16 - 35 = 849. They are screen positions, while a
    // release returns the width relative to the client's left edge and stores it in the settings.
    EXPECT_EQ(drag.MinX, 135);
    EXPECT_EQ(drag.MaxX, 900 - 16 - 35);
    IoSplitterMove(drag, 0);
    EXPECT_EQ(IoSplitterRelease(drag, 100), 35u);
    EXPECT_EQ(IoWindowSettings.TreeWidth, 35u);
    IoSplitterMove(drag, 5000);
    EXPECT_EQ(IoSplitterRelease(drag, 100), static_cast<uint32_t>(849 - 100));
    IoSplitterMove(drag, 400);
    EXPECT_EQ(IoSplitterRelease(drag, 100), 300u);

    const IoPaneLayout l = IoLayoutPanes(300, 800, 600, 16, 7);
    // The separator's 4 pixels follow the tree's 300, and the scroll bar lies inside the tree
    // column at 300 - 16. The info pane reaches one pixel past the client: 304 + 497 = 801.
    EXPECT_EQ(l.Info.X, 304);
    EXPECT_EQ(l.Info.Width, 497);
    EXPECT_EQ(l.Separator.X, 300);
    EXPECT_EQ(l.Separator.Width, 4);
    EXPECT_EQ(l.ScrollBar.X, 284);
    EXPECT_EQ(l.ScrollBar.Height, 600);
}

TEST_F(IoViewTest, PortRegisterViewAfterARead) {
    // The memory must be set before P0 is selected, because the selection itself reads the
    // register.
    WriteBytes(0xFFFFF400, {0x5A});
    Open(ViewFile);
    itemCount = IoTreeToggleLine(0, itemCount);
    SelectName("P0");
    ASSERT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x5Au);
    EXPECT_EQ(+IoDefField(0)->Mask, 0xF1u);   // the bit list (7-4, 0)

    // The view is as wide as its bit cells reach: columns 37 to 45 for a byte, which makes 46.
    const size_t w = 46;
    const std::vector<std::string> expected = {
        Row(w, {{0, " Port 0 (P0)"}, {37, "RRRR RRRR"}}),
        Row(w, {{1, "Address :"}, {11, "FFFFF400"}, {37, "WWWW ---W"}}),
        Row(w, {{1, "Data    :"}, {11, "5A"}, {22, "WR"}, {26, "RD"}, {31, "Bit :"}, {37, "0101 1010"}}),
        std::string(w, '-'),
        Row(w, {{2, "MODE"}, {17, " : "}, {20, "PAT"}}),
        Row(w, {{0, "*"}, {2, "SPEED"}, {17, " : "}, {20, "LOW"}, {25, "MID"}, {30, "HIGH"}, {36, "MAX"}}),
        Row(w, {{2, "BIT3"}, {17, " : "}, {20, "1"}}),
    };
    EXPECT_EQ(View(), expected);
    // The selected field (MODE) marks its bits; MID is SPEED's value.
    const auto attr = [](int column, int row) { return IoInfo.Attrs[row * IoGridColumns + column]; };
    // MODE's mask 0xF1 covers columns 37-40 and 45; column 42 shows bit 3, which is not part of
    // it.
    EXPECT_EQ(attr(37, 2), IoAttrHighlight);
    EXPECT_EQ(attr(45, 2), IoAttrHighlight);
    EXPECT_EQ(attr(42, 2), IoAttrNormal);
    EXPECT_EQ(attr(25, 5), IoAttrHighlight);
    EXPECT_EQ(attr(20, 5), IoAttrNormal);
    EXPECT_EQ(attr(22, 2), IoAttrHighlight);   // the buttons

    // A value with no name.
    SelectedIORegister.Node.DefaultValue = 0x30;
    IoInfoRedraw(false);
    // Under mask 0xF1 the value 0x30 gives 0011 and 0, packed to 00110 = 6, for which MODE has no
    // name.
    EXPECT_EQ(View()[4], Row(w, {{2, "MODE"}, {17, " : "}, {20, CoreText("RFU/設定禁止")}}));
}

TEST_F(IoViewTest, TheValueIsReadOnlyWhenTheSelectionMoves) {
    WriteBytes(0xFFFFF400, {0x5A});
    Open(ViewFile);
    itemCount = IoTreeToggleLine(0, itemCount);
    const uint32_t p0 = LineOf("P0");
    std::string text;
    // The first two arguments are rows; the line becomes the selection only when they are equal.
    EXPECT_EQ(IoTreeGetLine(1, 0, p0, itemCount, text), 7);   // another row: no selection
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewNothing);
    EXPECT_EQ(IoTreeGetLine(3, 3, p0, itemCount, text), 0x70);
    EXPECT_EQ(text, "     P0");
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x5Au);
    // The target ran and changed the port: a refresh shows the value read
    // at the selection; coming back to the register reads it again.
    WriteBytes(0xFFFFF400, {0x11});
    IoTreeGetLine(3, 3, p0, itemCount, text);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x5Au);
    // Moving to another register and back is what causes the new read.
    SelectName("PM0");
    Select(p0);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x11u);
    EXPECT_EQ(IoTreeGetLine(0, 0, 99, itemCount, text), 7);
    EXPECT_EQ(text, "");
}

TEST_F(IoViewTest, UnreadRegisterShowsQuestionMarksUntilRead) {
    WriteBytes(0xFFFFF500, {0x78, 0x56, 0x34, 0x12});
    Open(ViewFile);
    SelectName("SEC");
    const std::vector<std::string> view = View();
    ASSERT_GE(view.size(), 6u);
    // Selecting SEC leaves its value unread, so each hex digit, bit and field shows question
    // marks; the 39 columns of the bit row are 32 cells and 7 blanks.
    EXPECT_EQ(view[2].substr(11, 8), "????????");
    EXPECT_EQ(view[2].substr(37, 39), "???? ???? ???? ???? ???? ???? ???? ????");
    EXPECT_EQ(view[0].substr(37, 4), "RRRR");
    EXPECT_EQ(view[1].substr(37, 4), "----");
    EXPECT_EQ(view[4].substr(17, 6), " : ???");
    EXPECT_EQ(view[5].substr(17, 6), " : ???");

    // "RD" pressed and released over it reads the register.
    IoInfoLButtonDown(X(26), Y(2));
    EXPECT_EQ(IoInfo.Attrs[2 * IoGridColumns + 26], IoAttrPressed);
    // The read happens on release, and only the button's cells count, not the exact one pressed:
    // RD covers columns 26 and 27. The bytes 78 56 34 12 are stored lowest first and read as
    // 0x12345678.
    IoInfoLButtonUp(X(27), Y(2));
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x12345678u);
    EXPECT_EQ(View()[2].substr(11, 8), "12345678");
    EXPECT_EQ(View()[4].substr(20, 4), "1234");
    // The put format's "%s" and "%n" print as written.
    EXPECT_EQ(View()[5].substr(20, 11), "%ls and %n ");
}

TEST_F(IoViewTest, MemberListAndLayoutViews) {
    Open(ViewFile);
    Select(0);
    ASSERT_EQ(SelectedIORegister.ViewMode, IoViewMembers);
    // Gives the detail pane the focus; the marked member's name is then highlighted from column 6,
    // without the blanks before it.
    IoViewState.DetailFocus = 1;
    IoInfoRedraw(false);
    EXPECT_EQ(View(), (std::vector<std::string>{"    PORT   ", "      P0   ", "      PM0  ", "      LATCH"}));
    EXPECT_EQ(SelectedIORegister.MemberCount, 3);
    EXPECT_EQ(IoInfo.Attrs[1 * IoGridColumns + 6], IoAttrHighlight);
    EXPECT_EQ(IoInfo.Attrs[1 * IoGridColumns + 5], IoAttrNormal);

    uint16_t line = 0;
    // Opens the group around the first child of the last line, VIEWS, and reports the child's line
    // counted from 1; Select counts from 0, hence the minus one.
    itemCount = IoDefRevealNode(IoNodeFirstChild(IoTreeLineToNode(itemCount - 1)), &line);
    Select(line - 1);
    ASSERT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    EXPECT_EQ(View(), (std::vector<std::string>{" Name:1234 123", " Id:12        ", " 12345        "}));
}

TEST_F(IoViewTest, PaintingTwiceDrawsNothingAndABitRepaintsOnlyItsCells) {
    WriteBytes(0xFFFFF400, {0x5A});
    Open(ViewFile);
    itemCount = IoTreeToggleLine(0, itemCount);
    SelectName("P0");
    EXPECT_FALSE(runs.empty());
    runs.clear();
    // Nothing changed since the last painting, so comparing the grid with what is shown finds no
    // cell to draw.
    IoInfoRedraw(false);
    EXPECT_TRUE(runs.empty());

    // BIT3 from 1 to 0: the data digit, the bit's cell and the field's value.
    SelectedIORegister.Node.DefaultValue ^= 0x08;
    IoInfoRedraw(false);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Column, 12);
    EXPECT_EQ(runs[0].Row, 2);
    EXPECT_EQ(runs[0].Text, "2");
    EXPECT_EQ(runs[0].X, 12 * 8);
    EXPECT_EQ(runs[0].Y, 2 * 20);
    EXPECT_EQ(runs[1].Column, 42);
    EXPECT_EQ(runs[1].Text, "0");
    EXPECT_EQ(runs[2].Column, 20);
    EXPECT_EQ(runs[2].Row, 6);
    EXPECT_EQ(runs[2].Text, "0");

    // A full draw paints everything; scrolling moves the shown image so that
    // coming back paints nothing.
    runs.clear();
    IoInfoRedraw(true);
    EXPECT_GT(runs.size(), 10u);
    // The view is 46 columns wide and 20 fit, so scrolling ends at 26, and a further page down
    // must not go beyond that.
    IoInfo.ClientWidth = 160;   // 20 columns
    runs.clear();
    IoInfoHScroll(IoScrollLineDown, 0);
    EXPECT_EQ(IoInfo.HScroll, 1);
    EXPECT_FALSE(runs.empty());
    runs.clear();
    IoInfoHScroll(IoScrollTop, 0);
    IoInfoHScroll(IoScrollBottom, 0);
    EXPECT_EQ(IoInfo.HScroll, 46 - 20);
    IoInfoHScroll(IoScrollPageDown, 0);
    EXPECT_EQ(IoInfo.HScroll, 46 - 20);
}

TEST_F(IoViewTest, DifferencePainterRunsByAttributeAndDoubleByteCells) {
    std::vector<uint8_t> chars(IoGridColumns * IoGridRows, ' '), attrs(chars.size(), 0);
    // Copied before the text is written, so that the differences found are exactly the cells
    // changed below.
    std::vector<uint8_t> shown = chars, shownAttrs = attrs;
    const std::string kanji = CoreText("設定");
    std::memcpy(&chars[0], "ab", 2);
    std::memcpy(&chars[2], kanji.data(), 4);
    attrs[1] = 1;
    std::vector<IoPaintRun> r =
        IoGridDifferences(chars.data(), attrs.data(), shown.data(), shownAttrs.data(), 0, 0, 10, 2, 8, 20);
    // A run ends where the attribute changes: "a" has 0, "b" has 1 and the two kanji have 0 again.
    // The four kanji bytes form a single run.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Text, "a");
    EXPECT_EQ(r[1].Text, "b");
    EXPECT_EQ(r[1].Attr, 1);
    EXPECT_EQ(r[2].Text, kanji);
    // Scrolled into the middle of a double-byte character: it is drawn whole,
    // starting one cell left of the pane.
    r = IoGridDifferences(chars.data(), attrs.data(), shown.data(), shownAttrs.data(), 3, 0, 10, 1, 8, 20);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Column, 2);
    // The first kanji takes columns 2 and 3 and the pane starts at 3, so the run begins at (2 - 3)
    // * 8.
    EXPECT_EQ(r[0].X, -8);
}

TEST_F(IoViewTest, ErrorLineNamesFileLineAndCharacter) {
    // The second line lacks the semicolon after "byte", and that one error leaves the tree without
    // any line, the valid R included.
    Open({"R : \"r\" = { size byte; }, { };", "X : \"x\" = { size byte }, { };"}, true);
    ASSERT_EQ(itemCount, 0u);
    IoInfoRedraw(false);
    ASSERT_EQ(errors.size(), 1u);
    LoadStringTable();
    EXPECT_EQ(errors[0], std::string("DLVV850E2.IO:2: ';' ") + LoadString(1387));

    // No file: the file's name, the message and the directory looked in.
    std::filesystem::remove(dir / "DLVV850E2.IO");
    uint32_t top;
    itemCount = IoTreeReload(&top);
    // Drops whatever was recorded up to the reload, so that the count below is that of a single
    // redraw.
    errors.clear();
    IoInfoRedraw(false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("DLVV850E2.IO: ") + LoadString(1383) + " (" + IoDefDirectory() + ")");
}

}  // namespace

namespace {

// The example project's definition file for the simulated unit.
TEST_F(IoViewTest, ExampleDefinitionFileShowsEveryItem) {
    std::filesystem::copy_file(std::filesystem::path(TESTS_DIR) / ".." / "examples" / "DLVV850E2.IO",
                               dir / "DLVV850E2.IO");
    TargetConfig.BasePio = 0xFFFFF000;
    WriteBytes(0xFFFFF540, {0x92});   // count, fXX/2, PWM
    uint32_t top = 0;
    itemCount = IoTreeOpen(&top);
    ASSERT_EQ(itemCount, 4u);
    // Goes from the last line up because opening a group inserts lines below it; the lines still
    // to be toggled keep their numbers.
    for (uint32_t line = itemCount; line-- > 0;) itemCount = IoTreeToggleLine(line, itemCount);
    // Every register and layout loads its detail and shows a view.
    for (uint32_t line = 0; line < itemCount; ++line) {
        Select(line);
        uint16_t argument;
        uint32_t errorLine;
        // An item's detail is loaded when it is selected, so the error state is checked after each
        // selection; stopping at the first failure reports its line.
        ASSERT_EQ(IoDefError(&argument, &errorLine), 0) << "line " << errorLine;
        EXPECT_NE(SelectedIORegister.ViewMode, IoViewNothing) << line;
    }
    SelectName("TMC0");
    const std::vector<std::string> view = View();
    ASSERT_GE(view.size(), 7u);
    EXPECT_EQ(view[1].substr(11, 8), "FFFFF540");
    EXPECT_EQ(view[4].substr(20, 11), "STOP  COUNT");
    EXPECT_NE(view[5].find("fXX/2"), std::string::npos);
    EXPECT_NE(view[6].find("PWM"), std::string::npos);

    // PM0's title lines stand above its field's row: no row shows two texts.
    WriteBytes(0xFFFFF420, {0xF3});
    SelectName("PM0");
    const std::vector<std::string> pm0 = View();
    ASSERT_GE(pm0.size(), 8u);
    // Building the expected row to the actual row's length compares every column, so stray text
    // anywhere in the row would fail. For 0xF3, the high nibble F reads as "all inputs" and the
    // low nibble shows as 3.
    EXPECT_EQ(pm0[4], Row(pm0[4].size(), {{20, "mixed:"}}));
    EXPECT_EQ(pm0[5], Row(pm0[5].size(), {{20, "see the bits"}}));
    EXPECT_EQ(pm0[6], Row(pm0[6].size(), {{2, "PM07-PM04"}, {17, " : all inputs"}}));
    EXPECT_EQ(pm0[7], Row(pm0[7].size(), {{2, "PM03-PM00"}, {17, " : 3"}}));
}

}  // namespace
