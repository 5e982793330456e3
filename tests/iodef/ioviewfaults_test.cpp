// The I/O view against faults of its definitions and of its target: an item
// whose detail does not load, help read from a file loaded since, registers
// outside the accessible ranges, headings longer than their room, a splitter
// saved for a wider window, selections beyond the pane or the grid, new
// colours, and error lines at the end of a line.
#include <gtest/gtest.h>

#include <string>

#include "base/report.h"
#include "base/strings.h"
#include "ioviewfixture.h"

namespace {

class IoViewFaultsTest : public IoViewTest {
protected:
    void Key(uint16_t key, uint16_t modifiers = 0) {
        IoInfoKeyDown(key, modifiers);
        IoInfoKeyUp(key, modifiers);
    }
    uint16_t SelectedSetting() const { return IoWindowSettings.Word & IoSelectedNodeMask; }
    uint16_t Error() const {
        uint16_t argument = 0;
        uint32_t line = 0;
        return IoDefError(&argument, &line);
    }
    uint32_t ErrorLine() const {
        uint16_t argument = 0;
        uint32_t line = 0;
        IoDefError(&argument, &line);
        return line;
    }
};

const std::vector<std::string> BadDetailFile = {
    "GOOD : \"good\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };",
    "BAD : \"bad\" = { address 0xFFFFF402; size byte; }, {",
    "  help = \"a help before any field\";",
    "};",
    "OTHER : \"other\" = { address 0xFFFFF404; size byte; }, { };",
};

// An item whose detail does not load shows its error and takes the tree away
// until the next load; it is never kept as the selection, so that a reload
// or a start shows the tree again at the item selected before, or at the
// root when the project names the faulty item.
TEST_F(IoViewFaultsTest, AnItemWhoseDetailFailsIsNotKeptAsTheSelection) {
    Open(BadDetailFile);
    ASSERT_EQ(itemCount, 3u);
    const uint16_t good = IoTreeLineToNode(LineOf("GOOD")), bad = IoTreeLineToNode(LineOf("BAD"));
    SelectName("GOOD");
    ASSERT_EQ(SelectedSetting(), good);
    Select(LineOf("BAD"));
    ASSERT_EQ(Error(), IoErrSyntax);
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewNothing);
    EXPECT_EQ(SelectedSetting(), good) << "the faulty item is saved as the selection";

    // The reload shows the tree again at the item selected before.
    uint32_t top = 0;
    itemCount = IoTreeReload(&top);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(itemCount, 3u);
    EXPECT_EQ(IoTreeLineToNode(top), good);

    // A project saved with the faulty item (or a file changed since): the
    // start and the reload put the cursor on the root, with the tree there.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "start");
        IoWindowSettings.Word = static_cast<uint16_t>(IoFullNamesBit | bad);
        if (reload) {
            itemCount = IoTreeReload(&top);
        } else {
            IoTreeClose();
            itemCount = IoTreeOpen(&top);
        }
        EXPECT_EQ(Error(), 0);
        EXPECT_EQ(itemCount, 3u);
        EXPECT_EQ(top, 0u);
        EXPECT_EQ(SelectedSetting(), 0);
        EXPECT_TRUE(IoWindowSettings.Word & IoFullNamesBit) << "the other settings stay";
        Select(top);
        EXPECT_EQ(Error(), 0);
        EXPECT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
        EXPECT_EQ(SelectedSetting(), good);
    }
}

// The help popup reads from an offset taken before the file was loaded
// again: what it finds there is no help list, and the database stays good.
TEST_F(IoViewFaultsTest, AHelpReadNeverPutsTheDatabaseIntoItsErrorState) {
    Open(ViewFile);
    SelectName("SEC");
    const uint32_t stale = IoDefNode(SelectedIORegister.LastNode)->FileOffset;   // "SEC : ..." is no help list
    const std::vector<std::string> lines = IoHelpLines(stale);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(Error(), 0);
    // The tree and the views work on.
    Select(0);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewMembers);
    SelectName("SEC");
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    // A help list read as it is still reads whole.
    itemCount = IoTreeToggleLine(LineOf("PORT"), itemCount);
    SelectName("P0");
    EXPECT_EQ(IoHelpLines(IoDefField(1)->HelpOffset), (std::vector<std::string>{"how fast"}));
    // An error the database holds stays held.
    Open({"R : \"r\" = { size byte; }, { };", "X : \"x\" = { size byte }, { };"}, true);
    ASSERT_EQ(Error(), IoErrMissing);
    IoHelpLines(stale);
    EXPECT_EQ(Error(), IoErrMissing);
    EXPECT_EQ(ErrorLine(), 2u);
}

// A register outside every accessible range is not accessed: its value shows
// as not read, and the status line names the bus, address or map error, as
// the command window does for the same address. A write to it is not done.
TEST_F(IoViewFaultsTest, ARegisterOutsideTheAccessibleRangesIsNeitherReadNorWritten) {
    AccessibleRangeMap.Pairs[0] = {0x00000000, 0x000FFFFF};
    AccessibleRangeMap.Pairs[1] = {0xFFFF0000, 0xFFFFFFFF};
    AccessibleRangeMap.UsedWords = 4;
    std::vector<std::string> status;
    IoViewHooks.Status = [&status](const std::string& text) { status.push_back(text); };
    WriteBytes(0xFFFFF400, {0x5A});
    Open({"P : \"port\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
          "FAR : \"far\" = { address 0x80000000; size word; }, { value (15-0) \"V\" = put : [%04x], get : [H]; };",
          "EDGE : \"edge\" = { address 0x000FFFFF; size word; }, { };"});
    const std::string busError = CoreText("バス／アドレス／マップエラー");
    NewLogLines();
    SelectName("FAR");
    std::vector<std::string> view = View();
    ASSERT_GE(view.size(), 5u);
    EXPECT_EQ(view[2].substr(IoDataColumn, 4), "????");
    EXPECT_EQ(view[2].substr(IoBitColumn, 4), "????");
    EXPECT_EQ(view[4].substr(IoFieldValueColumn, 3), "???");
    EXPECT_EQ(status, std::vector<std::string>{busError});
    EXPECT_EQ(Count(NewLogLines(), "HvxReadMemory"), 0);
    EXPECT_EQ(AccessErrorCode, 0) << "the check leaves no error that would stop a run";

    // A value entered, then WR: nothing is written, the error is reported
    // with a beep, and the value stays as entered.
    menuAnswers = {1};
    typed = {"1234"};
    IoInfoLButtonDown(X(IoDataColumn), Y(2));
    ASSERT_EQ(View()[2].substr(IoDataColumn, 4), "1234");
    IoInfoLButtonDown(X(IoWriteButtonColumn), Y(2));
    IoInfoLButtonUp(X(IoWriteButtonColumn), Y(2));
    EXPECT_EQ(Count(NewLogLines(), "HvxWriteMemory"), 0);
    EXPECT_EQ(status.size(), 2u);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(IoInfo.Changed, 1);
    // RD reads nothing and shows the value as not read again.
    IoInfoLButtonDown(X(IoReadButtonColumn), Y(2));
    IoInfoLButtonUp(X(IoReadButtonColumn), Y(2));
    EXPECT_EQ(View()[2].substr(IoDataColumn, 4), "????");
    EXPECT_EQ(status.size(), 3u);

    // A register whose second byte lies beyond the range's end is outside too.
    SelectName("EDGE");
    EXPECT_EQ(View()[2].substr(IoDataColumn, 4), "????");
    EXPECT_EQ(Count(NewLogLines(), "HvxReadMemory"), 0);

    // A register readable at its address, moved out of the ranges by the
    // address box and back.
    SelectName("P");
    EXPECT_EQ(View()[2].substr(IoDataColumn, 2), "5A");
    status.clear();
    menuAnswers = {1};
    typed = {"80000000"};
    IoInfoLButtonDown(X(IoDataColumn), Y(1));
    EXPECT_EQ(View()[2].substr(IoDataColumn, 2), "??");
    EXPECT_EQ(status, std::vector<std::string>{busError});
    menuAnswers = {1};
    typed = {"FFFFF400"};
    IoInfoLButtonDown(X(IoDataColumn), Y(1));
    EXPECT_EQ(View()[2].substr(IoDataColumn, 2), "5A");
    EXPECT_EQ(status.size(), 1u);
}

// The heading of the register view ends before the bits' R and W cells: a
// longer text stops at a character boundary with an ellipsis, and the cells
// show only characters of the text.
TEST_F(IoViewFaultsTest, ALongHeadingStopsBeforeTheBitColumns) {
    const std::string ju = "\x8E\xF3\x90\x4D";   // "受信" in code page 932
    std::string kanji;
    for (int i = 0; i < 12; ++i) kanji += ju;
    const std::string ellipsis = "\x81\x63";
    struct Case {
        std::string Title, Name, Heading;   // the heading from column 1
    } cases[] = {
        {"Port 0", "P0", "Port 0 (P0)"},
        {"A/D converter channel 0 conversion result register", "DADC0",
         "A/D converter channel 0 c" + ellipsis + " (DADC0)"},
        // Cut between two double-byte characters, not inside one.
        {"AB" + kanji, "DADC0", "AB" + kanji.substr(0, 22) + ellipsis + " (DADC0)"},
        {"T", std::string(40, 'X'), "T (" + std::string(30, 'X') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open({c.Name + " : \"" + c.Title + "\" = { address 0xFFFFF400; size byte; valid 0xFF, 0xFF; }, { };"});
        Select(0);
        const std::string row = View().at(0);
        EXPECT_EQ(row.substr(0, 1 + c.Heading.size()), " " + c.Heading);
        EXPECT_EQ(row.substr(1 + c.Heading.size(), IoBitColumn - 1 - c.Heading.size()),
                  std::string(IoBitColumn - 1 - c.Heading.size(), ' '));
        EXPECT_EQ(row.substr(IoBitColumn, 9), "RRRR RRRR");
        EXPECT_EQ(View().at(1).substr(IoBitColumn, 9), "WWWW WWWW");
        IoTreeClose();
    }
}

// The splitter stays within its drag limits of the window as it is now.
TEST(IoPaneLayout, TheTreeColumnStaysInsideTheClient) {
    struct Case {
        uint32_t TreeWidth;
        int32_t ClientWidth;
        int32_t Tree;
    } cases[] = {
        {300, 800, 300},
        {900, 800, 800 - 16 - 35},          // dropped in a wider window
        {0xFFFFFFFF, 800, 800 - 16 - 35},
        {10, 800, 35},                      // five characters from the left edge
        {300, 60, 35},                      // too narrow for both limits: the left one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TreeWidth);
        const IoPaneLayout l = IoLayoutPanes(c.TreeWidth, c.ClientWidth, 300, 16, 7);
        EXPECT_EQ(l.TreeWidth, c.Tree);
        EXPECT_EQ(l.Separator.X, c.Tree);
        EXPECT_EQ(l.Info.X, c.Tree + 4);
        EXPECT_EQ(l.Info.X + l.Info.Width, c.ClientWidth + 1);
        EXPECT_EQ(l.ScrollBar.X, c.Tree - 16);
    }
}

// Keys move the selection of a member list or of a register's fields only
// over rows the grid holds, and keep it in view.
TEST_F(IoViewFaultsTest, KeysKeepTheSelectionInViewAndOnTheGrid) {
    std::vector<std::string> file = {"$MANY : \"many\" = {"};
    for (int i = 0; i < 250; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "  M%03d : \"m\" = { address 0xFFFFF400; size byte; }, { };", i);
        file.push_back(line);
    }
    file.push_back("};");
    file.push_back("WIDE : \"wide\" = { address 0xFFFFF400; size byte; }, {");
    for (int i = 0; i < 250; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "  value (0) \"F%03d\" = put : [%%x], get : [H];", i);
        file.push_back(line);
    }
    file.push_back("};");
    Open(file);
    ASSERT_EQ(IoInfoVisibleRows(), 20);
    IoViewState.DetailFocus = 1;

    SelectName("MANY");
    ASSERT_EQ(SelectedIORegister.ViewMode, IoViewMembers);
    for (int i = 0; i < 25; ++i) Key(IoKeyDown);
    EXPECT_EQ(IoViewState.MemberRow, 26);
    EXPECT_GE(26, IoInfo.VScroll);
    EXPECT_LT(26, IoInfo.VScroll + IoInfoVisibleRows()) << "the marked member is below the pane";
    for (int i = 0; i < 300; ++i) Key(IoKeyDown);
    EXPECT_EQ(IoViewState.MemberRow, IoGridRows - 1);
    EXPECT_LT(IoGridRows - 1, IoInfo.VScroll + IoInfoVisibleRows());
    for (int i = 0; i < 10; ++i) Key(IoKeyUp);
    EXPECT_EQ(IoViewState.MemberRow, IoGridRows - 11);
    // Enter opens the member marked, one the pane shows.
    for (int i = 0; i < 10; ++i) Key(IoKeyDown);
    Key(IoKeyReturn);
    EXPECT_EQ(IoPoolText(SelectedIORegister.Node.Name), "M198");
    // Escape from it lists the group with it marked.
    Key(IoKeyEscape);
    EXPECT_EQ(IoViewState.MemberRow, IoGridRows - 1);

    SelectName("WIDE");
    IoViewState.DetailFocus = 1;
    ASSERT_EQ(SelectedIORegister.Node.FieldCount, 250);
    for (int i = 0; i < 300; ++i) Key(IoKeyDown);
    const uint16_t last = SelectedIORegister.Node.FirstStrItem;
    EXPECT_EQ(IoDefField(last)->Row, IoGridRows - 1) << "a field past the grid's edge is selected";
    EXPECT_LT(IoDefField(last)->Row, IoInfo.VScroll + IoInfoVisibleRows());
    // Right sets the field seen: its bit, the only one of all the fields.
    Key(IoKeyRight);
    EXPECT_EQ(SelectedIORegister.Node.FirstStrItem, last);
}

// New colours paint the view again at once, every cell in them.
TEST_F(IoViewFaultsTest, NewColoursPaintTheViewAgain) {
    Open(ViewFile);
    itemCount = IoTreeToggleLine(LineOf("PORT"), itemCount);
    SelectName("P0");
    runs.clear();
    IoInfoSetColors(0x0000FF, 0xFFFF00);
    std::string painted;
    for (const IoPaintRun& run : runs)
        if (run.Row == 0) painted += run.Text;
    EXPECT_NE(painted.find("Port 0 (P0)"), std::string::npos) << "the heading is not painted again";
    EXPECT_NE(painted.find("RRRR RRRR"), std::string::npos);
    // The error line, too, is drawn again in the new colours.
    Open({"X : \"x\" = { size byte }, { };"}, true);
    IoInfoRedraw(false);
    errors.clear();
    IoInfoSetColors(0x000000, 0xFFFFFF);
    EXPECT_EQ(errors.size(), 1u);
}

// An error names the line of the token it is about, also when that token
// ends its line and the scanner has read on into the next.
TEST_F(IoViewFaultsTest, AnErrorNamesTheLineOfItsToken) {
    struct Case {
        std::vector<std::string> File;
        const char* Select;   // an item whose detail holds the error, or none
        uint16_t Code;
        uint32_t Line;
    } cases[] = {
        {{"R : \"r\" = { size byte; bogus", "}, { };"}, nullptr, IoErrSyntax, 1},
        {{"R : \"r\" = { size byte; }, { };", "S : \"s\" = { size byte; } ;", "T : \"t\" = { size byte; }, { };"},
         nullptr, IoErrMissing, 2},
        {{"A : \"a\" = { size byte; }, { };", "B : \"b\" = { size byte; }, { help", "= \"x\"; };"}, "B", IoErrSyntax, 2},
        {{"R : \"r\" = { size byte; }, {", "  value (7-0) \"V\" = put : [%x], get : [H];", "};", "X : \"x\" = { size byte }",
          ", { };"},
         nullptr, IoErrMissing, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File[1]);
        Open(c.File, c.Select == nullptr);
        if (c.Select) SelectName(c.Select);
        EXPECT_EQ(Error(), c.Code);
        EXPECT_EQ(ErrorLine(), c.Line);
        IoTreeClose();
    }
}

// In a layout with no item the arrow keys scroll the pane (there is nothing
// to move to); they do not move the tree from the pane.
TEST_F(IoViewFaultsTest, ArrowKeysInALayoutWithoutItemsStayInThePane) {
    int forwarded = 0;
    IoViewHooks.ForwardKeyDown = [&forwarded](uint16_t, uint16_t) { ++forwarded; };
    Open({"%EMPTY : \"empty\" = { };", "R : \"r\" = { size byte; }, { };"});
    Select(0);
    ASSERT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    ASSERT_EQ(SelectedIORegister.Node.FieldCount, 0);
    IoViewState.DetailFocus = 1;
    for (uint16_t key : {IoKeyDown, IoKeyUp, IoKeyLeft, IoKeyRight}) Key(key);
    EXPECT_EQ(forwarded, 0);
    EXPECT_EQ(cursorLine, 0u);
    // Keys the pane has no use for go on to the tree as before.
    Key(IoKeyReturn);
    EXPECT_EQ(forwarded, 1);
}

}  // namespace
